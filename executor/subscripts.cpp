// Subscript and slice handlers of a sequence held in one symbol, and the checks
// that the element-path handlers (executor/element_path.cpp) share.
#include "executor/subscripts.h"

#include <cstdio>

#include "executor/element_path.h"
#include "executor/handler_support.h"
#include "executor/handlers.h"
#include "executor/run_errors.h"
#include "runtime/format.h"
#include "runtime/sequence_ops.h"
#include "runtime/work_buffer.h"

namespace {

// An atom subscript inside 1..length as the element index. A double is compared
// as a double, so a NaN or a huge value fails instead of being converted.
bool atom_index_within(object index, int32_t length, int32_t* element) {
    if (is_integer(index)) {
        if (!integer_index_within(index, length)) return false;
        *element = index;
        return true;
    }
    double d = double_value(index);
    if (!(d >= 1.0 && d <= static_cast<double>(length))) return false;
    *element = double_to_int32(d);
    return true;
}

}  // namespace

[[noreturn]] void fail_subscript_out_of_bounds(const char* format, object index, int32_t length) {
    static char message[WORK_BUFFER_SIZE];
    if (is_integer(index)) {
        std::snprintf(message, sizeof message, format, static_cast<int>(index), static_cast<int>(length));
        RTFatal(message);
    }
    // A double index prints as sprintf prints it: truncated when it fits 32 bits,
    // else as its whole number (or nan, inf).
    sequence_block* values = alloc_sequence(2);
    add_reference(index);
    elements(values)[1] = index;
    elements(values)[2] = length;
    object values_word = make_sequence_word(values);
    object format_word = sequence_from_text(format);
    object text = format_to_sequence(format_word, values_word);
    const object* chars = elements(as_sequence(text));
    int32_t n = sequence_length(text);
    int32_t kept = n < static_cast<int32_t>(sizeof message) - 1 ? n : static_cast<int32_t>(sizeof message) - 1;
    for (int32_t i = 0; i < kept; ++i) message[i] = static_cast<char>(chars[i + 1]);
    message[kept] = '\0';
    drop_reference(text);
    drop_reference(format_word);
    drop_reference(values_word);
    RTFatal(message);
}

int32_t checked_read_index(object seq, object index) {
    if (!is_sequence(seq)) RTFatal(SUBSCRIPT_ATOM_READING);
    if (is_sequence(index)) RTFatal(SUBSCRIPT_NOT_ATOM_READING);
    int32_t length = sequence_length(seq);
    int32_t element;
    if (!atom_index_within(index, length, &element))
        fail_subscript_out_of_bounds(SUBSCRIPT_OUT_OF_BOUNDS_READING, index, length);
    return element;
}

object var_subs(object value, const object* subs, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        int32_t element = checked_read_index(value, subs[k]);  // tests before the block is read
        value = elements(as_sequence(value))[element];
    }
    return value;
}

int32_t lhs_check_subs(object s, object index) {
    if (!is_sequence(s)) RTFatal("attempt to subscript an atom\n(assigning to it)");
    int32_t length = sequence_length(s);
    if (is_sequence(index))
        RTFatalf("subscript must be an atom\n(assigning to a sequence of length %d)", static_cast<int>(length));
    int32_t element;
    if (!atom_index_within(index, length, &element))
        fail_subscript_out_of_bounds(
            "subscript value %d is out of bounds, assigning to a sequence of length %d", index, length);
    return element;
}

slice_bounds check_slice(object s, object lower, object upper, const object* stored) {
    // Bounds are worked as doubles: integers convert exactly, and a NaN fails the
    // first test of its bound (every test is written so that NaN fails it).
    if (is_sequence(lower)) RTFatal("slice lower index is not an atom");
    double lo = atom_value(lower);
    if (!(lo >= 1.0)) RTFatal("slice lower index is less than 1");
    if (is_sequence(upper)) RTFatal("slice upper index is not an atom");
    double hi = atom_value(upper);
    if (!(hi >= 0.0)) RTFatal("slice upper index is less than 0");
    double n = hi - lo + 1.0;  // NaN only for two infinite bounds, which end below
    if (n < 0.0) RTFatal("slice length is less than 0");
    if (stored != nullptr && is_sequence(*stored) && static_cast<double>(sequence_length(*stored)) != n)
        RTFatal("lengths do not match on assignment to slice");
    if (!is_sequence(s)) RTFatal("attempt to slice an atom");
    double length = sequence_length(s);
    if (!(lo <= length + 1.0) || (lo > length && !(n <= 0.0)))
        RTFatal("slice starts past end of sequence");
    if (hi > length) RTFatal("slice ends past end of sequence");
    // Now 1 <= lo <= length + 1 and 0 <= hi <= length: both fit 32 bits.
    return {double_to_int32(lo), double_to_int32(hi)};
}

void var_slice(object* target, object value, const object* subs, int32_t count, object lower,
               object upper) {
    object s = var_subs(value, subs, count);
    slice_bounds b = check_slice(s, lower, upper, nullptr);
    slice_into(target, s, b);
}

void slice_into(object* target, object s, slice_bounds b) { take_slice(target, s, b.lower, b.upper); }

void store_into_slice_of(object* place, slice_bounds b, object value) {
    store_into_slice(place, b.lower, b.upper, value);
}

// RHS_SUBS, RHS_SUBS_CHECK, RHS_SUBS_I: sequence, index, target.
void opRHS_SUBS() {
    const int32_t* ip = here();
    object seq = operand(ip, 1), index = operand(ip, 2);
    object* target = operand_place(ip, 3);
    if (!rhs_subs_fast(seq, index, target)) {
        int32_t element = checked_read_index(seq, index);  // tests before the block is read
        object e = elements(as_sequence(seq))[element];
        add_reference(e);
        store_counted(target, e);
    }
    go_on_at(after<RHS_SUBS>(ip));
}

// RHS_SLICE: sequence, lower, upper, target.
void opRHS_SLICE() {
    const int32_t* ip = here();
    object seq = operand(ip, 1);
    slice_bounds b = check_slice(seq, operand(ip, 2), operand(ip, 3), nullptr);
    // When the target is the sequence's only holder the block is cut in place.
    slice_into(operand_place(ip, 4), seq, b);
    go_on_at(after<RHS_SLICE>(ip));
}

// LENGTH: sequence, target.
void opLENGTH() {
    const int32_t* ip = here();
    if (!length_fast(operand(ip, 1), operand_place(ip, 2))) RTFatal(LENGTH_OF_ATOM);
    go_on_at(after<LENGTH>(ip));
}

// ASSIGN_SUBS, ASSIGN_SUBS_CHECK, ASSIGN_SUBS_I: variable, index, value.
void opASSIGN_SUBS() {
    const int32_t* ip = here();
    object* slot = operand_place(ip, 1);
    object index = operand(ip, 2), value = operand(ip, 3);
    if (!assign_subs_fast(slot, index, value)) {
        if (is_sequence(index)) RTFatal(SUBSCRIPT_NOT_ATOM_ASSIGNING);
        int32_t element = lhs_check_subs(*slot, index);
        // Counted before the copy-on-write test: in s[i] = s the count of 2
        // makes s copied, so the stored value is the old s, never s itself.
        add_reference(value);
        sequence_block* b = own_sequence(slot);
        store_counted(&elements(b)[element], value);
    }
    go_on_at(after<ASSIGN_SUBS>(ip));
}

// ASSIGN_SLICE: variable, lower, upper, value.
void opASSIGN_SLICE() {
    const int32_t* ip = here();
    store_slice(operand_place(ip, 1), 0, operand(ip, 2), operand(ip, 3), operand(ip, 4));
    go_on_at(after<ASSIGN_SLICE>(ip));
}

// ASSIGN_OP_SUBS: variable, index, target (the fetch of x[i] op= v).
void opASSIGN_OP_SUBS() {
    const int32_t* ip = here();
    object value = operand(ip, 1), index = operand(ip, 2);
    if (is_sequence(index)) RTFatal(SUBSCRIPT_NOT_ATOM_READING);
    object e = var_subs(value, &index, 1);
    add_reference(e);
    store_counted(operand_place(ip, 3), e);
    go_on_at(after<ASSIGN_OP_SUBS>(ip));
}

// ASSIGN_OP_SLICE: variable, lower, upper, target (the fetch of x[a..b] op= v).
void opASSIGN_OP_SLICE() {
    const int32_t* ip = here();
    object value = operand(ip, 1), lower = operand(ip, 2), upper = operand(ip, 3);
    if (!is_sequence(value)) RTFatal(SUBSCRIPT_ATOM_READING);
    // The fetch tests the lower bound as a subscript first, so an empty slice
    // just past the end fails here although the store would accept it.
    if (is_atom(lower)) {
        int32_t length = sequence_length(value);
        int32_t element;
        if (!atom_index_within(lower, length, &element))
            fail_subscript_out_of_bounds(SUBSCRIPT_OUT_OF_BOUNDS_READING, lower, length);
    }
    var_slice(operand_place(ip, 4), value, nullptr, 0, lower, upper);
    go_on_at(after<ASSIGN_OP_SLICE>(ip));
}
