// Descriptions: the parameters of a node type as the parameter panel shows them, loaded from the
// description resources in each plug-in's res/description folder.
#pragma once
#include <memory>
#include <vector>
#include "api_basecontainer.h"
#include "api_baselist.h"

// Attributes in a parameter's description container.
enum
{
  DESC_NAME = 1,       // String: the label
  DESC_SHORT_NAME = 2, // String
  DESC_DEFAULT = 3,    // the default value, of the parameter's value type
  DESC_MIN = 4,        // Long or Real
  DESC_MAX = 5,        // Long or Real
  DESC_STEP = 6,       // Long or Real
  DESC_UNIT = 7,       // Long: DESC_UNIT_*
  DESC_ACCEPT = 9,     // container: the node types a link accepts (entry ID = type)
  DESC_DISABLED = 10,  // Bool: shown but not editable
  DESC_CYCLE = 14,     // container: the entries of a drop-down (entry ID = value, String = label), in order
  DESC_HIDE = 15,      // Bool: not shown
};

enum
{
  DESC_UNIT_FLOAT = 0,
  DESC_UNIT_PERCENT = 1,
  DESC_UNIT_DEGREE = 2,
  DESC_UNIT_METER = 3,
};

// The data type of a parameter (the dtype of its first DescLevel). Value parameters use the data-type
// number of the value they hold (DA_LONG, DA_REAL, DA_VECTOR, DA_STRING, DA_FILENAME, DA_TIME,
// DA_ALIASLINK) or the ID of their custom data type; these name the others.
enum
{
  DTYPE_GROUP = 1,
  DTYPE_SEPARATOR = 2,
  DTYPE_BUTTON = 3,
  DTYPE_BOOL = 4,  // held as DA_LONG
  DTYPE_COLOR = 5, // held as DA_VECTOR
};

// The user-data parameters of a node have 700 as their first level.
enum
{
  ID_USERDATA = 700,
};

// The data of MSG_DESCRIPTION_COMMAND: the button that was pressed in the parameter panel.
struct DescriptionCommand
{
  DescID id;
};

// One parameter of a description.
struct DescEntry
{
  DescID id;
  DescID group; // the group it belongs to; DescID() at the top
  BaseContainer bc;
};

// Lives in host memory, so Alloc fails (null) when the host allocator does.
class Description : public HostAllocated
{
public:
  static Description* Alloc();
  static void Free(Description*& description);

  // Appends the parameters of the description registered for a plug-in ID (its description resource name,
  // in the registering plug-in's res/description). FALSE when the ID has no description or its file is
  // missing or malformed (the reason goes to the console).
  Bool LoadDescription(LONG id);

  // The description container of a parameter, matched by its first level, or null.
  BaseContainer* GetParameterI(const DescID& id, AtomArray* ar);
  const BaseContainer* GetParameter(const DescID& id, AtomArray* ar) const;
  // Adds a parameter at the end of group (DescID() for the top), or replaces the container of the
  // parameter with that ID where it stands. FALSE when the group does not exist.
  Bool SetParameter(const DescID& id, const BaseContainer& param, const DescID& group);
  LONG GetCount() const { return (LONG)entries_.size(); }

  // Every parameter in order (a group before its members) through a browse handle.
  void* BrowseInit();
  Bool GetNext(void* handle, const BaseContainer** bc, DescID& id, DescID& group);
  void BrowseFree(void*& handle);

  // The tree, one level at a time: the first top-level entry, the next entry of the same group, the
  // first member of a group; null at the end.
  DescEntry* GetFirst(const AtomArray& ar);
  DescEntry* GetNext(DescEntry* entry);
  DescEntry* GetDown(DescEntry* entry);
  void GetDescEntry(DescEntry* entry, const BaseContainer** bc, DescID& id);

private:
  Description() {}
  DescEntry* Find(const DescID& id) const;
  DescEntry* NextInGroup(size_t from, const DescID& group) const;
  size_t IndexOf(const DescEntry* entry) const;
  // Whether entry lies in group, directly or through inner groups.
  bool IsInside(const DescEntry& entry, const DescID& group) const;
  std::vector<std::unique_ptr<DescEntry>> entries_;
};
