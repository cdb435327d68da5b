// The bitmap button parameter (custom data type 1001053): the panel shows a bitmap that the node draws on
// request (MSG_DESCRIPTION_GETBITMAP) and asks for a new one whenever the value's dirty count changes.
#pragma once
#include "api_baselist.h"
#include "api_gedata.h"

class BaseBitmap;

// The value a node gives for a bitmap button parameter.
class BitmapButtonStruct : public CustomDataType
{
public:
  BitmapButtonStruct() {}
  BitmapButtonStruct(BaseList2D* node, const DescID& descId, LONG dirtyCount) : op(node), id(descId), dirty(dirtyCount)
  {
  }

  LONG GetCustomDataTypeId() const override { return CUSTOMDATATYPE_BITMAPBUTTON; }
  CustomDataType* Clone() const override { return gNew BitmapButtonStruct(op, id, dirty); }
  Bool IsEqual(const CustomDataType& other) const override
  {
    if (other.GetCustomDataTypeId() != CUSTOMDATATYPE_BITMAPBUTTON)
      return FALSE;
    const BitmapButtonStruct& o = static_cast<const BitmapButtonStruct&>(other);
    return o.op == op && o.id == id && o.dirty == dirty;
  }

  BaseList2D* op = nullptr;
  DescID id;
  // A new value here makes the panel ask for the bitmap again.
  LONG dirty = 0;
};

// The data of MSG_DESCRIPTION_GETBITMAP: the node sets bmp to a bitmap from BaseBitmap::Alloc for the
// parameter id; the host takes it over (and frees it). Left null, the button shows nothing.
struct DescriptionGetBitmap
{
  DescID id;
  BaseBitmap* bmp = nullptr;
};
