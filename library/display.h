// Value display: the compact text of a value (sprint) and the indented, wrapped
// layout of a value written to a file (pretty_print). Both walk the value with a
// stack of their own, so any depth of nesting is handled.
#pragma once

#include <cstdint>

#include "runtime/object.h"

// sprint(x): "%.10g" of an atom; "{" elements "," ... "}" of a sequence, with no
// blanks (a text shows as its character codes). A new sequence, one count for
// the caller.
object sprint(object x);

// pretty_print(fn, x, options): options is a sequence of up to nine values, each
// replacing the default of its option; later elements are ignored. In order:
//   1 character display (1): 0 numbers only; 1 an integer in the character range
//     also shows its character, 65'A'; 2 texts print as strings, "AB"; 3 such an
//     integer prints as its character alone, 'A'
//   2 indentation per nesting level (2)     3 start column (1)
//   4 wrap column (78)                      5 integer format ("%d")
//   6 format of other atoms ("%.10g")       7 lowest character code (32)
//   8 highest character code (127)          9 line limit (1000000000)
void pretty_print(object fn, object x, object options);
