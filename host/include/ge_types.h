// Basic scalar types of the plug-in interface.
#pragma once
#include <cstdint>
#include <cstddef>

// Fixed-width scalar aliases of the interface: Bool and LONG are 32-bit signed, VLONG is 64-bit
// for sizes, and Real and LReal are double.
typedef int32_t Bool;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LLONG;
typedef uint64_t LULONG;
typedef int64_t VLONG;
typedef uint8_t UCHAR;
typedef int16_t SWORD;
typedef uint16_t UWORD;
typedef char CHAR;
typedef double Real;
typedef float SReal;
typedef double LReal;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

const Real pi = 3.14159265358979323846;
const Real pi2 = 2.0 * pi;

#define MAXLONGl 2147483647
// Written as a subtraction because the literal 2147483648 does not fit in an int.
#define MINLONGl (-2147483647 - 1)
