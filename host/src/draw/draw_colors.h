// The editor's wire colours, shared by document drawing and the objects' colour query.
#pragma once
#include "ge_math.h"

namespace host
{
namespace draw
{
const Vector kWireColor(0.75, 0.75, 0.75);
const Vector kActiveWireColor(1.0, 0.6, 0.1);
} // namespace draw
} // namespace host
