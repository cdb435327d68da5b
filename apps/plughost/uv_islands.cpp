// The "uvislands" scene action: the author library cuts an object's UVs into components and exports each one
// as a flat polygon object.
#include <string>

#include "api.h"
#include "commands.h"
#include "host_actions.h"
#include "uvcomponentsmesh.h"

namespace
{
bool ExportUVIslands(BaseDocument* doc, BaseObject* op, bool innerFirst, std::string* error)
{
  std::string name = "uvislands \"" + op->GetName().Std() + "\"";
  if (op->GetType() != Opolygon)
  {
    *error = name + ": not a polygon object";
    return false;
  }
  const UVWTag* tag = static_cast<const UVWTag*>(op->GetTag(Tuvw));
  if (!tag)
  {
    *error = name + ": the object has no UVW tag";
    return false;
  }
  FlaggedSelection report;
  UVComponentsMesh mesh;
  if (!report.Init() || !BuildUVComponentsFromTag(&mesh, static_cast<PolygonObject*>(op), tag, nullptr, nullptr,
                                                  nullptr, innerFirst ? TRUE : FALSE, &report))
  {
    *error = name + ": the UV components could not be built";
    return false;
  }
  // Slivers, quads without a good split and closed components still build; only these leave the mesh empty.
  if (report.flags & (kReportInvalidPolygon | kReportNonManifoldEdge))
  {
    *error = name + ": the mesh has invalid polygons or edges of more than two polygons";
    return false;
  }
  ExportComponentsAsObjects(mesh, doc, op);
  return true;
}
} // namespace

namespace plughost
{
void EnableUVIslandsAction()
{
  host::actions::SetUVIslandsExport(&ExportUVIslands);
}
} // namespace plughost
