#include "runtime/c_types.h"

#include <cstring>

#include "runtime/allocator.h"
#include "runtime/fatal.h"
#include "runtime/host/region.h"
#include "runtime/memory_ops.h"

namespace {

// An integer argument: its value, a double truncated toward zero to 64 bits.
int64_t integer_argument(object x) {
    if (is_integer(x)) return x;
    return double_to_int64(double_value(x));
}

// The object word x for an object parameter; a counted value gets one more
// reference, which the callee keeps.
int32_t object_argument(object x) {
    add_reference(x);
    return x;
}

// Bytes [address, address + n) lie in the value region and belong to a live block
// as far as the allocator can tell.
bool in_region(uintptr_t address, size_t n) {
    const void* p = reinterpret_cast<const void*>(address);
    return host_heap_owns(p) && host_heap_owns(reinterpret_cast<const void*>(address + n - 1)) &&
           !bytes_marked_dead(p, n);
}

int32_t word_at(uintptr_t address) {
    int32_t w;
    std::memcpy(&w, reinterpret_cast<const void*>(address), sizeof w);
    return w;
}

// A word that native code handed back as an object: an integer, or a double
// or sequence word whose block lies in the value region and is alive (a
// positive count; a sequence's elements in the region and ended by NIL_WORD).
// Every read stays inside the region, which is mapped as a whole.
bool is_live_object_word(object w) {
    if (is_integer(w)) return true;
    if (w == NIL_WORD) return false;
    uintptr_t block = block_address(w);
    if (is_double(w)) return in_region(block, sizeof(double_cell)) && as_double(w)->ref_count > 0;
    if (!in_region(block, sizeof(sequence_block))) return false;
    const sequence_block* s = as_sequence(w);
    if (s->ref_count <= 0 || s->length < 0 || s->length > MAX_SEQUENCE_LENGTH) return false;
    uintptr_t base = s->elem_base;
    if (base < block + 12) return false;
    size_t bytes = (static_cast<size_t>(s->length) + 2) * sizeof(object);  // the base word .. the terminator
    return in_region(base, bytes) && word_at(base + bytes - sizeof(object)) == NIL_WORD;
}

}  // namespace

c_class class_of_c_type(uint32_t code) {
    if (code == 0) return c_class::none;
    if (code == CT_FLOAT64) return c_class::float64;
    if (code == CT_FLOAT32) return c_class::float32;
    if (code == CT_OBJ_SEQUENCE) return c_class::object_sequence;
    if (code == CT_OBJ_ANY) return c_class::object_any;
    if (is_object_c_type(code)) return c_class::object_integer;
    bool is_unsigned = (code >> 24) == 2;
    switch (code & 0xFF) {
        case 1: return is_unsigned ? c_class::uint8 : c_class::int8;
        case 2: return is_unsigned ? c_class::uint16 : c_class::int16;
        case 4: return is_unsigned ? c_class::uint32 : c_class::int32;
        case 8: return is_unsigned ? c_class::uint64 : c_class::int64;
        default: return c_class::other_size;
    }
}

ffi_type* ffi_type_of(c_class k) {
    switch (k) {
        case c_class::none: return &ffi_type_void;
        case c_class::int8: return &ffi_type_sint8;
        case c_class::uint8: return &ffi_type_uint8;
        case c_class::int16: return &ffi_type_sint16;
        case c_class::uint16: return &ffi_type_uint16;
        case c_class::int32: return &ffi_type_sint64;
        case c_class::uint32: return &ffi_type_uint64;
        case c_class::int64: return &ffi_type_sint64;
        case c_class::uint64: return &ffi_type_uint64;
        case c_class::other_size: return &ffi_type_sint64;
        case c_class::float32: return &ffi_type_float;
        case c_class::float64: return &ffi_type_double;
        case c_class::object_integer:
        case c_class::object_sequence:
        case c_class::object_any: return &ffi_type_sint32;
    }
    return &ffi_type_void;
}

void convert_c_argument(c_class k, object x, c_value* out) {
    switch (k) {
        case c_class::object_sequence:
            if (is_integer(x)) fatal_runtime_error("passing an integer where a sequence is required");
            if (is_double(x)) fatal_runtime_error("passing an atom where a sequence is required");
            out->i32 = object_argument(x);
            return;
        case c_class::object_any: out->i32 = object_argument(x); return;
        case c_class::object_integer:
            if (is_sequence(x)) fatal_runtime_error("passing a sequence where an atom is required");
            out->i32 = object_argument(x);
            return;
        default: break;
    }
    if (is_sequence(x)) fatal_runtime_error("arguments to C routines must be atoms");
    switch (k) {
        case c_class::float64: out->f64 = atom_value(x); return;
        case c_class::float32: out->f32 = nearest_single(atom_value(x)); return;
        case c_class::int8:
        case c_class::uint8: out->u8 = static_cast<uint8_t>(integer_argument(x)); return;
        case c_class::int16:
        case c_class::uint16: out->u16 = static_cast<uint16_t>(integer_argument(x)); return;
        default: out->i64 = integer_argument(x); return;
    }
}

object convert_c_result(c_class k, const c_value& r) {
    switch (k) {
        case c_class::none:
        case c_class::other_size: return 0;
        case c_class::int8: return static_cast<int8_t>(r.widened);
        case c_class::uint8: return static_cast<uint8_t>(r.widened);
        case c_class::int16: return static_cast<int16_t>(r.widened);
        case c_class::uint16: return static_cast<uint16_t>(r.widened);
        case c_class::int32: return make_int_or_double(static_cast<int32_t>(r.widened));
        case c_class::uint32: return unsigned_to_atom(static_cast<uint32_t>(r.widened));
        case c_class::int64: return make_int_or_double(r.i64);
        case c_class::uint64: return address_to_atom(r.u64);
        case c_class::float32: return box_double(static_cast<double>(r.f32));
        case c_class::float64: return box_double(r.f64);
        case c_class::object_integer:
        case c_class::object_sequence:
        case c_class::object_any: break;
    }
    object w = static_cast<int32_t>(r.widened);
    return is_live_object_word(w) ? w : NIL_WORD;
}
