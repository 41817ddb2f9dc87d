// Object words: the 32-bit representation of every Tarvonia value.
//
//   -1073741824 .. 1073741823   an integer, the word is the value
//   0xBFFFFFFF                  NIL_WORD: never a value (ends blocks, marks empty slots)
//   0xA0000000 .. 0xBFFFFFFE    a double: DOUBLE_TAG | (double_cell address >> 3)
//   0x80000000 .. 0x9FFFFFFF    a sequence: SEQUENCE_TAG | (sequence_block address >> 3)
//
// Every block lives in the value region below 2 GB (runtime/host/region.h), so a
// block address fits the 29 bits left beside the tag after the 3-bit shift.
// The class tests are single signed comparisons and the increments and
// decrements are inline: no call is made for an integer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/allocator.h"

using object = int32_t;

constexpr object MAX_INTEGER_WORD = 0x3FFFFFFF;     //  1073741823
constexpr object MIN_INTEGER_WORD = -0x40000000;    // -1073741824
constexpr object NIL_WORD = -0x40000001;            //  0xBFFFFFFF
constexpr uint32_t DOUBLE_TAG = 0xA0000000u;
constexpr uint32_t SEQUENCE_TAG = 0x80000000u;
constexpr object FIRST_DOUBLE_WORD = static_cast<object>(DOUBLE_TAG);  // -1610612736

// One floating value. qvw asks for 16 bytes per cell, qv for 12; the layout is the same.
struct double_cell {
    double value;
    int32_t ref_count;
};

// One sequence: 16 header bytes, then the slots. elem_base is the 32-bit address of
// the word just before element 1, so element i is ((object*)elem_base)[i]. A new
// block has elem_base = block + 12; prepends may move it higher (front room).
struct sequence_block {
    uint32_t elem_base;
    int32_t length;
    int32_t ref_count;  // same offset as double_cell::ref_count
    int32_t spare;      // free slots after the NIL_WORD terminator
};
static_assert(sizeof(sequence_block) == 16, "sequence header is four words");
static_assert(offsetof(sequence_block, ref_count) == offsetof(double_cell, ref_count),
              "the count must sit at the same offset in both blocks");

// ---- class tests ----------------------------------------------------------------
inline bool is_integer(object x) { return x > NIL_WORD; }
inline bool is_counted(object x) { return x < NIL_WORD; }
inline bool is_sequence(object x) { return x < FIRST_DOUBLE_WORD; }
inline bool is_double(object x) { return x >= FIRST_DOUBLE_WORD && x < NIL_WORD; }
inline bool is_atom(object x) { return x >= FIRST_DOUBLE_WORD && x != NIL_WORD; }
inline bool fits_integer(int64_t v) { return v >= MIN_INTEGER_WORD && v <= MAX_INTEGER_WORD; }

// ---- block addresses --------------------------------------------------------------
inline uintptr_t block_address(object x) {
    return static_cast<uintptr_t>(static_cast<uint32_t>(x) << 3);
}
inline double_cell* as_double(object x) { return reinterpret_cast<double_cell*>(block_address(x)); }
inline sequence_block* as_sequence(object x) {
    return reinterpret_cast<sequence_block*>(block_address(x));
}
inline int32_t& ref_count_of(object x) { return *reinterpret_cast<int32_t*>(block_address(x) + 8); }

inline object make_double_word(const double_cell* c) {
    return static_cast<object>(DOUBLE_TAG | static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c) >> 3));
}
inline object make_sequence_word(const sequence_block* s) {
    return static_cast<object>(SEQUENCE_TAG | static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s) >> 3));
}

// Element i of a sequence is elements(s)[i], 1-based; elements(s)[length + 1] is NIL_WORD.
inline object* elements(const sequence_block* s) {
    return reinterpret_cast<object*>(static_cast<uintptr_t>(s->elem_base));
}
inline uint32_t address32(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
inline double double_value(object x) { return as_double(x)->value; }
inline int32_t sequence_length(object x) { return as_sequence(x)->length; }

// ---- counting -----------------------------------------------------------------------
void release_object(object x);    // count just reached 0: free it and drop its elements
void free_flat_object(object x);  // count just reached 0, holds no counted elements

// A value whose count has just reached 0, freed as release_object frees it,
// with the commonest case inline: a dead double cell is pushed on
// double_free_list, unless giving back is allowed and the cache is over its
// limit, when release_object hands it back to the heap.
inline void release_dead(object x) {
    if (is_double(x) && !(give_back_allowed && cache_over_limit())) {
        push_double_cell(as_double(x));
        return;
    }
    release_object(x);
}

inline void add_reference(object x) {
    if (is_counted(x)) ++ref_count_of(x);
}

// ---- runs of words -------------------------------------------------------------------
// Whether any of the n words from `words` is a double or a sequence. Four
// words are tested at once, so a long run of integers (a text) costs a
// fraction of an element-by-element walk.
bool holds_counted_word(const object* words, int64_t n);
// Copies n words from `from` to `to` (which do not overlap) in one pass and
// then adds a count to every double or sequence among them: a run of integers
// is copied with no count test per element.
void copy_words_counted(object* to, const object* from, int64_t n);
inline object drop_reference(object x) {
    if (is_counted(x) && --ref_count_of(x) == 0) release_dead(x);
    return x;
}
void drop_five_references(object a, object b, object c, object d, object e);

// Replaces the word held in *slot by x, which the caller has already counted.
inline void store_counted(object* slot, object x) {
    object old = *slot;
    *slot = x;
    drop_reference(old);
}

// ---- construction and conversion ----------------------------------------------------
// The longest sequence there can be; a longer one is refused as exhausted memory.
constexpr int32_t MAX_SEQUENCE_LENGTH = 1073741800;

object box_double(double d);
sequence_block* alloc_sequence(int32_t n);
object sequence_from_text(const char* text);
object sequence_from_bytes(const char* bytes, size_t n);
sequence_block* private_copy(sequence_block* s);
object narrow_double(object x);
object unsigned_to_atom(uint32_t v);
int32_t to_integer(object x);
uint32_t to_c_integer(const char* operation, object x);

// The one rule for turning a double into a machine integer (x86 "integer
// indefinite"): truncation toward zero; NaN and values outside the target range
// give the most negative value of the target. No undefined behaviour.
int32_t double_to_int32(double d);
int64_t double_to_int64(double d);

// Integer result or a double of the exact value when it leaves the integer range.
inline object make_int_or_double(int64_t v) {
    return fits_integer(v) ? static_cast<object>(v) : box_double(static_cast<double>(v));
}

// Makes *slot's sequence its holder's own (copy-on-write) and returns its block.
inline sequence_block* own_sequence(object* slot) {
    sequence_block* s = as_sequence(*slot);
    if (s->ref_count != 1) {
        s = private_copy(s);
        *slot = make_sequence_word(s);
    }
    return s;
}

// Atoms as doubles: integer or double word to its numeric value.
inline double atom_value(object x) {
    return is_integer(x) ? static_cast<double>(x) : double_value(x);
}

// The double of every variable never assigned (shared, counted like any literal).
extern object UNASSIGNED;
constexpr double UNASSIGNED_VALUE = -1.295837195871e307;
