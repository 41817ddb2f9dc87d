// Calls and returns: argument passing, results, saving and restoring the
// locals of re-entered routines, calls by routine id and their errors, and
// the end-of-code handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executor/code_walk.h"
#include "executor/listed_calls.h"
#include "executor/self_call_words.h"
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

TEST_F(CallsTest, OnlyRoutinesWithCodeHaveFrameLayouts) {
    // One entry per routine with code after the empty one; every other
    // symbol's index, a built-in routine's too, is the empty entry's.
    symbol_t g = var("g");
    symbol_t p = begin_routine("p", TK_PROC_NAME, 1);
    symbol_t p1 = locals[0];
    end_routine(p, {ASSIGN, p1, g, RETURNP, p});
    symbol_t a = integer(3);
    run({PROC, p, a, RETURNT});
    size_t routines = 0;
    for (symbol_t s = 1; s <= symbol_table.size(); ++s) {
        const routine_frame_info& f = frame_info_of(s);
        if (entry_of(s).is_routine() && !entry_of(s).il_code.empty()) {
            ++routines;
            EXPECT_EQ(f.routine, s);
        } else {
            EXPECT_EQ(&f, &executor.routine_frames[0]) << s;
        }
    }
    EXPECT_EQ(executor.routine_frames.size(), routines + 1);
    symbol_t builtin = symbol_table.size();
    while (builtin > 0 && !(entry_of(builtin).is_routine() && entry_of(builtin).il_code.empty())) --builtin;
    ASSERT_GT(builtin, 0);  // the keyword rows include built-in routines
    EXPECT_EQ(&frame_info_of(builtin), &executor.routine_frames[0]);
    EXPECT_EQ(frame_info_of(p).arg_count, 1);
    EXPECT_EQ(frame_info_of(p).locals[0], p1);
    EXPECT_EQ(executor.routine_frames[0].code, nullptr);
    EXPECT_INTEGER(value(g), 3);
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

TEST_F(CallsTest, CallsOfThemselvesOfTheCommonestShapesGetWordsOfTheirOwnThatEachStartTakesBack) {
    // function fib(n): if n < 2 then return n end if; return fib(n - 1) + fib(n - 2)
    // procedure many(a, b, c, d, e): a call of itself of a shape without a word
    symbol_t y = var("y");
    symbol_t one = integer(1), two = integer(2), twenty = integer(20);
    symbol_t fib = begin_routine("fib", TK_FUNC_NAME, 1);
    symbol_t n = locals[0];
    symbol_t t1 = temp(), t2 = temp();
    const std::vector<int32_t> fib_code = {/* 0 */ LESS_IFW, n, two, 8,
                                           /* 4 */ RETURNF, fib, n,
                                           /* 7 */ MINUS, n, one, t1,
                                           /* 11 */ PROC, fib, t1, t1,
                                           /* 15 */ MINUS, n, two, t2,
                                           /* 19 */ PROC, fib, t2, t2,
                                           /* 23 */ PLUS, t1, t2, t2, RETURNF, fib, t2};
    end_routine(fib, fib_code);
    symbol_t many = begin_routine("many", TK_PROC_NAME, 5);
    symbol_t m = locals[0];
    const std::vector<int32_t> many_code = {/* 0 */ LESS_IFW, m, one, 7,
                                            /* 4 */ RETURNP, many,
                                            /* 6 */ MINUS, m, one, m,
                                            /* 10 */ PROC, many, m, m, m, m, m, RETURNP, many};
    end_routine(many, many_code);
    symbol_t t = temp();
    const std::vector<int32_t> top = {PROC, fib, twenty, t, ASSIGN, t, y, PROC, many, two, two, two, two, two, RETURNT};
    run(top);
    EXPECT_INTEGER(value(y), 6765);
    EXPECT_EQ(executor.frame_stack.size(), 1u);
    std::vector<int32_t> written = entry_of(fib).il_code;
    EXPECT_EQ(written[11], SELF_CALL_1_0);  // its target is written by its return: nothing saved
    EXPECT_EQ(written[19], SELF_CALL_1_1);  // t1 is read after it
    written[11] = written[19] = PROC;
    EXPECT_EQ(written, fib_code);
    EXPECT_EQ(entry_of(many).il_code, many_code);  // five parameters: the plain PROC
    EXPECT_EQ(entry_of(toplevel_routine).il_code, top);  // calls of other routines stay PROCs
    // The next start reads the plain code, writes the words again, and the
    // calls run as before.
    InitBackEnd(0);
    EXPECT_EQ(entry_of(fib).il_code[11], SELF_CALL_1_0);
    ExecuteTopLevel();
    EXPECT_INTEGER(value(y), 6765);
    unmake_self_call_words(shape_of_called_routine);
    EXPECT_EQ(entry_of(fib).il_code, fib_code);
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

// ---- calls by routine id of a brace list made just before them ----------------------
// Runs call_proc(id, {e1, .., en}) or, with a target, call_func, the list made
// by RIGHT_BRACE_2 (two elements) or RIGHT_BRACE_N into a temporary, as the
// front end emits them; expects the list's opcode word to have become the
// listed call's.
class ListedCallTest : public RoutineIdTest {
protected:
    void call_listed(Opcode op, object id, std::vector<object> items) {
        symbol_t id_sym = constant(id);
        std::vector<int32_t> code;
        if (items.size() == 2) {
            code = {RIGHT_BRACE_2, constant(items[1]), constant(items[0])};
        } else {
            code = {RIGHT_BRACE_N, static_cast<int32_t>(items.size())};
            for (size_t i = items.size(); i-- > 0;) code.push_back(constant(items[i]));
        }
        symbol_t list = temp();
        code.insert(code.end(), {list, op, id_sym, list});
        if (op == CALL_FUNC) code.insert(code.end(), {list, ASSIGN, list, result});
        code.push_back(RETURNT);
        run(code);
        EXPECT_TRUE(is_listed_call(entry_of(toplevel_routine).il_code[0]));
    }
};

TEST_F(ListedCallTest, TheElementsGoStraightToTheParameters) {
    call_listed(CALL_PROC, 0, {make_sequence({7})});
    EXPECT_TRUE(same_value(value(result), make_sequence({7})));
    call_listed(CALL_FUNC, 1, {41});
    EXPECT_INTEGER(value(result), 42);
    call_listed(CALL_FUNC, box_double(1.9), {1});  // a double id is truncated
    EXPECT_INTEGER(value(result), 2);
    EXPECT_EQ(executor.frame_stack.size(), 1u);
    EXPECT_EQ(value(locals[0]), UNASSIGNED);  // f's parameter after the return
}

TEST_F(ListedCallTest, BadCallsRunThePlainListAndCallWithTheirMessages) {
    struct bad_call {
        Opcode op;
        object id;
        std::vector<object> items;
        const char* message;
    } cases[] = {
        {CALL_PROC, -1, {1, 2}, "invalid routine id"},
        {CALL_PROC, 2, {1}, "invalid routine id"},
        {CALL_FUNC, box_double(-0.5), {1, 2}, "invalid routine id"},
        {CALL_FUNC, 0, {1}, "p\\(\\) does not return a value"},
        {CALL_PROC, 1, {1, 2}, "the value returned by f\\(\\) must be assigned or used"},
        {CALL_PROC, 0, {1, 2}, "call to p\\(\\) via routine-id should pass 1 arguments, not 2"},
        {CALL_FUNC, 1, {}, "call to f\\(\\) via routine-id should pass 1 arguments, not 0"},
        {CALL_FUNC, 1, {1, 2, 3}, "call to f\\(\\) via routine-id should pass 1 arguments, not 3"},
    };
    for (const bad_call& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT((prepare_fatal_path(), call_listed(c.op, c.id, c.items)), ::testing::ExitedWithCode(1),
                    c.message);
    }
}

TEST_F(ListedCallTest, ARoutineCallingItselfByIdGetsTheElementsReadBeforeItsParametersChange) {
    // function swap(a, b, d): if d then return call_func(swap, {b, a, d - 1}) end if;
    //                         return call_func(pair, {a, b})
    // Each element is read before the re-entered routine's parameters take
    // theirs, so the swaps are real; the listed call in tail position of
    // the last level still returns through every level.
    symbol_t pair = begin_routine("pair", TK_FUNC_NAME, 2);
    symbol_t pa = locals[0], pb = locals[1];
    symbol_t pt = temp();
    end_routine(pair, {RIGHT_BRACE_2, pb, pa, pt, RETURNF, pair, pt});
    symbol_t swap = begin_routine("swap", TK_FUNC_NAME, 3);
    symbol_t a = locals[0], b = locals[1], d = locals[2];
    symbol_t one = integer(1), swap_id = integer(2), pair_id = integer(3);
    symbol_t t1 = temp(), t2 = temp();
    end_routine(swap, {/* 1 */ IF, d, 21,
                       /* 4 */ MINUS, d, one, t1, RIGHT_BRACE_N, 3, t1, a, b, t2, CALL_FUNC, swap_id, t2, t2,
                       /* 18 */ RETURNF, swap, t2,
                       /* 21 */ RIGHT_BRACE_2, b, a, t2, CALL_FUNC, pair_id, t2, t2, RETURNF, swap, t2});
    executor.routine_id_symbols = {p, f, swap, pair};
    for (int32_t depth : {0, 1, 2, 3}) {
        SCOPED_TRACE(depth);
        symbol_t x = integer(10), y = integer(20), levels = integer(depth), t = temp();
        run({PROC, swap, x, y, levels, t, ASSIGN, t, result, RETURNT});
        const object expected = depth % 2 == 0 ? make_sequence({10, 20}) : make_sequence({20, 10});
        EXPECT_TRUE(same_value(value(result), expected));
        EXPECT_EQ(entry_of(swap).active_calls, 0);
        for (symbol_t local : {a, b, d, pa, pb}) EXPECT_EQ(value(local), UNASSIGNED);
        EXPECT_EQ(executor.frame_stack.size(), 1u);
    }
    EXPECT_TRUE(is_listed_call(entry_of(swap).il_code[7]));
    EXPECT_TRUE(is_listed_call(entry_of(swap).il_code[20]));
}

TEST_F(ListedCallTest, AListIntoAVariableOrNotTakenByTheCallIsMade) {
    // The variable, and the temporary the call does not take, must hold
    // their lists.
    symbol_t kept = var("kept");
    symbol_t id = integer(1), two = integer(2), three = integer(3), four = integer(4);
    symbol_t listed = constant(make_sequence({5}));
    symbol_t other = temp(), list = temp(), t = temp();
    run({/* 1 */ RIGHT_BRACE_N, 1, two, kept, CALL_FUNC, id, kept, t, ASSIGN, t, result,
         /* 12 */ ASSIGN, listed, other, RIGHT_BRACE_2, three, four, list, CALL_FUNC, id, other, t, RETURNT});
    const std::vector<int32_t>& code = entry_of(toplevel_routine).il_code;
    EXPECT_EQ(code[0], RIGHT_BRACE_N);
    EXPECT_EQ(code[14], RIGHT_BRACE_2);
    EXPECT_TRUE(same_value(value(kept), make_sequence({2})));
    EXPECT_INTEGER(value(result), 3);
    EXPECT_TRUE(same_value(value(list), make_sequence({4, 3})));
    EXPECT_INTEGER(value(t), 6);
}

TEST_F(CallsTest, AFunctionThatFallsOffItsEndIsAnError) {
    symbol_t f = begin_routine("f", TK_FUNC_NAME, 0);
    end_routine(f, {BADRETURNF});
    symbol_t t = temp();
    EXPECT_EXIT((prepare_fatal_path(), run({PROC, f, t, RETURNT})), ::testing::ExitedWithCode(1),
                "attempt to exit a function without returning a value");
}

}  // namespace
