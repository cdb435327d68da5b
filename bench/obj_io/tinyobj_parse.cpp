// The reference for whole-command timings: tinyobjloader's parse of an OBJ file, faces kept whole, nothing else.
#include <cstdio>

#include <tiny_obj_loader.h>

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: tinyobj_parse FILE.obj\n");
    return 1;
  }
  tinyobj::ObjReaderConfig config;
  config.triangulate = false;
  config.vertex_color = false;
  tinyobj::ObjReader reader;
  if (!reader.ParseFromFile(argv[1], config) || !reader.Valid())
    return 1;
  std::printf("%zu points\n", reader.GetAttrib().vertices.size() / 3);
  return 0;
}
