// A plug-in entry in a library whose dynamic symbols have only the older (System V) hash table, as some linkers
// write: the loader must find plugin_main through it. Its system init answers FALSE, so it is closed at once.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t plugin_main(int32_t, void*, void*, void*)
{
  return 0;
}
