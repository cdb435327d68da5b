// The host side of falloffs: the shapes a falloff can take, for panels and listings.
#pragma once
#include <vector>
#include "api_falloff.h"

namespace host
{
namespace falloff
{
// The host's shapes and the registered falloff plug-ins, in ID order.
struct ShapeInfo
{
  LONG id;
  String name;
};
void ListShapes(std::vector<ShapeInfo>& shapes);
} // namespace falloff
} // namespace host
