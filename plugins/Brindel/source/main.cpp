// Entry hooks of the cellular shaders: the two shaders and their shared description.
#include "api.h"
#include "cellshaders.h"

namespace
{
const LONG kGradNameString = 452352346;
const LONG kSolidNameString = 452352347;

// Skipped, and counted a success, when the name string is empty.
Bool RegisterCellShader(LONG id, LONG nameString, DataAllocator* alloc, const char* description)
{
  String name = GeLoadString(nameString);
  if (!name.Content())
    return TRUE;
  return RegisterShaderPlugin(id, GeGetDefaultFilename(DEFAULTFILENAME_SHADER_SURFACES) + name, 0, alloc,
                              String(description), 0);
}
} // namespace

Bool PluginStart()
{
  return RegisterCellShader(ID_GRADSHADER, kGradNameString, GradShader::Alloc, "GradShader") &&
         RegisterCellShader(ID_SOLIDSHADER, kSolidNameString, SolidShader::Alloc, "SolidShader") &&
         RegisterDescription(ID_BRINDEL_DESCRIPTION, String("Brindel"));
}

void PluginEnd() {}

Bool PluginMessage(LONG id, void*)
{
  switch (id)
  {
    case 0: return TRUE;
    case PLUGIN_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
