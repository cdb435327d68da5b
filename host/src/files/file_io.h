// Reading and writing whole files safely: only regular files are read, and a file is written under a
// temporary name and renamed into place, so a failure never leaves a truncated file behind.
#pragma once
#include <functional>
#include <string>
#include "host_error.h"

namespace host
{
namespace files
{
// The whole content of a regular file (a directory, FIFO or device is refused without being opened for reading,
// so it can neither hang nor run without end).
bool ReadRegularFile(const std::string& path, std::string& text, Error* error);

// A name for a file the host writes into an output folder: not empty, no folder part, not hidden (so it never
// meets a temporary), no NUL byte, and short enough that its temporary's name fits a file name (239 bytes).
bool IsPlainFileName(const std::string& name);

// Writes path through write(temporaryPath): on success the temporary file is renamed over path, on failure it
// is removed and path is left as it was, and errno holds the system's reason for the first failure (what write left
// in errno; 0 when it gave none), which error names too.
bool WriteThroughTemporary(const std::string& path, const std::function<bool(const std::string& temporary)>& write,
                           Error* error);
} // namespace files
} // namespace host
