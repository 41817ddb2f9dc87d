// Subscripts and slices: reading s[i] and s[i..j], length(), and storing into
// x[i] and x[i..j]. Element paths (x[i][j]... targets) are in
// executor/element_path.h; both share the checks declared here.
//
// Subscripts are 1-based. A subscript may be an integer or a double: a double is
// compared with the bounds as a double and, when it passes, truncated toward
// zero. A NaN or a double beyond every bound fails the comparison and is out of
// bounds like any other value, so no conversion ever sees an unchecked double.
//
// Every check ends the run through RTFatal with its message; a store that fails
// a check has changed nothing.
//
// The inline fast paths below are for the dispatch loop: each does the whole
// instruction for the common case (an integer subscript inside a sequence) and
// returns false, having changed nothing, for everything else, which the
// out-of-line handler (opRHS_SUBS, opASSIGN_SUBS, opLENGTH) then takes from the
// start, checks and messages included.
#pragma once

#include <cstdint>

#include "runtime/object.h"

// ---- inline fast paths ------------------------------------------------------------

// An integer subscript inside 1..length as the element index, or false.
// index - 1 cannot overflow: integer words start at -1073741824.
inline bool integer_index_within(object index, int32_t length) {
    return is_integer(index) &&
           static_cast<uint32_t>(index - 1) < static_cast<uint32_t>(length);
}

// RHS_SUBS: *target := seq[index] for a sequence and an integer index in
// bounds. The element is counted before the target's old value is dropped, so
// the target may be the slot that holds seq.
inline bool rhs_subs_fast(object seq, object index, object* target) {
    if (!is_sequence(seq)) return false;
    sequence_block* b = as_sequence(seq);
    if (!integer_index_within(index, b->length)) return false;
    object e = elements(b)[index];
    add_reference(e);
    store_counted(target, e);
    return true;
}

// ASSIGN_SUBS: (*slot)[index] := value in place, for a sequence that the slot
// alone holds and an integer index in bounds. A value that is the sequence
// itself (s[i] = s) is left to the general path, which copies first so that
// no sequence ever contains itself.
inline bool assign_subs_fast(object* slot, object index, object value) {
    object s = *slot;
    if (!is_sequence(s) || value == s) return false;
    sequence_block* b = as_sequence(s);
    if (b->ref_count != 1 || !integer_index_within(index, b->length)) return false;
    add_reference(value);
    store_counted(&elements(b)[index], value);
    return true;
}

// LENGTH: *target := length(seq) for a sequence.
inline bool length_fast(object seq, object* target) {
    if (!is_sequence(seq)) return false;
    store_counted(target, sequence_length(seq));
    return true;
}

// ---- checks shared with the element paths ------------------------------------------

// Bounds of a slice that passed its checks, truncated toward zero:
// 1 <= lower <= length + 1, lower - 1 <= upper <= length.
struct slice_bounds {
    int32_t lower;
    int32_t upper;
};

// The reading tests of one subscript, in order: seq must be a sequence, index an
// atom inside 1..length. Returns the element index.
int32_t checked_read_index(object seq, object index);

// The element reached from value by subs[0], subs[1], ... subs[count - 1],
// each level tested as a read (value itself when count is 0). Not counted.
object var_subs(object value, const object* subs, int32_t count);

// The tests of a subscript that is assigned to, in order: s must be a sequence,
// index an atom inside 1..length. Returns the element index.
int32_t lhs_check_subs(object s, object index);

// The slice tests in their order. With stored == nullptr the reading form;
// else the assigning form, which also tests the length of a sequence *stored
// against the slice's length.
slice_bounds check_slice(object s, object lower, object upper, const object* stored);

// *target := the slice lower..upper of the element that var_subs(value, subs,
// count) reaches, with the reading checks.
void var_slice(object* target, object value, const object* subs, int32_t count, object lower,
               object upper);

// *target := s[b.lower..b.upper] for bounds that passed their checks; the
// block is cut in place when target is the only holder of s.
void slice_into(object* target, object s, slice_bounds b);
// (*place)[b.lower..b.upper] := value for checked bounds: a sequence value
// element by element, an atom into every element; *place is made its
// holder's own first.
void store_into_slice_of(object* place, slice_bounds b, object value);

// The run-time error for a subscript out of bounds: format has two %d fields,
// filled as sprintf fills them from the index value and the length.
[[noreturn]] void fail_subscript_out_of_bounds(const char* format, object index, int32_t length);

// The messages of subscripts, shared by the handlers of both files.
inline constexpr const char* SUBSCRIPT_ATOM_READING = "attempt to subscript an atom\n(reading from it)";
inline constexpr const char* SUBSCRIPT_NOT_ATOM_READING =
    "subscript must be an atom\n(reading an element of a sequence)";
inline constexpr const char* SUBSCRIPT_OUT_OF_BOUNDS_READING =
    "subscript value %d is out of bounds, reading from a sequence of length %d";
inline constexpr const char* SUBSCRIPT_NOT_ATOM_ASSIGNING =
    "subscript must be an atom\n(assigning to subscript of a sequence)";
inline constexpr const char* LENGTH_OF_ATOM = "length of an atom is not defined";
