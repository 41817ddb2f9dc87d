// InitBackEnd's value table and handler bindings, the dispatch loop's ends,
// and the state an out-of-line handler and a nested loop see.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "executor/handlers.h"
#include "executor/native_call_hook.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

using DispatchTest = ExecTest;

TEST_F(DispatchTest, EveryOpcodeIsBoundToTheHandlerOfItsAliasedName) {
    run({RETURNT});
    std::set<int32_t> distinct;
    for (int32_t k = 1; k <= OPCODE_COUNT; ++k) {
        int32_t id = executor.op_handler_ids[k];
        ASSERT_GE(id, 0) << opcode_names[k];
        EXPECT_EQ(compiled_routine_table[id].name, std::string("op") + opcode_names[opcode_handler[k]]);
        distinct.insert(id);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(HANDLER_COUNT));
    struct alias {
        Opcode op;
        const char* handler;
    };
    for (alias a : {alias{CALL_FUNC, "opCALL_PROC"}, alias{NOP1, "opNOP2"},
                    alias{ENDFOR_UP, "opENDFOR_GENERAL"}, alias{LESS_IFW_I, "opLESS_IFW"},
                    alias{PRIVATE_INIT_CHECK, "opGLOBAL_INIT_CHECK"}, alias{SC2_AND, "opSC2_OR"},
                    alias{ENDFOR_INT_UP1, "opENDFOR_INT_UP1"}})
        EXPECT_STREQ(compiled_routine_table[executor.op_handler_ids[a.op]].name, a.handler);
}

TEST_F(DispatchTest, HandlersCannotBeCalledOutsideTheLoop) {
    // The run-time's crash-routine path calls registry rows without
    // arguments; a handler would run on whatever instruction code_pos names.
    run({RETURNT});
    for (int32_t k : {PLUS, PROC, RETURNP, GET_VAR, CALL_BACK_RETURN}) {
        object result = 0;
        EXPECT_FALSE(call_routine_without_arguments(executor.op_handler_ids[k], &result)) << opcode_names[k];
    }
}

TEST_F(DispatchTest, ValuesStartAsTheEntriesStartValuesWithTheirOwnReference) {
    symbol_t s = var("s", make_sequence({1, 2}));
    symbol_t u = var("u");
    symbol_t five = integer(5);
    run({RETURNT});
    EXPECT_EQ(value(s), entry_of(s).start_value);
    EXPECT_EQ(ref_count_of(value(s)), 2);  // the entry's and the value table's
    EXPECT_EQ(value(u), UNASSIGNED);
    EXPECT_INTEGER(value(five), 5);
}

TEST_F(DispatchTest, AMissingHandlerStopsStartUpWithItsName) {
    // The interpreter's rows without opGREATER, the first opcode (6) to miss it.
    static std::vector<compiled_routine_row> rows;
    rows.clear();
    for (int32_t i = 0; interpreter_routines[i].seq != END_ROW_SEQ; ++i)
        if (std::string(interpreter_routines[i].name) != "opGREATER") rows.push_back(interpreter_routines[i]);
    rows.push_back(END_ROUTINE_ROW);
    set_compiled_routine_tables(rows.data(), interpreter_namespaces);
    entry_of(toplevel_routine).il_code = {RETURNT};
    EXPECT_EXIT((prepare_fatal_path(), InitBackEnd(0)), ::testing::ExitedWithCode(1),
                "no routine id for opGREATER");
}

TEST_F(DispatchTest, ARegistryRowThatIsNotTheTablesHandlerStopsStartUp) {
    // The dispatch loop calls its handlers through a table made when it was
    // compiled: a row of a handler's name that names another routine would
    // leave the registry and the loop disagreeing about what runs.
    static std::vector<compiled_routine_row> rows;
    rows.clear();
    for (int32_t i = 0; interpreter_routines[i].seq != END_ROW_SEQ; ++i) {
        compiled_routine_row row = interpreter_routines[i];
        if (std::string(row.name) == "opNOP2") row.code = routine_code(opPROFILE);
        rows.push_back(row);
    }
    rows.push_back(END_ROUTINE_ROW);
    set_compiled_routine_tables(rows.data(), interpreter_namespaces);
    entry_of(toplevel_routine).il_code = {RETURNT};
    EXPECT_EXIT((prepare_fatal_path(), InitBackEnd(0)), ::testing::ExitedWithCode(1),
                "routine opNOP2 is not the handler of opcode NOP2");
}

TEST_F(DispatchTest, TopLevelCodeOfOneReturntEndsPastItsEnd) {
    run({RETURNT});
    EXPECT_EQ(executor.code_pos, 2);
    EXPECT_EQ(executor.dispatching, 1);
    ASSERT_EQ(executor.frame_stack.size(), 1u);
    EXPECT_EQ(executor.frame_stack[0], toplevel_routine);
    EXPECT_EQ(current_routine, toplevel_routine);
}

TEST_F(DispatchTest, AReturntBeforeTheLastWordOnlyStepsOverItself) {
    symbol_t x = var("x");
    symbol_t one = integer(1);
    run({RETURNT, ASSIGN, one, x, RETURNT});
    EXPECT_INTEGER(value(x), 1);
    EXPECT_EQ(executor.code_pos, 6);
}

TEST_F(DispatchTest, MalformedCodeIsFoundBeforeAnythingRuns) {
    symbol_t x = var("x"), one = integer(1);
    symbol_t empty = begin_routine("empty", TK_PROC_NAME, 0);
    end_routine(empty, {});
    struct bad_code {
        std::vector<int32_t> code;
        const char* message;
    } cases[] = {
        {{999}, "malformed IL in _toplevel_ at position 1"},
        {{ASSIGN, one, x, ASSIGN, one}, "malformed IL in _toplevel_ at position 4"},
        {{ELSE, 4, ASSIGN, one, x, RETURNT}, "malformed IL in _toplevel_ at position 2"},  // into an operand
        {{IF, one, 9, RETURNT}, "malformed IL in _toplevel_ at position 3"},    // past the end
        {{PROC, one, RETURNT}, "malformed IL in _toplevel_ at position 1"},     // not a routine
        {{PROC, empty, RETURNT}, "malformed IL in _toplevel_ at position 1"},   // a routine without code
    };
    for (const bad_code& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT((prepare_fatal_path(), run(c.code)), ::testing::ExitedWithCode(1), c.message);
    }
    // A routine's code is checked too, also when nothing calls it.
    symbol_t r = begin_routine("r", TK_PROC_NAME, 0);
    end_routine(r, {ASSIGN, one, x, ELSE, 2});
    EXPECT_EXIT((prepare_fatal_path(), run({RETURNT})), ::testing::ExitedWithCode(1),
                "malformed IL in r at position 5");
}

// ---- out-of-line handlers --------------------------------------------------------------
// C_PROC is called out of line, and it calls the native-call layer through
// its hook: a probe there records the state the handler runs in, and can run
// a nested loop the way a call-back from native code does. C_PROC moves
// code_pos past its three words before the call.
struct probe_record {
    int32_t code_pos;
    const int32_t* code;
    symbol_t routine;
    size_t frames;
};
std::vector<probe_record> probes;
void (*during_probe)() = nullptr;

object probe_native_call(int32_t, object, object) {
    probes.push_back({executor.code_pos, executor.active_code, executor.frame_stack.back(), executor.frame_stack.size()});
    if (during_probe) during_probe();
    return 0;
}

class ProbeTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        probes.clear();
        during_probe = nullptr;
        saved_hook = call_native_routine;
        call_native_routine = probe_native_call;
    }
    void TearDown() override {
        call_native_routine = saved_hook;
        ExecTest::TearDown();
    }
    native_call_routine saved_hook = nullptr;
};

TEST_F(ProbeTest, AnOutOfLineHandlerSeesTheExactPositionCodeAndFrames) {
    symbol_t x = var("x"), y = var("y");
    symbol_t one = integer(1);
    symbol_t r = begin_routine("r", TK_PROC_NAME, 0);
    end_routine(r, {C_PROC, one, one, ASSIGN, one, x, RETURNP, r});
    run({ASSIGN, one, y, PROC, r, C_PROC, one, one, RETURNT});

    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0].code_pos, 4);  // past the C_PROC at position 1
    EXPECT_EQ(probes[0].code, entry_of(r).il_code.data());
    EXPECT_EQ(probes[0].routine, r);
    EXPECT_EQ(probes[0].frames, 4u);  // {toplevel} + base, return position, r
    EXPECT_EQ(probes[1].code_pos, 9);  // past the C_PROC at position 6
    EXPECT_EQ(probes[1].code, entry_of(toplevel_routine).il_code.data());
    EXPECT_EQ(probes[1].routine, toplevel_routine);
    EXPECT_INTEGER(value(x), 1);
}

// What a call-back does: a call-back frame, the five-word stub in a nested
// loop, and everything put back afterwards.
symbol_t stub_result = 3;
void run_call_back_stub() {
    executor.frame_stack.push_back(static_cast<object>(executor.frame_stack.size()));
    executor.frame_stack.push_back(executor.code_pos);
    executor.frame_stack.push_back(4);
    set_active_code(4);
    executor.code_pos = 1;
    do_exec();
    executor.code_pos = executor.frame_stack[executor.frame_stack.size() - 2];
    executor.frame_stack.resize(executor.frame_stack.size() - 3);
    set_active_code(executor.frame_stack.back());
    EXPECT_EQ(executor.dispatching, 1);
}

TEST_F(ProbeTest, ANestedLoopReturnsIntoTheHandlerWithTheStateAsBefore) {
    // The stub calls f(5) through routine id 0; f returns its argument + 1
    // into the stub's target, symbol 3.
    symbol_t y = var("y");
    symbol_t one = integer(1);
    symbol_t f = begin_routine("f", TK_FUNC_NAME, 1);
    symbol_t sum = temp();
    end_routine(f, {PLUS, locals[0], one, sum, RETURNF, f, sum});
    symbol_t r = begin_routine("r", TK_PROC_NAME, 0);
    end_routine(r, {C_PROC, one, one, ASSIGN, stub_result, y, RETURNP, r});
    entry_of(4).il_code = {CALL_FUNC, 1, 2, 3, CALL_BACK_RETURN};
    set_start_value(2, make_sequence({5}));
    executor.routine_id_symbols = {f};
    during_probe = run_call_back_stub;

    run({PROC, r, RETURNT});
    EXPECT_INTEGER(value(stub_result), 6);
    EXPECT_INTEGER(value(y), 6);  // r went on after the handler
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(executor.frame_stack.size(), 1u);
    EXPECT_EQ(entry_of(f).active_calls, 0);
    EXPECT_EQ(executor.code_pos, 4);
}

}  // namespace
