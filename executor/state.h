// The executor's state, shared by every handler. A handler is called with
// code_pos at its opcode word, reads its operand words from active_code and the
// operands' values from symbol_values, and leaves code_pos at the next
// instruction to run (the word after its last word, a jump target, or the first
// word of a called routine).
//
// Positions are 1-based: the word at position p is active_code[p - 1].
//
// The dispatch loop (executor/dispatch.cpp) keeps the position in a local while
// it runs its inline handlers; before it calls an out-of-line handler, or
// anything that may report an error, start a call-back or look at the frames, it
// stores the position back into code_pos, and it reloads active_code and
// code_pos afterwards. Out-of-line handlers therefore see exactly the state the
// plain "one handler per instruction" loop would give them.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/symtab.h"
#include "runtime/object.h"

extern object* symbol_values;        // symbol_values[s] is the value of symbol s (0 unused)
extern int32_t symbol_value_count;   // number of symbols (the table's size at InitBackEnd)
extern const int32_t* active_code;   // the IL being run
extern int32_t active_code_length;
extern int32_t code_pos;
extern int dispatching;
// The call stack, bottom first; its last word is always the running routine.
extern std::vector<object> frame_stack;

// Value of the symbol named by the word at position p of active_code.
inline object& operand_value(int32_t p) { return symbol_values[active_code[p - 1]]; }
inline int32_t code_word(int32_t p) { return active_code[p - 1]; }

// Stores v (already counted by the caller) into symbol s, releasing the old value.
inline void store_symbol(symbol_t s, object v) { store_counted(&symbol_values[s], v); }
// Stores a copy of v into symbol s (counts it first).
inline void assign_symbol(symbol_t s, object v) {
    add_reference(v);
    store_counted(&symbol_values[s], v);
}

// Makes routine r's IL the running code.
void set_active_code(symbol_t routine);
