// Commands: one instance per registered command, run from menus (and by the command-line host).
#pragma once
#include "api_nodedata.h"

class BaseDocument;

// GetState bits.
enum
{
  CMD_ENABLED = 0x40000000,
  CMD_VALUE = 0x20000000,
};

class CommandData : public BaseData
{
public:
  virtual Bool Execute(BaseDocument* doc);
  virtual LONG GetState(BaseDocument* doc);
  virtual Bool RestoreLayout(void* secret);
};

namespace host
{
namespace commands
{
// Runs a registered command on a document as a menu would: only when its state is enabled.
// FALSE for an unknown ID, a disabled command or a failed Execute.
Bool Run(LONG id, BaseDocument* doc);
// Restores a command's layout (dialogs it keeps open); FALSE for an unknown ID.
Bool Restore(LONG id, void* secret);
} // namespace commands
} // namespace host
