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

#include "frontend/symtab.h"
#include "runtime/object.h"

// A path split into its parts; subs points into the path's own block, which
// stays unchanged while a handler works on it.
struct element_path {
    symbol_t var;        // the symbol whose value the path starts from
    const object* subs;  // subs[0] .. subs[count - 1]
    int32_t count;
};

// The path held in a path temporary; an internal error when it is none.
element_path open_element_path(object path);

// The slice store of ASSIGN_SLICE (path 0: (*root)[lower..upper] := value)
// and PASSIGN_SLICE (path: a path value whose variable's slot is root; (the
// designated element)[lower..upper] := value), after the assigning tests of
// every level and of the slice.
void store_slice(object* root, object path, object lower, object upper, object value);
