// Debug dumps of the author library: host values, containers, descriptions, objects, node trees, bitmaps and
// tags as lines on the host's debug output, and the names of host messages and data types.
#include <cstdio>
#include <string>

#include "api_basebitmap.h"
#include "api_basecontainer.h"
#include "api_description.h"
#include "api_gedata.h"
#include "api_output.h"
#include "api_shader.h"
#include "debugdump.h"

namespace
{
// Buffer sizes used to cut strings, filenames and tag names into C text.
const LONG kStringCut = 256;
const LONG kFilenameCut = 1024;
const LONG kTagNameCut = 128;
const LONG kDescriptionName = 1; // a parameter's name in its description container
// Dirty flags passed to GetDirty by the object and tree dumps.
const LONG kDirtyMatrixAndData = 6;
const LONG kDirtyCache = 16;
const LONG kDirtyData = 4;
// Bit of GetAllBits that PrintObjectInfo shows as (CTRL), else (----).
const LONG kControlBit = 0x200;
// Spaces per level: three in the object dumps, two in the description, tree and bitmap dumps. Tree
// names start kTreeColumn further in.
const LONG kObjectIndent = 3;
const LONG kTreeIndent = 2;
const LONG kTreeColumn = 4;
const LONG kTreeMarkedType = 501; // nodes of this type carry the marker B
const LONG kTreeValuedType = 544; // nodes of this type show their container's entry 1
const LONG kTreeValueEntry = 1;

// One row of a number-to-name table searched by NameOf.
struct NamedNumber
{
  LONG number;
  const char* name;
};

// Names returned by MessageIdName; numbers not listed give "Unknown Message Id".
const NamedNumber kMessageNames[] = {
  {1, "MSG_POINTS_CHANGED"},
  {2, "MSG_POLYGONS_CHANGED"},
  {5, "MSG_UPDATE"},
  {6, "MSG_SMALLUPDATE"},
  {7, "MSG_CHANGE"},
  {9, "MSG_BASECONTAINER"},
  {10, "MSG_SEGMENTS_CHANGED"},
  {11, "MSG_MULTI_DOCUMENTCLONED"},
  {13, "MSG_MULTI_DOCUMENTIMPORTED"},
  {14, "MSG_FILTER"},
  {15, "MSG_TRANSFERGOALS"},
  {16, "MSG_DESCRIPTION_INITUNDO"},
  {17, "MSG_DESCRIPTION_CHECKUPDATE"},
  {18, "MSG_DESCRIPTION_COMMAND"},
  {20, "MSG_DESCRIPTION_VALIDATE"},
  {21, "MSG_EDIT"},
  {22, "MSG_MENUPREPARE"},
  {23, "MSG_RETRIEVEPRIVATEDATA"},
  {24, "MSG_DESCRIPTION_REMOVE_ENTRY"},
  {25, "MSG_DESCRIPTION_EDIT_ENTRY"},
  {26, "MSG_DESCRIPTION_CHECKDRAGANDDROP"},
  {27, "MSG_DESCRIPTION_GETBITMAP"},
  {30, "MSG_DESCRIPTION_GETOBJECTS"},
  {31, "MSG_DESCRIPTION_USERINTERACTION_END"},
  {32, "MSG_MOVE_FINISHED"},
  {1001069, "MSG_MATERIALDRAGANDDROP"},
  {1001071, "MSG_MULTI_RENDERNOTIFICATION"},
  {1001073, "MSG_INITIALCHANNEL"},
  {1001078, "MSG_DOCUMENTINFO"},
  {1015632, "MSG_TRANSLATE_POINTS"},
  {1015633, "MSG_TRANSLATE_POLYGONS"},
  {1015634, "MSG_TRANSLATE_NGONS"},
  {1015822, "MSG_PRETRANSLATE_POINTS"},
  {1015823, "MSG_PRETRANSLATE_POLYGONS"},
  {1015824, "MSG_PRETRANSLATE_NGONS"},
  {1015831, "MSG_TRANSLATE_SEGMENTS"},
  {1015832, "MSG_PRETRANSLATE_SEGMENTS"},
  {200000091, "MSG_DOCUMENT_MODE_CHANGED"},
  {200000096, "MSG_TOOL_RESTART"},
  {475000000, "MSG_UPDATE_NGONS"},
  {0x40000004, "MSG_MULTI_MARKMATERIALS"},
};

// Names returned by DataTypeName, also shown for values of types the printers below do not format.
const NamedNumber kDataTypeNames[] = {
  {0, "DA_NIL"},        {14, "DA_VOID"},         {15, "DA_LONG"},
  {19, "DA_REAL"},      {22, "DA_TIME"},         {23, "DA_VECTOR"},
  {25, "DA_MATRIX"},    {128, "DA_BYTEARRAY"},   {130, "DA_STRING"},
  {131, "DA_FILENAME"}, {132, "DA_CONTAINER"},   {133, "DA_ALIASLINK"},
  {256, "DA_MARKER"},   {257, "DA_MISSINGPLUG"}, {1000000, "DA_CUSTOMDATATYPE"},
};

// Linear search in table order: the first matching row wins, and unknown comes back when no row
// matches.
template <size_t N>
const char* NameOf(const NamedNumber (&table)[N], LONG number, const char* unknown)
{
  for (const NamedNumber& entry : table)
    if (entry.number == number)
      return entry.name;
  return unknown;
}

// Writes the text into a zero-filled buffer of bufferSize bytes and keeps it up to the first zero,
// so longer texts come out cut.
std::string Cut(const String& text, LONG bufferSize)
{
  std::string buffer((size_t)bufferSize, '\0');
  text.GetCString(&buffer[0], bufferSize);
  return std::string(buffer.c_str());
}

// Zero or negative counts give an empty string, so the tree column sum can go below zero when a
// marker is wider than the indent.
std::string Spaces(LONG count)
{
  return count > 0 ? std::string((size_t)count, ' ') : std::string();
}

// The line goes in as a %s argument, so percent signs in names are printed rather than read as
// conversions.
void DebugLine(const std::string& line)
{
  GeDebugOut("%s", line.c_str());
}

// The entry ID's four bytes as characters, highest first, up to the first zero byte.
std::string IdCharacters(LONG id)
{
  // For example, 0x41424344 gives "ABCD", while a small ID such as 15 has a zero top byte and
  // gives an empty string.
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8)
  {
    char c = (char)(((ULONG)id >> shift) & 0xFF);
    if (!c)
      break;
    text.push_back(c);
  }
  return text;
}

// One line per entry: the number, its characters, then the value for the five types formatted
// here. Any other type shows only its type name.
std::string EntryText(const GeData& data, LONG id)
{
  std::string chars = IdCharacters(id);
  switch (data.GetType())
  {
    case DA_LONG: return StringPrintf("ID %i(%s) ->DA_LONG (%i)", (int)id, chars.c_str(), (int)data.GetLong()).Std();
    case DA_REAL: return StringPrintf("ID %i(%s) ->DA_REAL (%f)", (int)id, chars.c_str(), data.GetReal()).Std();
    case DA_VECTOR:
    {
      Vector v = data.GetVector();
      return StringPrintf("ID %i(%s) ->DA_VECTOR (%f|%f|%f)", (int)id, chars.c_str(), v.x, v.y, v.z).Std();
    }
    // Strings are cut at kStringCut bytes and filenames, shown by their path text, at
    // kFilenameCut.
    case DA_STRING:
      return StringPrintf("ID %i(%s) ->DA_STRING (%s)", (int)id, chars.c_str(),
                          Cut(data.GetString(), kStringCut).c_str())
        .Std();
    case DA_FILENAME:
      return StringPrintf("ID %i(%s) ->DA_STRING (%s)", (int)id, chars.c_str(),
                          Cut(data.GetFilename().GetString(), kFilenameCut).c_str())
        .Std();
    default: return StringPrintf("ID %i(%s) -> %s", (int)id, chars.c_str(), DataTypeName(data.GetType())).Std();
  }
}

// Polygon, spline, line and null are matched by exact type first. Others are named by info flags,
// generator before modifier, so an object with both bits reads (generator).
const char* ObjectKind(const BaseObject* op)
{
  switch (op->GetType())
  {
    case Opolygon: return "(poly)";
    case Ospline: return "(spline)";
    case Oline: return "(line)";
    case Onull: return "(null)";
    default: break;
  }
  LONG info = op->GetInfo();
  if (info & OBJECT_GENERATOR)
    return "(generator)";
  if (info & OBJECT_MODIFIER)
    return "(modifier)";
  return "(unknown)";
}

// Prints the title and the list below it only when the list exists.
void PrintSubList(const std::string& indent, const char* title, const BaseObject* first, LONG fields, Bool caches,
                  LONG depth)
{
  if (!first)
    return;
  DebugLine(indent + title);
  PrintObjectHierarchy(first, fields, caches, depth);
}

// A child that is the owner itself gets the recursion line instead of a descent, which would never
// end. Only this direct self-reference is checked.
void PrintBitmapChild(const std::string& indent, const std::string& title, const BaseBitmap* owner,
                      const BaseBitmap* child, const std::string& recursion, LONG depth)
{
  if (!child)
    return;
  if (child == owner)
  {
    DebugLine(indent + recursion);
    return;
  }
  DebugLine(indent + title);
  PrintBitmapLevel(child, depth);
}
} // namespace

const char* MessageIdName(LONG id)
{
  return NameOf(kMessageNames, id, "Unknown Message Id");
}

const char* DataTypeName(LONG type)
{
  return NameOf(kDataTypeNames, type, "Unknown");
}

// Short inline form covering the same types as EntryText; any other type shows its type name in
// parentheses.
String GeDataToString(const GeData& data)
{
  switch (data.GetType())
  {
    case DA_LONG: return StringPrintf("(DA_LONG,%i)", (int)data.GetLong());
    case DA_REAL: return StringPrintf("(DA_REAL,%f)", data.GetReal());
    case DA_VECTOR:
    {
      Vector v = data.GetVector();
      return StringPrintf("(DA_VECTOR,%f,%f,%f)", v.x, v.y, v.z);
    }
    case DA_STRING: return StringPrintf("(DA_STRING,%s)", Cut(data.GetString(), kStringCut).c_str());
    case DA_FILENAME: return StringPrintf("(DA_STRING,%s)", Cut(data.GetFilename().GetString(), kFilenameCut).c_str());
    default: return StringPrintf("(%s)", DataTypeName(data.GetType()));
  }
}

// A header line with the container's ID, then its entries on the debug output, without prefix.
void PrintContainer(const BaseContainer* bc, Bool recursive)
{
  if (!bc)
    return;
  GeDebugOut("container scan ID: %i", (int)bc->GetId());
  PrintContainerEntries(bc, recursive, nullptr, String());
}

// TRUE only when the file opened, no stream error was recorded and the file closed without error.
Bool WriteContainerToFile(const BaseContainer* bc, Bool recursive, const String& path)
{
  if (!bc)
    return FALSE;
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file)
    return FALSE;
  std::fprintf(file, "container scan ID: %i\n", (int)bc->GetId());
  PrintContainerEntries(bc, recursive, file, String());
  Bool written = !std::ferror(file);
  return (std::fclose(file) == 0 && written) ? TRUE : FALSE;
}

void PrintContainerEntries(const BaseContainer* bc, Bool recursive, FILE* file, const String& prefix)
{
  if (!bc)
    return;
  // Entries are counted by their data: a negative entry ID does not end the listing.
  for (LONG i = 0; const GeData* data = bc->GetIndexData(i); ++i)
    PrintContainerEntry(*data, bc->GetIndexId(i), recursive, file, prefix);
}

// Writes to file when one is given, else to the debug output. When recursive, nested containers
// follow two spaces further in per level.
void PrintContainerEntry(const GeData& data, LONG id, Bool recursive, FILE* file, const String& prefix)
{
  std::string line = prefix.Std() + EntryText(data, id) + "\n";
  if (file)
    std::fwrite(line.data(), 1, line.size(), file);
  else
    DebugLine(line);
  if (recursive && data.GetType() == DA_CONTAINER)
    PrintContainerEntries(data.GetContainer(), TRUE, file, prefix + String("  "));
}

// One entry on the debug output, not descending into nested containers.
void PrintContainerValue(const GeData& data, LONG id)
{
  PrintContainerEntry(data, id, FALSE, nullptr, String());
}

// GetFirst needs an atom array, which is freed only after the whole tree has been printed.
void PrintDescription(Description* description)
{
  if (!description)
    return;
  GeDebugOut("description scan");
  AtomArray* atoms = AtomArray::Alloc();
  if (!atoms)
    return;
  PrintDescriptionLevel(0, description->GetFirst(*atoms), description);
  AtomArray::Free(atoms);
}

// Walks the siblings of entry. Each prints its first ID part and name, indented by level, then its
// container between --- lines, then its sub-entries one level deeper.
void PrintDescriptionLevel(LONG level, DescEntry* entry, Description* description)
{
  for (DescEntry* e = entry; e; e = description->GetNext(e))
  {
    const BaseContainer* bc = nullptr;
    DescID id;
    description->GetDescEntry(e, &bc, id);
    // A missing container leaves the name empty.
    std::string name = bc ? Cut(bc->GetString(kDescriptionName), kFormatBufferSize) : std::string();
    DebugLine("---");
    DebugLine(Spaces(kTreeIndent * level) + std::to_string(id[0].id) + " " + name);
    PrintContainer(bc, FALSE);
    DebugLine("---");
    PrintDescriptionLevel(level + 1, description->GetDown(e), description);
  }
}

// Builds one line from the name and the parts chosen by the kInfo bits in fields. A null object
// prints No Object only at depth 0 and nothing deeper.
void PrintObjectInfo(const BaseObject* op, LONG fields, LONG depth)
{
  if (!op)
  {
    if (depth == 0)
      DebugLine("No Object");
    return;
  }
  std::string line = Spaces(kObjectIndent * depth) + op->GetName().Std() + " ";
  if (fields & kInfoKind)
    line += std::string(ObjectKind(op)) + " ";
  if (fields & kInfoDirty)
    line += "(" + std::to_string(op->GetDirty(kDirtyMatrixAndData)) + ") ";
  if (fields & kInfoCacheDirty)
    line += "(" + std::to_string(op->GetDirty(kDirtyCache)) + ") ";
  if (fields & kInfoControlBit)
    line += std::string((op->GetAllBits() & kControlBit) ? "(CTRL)" : "(----)") + " ";
  if (fields & kInfoAddress)
    line += "(" + PointerToString(op).Std() + ") ";
  // The two marker numbers are written back to back, with no separator.
  if (fields & kInfoMarker)
    line += "(" + std::to_string(op->GetMarker().first) + std::to_string(op->GetMarker().second) + ") ";
  if (fields & kInfoUniqueIP)
    line += "(IP:" + std::to_string(op->GetUniqueIP()) + ") ";
  DebugLine(line);
}

// At depth 0 only op is printed, not its siblings, while deeper levels walk the whole sibling
// list. Caches, deform caches and isoparms are printed with caches TRUE, so their own caches
// follow. Children keep the caller's flag.
void PrintObjectHierarchy(const BaseObject* op, LONG fields, Bool caches, LONG depth)
{
  if (!op)
  {
    if (depth == 0)
      DebugLine("No Object");
    return;
  }
  std::string indent = Spaces(kObjectIndent * depth);
  for (const BaseObject* o = op; o; o = depth > 0 ? o->GetNext() : nullptr)
  {
    PrintObjectInfo(o, fields, depth);
    if (caches)
    {
      PrintSubList(indent, "<<    Cache    >>", o->GetCache(), fields, TRUE, depth + 1);
      PrintSubList(indent, "<< DeformCache >>", o->GetDeformCache(), fields, TRUE, depth + 1);
    }
    if (fields & kInfoIsoparm)
      PrintSubList(indent, "<<  IsoParam   >>", o->GetIsoparm(), fields, TRUE, depth + 1);
    PrintSubList(indent, "<< Childs >>", o->GetDown(), fields, caches, depth + 1);
  }
}

void PrintObjectTree(const BaseList2D* node)
{
  PrintObjectTreeLevel(node, 0, FALSE);
}

// Walks the siblings of node. Lists reached through GetFirstShader carry marker A, and their
// children inherit it. Nodes of kTreeMarkedType add B. For example, at depth 1 the marker (AB)
// takes four characters and two spaces follow, so every name starts at column depth x 2 + 4.
void PrintObjectTreeLevel(const BaseList2D* node, LONG depth, Bool firstList)
{
  for (const BaseList2D* n = node; n; n = static_cast<const BaseList2D*>(n->GetNext()))
  {
    std::string marker = std::string(firstList ? "A" : "") + (n->IsInstanceOf(kTreeMarkedType) ? "B" : "");
    if (!marker.empty())
      marker = "(" + marker + ")";
    std::string line = marker + Spaces(depth * kTreeIndent + kTreeColumn - (LONG)marker.size()) + n->GetName().Std();
    // " M" marks the active bit and "d:" the dirty count for kDirtyData.
    if (n->GetBit(BIT_ACTIVE))
      line += " M";
    if (n->IsInstanceOf(kTreeValuedType))
      line += " " + std::to_string(n->GetDataInstance()->GetLong(kTreeValueEntry, 0));
    line += " d:" + std::to_string(n->GetDirty(kDirtyData));
    DebugLine(line);
    PrintObjectTreeLevel(n->GetFirstShader(), depth + 1, TRUE);
    PrintObjectTreeLevel(static_cast<const BaseList2D*>(n->GetDown()), depth + 1, firstList);
  }
}

// Blank lines frame the dump on the debug output.
void PrintBitmap(const BaseBitmap* bitmap)
{
  DebugLine("");
  PrintBitmapLevel(bitmap, 0);
  DebugLine("");
}

// Prints one line with address, width x height and the depth parameter, then the internal channel
// and every channel one level deeper. Multipass bitmaps also show their name and list their
// layers, alpha layers and hidden layers.
void PrintBitmapLevel(const BaseBitmap* bitmap, LONG depth)
{
  if (!bitmap)
    return;
  std::string indent = Spaces(kTreeIndent * depth);
  GeData bits;
  bitmap->GetParameter(BASEBITMAP_PARAM_DEPTH, bits);
  std::string size = StringPrintf("%ix%i (%i)", (int)bitmap->GetBw(), (int)bitmap->GetBh(), (int)bits.GetLong()).Std();
  std::string address = PointerToString(bitmap).Std();
  if (bitmap->IsMultipassBitmap())
  {
    GeData name;
    bitmap->GetParameter(BASEBITMAP_PARAM_NAME, name);
    DebugLine(indent + "MpBitmap@" + address + " [" + Cut(name.GetString(), kFormatBufferSize) + "] " + size);
  }
  else
    DebugLine(indent + "BaseBitmap@" + address + " " + size);

  PrintBitmapChild(indent, "InternalChannel:", bitmap, bitmap->GetInternalChannel(), "InternalChannel Recursion!",
                   depth + 1);
  for (LONG i = 0; i < bitmap->GetChannelCount(); ++i)
    PrintBitmapChild(indent, StringPrintf("Channel %i:", (int)i).Std(), bitmap, bitmap->GetChannelNum(i),
                     StringPrintf("Channel %i Recursion!", (int)i).Std(), depth + 1);
  // The layer lists are read only after the multipass test, which the cast below depends on.
  if (!bitmap->IsMultipassBitmap())
    return;
  const MultipassBitmap* mp = static_cast<const MultipassBitmap*>(bitmap);
  for (LONG i = 0; i < mp->GetLayerCount(); ++i)
  {
    DebugLine(indent + StringPrintf("Layer %i:", (int)i).Std());
    PrintBitmapLevel(mp->GetLayerNum(i), depth + 1);
  }
  for (LONG i = 0; i < mp->GetAlphaLayerCount(); ++i)
  {
    DebugLine(indent + StringPrintf("AlphaLayer %i:", (int)i).Std());
    PrintBitmapLevel(mp->GetAlphaLayerNum(i), depth + 1);
  }
  for (LONG i = 0; i < mp->GetHiddenLayerCount(); ++i)
  {
    DebugLine(indent + StringPrintf("HiddenLayer %i:", (int)i).Std());
    PrintBitmapLevel(mp->GetHiddenLayerNum(i), depth + 1);
  }
}

// One line per tag in list order, with its type number and its name cut at kTagNameCut.
void PrintTags(const BaseObject* op)
{
  if (!op)
    return;
  for (const BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
    GeDebugOut("tag type: %i,name: %s", (int)tag->GetType(), Cut(tag->GetName(), kTagNameCut).c_str());
}
