// Assignment, brace lists, PLUS1, the initialisation check, conditions,
// fused comparisons, short-circuit pairs and for loops.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/unit/executor/exec_fixture.h"

namespace {

// Each test hand-writes a short instruction list, executes it with run() and then reads the
// variables or the stopping position. Branching instructions go through falls_through(), which
// turns jump or no jump into a bool by placing an assignment to x between the instruction and its
// target. The loop tests instead assemble a complete counting loop from a table row. Addresses in
// the lists are 1-based word positions, and their targets must be the start of an instruction.
// Cases expected to fail run inside EXPECT_EXIT, so the fatal exit happens in a child process and
// the test's own state stays as it was.
class ControlTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        x = var("x");
        one = integer(1);
    }

    // Runs `instruction` (whose address operand is at index `address_at`)
    // followed by "ASSIGN one x" and RETURNT, the address naming the RETURNT.
    // True when the instruction fell through into the assignment.
    bool falls_through(std::vector<int32_t> instruction, size_t address_at) {
        int32_t length = static_cast<int32_t>(instruction.size());
        // The index address_at counts from 0 but the address stored there counts from 1. For {IF,
        // cond, 0} the length is 3, the assignment takes words 4 to 6, and the address becomes 7,
        // the RETURNT.
        instruction[address_at] = length + 4;
        instruction.insert(instruction.end(), {ASSIGN, one, x, RETURNT});
        run(instruction);
        // This relies on each run starting x as unassigned again; a 1 left by an earlier call
        // would hide a jump.
        return value(x) == 1;
    }

    symbol_t x, one;
};

// ---- assignment and brace lists --------------------------------------------------------

TEST_F(ControlTest, AssignmentSharesTheValueAndElseJumps) {
    symbol_t s = constant(make_sequence({1, 2}));
    symbol_t y = var("y");
    // ASSIGN s x; ELSE ->9 (over "ASSIGN s y"); RETURNT
    run({ASSIGN, s, x, ELSE, 9, ASSIGN, s, y, RETURNT});
    EXPECT_EQ(value(x), value(s));
    // The references are the literal's entry, its slot in the value table, and x. A copied
    // sequence would not raise the count.
    EXPECT_EQ(ref_count_of(value(s)), 3);
    EXPECT_EQ(value(y), UNASSIGNED);
}

TEST_F(ControlTest, BraceListsAreBuiltInSourceOrderFromTheirReversedWords) {
    symbol_t a = integer(10), b = real(2.5), c = constant(make_sequence({3}));
    symbol_t three = var("three"), none = var("none"), pair = var("pair");
    // The last element comes first in the words, so c, b, a makes {a, b, c}. A count of 0 is
    // followed directly by the target and gives an empty sequence.
    run({RIGHT_BRACE_N, 3, c, b, a, three, RIGHT_BRACE_N, 0, none, RIGHT_BRACE_2, b, a, pair, RETURNT});
    EXPECT_TRUE(same_value(value(three), make_sequence({10, box_double(2.5), make_sequence({3})})));
    EXPECT_TRUE(same_value(value(none), make_sequence({})));
    EXPECT_TRUE(same_value(value(pair), make_sequence({10, box_double(2.5)})));
}

TEST_F(ControlTest, ABraceListMayReplaceOneOfItsOwnElements) {
    symbol_t t = var("t", 5);
    // The target t is also the first element, so its old value has to be read before the result is
    // stored. The first instruction makes {5, 1} and the second wraps that as {{5, 1}, 1}.
    run({RIGHT_BRACE_2, one, t, t, RIGHT_BRACE_N, 2, one, t, t, RETURNT});
    EXPECT_TRUE(same_value(value(t), make_sequence({make_sequence({5, 1}), 1})));
}

TEST_F(ControlTest, PlusOneOverflowsToADoubleAndGoesIntoSequences) {
    symbol_t big = integer(MAX_INTEGER_WORD), nested = constant(make_sequence({1, make_sequence({2})}));
    symbol_t half = real(2.5), five = integer(5);
    symbol_t r1 = var("r1"), r2 = var("r2"), r3 = var("r3"), r4 = var("r4");
    // The largest integer plus one no longer fits an integer and becomes a double. For a sequence
    // the one is added at every depth, so {1, {2}} gives {2, {3}}.
    run({PLUS1, big, 0, r1, PLUS1, nested, 0, r2, PLUS1_I, five, 0, r3, PLUS1, half, 0, r4, RETURNT});
    EXPECT_DOUBLE_VALUE(value(r1), 1073741824.0);
    EXPECT_TRUE(same_value(value(r2), make_sequence({2, make_sequence({3})})));
    EXPECT_INTEGER(value(r3), 6);
    EXPECT_DOUBLE_VALUE(value(r4), 3.5);
}

// ---- the initialisation check ------------------------------------------------------------------

TEST_F(ControlTest, TheInitCheckPassesEveryValueButUnassigned) {
    // Zero and the empty sequence are ordinary values here, and twice UNASSIGNED_VALUE shows that
    // a double of similar size is not mistaken for the marker.
    for (object v : {object{0}, box_double(0.0), make_sequence({}), box_double(UNASSIGNED_VALUE * 2)}) {
        symbol_t s = var("s", v);
        run({GLOBAL_INIT_CHECK, s, PRIVATE_INIT_CHECK, s, RETURNT});
        // The two checks take words 1 to 4 and RETURNT is word 5, so stopping at 6 means that
        // neither check ended the run.
        EXPECT_EQ(executor.code_pos, 6);
    }
}

TEST_F(ControlTest, TheInitCheckFailsOnUnassignedAndOnAnEqualComputedDouble) {
    symbol_t never = var("never");
    EXPECT_EXIT((prepare_fatal_path(), run({GLOBAL_INIT_CHECK, never, RETURNT})),
                ::testing::ExitedWithCode(1), "not initialized");
    symbol_t copy = var("copy", box_double(UNASSIGNED_VALUE));  // another cell, the same number
    // Without this the next check could fail merely because the cell is the same one, and would
    // not show that the number itself is compared.
    ASSERT_NE(entry_of(copy).start_value, UNASSIGNED);
    EXPECT_EXIT((prepare_fatal_path(), run({PRIVATE_INIT_CHECK, copy, RETURNT})),
                ::testing::ExitedWithCode(1), "not initialized");
}

// ---- conditions ------------------------------------------------------------------------------------

TEST_F(ControlTest, ConditionsAreTrueWhenNotZero) {
    struct truth_case {
        object value;
        bool is_true;
    } cases[] = {
        {0, false}, {1, true}, {-3, true}, {box_double(0.0), false}, {box_double(-0.0), false},
        {box_double(0.5), true}, {box_double(std::numeric_limits<double>::quiet_NaN()), true},
    };
    for (const truth_case& c : cases) {
        SCOPED_TRACE(atom_value(c.value));
        symbol_t cond = constant(c.value);
        symbol_t result = var("result");
        // IF and WHILE jump on false and NOT_IFW jumps on true, hence the negated expectation
        // below.
        EXPECT_EQ(falls_through({IF, cond, 0}, 2), c.is_true);
        EXPECT_EQ(falls_through({WHILE, cond, 0}, 2), c.is_true);
        EXPECT_EQ(falls_through({NOT_IFW, cond, 0}, 2), !c.is_true);
        EXPECT_EQ(falls_through({SC1_AND_IF, cond, result, 0}, 3), c.is_true);
        EXPECT_EQ(falls_through({SC1_OR_IF, cond, result, 0}, 3), !c.is_true);
        EXPECT_EQ(value(result), UNASSIGNED);  // the _IF forms store nothing
        // The storing forms write the result only when they jump: SC1_AND leaves 0 and SC1_OR
        // leaves 1. The stored value is the truth value, not the operand, so 0.5 gives 1.
        EXPECT_EQ(falls_through({SC1_AND, cond, result, 0}, 3), c.is_true);
        if (!c.is_true) EXPECT_INTEGER(value(result), 0);
        EXPECT_EQ(falls_through({SC1_OR, cond, result, 0}, 3), !c.is_true);
        if (c.is_true) EXPECT_INTEGER(value(result), 1);
    }
}

TEST_F(ControlTest, TheSecondHalfOfAShortCircuitPairLeavesItsOperandItself) {
    symbol_t two = integer(2), half = real(0.5), result = var("result"), other = var("other");
    // SC1_AND 1 result ->8; SC2_AND 2 result; SC2_OR 0.5 other
    run({SC1_AND, one, result, 8, SC2_AND, two, result, SC2_OR, half, other, RETURNT});
    EXPECT_INTEGER(value(result), 2);
    EXPECT_DOUBLE_VALUE(value(other), 0.5);
}

TEST_F(ControlTest, ASequenceIsNoCondition) {
    symbol_t empty = constant(make_sequence({})), text = constant(make_sequence({'a', 'b'}));
    symbol_t result = var("result");
    // The addresses name the closing RETURNT, word 4 or 5 by instruction length. They have to be
    // valid, because malformed code is reported before anything runs and would end the test with
    // another message.
    std::vector<std::vector<int32_t>> programs = {
        {IF, empty, 4, RETURNT},           {WHILE, text, 4, RETURNT},
        {NOT_IFW, empty, 4, RETURNT},      {SC1_AND, text, result, 5, RETURNT},
        {SC1_OR, empty, result, 5, RETURNT}, {SC1_AND_IF, text, result, 5, RETURNT},
        {SC1_OR_IF, text, result, 5, RETURNT}, {SC2_OR, empty, result, RETURNT},
        {SC2_AND, text, result, RETURNT},
    };
    for (const std::vector<int32_t>& program : programs) {
        SCOPED_TRACE(opcode_names[program[0]]);
        EXPECT_EXIT((prepare_fatal_path(), run(program)), ::testing::ExitedWithCode(1),
                    "true/false condition must be an ATOM");
    }
}

TEST_F(ControlTest, FusedComparisonsCompareWholeObjects) {
    struct relation_case {
        Opcode op;
        object a, b;
        bool holds;
    } cases[] = {
        {LESS_IFW, 1, 2, true},
        {LESS_IFW_I, 2, 2, false},
        {LESSEQ_IFW, 2, 2, true},
        {GREATER_IFW, -1, -2, true},
        {GREATEREQ_IFW_I, -3, -2, false},
        {EQUALS_IFW, 2, box_double(2.0), true},
        {NOTEQ_IFW, 2, box_double(2.5), true},
        {EQUALS_IFW, make_sequence({1, 2}), make_sequence({1, 2}), true},
        {NOTEQ_IFW_I, make_sequence({1, 2}), make_sequence({1, 2}), false},
        {LESS_IFW, make_sequence({1, 2}), make_sequence({1, 3}), true},
        {LESS_IFW, 1, make_sequence({1}), true},
        {GREATER_IFW, make_sequence({1, 2}), make_sequence({1, 3}), false},
        {GREATEREQ_IFW, make_sequence({1, 2, 0}), make_sequence({1, 2}), true},
        {LESSEQ_IFW, box_double(1.5), 1, false},
    };
    for (const relation_case& c : cases) {
        SCOPED_TRACE(opcode_names[c.op]);
        symbol_t a = constant(c.a), b = constant(c.b);
        EXPECT_EQ(falls_through({c.op, a, b, 0}, 3), c.holds);
    }
}

// ---- for loops --------------------------------------------------------------------------------------

struct loop_case {
    // FOR takes these in the reverse order, step first, while the rows read like the source loop.
    object initial, limit, step;
    Opcode loop_end;
    int32_t passes;
    double last, total;  // the variable afterwards, the sum of its values
};

class ForLoopTest : public ControlTest {
protected:
    // FOR step limit initial r i ->21; count += 1; total += i; loop end ->8; RETURNT
    void run_loop(const loop_case& c) {
        symbol_t step = constant(c.step), limit = constant(c.limit), initial = constant(c.initial);
        i = var("i");
        count = var("count", 0);
        total = var("total", 0);
        // FOR fills words 1 to 7, the body starts at 8, the loop end is at 16 and RETURNT at 21. A
        // loop with no passes jumps straight to 21, and the loop end goes back to 8, so FOR is not
        // executed again.
        run({FOR, step, limit, initial, toplevel_routine, i, 21, PLUS1, count, 0, count, PLUS, total, i,
             total, c.loop_end, 8, limit, i, step, RETURNT});
    }
    symbol_t i, count, total;
};

TEST_F(ForLoopTest, LoopsRunForEveryValueUpToTheLimitAndKeepTheLastOne) {
    const double big = MAX_INTEGER_WORD;
    // The variable keeps the last value within the limit, not the one that ended the loop: 1 to 4
    // by 2 visits 1 and 3, leaves 3 and totals 4. A loop without passes leaves the initial value.
    // The rows at both ends of the integer range must stop although the next value would lie
    // outside it.
    loop_case cases[] = {
        {1, 0, 1, ENDFOR_INT_UP1, 0, 1, 0},
        {1, 3, 1, ENDFOR_INT_UP1, 3, 3, 6},
        {MAX_INTEGER_WORD - 1, MAX_INTEGER_WORD, 1, ENDFOR_INT_UP1, 2, big, 2 * big - 1},
        {MAX_INTEGER_WORD - 1, MAX_INTEGER_WORD, 1, ENDFOR_GENERAL, 2, big, 2 * big - 1},
        {MIN_INTEGER_WORD + 1, MIN_INTEGER_WORD, -1, ENDFOR_GENERAL, 2, -big - 1, -2 * big - 1},
        {1, 2, box_double(0.5), ENDFOR_GENERAL, 3, 2, 4.5},
        {3, 1, -1, ENDFOR_GENERAL, 3, 1, 6},
        {3, 1, 1, ENDFOR_GENERAL, 0, 3, 0},
        {box_double(1.5), 3, 1, ENDFOR_INT_UP1, 2, 2.5, 4},
        {1, box_double(2.5), 1, ENDFOR_GENERAL, 2, 2, 3},
        {1, 4, 2, ENDFOR_UP, 2, 3, 4},
    };
    for (const loop_case& c : cases) {
        SCOPED_TRACE(testing::Message() << atom_value(c.initial) << " to " << atom_value(c.limit)
                                        << " by " << atom_value(c.step));
        run_loop(c);
        EXPECT_INTEGER(value(count), c.passes);
        // Compared as plain numbers, since some rows leave a double in the variable or the total.
        EXPECT_EQ(number(i), c.last);
        EXPECT_EQ(number(total), c.total);
    }
}

TEST_F(ForLoopTest, TheIntegerLoopVariableStaysAnIntegerAtTheTopOfTheRange) {
    // The last two fields are not read by run_loop, so their zeros are not expectations.
    run_loop({MAX_INTEGER_WORD - 1, MAX_INTEGER_WORD, 1, ENDFOR_INT_UP1, 2, 0, 0});
    EXPECT_INTEGER(value(i), MAX_INTEGER_WORD);
}

TEST_F(ForLoopTest, TheInitialValueLimitAndIncrementMustBeAtomsInThatOrder) {
    object s = make_sequence({1});
    struct bad_loop {
        loop_case loop;
        const char* message;
    } cases[] = {
        {{s, s, s, ENDFOR_GENERAL, 0, 0, 0}, "for-loop variable is not an atom"},
        {{1, s, s, ENDFOR_GENERAL, 0, 0, 0}, "for-loop limit is not an atom"},
        {{1, 2, s, ENDFOR_GENERAL, 0, 0, 0}, "for-loop increment is not an atom"},
    };
    for (const bad_loop& c : cases) {
        EXPECT_EXIT((prepare_fatal_path(), run_loop(c.loop)), ::testing::ExitedWithCode(1), c.message);
    }
}

}  // namespace
