// Start of execution: InitBackEnd binds every opcode to its handler and fills
// the value table, Execute and ExecuteTopLevel run a routine's code, and
// do_exec is the dispatch loop (re-entered by call-backs).
#pragma once

#include <cstdint>

#include "frontend/symtab.h"
#include "runtime/object.h"

// Once, after the parser and before ExecuteTopLevel (the argument is ignored;
// the driver passes 0): symbol_values from every entry's start value, the 174
// handler bindings through the routine registry, and each routine's frame
// layout. A missing handler, or a registry row of a handler's name that is
// not the routine the dispatch tables hold, ends the process through RTInternal.
void InitBackEnd(object ignored);
// Runs the top-level code from its first word: Execute(toplevel_routine, 1)
// with active_code set to the top-level routine's IL.
void ExecuteTopLevel();
// Runs the code that active_code holds from `position`, with routine as the
// only frame; returns when the dispatch loop ends.
void Execute(symbol_t routine, int32_t position);
// The dispatch loop: runs instructions from code_pos until a handler ends it
// (RETURNT past the end of the code, CALL_BACK_RETURN). Leaves dispatching at
// 1 so that a loop it is nested in goes on.
void do_exec();
