// The Quennel plug-in library loaded for one test, with a document freed before the library closes, and
// the scenes the tests share: a cube whose faces are UV islands apart, a flat host object with the UV copy
// tag, and a rectangle frame.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "api.h"
#include "equalizeuvareas.h"
#include "host_loader.h"
#include "meshes.h"
#include "uvcopytag.h"
#include "host_document.h"

namespace quenneltest
{
const LONG kUVCopyTag = ID_UVCOPYTAG;
const LONG kEqualize = ID_UVEQUALIZEAREA;

inline std::string QuennelLibrary()
{
  return std::string(PLUGHOST_PLUGIN_DIR) + "/Quennel/Quennel.so";
}

// A unit cube of 8 points and 6 quads; face f's UVs are a square of side sides[f] at its own place in the
// unit square, so every face is an island of its own.
inline PolygonObject* MakeCube(const std::vector<Real>& sides = {0.2, 0.1, 0.15, 0.25, 0.12, 0.3})
{
  PolygonObject* op = PolygonObject::Alloc(8, 6);
  if (!op)
    return nullptr;
  Vector* p = op->GetPointW();
  for (LONG i = 0; i < 8; ++i)
    p[i] = Vector((i & 1) ? 1.0 : 0.0, (i & 2) ? 1.0 : 0.0, (i & 4) ? 1.0 : 0.0);
  const CPolygon faces[6] = {CPolygon(0, 1, 3, 2), CPolygon(4, 6, 7, 5), CPolygon(0, 4, 5, 1),
                             CPolygon(2, 3, 7, 6), CPolygon(0, 2, 6, 4), CPolygon(1, 5, 7, 3)};
  CPolygon* polygons = op->GetPolygonW();
  for (LONG f = 0; f < 6; ++f)
    polygons[f] = faces[f];
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, 6));
  for (LONG f = 0; f < 6 && uvw; ++f)
  {
    Vector origin(0.05 + 0.33 * (f % 3), 0.05 + 0.5 * (f / 3), 0.0);
    Real s = sides[(size_t)f];
    uvw->Set(f, UVWStruct(origin, origin + Vector(s, 0, 0), origin + Vector(s, s, 0), origin + Vector(0, s, 0)));
  }
  op->Message(MSG_UPDATE);
  return op;
}

inline UVWTag* UVWOf(const BaseObject* op, LONG nr = 0)
{
  return static_cast<UVWTag*>(op->GetTag(Tuvw, nr));
}

inline std::vector<UVWStruct> UVsOf(const UVWTag* tag)
{
  std::vector<UVWStruct> uvs((size_t)tag->GetDataCount());
  for (LONG i = 0; i < tag->GetDataCount(); ++i)
    tag->Get(i, uvs[(size_t)i]);
  return uvs;
}

using meshtest::PointsOf;

// A frame object of the given size at offset.
inline BaseObject* MakeFrame(Real width, Real height, const Vector& offset = Vector())
{
  BaseObject* frame = BaseObject::Alloc(Onull);
  if (!frame)
    return nullptr;
  frame->GetDataInstance()->SetReal(UVCOPYTAG_FRAME_WIDTH, width);
  frame->GetDataInstance()->SetReal(UVCOPYTAG_FRAME_HEIGHT, height);
  Matrix m;
  m.off = offset;
  frame->SetMl(m);
  return frame;
}

struct LoadedQuennel
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;

  LoadedQuennel()
  {
    loader.StartLibraries({QuennelLibrary()});
    doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc);
  }
  ~LoadedQuennel()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }

  template <class T>
  T* Insert(T* op, const char* name)
  {
    if (op)
    {
      op->SetName(String(name));
      doc->InsertObject(op, nullptr, doc->GetFirstObject() ? LastTopObject() : nullptr);
    }
    return op;
  }

  BaseObject* LastTopObject() const
  {
    BaseObject* op = doc->GetFirstObject();
    while (op && op->GetNext())
      op = op->GetNext();
    return op;
  }
};

// The cube as source, an empty flat host with the tag linking the cube's UVW tag and a 4 x 2 frame.
struct SyncedScene
{
  PolygonObject* source = nullptr;
  PolygonObject* host = nullptr;
  BaseObject* frame = nullptr;
  BaseTag* tag = nullptr;

  explicit SyncedScene(LoadedQuennel& q, Real width = 4.0, Real height = 2.0)
  {
    source = q.Insert(MakeCube(), "Cube");
    host = q.Insert(PolygonObject::Alloc(0, 0), "Flat");
    frame = q.Insert(MakeFrame(width, height), "Frame");
    tag = host ? host->MakeTag(kUVCopyTag) : nullptr;
    if (tag)
    {
      tag->GetDataInstance()->SetLink(UVCOPYTAG_UVWTAG, UVWOf(source));
      tag->GetDataInstance()->SetLink(UVCOPYTAG_FRAME, frame);
    }
  }

  UVWTag* UVW() const { return UVWOf(source); }
  String Status() const
  {
    GeData d;
    tag->GetParameter(DescID(UVCOPYTAG_STATUS), d, DESCFLAGS_GET_0);
    return d.GetString();
  }
  // The rebuild as a container message asks it (no undo).
  void Rebuild() const
  {
    BaseContainer msg(UVCOPYTAG_REBUILD);
    tag->Message(MSG_BASECONTAINER, &msg);
  }
};

inline std::string Text(const String& s)
{
  char buffer[512];
  s.GetCString(buffer, sizeof(buffer));
  return buffer;
}

// The frame-space position of UV (u, v): a 4 x 2 frame at the origin by default.
inline Vector FramePoint(const Vector& uv, Real width = 4.0, Real height = 2.0, const Vector& offset = Vector())
{
  return offset + Vector(-width / 2 + uv.x * width, height / 2 - uv.y * height, uv.z);
}
} // namespace quenneltest
