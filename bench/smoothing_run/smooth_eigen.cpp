// The end-to-end benchmark's reference program: smooths an OBJ mesh as the smoothing deformer does (border kept,
// no weights) with the plug-in's preparation, operator and assembly and one Eigen SimplicialLDLT factorisation
// per iteration for the three coordinates, reading the OBJ with tinyobjloader and writing it as plughost does.
// Usage: smooth_eigen IN.obj OUT.obj SCHEME ITERATIONS STRENGTH
#include <tiny_obj_loader.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "eigen_reference.h"
#include "meshes.h"
#include "smoothoperator.h"

namespace
{
// Passed as the last argument to PrepareSmoothSystem in place of the benchmark's 1 or 2.
const LONG kDeformerRings = 2;

// Appends to mesh, so it should start empty. The whole file is read into memory and parsed from
// that string. Any face that is not a triangle or a quadrangle, or that has an index outside the
// read vertices, rejects the whole file.
bool ReadMesh(const std::string& path, meshtest::Mesh& mesh)
{
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  tinyobj::ObjReaderConfig config;
  config.triangulate = false;
  config.vertex_color = false;
  tinyobj::ObjReader reader;
  // file is tested after the read, so it fails both when the file cannot be opened and when it
  // cannot be read.
  if (!file || !reader.ParseFromString(text.str(), "", config) || !reader.Valid())
    return false;
  const std::vector<tinyobj::real_t>& v = reader.GetAttrib().vertices;
  for (size_t i = 0; i + 2 < v.size(); i += 3)
    mesh.points.push_back(Vector(v[i], v[i + 1], v[i + 2]));
  for (const tinyobj::shape_t& shape : reader.GetShapes())
  {
    size_t offset = 0;
    for (unsigned char corners : shape.mesh.num_face_vertices)
    {
      // Stops before indexing past the shape's index list when the face counts claim more corners
      // than it holds.
      if (offset + corners > shape.mesh.indices.size())
        return false;
      const tinyobj::index_t* c = &shape.mesh.indices[offset];
      for (unsigned k = 0; k < corners; ++k)
        if (c[k].vertex_index < 0 || (size_t)c[k].vertex_index >= mesh.points.size())
          return false;
      if (corners == 4)
        mesh.polygons.push_back(CPolygon(c[0].vertex_index, c[1].vertex_index, c[2].vertex_index, c[3].vertex_index));
      else if (corners == 3)
        mesh.polygons.push_back(CPolygon(c[0].vertex_index, c[1].vertex_index, c[2].vertex_index));
      else
        return false;
      offset += corners;
    }
  }
  return true;
}

// Writes each point with 17 significant digits so the doubles read back exactly. A polygon whose c
// equals d is written as a triangle, and indices are made 1-based as OBJ needs.
bool WriteMesh(const std::string& path, PolygonObject* op)
{
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file)
    return false;
  const Vector* points = op->GetPointR();
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    std::fprintf(file, "v %.17g %.17g %.17g\n", points[i].x, points[i].y, points[i].z);
  const CPolygon* polygons = op->GetPolygonR();
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
  {
    const CPolygon& p = polygons[i];
    if (p.c == p.d)
      std::fprintf(file, "f %ld %ld %ld\n", (long)p.a + 1, (long)p.b + 1, (long)p.c + 1);
    else
      std::fprintf(file, "f %ld %ld %ld %ld\n", (long)p.a + 1, (long)p.b + 1, (long)p.c + 1, (long)p.d + 1);
  }
  // fclose flushes the buffer, so write errors show up only here.
  return std::fclose(file) == 0;
}

bool Smooth(PolygonObject* op, LONG scheme, LONG iterations, Real strength)
{
  SmoothSystem system;
  if (!PrepareSmoothSystem(&system, op, nullptr, SchemeNeedsTriangles(scheme), TRUE, kDeformerRings))
    return false;
  Real step = -(SmoothingStrength(strength, scheme, FALSE) / iterations);
  bool solved = true;
  // The loop stops after the first iteration that fails. The points are left as they were after
  // the last one that succeeded.
  for (LONG iteration = 0; iteration < iterations && solved; ++iteration)
  {
    SparseMatrix L, A;
    ContainerArray<Real> b[3];
    solved = BuildSmoothingOperator(&system, scheme, L) &&
             AssembleSmoothingSystem(&system, step, L, &system.points[0].x, 3, A, b[0]) &&
             AssembleSmoothingRightHandSide(&system, step, L, &system.points[0].y, 3, b[1]) &&
             AssembleSmoothingRightHandSide(&system, step, L, &system.points[0].z, 3, b[2]);
    Eigen::VectorXd solutions[3];
    const Real* rightHandSides[3] = {b[0].data, b[1].data, b[2].data};
    // SolveThree only runs when the operator and all three assemblies succeeded.
    solved = solved && eigenref::SolveThree(eigenref::ToEigen(A), rightHandSides, solutions);
    for (LONG i = 0; solved && i < system.pointCount; ++i)
      if (system.marks.data[i] >= 0)
        for (LONG k = 0; k < 3; ++k)
          system.points[i][k] = solutions[k][system.marks.data[i]];
  }
  ReleaseSmoothSystem(&system);
  return solved;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 6)
  {
    std::fprintf(stderr, "usage: smooth_eigen IN.obj OUT.obj SCHEME ITERATIONS STRENGTH\n");
    return 1;
  }
  meshtest::Mesh mesh;
  if (!ReadMesh(argv[1], mesh))
  {
    std::fprintf(stderr, "%s: cannot be read as a mesh of triangles and quadrangles\n", argv[1]);
    return 1;
  }
  meshtest::ObjectPtr op = meshtest::MakeObject(mesh);
  // atol and atof give 0 for text that is not a number, so a malformed argument reaches Smooth as
  // 0.
  if (!op || !Smooth(op.get(), std::atol(argv[3]), std::atol(argv[4]), std::atof(argv[5])))
  {
    std::fprintf(stderr, "smoothing failed\n");
    return 1;
  }
  if (!WriteMesh(argv[2], op.get()))
  {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
