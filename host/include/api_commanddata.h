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
