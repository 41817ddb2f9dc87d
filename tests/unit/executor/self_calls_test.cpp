// What a routine's calls of itself save: the temporaries that some path
// from the call may read before writing them, found by the planner over
// hand-built code, and the order that makes each call's set a leading part.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "executor/self_calls.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

class SelfCallPlanTest : public ExecTest {
protected:
    // The temporaries of the site at `offset` that the plan saves.
    static std::vector<symbol_t> saved_at(const self_call_plan& plan, int32_t offset) {
        for (const self_call_plan::site& s : plan.sites)
            if (s.offset == offset)
                return std::vector<symbol_t>(plan.temporaries.begin(), plan.temporaries.begin() + s.saved_temporaries);
        ADD_FAILURE() << "no site at offset " << offset;
        return {};
    }
    static bool has(const std::vector<symbol_t>& set, symbol_t s) {
        return std::find(set.begin(), set.end(), s) != set.end();
    }
};

TEST_F(SelfCallPlanTest, ARoutineThatDoesNotCallItselfHasNoSites) {
    symbol_t f = begin_routine("f", TK_FUNC_NAME, 1);
    symbol_t n = locals[0];
    symbol_t t = temp();
    end_routine(f, {PLUS, n, n, t, RETURNF, f, t});
    EXPECT_TRUE(plan_self_calls(f, {t}).sites.empty());
}

TEST_F(SelfCallPlanTest, EachCallOfFibonacciSavesWhatItsCallerReadsAfterIt) {
    // function fib(n): if n < 2 then return n end if; return fib(n - 1) + fib(n - 2)
    symbol_t one = integer(1), two = integer(2);
    symbol_t fib = begin_routine("fib", TK_FUNC_NAME, 1);
    symbol_t n = locals[0];
    symbol_t t1 = temp(), t2 = temp();
    end_routine(fib, {/* 0 */ LESS_IFW, n, two, 8,
                      /* 4 */ RETURNF, fib, n,
                      /* 7 */ MINUS, n, one, t1,
                      /* 11 */ PROC, fib, t1, t1,
                      /* 15 */ MINUS, n, two, t2,
                      /* 19 */ PROC, fib, t2, t2,
                      /* 23 */ PLUS, t1, t2, t2, RETURNF, fib, t2});
    self_call_plan plan = plan_self_calls(fib, {t2, t1});
    ASSERT_EQ(plan.sites.size(), 2u);
    // The first call's own target is written by its return; t2 is written
    // before it is read.
    EXPECT_TRUE(saved_at(plan, 11).empty());
    // After the second call the caller still adds t1.
    EXPECT_EQ(saved_at(plan, 19), std::vector<symbol_t>{t1});
    EXPECT_EQ(plan.temporaries.size(), 2u);
}

// One call of itself, then `after`: whether x, a temporary, is saved.
TEST_F(SelfCallPlanTest, ATemporaryIsSavedWhenSomePathFromTheCallReadsItBeforeWritingIt) {
    struct after_case {
        const char* what;
        // The code after "PROC r z" (at 1-based position 4), given x, y, z
        // and a global g; positions in it are 1-based in the whole routine.
        std::function<std::vector<int32_t>(symbol_t x, symbol_t y, symbol_t z, symbol_t g)> after;
        bool saved;
    };
    const after_case cases[] = {
        {"read at once", [](symbol_t x, symbol_t, symbol_t, symbol_t g) { return std::vector<int32_t>{ASSIGN, x, g}; },
         true},
        {"written, then read",
         [](symbol_t x, symbol_t, symbol_t, symbol_t g) {
             return std::vector<int32_t>{ASSIGN, g, x, ASSIGN, x, g};
         },
         false},
        {"never named again", [](symbol_t, symbol_t, symbol_t, symbol_t g) { return std::vector<int32_t>{ASSIGN, g, g}; },
         false},
        {"read on one branch only",
         // 4: IF g ->10  7: ASSIGN x g  10: ...
         [](symbol_t x, symbol_t, symbol_t, symbol_t g) { return std::vector<int32_t>{IF, g, 10, ASSIGN, x, g}; },
         true},
        {"written on one branch, read after both",
         // 4: IF g ->10  7: ASSIGN g x  10: ASSIGN x g
         [](symbol_t x, symbol_t, symbol_t, symbol_t g) {
             return std::vector<int32_t>{IF, g, 10, ASSIGN, g, x, ASSIGN, x, g};
         },
         true},
        {"read after a loop that writes it and may run no times",
         // 4: WHILE g ->12  7: ASSIGN g x  10: ELSE ->4  12: ASSIGN x g
         [](symbol_t x, symbol_t, symbol_t, symbol_t g) {
             return std::vector<int32_t>{WHILE, g, 12, ASSIGN, g, x, ELSE, 4, ASSIGN, x, g};
         },
         true},
        {"the target of a short-circuit test that jumps past its write",
         // 4: SC1_AND g x ->11  8: SC2_AND g x  11: ASSIGN x g
         [](symbol_t x, symbol_t, symbol_t, symbol_t g) {
             return std::vector<int32_t>{SC1_AND, g, x, 11, SC2_AND, g, x, ASSIGN, x, g};
         },
         true},
        {"changed in place", [](symbol_t x, symbol_t, symbol_t, symbol_t g) {
             return std::vector<int32_t>{ASSIGN_SUBS, x, g, g};
         },
         true},
        {"the element path copy that a store changes through the path",
         // LHS_SUBS1_COPY g g y x: x := g; y := path {x, g}; then a store through y
         [](symbol_t x, symbol_t y, symbol_t, symbol_t g) {
             return std::vector<int32_t>{LHS_SUBS1_COPY, g, g, y, x, PASSIGN_SUBS, y, g, g};
         },
         true},
    };
    for (const after_case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        symbol_t g = var("g", 0);
        symbol_t r = begin_routine("r", TK_FUNC_NAME, 0);
        symbol_t x = temp(), y = temp(), z = temp();
        std::vector<int32_t> code = {PROC, r, z};
        std::vector<int32_t> rest = c.after(x, y, z, g);
        code.insert(code.end(), rest.begin(), rest.end());
        code.insert(code.end(), {RETURNF, r, g});
        end_routine(r, code);
        self_call_plan plan = plan_self_calls(r, {x, y, z});
        ASSERT_EQ(plan.sites.size(), 1u);
        std::vector<symbol_t> saved = saved_at(plan, 0);
        EXPECT_EQ(has(saved, x), c.saved);
        EXPECT_FALSE(has(saved, z));  // the call's own target
    }
}

TEST_F(SelfCallPlanTest, TheTemporariesMostCallsSaveComeFirstAndEachCallSavesALeadingPart) {
    // Three calls of itself (offsets 0, 8 and 19, offsets in the comments):
    // after the first the caller reads a (b is written before it is read),
    // after the second a and b, after the third b only; c is never read.
    symbol_t g = var("g", 0);
    symbol_t r = begin_routine("r", TK_PROC_NAME, 0);
    symbol_t a = temp(), b = temp(), c = temp();
    end_routine(r, {/* 0 */ PROC, r, ASSIGN, a, g, ASSIGN, g, b,
                    /* 8 */ PROC, r, ASSIGN, a, g, ASSIGN, b, g, ASSIGN, g, a,
                    /* 19 */ PROC, r, ASSIGN, b, g, ASSIGN, g, c, RETURNP, r});
    self_call_plan plan = plan_self_calls(r, {c, a, b});
    ASSERT_EQ(plan.temporaries.size(), 3u);
    EXPECT_EQ(plan.temporaries[0], a);  // kept by two calls (a before b: the order given)
    EXPECT_EQ(plan.temporaries[1], b);
    EXPECT_EQ(plan.temporaries[2], c);  // kept by none
    EXPECT_EQ(saved_at(plan, 0), std::vector<symbol_t>({a}));
    EXPECT_EQ(saved_at(plan, 8), std::vector<symbol_t>({a, b}));
    // The third call needs b, and so saves a too.
    EXPECT_EQ(saved_at(plan, 19), std::vector<symbol_t>({a, b}));
}

}  // namespace
