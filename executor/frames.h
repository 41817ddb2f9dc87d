// What a call or return needs to know about a routine: its frame layout, made
// once by InitBackEnd (prepare_call_frames, executor/calls.h) and kept in the
// executor's state (executor/state.h).
#pragma once

#include <cstdint>

#include "frontend/symtab.h"
#include "runtime/object.h"

struct routine_frame_info;

// The walks over a routine's locals, with v = symbol_values:
// - first call: the parameters take the values named by the argument words
//   args[0 .. arg_count-1] (each read after the parameters before it have
//   theirs); the values they held (UNASSIGNED while the routine is not
//   running) are let go;
// - call again (the routine is running): the parameters' and privates'
//   values move to saved[], the parameters take the arguments as above, the
//   privates become UNASSIGNED, copies of the temporaries' values go to
//   saved[] (the temporaries keep theirs);
// - return again: every local takes its value back from saved[], the values
//   they held are let go;
// - last return: the parameters and privates become UNASSIGNED, the values
//   they held are let go; the temporaries keep theirs.
struct routine_moves {
    void (*first_call)(const routine_frame_info& f, object* v, const int32_t* args);
    void (*call_again)(const routine_frame_info& f, object* v, const int32_t* args, object* saved);
    void (*return_again)(const routine_frame_info& f, object* v, const object* saved);
    void (*last_return)(const routine_frame_info& f, object* v);
};

// A routine's call by PROC at ip in `code` (its arguments are the words from
// ip + 2), v = symbol_values: active_calls + 1, the locals the caller needs
// saved, the frame words {frame_base, return_pos, routine} appended, the
// routine's code made the running code. Gives the address of its first
// instruction.
using enter_routine = const int32_t* (*)(const routine_frame_info& f, const int32_t* ip, const int32_t* code,
                                         object* v);
// The return of a routine's running activation: active_calls - 1, the
// saved locals put back (or the parameters and privates emptied after the
// last activation), its frame taken off, the caller's code made the running
// code. Gives the caller's return position as an address.
using leave_routine_fn = const int32_t* (*)(const routine_frame_info& f, object* v);

// The fields every call and return reads come first, in one cache line; the
// size is a power of two, so that finding a routine's entry is a shift.
struct alignas(64) routine_frame_info {
    const int32_t* code = nullptr;     // its il_code
    const symbol_t* locals = nullptr;  // its locals in save order (their slots are symbol_values[local])
    int32_t* active_calls = nullptr;   // the entry's active_calls field
    enter_routine enter = nullptr;     // made for its counts
    leave_routine_fn leave = nullptr;
    // For a routine that calls itself by PROC: element k is the shape of
    // the enter (self_call_enters, executor/calls.h) of the PROC whose opcode
    // word is at offset k of its code, which saves only what the calling
    // activation needs after the call. Null for any other routine.
    const uint8_t* self_call_shapes = nullptr;
    int32_t code_length = 0;
    int32_t call_length = 0;           // words of a PROC of it: 2 + arg_count + target_words
    int32_t local_count = 0;           // private_count + temporaries
    // The words of the INTEGER_CHECKs and ATOM_CHECKs of its parameters that
    // its code begins with: a call that passes only integers goes on after them.
    int32_t parameter_checks_length = 0;

    int32_t arg_count = 0;
    int32_t private_count = 0;         // parameters, privates and loop variables
    int32_t target_words = 0;          // 1 when a call names a target (function or type)
    symbol_t routine = 0;              // the routine itself
    routine_moves moves{};             // the walks of the general enter and leave
};
static_assert(sizeof(routine_frame_info) == 128, "a routine's entry is found by a shift");
