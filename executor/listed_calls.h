// Calls by routine id of a brace list made just before them:
//
//     RIGHT_BRACE_2 e2 e1 t      (or RIGHT_BRACE_N n en .. e1 t)
//     CALL_FUNC id t r           (or CALL_PROC id t)
//
// with t a temporary, the form the front end gives call_func(id, {a, b}).
// InitBackEnd writes a word of its own over the list's opcode word (one for
// each list opcode, after the superinstructions' words); the dispatch loop
// then passes the elements straight to the routine's parameters, without
// making the list, whenever the call goes ahead: the id names a routine of
// the kind the call asks for, which takes as many arguments as the list has.
// Otherwise (every error) the plain list and the plain call run, so the
// report is theirs.
//
// Nothing can tell the two apart. t is a temporary, which no report, variable
// id or crash routine shows and which the code writes before it reads it; the
// elements are all read before the first parameter takes its value, as the
// list would have them; the frame, its return position (after the call) and
// the callee's re-entry are the plain call's.
//
// Only the opcode word changes, so every position stays the plain code's.
// The superinstructions' walk reads plain opcodes only: InitBackEnd writes
// these words after the superinstructions and takes them back before.
#pragma once

#include <cstdint>

#include "executor/calls.h"
#include "executor/handler_support.h"
#include "executor/ids.h"
#include "executor/superinstructions.h"

enum ListedCall : int32_t {
    LISTED_CALL_2 = SUPER_END,  // over RIGHT_BRACE_2
    LISTED_CALL_N,              // over RIGHT_BRACE_N
    LISTED_CALL_END
};
constexpr int32_t LISTED_CALL_COUNT = LISTED_CALL_END - LISTED_CALL_2;

// The most elements a listed call passes straight; a longer list is made.
constexpr int32_t MAX_LISTED_ARGUMENTS = 16;

constexpr bool is_listed_call(int32_t word) { return word >= LISTED_CALL_2 && word < LISTED_CALL_END; }
// The list's own opcode.
constexpr int32_t list_opcode_of(int32_t listed) { return listed == LISTED_CALL_2 ? RIGHT_BRACE_2 : RIGHT_BRACE_N; }
// The plain opcode a word stands for where listed calls and superinstructions
// may be written: a listed call's list opcode, a superinstruction's first
// opcode, or the word itself.
constexpr int32_t unlisted_opcode(int32_t word) { return is_listed_call(word) ? list_opcode_of(word) : plain_opcode(word); }

// Every routine's code: the listed calls' words back to the list opcodes
// (before the superinstructions are taken back), and written (after the
// superinstructions are). `shape` tells the length of a PROC.
void unmake_listed_calls(proc_shape_fn shape);
void make_listed_calls(proc_shape_fn shape);

// The listed call whose list's opcode word is at ip: the callee entered, its
// first instruction's address given; nullptr, with nothing changed, when the
// plain list and call must run instead.
template <int32_t listed>
TV_HANDLER_BODY const int32_t* run_listed_call(const int32_t* ip, object* v) {
    constexpr bool pair = listed == LISTED_CALL_2;
    const int32_t count = pair ? 2 : ip[1];
    const int32_t* const words = ip + (pair ? 1 : 2);  // element `count` first
    const int32_t* const call = words + count + 1;     // past the list's target
    const symbol_t r = routine_of_id(v[call[1]]);
    if (r == 0) [[unlikely]] return nullptr;
    const routine_frame_info& f = frame_info_of(r);
    const bool is_function = call[0] == CALL_FUNC;
    if (f.arg_count != count || (f.target_words != 0) != is_function) [[unlikely]] return nullptr;
    object arguments[MAX_LISTED_ARGUMENTS];
    for (int32_t i = 0; i < count; ++i) arguments[i] = v[words[count - 1 - i]];
    const int32_t* const next = is_function ? after<CALL_FUNC>(call) : after<CALL_PROC>(call);
    return enter_by_id(f, position_of(next), arguments);
}
