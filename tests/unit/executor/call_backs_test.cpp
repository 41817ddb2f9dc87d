// Call-backs from the executor's side: call_back's records and thunk requests,
// and machine_callback running a routine of the program on top of the
// current frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "executor/call_backs.h"
#include "executor/run_errors.h"
#include "runtime/memory_ops.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

struct thunk_request {
    int32_t number;
    int32_t arg_count;
    bool has_stub;
};
std::vector<thunk_request> requests;

// The answer is predictable, 1001 for call-back 1, so a test can tell which thunk reached which
// variable. The is_atom check comes first so that atom_value is asked of atoms only.
object stand_in_thunk_maker(int32_t number, int32_t arg_count, object stub) {
    requests.push_back({number, arg_count, is_atom(stub) && atom_value(stub) != 0});
    return 1000 + number;
}

class CallBackTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        // The pseudo routine calls a routine by id with an argument sequence, leaves the result in
        // a temp, and then ends the call-back's run with CALL_BACK_RETURN.
        entry_of(CALLBACK_PSEUDO_ROUTINE).il_code = {CALL_FUNC, CALLBACK_ID_TEMP, CALLBACK_ARGS_TEMP,
                                                     CALLBACK_RESULT_TEMP, CALL_BACK_RETURN};
        saved_maker = make_call_back_thunk;
        make_call_back_thunk = stand_in_thunk_maker;
        requests.clear();
    }
    void TearDown() override {
        make_call_back_thunk = saved_maker;
        ExecTest::TearDown();
    }
    // A function of two parameters that gives {p1, p2}.
    symbol_t pair_function() {
        symbol_t f = begin_routine("f", TK_FUNC_NAME, 2);
        symbol_t t = temp();
        // RIGHT_BRACE_2 lists its elements last first, so naming locals[1] before locals[0] gives
        // {p1, p2}.
        end_routine(f, {RIGHT_BRACE_2, locals[1], locals[0], t, RETURNF, f, t});
        return f;
    }
    call_back_thunk_maker saved_maker = nullptr;
};

TEST_F(CallBackTest, EachCallBackGetsANumberARecordAndAThunkOverAStubOfMachineCallback) {
    symbol_t f = pair_function();
    symbol_t g = begin_routine("g", TK_PROC_NAME, 0);
    end_routine(g, {RETURNP, g});
    // A routine id is an index into this list from 0: f is 0 and g is 1.
    executor.routine_id_symbols = {f, g};
    symbol_t op = integer(52), a = var("a"), b = var("b"), c = var("c");
    // The id can be an atom or the second element of a {'+', id} pair, and 1.9 is truncated to 1.
    // The last two requests therefore both name g.
    run({MACHINE_FUNC, op, integer(0), a,                                            //
         MACHINE_FUNC, op, constant(make_sequence({'+', 1})), b,                     //
         MACHINE_FUNC, op, real(1.9), c, RETURNT});
    EXPECT_INTEGER(value(a), 1001);
    EXPECT_INTEGER(value(b), 1002);
    EXPECT_INTEGER(value(c), 1003);
    ASSERT_EQ(requests.size(), 3u);
    const int32_t counts[] = {2, 0, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].number, static_cast<int32_t>(i) + 1);
        EXPECT_EQ(requests[i].arg_count, counts[i]);
        EXPECT_TRUE(requests[i].has_stub);
    }
    // Numbers start at 1 and table indexes at 0, so call-back 3 is at index 2. Asking twice for g
    // makes two records.
    ASSERT_EQ(executor.callback_table.size(), 3u);
    EXPECT_EQ(executor.callback_table[0].routine, f);
    EXPECT_EQ(executor.callback_table[2].routine, g);
    EXPECT_EQ(executor.callback_table[2].id, 1);
}

TEST_F(CallBackTest, AnIdThatWasNotGivenIsFatal) {
    executor.routine_id_symbols = {pair_function()};
    // Only id 0 exists, so 1 is just past the end and -1 lies below it. The pair forms fail too:
    // {'+'} has no id and {'+', 1} names the missing one.
    for (object x : {object{1}, object{-1}, make_sequence({'+'}), make_sequence({'+', 1})}) {
        symbol_t arg = constant(x);
        EXPECT_EXIT(
            {
                prepare_fatal_path();
                // The report goes to a scratch file, not into the working directory.
                object report = sequence_from_text((::testing::TempDir() + "call_backs_test.err").c_str());
                set_error_report_name(report);
                drop_reference(report);
                run({MACHINE_FUNC, integer(52), arg, temp(), RETURNT});
            },
            ::testing::ExitedWithCode(1), "Invalid routine id");
    }
    EXPECT_TRUE(requests.empty());
}

TEST_F(CallBackTest, MachineCallbackRunsTheRoutineWithItsWordsAndPutsTheStateBack) {
    symbol_t f = pair_function();
    executor.routine_id_symbols = {f};
    symbol_t x = var("x");
    run({MACHINE_FUNC, integer(52), integer(0), x, RETURNT});
    ASSERT_EQ(executor.callback_table.size(), 1u);

    // As the run-time's entry calls it: the number, and the address of the words.
    object block = allocate_memory(8);
    // Two words of 4 bytes fill the 8-byte block, one for each parameter of f. They are read as
    // unsigned, so 0xFFFFFFFF arrives as 4294967295.0 and not as -1.
    const uint32_t words[] = {3, 0xFFFFFFFF};
    std::memcpy(reinterpret_cast<void*>(object_to_address("test", block)), words, sizeof words);
    // These are taken after the first run has ended, and the call-back must bring back the same
    // code, position and frame depth.
    const int32_t* code_before = executor.active_code;
    const int32_t pos_before = executor.code_pos;
    const size_t frames_before = executor.frame_stack.size();
    // Number 1 selects the record at index 0, made by the run above.
    object result = machine_callback(1, block);
    object expected = make_sequence({3, box_double(4294967295.0)});
    EXPECT_TRUE(same_value(result, expected));
    drop_reference(expected);
    EXPECT_EQ(executor.active_code, code_before);
    EXPECT_EQ(executor.code_pos, pos_before);
    EXPECT_EQ(executor.frame_stack.size(), frames_before);
    // A count still above zero would mean that f's call was never closed.
    EXPECT_EQ(entry_of(f).active_calls, 0);
    drop_reference(result);
    // Freeing the memory and dropping the object that holds its address are separate steps;
    // free_memory also returns an object, which is dropped here.
    drop_reference(free_memory(block));
    drop_reference(block);
}

}  // namespace
