// A value as text for test expectations, e.g. {1,2.5,{}}; fails the running
// test when a block has lost its terminator.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/object.h"

inline std::string show(object x) {
    if (is_integer(x)) return std::to_string(x);
    if (is_double(x)) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", double_value(x));
        return text;
    }
    const object* e = elements(as_sequence(x));
    int32_t n = sequence_length(x);
    EXPECT_EQ(e[n + 1], NIL_WORD) << "terminator missing";
    std::string out = "{";
    for (int32_t i = 1; i <= n; ++i) out += (i > 1 ? "," : "") + show(e[i]);
    return out + "}";
}
