#include "runtime/sequence_ops.h"

#include <algorithm>
#include <cstdint>

#include "runtime/allocator.h"
#include "runtime/fatal.h"
#include "runtime/work_buffer.h"

namespace {

// Bytes in front of element 1 in a new block: elem_base, length, ref_count, and
// the spare field, which doubles as the word just before element 1.
constexpr int64_t HEADER_BYTES = 16;

// Sizes are worked out in 64 bits; a length that no block can hold gets the
// allocator's out-of-memory report instead of wrapping around.
sequence_block* alloc_sequence_of(int64_t n) {
    if (n > MAX_SEQUENCE_LENGTH) fatal_out_of_memory();
    return alloc_sequence(static_cast<int32_t>(n));
}

// Room for the next appends: a quarter more than the length, and at least 4.
inline int64_t growth_room(int64_t n) { return n + n / 4 + 4; }

inline int64_t front_slots(const sequence_block* b) {
    return (static_cast<int64_t>(b->elem_base) - (address32(b) + 12)) / 4;
}

// Copies n words, adding a count to each double or sequence.
inline void copy_counted(object* to, const object* from, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        object x = from[i];
        add_reference(x);
        to[i] = x;
    }
}

// The block in the place is full: give it room for growth_room(n) elements with
// the same front room. The block may move; the place receives its new word.
sequence_block* grow_for_append(object* place, sequence_block* b) {
    int64_t n = b->length;
    int64_t room = growth_room(n);
    if (room > MAX_SEQUENCE_LENGTH) fatal_out_of_memory();
    int64_t front = front_slots(b);
    uint32_t base_offset = b->elem_base - address32(b);
    size_t bytes = static_cast<size_t>(HEADER_BYTES + 4 * (front + room) + 4);
    auto* grown = static_cast<sequence_block*>(resize_block(b, bytes));
    grown->elem_base = address32(grown) + base_offset;
    grown->spare = static_cast<int32_t>(room - n);
    *place = make_sequence_word(grown);
    return grown;
}

// Moves the elements of sequence b to the end of the sequence in the place,
// which is held only there; the block grows by the append rule when its spare
// runs out. b may be the very sequence in the place (s & s): its elements are
// then read from the block the place holds now, since growing may have moved it.
// Only slots past the original elements are written, so they stay intact.
void extend_in_place(object* place, object b, int64_t lb) {
    const bool same_block = b == *place;
    int64_t done = 0;
    while (done < lb) {
        sequence_block* t = as_sequence(*place);
        const object* from = elements(same_block ? t : as_sequence(b)) + 1 + done;
        int64_t m = std::min<int64_t>(t->spare, lb - done);
        copy_counted(elements(t) + t->length + 1, from, m);
        t->length += static_cast<int32_t>(m);
        t->spare -= static_cast<int32_t>(m);
        elements(t)[t->length + 1] = NIL_WORD;
        done += m;
        if (done < lb) {
            object next = from[m];
            add_reference(next);
            append_object(place, *place, next);
            ++done;
        }
    }
}

// A slice index as a machine integer; doubles are truncated toward zero.
int64_t slice_index(object x, const char* not_an_atom) {
    if (is_integer(x)) return x;
    if (is_double(x)) return double_to_int64(double_value(x));
    fatal_runtime_error(not_an_atom);
}

}  // namespace

void append_object_general(object* place, object s, object x) {
    if (!is_sequence(s)) fatal_runtime_error("first argument of append() must be a sequence");
    sequence_block* b = as_sequence(s);
    int64_t n = b->length;
    if (s == *place && b->ref_count == 1) {
        if (b->spare == 0) b = grow_for_append(place, b);
        object* e = elements(b);
        e[n + 1] = x;
        e[n + 2] = NIL_WORD;
        b->length = static_cast<int32_t>(n + 1);
        --b->spare;
        return;
    }
    int64_t room = growth_room(n);
    sequence_block* r = alloc_sequence_of(room);
    r->length = static_cast<int32_t>(n + 1);
    r->spare = static_cast<int32_t>(room - (n + 1));
    object* e = elements(r);
    copy_counted(e + 1, elements(b) + 1, n);
    e[n + 1] = x;
    e[n + 2] = NIL_WORD;
    store_counted(place, make_sequence_word(r));
}

void prepend_object_general(object* place, object s, object x) {
    if (!is_sequence(s)) fatal_runtime_error("first argument of prepend() must be a sequence");
    sequence_block* b = as_sequence(s);
    int64_t n = b->length;
    int64_t room = growth_room(n);
    int64_t front = n / 4 + 3;  // room - (n + 1): the new block ends right after its terminator
    sequence_block* r = alloc_sequence_of(room);
    r->elem_base += static_cast<uint32_t>(4 * front);
    r->length = static_cast<int32_t>(n + 1);
    object* e = elements(r);
    e[1] = x;
    copy_counted(e + 2, elements(b) + 1, n);
    e[n + 2] = NIL_WORD;
    store_counted(place, make_sequence_word(r));
}

void concat_objects(object* place, object a, object b) {
    if (!is_sequence(a)) {
        if (is_sequence(b)) {
            add_reference(a);
            prepend_object(place, b, a);
            return;
        }
        sequence_block* pair = alloc_sequence(2);
        add_reference(a);
        add_reference(b);
        elements(pair)[1] = a;
        elements(pair)[2] = b;
        store_counted(place, make_sequence_word(pair));
        return;
    }
    if (!is_sequence(b)) {
        add_reference(b);
        append_object(place, a, b);
        return;
    }
    sequence_block* sa = as_sequence(a);
    sequence_block* sb = as_sequence(b);
    int64_t la = sa->length, lb = sb->length;
    // Extend a's own block when less than an eighth of its length is missing.
    if (a == *place && sa->ref_count == 1 && la > 8 * (lb - sa->spare)) {
        extend_in_place(place, b, lb);
        return;
    }
    sequence_block* r = alloc_sequence_of(la + lb);
    object* e = elements(r);
    copy_counted(e + 1, elements(sa) + 1, la);
    copy_counted(e + 1 + la, elements(sb) + 1, lb);
    store_counted(place, make_sequence_word(r));
}

object concat_many(object* place, const object* operands, int32_t n) {
    int64_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        object x = operands[i];
        total += is_sequence(x) ? sequence_length(x) : 1;
    }
    sequence_block* r = alloc_sequence_of(total);
    object* out = elements(r) + 1;
    for (int32_t i = n - 1; i >= 0; --i) {
        object x = operands[i];
        if (is_sequence(x)) {
            int32_t len = sequence_length(x);
            copy_counted(out, elements(as_sequence(x)) + 1, len);
            out += len;
        } else {
            add_reference(x);
            *out++ = x;
        }
    }
    object result = make_sequence_word(r);
    store_counted(place, result);
    return result;
}

object repeat_object(object x, object count) {
    int32_t k;
    if (is_integer(count)) {
        if (count < 0) fatal_runtime_error("repetition count must not be negative");
        k = count;
    } else if (is_double(count)) {
        double d = double_value(count);
        if (d > 1073741823.0) fatal_runtime_error("repetition count is too large");
        // A NaN is neither too large nor a count: refused here with the negative
        // case rather than turned into a wild length.
        if (!(d >= 0.0)) fatal_runtime_error("repetition count must not be negative");
        k = double_to_int32(d);
    } else {
        fatal_runtime_error("repetition count must be an atom");
    }
    sequence_block* r = alloc_sequence(k);
    fill_slots(elements(r) + 1, x, k);
    return make_sequence_word(r);
}

object* fill_slots(object* first, object x, int32_t n) {
    if (n <= 0) return first;
    std::fill(first, first + n, x);
    if (is_counted(x)) ref_count_of(x) += n;
    return first + n;
}

void take_slice(object* place, object s, object lower, object upper) {
    int64_t lo = slice_index(lower, "slice lower index is not an atom");
    int64_t hi = slice_index(upper, "slice upper index is not an atom");
    int64_t n = hi - lo + 1;
    sequence_block* b = as_sequence(s);
    int64_t length = b->length;
    // Word offset of the last element in the block: cut in place when the slice
    // keeps a large part of the block.
    int64_t last_offset = (static_cast<int64_t>(b->elem_base) + 4 * length - address32(b)) / 4;
    if (s == *place && b->ref_count == 1 && last_offset < 8 * (n + 1)) {
        object* e = elements(b);
        for (int64_t i = 1; i < lo; ++i) drop_reference(e[i]);
        for (int64_t i = hi + 1; i <= length; ++i) drop_reference(e[i]);
        b->spare += static_cast<int32_t>(length - hi);
        b->elem_base += static_cast<uint32_t>(4 * (lo - 1));
        b->length = static_cast<int32_t>(n);
        elements(b)[n + 1] = NIL_WORD;
        return;
    }
    sequence_block* r = alloc_sequence_of(n);
    copy_words_counted(elements(r) + 1, elements(b) + lo, n);
    store_counted(place, make_sequence_word(r));
}

void store_into_slice(object* place, object lower, object upper, object value) {
    int64_t lo = slice_index(lower, "slice lower index is not an atom");
    int64_t hi = slice_index(upper, "slice upper index is not an atom");
    int64_t n = hi - lo + 1;
    if (is_sequence(value) && sequence_length(value) != n) {
        fatal_runtime_errorf("lengths do not match on assignment to slice (%ld != %ld)",
                           static_cast<long>(n), static_cast<long>(sequence_length(value)));
    }
    object* slots = elements(own_sequence(place)) + lo;
    if (is_sequence(value)) {
        // Held for the loop: the value may be reachable only through the slots
        // being replaced (or be the changed sequence itself).
        add_reference(value);
        const object* from = elements(as_sequence(value)) + 1;
        for (int64_t i = 0; i < n; ++i) {
            object x = from[i];
            add_reference(x);
            object old = slots[i];
            slots[i] = x;
            drop_reference(old);
        }
        drop_reference(value);
        return;
    }
    if (n <= 0) return;
    if (is_counted(value)) ref_count_of(value) += static_cast<int32_t>(n);
    for (int64_t i = 0; i < n; ++i) {
        object old = slots[i];
        slots[i] = value;
        drop_reference(old);
    }
}

namespace {

// Elements of match's run and of the searched sequence agree when they are
// the same word, or, unless both are integers, when they compare equal.
inline bool elements_agree(object x, object y) {
    if (x == y) return true;
    if (is_integer(x) && is_integer(y)) return false;
    return compare_objects_general(x, y) == 0;
}

}  // namespace

int32_t find_in_slice(object x, object s, int32_t lower, int32_t upper) {
    const object* e = elements(as_sequence(s)) + lower - 1;  // e[1] is the slice's first element
    const int32_t n = upper - lower + 1;
    if (is_integer(x)) {
        for (int32_t i = 1; i <= n; ++i)
            if (e[i] == x || (is_double(e[i]) && compare_objects_general(x, e[i]) == 0)) return i;
    } else if (is_sequence(x)) {
        // Only a sequence of the same length can be equal: test that first.
        const int32_t length = sequence_length(x);
        for (int32_t i = 1; i <= n; ++i)
            if (is_sequence(e[i]) && sequence_length(e[i]) == length && compare_objects_general(x, e[i]) == 0)
                return i;
    } else {
        // No test of the same word first: a NaN equals nothing, not even itself.
        for (int32_t i = 1; i <= n; ++i)
            if (compare_objects_general(x, e[i]) == 0) return i;
    }
    return 0;
}

int32_t match_in_slice(object a, object s, int32_t lower, int32_t upper) {
    const object* run = elements(as_sequence(a));
    const object* e = elements(as_sequence(s)) + lower - 1;
    const int32_t la = sequence_length(a);
    const int32_t last_start = upper - lower + 1 - la + 1;
    const object first = run[1];
    for (int32_t p = 1; p <= last_start; ++p) {
        // The run's first element decides most positions: an integer there
        // only agrees with itself or with a double.
        if (is_integer(first) && is_integer(e[p]) && e[p] != first) continue;
        int32_t j = 1;
        while (j <= la && elements_agree(run[j], e[p + j - 1])) ++j;
        if (j > la) return p;
    }
    return 0;
}

int32_t object_to_byte_general(object x) {
    if (is_double(x)) return static_cast<int32_t>(double_to_int64(double_value(x)) & 0xFF);
    fatal_runtime_error("sequence found inside character string");
}
