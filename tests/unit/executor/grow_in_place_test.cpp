// APPEND and CONCAT as the dispatch loop runs them: in place into a sequence
// its variable holds alone, through the general routines for everything else,
// with the same results either way.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/executor/exec_fixture.h"
#include "tests/support/show_value.h"

namespace {

using GrowInPlaceTest = ExecTest;


TEST_F(GrowInPlaceTest, ALoopOfAppendsAndConcatenationsBuildsItsSequences) {
    // s = {}; t = {}; for i = 1 to 20: s = append(s, i); t &= {i, 0}; end for
    symbol_t s = var("s", make_sequence({})), t = var("t", make_sequence({}));
    symbol_t i = var("i"), one = integer(1), twenty = integer(20);
    symbol_t pair = var("pair");
    symbol_t zero = integer(0);
    run({/* 1 */ FOR, one, twenty, one, toplevel_routine, i, 25,
         /* 8 */ APPEND, s, i, s,
         /* 12 */ RIGHT_BRACE_2, zero, i, pair,
         /* 16 */ CONCAT, t, pair, t,
         /* 20 */ ENDFOR_INT_UP1, 8, twenty, i, one,
         /* 25 */ RETURNT});
    std::string want_s = "{", want_t = "{";
    for (int k = 1; k <= 20; ++k) {
        want_s += (k > 1 ? "," : "") + std::to_string(k);
        want_t += (k > 1 ? "," : "") + std::to_string(k) + ",0";
    }
    EXPECT_EQ(show(value(s)), want_s + "}");
    EXPECT_EQ(show(value(t)), want_t + "}");
    EXPECT_EQ(ref_count_of(value(s)), 1);
    EXPECT_EQ(ref_count_of(value(t)), 1);
}

TEST_F(GrowInPlaceTest, ASharedOrSelfOperandIsNotChangedInPlace) {
    // u holds the same sequence as s: appending to s leaves u as it was;
    // s & s and append(s, s) take the general routines' copies.
    symbol_t s = var("s"), u = var("u"), w = var("w"), v7 = integer(7);
    symbol_t start = constant(make_sequence({1, 2}));
    run({ASSIGN, start, s, APPEND, s, v7, s, ASSIGN, s, u, APPEND, s, v7, s, CONCAT, s, s, s, ASSIGN, s, w,
         APPEND, w, w, w, RETURNT});
    EXPECT_EQ(show(value(u)), "{1,2,7}");
    EXPECT_EQ(show(value(s)), "{1,2,7,7,1,2,7,7}");
    EXPECT_EQ(show(value(w)), "{1,2,7,7,1,2,7,7,{1,2,7,7,1,2,7,7}}");
    EXPECT_EQ(show(value(start)), "{1,2}");
}

}  // namespace
