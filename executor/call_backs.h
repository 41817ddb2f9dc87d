// Call-backs: native code calling a routine of the program.
//
// call_back(id) (machine_func 52) gives native code the address of a thunk.
// A call of the thunk reaches the run-time's stub of machine_callback with the
// call-back's number and the address of its arguments (32-bit words), and
// machine_callback runs the routine through general_callback: the five-word
// code of the pseudo routine "_call_back_" (CALL_FUNC, then CALL_BACK_RETURN)
// in a nested dispatch loop on the caller's thread, on top of a call-back
// frame. When the call-back returns, code_pos, active_code and frame_stack are
// as they were before it. The crash routines run through general_callback too.
#pragma once

#include <cstdint>

#include "frontend/symtab.h"
#include "runtime/object.h"

// The symbols made for call-backs at start-up, before the keyword rows: the
// routine id, the argument list and the result of the call-back being run,
// and the pseudo routine whose code is the stub and which marks a call-back
// frame on frame_stack ({frame_base, code_pos at the call-back, the pseudo
// routine}).
constexpr symbol_t CALLBACK_ID_TEMP = 1;
constexpr symbol_t CALLBACK_ARGS_TEMP = 2;
constexpr symbol_t CALLBACK_RESULT_TEMP = 3;
constexpr symbol_t CALLBACK_PSEUDO_ROUTINE = 4;

// The records of the call-backs made are executor.callback_table
// (executor/state.h): call-back number n is element n (1-based).

// Makes the native entry of call-back number callback_number, whose routine
// takes arg_count arguments, over the run-time's stub of machine_callback (an
// address atom): the build's platform layer provides it (qvw: set by its
// entry). Gives the entry's address as an atom.
using call_back_thunk_maker = object (*)(int32_t callback_number, int32_t arg_count, object stub);
extern call_back_thunk_maker make_call_back_thunk;

// call_back(x), x an id or {'+', id} (any first element but 0 asks for the
// caller-cleans convention, which is the other one's twin on x86-64): the
// thunk's address, counted. An id that routine_id did not give is fatal
// "Invalid routine id". In qv the run-time refuses the stub (its
// not-supported report for "call_back()").
object do_callback(object x);

// The routine that native code reaches: call-back number `number`, whose
// arguments are that record's count of unsigned 32-bit words at `address`.
// Gives the routine's result, counted.
object machine_callback(object number, object address);

// Calls the routine of routine id `id` as a function of the arguments `args`
// (borrowed) on top of the current frames; gives its result, counted.
object general_callback(int32_t id, object args);
