// Sorting: sort by the language's compare and custom_sort by a routine of the
// registry, both as the same Shell sort (gaps n/10 + 1, then gap/3.5 + 1 down
// to 1; equal elements keep their order within a pass). The argument is not
// changed: the result is a new value with one count for the caller.
#pragma once

#include <cstdint>

#include "runtime/object.h"

// x in ascending compare order. x must be a sequence; {} and one-element
// sequences come back as they are.
object sort(object x);
// x ordered so that an element goes before another where routine(t, x[j])
// gives a negative number. routine_id (truncated toward zero) is a
// compiled_routine_id of a function of two parameters.
object custom_sort(object routine_id, object x);

// Calls row id of the routine registry, which must be a function of two
// parameters (else fatal "%s: invalid routine id" with the caller's name),
// with a and b (borrowed). The result has one count for the caller.
object call_library_routine(int32_t id, object a, object b, const char* caller);
