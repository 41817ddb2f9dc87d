// What the emitter's rules ask about operands (internal to the emitter).
#pragma once

#include <cstdint>

#include "frontend/symtab.h"
#include "runtime/object.h"

// A double that is whole and within -1073741824 .. 1073741823.
bool whole_in_integer_range(double d);
// An integer word, or a double that is whole and within the integer range.
bool integer_valued(object v);
// The integer an integer_valued word stands for.
int32_t integer_value_of(object v);

bool is_constant(symbol_t s);  // storage STORAGE_CONSTANT (declared constants, literals)
// A constant whose value is an integer or a whole double in the integer range.
bool integer_valued_constant(symbol_t s);
// A constant whose value equals v numerically (2.0 counts as 2; a sequence never does).
bool is_the_constant(symbol_t s, int32_t v);
// A constant whose value is known at compile time: a declared constant whose
// initialiser was not itself a constant still holds UNASSIGNED.
bool constant_value_known(symbol_t s);
// A variable declared sequence, or of a user type whose parameter is declared sequence.
bool surely_sequence(symbol_t s);
