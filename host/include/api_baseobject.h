// Objects: the scene hierarchy's nodes with a matrix, tags, and for point objects their geometry.
#pragma once
#include "api_baselist.h"
#include "api_basetag.h"
#include "api_baseselect.h"
#include "api_ngon.h"

class HierarchyHelp;
class BaseThread;
class LineObject;

// A polygon's four point indices; a triangle has c == d.
struct CPolygon
{
  LONG a = 0, b = 0, c = 0, d = 0;
  CPolygon() {}
  CPolygon(LONG ta, LONG tb, LONG tc) : a(ta), b(tb), c(tc), d(tc) {}
  CPolygon(LONG ta, LONG tb, LONG tc, LONG td) : a(ta), b(tb), c(tc), d(td) {}
  Bool IsTriangle() const { return c == d; }
  friend bool operator==(const CPolygon& x, const CPolygon& y)
  {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d;
  }
};

// Object info flags.
enum
{
  OBJECT_MODIFIER = 1,
  OBJECT_HIERARCHYMODIFIER = 2,
  OBJECT_GENERATOR = 4,
  OBJECT_INPUT = 8,
  OBJECT_ISSPLINE = 0x80,
  OBJECT_POINTOBJECT = 0x100,
  OBJECT_POLYGONOBJECT = 0x200,
};

// Spline types and the spline object's container entries.
enum
{
  SPLINETYPE_LINEAR = 0,
  SPLINETYPE_CUBIC = 1,
  SPLINETYPE_AKIMA = 2,
  SPLINETYPE_BSPLINE = 3,
  SPLINETYPE_BEZIER = 4,
  SPLINEOBJECT_TYPE = 1000,
  SPLINEOBJECT_INTERPOLATION = 1001,
  SPLINEOBJECT_CLOSED = 1002,
  SPLINEOBJECT_SUB = 1003,
  SPLINEOBJECT_ANGLE = 1004,
};

// Intermediate points of a spline's line object (SPLINEOBJECT_INTERPOLATION): none keeps the control points,
// natural and uniform add SPLINEOBJECT_SUB points per span, adaptive and subdivided split a span until its
// pieces turn by at most SPLINEOBJECT_ANGLE.
enum
{
  SPLINEOBJECT_INTERPOLATION_NONE = 0,
  SPLINEOBJECT_INTERPOLATION_NATURAL = 1,
  SPLINEOBJECT_INTERPOLATION_UNIFORM = 2,
  SPLINEOBJECT_INTERPOLATION_ADAPTIVE = 3,
  SPLINEOBJECT_INTERPOLATION_SUBDIV = 4,
};

// The camera object's entries (host numbers): CAMERA_PERSPECTIVE or CAMERA_PARALLEL, and the zoom (pixels
// per unit, or the focal length in pixels).
enum
{
  CAMERA_PROJECTION = 1001,
  CAMERA_ZOOM = 1002,
};

// The instance object's link entry.
enum
{
  INSTANCEOBJECT_LINK = 1001,
};

// What a hierarchy clone makes of the objects it copies (combinations allowed).
typedef LONG HIERARCHYCLONEFLAGS;
enum
{
  HIERARCHYCLONEFLAGS_0 = 0,
  HIERARCHYCLONEFLAGS_ASIS = 1,     // as evaluated: generators as their caches, deformed objects as their deform caches
  HIERARCHYCLONEFLAGS_ASPOLY = 2,   // as evaluated, generated objects as polygon objects where they are polygons
  HIERARCHYCLONEFLAGS_ASLINE = 4,   // splines as their line objects
  HIERARCHYCLONEFLAGS_ASSPLINE = 8, // line objects as linear splines, splines as splines
};

class BaseObject : public BaseList2D
{
public:
  // An object of a built-in or registered type, or null (unknown type or out of memory).
  static BaseObject* Alloc(LONG type);
  // Removes the object from its list and frees it with its children and tags.
  static void Free(BaseObject*& op);

  BaseObject* GetNext() const { return static_cast<BaseObject*>(GeListNode::GetNext()); }
  BaseObject* GetPred() const { return static_cast<BaseObject*>(GeListNode::GetPred()); }
  BaseObject* GetUp() const { return static_cast<BaseObject*>(GeListNode::GetUp()); }
  BaseObject* GetDown() const { return static_cast<BaseObject*>(GeListNode::GetDown()); }
  BaseObject* GetDownLast() const { return static_cast<BaseObject*>(GeListNode::GetDownLast()); }

  // Local matrix (relative to the parent) and global matrix (parent's global times local).
  Matrix GetMl() const { return ml_; }
  void SetMl(const Matrix& m);
  Matrix GetMg() const;
  void SetMg(const Matrix& m);
  // The parent's global matrix (identity at the top).
  Matrix GetUpMg() const;
  // Centre and half size of the bounding box in object space (of the points, else of the cache).
  Vector GetMp() const;
  Vector GetRad() const;

  BaseTag* GetFirstTag() const { return static_cast<BaseTag*>(tags_.GetFirst()); }
  BaseTag* GetLastTag() const { return static_cast<BaseTag*>(tags_.GetLast()); }
  // The nr-th tag (0 = first) that is an instance of type, or null.
  BaseTag* GetTag(LONG type, LONG nr = 0) const;
  // Allocates a tag of type and inserts it after pred (first when null); null on failure.
  BaseTag* MakeTag(LONG type, BaseTag* pred = nullptr);
  VariableTag* MakeVariableTag(LONG type, LONG count, BaseTag* pred = nullptr);
  // Inserts tp after pred (first when null); a tag elsewhere is moved.
  void InsertTag(BaseTag* tp, BaseTag* pred = nullptr);
  // Frees the nr-th tag of type.
  void KillTag(LONG type, LONG nr = 0);

  // The enabled state (deformers and generators act only when enabled).
  Bool GetDeformMode() const { return deformMode_; }
  void SetDeformMode(Bool mode);

  // Info flags: the registration's for plug-in objects, the host's for built-in ones.
  LONG GetInfo() const;
  LONG GetUniqueIP() const { return uniqueIP_; }
  void SetUniqueIP(LONG ip) { uniqueIP_ = ip; }

  BaseObject* GetCache(HierarchyHelp* hh = nullptr) const;
  BaseObject* GetDeformCache() const;
  BaseObject* GetIsoparm() const;

  // Generators (called on the generator inside GetVirtualObjects; docs/host.md, evaluation):
  // TRUE when the generator has no cache or its data changed since the cache was built.
  Bool CheckCache(HierarchyHelp* hh);
  // TRUE when a dirty count of flags changed since the cache was built or the object was last touched.
  Bool IsDirty(LONG flags);
  // Marks the object as taken by a generator: it is hidden (control bit) and IsDirty starts again from now.
  void Touch();
  // The generator's dependence list: the objects it takes as input, touched together.
  void NewDependenceList();
  void AddDependence(HierarchyHelp* hh, BaseObject* op);
  void TouchDependenceList();
  // Building form (dirty null): op evaluated and cloned with its children, detached, op touched.
  // Checking form (dirty given): ORs into *dirty whether op or anything below it changed since this
  // generator last checked or cloned it with these flags, adds op and its children to the dependence list,
  // and clones nothing (returns null).
  BaseObject* GetHierarchyClone(HierarchyHelp* hh, BaseObject* op, HIERARCHYCLONEFLAGS flags, Bool* dirty,
                                AliasTrans* trans);
  // op (with allchildren also its following siblings) evaluated and cloned under a new detached null with the
  // identity matrix. When *dirty is FALSE on entry, the generator's cache is current (CheckCache) and nothing
  // below op changed since the last call, the children are touched and the cache is returned with *dirty
  // FALSE; otherwise *dirty is TRUE and the new clone is returned (null when memory runs out).
  BaseObject* GetAndCheckHierarchyClone(HierarchyHelp* hh, BaseObject* op, HIERARCHYCLONEFLAGS flags, Bool* dirty,
                                        AliasTrans* trans, Bool allchildren);

  ~BaseObject() override;

protected:
  explicit BaseObject(LONG type);
  Atom* AllocEmpty() const override;
  Bool CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const override;
  // The tag of a type used as geometry storage, or null.
  VariableTag* GeometryTag(LONG type) const;
  // The records and record count of the geometry tag of type (null and 0 without one).
  void* GeometryRecords(LONG type) const;
  LONG GeometryCount(LONG type) const;
  friend struct NodeAccess;

private:
  friend struct host::ObjectAccess;
  // Replace the generated objects (the object takes ownership and frees the old ones).
  void SetCache(BaseObject* cache);
  void SetDeformCache(BaseObject* cache);
  void SetIsoparm(BaseObject* isoparm);

  Matrix ml_;
  GeListHead tags_;
  Bool deformMode_ = TRUE;
  LONG uniqueIP_ = 0;
  // Generated objects live in lists owned by the object, so they find their document.
  GeListHead cacheHead_;
  GeListHead deformHead_;
  GeListHead isoHead_;
  // Dirty counts (per flag) when the cache was built or the object was touched, for IsDirty.
  LONG seenDirty_[5] = {-1, -1, -1, -1, -1};
};

// An object with points, stored in its point tag (5600).
class PointObject : public BaseObject
{
public:
  const Vector* GetPointR() const;
  Vector* GetPointW();
  LONG GetPointCount() const;
  BaseSelect* GetPointS() const { return pointS_; }
  BaseSelect* GetPointH() const { return pointH_; }
  // The restriction weights of modifier on this object (one per point, host allocation), or null when
  // the modifier is not restricted.
  SReal* CalcVertexMap(BaseObject* modifier) const;
  LONG GetDirty(LONG flags) const override;
  ~PointObject() override;

protected:
  explicit PointObject(LONG type) : BaseObject(type) {}
  Bool CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const override;
  Bool HostMessage(LONG type, void* data) override;
  // Allocates the selections; FALSE when memory runs out.
  virtual Bool InitGeometry(LONG pcnt);
  // Sets the point count, resizing every per-point tag; FALSE when memory runs out.
  Bool ResizePoints(LONG pcnt);
  friend struct NodeAccess;

private:
  BaseSelect* pointS_ = nullptr;
  BaseSelect* pointH_ = nullptr;
};

class PolygonObject : public PointObject
{
public:
  static PolygonObject* Alloc(LONG pcnt, LONG vcnt);
  const CPolygon* GetPolygonR() const;
  CPolygon* GetPolygonW();
  LONG GetPolygonCount() const;
  BaseSelect* GetPolygonS() const { return polyS_; }
  BaseSelect* GetPolygonH() const { return polyH_; }
  // Edges are numbered 4 * polygon + side (side 0 a-b, 1 b-c, 2 c-d, 3 d-a).
  BaseSelect* GetEdgeS() const { return edgeS_; }
  BaseSelect* GetEdgeH() const { return edgeH_; }
  // Edges (same numbering) across which Phong shading is not smoothed; its edits count as data changes.
  BaseSelect* GetPhongBreak() const { return phongBreak_; }
  // Sets point and polygon counts; per-point and per-polygon tags follow. With ncnt > 0 the n-gon base is
  // made when missing and sized to ncnt; with ncnt == 0 an existing base is emptied; ncnt < 0 leaves n-gons alone.
  Bool ResizeObject(LONG pcnt, LONG vcnt, LONG ncnt = -1);
  LONG GetDirty(LONG flags) const override;

  // The n-gons, or null when the object has no n-gon base.
  NgonBase* GetNgonBase() const { return ngons_; }
  // Makes an empty n-gon base when there is none; FALSE when memory runs out.
  Bool BuildNgonBase();
  LONG GetNgonCount() const;
  // One byte per polygon marking the edges inside n-gons (NGONEDGE_*), or null without n-gons.
  const UCHAR* GetNgonEdgesRead() const;
  // Recomputes the n-gon edge bytes after the n-gons or polygons changed (MSG_UPDATE does it too).
  void RefreshNgons();
  ~PolygonObject() override;

protected:
  PolygonObject() : PointObject(Opolygon) {}
  Bool CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const override;
  Bool InitGeometry(LONG pcnt) override;
  Bool HostMessage(LONG type, void* data) override;
  friend struct NodeAccess;

private:
  NgonBase* ngons_ = nullptr;
  BaseSelect* polyS_ = nullptr;
  BaseSelect* polyH_ = nullptr;
  BaseSelect* edgeS_ = nullptr;
  BaseSelect* edgeH_ = nullptr;
  BaseSelect* phongBreak_ = nullptr;
};

// A spline: points (tag 5600), segments (tag 5672, none means one open segment), tangents (tag 5617).
class SplineObject : public PointObject
{
public:
  // A spline of type with pcnt points; Bezier splines also get a tangent per point.
  static SplineObject* Alloc(LONG pcnt, LONG type);
  LONG GetSegmentCount() const;
  const Segment* GetSegmentR() const;
  Segment* GetSegmentW();
  const Tangent* GetTangentR() const;
  Tangent* GetTangentW();
  LONG GetTangentCount() const;
  LONG GetInterpolationType() const { return GetDataInstance()->GetLong(SPLINEOBJECT_TYPE); }
  Bool IsClosed() const { return GetDataInstance()->GetBool(SPLINEOBJECT_CLOSED); }
  // Sets the point and segment counts (a segment tag is made when scnt > 0 and none exists).
  Bool ResizeObject(LONG pcnt, LONG scnt);
  // A new line object (the polyline the spline stands for; the caller frees it), or null when memory runs out.
  LineObject* GetLineObject(BaseDocument* doc, Real lod, BaseThread* thread = nullptr) const;
  // The line object kept by the evaluation (what modifiers under the spline receive), or null before it.
  LineObject* GetLineCache() const;
  ~SplineObject() override;

protected:
  explicit SplineObject(LONG type = Ospline);
  friend struct NodeAccess;

private:
  friend struct host::ObjectAccess;
  // Rebuilds the kept line object when the spline changed since it was built; FALSE when memory runs out.
  Bool UpdateLineCache();

  GeListHead lineHead_;
  LONG lineBuiltAt_ = -1;
};

// A polyline (the line form of a spline): points and segments.
class LineObject : public PointObject
{
public:
  static LineObject* Alloc(LONG pcnt, LONG scnt);
  LONG GetSegmentCount() const;
  const Segment* GetSegmentR() const;
  Segment* GetSegmentW();
  Bool ResizeObject(LONG pcnt, LONG scnt);

protected:
  LineObject() : PointObject(Oline) {}
  friend struct NodeAccess;
};
