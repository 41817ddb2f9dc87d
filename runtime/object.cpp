#include "runtime/object.h"

#include <cmath>
#include <cstring>

#include "runtime/allocator.h"
#include "runtime/fatal.h"
#include "runtime/work_buffer.h"

object UNASSIGNED = NIL_WORD;  // made by the start-up (driver) before any variable exists

namespace {

void dispose_dead_double(object x) { dispose_double_cell(as_double(x)); }

}  // namespace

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
    const object* from = elements(s);
    object* to = elements(c);
    for (int32_t i = 1; i <= s->length; ++i) {
        object x = from[i];
        add_reference(x);
        to[i] = x;
    }
    if (--s->ref_count == 0) release_object(make_sequence_word(s));
    return c;
}

// Frees a dead value without recursion: the way back out of a nested dead block
// is threaded through the dead blocks themselves (the parent's address in the
// child's ref_count word, the parent's position in its length word).
void release_object(object x) {
    if (!is_sequence(x)) {
        dispose_dead_double(x);
        return;
    }
    sequence_block* block = as_sequence(x);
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
