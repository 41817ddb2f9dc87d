// A name on an output stream (test messages print names this way). In a file
// of its own: a program that never prints a name this way links none of the
// C++ library's stream and locale machinery, whose start-up code would
// otherwise run in every process.
#include <ostream>

#include "frontend/symbol_name.h"

std::ostream& operator<<(std::ostream& out, const symbol_name& name) { return out << name.view(); }
