// Element paths: the targets of nested stores, x[i][j]...[k] = v and
// x[i]...[a..b] = v, and of their op= forms.
//
// A path is a sequence value {symbol, subscript 1, ..., subscript k}, k >= 1,
// held in a temporary: element 1 names the variable (or the copy temporary of
// LHS_SUBS1_COPY), the others are the subscripts as the program computed them,
// unchecked. It designates the element reached from the symbol's value by
// subscript 1, then subscript 2, and so on. LHS_SUBS1 or LHS_SUBS1_COPY builds
// it, each LHS_SUBS appends a subscript, PLENGTH and the op= fetches read it,
// and PASSIGN_SUBS or PASSIGN_SLICE stores through it.
//
// A store through a path first tests every level, from the variable down, and
// only then changes anything, level by level in place: each sequence on the way
// is copied only when another holder shares it, so repeated stores into a
// structure held once cost no copying, and a store that fails a test has
// changed nothing. The stored value is counted before any copy-on-write test,
// so a store of a variable into its own element (x[1][2] = x) copies what it
// must and never makes a sequence contain itself.
#pragma once

#include <cstdint>

#include "executor/state.h"
#include "executor/subscripts.h"
#include "frontend/symtab.h"
#include "runtime/object.h"

// A path split into its parts; subs points into the path's own block, which
// stays unchanged while a handler works on it.
struct element_path {
    symbol_t var;        // the symbol whose value the path starts from
    const object* subs;  // subs[0] .. subs[count - 1]
    int32_t count;
};

// Splits a path value; false for anything that is not a path (the front end
// makes every path before it uses one, so that is a fault of the interpreter).
inline bool split_element_path(object path, element_path* p) {
    if (!is_sequence(path)) return false;
    const sequence_block* b = as_sequence(path);
    const object* e = elements(b);
    if (b->length < 1 || !is_integer(e[1]) || e[1] < 1 || e[1] > symbol_value_count) return false;
    *p = {e[1], e + 2, b->length - 1};
    return true;
}

// The path held in a path temporary; an internal error when it is none.
element_path open_element_path(object path);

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

// ---- the instructions' fast paths, for the dispatch loop ---------------------------
// Each does the whole instruction for the common case and returns false, having
// changed nothing, for everything else (errors included), which the out-of-line
// handler then takes from the start.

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
    return split_element_path(path, &p) && path_store_fast(&symbol_values[p.var], p, index, value);
}

// PASSIGN_OP_SUBS: path, index, target.
inline bool passign_op_subs_fast(object path, object index, object* target) {
    element_path p;
    object designated, e;
    if (!split_element_path(path, &p) ||
        !path_element_fast(symbol_values[p.var], p.subs, p.count, &designated) ||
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
           path_element_fast(symbol_values[p.var], p.subs, p.count, &designated) &&
           length_fast(designated, target);
}
