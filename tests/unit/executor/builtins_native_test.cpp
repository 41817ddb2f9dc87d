// c_proc and c_func: the handlers' side of a native call. A stand-in for the
// native-call layer records what it is given and, like a call-back would,
// assigns new values to the variables that hold the operands.
#include <gtest/gtest.h>

#include "executor/handler_support.h"
#include "executor/native_call_hook.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

struct seen_call {
    int calls = 0;
    int32_t is_function = -1;
    int32_t code_pos_at_call = 0;
    object routine = 0;
    int32_t arguments_length = -1;
    int32_t first_argument = 0;
    int32_t arguments_holders = 0;  // counts on the argument list when the call began
};
seen_call seen;
symbol_t clobbered_variable = 0;  // a variable the stand-in overwrites during the call
object native_result = 0;          // what the stand-in returns (one count each time)

object stand_in_native_call(int32_t is_function, object routine, object arguments) {
    ++seen.calls;
    seen.is_function = is_function;
    seen.code_pos_at_call = executor.code_pos;
    seen.routine = routine;
    seen.arguments_holders = ref_count_of(arguments);
    if (clobbered_variable) store_symbol(clobbered_variable, 0);  // as a call-back may
    // The operands are still alive: the handler holds them.
    seen.arguments_length = sequence_length(arguments);
    seen.first_argument = elements(as_sequence(arguments))[1];
    add_reference(native_result);
    return native_result;
}

class BuiltinNativeTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        saved_hook = call_native_routine;
        seen = {};
        clobbered_variable = 0;
        native_result = 0;
    }
    void TearDown() override {
        call_native_routine = saved_hook;
        ExecTest::TearDown();
    }
    native_call_routine saved_hook = nullptr;
};

TEST_F(BuiltinNativeTest, WithoutTheNativeLayerEveryRoutineNumberIsOutOfRange) {
    symbol_t args = constant(make_sequence({}));
    EXPECT_EXIT((prepare_fatal_path(), run({C_FUNC, integer(3), args, temp(), RETURNT})),
                ::testing::ExitedWithCode(1), "c_proc/c_func: bad routine number \\(3\\)");
    EXPECT_EXIT((prepare_fatal_path(), run({C_PROC, real(0.5), args, RETURNT})), ::testing::ExitedWithCode(1),
                "c_proc/c_func: bad routine number \\(0\\)");
    EXPECT_EXIT((prepare_fatal_path(), run({C_PROC, constant(make_sequence({})), args, RETURNT})),
                ::testing::ExitedWithCode(1), "c_proc/c_func: an integer was expected, not a sequence");
}

TEST_F(BuiltinNativeTest, CFuncPassesItsOperandsStepsOverItselfFirstAndStoresTheResult) {
    call_native_routine = stand_in_native_call;
    // The list is built while the program runs, so its variable is its only holder.
    symbol_t list = var("list");
    symbol_t r = integer(7), y = var("y"), a = integer(41), b = integer(42);
    clobbered_variable = list;
    native_result = make_sequence({9});
    symbol_t t = temp();
    run({CONCAT, a, b, list, ASSIGN, r, y, C_FUNC, r, list, t, RETURNT});
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.is_function, 1);
    EXPECT_EQ(seen.code_pos_at_call, 12);  // past the four words at 8
    EXPECT_EQ(seen.arguments_holders, 2);  // the variable and the handler
    EXPECT_EQ(seen.routine, 7);
    EXPECT_EQ(seen.arguments_length, 2);
    EXPECT_EQ(seen.first_argument, 41);
    EXPECT_EQ(value(t), native_result);
    EXPECT_INTEGER(value(list), 0);
    drop_reference(native_result);
}

TEST_F(BuiltinNativeTest, CProcDropsTheResult) {
    call_native_routine = stand_in_native_call;
    native_result = make_sequence({1, 2});
    symbol_t args = constant(make_sequence({5}));
    run({C_PROC, integer(0), args, C_PROC, integer(1), args, RETURNT});
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.is_function, 0);
    EXPECT_EQ(seen.code_pos_at_call, 7);
    EXPECT_EQ(ref_count_of(native_result), 1);  // the two results were let go
    drop_reference(native_result);
}

}  // namespace
