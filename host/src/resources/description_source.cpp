// Where a plug-in ID's description comes from: the registration's description name, in the resources of
// the library that registered it.
#include "api_registry.h"
#include "host_loader.h"
#include "resources/library_resources.h"
#include "host_registry.h"

namespace host
{
namespace resources
{
bool FindDescriptionSource(LONG id, std::string& name, plugins::Library*& library)
{
  const host::plugins::Registration* registration = host::plugins::Find(id);
  if (!registration || !registration->description.Content())
    return false;
  name = registration->description.Std();
  library = host::plugins::FindLibrary(registration->library);
  return library != nullptr;
}
} // namespace resources
} // namespace host
