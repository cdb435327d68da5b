// The host side of nodes: the type hierarchy, live counts, user data and markers for host things.
#pragma once
#include "api_baselist.h"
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
} // namespace host
