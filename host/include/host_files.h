// The files the host writes in this process: what a program removes when a run fails or a signal ends it.
#pragma once
#include <string>
#include <vector>

namespace host
{
namespace files
{
// Every file written whole (renamed into place) since the last call of ForgetWrittenFiles, in order.
std::vector<std::string> WrittenFiles();
void ForgetWrittenFiles();

// Async-signal-safe: removes the temporary files that writes under way have made, for a signal that ends the
// program before they finish.
void RemoveTemporaries();
} // namespace files
} // namespace host
