// Scene files: a document with its objects, tags, containers and geometry as JSON (docs/host.md),
// and polygon objects as OBJ.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "api_basedocument.h"
#include "host_error.h"

namespace host
{
namespace render
{
struct RenderJobs;
}

namespace scene
{
// Loads a scene file into doc: its settings and container, and its objects appended after doc's own.
// Every node is allocated and initialised, its stored entries merged over the Init values, and its
// plug-in's Read called with the stored disk level. A malformed or inconsistent file is refused with a
// message naming the file and the place (a JSON pointer), and doc is left as it was. Stored values outside
// their parameters' description ranges are brought within them, each with a warning naming its place: into
// warnings when given, else on the console.
bool Load(const std::string& path, BaseDocument* doc, Error* error, std::vector<Error>* warnings = nullptr);

// Reads the "render" section of a scene file into jobs (a file without one gives no jobs; host_renderjobs.h): each
// post effect is made and its values checked as every node's are. With a document the material and camera names
// are checked against it. On a bad section nothing is kept and error names the file and the place.
bool LoadRenderJobs(const std::string& path, render::RenderJobs& jobs, Error* error, const BaseDocument* doc = nullptr);

// How a picture of the document is set up, as snapshots, views and renders give it in a scene file: "size"
// [w, h], "camera" (a matrix with projection and zoom, or a camera object's name), and "frame" (an object's name)
// seen from "direction". Which of these an entry may give is up to its reader.
struct ViewSetup
{
  bool hasSize = false; // width and height were given; else the caller's defaults stand
  LONG width = 640;
  LONG height = 480;
  bool hasCamera = false; // camera, projection and zoom were given
  Matrix camera;
  LONG projection = 1; // CAMERA_PARALLEL
  Real zoom = 100.0;
  std::string cameraObject; // a camera object of the document, by name
  bool framed = false;      // "frame" or "direction" was given
  std::string frame;        // the object to frame; empty for everything
  Vector direction = Vector(1.0, -1.0, 2.0);
};

// The files a scene reads, resolved: the scene file and the OBJ files it names (those that exist inside its
// folder), so that a caller can keep its outputs away from them. False, with the message, only when a stop ended
// the reading (the list is then incomplete); a scene that cannot be read is Load's to report.
bool InputFiles(const std::string& path, std::vector<std::string>& files, Error* error);

// Warnings into a list when given, else on the console.
void ReportWarnings(const std::vector<Error>& found, std::vector<Error>* warnings);

// One of the host's own node types as a scene file names it.
struct SceneType
{
  LONG type = 0;
  std::string kind;              // "object", "tag", "material" or "shader": where a scene lists it
  std::string name;              // what the entry's "type" holds: the type's name, or its number for a shader
  std::string title;             // what it is called: its name, or what a type named by its number is
  std::string summary;           // what it is, in one line
  std::vector<std::string> keys; // the keys of its own data, beyond those every node of its kind takes
};
// Every host type that a scene can name, as the scene reader knows them: the objects (the primitives among them),
// the tags, the standard material and the host's shaders, in that order.
std::vector<SceneType> SceneTypes();
// The host type of that name or title, in any case ("LIGHT", "gradient"); false when the host has none.
bool FindSceneType(const std::string& name, SceneType& found);
// The host type of that number; false when the host has none.
bool FindSceneType(LONG type, SceneType& found);
// The names and titles FindSceneType takes, for "did you mean".
std::vector<std::string> SceneTypeNames();

// Writes doc as a scene file; plug-in nodes are written with their registered disk level.
bool Save(const BaseDocument* doc, const std::string& path, Error* error);

// Reads an OBJ file into a new polygon object (points, polygons; texture coordinates as a UVW tag when
// the file has them). Faces of more than four corners are split into a fan of triangles. Null with a
// message on failure (a stop request fails it too); warnings (line records are not read) into warnings when
// given, else on the console.
PolygonObject* ReadObj(const std::string& path, Error* error, std::vector<Error>* warnings = nullptr);
// Where ReadObjInto puts the file's texture coordinates, and whether the file had any.
struct ObjTexCoords
{
  UVWTag* into = nullptr; // a tag of op that receives them, resized to the polygons; null: a new one after op's tags
  bool read = false;      // set when the file had texture coordinates
};
// The same into op, whose geometry is replaced and whose new tags go after its own; on failure op may hold part
// of the file.
bool ReadObjInto(const std::string& path, PolygonObject* op, Error* error, std::vector<Error>* warnings = nullptr,
                 ObjTexCoords* texCoords = nullptr);

// Custom data types travel in scene files as a container of their own making; links in it are written as
// scene IDs like any other link. The include/exclude list has a codec from the start; other custom types
// register theirs (a second registration of a type replaces the first).
struct CustomDataCodec
{
  std::function<Bool(const CustomDataType& value, BaseContainer& out)> toContainer;
  // A new value (host memory), or null when the container does not describe one.
  std::function<CustomDataType*(const BaseContainer& in)> fromContainer;
};
void RegisterCustomDataCodec(LONG typeId, CustomDataCodec codec);
const CustomDataCodec* FindCustomDataCodec(LONG typeId);

// Why a point object cannot be written as OBJ with its points transformed by m ("point 3 of Cube is not finite",
// or its written UV coordinates), or empty when it can: OBJ has no way to say "not a number".
std::string NonFiniteInMesh(const PointObject* op, const Matrix& m);

// Writes a point object as OBJ with its points transformed by m: a polygon object's polygons as faces (its
// UVW tag as texture coordinates), a line object's segments as lines ("l", a closed segment repeating its first
// point at the end), other point objects as points only.
bool WriteObj(const PointObject* op, const Matrix& m, const std::string& path, Error* error);
} // namespace scene
} // namespace host
