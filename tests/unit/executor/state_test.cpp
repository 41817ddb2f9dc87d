// The executor's state as one object: a fresh start lets go of everything a
// run left behind, so that the next run starts from the start values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "executor/state.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

namespace fs = std::filesystem;

class StateTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        dir = fs::path(::testing::TempDir()) / ("state_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        old_dir = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        ExecTest::TearDown();
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }
    fs::path dir, old_dir;
};

TEST_F(StateTest, AFreshStartLetsGoOfWhatARunLeft) {
    // A run that leaves a sequence in a variable, routine and variable ids,
    // tracing on, a crash message and a report name.
    object list = make_sequence({1, 2});
    symbol_t x = var("x"), source = constant(list);
    object text = sequence_from_text("crashed");
    symbol_t message = constant(text);
    object name = sequence_from_text("mine.err");
    symbol_t report = constant(name);
    symbol_t f = begin_routine("f", TK_PROC_NAME, 0);
    end_routine(f, {RETURNP, f});
    symbol_t f_name = constant(sequence_from_text("f")), x_name = constant(sequence_from_text("x"));
    symbol_t id = temp(), vid = temp();
    symbol_t count = symbol_table.size();
    run({ASSIGN, source, x,
         ROUTINE_ID, toplevel_routine, count, f_name, 1, id,
         VARIABLE_ID, toplevel_routine, count, x_name, 1, vid,
         TRACE, integer(1),
         MACHINE_PROC, integer(37), message,
         MACHINE_PROC, integer(57), report,
         RETURNT});
    ASSERT_EQ(ref_count_of(list), 3);  // the entry's, the literal's slot, x's slot
    ASSERT_EQ(executor.routine_id_symbols.size(), 1u);
    ASSERT_EQ(executor.variable_id_symbols.size(), 1u);
    ASSERT_EQ(executor.trace_mode, 1);
    ASSERT_EQ(executor.custom_crash_text, text);
    ASSERT_EQ(executor.err_report_name, name);
    const int32_t text_holders = ref_count_of(text), name_holders = ref_count_of(name);

    reset_executor();
    EXPECT_EQ(ref_count_of(list), 1);  // the entry's own
    EXPECT_EQ(ref_count_of(text), text_holders - 2);  // its slot and the crash text
    EXPECT_EQ(ref_count_of(name), name_holders - 2);  // its slot and the report name
    EXPECT_TRUE(executor.symbol_values.empty());
    EXPECT_TRUE(executor.frame_stack.empty());
    EXPECT_TRUE(executor.routine_frames.empty());
    EXPECT_TRUE(executor.routine_frame_index.empty());
    EXPECT_TRUE(executor.routine_id_symbols.empty());
    EXPECT_TRUE(executor.variable_id_symbols.empty());
    EXPECT_EQ(executor.trace_mode, 0);
    EXPECT_EQ(executor.ctrace_stream, nullptr);
    EXPECT_EQ(executor.custom_crash_text, 0);
    EXPECT_EQ(executor.err_report_name, 0);
    EXPECT_EQ(executor.err_report_file, -1);
    EXPECT_EQ(executor.active_code, nullptr);
    EXPECT_EQ(executor.dispatching, 1);
    for (int32_t k = 0; k <= OPCODE_COUNT; ++k) EXPECT_EQ(executor.op_handler_ids[k], NO_HANDLER_ID) << k;

    // The next run starts from the start values.
    run({RETURNT});
    EXPECT_EQ(value(x), UNASSIGNED);
    EXPECT_EQ(ref_count_of(list), 2);
}

TEST_F(StateTest, AFreshStartClosesTheTraceFile) {
    run({TRACE, integer(1), STARTLINE, 1, RETURNT});
    ASSERT_NE(executor.ctrace_stream, nullptr);
    reset_executor();
    EXPECT_EQ(executor.ctrace_stream, nullptr);
    // The file was written out when it was closed.
    EXPECT_GT(fs::file_size(dir / "ctrace.out"), 0u);
}

// ---- growth with a cap ----------------------------------------------------------------------
using GrowthCapTest = ExecTest;

TEST_F(GrowthCapTest, AWordStackGrowsUpToItsCapAndNoFurther) {
    word_stack words(1000);
    for (object k = 0; k < 1000; ++k) words.push_back(k);
    words.truncate(0);
    words.reserve(1000);
    EXPECT_EQ(words.room(), 1000u);
    words.resize(1000);
    EXPECT_EQ(words.room(), 0u);
    EXPECT_EXIT((prepare_fatal_path(), words.push_back(0)), ::testing::ExitedWithCode(1),
                "Your program has run out of memory");
    EXPECT_EXIT((prepare_fatal_path(), words.truncate(10), words.extend(991)), ::testing::ExitedWithCode(1),
                "Your program has run out of memory");
}

TEST_F(GrowthCapTest, ARecursionWithoutEndRunsOutOfMemory) {
    // procedure p(): p() -- and through call_proc on its own id
    symbol_t p = begin_routine("p", TK_PROC_NAME, 0);
    end_routine(p, {PROC, p, RETURNP, p});
    EXPECT_EXIT((prepare_fatal_path(), run({PROC, p, RETURNT})), ::testing::ExitedWithCode(1),
                "Your program has run out of memory");
    symbol_t q = begin_routine("q", TK_PROC_NAME, 0);
    symbol_t id = integer(1), none = constant(make_sequence({}));
    end_routine(q, {CALL_PROC, id, none, RETURNP, q});
    executor.routine_id_symbols = {p, q};
    EXPECT_EXIT((prepare_fatal_path(), run({PROC, q, RETURNT})), ::testing::ExitedWithCode(1),
                "Your program has run out of memory");
}

TEST_F(GrowthCapTest, CrashRoutinesWithoutEndRunOutOfMemory) {
    // for i = 1 to 2^21 do crash_routine(id) end for
    symbol_t p = begin_routine("p", TK_FUNC_NAME, 1);
    end_routine(p, {RETURNF, p, locals[0]});
    executor.routine_id_symbols = {p};
    symbol_t one = integer(1), many = integer(1 << 21), op66 = integer(66), id = integer(0), i = var("i");
    EXPECT_EXIT((prepare_fatal_path(), run({/* 1 */ FOR_I, one, many, one, toplevel_routine, i, 16,
                                            /* 8 */ MACHINE_PROC, op66, id,
                                            /* 11 */ ENDFOR_INT_UP1, 8, many, i, one,
                                            /* 16 */ RETURNT})),
                ::testing::ExitedWithCode(1), "Your program has run out of memory");
}

}  // namespace
