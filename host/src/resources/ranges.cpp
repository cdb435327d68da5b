// Stored values brought within their parameters' description ranges.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "api_baseobject.h"
#include "api_nodedata.h"
#include "host_panel.h"
#include "ge_string.h"

namespace host
{
namespace resources
{
namespace
{
// Each bound is applied only when the description has it. A NaN never compares below or above, so
// it is replaced by fallback first. With min 0 and max 100, 150 gives 100 and -3 gives 0.
Real ClampReal(Real value, const BaseContainer& bc, Real fallback)
{
  if (std::isnan(value))
    return fallback;
  if (bc.HasEntry(DESC_MIN) && value < bc.GetReal(DESC_MIN))
    return bc.GetReal(DESC_MIN);
  if (bc.HasEntry(DESC_MAX) && value > bc.GetReal(DESC_MAX))
    return bc.GetReal(DESC_MAX);
  return value;
}

// The value that replaces a NaN: the default when there is one, else the lower bound, else the upper one.
Real NanFallback(const BaseContainer& bc, int component)
{
  // With a vector default, component picks x (0), y (1) or z (2), so each axis of a NaN vector
  // falls back to its own default.
  if (const GeData* def = bc.GetDataPointer(DESC_DEFAULT))
  {
    if (def->GetType() == DA_VECTOR)
      return component == 0 ? def->GetVector().x : component == 1 ? def->GetVector().y : def->GetVector().z;
    return def->GetReal();
  }
  return bc.HasEntry(DESC_MIN) ? bc.GetReal(DESC_MIN) : bc.GetReal(DESC_MAX);
}

// The value within the range; the same value when it already lies within.
GeData Clamped(const GeData& value, const BaseContainer& bc)
{
  switch (value.GetType())
  {
    case DA_LONG:
    {
      // A long is clamped as a real and rounded back, so with a max of 2.6 the value 5 becomes 2.6
      // and then 3.
      Real r = ClampReal((Real)value.GetLong(), bc, NanFallback(bc, 0));
      return GeData((LONG)std::lround(r));
    }
    case DA_REAL: return GeData(ClampReal(value.GetReal(), bc, NanFallback(bc, 0)));
    case DA_VECTOR:
    {
      Vector v = value.GetVector();
      return GeData(Vector(ClampReal(v.x, bc, NanFallback(bc, 0)), ClampReal(v.y, bc, NanFallback(bc, 1)),
                           ClampReal(v.z, bc, NanFallback(bc, 2))));
    }
    // Other types have no numeric range and come back unchanged.
    default: return value;
  }
}

bool SameValue(const GeData& a, const GeData& b)
{
  switch (a.GetType())
  {
    case DA_LONG: return a.GetLong() == b.GetLong();
    case DA_REAL: return a.GetReal() == b.GetReal();
    case DA_VECTOR: return a.GetVector() == b.GetVector();
    // Types that Clamped leaves alone count as unchanged, so they are never reported.
    default: return true;
  }
}

} // namespace

// The shortest text that reads back as the same number.
std::string NumberText(Real value)
{
  char text[40];
  // Whole numbers below 1e15 print without a fraction: 3.0 gives "3".
  if (std::fabs(value) < 1e15 && value == std::floor(value))
  {
    std::snprintf(text, sizeof(text), "%.0f", value);
    return text;
  }
  // Tries more and more significant digits until the text parses back to the same value: 0.1 stops
  // at one digit as "0.1". If no length matches, the 17-digit text is kept.
  for (int digits = 1; digits <= 17; ++digits)
  {
    std::snprintf(text, sizeof(text), "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value)
      break;
  }
  return text;
}

bool IsFiniteVector(const Vector& v)
{
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string ValueText(const GeData& value)
{
  switch (value.GetType())
  {
    case DA_LONG: return std::to_string(value.GetLong());
    case DA_LLONG: return std::to_string(value.GetLLong());
    case DA_REAL: return NumberText(value.GetReal());
    case DA_VECTOR:
      return "(" + NumberText(value.GetVector().x) + ", " + NumberText(value.GetVector().y) + ", " +
             NumberText(value.GetVector().z) + ")";
    default: return "?";
  }
}
std::vector<ClampedValue> ClampToDescription(BaseList2D* node)
{
  std::vector<ParameterInfo> parameters;
  // A null node, or one whose parameters cannot be listed, clamps nothing and returns an empty
  // list.
  if (!node || !NodeParameters(node, parameters))
    return {};
  return ClampToDescription(node, parameters);
}

std::vector<ClampedValue> ClampToDescription(BaseList2D* node, const std::vector<ParameterInfo>& parameters)
{
  // node must not be null here, and its own container is changed in place.
  return ClampToParameters(*node->GetDataInstance(), parameters);
}

std::vector<ClampedValue> ClampToParameters(BaseContainer& values, const std::vector<ParameterInfo>& parameters)
{
  std::vector<ClampedValue> changed;
  BaseContainer* data = &values;
  for (const ParameterInfo& p : parameters)
  {
    const GeData* value = data->GetDataPointer(p.id);
    const BaseContainer& bc = p.description;
    // Missing values, booleans and parameters with neither bound are skipped, so a boolean is
    // never rounded into a range.
    if (!value || p.dtype == DTYPE_BOOL || (!bc.HasEntry(DESC_MIN) && !bc.HasEntry(DESC_MAX)))
      continue;
    GeData within = Clamped(*value, bc);
    if (SameValue(*value, within))
      continue;
    // Each change records the ID, the value before, the value used and the parameter's name, and
    // then the new value is written back. The returned list therefore holds only the values that
    // changed.
    changed.push_back(ClampedValue{p.id, *value, within, p.name});
    data->SetData(p.id, within);
  }
  return changed;
}

bool IsFiniteValue(const GeData& value)
{
  switch (value.GetType())
  {
    case DA_REAL: return std::isfinite(value.GetReal());
    case DA_VECTOR: return IsFiniteVector(value.GetVector());
    // A matrix is finite when its offset and all three of its axis vectors are.
    case DA_MATRIX:
    {
      Matrix m = value.GetMatrix();
      return IsFiniteVector(m.off) && IsFiniteVector(m.v1) && IsFiniteVector(m.v2) && IsFiniteVector(m.v3);
    }
    // Every other type counts as finite.
    default: return true;
  }
}

std::vector<LONG> NonFiniteParameters(BaseList2D* node)
{
  std::vector<ParameterInfo> parameters;
  if (!node || !NodeParameters(node, parameters))
    return {};
  return NonFiniteParameters(node, parameters);
}

std::vector<LONG> NonFiniteParameters(BaseList2D* node, const std::vector<ParameterInfo>& parameters)
{
  std::vector<LONG> found;
  const BaseContainer* data = node->GetDataInstance();
  for (const ParameterInfo& p : parameters)
    if (const GeData* value = data->GetDataPointer(p.id))
      if (!IsFiniteValue(*value))
        found.push_back(p.id);
  // A camera has no description; what it shows is set by its projection and zoom.
  const GeData* zoom =
    parameters.empty() && node->GetType() == Ocamera ? node->GetDataInstance()->GetDataPointer(CAMERA_ZOOM) : nullptr;
  // Zoom is checked only for a camera whose parameter list is empty, and its ID goes after any
  // others found.
  if (zoom && !IsFiniteValue(*zoom))
    found.push_back(CAMERA_ZOOM);
  return found;
}

std::string DescribeClamp(const ClampedValue& clamped)
{
  // Reads, for example, "label: 150 lies outside its range, 100 is used", with the label built by
  // ParameterLabel.
  return ParameterLabel(clamped.id, clamped.name) + ": " + ValueText(clamped.before) + " lies outside its range, " +
         ValueText(clamped.after) + " is used";
}
} // namespace resources
} // namespace host
