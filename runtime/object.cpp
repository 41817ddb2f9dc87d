#include "runtime/object.h"

#include <cmath>
#include <cstring>

#include "runtime/allocator.h"
#include "runtime/fatal.h"
#include "runtime/work_buffer.h"

object UNASSIGNED = NIL_WORD;  // made by the start-up (driver) before any variable exists

namespace {

void dispose_dead_double(object x) { dispose_double_cell(as_double(x)); }

// Four words in one vector register (GCC's generic vectors: SSE2 on x86-64).
using four_words = int32_t __attribute__((vector_size(16)));
constexpr int64_t FOUR = 4;
constexpr four_words NIL_WORDS = {NIL_WORD, NIL_WORD, NIL_WORD, NIL_WORD};

inline four_words load_four(const object* p) {
    four_words v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store_four(object* p, four_words v) { std::memcpy(p, &v, sizeof v); }
// Lanes of the words below NIL_WORD (the counted ones) are all ones.
inline four_words counted_lanes(four_words v) { return v < NIL_WORDS; }
inline bool any_lane(four_words mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }

// Blocks of 64 words are tested whole before the test looks at the result,
// so that a counted word near the start ends a long scan early.
constexpr int64_t SCAN_BLOCK = 64;

// A dead block long enough for the scan to pay whose elements are all
// integers: nothing to drop. (The walk over a short block is as quick as the
// scan.)
constexpr int32_t SCANNED_LENGTH = 16;
inline bool long_and_only_integers(const sequence_block* b) {
    return b->length >= SCANNED_LENGTH && !holds_counted_word(elements(b) + 1, b->length);
}

}  // namespace

bool holds_counted_word(const object* words, int64_t n) {
    int64_t i = 0;
    while (n - i >= SCAN_BLOCK) {
        four_words mask = {};
#pragma GCC unroll 16
        for (int64_t k = 0; k < SCAN_BLOCK; k += FOUR) mask |= counted_lanes(load_four(words + i + k));
        if (any_lane(mask)) return true;
        i += SCAN_BLOCK;
    }
    four_words mask = {};
    for (; n - i >= FOUR; i += FOUR) mask |= counted_lanes(load_four(words + i));
    bool counted = any_lane(mask);
    for (; i < n; ++i) counted |= is_counted(words[i]);
    return counted;
}

void copy_words_counted(object* to, const object* from, int64_t n) {
    int64_t i = 0;
    four_words mask = {};
#pragma GCC unroll 4
    for (; n - i >= FOUR; i += FOUR) {
        four_words v = load_four(from + i);
        store_four(to + i, v);
        mask |= counted_lanes(v);
    }
    bool counted = any_lane(mask);
    for (; i < n; ++i) {
        to[i] = from[i];
        counted |= is_counted(from[i]);
    }
    if (!counted) return;
    for (int64_t k = 0; k < n; ++k) add_reference(to[k]);
}

object box_double(double d) {
    void* c = pop_double_cell();
    if (!c) c = alloc_block(double_cell_size());
    double_cell* cell = static_cast<double_cell*>(c);
    cell->value = d;
    cell->ref_count = 1;
    return make_double_word(cell);
}

sequence_block* alloc_sequence(int32_t n) {
    if (n > MAX_SEQUENCE_LENGTH) fatal_out_of_memory();
    auto* s = static_cast<sequence_block*>(alloc_block(4 * static_cast<size_t>(n) + 20));
    s->elem_base = address32(s) + 12;
    s->length = n;
    s->ref_count = 1;
    s->spare = 0;
    elements(s)[n + 1] = NIL_WORD;
    return s;
}

object sequence_from_bytes(const char* bytes, size_t n) {
    sequence_block* s = alloc_sequence(static_cast<int32_t>(n));
    object* e = elements(s);
    for (size_t i = 0; i < n; ++i) e[i + 1] = static_cast<unsigned char>(bytes[i]);
    return make_sequence_word(s);
}

object sequence_from_text(const char* text) { return sequence_from_bytes(text, std::strlen(text)); }

sequence_block* private_copy(sequence_block* s) {
    sequence_block* c = alloc_sequence(s->length);
    copy_words_counted(elements(c) + 1, elements(s) + 1, s->length);
    if (--s->ref_count == 0) release_object(make_sequence_word(s));
    return c;
}

// Frees a dead value without recursion: the way back out of a nested dead block
// is threaded through the dead blocks themselves (the parent's address in the
// child's ref_count word, the parent's position in its length word). A dead
// block of integers only (a text, a slice of one) is freed without the walk.
void release_object(object x) {
    if (!is_sequence(x)) {
        dispose_dead_double(x);
        return;
    }
    sequence_block* block = as_sequence(x);
    if (long_and_only_integers(block)) {
        free_block(block);
        return;
    }
    block->ref_count = 0;  // no parent
    object* pos = elements(block);
    for (;;) {
        object e = *++pos;
        if (is_integer(e)) continue;
        if (e == NIL_WORD) {
            uint32_t parent = static_cast<uint32_t>(block->ref_count);
            uint32_t saved = static_cast<uint32_t>(block->length);
            free_block(block);
            if (parent == 0) return;
            block = reinterpret_cast<sequence_block*>(static_cast<uintptr_t>(parent));
            pos = reinterpret_cast<object*>(static_cast<uintptr_t>(saved));
            continue;
        }
        if (--ref_count_of(e) > 0) continue;
        if (!is_sequence(e)) {
            dispose_dead_double(e);
            continue;
        }
        sequence_block* child = as_sequence(e);
        if (long_and_only_integers(child)) {
            free_block(child);
            continue;
        }
        child->ref_count = static_cast<int32_t>(address32(block));
        child->length = static_cast<int32_t>(address32(pos));
        block = child;
        pos = elements(child);
    }
}

void free_flat_object(object x) {
    if (is_sequence(x))
        free_block(as_sequence(x));
    else
        dispose_dead_double(x);
}

void drop_five_references(object a, object b, object c, object d, object e) {
    drop_reference(a);
    drop_reference(b);
    drop_reference(c);
    drop_reference(d);
    drop_reference(e);
}

object narrow_double(object x) {
    double v = double_value(x);
    if (std::floor(v) == v && v >= -1073741824.0 && v <= 1073741823.0)
        return static_cast<object>(v);
    return x;
}

object unsigned_to_atom(uint32_t v) {
    if (v <= static_cast<uint32_t>(MAX_INTEGER_WORD)) return static_cast<object>(v);
    return box_double(static_cast<double>(v));
}

int32_t double_to_int32(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;  // NaN too
    return static_cast<int32_t>(d);
}

int64_t double_to_int64(double d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

int32_t to_integer(object x) {
    if (is_integer(x)) return x;
    if (is_double(x)) return double_to_int32(double_value(x));
    fatal_runtime_error("an integer was expected, not a sequence");
}

uint32_t to_c_integer(const char* operation, object x) {
    if (is_integer(x)) return static_cast<uint32_t>(x);
    if (is_double(x)) return static_cast<uint32_t>(double_to_int64(double_value(x)));
    fatal_runtime_errorf("%s: an integer was expected, not a sequence", operation);
}
