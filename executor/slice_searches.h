// A slice searched at once: match(a, s[i..j]) and find(x, s[i..j]), which the
// front end writes as
//
//     RHS_SLICE s i j t
//     MATCH a t r    (or FIND a t r)
//
// with t a temporary that only the search reads. Run one instruction at a
// time, the slice is copied into a new block (a count added to every counted
// element), searched once and freed again when t is next written: in a loop
// over a long text, that is the whole cost of the search. As one
// superinstruction (executor/superinstructions.h) on the RHS_SLICE, the
// search runs within s itself.
//
// The slice's bounds are checked by the very checks of RHS_SLICE, reported at
// the RHS_SLICE; the position found counts from the slice's start, as in the
// copy. A first argument that match reports (an atom, an empty sequence) is
// left to the plain code, which takes the slice and then reports it at the
// MATCH as before. t is let go of what it held, as the slice's store would
// let it go, and is left holding 0 where the plain code leaves the copy:
// nothing reads t after the search before writing it again (a temporary is
// read by the one instruction it was made for).
#pragma once

#include <cstdint>

#include "driver/tables/opcode_table.h"
#include "runtime/object.h"

constexpr int32_t SLICE_SEARCH_WORDS = fixed_length(RHS_SLICE) + fixed_length(MATCH);
static_assert(fixed_length(FIND) == fixed_length(MATCH));

// The run at ip: RHS_SLICE s i j t, then `search` (MATCH or FIND) a t r.
// Gives the address after the run, or nullptr (nothing changed) when the
// plain instructions must run. Out of the dispatch loop's body: beside the
// search, the call costs nothing.
const int32_t* search_slice(int32_t search, const int32_t* ip, object* v);
