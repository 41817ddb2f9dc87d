// Superinstructions: opcode words above the opcode list's range that
// InitBackEnd writes over the opcode word of an instruction which starts a
// run of instructions one handler can do at once. Only that opcode word
// changes: operand words, lengths and positions stay, so every position that
// the error report, the trace and the call frames see is the plain code's.
//
// The dispatch loop runs a superinstruction's handler, which does the whole
// run for the common case and otherwise runs the plain instruction it stands
// for; the run's other instructions follow as they are. A jump into a run
// lands on one of its plain instructions and runs the plain code from there.
//
//   X(name, plain opcode, words in the run)
#pragma once

#include <cstdint>

#include "driver/tables/opcode_table.h"
#include "executor/handler_support.h"
#include "executor/subscripts.h"
#include "runtime/sequence_ops.h"

// The element growth of b[k] = append(b[k], x), b[k] = prepend(b[k], x),
// b[k] &= x and b[k] = b[k] & x: "read s[k] into t; t := t op x; s[k] := t",
// its read an RHS_SUBS (GROW_READ_ELEMENT) or the op= fetch ASSIGN_OP_SUBS
// (GROW_FETCHED_ELEMENT).
#define TV_SUPERINSTRUCTIONS(X)                  \
    X(GROW_READ_ELEMENT, RHS_SUBS, 12)            \
    X(GROW_FETCHED_ELEMENT, ASSIGN_OP_SUBS, 12)

enum Superinstruction : int32_t {
    SUPER_BEFORE_FIRST = OPCODE_COUNT,
#define TV_SUPER_ENUM(name, plain, words) name,
    TV_SUPERINSTRUCTIONS(TV_SUPER_ENUM)
#undef TV_SUPER_ENUM
    SUPER_END
};
constexpr int32_t FIRST_SUPERINSTRUCTION = OPCODE_COUNT + 1;
constexpr int32_t SUPERINSTRUCTION_COUNT = SUPER_END - FIRST_SUPERINSTRUCTION;

inline constexpr int32_t superinstruction_plain[SUPERINSTRUCTION_COUNT] = {
#define TV_SUPER_PLAIN(name, plain, words) plain,
    TV_SUPERINSTRUCTIONS(TV_SUPER_PLAIN)
#undef TV_SUPER_PLAIN
};
inline constexpr int32_t superinstruction_words[SUPERINSTRUCTION_COUNT] = {
#define TV_SUPER_WORDS(name, plain, words) words,
    TV_SUPERINSTRUCTIONS(TV_SUPER_WORDS)
#undef TV_SUPER_WORDS
};

constexpr bool is_superinstruction(int32_t word) { return word >= FIRST_SUPERINSTRUCTION && word < SUPER_END; }
// The opcode of the plain instruction an opcode word stands for (a plain
// opcode stands for itself).
constexpr int32_t plain_opcode(int32_t word) {
    return is_superinstruction(word) ? superinstruction_plain[word - FIRST_SUPERINSTRUCTION] : word;
}
// The address after the whole run of a superinstruction at ip.
template <int32_t super>
TV_HANDLER_BODY const int32_t* after_run(const int32_t* ip) {
    return ip + superinstruction_words[super - FIRST_SUPERINSTRUCTION];
}

// Every routine's code back to its plain opcodes (before InitBackEnd checks
// the code), then the superinstructions written where their runs stand.
// `shape` tells the length of a PROC, as for instruction_length.
void unmake_superinstructions(proc_shape_fn shape);
void make_superinstructions(proc_shape_fn shape);

// ---- the handlers' fast paths ---------------------------------------------------------

// GROW_READ_ELEMENT and GROW_FETCHED_ELEMENT: s k t; APPEND|PREPEND|CONCAT t x t;
// ASSIGN_SUBS s k t. When s is a sequence held only by its slot, k an integer
// inside it and the element a sequence that only s holds (t may still hold it
// from an earlier run), the element grows in its own slot of s, in place when
// its block has room, and t receives the grown element, as the three plain
// instructions would leave them. Otherwise false, with nothing changed. An x
// that is s or the element itself is left to the plain code, which copies
// what it must so that no sequence ever contains itself.
inline bool grow_element_fast(const int32_t* ip, object* v) {
    object s = v[ip[1]], index = v[ip[2]];
    if (!is_sequence(s)) return false;
    sequence_block* b = as_sequence(s);
    if (b->ref_count != 1 || !integer_index_within(index, b->length)) return false;
    object* slot = &elements(b)[index];
    object e = *slot;
    object* target = &v[ip[3]];
    const int32_t* growth = ip + 4;
    object x = v[growth[2]];
    if (!is_sequence(e) || x == e || x == s) return false;
    if (ref_count_of(e) - (*target == e ? 1 : 0) != 1) return false;
    note_running(growth);  // a growth may run out of memory
    store_value(target, 0);  // may drop the target's stale count of e
    switch (growth[0]) {
        case APPEND:
            add_reference(x);
            append_object(slot, e, x);
            break;
        case PREPEND:
            add_reference(x);
            prepend_object(slot, e, x);
            break;
        default:  // CONCAT
            concat_objects(slot, e, x);
            break;
    }
    object grown = *slot;
    add_reference(grown);
    *target = grown;
    return true;
}
