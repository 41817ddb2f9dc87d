// Routine ids and variable ids: a program names its own routines and variables
// at run time. routine_id(name) and variable_id(name) resolve the name with the
// visibility of the place where the call was compiled (its routine, its file,
// and only the symbols that existed then), and give the symbol's position in
// one of two lists that only grow: the first name asked for gets 0, the next
// new one 1, and a symbol asked for again gets its old id.
#pragma once

#include <cstdint>
#include <vector>

#include "executor/state.h"
#include "frontend/symtab.h"
#include "runtime/object.h"

// The lists themselves, routine_id_symbols and variable_id_symbols (id k is
// element k), are fields of the executor's state (executor/state.h).

// The symbol a run-time name stands for, as seen from code of `routine` in
// source file `file` when the symbol table had `count` entries; 0 when none.
// A name "ns:v" names the global v of the file that namespace ns (declared in
// `file`) stands for; a plain name is a private of `routine`, a symbol of the
// file, or else the one global of that name in any file. Never fails.
symbol_t RTLookup(object name, int32_t file, symbol_t routine, int32_t count);

// The id of symbol s in `ids`, appending it when it has none yet.
int32_t id_of_symbol(std::vector<symbol_t>& ids, symbol_t s);

// The routine of a routine id (an atom; a double is truncated toward zero), or
// 0 when id is not one that was given out (a sequence, negative, NaN, too big).
// call_proc, call_func, call_back and crash_routine all accept the same ids.
// An integer id is looked up inline (call_func in a loop), a double out of line.
symbol_t routine_of_double_id(object id);
inline symbol_t routine_of_id(object id) {
    const std::vector<symbol_t>& ids = executor.routine_id_symbols;
    if (is_integer(id)) return id >= 0 && static_cast<size_t>(id) < ids.size() ? ids[static_cast<size_t>(id)] : 0;
    return routine_of_double_id(id);
}
