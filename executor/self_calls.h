// What a routine's calls of itself must save.
//
// When a routine calls itself by PROC, the calling activation is suspended at
// that very instruction, so what it can still need when the call returns is
// known from its code: its parameters and privates (the error report shows
// them and variable ids reach them, so they are always kept), and those of its
// temporaries that some path from the call may read before writing them. The
// call's own target is not among them: the return writes it after the saved
// values are back. A temporary that an element path names (the copy of
// LHS_SUBS1_COPY, or a temporary that LHS_SUBS1 starts a path from) is read
// and written through the path without being named, so it is kept at every
// such call.
//
// The temporaries are put in an order in which every call's set is, as far as
// possible, a leading part (those kept by the most calls first), so that a
// call's saved values are always the first k locals in save order, k given by
// the frame itself.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/symtab.h"

// A routine whose code has no PROC of itself gets no sites. One whose code
// is too large to be worked through gets sites that save every temporary.
struct self_call_plan {
    // The routine's temporaries, in the order they are to be saved.
    std::vector<symbol_t> temporaries;
    // For each PROC of the routine in its own code: the 0-based offset of its
    // opcode word in the code, and how many of `temporaries` (a leading part)
    // it saves.
    struct site {
        int32_t offset;
        int32_t saved_temporaries;
    };
    std::vector<site> sites;
};

// The plan for routine r, whose temporaries are `temporaries` (in any order).
self_call_plan plan_self_calls(symbol_t r, const std::vector<symbol_t>& temporaries);
