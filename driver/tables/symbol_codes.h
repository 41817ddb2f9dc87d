// The scope codes and routine effect bits of symbol-table entries. The keyword
// table gives each of its rows a scope (SCOPE_KEYWORD or SCOPE_BUILTIN) and an
// effect mask, so the codes sit with the shared tables.
#pragma once

#include <cstdint>

// scope
constexpr int32_t SCOPE_ROUTINE_LOOP = 2;   // for-loop variable inside a routine
constexpr int32_t SCOPE_ROUTINE = 3;        // parameter or private variable
constexpr int32_t SCOPE_TOPLEVEL_LOOP = 4;  // for-loop variable at top level
constexpr int32_t SCOPE_FILE = 5;           // visible in its own source file only
constexpr int32_t SCOPE_GLOBAL = 6;         // visible from every file
constexpr int32_t SCOPE_BUILTIN = 7;        // built-in routine or type, and "_toplevel_"
constexpr int32_t SCOPE_KEYWORD = 8;
constexpr int32_t SCOPE_UNDECLARED = 9;     // used but not declared
constexpr int32_t SCOPE_AMBIGUOUS = 10;     // plain name matching globals of several files

// effect bits of routines: bit (symbol mod 29) per file-level variable assigned, or
constexpr int32_t EFFECT_OUTSIDE = 0x20000000;  // input, output or another outside effect
constexpr int32_t EFFECT_UNKNOWN = 0x3FFFFFFF;  // may change any variable
