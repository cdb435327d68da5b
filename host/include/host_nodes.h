// The host side of nodes: the type hierarchy, live counts, user data and markers for host things.
#pragma once
#include "api_baselist.h"
#include "api_baseobject.h"
#include "api_gedata.h"

namespace host
{
namespace nodes
{
// Records that nodes of type derive from base (for IsInstanceOf); built-in families are known already.
void RegisterBaseType(LONG type, LONG base);
// Whether type is base or derives from it.
Bool DerivesFrom(LONG type, LONG base);
// Number of nodes alive now.
LONG LiveNodeCount();

// User data: named values of a node, stored in its container under ID_USERDATA (700) as one sub-container per
// element (index 1, 2, ...) holding the name (1) and the value (2). Parameters (ID_USERDATA, index) read and write
// the values. AddUserData appends an element of type real, time, long or string and returns its index; 0 for
// another type.
LONG AddUserData(BaseList2D* node, const String& name, const GeData& value);
LONG UserDataCount(const BaseList2D* node);
// FALSE when the node has no element of that index.
Bool GetUserData(const BaseList2D* node, LONG index, String& name, GeData& value);
// Sets an element's value converted to the element's type (real, long and time convert among themselves); FALSE
// when there is no such element or a string element gets another type.
Bool SetUserDataValue(BaseList2D* node, LONG index, const GeData& value);
// A marker from the nodes' counter for host things that are not nodes (views).
GeMarker IssueMarker();
} // namespace nodes

// Copies record their sources in an AliasTrans, whose links the host then translates.
struct AliasTransAccess
{
  static void Add(AliasTrans* trans, const BaseList2D* source, BaseList2D* copy) { trans->Add(source, copy); }
  static void SetShadersOnly(AliasTrans* trans, Bool only) { trans->SetShadersOnly(only); }
};

// What the evaluation keeps in objects: generated objects (the object takes ownership and frees the old ones)
// and a spline's line object.
struct ObjectAccess
{
  static void SetCache(BaseObject* op, BaseObject* cache) { op->SetCache(cache); }
  static void SetDeformCache(BaseObject* op, BaseObject* cache) { op->SetDeformCache(cache); }
  // Rebuilds the kept line object when the spline changed since it was built; FALSE when memory runs out.
  static Bool UpdateLineCache(SplineObject* spline) { return spline->UpdateLineCache(); }
};

struct TagAccess
{
  // Sets the record count, keeping records and zeroing new ones; FALSE (unchanged) when memory runs out.
  static Bool Resize(VariableTag* tag, LONG count) { return tag->Resize(count); }
};
} // namespace host
