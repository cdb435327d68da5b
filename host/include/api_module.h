// Which library a call to the interface comes from. Routines that serve "the calling plug-in" are inline
// and hidden, so every library (and program) that calls one compiles its own copy, and that copy hands the
// host an address inside its own module. The host names the plug-in from that address; a return address
// would not do, since a routine that ends in a tail call returns straight into its own caller.
#pragma once

// Keeps a routine in the module that uses it: it is never exported nor shared with another library.
#define MODULE_LOCAL __attribute__((visibility("hidden")))

namespace host
{
namespace plugins
{
// An address inside the module that compiles the call.
MODULE_LOCAL inline const void* ModuleAnchor()
{
  static const char anchor = 0;
  return &anchor;
}
} // namespace plugins
} // namespace host
