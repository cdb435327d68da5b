// Post effects: the plug-in side (VideoPostData), the node in the render settings (BaseVideoPost) and what a
// render hands them.
#pragma once
#include "api_nodedata.h"

class BaseVideoPost;
class BaseDocument;

// What a post effect's GetRenderInfo reports.
enum
{
  VIDEOPOSTINFO_EXECUTEPIXEL = 32, // ExecutePixel runs for every final pixel of the frame
};

// Calls of Execute.
enum
{
  VIDEOPOSTCALL_FRAMESEQUENCE = 1, // the render of a sequence opens (before the first frame) or closes
};

typedef LONG RENDERRESULT;
enum
{
  RENDERRESULT_OK = 0,
};

struct VideoPostStruct
{
  LONG vp = VIDEOPOSTCALL_FRAMESEQUENCE;
  Bool open = FALSE;
  BaseDocument* doc = nullptr;
  LONG xres = 0;
  LONG yres = 0;
};

// One final pixel: its linear colour (red, green, blue), changed in place.
struct PixelPost
{
  SReal* col = nullptr;
  LONG x = 0;
  LONG y = 0;
};

// Base of every plug-in post effect; the defaults change nothing.
class VideoPostData : public NodeData
{
public:
  virtual LONG GetRenderInfo(BaseVideoPost* node);
  // Before the sequence opens.
  virtual void AllocateBuffers(BaseVideoPost* node, BaseDocument* doc);
  // RENDERRESULT_OK, or a code that stops the render.
  virtual RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps);
  // May run for several pixels at once.
  virtual void ExecutePixel(BaseVideoPost* node, PixelPost* pp);
};

// A post effect node: a registered post effect type with its container.
class BaseVideoPost : public BaseList2D
{
public:
  // A node of a registered post effect type with its plug-in instance initialised; null for another type or when
  // memory runs out.
  static BaseVideoPost* Alloc(LONG type);
  static void Free(BaseVideoPost*& node);

  LONG GetRenderInfo();
  void AllocateBuffers(BaseDocument* doc);
  RENDERRESULT Execute(VideoPostStruct* vps);
  void ExecutePixel(PixelPost* pp);

protected:
  explicit BaseVideoPost(LONG type);
  Atom* AllocEmpty() const override;

private:
  friend struct NodeAccess;
  VideoPostData* Data() const { return static_cast<VideoPostData*>(GetNodeData()); }
};
