// Whether a plug-in library's bytes can be handed to the dynamic loader without it touching memory the file
// does not back.
#pragma once
#include <string>

namespace host
{
namespace plugins
{
// FALSE with the reason when path is a 64-bit ELF file of this machine's byte order whose headers describe bytes
// past its end (a truncated or damaged library: mapping it would fault when those pages are read). Files of other
// kinds pass: the dynamic loader reads and refuses them without mapping them.
bool LibraryFileIsWhole(const std::string& path, std::string* reason);
} // namespace plugins
} // namespace host
