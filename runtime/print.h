// print and ?: the structural display of any value.
//
// print(fn, x) writes x on one line as it reads: {1,2,{3,4}}, a text as its
// character codes, doubles with ten significant digits. ? x writes x to
// standard output with a final newline, breaking lines before the screen width
// and laying out, one element per line, every sequence that holds a non-empty
// sequence. Both walk the value with a stack of their own, so any depth of
// nesting prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/object.h"

// puts(fn, x): an atom writes one byte (its low 8 bits), a sequence its
// elements as bytes (a nested sequence is fatal). Written by length, so a 0 byte
// is written like any other.
void put_to_file(object fn, object x);

// print(fn, x) with vertical 0; ? x is print_to_file(1, x, 1).
void print_to_file(object fn, object x, int vertical);

// The paged display: lines that may be written, the line width, the start
// column and the vertical flag. A target of nullptr is the screen, where a full
// page waits for a key ("q" stops). Integers 32..127 also show their character
// (except on standard error).
void print_value_paged(FILE* target, object x, int32_t lines, int32_t width, int32_t start,
                       int vertical);

// Writes n bytes to file fn as puts does with a text: checked for writing,
// standard output and error through the screen routing, other files raw.
void write_text_to_file(object fn, const char* text, size_t n);
