// The split modelling command, called from SendModelingCommand.
#pragma once
#include "api_modeling.h"

namespace host
{
namespace services
{
// One new detached polygon object per input (data.arr, else data.op) in data.result (made when null, else
// emptied first): its selected polygons or, with none selected, the whole object. FALSE, with nothing made and
// data.result untouched, for another mode, no input, an input that is not a polygon object, a polygon with a
// corner outside the points, or memory running out.
Bool Split(ModelingCommandData& data);
} // namespace services
} // namespace host
