// Whether a plug-in library's file may be handed to the dynamic loader: built for this machine, whole, and a
// plug-in, decided from the file alone before anything of it is mapped or runs.
#pragma once
#include <string>

namespace host
{
namespace plugins
{
// FALSE with the reason (what the loader reports after the file's name) when path is an ELF file the dynamic loader
// must not be given:
// - "cannot open: built for another processor (AArch64) ...": another machine, word size or byte order;
// - "cannot open: its ELF headers describe bytes past its end ...": a truncated or damaged library, whose mapping
//   would fault when the pages past its end are read;
// - "no plugin_main": its dynamic symbols define no plugin_main, so loading it would run its start-up code (and its
//   dependencies') for a library that is no plug-in.
// Files that are not ELF pass: the dynamic loader refuses them without mapping or running anything of them.
bool LibraryFileCanBeOpened(const std::string& path, std::string* reason);
} // namespace plugins
} // namespace host
