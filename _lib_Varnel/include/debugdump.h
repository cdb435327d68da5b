// Utility functions of the author library: formatting into host strings, printing to the host console and
// to standard output, tag look-ups, the Phong-tag reader and small text, selection and path helpers.
// The debug dumps print containers, descriptions, objects, node trees, bitmaps and tags.
#pragma once
#include "api_baselist.h"
#include "api_baseobject.h"
#include "api_baseselect.h"
#include "api_basetag.h"
#include "ge_string.h"
#include "ge_types.h"
#include <cstdio>

// Size of the formatting buffer of StringPrintf, StringPrintfEncoded and ConsolePrintf (terminator included).
const LONG kFormatBufferSize = 2048;
// PrintString converts through a buffer of this size.
const LONG kPrintStringBufferSize = 4096;
// PrintFormat converts the format and each argument through buffers of this size.
const LONG kPrintFormatBufferSize = 1024;

String StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The host keeps one 8-bit encoding; the encoding is accepted for the callers' sake.
String StringPrintfEncoded(const char* format, LONG encoding, ...) __attribute__((format(printf, 1, 3)));
String UIntToString(ULONG value);
String PointerToString(const void* pointer);
String HexToString(ULONG value);

// One entry on the host console.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text and a newline on standard output.
void PrintString(const String& text);
// The format's %s conversions take the argument texts in order, then a newline goes to standard output.
// The format is never handed to printf: any other % sequence, or a %s without an argument left, is
// printed as it stands.
void PrintFormat(String format, const String& a1);
void PrintFormat(String format, const String& a1, const String& a2);
void PrintFormat(String format, const String& a1, const String& a2, const String& a3);
void PrintFormat(String format, const String& a1, const String& a2, const String& a3, const String& a4);
// Bounded formatting: the length written, or -1 when the text (and its terminator) did not fit. The buffer
// is terminated in every case where size is at least 1.
LONG SafeSnprintf(char* buffer, LONG size, const char* format, ...) __attribute__((format(printf, 3, 4)));

BaseTag* FindTagByName(const String& name, const BaseObject* op, LONG type);
BaseTag* FindActiveTag(const BaseObject* op, LONG type);
LONG CountTagsOfType(const BaseObject* op, LONG type);
// Clones every tag of the type and inserts each first on the target (so the copies end up reversed,
// ahead of the target's own tags). -1 as soon as a clone fails (earlier clones stay), else 0.
LONG CopyTagsOfType(const BaseObject* source, BaseObject* target, LONG type);
GeListNode* FindNextOfType(GeListNode* node, LONG type);
GeListNode* FindPrevOfType(GeListNode* node, LONG type);

// The first Phong tag's settings; without one, present is 0 and the other outputs are left alone.
void GetPhongSettings(const BaseObject* op, LONG* present, LONG* angleLimit, Real* angle, LONG* edgeBreak);

LONG CStringLength(const char* text);
void ReverseChars(char* buffer, LONG n);
// ORs value into bytes[i] for every selected i below count.
void SelectionToByteFlags(UCHAR* bytes, LONG count, UCHAR value, const BaseSelect* bs);
// A relative file name joined to base; an absolute one (or one that cannot be expanded) unchanged.
Filename ResolveRelativePath(const Filename& base, const Filename& file);

// ---- debug dumps: host data as readable text on the host's debug output ----

class BaseBitmap;
class BaseContainer;
class Description;
class GeData;
struct DescEntry;

// Fields of PrintObjectInfo, printed in this order: kind, dirty counts, control bit, address, marker, IP.
enum
{
  kInfoKind = 1,
  kInfoDirty = 2, // dirty count of matrix and data
  kInfoCacheDirty = 0x80,
  kInfoControlBit = 4,
  kInfoAddress = 8,
  kInfoMarker = 0x40,
  kInfoUniqueIP = 0x10,
  kInfoIsoparm = 0x20, // PrintObjectHierarchy: also the isoparm objects
};

// The host message's name, or "Unknown Message Id".
const char* MessageIdName(LONG id);
// The data type's name, or "Unknown".
const char* DataTypeName(LONG type);
String GeDataToString(const GeData& data);

void PrintContainer(const BaseContainer* bc, Bool recursive);
// FALSE when the file cannot be opened or written.
Bool WriteContainerToFile(const BaseContainer* bc, Bool recursive, const String& path);
// Every entry (negative IDs included) through PrintContainerEntry; into file when it is not null.
void PrintContainerEntries(const BaseContainer* bc, Bool recursive, FILE* file, const String& prefix);
void PrintContainerEntry(const GeData& data, LONG id, Bool recursive, FILE* file, const String& prefix);
void PrintContainerValue(const GeData& data, LONG id);

void PrintDescription(Description* description);
void PrintDescriptionLevel(LONG level, DescEntry* entry, Description* description);

void PrintObjectInfo(const BaseObject* op, LONG fields, LONG depth);
// At depth 0 only op and its sub-lists; deeper, op and its following siblings.
void PrintObjectHierarchy(const BaseObject* op, LONG fields, Bool caches, LONG depth);

// The node tree of scene nodes: each node's shaders are its first child list, its children the second;
// " M" marks an active node, the value of type 544 is its container's entry 1, "d:" its data dirty count.
void PrintObjectTree(const BaseList2D* node);
void PrintObjectTreeLevel(const BaseList2D* node, LONG depth, Bool firstList);

void PrintBitmap(const BaseBitmap* bitmap);
void PrintBitmapLevel(const BaseBitmap* bitmap, LONG depth);

void PrintTags(const BaseObject* op);
