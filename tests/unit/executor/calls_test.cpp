// Calls and returns: argument passing, results, saving and restoring the
// locals of re-entered routines, calls by routine id and their errors, and
// the end-of-code handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/executor/exec_fixture.h"

namespace {

using CallsTest = ExecTest;

TEST_F(CallsTest, AProcedureReceivesItsArgumentsAndItsVariablesLoseThemOnReturn) {
    symbol_t g = var("g");
    symbol_t a = integer(7), b = integer(2);
    symbol_t p = begin_routine("p", TK_PROC_NAME, 2);
    symbol_t p1 = locals[0], p2 = locals[1];
    symbol_t t = temp();
    end_routine(p, {MINUS, p1, p2, t, ASSIGN, t, g, RETURNP, p});
    run({PROC, p, a, b, RETURNT});
    EXPECT_INTEGER(value(g), 5);
    EXPECT_EQ(value(p1), UNASSIGNED);
    EXPECT_EQ(value(p2), UNASSIGNED);
    EXPECT_INTEGER(value(t), 5);  // temporaries keep what the last activation left
    EXPECT_EQ(entry_of(p).active_calls, 0);
    EXPECT_EQ(executor.frame_stack.size(), 1u);
}

TEST_F(CallsTest, AFunctionsResultReachesTheTargetAfterItsPrivateIsCleared) {
    symbol_t y = var("y");
    symbol_t a = constant(make_sequence({1, 2}));
    symbol_t f = begin_routine("f", TK_FUNC_NAME, 1, 1);
    symbol_t p1 = locals[0], v1 = locals[1];
    end_routine(f, {ASSIGN, p1, v1, RETURNF, f, v1});
    symbol_t t = temp();
    run({PROC, f, a, t, ASSIGN, t, y, RETURNT});
    EXPECT_EQ(value(y), value(a));
    EXPECT_EQ(value(v1), UNASSIGNED);
    // The literal, the table slot of a, t and y hold the sequence.
    EXPECT_EQ(ref_count_of(value(a)), 4);
}

TEST_F(CallsTest, AReEnteredRoutineGetsItsOwnArgumentsAndTheOuterOneItsOwnBack) {
    // procedure f(a, b, d): if d > 0 then f(b, a, d - 1) end if; g = g*100 + a*10 + b
    symbol_t g = var("g", 0);
    symbol_t zero = integer(0), one = integer(1), ten = integer(10), hundred = integer(100);
    symbol_t first = integer(1), second = integer(2), depth = integer(2);
    symbol_t f = begin_routine("f", TK_PROC_NAME, 3);
    symbol_t a = locals[0], b = locals[1], d = locals[2];
    symbol_t ta = temp(), tb = temp(), td = temp(), t1 = temp(), t2 = temp();
    end_routine(f, {
        /* 1 */ GREATER_IFW, d, zero, 20,
        /* 5 */ ASSIGN, b, ta, ASSIGN, a, tb, MINUS, d, one, td,
        /* 15 */ PROC, f, ta, tb, td,
        /* 20 */ MULTIPLY, g, hundred, t1, MULTIPLY, a, ten, t2, PLUS, t1, t2, t1,
        /* 32 */ PLUS, t1, b, g, RETURNP, f});
    run({PROC, f, first, second, depth, RETURNT});
    EXPECT_INTEGER(value(g), 122112);
    EXPECT_EQ(entry_of(f).active_calls, 0);
    EXPECT_EQ(value(a), UNASSIGNED);
}

TEST_F(CallsTest, ARecursionAThousandLevelsDeepUnwindsToEveryLevelsOwnLocals) {
    // function sum(n): if n = 0 then return 0 end if; return n + sum(n - 1)
    symbol_t y = var("y");
    symbol_t zero = integer(0), one = integer(1), thousand = integer(1000);
    symbol_t sum = begin_routine("sum", TK_FUNC_NAME, 1);
    symbol_t n = locals[0];
    symbol_t t1 = temp(), t2 = temp();
    end_routine(sum, {
        /* 1 */ EQUALS_IFW, n, zero, 8,
        /* 5 */ RETURNF, sum, zero,
        /* 8 */ MINUS, n, one, t1, PROC, sum, t1, t2, PLUS, n, t2, t2, RETURNF, sum, t2});
    symbol_t t = temp();
    run({PROC, sum, thousand, t, ASSIGN, t, y, RETURNT});
    EXPECT_INTEGER(value(y), 500500);
    EXPECT_EQ(executor.frame_stack.size(), 1u);
    EXPECT_EQ(entry_of(sum).active_calls, 0);
    EXPECT_EQ(value(n), UNASSIGNED);
}

TEST_F(CallsTest, AFreshActivationFindsItsPrivatesUnassigned) {
    // procedure p(): the first call sets v1; a second call reads it first.
    symbol_t five = integer(5), flag = var("flag", 0);
    symbol_t p = begin_routine("p", TK_PROC_NAME, 0, 1);
    symbol_t v1 = locals[0];
    end_routine(p, {IF, flag, 6, PRIVATE_INIT_CHECK, v1, ASSIGN, five, v1, RETURNP, p});
    symbol_t one = integer(1);
    EXPECT_EXIT((prepare_fatal_path(), run({PROC, p, ASSIGN, one, flag, PROC, p, RETURNT})),
                ::testing::ExitedWithCode(1), "not initialized");
}

// ---- calls by routine id ------------------------------------------------------------
class RoutineIdTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        result = var("result");
        // procedure p(x): result = x; function f(x): return x + 1
        p = begin_routine("p", TK_PROC_NAME, 1);
        end_routine(p, {ASSIGN, locals[0], result, RETURNP, p});
        symbol_t one = integer(1);
        f = begin_routine("f", TK_FUNC_NAME, 1);
        symbol_t t = temp();
        end_routine(f, {PLUS, locals[0], one, t, RETURNF, f, t});
        executor.routine_id_symbols = {p, f};
    }
    // Runs call_proc(id, args) or, with a target, call_func.
    void call(Opcode op, object id, object args) {
        symbol_t id_sym = constant(id), args_sym = constant(args);
        if (op == CALL_PROC) {
            run({CALL_PROC, id_sym, args_sym, RETURNT});
        } else {
            symbol_t t = temp();
            run({CALL_FUNC, id_sym, args_sym, t, ASSIGN, t, result, RETURNT});
        }
    }
    symbol_t result, p, f;
};

TEST_F(RoutineIdTest, CallProcAndCallFuncPassTheListsElements) {
    call(CALL_PROC, 0, make_sequence({make_sequence({7})}));
    EXPECT_TRUE(same_value(value(result), make_sequence({7})));
    call(CALL_FUNC, 1, make_sequence({41}));
    EXPECT_INTEGER(value(result), 42);
    call(CALL_FUNC, box_double(1.9), make_sequence({1}));  // a double id is truncated
    EXPECT_INTEGER(value(result), 2);
    EXPECT_EQ(executor.frame_stack.size(), 1u);
}

TEST_F(RoutineIdTest, BadCallsEndWithTheirMessagesInTheOrderOfTheChecks) {
    struct bad_call {
        Opcode op;
        object id;
        object args;
        const char* message;
    } cases[] = {
        {CALL_PROC, -1, make_sequence({}), "invalid routine id"},
        {CALL_PROC, 2, make_sequence({}), "invalid routine id"},
        {CALL_PROC, make_sequence({}), make_sequence({}), "invalid routine id"},
        {CALL_FUNC, box_double(-0.5), make_sequence({}), "invalid routine id"},
        {CALL_FUNC, 0, make_sequence({1}), "p\\(\\) does not return a value"},
        {CALL_PROC, 1, 5, "the value returned by f\\(\\) must be assigned or used"},
        {CALL_PROC, 0, 5, "argument list must be a sequence"},
        {CALL_PROC, 0, make_sequence({1, 2}),
         "call to p\\(\\) via routine-id should pass 1 arguments, not 2"},
        {CALL_FUNC, 1, make_sequence({}),
         "call to f\\(\\) via routine-id should pass 1 arguments, not 0"},
    };
    for (const bad_call& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT((prepare_fatal_path(), call(c.op, c.id, c.args)), ::testing::ExitedWithCode(1),
                    c.message);
    }
}

TEST_F(RoutineIdTest, ARoutineReEnteredThroughCallProcGetsTheListsValues) {
    // procedure q(s, d): if d then call_proc(q, s); outer = s else result = s end if
    // The list is the outer activation's own parameter s, replaced while the
    // call reads it.
    symbol_t outer = var("outer");
    symbol_t q = begin_routine("q", TK_PROC_NAME, 2);
    symbol_t s = locals[0], d = locals[1];
    symbol_t q_id = integer(2);
    end_routine(q, {/* 1 */ IF, d, 12, /* 4 */ CALL_PROC, q_id, s, /* 7 */ ASSIGN, s, outer,
                    /* 10 */ ELSE, 15, /* 12 */ ASSIGN, s, result, /* 15 */ RETURNP, q});
    executor.routine_id_symbols.push_back(q);
    symbol_t one = integer(1);
    symbol_t list = constant(make_sequence({make_sequence({'i'}), 0}));
    run({PROC, q, list, one, RETURNT});
    EXPECT_TRUE(same_value(value(result), make_sequence({'i'})));
    EXPECT_EQ(value(outer), value(list));
    EXPECT_EQ(entry_of(q).active_calls, 0);
}

TEST_F(CallsTest, AFunctionThatFallsOffItsEndIsAnError) {
    symbol_t f = begin_routine("f", TK_FUNC_NAME, 0);
    end_routine(f, {BADRETURNF});
    symbol_t t = temp();
    EXPECT_EXIT((prepare_fatal_path(), run({PROC, f, t, RETURNT})), ::testing::ExitedWithCode(1),
                "attempt to exit a function without returning a value");
}

}  // namespace
