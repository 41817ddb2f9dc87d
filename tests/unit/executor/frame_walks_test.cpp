// The walks of calls and returns over a routine's locals, for every kind of
// routine shape (counts of parameters, privates and temporaries, on both
// sides of the limits up to which calls and returns are made for the
// counts), with integers, doubles and sequences in the locals; and the type
// checks that the arithmetic handlers do in their own tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executor/calls.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

class FrameWalkTest : public ExecTest {
protected:
    // The value kinds a local of the recursive routine below is given in
    // turn: an integer, a double or a sequence of two integers.
    enum kind { INT, DBL, SEQ };

    // Runs top-level code, giving UNASSIGNED's count right after
    // InitBackEnd (before) and after the run.
    void run_counting_unassigned(std::vector<int32_t> code, int32_t& before, int32_t& after) {
        entry_of(toplevel_routine).il_code = std::move(code);
        InitBackEnd(0);
        before = ref_count_of(UNASSIGNED);
        ExecuteTopLevel();
        after = ref_count_of(UNASSIGNED);
    }
};

// procedure r(p1, ..., pN) with M privates and T temporaries, called with
// p1 = depth for every parameter:
//   if p1 > 0 then
//       every private and temporary j := a value of its kind made from p1
//       r(p1 - 1, ..., p1 - 1)
//       for each of them, and for p2..pN against p1: checks += equal(...)
//   end if
// Every level must find its own values after the inner call returned.
TEST_F(FrameWalkTest, EveryShapeGetsItsOwnLocalsBackAfterARecursiveCall) {
    struct shape {
        int32_t n, m, t;
        bool mixed;  // integers, doubles and sequences; else integers only
    } shapes[] = {
        {1, 0, 0, false}, {1, 0, 2, false}, {1, 0, 2, true},  {2, 1, 3, true},
        {4, 3, 8, false}, {4, 3, 8, true},  {5, 0, 1, true},  {1, 4, 0, true},
        {2, 5, 10, true}, {3, 0, 16, false}, {3, 0, 16, true}, {9, 0, 0, false},
    };
    constexpr int32_t DEPTH = 4;
    for (const shape& sh : shapes) {
        SCOPED_TRACE("shape " + std::to_string(sh.n) + "/" + std::to_string(sh.m) + "/" + std::to_string(sh.t) +
                     (sh.mixed ? " mixed" : ""));
        SetUp();
        symbol_t checks = var("checks", 0), scratch = var("scratch", 0), equal = var("equal", 0);
        symbol_t arg = var("arg", 0);
        symbol_t zero = integer(0), one = integer(1), depth = integer(DEPTH);
        const int32_t locals_made = sh.m + sh.t;
        std::vector<symbol_t> int_parts, dbl_parts;
        for (int32_t j = 0; j < locals_made; ++j) {
            int_parts.push_back(integer(1000 * (j + 1)));
            dbl_parts.push_back(real(1000.0 * (j + 1) + 0.5));
        }
        symbol_t r = begin_routine("r", TK_PROC_NAME, sh.n, sh.m);
        std::vector<symbol_t> params(locals.begin(), locals.begin() + sh.n);
        std::vector<symbol_t> tracked(locals.begin() + sh.n, locals.end());
        for (int32_t j = 0; j < sh.t; ++j) tracked.push_back(temp());
        const symbol_t p1 = params[0];
        auto kind_of = [&](int32_t j) { return sh.mixed ? static_cast<kind>(j % 3) : INT; };
        // The value of local j at this level, into `target`.
        auto make_value = [&](std::vector<int32_t>& code, int32_t j, symbol_t target) {
            switch (kind_of(j)) {
                case INT: code.insert(code.end(), {PLUS, p1, int_parts[j], target}); break;
                case DBL: code.insert(code.end(), {PLUS, p1, dbl_parts[j], target}); break;
                case SEQ: code.insert(code.end(), {RIGHT_BRACE_2, int_parts[j], p1, target}); break;
            }
        };
        std::vector<int32_t> code = {GREATER_IFW, p1, zero, 0};  // exit address patched below
        for (int32_t j = 0; j < locals_made; ++j) make_value(code, j, tracked[j]);
        code.insert(code.end(), {MINUS, p1, one, arg, PROC, r});
        for (int32_t k = 0; k < sh.n; ++k) code.push_back(arg);
        for (int32_t j = 0; j < locals_made; ++j) {
            make_value(code, j, scratch);
            code.insert(code.end(), {EQUAL, tracked[j], scratch, equal, PLUS, checks, equal, checks});
        }
        for (int32_t k = 1; k < sh.n; ++k)
            code.insert(code.end(), {EQUAL, params[k], p1, equal, PLUS, checks, equal, checks});
        code[3] = static_cast<int32_t>(code.size()) + 1;
        code.insert(code.end(), {RETURNP, r});
        end_routine(r, code);

        std::vector<int32_t> top = {PROC, r};
        for (int32_t k = 0; k < sh.n; ++k) top.push_back(depth);
        top.push_back(RETURNT);
        int32_t before = 0, after = 0;
        run_counting_unassigned(top, before, after);

        EXPECT_INTEGER(value(checks), DEPTH * (locals_made + sh.n - 1));
        EXPECT_EQ(executor.frame_stack.size(), 1u);
        EXPECT_EQ(entry_of(r).active_calls, 0);
        for (symbol_t p : params) EXPECT_EQ(value(p), UNASSIGNED);
        for (int32_t j = 0; j < sh.m; ++j) EXPECT_EQ(value(tracked[j]), UNASSIGNED);
        // The temporaries keep what the outermost activation, the last to
        // run, left in them, held by nothing else; they alone no longer hold
        // UNASSIGNED.
        for (int32_t j = sh.m; j < locals_made; ++j) {
            object x = value(tracked[j]);
            ASSERT_NE(x, UNASSIGNED);
            if (is_counted(x)) {
                EXPECT_EQ(ref_count_of(x), 1);
            }
            if (kind_of(j) == INT) EXPECT_INTEGER(x, DEPTH + 1000 * (j + 1));
        }
        EXPECT_EQ(after, before - sh.t);
    }
}

TEST_F(FrameWalkTest, ACallOfItselfReadsItsArgumentsBeforeItsParametersChange) {
    // procedure r(a, b, d): trail = trail * 10 + b; if d > 0 then r(7, a, 0) end if
    // The second argument names r's own first parameter: the first call (of
    // a routine that is not running) reads it after a = 5, the call of
    // itself before a = 7, so b is 5 both times.
    symbol_t trail = var("trail", 0);
    symbol_t zero = integer(0), one = integer(1), five = integer(5), seven = integer(7), ten = integer(10);
    symbol_t r = begin_routine("r", TK_PROC_NAME, 3);
    symbol_t a = locals[0], b = locals[1], d = locals[2];
    symbol_t t = temp();
    end_routine(r, {/* 1 */ MULTIPLY, trail, ten, t, PLUS, t, b, trail,
                    /* 9 */ GREATER_IFW, d, zero, 18,
                    /* 13 */ PROC, r, seven, a, zero,
                    /* 18 */ RETURNP, r});
    run({PROC, r, five, a, one, RETURNT});
    EXPECT_INTEGER(value(trail), 55);
    EXPECT_EQ(value(a), UNASSIGNED);
}

TEST_F(FrameWalkTest, CountedArgumentsAndParametersKeepTheirCounts) {
    // procedure r(s, d): if d > 0 then r(s again, d - 1) end if, with s a
    // sequence passed down through a global at every level.
    symbol_t list = var("list", make_sequence({1, 2}));
    symbol_t step = var("step", 0);
    symbol_t zero = integer(0), one = integer(1), three = integer(3);
    symbol_t r = begin_routine("r", TK_PROC_NAME, 2);
    symbol_t s = locals[0], d = locals[1];
    end_routine(r, {/* 1 */ GREATER_IFW, d, zero, 13,
                    /* 5 */ MINUS, d, one, step,
                    /* 9 */ PROC, r, list, step,
                    /* 13 */ RETURNP, r});
    // The list is held by its entry's start value and its global's slot.
    run({PROC, r, list, three, RETURNT});
    EXPECT_EQ(ref_count_of(value(list)), 2);
    EXPECT_EQ(value(s), UNASSIGNED);
    EXPECT_EQ(executor.frame_stack.size(), 1u);
}

TEST_F(FrameWalkTest, AFirstCallLetsGoOfAParameterValueThatIsNotUnassigned) {
    // A parameter that holds a value while its routine is not running (which
    // the front end never leaves behind) is dropped like any other value.
    symbol_t five = integer(5);
    symbol_t r = begin_routine("r", TK_PROC_NAME, 1);
    symbol_t p = locals[0];
    end_routine(r, {RETURNP, r});
    object held = make_sequence({1});
    add_reference(held);  // the test's own count
    set_start_value(p, held);
    run({PROC, r, five, RETURNT});
    EXPECT_EQ(ref_count_of(held), 2);  // the test's and the entry's start value
    EXPECT_EQ(value(p), UNASSIGNED);
    drop_reference(held);
}

TEST_F(FrameWalkTest, ARecursionDeeperThanTheFrameStacksRoomGrowsIt) {
    // function depth(n): if n = 0 then return 0 end if; return depth(n - 1) + 1
    // with a sequence private at every level, 3000 levels deep.
    symbol_t y = var("y");
    symbol_t zero = integer(0), one = integer(1), levels = integer(3000);
    symbol_t f = begin_routine("depth", TK_FUNC_NAME, 1, 1);
    symbol_t n = locals[0], kept = locals[1];
    symbol_t t1 = temp(), t2 = temp();
    end_routine(f, {/* 1 */ RIGHT_BRACE_2, n, n, kept,
                    /* 5 */ EQUALS_IFW, n, zero, 12,
                    /* 9 */ RETURNF, f, zero,
                    /* 12 */ MINUS, n, one, t1, PROC, f, t1, t2, PLUS, t2, one, t2,
                    /* 24 */ EQUAL, kept, kept, t1, RETURNF, f, t2});
    symbol_t t = temp();
    run({PROC, f, levels, t, ASSIGN, t, y, RETURNT});
    EXPECT_INTEGER(value(y), 3000);
    EXPECT_EQ(executor.frame_stack.size(), 1u);
    EXPECT_EQ(value(kept), UNASSIGNED);
}

TEST_F(FrameWalkTest, ValuesThatACallOfItselfDoesNotSaveAreLetGo) {
    // procedure r(n): t := {list, list}; u := {list}; if n > 0 then r(n - 1) end if; w := u
    // t is never read after the call (not saved), u is (saved and put back).
    symbol_t list = constant(make_sequence({1, 2}));
    symbol_t w = var("w");
    symbol_t zero = integer(0), one = integer(1), depth = integer(5);
    symbol_t r = begin_routine("r", TK_PROC_NAME, 1);
    symbol_t n = locals[0];
    symbol_t t = temp(), u = temp(), m = temp();
    end_routine(r, {/* 1 */ RIGHT_BRACE_2, list, list, t, RIGHT_BRACE_N, 1, list, u,
                    /* 9 */ GREATER_IFW, n, zero, 20,
                    /* 13 */ MINUS, n, one, m, PROC, r, m,
                    /* 20 */ ASSIGN, u, w, RETURNP, r});
    int32_t before = 0, after = 0;
    run_counting_unassigned({PROC, r, depth, RETURNT}, before, after);
    // The list's holders: its entry, its slot, the {list} that u and w
    // hold, and the two elements of what t kept of the last activation.
    EXPECT_EQ(ref_count_of(value(list)), 2 + 1 + 2);
    EXPECT_EQ(ref_count_of(value(w)), 2);  // w and u
    EXPECT_EQ(ref_count_of(value(t)), 1);
    EXPECT_EQ(after, before - 4);  // w and the temporaries no longer hold UNASSIGNED
    EXPECT_EQ(executor.frame_stack.size(), 1u);
    EXPECT_EQ(entry_of(r).active_calls, 0);
}

TEST_F(FrameWalkTest, CallsInTailPositionGiveTheirResultToTheFirstCallersTarget) {
    // function gather(n, acc): if n = 0 then return acc end if; return gather(n - 1, acc & n)
    // function outer(n): return gather(n, {}) -- through a call of another routine
    // function by_id(n): return call_func(outer_id, {n}) -- and through a call by id
    // procedure down(n): if n > 0 then down(n - 1) end if -- procedures: the caller's RETURNP
    symbol_t y = var("y"), z = var("z"), steps = var("steps", 0);
    symbol_t zero = integer(0), one = integer(1), four = integer(4), empty = constant(make_sequence({}));
    symbol_t gather = begin_routine("gather", TK_FUNC_NAME, 2);
    symbol_t n = locals[0], acc = locals[1];
    symbol_t t1 = temp(), t2 = temp(), t3 = temp();
    end_routine(gather, {/* 1 */ EQUALS_IFW, n, zero, 8,
                         /* 5 */ RETURNF, gather, acc,
                         /* 8 */ MINUS, n, one, t1, APPEND, acc, n, t2,
                         /* 16 */ PROC, gather, t1, t2, t3, RETURNF, gather, t3});
    symbol_t outer = begin_routine("outer", TK_FUNC_NAME, 1);
    symbol_t on = locals[0];
    symbol_t ot = temp();
    end_routine(outer, {PROC, gather, on, empty, ot, RETURNF, outer, ot});
    symbol_t by_id = begin_routine("by_id", TK_FUNC_NAME, 1);
    symbol_t bn = locals[0];
    symbol_t id = integer(0), bl = temp(), bt = temp();
    end_routine(by_id, {RIGHT_BRACE_N, 1, bn, bl, CALL_FUNC, id, bl, bt, RETURNF, by_id, bt});
    symbol_t down = begin_routine("down", TK_PROC_NAME, 1);
    symbol_t dn = locals[0];
    symbol_t dt = temp();
    end_routine(down, {/* 1 */ PLUS, steps, one, steps, GREATER_IFW, dn, zero, 18,
                       /* 9 */ MINUS, dn, one, dt, PROC, down, dt, RETURNP, down,
                       /* 18 */ RETURNP, down});
    symbol_t ty = temp(), tz = temp();
    executor.routine_id_symbols = {outer};
    int32_t before = 0, after = 0;
    run_counting_unassigned({PROC, outer, four, ty, ASSIGN, ty, y,
                             PROC, by_id, four, tz, ASSIGN, tz, z,
                             PROC, down, four, RETURNT}, before, after);
    EXPECT_TRUE(same_value(value(y), make_sequence({4, 3, 2, 1})));
    EXPECT_TRUE(same_value(value(z), make_sequence({4, 3, 2, 1})));
    EXPECT_INTEGER(value(steps), 5);
    EXPECT_EQ(executor.frame_stack.size(), 1u);
    for (symbol_t r : {gather, outer, by_id, down}) EXPECT_EQ(entry_of(r).active_calls, 0);
    for (symbol_t p : {n, acc, on, bn, dn}) EXPECT_EQ(value(p), UNASSIGNED);
    // The results are held by y and z, their temporaries and what gather's
    // temporaries kept; nothing else holds them.
    EXPECT_EQ(ref_count_of(value(y)), 2);
    // y, z and the temporaries written let go of UNASSIGNED; the targets of
    // the calls in tail position (t3, ot, bt) were never written: the
    // results went straight on to the first caller's target. Nor was bl:
    // the call by id passed its list's element straight to outer.
    EXPECT_EQ(after, before - 7);
}

TEST_F(FrameWalkTest, ACallPassingIntegersGoesPastItsParameterChecksAnyOtherRunsThem) {
    // function f(integer a, atom b) -- its code begins with the checks
    symbol_t y = var("y");
    symbol_t f = begin_routine("f", TK_FUNC_NAME, 2);
    symbol_t a = locals[0], b = locals[1];
    symbol_t t = temp();
    end_routine(f, {INTEGER_CHECK, a, ATOM_CHECK, b, PLUS, a, b, t, RETURNF, f, t});
    struct check_case {
        object a, b;
        bool passes;
    } cases[] = {
        {3, 4, true},
        {3, box_double(0.5), true},
        {box_double(2.0), 1, true},  // a whole double is an integer
        {box_double(2.5), 1, false},
        {3, make_sequence({1}), false},
    };
    for (const check_case& c : cases) {
        symbol_t x = constant(c.a), z = constant(c.b), r = temp();
        std::vector<int32_t> program = {PROC, f, x, z, r, ASSIGN, r, y, RETURNT};
        if (c.passes) {
            run(program);
            EXPECT_TRUE(is_atom(value(y)));
        } else {
            EXPECT_EXIT((prepare_fatal_path(), run(program)), ::testing::ExitedWithCode(1), "type_check error");
        }
    }
}

// ---- checks done in the tail of an arithmetic handler ---------------------------------------
using ResultCheckTest = ExecTest;

TEST_F(ResultCheckTest, AResultPassesOrFailsTheCheckOfItsTargetThatFollows) {
    struct check_case {
        const char* what;
        Opcode op;
        object a, b;  // b unused for UMINUS
        Opcode check;
        bool passes;
    } cases[] = {
        {"double sum, atom check", PLUS, box_double(1.5), box_double(1.0), ATOM_CHECK, true},
        {"double sum, integer check", PLUS, box_double(1.5), box_double(1.0), INTEGER_CHECK, false},
        {"whole double sum, integer check", PLUS, box_double(1.5), box_double(0.5), INTEGER_CHECK, true},
        {"double difference, integer check", MINUS, box_double(2.5), 1, INTEGER_CHECK, false},
        {"integer overflow, integer check", PLUS, MAX_INTEGER_WORD, 1, INTEGER_CHECK, false},
        {"integer overflow, atom check", PLUS, MAX_INTEGER_WORD, 1, ATOM_CHECK, true},
        {"integer sum, integer check", PLUS, 2, 3, INTEGER_CHECK, true},
        {"double product, integer check", MULTIPLY, box_double(1.5), 3, INTEGER_CHECK, false},
        {"big integer product, integer check", MULTIPLY, 100000, 2, INTEGER_CHECK, true},
        {"inexact quotient, integer check", DIVIDE, 7, 2, INTEGER_CHECK, false},
        {"double quotient, atom check", DIVIDE, box_double(7.0), box_double(2.0), ATOM_CHECK, true},
        {"negated double, integer check", UMINUS, box_double(0.5), 0, INTEGER_CHECK, false},
        {"negated double, atom check", UMINUS, box_double(0.5), 0, ATOM_CHECK, true},
        {"sequence sum, atom check", PLUS, make_sequence({1}), 1, ATOM_CHECK, false},
        {"sequence sum, integer check", PLUS, make_sequence({1}), 1, INTEGER_CHECK, false},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        symbol_t a = constant(c.a), b = constant(c.b), x = var("x");
        std::vector<int32_t> program =
            c.op == UMINUS ? std::vector<int32_t>{UMINUS, a, x} : std::vector<int32_t>{c.op, a, b, x};
        program.insert(program.end(), {c.check, x, RETURNT});
        if (c.passes) {
            run(program);
            EXPECT_EQ(executor.code_pos, static_cast<int32_t>(program.size()) + 1);
        } else {
            EXPECT_EXIT((prepare_fatal_path(), run(program)), ::testing::ExitedWithCode(1), "type_check error");
        }
    }
}

TEST_F(ResultCheckTest, ACheckOfAnotherVariableIsNotTakenForTheResultsOwn) {
    symbol_t a = real(1.5), b = real(1.0), x = var("x"), list = var("list", make_sequence({}));
    EXPECT_EXIT((prepare_fatal_path(), run({PLUS, a, b, x, ATOM_CHECK, list, RETURNT})),
                ::testing::ExitedWithCode(1), "type_check error");
    symbol_t half = var("half", box_double(0.5));
    EXPECT_EXIT((prepare_fatal_path(), run({PLUS, b, b, x, INTEGER_CHECK, half, RETURNT})),
                ::testing::ExitedWithCode(1), "type_check error");
}

TEST_F(ResultCheckTest, ADoubleCellHeldTwiceIsNotOverwritten) {
    // x and y share one cell: x := x + 1.0 must give x a cell of its own;
    // then x's own cell (held once) is shared with w before x := x - 1.0.
    symbol_t one = real(1.0), x = var("x", box_double(1.5)), y = var("y"), w = var("w");
    run({ASSIGN, x, y, PLUS, x, one, x, ATOM_CHECK, x, ASSIGN, x, w, MINUS, x, one, x, ATOM_CHECK, x,
         UMINUS, x, x, RETURNT});
    EXPECT_DOUBLE_VALUE(value(y), 1.5);
    EXPECT_DOUBLE_VALUE(value(w), 2.5);
    EXPECT_DOUBLE_VALUE(value(x), -1.5);
    EXPECT_EQ(ref_count_of(value(w)), 1);
    EXPECT_EQ(ref_count_of(value(x)), 1);
}

}  // namespace
