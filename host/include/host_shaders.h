// Built-in shader types that the host renders through ShaderData of its own, allocated like plug-in shaders.
#pragma once
#include "api_nodedata.h"

// The host's gradient shader (scene files name it by this number): colour 1 to colour 2 along u, along v or
// outwards from the texture's centre.
enum
{
  Xgradient = 5950,

  GRADIENTSHADER_COLOR1 = 1000, // Vector, black
  GRADIENTSHADER_COLOR2 = 1001, // Vector, white
  GRADIENTSHADER_TYPE = 1002,   // GRADIENTSHADER_TYPE_*
  GRADIENTSHADER_START = 1003,  // Real, 0: where the blend starts
  GRADIENTSHADER_END = 1004,    // Real, 1: where it ends; at or below the start a hard step at the start
  GRADIENTSHADER_REPEAT = 1005, // Real, 0: repeats per texture unit (0: none, the position is clamped to 0..1)
  GRADIENTSHADER_SPEED = 1006,  // Real, 0: texture units per second of the sample's time the pattern moves

  GRADIENTSHADER_TYPE_U = 0,
  GRADIENTSHADER_TYPE_V = 1,
  GRADIENTSHADER_TYPE_CIRCULAR = 2, // twice the distance from (0.5, 0.5)
};

namespace host
{
namespace render
{
// Makes BaseShader::Alloc(type) give a shader with the allocator's ShaderData (Init called) that derives from
// Xbase. FALSE when the type is taken or the allocator missing. Host code registers from static initialisers.
Bool RegisterBuiltinShader(LONG type, DataAllocator* allocator);
// The allocator of a built-in shader type, or null.
DataAllocator* FindBuiltinShader(LONG type);
} // namespace render
} // namespace host
