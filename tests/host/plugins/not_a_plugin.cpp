// A shared library that is no plug-in (it defines no plugin_main) and whose start-up code leaves a mark in the
// environment: the loader's tests see whether it ever ran.
#include <cstdlib>

namespace
{
struct LeavesAMark
{
  LeavesAMark() { setenv("PLUGHOST_NOT_A_PLUGIN_RAN", "1", 1); }
};
const LeavesAMark mark;
} // namespace

extern "C" __attribute__((visibility("default"))) int plugin_start()
{
  return 1;
}
