// Small library routines on numbers and texts: abs, reverse, lower, upper,
// arcsin and arccos. Each takes its argument without consuming it and gives a
// new value with one count for the caller. The element-wise ones apply to every
// atom of a sequence at any depth, as the language's operators do, and walk the
// value with a stack of their own.
#pragma once

#include "runtime/object.h"

// abs(x): every atom replaced by its absolute value. -1073741824 becomes the
// double 1073741824.0. A sequence without a negative atom comes back as itself;
// otherwise the changed parts are copies, and x is left as it was.
object abs_value(object x);

// reverse(s): a new sequence of the elements of s in reverse order.
object reverse(object s);

// lower(x) = x + 32 * (x >= 'A' and x <= 'Z'); upper(x) = x - 32 * (x >= 'a' and
// x <= 'z'): only the 26 letters of the other case change; a double stays a double.
object lower(object x);
object upper(object x);

// arcsin(x) = 2 * arctan(x / (1.0 + sqrt(1.0 - x * x))) and arccos(x) = pi/2 -
// the same, each evaluated operator by operator with the run-time's arithmetic:
// |x| > 1 fails with the square root's message.
object arcsin(object x);
object arccos(object x);

// The character code of upper for one integer code.
inline int32_t upper_char(int32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
