// Commands: the defaults of CommandData and running a registered command as a menu would.
#include "api_commanddata.h"

#include "api_registry.h"
#include "host_registry.h"

Bool CommandData::Execute(BaseDocument*)
{
  return TRUE;
}
LONG CommandData::GetState(BaseDocument*)
{
  return CMD_ENABLED;
}
Bool CommandData::RestoreLayout(void*)
{
  return FALSE;
}

namespace host
{
namespace commands
{
namespace
{
CommandData* Instance(LONG id)
{
  const host::plugins::Registration* r = host::plugins::Find(id);
  if (!r || r->kind != host::plugins::Kind::Command)
    return nullptr;
  return dynamic_cast<CommandData*>(r->instance);
}
} // namespace

Bool Run(LONG id, BaseDocument* doc)
{
  CommandData* cmd = Instance(id);
  if (!cmd || !(cmd->GetState(doc) & CMD_ENABLED))
    return FALSE;
  return cmd->Execute(doc) ? TRUE : FALSE;
}

Bool Restore(LONG id, void* secret)
{
  CommandData* cmd = Instance(id);
  return cmd ? cmd->RestoreLayout(secret) : FALSE;
}
} // namespace commands
} // namespace host
