// Calls of itself with a word of their own: InitBackEnd writes one of these
// words over the opcode word of a PROC of a routine in its own code whose
// call has one of the commonest shapes (the counts of what it saves,
// executor/self_call_enter.h). The dispatch loop then enters the call
// straight, without finding out at each call that the routine calls itself
// and what it saves: the same enter, the same frame, as PROC's.
//
// Only the opcode word changes, so every position stays the plain code's.
// These words are written after the listed calls and taken back before them,
// so the other walks read plain opcodes, superinstructions and listed calls
// only.
#pragma once

#include <cstdint>

#include "executor/listed_calls.h"

// X(name, parameters, saved temporaries): the shapes with a word, none of
// them with privates.
#define TV_SELF_CALL_WORDS(X) \
    X(SELF_CALL_1_0, 1, 0)    \
    X(SELF_CALL_1_1, 1, 1)    \
    X(SELF_CALL_2_0, 2, 0)    \
    X(SELF_CALL_2_1, 2, 1)    \
    X(SELF_CALL_3_0, 3, 0)    \
    X(SELF_CALL_3_1, 3, 1)    \
    X(SELF_CALL_3_2, 3, 2)

enum SelfCallWord : int32_t {
    FIRST_SELF_CALL_WORD = LISTED_CALL_END,
#define TV_SELF_CALL_ENUM(name, n, t) name,
    SELF_CALL_BEFORE = FIRST_SELF_CALL_WORD - 1,
    TV_SELF_CALL_WORDS(TV_SELF_CALL_ENUM)
#undef TV_SELF_CALL_ENUM
    SELF_CALL_WORD_END
};
constexpr int32_t SELF_CALL_WORD_COUNT = SELF_CALL_WORD_END - FIRST_SELF_CALL_WORD;

constexpr bool is_self_call_word(int32_t word) { return word >= FIRST_SELF_CALL_WORD && word < SELF_CALL_WORD_END; }

// Every routine's code: the words back to PROC (first of all the words the
// start of execution takes back), and written (last of all, once the frame
// layouts say what each call of itself saves).
void unmake_self_call_words(proc_shape_fn shape);
void make_self_call_words(proc_shape_fn shape);
