// The host's three text outputs: the console, the debug output and the process's standard output.
// Tests capture each one apart with host::output::Capture.
#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include "ge_types.h"

class String;

// One line in the host console.
void GePrint(const String& text);
// One entry on the host's debug output; the text may span several lines.
void GeDebugOut(const String& text);
// One entry on the host's debug output, formatted through a 2048-byte buffer (at most 2047 characters).
void GeDebugOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
