// User data of nodes: named values kept in the node's container (the description lists them after the node's
// own parameters).
#include "api_baselist.h"
#include "api_description.h"
#include "host_nodes.h"

namespace
{
// Ids inside each element's container.
enum
{
  kElementName = 1,
  kElementValue = 2,
};

// The only value kinds that AddUserData accepts.
bool IsUserDataType(LONG type)
{
  return type == DA_REAL || type == DA_TIME || type == DA_LONG || type == DA_STRING;
}

const BaseContainer* Elements(const BaseList2D* node)
{
  return node->GetDataInstance()->GetContainerInstance(ID_USERDATA);
}
} // namespace

namespace host
{
namespace nodes
{
// Counts consecutive elements from id 1 and stops at the first gap: with ids 1, 2 and 4, the count
// is 2.
LONG UserDataCount(const BaseList2D* node)
{
  const BaseContainer* elements = node ? Elements(node) : nullptr;
  LONG count = 0;
  while (elements && elements->GetContainerInstance(count + 1))
    ++count;
  return count;
}

LONG AddUserData(BaseList2D* node, const String& name, const GeData& value)
{
  if (!node || !IsUserDataType(value.GetType()))
    return 0;
  // A copy of the element list is edited and written back whole. SetId keeps the list's id when
  // none existed yet.
  BaseContainer elements = node->GetDataInstance()->GetContainer(ID_USERDATA);
  elements.SetId(ID_USERDATA);
  // The new id is the count plus one; with ids 1, 2 and 4, the new element gets id 3.
  LONG index = UserDataCount(node) + 1;
  BaseContainer element(index);
  element.SetString(kElementName, name);
  element.SetData(kElementValue, value);
  elements.SetContainer(index, element);
  node->GetDataInstance()->SetContainer(ID_USERDATA, elements);
  return index;
}

Bool GetUserData(const BaseList2D* node, LONG index, String& name, GeData& value)
{
  const BaseContainer* elements = node ? Elements(node) : nullptr;
  // Indices start at 1, so 0 or a negative index finds nothing.
  const BaseContainer* element = elements && index >= 1 ? elements->GetContainerInstance(index) : nullptr;
  if (!element)
  {
    // On failure the value is cleared but the name is left as it was.
    value = GeData();
    return FALSE;
  }
  name = element->GetString(kElementName);
  value = element->GetData(kElementValue);
  return TRUE;
}

// The value of an existing element, kept in its type as an edit in the host application would.
Bool SetUserDataValue(BaseList2D* node, LONG index, const GeData& value)
{
  String name;
  GeData old;
  if (!GetUserData(node, index, name, old))
    return FALSE;
  GeData converted;
  // The stored type decides the conversion. Real accepts a time through its Get value, Long takes
  // GetLong, and Time wraps a real. Since AddUserData allows only four kinds, the default case is
  // a string, which accepts only a string.
  switch (old.GetType())
  {
    case DA_REAL: converted = GeData(value.GetType() == DA_TIME ? value.GetTime().Get() : value.GetReal()); break;
    case DA_LONG: converted = GeData(value.GetLong()); break;
    case DA_TIME: converted = value.GetType() == DA_TIME ? value : GeData(BaseTime(value.GetReal())); break;
    default:
      if (value.GetType() != DA_STRING)
        return FALSE;
      converted = value;
  }
  BaseContainer elements = node->GetDataInstance()->GetContainer(ID_USERDATA);
  BaseContainer element = elements.GetContainer(index);
  element.SetData(kElementValue, converted);
  elements.SetContainer(index, element);
  node->GetDataInstance()->SetContainer(ID_USERDATA, elements);
  return TRUE;
}
} // namespace nodes
} // namespace host
