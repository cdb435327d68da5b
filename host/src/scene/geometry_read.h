// Reading an object's geometry from a scene file: points, polygons, n-gons, segments, tangents, OBJ files,
// selections and phong breaks.
#pragma once
#include <string>
#include <vector>

#include "api_baseobject.h"
#include "api_baseselect.h"
#include "host_scene.h"
#include "scene/scene_json.h"

namespace host
{
namespace scene
{
// The canonical path of an OBJ file named in the scene, which must lie inside the scene's folder; throws a
// FormatError at place otherwise.
std::string ConfinedPath(const std::string& sceneFolder, const std::string& relative, const std::string& place);

// Selects the inclusive ranges [first, last] of indices below count that list gives, after deselecting all;
// throws a FormatError at a range that does not lie within them.
void FillRanges(BaseSelect* select, const Json& list, const std::string& place, LONG count);

// The keys of an object's geometry in a scene file, and whether an object of op's type holds one.
const std::vector<std::string>& GeometryKeys();
bool HoldsGeometryKey(const BaseObject* op, const std::string& key);

// Fills op with the geometry the object's entry gives (OBJ files are read from sceneFolder, their warnings added to
// warnings, their texture coordinates placed as texCoords says); throws a FormatError at the first key op's type
// does not hold or the first bad value.
void FillGeometry(BaseObject* op, const Json& json, const std::string& place, const std::string& sceneFolder,
                  std::vector<Error>* warnings, ObjTexCoords* texCoords);
} // namespace scene
} // namespace host
