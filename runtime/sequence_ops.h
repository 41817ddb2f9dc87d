// Sequence operations: append, prepend, concatenation, repeat, slices read and
// written, the total order of all values, find and match.
//
// The routines that produce a sequence are given the place (a variable's value
// slot or a temporary) that receives the result. The place's old word is dropped
// once the result is built and the result is stored with one count owned by the
// place. When the place already holds the operand and is its only holder, the
// operand's block is reused in place: appends leave a quarter more room at the
// end, prepends a quarter more in front, so loops that grow a sequence held once
// do amortised constant work per element.
//
// The common cases (append or prepend into a block held once with room left,
// comparing two integers) are inline here and touch no allocator; everything
// else is out of line.
#pragma once

#include <cstdint>

#include "runtime/object.h"

// ---- growth ---------------------------------------------------------------------------
void append_object_general(object* place, object s, object x);
void prepend_object_general(object* place, object s, object x);

// Puts x after the last element of b, which has a spare slot.
inline void append_into_spare_slot(sequence_block* b, object x) {
    object* e = elements(b);
    int32_t n = b->length;
    e[n + 1] = x;
    e[n + 2] = NIL_WORD;
    b->length = n + 1;
    --b->spare;
}

// place := s & {x}. x has already been counted for the result.
inline void append_object(object* place, object s, object x) {
    if (s == *place && is_sequence(s)) {
        sequence_block* b = as_sequence(s);
        if (b->ref_count == 1 && b->spare > 0) {
            append_into_spare_slot(b, x);
            return;
        }
    }
    append_object_general(place, s, x);
}

// place := {x} & s. x has already been counted for the result.
inline void prepend_object(object* place, object s, object x) {
    if (s == *place && is_sequence(s)) {
        sequence_block* b = as_sequence(s);
        // A free front slot exists when element 1 does not sit right after the header.
        if (b->ref_count == 1 && b->elem_base >= address32(b) + 16) {
            elements(b)[0] = x;
            b->elem_base -= 4;
            ++b->length;
            return;
        }
    }
    prepend_object_general(place, s, x);
}

// place := a & b for values of any kinds (an atom beside a sequence is appended
// or prepended, two atoms make a pair). Neither operand needs a count of its own.
void concat_objects(object* place, object a, object b);

// ---- the common cases in full, for the dispatch loop -------------------------------------
// Each does the whole operation when the place holds the only reference to a
// sequence with room left for the result and returns true; otherwise it
// changes nothing and returns false, and the general routine above does it.

// place := s & {x}, x not yet counted: append_object's in-place case. x must
// not be s itself, which would hold a second count of s once counted.
inline bool append_in_place(object* place, object s, object x) {
    if (s != *place || !is_sequence(s) || x == s) return false;
    sequence_block* b = as_sequence(s);
    if (b->ref_count != 1 || b->spare <= 0) return false;
    add_reference(x);
    append_into_spare_slot(b, x);
    return true;
}

// place := a & b for two sequences: concat_objects' in-place case (a held
// only by the place and less than an eighth of its length missing) when b's
// elements fit the spare room, so that the block does not grow.
inline bool concat_in_place(object* place, object a, object b) {
    if (a != *place || !is_sequence(a) || !is_sequence(b)) return false;
    sequence_block* sa = as_sequence(a);
    const sequence_block* sb = as_sequence(b);
    const int32_t la = sa->length, lb = sb->length, spare = sa->spare;
    if (sa->ref_count != 1 || lb > spare || !(la > 8 * static_cast<int64_t>(lb - spare))) return false;
    object* to = elements(sa) + la + 1;
    const object* from = elements(sb) + 1;  // sa's own elements when b is a: left unchanged
    object low = MAX_INTEGER_WORD;
    for (int32_t i = 0; i < lb; ++i) {
        object x = from[i];
        to[i] = x;
        low = x < low ? x : low;
    }
    if (is_counted(low)) {
        for (int32_t i = 0; i < lb; ++i) add_reference(to[i]);
    }
    to[lb] = NIL_WORD;
    sa->length = la + lb;
    sa->spare = spare - lb;
    return true;
}

// place := operands[n-1] & ... & operands[0]: the operands are taken from the
// array's last entry to its first. Always a new block. Returns the result word.
object concat_many(object* place, const object* operands, int32_t n);

// repeat(x, count): a new sequence of count copies of x.
object repeat_object(object x, object count);

// Stores x into n consecutive slots from first, adding n counts to x; returns
// the address after the last slot.
object* fill_slots(object* first, object x, int32_t n);

// ---- slices -----------------------------------------------------------------------------
// *place := s[lower..upper]. The caller has checked that s is a sequence and
// that the bounds lie inside it. When the place is the only holder of s and
// the slice keeps a large part of it, the block is cut in place; otherwise
// the slice is a new block, copied in one pass.
void take_slice(object* place, object s, object lower, object upper);
// (*place)[lower..upper] := value, the sequence in the place made its holder's
// own first. The caller has checked the bounds.
void store_into_slice(object* place, object lower, object upper, object value);

// ---- order and search ---------------------------------------------------------------------
int32_t compare_objects_general(object a, object b);

// -1, 0 or 1: atoms before sequences, atoms by value (2 equals 2.0, a NaN on
// either side gives -1), sequences element by element, then by length.
inline int32_t compare_objects(object a, object b) {
    if (is_integer(a) && is_integer(b)) return (a > b) - (a < b);
    return compare_objects_general(a, b);
}

// find(x, s): the index of the first element of s equal to x, or 0.
int32_t find_in_sequence(object x, object s);
// match(a, s): the first position where a stands as a run in s, or 0.
int32_t match_in_sequence(object a, object s);
// find(x, s[lower..upper]) and match(a, s[lower..upper]) without the slice:
// what find_in_sequence and match_in_sequence give on the slice, a position
// counted from lower. The caller has checked that s is a sequence and that
// the bounds lie inside it (as for take_slice); for the match, that a is a
// non-empty sequence (match_in_sequence reports the others).
int32_t find_in_slice(object x, object s, int32_t lower, int32_t upper);
int32_t match_in_slice(object a, object s, int32_t lower, int32_t upper);

// A character of a text: an integer's low 8 bits, a double truncated toward zero
// first; a sequence is fatal. The integer case is inline: texts are converted
// character by character on every output and format.
int32_t object_to_byte_general(object x);
inline int32_t object_to_byte(object x) { return is_integer(x) ? (x & 0xFF) : object_to_byte_general(x); }
