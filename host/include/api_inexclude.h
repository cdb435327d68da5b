// The include/exclude list: links to scene nodes, each with flags, as a custom data type.
#pragma once
#include <utility>
#include <vector>
#include "api_gedata.h"

class AtomArray;

class InExcludeData : public CustomDataType
{
public:
  LONG GetCustomDataTypeId() const override { return CUSTOMDATATYPE_INEXCLUDE_LIST; }
  CustomDataType* Clone() const override;
  Bool IsEqual(const CustomDataType& other) const override;

  // Entries, dead or alive.
  LONG GetObjectCount() const { return (LONG)entries_.size(); }
  // Entry i's node when it lives in doc (any document for null), else null.
  BaseList2D* ObjectFromIndex(const BaseDocument* doc, LONG i) const;
  LONG GetFlags(LONG i) const { return i >= 0 && i < GetObjectCount() ? entries_[(size_t)i].second : 0; }
  // Appends a node; FALSE for null or a node already listed.
  Bool InsertObject(BaseList2D* op, LONG flags);
  Bool DeleteObject(LONG i);
  // Position of the node in the list, -1 when absent.
  LONG GetObjectIndex(const BaseDocument* doc, BaseList2D* op) const;
  Bool IsInList(const BaseDocument* doc, BaseList2D* op) const { return GetObjectIndex(doc, op) >= 0; }
  // The live nodes of doc, in list order, appended to out.
  void GetObjects(const BaseDocument* doc, AtomArray& out) const;

private:
  std::vector<std::pair<BaseLink, LONG>> entries_;
};
