// printf and sprintf: a format text whose directives are applied to values, and
// the number texts that print, ? and the value display share.
//
// A directive is a percent sign, a run of digits, points, minus and plus signs
// (flags, width, precision) and one of the letters d o x e f g s; two percent
// signs stand for one. The values are a sequence whose elements the directives
// take in turn, or an atom that serves every directive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/object.h"

// printf(fn, format, values): writes to file fn (checked for writing); gives 0.
object format_output(object fn, object format, object values);
// sprintf(format, values): the formatted text as a new sequence (one count for
// the caller).
object format_to_sequence(object format, object values);

// Widths and precisions above this are refused with a message instead of
// building an item of that size.
constexpr int32_t MAX_FORMAT_FIELD = 10000000;

// Room for any text of format_integer or format_double_g10, terminator included.
constexpr size_t NUMBER_TEXT_SIZE = 32;

// Decimal text of v ("%ld"); returns its length. out needs NUMBER_TEXT_SIZE bytes.
size_t format_integer(char* out, int64_t v);
// "%.10g" of d: ten significant digits, so 1.0 gives 1, 1e20 gives 1e+20, 0.1
// gives 0.1. Infinities are inf and -inf, every NaN is nan (never "-nan").
size_t format_double_g10(char* out, double d);
// The text of an atom in the form print uses: "%ld" for an integer, "%.10g"
// for a double.
size_t format_atom(char* out, object x);
