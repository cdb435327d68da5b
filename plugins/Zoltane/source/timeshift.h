// The time shift shader: evaluates its input shader at a time shifted per texture tag, through one clone of the
// input per tag that carries a time offset in its user data.
#pragma once
#include "api_shader.h"
#include "dynamicArray.h"
#include "probinghashmap.h"

const LONG ID_TIMESHIFT = 1025504;

enum
{
  TIMESHIFT_INPUT = 1000,
  TIMESHIFT_USERDATA_NAME = 3000, // String, "Time": the user-data entry holding the offset
};

const char* const kTimeShiftNameDefault = "Time";

// One map entry's value: the offset read from a tag and the input's copy initialised for it.
struct ShiftCloneEntry
{
  BaseTime shift;
  Real shiftSeconds = 0.0; // 0 when the denominator is 0
  BaseShader* clone = nullptr;
};

// One user-data entry found: the tag and its time.
struct TaggedTime
{
  BaseTag* tag;
  BaseTime time;
};

// What the scan of the render's texture tags collects.
struct UserDataScan
{
  String name;
  DynamicArray<TaggedTime> found;
};

// Appends {tag, time} for every user-data entry of the tag named like the scan whose value is a time or a real.
// 0, or -100 when memory runs out.
LONG ReadUserDataTime(BaseTag* tag, UserDataScan& scan);

// The render's time minus a shift, as a fraction; a shift without denominator is no shift (as its seconds are 0).
BaseTime ShiftedTime(const BaseTime& time, const BaseTime& shift);

class ThingsData : public ShaderData
{
public:
  static NodeData* Alloc();
  ThingsData();
  ~ThingsData() override;

  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  LONG GetRenderInfo(BaseShader* sh) override;
  INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs) override;
  void FreeRender(BaseShader* sh) override;
  Vector Output(BaseShader* sh, ChannelData* cd) override;

  // For tests.
  LONG CloneCount() const { return clones_.count; }
  const ShiftCloneEntry* EntryOf(BaseTag* tag);

private:
  // One clone per texture tag of the render that carries the named user-data entry.
  INITRENDERRESULT BuildShiftClones(BaseShader* sh, const InitRenderStruct& irs);
  INITRENDERRESULT StartClone(BaseShader* sh, ShiftCloneEntry& entry, const InitRenderStruct& irs);

  BaseShader* input_ = nullptr;
  Bool inputStarted_ = FALSE;
  ProbingHashMap<BaseTag*, ShiftCloneEntry> shifts_;
  DynamicArray<BaseShader*> clones_;
};
