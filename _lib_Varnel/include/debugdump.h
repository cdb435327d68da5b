// Utility functions of the author library: formatting into host strings, printing to the host console and
// to standard output, tag look-ups, the Phong-tag reader and small text, selection and path helpers.
#pragma once
#include "c4d_baselist.h"
#include "c4d_baseobject.h"
#include "c4d_baseselect.h"
#include "c4d_basetag.h"
#include "ge_string.h"
#include "ge_types.h"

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
