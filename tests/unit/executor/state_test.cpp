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

}  // namespace
