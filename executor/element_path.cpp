// The element-path handlers: building a path (LHS_SUBS1, LHS_SUBS1_COPY,
// LHS_SUBS), reading through it (PLENGTH, PASSIGN_OP_SUBS, PASSIGN_OP_SLICE) and
// storing through it (PASSIGN_SUBS, PASSIGN_SLICE).
#include "executor/element_path.h"

#include "executor/handler_support.h"
#include "executor/handlers.h"
#include "executor/run_errors.h"
#include "executor/subscripts.h"
#include "runtime/sequence_ops.h"

namespace {

// A symbol that has a slot in symbol_values (element 0 is none).
inline bool is_symbol_slot(int32_t s) { return s >= 1 && static_cast<size_t>(s) < executor.symbol_values.size(); }

// The value slot of symbol s.
inline object* slot_of(symbol_t s) { return &executor.symbol_values[s]; }

// Splits a path value; false for anything that is not a path (the front end
// makes every path before it uses one, so that is a fault of the interpreter).
inline bool split_element_path(object path, element_path* p) {
    if (!is_sequence(path)) return false;
    const sequence_block* b = as_sequence(path);
    const object* e = elements(b);
    if (b->length < 1 || !is_integer(e[1]) || e[1] < 1 || !is_symbol_slot(e[1])) return false;
    *p = {e[1], e + 2, b->length - 1};
    return true;
}

// ---- fast paths: the common case whole, or false with nothing changed ---------------

// The element reached from value by the path's subscripts when every level is
// a sequence and every subscript an integer in bounds (not counted).
inline bool path_element_fast(object value, const object* subs, int32_t count, object* element) {
    for (int32_t k = 0; k < count; ++k) {
        if (!is_sequence(value)) return false;
        const sequence_block* b = as_sequence(value);
        if (!integer_index_within(subs[k], b->length)) return false;
        value = elements(b)[subs[k]];
    }
    *element = value;
    return true;
}

// (the designated element)[index] := value in place, when every sequence from
// the variable down is held once and every subscript is an integer in bounds.
// Only the variable's own sequence can then be the value (x[i]...[k] = x); that
// case is left to the general store, which copies first.
inline bool path_store_fast(object* slot, const element_path& p, object index, object value) {
    if (value == *slot) return false;
    for (int32_t k = 0; k <= p.count; ++k) {
        object sub = k < p.count ? p.subs[k] : index;
        if (!is_sequence(*slot)) return false;
        sequence_block* b = as_sequence(*slot);
        if (b->ref_count != 1 || !integer_index_within(sub, b->length)) return false;
        slot = &elements(b)[sub];
    }
    add_reference(value);
    store_counted(slot, value);
    return true;
}

// ---- the instructions' fast paths ----------------------------------------------------
// Each handler below tries its fast path first: it does the whole instruction
// for the common case and returns false, having changed nothing, for
// everything else (errors included), which the handler then takes from the
// start.

// LHS_SUBS1: *target := {var, index}, written into the path temporary's
// previous path when the temporary alone holds it.
inline bool lhs_subs1_fast(symbol_t var, object index, object* target) {
    object old = *target;
    if (!is_sequence(old) || index == old) return false;
    sequence_block* b = as_sequence(old);
    int32_t room = b->length + b->spare;
    if (b->ref_count != 1 || room < 2) return false;
    add_reference(index);
    object* e = elements(b);
    for (int32_t i = 1; i <= b->length; ++i) drop_reference(e[i]);
    e[1] = var;
    e[2] = index;
    e[3] = NIL_WORD;
    b->length = 2;
    b->spare = room - 2;
    return true;
}

// PASSIGN_SUBS: path, index, value.
inline bool passign_subs_fast(object path, object index, object value) {
    element_path p;
    return split_element_path(path, &p) && path_store_fast(slot_of(p.var), p, index, value);
}

// PASSIGN_OP_SUBS: path, index, target.
inline bool passign_op_subs_fast(object path, object index, object* target) {
    element_path p;
    object designated, e;
    if (!split_element_path(path, &p) ||
        !path_element_fast(*slot_of(p.var), p.subs, p.count, &designated) ||
        !path_element_fast(designated, &index, 1, &e))
        return false;
    add_reference(e);
    store_counted(target, e);
    return true;
}

// PLENGTH: path, target.
inline bool plength_fast(object path, object* target) {
    element_path p;
    object designated;
    return split_element_path(path, &p) &&
           path_element_fast(*slot_of(p.var), p.subs, p.count, &designated) &&
           length_fast(designated, target);
}

// Room of a new path: the variable, its subscript and two more levels before
// the first append has to grow the block.
constexpr int32_t NEW_PATH_ROOM = 4;

// *target := a new path {head, index}; index is already counted for it. (A
// path temporary that alone holds its previous path gets the new one written
// into that block instead, by lhs_subs1_fast.)
void new_path(object* target, object head, object index) {
    sequence_block* b = alloc_sequence(NEW_PATH_ROOM);
    object* e = elements(b);
    e[1] = head;
    e[2] = index;
    e[3] = NIL_WORD;
    b->length = 2;
    b->spare = NEW_PATH_ROOM - 2;
    store_counted(target, make_sequence_word(b));
}

// The element index of a subscript that has passed its tests.
inline int32_t checked_element(object index) {
    return is_integer(index) ? index : double_to_int32(double_value(index));
}

// Tests every level of the path as an assignment target, from the variable
// down, and returns the designated element (not counted).
object check_path_target(object root, const element_path& p) {
    object current = root;
    for (int32_t k = 0; k < p.count; ++k) {
        int32_t element = lhs_check_subs(current, p.subs[k]);  // tests before the block is read
        current = elements(as_sequence(current))[element];
    }
    return current;
}

// Makes every sequence along a checked path its holder's own, from the
// variable's slot down, and returns the slot of the designated element.
object* own_path(object* slot, const element_path& p) {
    for (int32_t k = 0; k < p.count; ++k) {
        int32_t element = checked_element(p.subs[k]);
        slot = &elements(own_sequence(slot))[element];
    }
    return slot;
}

}  // namespace

element_path open_element_path(object path) {
    element_path p;
    if (!split_element_path(path, &p)) RTInternal("element path expected");
    return p;
}

void store_slice(object* root, object path, object lower, object upper, object value) {
    if (path == 0) {
        store_into_slice_of(root, check_slice(*root, lower, upper, &value), value);
        return;
    }
    element_path p = open_element_path(path);
    slice_bounds b = check_slice(check_path_target(*root, p), lower, upper, &value);
    // Through a path, the store makes the sequences on the path their
    // holders' own and lets go of the elements it replaces while it still
    // reads its operands: they are held until it is done. The value may be
    // the variable or one of the sequences on the path, which must then be
    // copied, not changed.
    add_reference(path);
    add_reference(lower);
    add_reference(upper);
    add_reference(value);
    store_into_slice_of(own_path(root, p), b, value);
    drop_five_references(path, lower, upper, value, NIL_WORD);
}

// LHS_SUBS1: variable, index, path temporary, copy temporary (not read).
void opLHS_SUBS1() {
    const int32_t* ip = here();
    symbol_t var = ip[1];
    object index = operand(ip, 2);
    object* target = operand_place(ip, 3);
    if (!lhs_subs1_fast(var, index, target)) {
        add_reference(index);
        new_path(target, var, index);
    }
    go_on_at(after<LHS_SUBS1>(ip));
}

// LHS_SUBS1_COPY: variable, index, path temporary, copy temporary. The copy
// temporary shares the variable's value; the statement changes the copy (which
// copy-on-write then separates) and the front end assigns it back afterwards.
void opLHS_SUBS1_COPY() {
    const int32_t* ip = here();
    symbol_t var = ip[1];
    object index = operand(ip, 2);
    object* target = operand_place(ip, 3);
    symbol_t copy = ip[4];
    add_reference(index);  // held while the copy temporary changes: it may have held the index
    assign_symbol(copy, *slot_of(var));
    if (!lhs_subs1_fast(copy, index, target)) {
        add_reference(index);
        new_path(target, copy, index);
    }
    drop_reference(index);
    go_on_at(after<LHS_SUBS1_COPY>(ip));
}

// LHS_SUBS: path, index, target (the path's own temporary), 0.
void opLHS_SUBS() {
    const int32_t* ip = here();
    object path = operand(ip, 1), index = operand(ip, 2);
    add_reference(index);
    append_object(operand_place(ip, 3), path, index);
    go_on_at(after<LHS_SUBS>(ip));
}

// PLENGTH: path, target: the length of the designated element.
void opPLENGTH() {
    const int32_t* ip = here();
    object path = operand(ip, 1);
    object* target = operand_place(ip, 2);
    if (!plength_fast(path, target)) {
        element_path p = open_element_path(path);
        if (!length_fast(var_subs(*slot_of(p.var), p.subs, p.count), target)) RTFatal(LENGTH_OF_ATOM);
    }
    go_on_at(after<PLENGTH>(ip));
}

// PASSIGN_SUBS: path, index, value: (the designated element)[index] := value.
void opPASSIGN_SUBS() {
    const int32_t* ip = here();
    object path = operand(ip, 1), index = operand(ip, 2), value = operand(ip, 3);
    if (!passign_subs_fast(path, index, value)) {
        element_path p = open_element_path(path);
        if (is_sequence(index)) RTFatal(SUBSCRIPT_NOT_ATOM_ASSIGNING);
        object* root = slot_of(p.var);
        int32_t element = lhs_check_subs(check_path_target(*root, p), index);
        add_reference(value);  // before the copy-on-write tests along the path
        object* slot = own_path(root, p);
        sequence_block* designated = own_sequence(slot);
        store_counted(&elements(designated)[element], value);
    }
    go_on_at(after<PASSIGN_SUBS>(ip));
}

// PASSIGN_SLICE: path, lower, upper, value: (the designated element)[lower..upper] := value.
void opPASSIGN_SLICE() {
    const int32_t* ip = here();
    object path = operand(ip, 1);
    store_slice(slot_of(open_element_path(path).var), path, operand(ip, 2), operand(ip, 3), operand(ip, 4));
    go_on_at(after<PASSIGN_SLICE>(ip));
}

// PASSIGN_OP_SUBS: path, index, target (the fetch of x[i]...[k] op= v).
void opPASSIGN_OP_SUBS() {
    const int32_t* ip = here();
    object path = operand(ip, 1), index = operand(ip, 2);
    object* target = operand_place(ip, 3);
    if (!passign_op_subs_fast(path, index, target)) {
        element_path p = open_element_path(path);
        if (is_sequence(index)) RTFatal(SUBSCRIPT_NOT_ATOM_READING);
        object e = var_subs(var_subs(*slot_of(p.var), p.subs, p.count), &index, 1);
        add_reference(e);
        store_counted(target, e);
    }
    go_on_at(after<PASSIGN_OP_SUBS>(ip));
}

// PASSIGN_OP_SLICE: path, lower, upper, target (the fetch of x[i]...[a..b] op= v).
void opPASSIGN_OP_SLICE() {
    const int32_t* ip = here();
    element_path p = open_element_path(operand(ip, 1));
    var_slice(operand_place(ip, 4), *slot_of(p.var), p.subs, p.count, operand(ip, 2), operand(ip, 3));
    go_on_at(after<PASSIGN_OP_SLICE>(ip));
}
