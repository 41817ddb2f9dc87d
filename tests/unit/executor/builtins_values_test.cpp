// The value built-ins run through the dispatch loop: append, prepend, & and
// its many-operand form, repeat, equal, compare, find, match, date, time,
// command_line, getenv, version, trace, and the instructions without effect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "executor/trace_file.h"
#include "runtime/startup.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

// Each test writes a short program of instruction words, runs it through the dispatch loop and
// reads the target symbols back with value(). Operands come from constants and variables, and
// results mostly go to fresh temps. Expected sequences are built by the test itself, compared with
// same_value and then dropped, since no symbol holds them. Fatal cases run inside EXPECT_EXIT, in
// a child process, so the exit does not end the test program. Tests that change state outliving
// their program, such as the saved arguments, the platform or the trace mode, set it again before
// they end.
class BuiltinValuesTest : public ExecTest {
protected:
    symbol_t seq(std::initializer_list<object> items) { return constant(make_sequence(items)); }
    symbol_t text(const char* s) { return constant(sequence_from_text(s)); }
    // Runs one two-operand instruction into a fresh target and returns the target.
    symbol_t binary(Opcode op, symbol_t a, symbol_t b) {
        // The symbol is returned and not its value, so the target goes on holding the result while
        // the test looks at it, and callers drop nothing.
        symbol_t t = temp();
        run({op, a, b, t, RETURNT});
        return t;
    }
};

object text_value(const char* s) { return sequence_from_text(s); }

// ---- append, prepend, & ---------------------------------------------------------------------

TEST_F(BuiltinValuesTest, AppendPrependAndConcatBuildTheirSequences) {
    struct Case {
        Opcode op;
        object a, b, expected;
    };
    // Append and prepend add their second operand as one element, so {1, 2} with {3} becomes {1,
    // 2, {3}}. CONCAT splices sequences and treats an atom as a sequence of one, so 1 & 2 is {1,
    // 2}.
    const Case cases[] = {
        {APPEND, make_sequence({1, 2}), make_sequence({3}), make_sequence({1, 2, make_sequence({3})})},
        {APPEND, make_sequence({}), box_double(1.5), make_sequence({box_double(1.5)})},
        {PREPEND, make_sequence({1, 2}), 0, make_sequence({0, 1, 2})},
        {PREPEND, make_sequence({}), make_sequence({}), make_sequence({make_sequence({})})},
        {CONCAT, make_sequence({1, 2}), 3, make_sequence({1, 2, 3})},
        {CONCAT, 0, make_sequence({1, 2}), make_sequence({0, 1, 2})},
        {CONCAT, 1, 2, make_sequence({1, 2})},
        {CONCAT, text_value("ab"), text_value("cd"), text_value("abcd")},
        {CONCAT, make_sequence({1, 2, 3}), make_sequence({}), make_sequence({1, 2, 3})},
        {CONCAT, make_sequence({}), make_sequence({}), make_sequence({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(opcode_names[c.op]);
        symbol_t t = binary(c.op, constant(c.a), constant(c.b));
        EXPECT_TRUE(same_value(value(t), c.expected));
        // The expected object belongs to the row alone, so each row can be used for one pass only.
        drop_reference(c.expected);
    }
}

TEST_F(BuiltinValuesTest, AppendingToASharedSequenceLeavesTheOtherHolderUnchanged) {
    symbol_t s = var("s", make_sequence({1, 2}));
    symbol_t keep = var("keep");
    symbol_t three = integer(3);
    // After the ASSIGN both variables hold one block. The append makes s {1, 2, 3} and the prepend
    // makes it {3, 1, 2, 3}, while keep must still read {1, 2}.
    run({ASSIGN, s, keep, APPEND, s, three, s, PREPEND, s, three, s, RETURNT});
    object expected_s = make_sequence({3, 1, 2, 3}), expected_keep = make_sequence({1, 2});
    EXPECT_TRUE(same_value(value(s), expected_s));
    EXPECT_TRUE(same_value(value(keep), expected_keep));
    // This compares the object words, so it shows that the two variables now refer to different
    // blocks.
    EXPECT_NE(value(keep), value(s));
    drop_reference(expected_s);
    drop_reference(expected_keep);
}

TEST_F(BuiltinValuesTest, ATargetThatIsAlsoAnOperandIsReadFirst) {
    // s = append(s, s); u = u & u; v = prepend(w, v)
    symbol_t s = var("s", make_sequence({1, 2}));
    symbol_t u = var("u", make_sequence({7, 8, 9}));
    symbol_t w = var("w", make_sequence({5}));
    symbol_t v = var("v", make_sequence({6}));
    // Each target is also an operand, so storing before reading would lose the old value. PREPEND
    // takes the sequence first and the item second: with w = {5} and v = {6} the result is {{6},
    // 5}.
    run({APPEND, s, s, s, CONCAT, u, u, u, PREPEND, w, v, v, RETURNT});
    object es = make_sequence({1, 2, make_sequence({1, 2})});
    object eu = make_sequence({7, 8, 9, 7, 8, 9});
    object ev = make_sequence({make_sequence({6}), 5});
    EXPECT_TRUE(same_value(value(s), es));
    EXPECT_TRUE(same_value(value(u), eu));
    EXPECT_TRUE(same_value(value(v), ev));
    for (object x : {es, eu, ev}) drop_reference(x);
}

TEST_F(BuiltinValuesTest, AppendsInALoopGrowTheOneBlockInPlace) {
    // s = {}; for i = 1 to 100: s = append(s, i)
    symbol_t s = var("s", make_sequence({}));
    symbol_t i = var("i");
    symbol_t one = integer(1), hundred = integer(100);
    // Jump words are positions in the code, counted from 1: FOR leaves to 17 and ENDFOR_INT_UP1
    // goes back to 8. A word added or removed before either place means changing these numbers and
    // the position comments with them.
    run({/* 1 */ FOR, one, hundred, one, toplevel_routine, i, 17,
         /* 8 */ APPEND, s, i, s,
         /* 12 */ ENDFOR_INT_UP1, 8, hundred, i, one,
         /* 17 */ RETURNT});
    ASSERT_TRUE(is_sequence(value(s)));
    const sequence_block* b = as_sequence(value(s));
    ASSERT_EQ(b->length, 100);
    // Elements are numbered from 1, so the value appended in pass k stands at index k.
    for (int32_t k = 1; k <= 100; ++k) EXPECT_EQ(elements(b)[k], k);
    // The variable must be the only holder after a hundred appends; a count left behind by one of
    // them would show here.
    EXPECT_EQ(b->ref_count, 1);
}

TEST_F(BuiltinValuesTest, AppendOrPrependToAnAtomIsAClearError) {
    symbol_t five = integer(5), one = integer(1);
    // The expected message is a regular expression, which is why its parentheses are escaped.
    EXPECT_EXIT((prepare_fatal_path(), binary(APPEND, five, one)), ::testing::ExitedWithCode(1),
                "first argument of append\\(\\) must be a sequence");
    EXPECT_EXIT((prepare_fatal_path(), binary(PREPEND, real(2.5), one)), ::testing::ExitedWithCode(1),
                "first argument of prepend\\(\\) must be a sequence");
}

TEST_F(BuiltinValuesTest, ConcatNJoinsItsOperandsInSourceOrder) {
    // The words list the operands last first: a & b & c & d is CONCAT_N 4, d, c, b, a.
    symbol_t a = text("a"), b = text("b"), c = text("c"), d = text("d");
    symbol_t t = temp();
    run({CONCAT_N, 4, d, c, b, a, t, RETURNT});
    object expected = text_value("abcd");
    EXPECT_TRUE(same_value(value(t), expected));
    drop_reference(expected);

    // 1 & {2} & 3
    symbol_t x = integer(1), y = seq({2}), z = integer(3);
    symbol_t u = temp();
    // Atoms and sequences may be mixed: each atom gives one element and {2} gives its own element,
    // so the result is flat.
    run({CONCAT_N, 3, z, y, x, u, RETURNT});
    expected = make_sequence({1, 2, 3});
    EXPECT_TRUE(same_value(value(u), expected));
    drop_reference(expected);
}

TEST_F(BuiltinValuesTest, ConcatNWithManyOperandsAndTheTargetAmongThem) {
    // s = s & 1 & 2 & ... & 19 (20 operands, more than fit the handler's small array)
    symbol_t s = var("s", make_sequence({0}));
    std::vector<int32_t> code = {CONCAT_N, 20};
    // The loop counts down because the operands are listed last first: 19 is pushed first and 1
    // last, followed by s as the leftmost operand.
    for (int32_t k = 19; k >= 1; --k) code.push_back(integer(k));
    code.push_back(s);  // the first operand
    code.push_back(s);  // the target
    code.push_back(RETURNT);
    run(code);
    ASSERT_TRUE(is_sequence(value(s)));
    const sequence_block* r = as_sequence(value(s));
    ASSERT_EQ(r->length, 20);
    // The old s gave the single element 0, so the value k lands at index k + 1, up to 19 at index
    // 20.
    for (int32_t k = 0; k < 20; ++k) EXPECT_EQ(elements(r)[k + 1], k);
    EXPECT_EQ(r->ref_count, 1);
}

TEST_F(BuiltinValuesTest, RepeatMakesCopiesAndChecksItsCount) {
    // A fractional count is truncated, so 2.9 gives two copies.
    symbol_t t = binary(REPEAT, seq({1}), real(2.9));
    object expected = make_sequence({make_sequence({1}), make_sequence({1})});
    EXPECT_TRUE(same_value(value(t), expected));
    drop_reference(expected);
    EXPECT_EQ(sequence_length(value(binary(REPEAT, integer(0), integer(0)))), 0);
    // Truncation would turn -0.5 into 0, a valid count, so the refusal has to look at the sign of
    // the value before it is truncated.
    EXPECT_EXIT((prepare_fatal_path(), binary(REPEAT, integer(1), real(-0.5))), ::testing::ExitedWithCode(1),
                "repetition count must not be negative");
    EXPECT_EXIT((prepare_fatal_path(), binary(REPEAT, integer(1), seq({}))), ::testing::ExitedWithCode(1),
                "repetition count must be an atom");
}

// ---- comparison and search ---------------------------------------------------------------------

TEST_F(BuiltinValuesTest, EqualAndCompareTakeWholeObjects) {
    struct Case {
        object a, b;
        int32_t equal, compare;
    };
    // Number values count, not their representation, so 1 equals 1.0. An atom sorts before a
    // sequence, even an empty one. Sequences are decided by the first differing element, so {2} is
    // above {1, 9} though shorter; when one is a prefix of the other, the shorter is less.
    const Case cases[] = {
        {1, 1, 1, 0},
        {1, 2, 0, -1},
        {-5, -7, 0, 1},
        {1, box_double(1.0), 1, 0},
        {box_double(2.5), box_double(2.5), 1, 0},
        {make_sequence({1, 2}), make_sequence({1, 2}), 1, 0},
        {1, make_sequence({}), 0, -1},
        {make_sequence({}), 0, 0, 1},
        {make_sequence({1, 2}), make_sequence({1, 2, 0}), 0, -1},
        {make_sequence({2}), make_sequence({1, 9}), 0, 1},
        {text_value("abc"), text_value("abd"), 0, -1},
    };
    for (const Case& c : cases) {
        symbol_t a = constant(c.a), b = constant(c.b);
        symbol_t e = temp(), k = temp();
        // Both instructions read the same operands in one run, so the first must leave them intact
        // for the second.
        run({EQUAL, a, b, e, COMPARE, a, b, k, RETURNT});
        EXPECT_INTEGER(value(e), c.equal);
        EXPECT_INTEGER(value(k), c.compare);
    }
    // One sequence against itself: the same object word.
    symbol_t s = seq({1, 2});
    EXPECT_INTEGER(value(binary(EQUAL, s, s)), 1);
}

TEST_F(BuiltinValuesTest, FindAndMatchSearchTheSecondArgument) {
    // Positions count from 1 and 0 means not found. The double 2.0 finds the integer 2, and the
    // next case shows the same equality inside nested sequences.
    EXPECT_INTEGER(value(binary(FIND, real(2.0), seq({1, 2}))), 2);
    EXPECT_INTEGER(value(binary(FIND, seq({1}), constant(make_sequence({make_sequence({box_double(1.0)})})))), 1);
    EXPECT_INTEGER(value(binary(FIND, integer(3), seq({}))), 0);
    EXPECT_INTEGER(value(binary(MATCH, seq({2, 3}), seq({1, 2, 3}))), 2);
    // A pattern longer than the sequence searched is simply not found, whereas an empty pattern is
    // fatal, as the last case here shows.
    EXPECT_INTEGER(value(binary(MATCH, seq({1, 2, 3, 4}), seq({1, 2, 3}))), 0);
    EXPECT_EXIT((prepare_fatal_path(), binary(FIND, integer(1), integer(2))), ::testing::ExitedWithCode(1),
                "second argument of find\\(\\) must be a sequence");
    EXPECT_EXIT((prepare_fatal_path(), binary(MATCH, seq({}), seq({1}))), ::testing::ExitedWithCode(1),
                "first argument of match\\(\\) must be a non-empty sequence");
}

// ---- time, command line, environment, version ----------------------------------------------------

TEST_F(BuiltinValuesTest, TimeIsAlwaysADoubleAndDateHasEightFields) {
    symbol_t t = temp(), d = temp();
    run({TIME, t, DATE, d, RETURNT});
    ASSERT_TRUE(is_double(value(t)));
    EXPECT_GE(double_value(value(t)), 0.0);
    ASSERT_TRUE(is_sequence(value(d)));
    const sequence_block* date = as_sequence(value(d));
    ASSERT_EQ(date->length, 8);
    // The elements start at index 1, so f[1] is the first of the eight fields.
    const object* f = elements(date);
    EXPECT_GE(f[1], 100);  // years since 1900
    EXPECT_TRUE(f[2] >= 1 && f[2] <= 12);
    EXPECT_TRUE(f[7] >= 1 && f[7] <= 7);
    EXPECT_TRUE(f[8] >= 1 && f[8] <= 366);
}

TEST_F(BuiltinValuesTest, CommandLineDropsTheSecondCopyOfTheInterpreterPath) {
    // The saved command line is global and is put back at the end, because the argv vectors handed
    // over below die with each pass of the loop.
    char** saved = saved_args;
    int32_t saved_count = saved_arg_count;
    struct Case {
        std::vector<const char*> argv;  // as the entry got it
        std::vector<const char*> expected;
    };
    // With a program name after the path, the list comes back as given. The path alone comes back
    // twice, giving a length of 2.
    const Case cases[] = {
        {{"/bin/qvw", "prog.qvw", "one", "two"}, {"/bin/qvw", "prog.qvw", "one", "two"}},
        {{"/bin/qvw", "prog.qvw"}, {"/bin/qvw", "prog.qvw"}},
        {{"/bin/qvw"}, {"/bin/qvw", "/bin/qvw"}},  // started from the prompt: kept as it is
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
        save_command_line(static_cast<int32_t>(argv.size()), argv.data());
        symbol_t t = temp();
        run({COMMAND_LINE, t, RETURNT});
        ASSERT_TRUE(is_sequence(value(t)));
        const sequence_block* r = as_sequence(value(t));
        ASSERT_EQ(r->length, static_cast<int32_t>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            object e = text_value(c.expected[i]);
            EXPECT_TRUE(same_value(elements(r)[i + 1], e)) << i;
            // A count of 1 means the result sequence is the only holder of each text.
            EXPECT_EQ(ref_count_of(elements(r)[i + 1]), 1);
            drop_reference(e);
        }
    }
    saved_args = saved;
    saved_arg_count = saved_count;
}

TEST_F(BuiltinValuesTest, GetenvGivesTheTextOrMinusOne) {
    setenv("TV_BUILTINS_TEST_VAR", "some value", 1);
    // Clearing the name makes the second lookup fail whatever environment the tests are started
    // in.
    unsetenv("TV_BUILTINS_TEST_UNSET");
    symbol_t set = text("TV_BUILTINS_TEST_VAR"), unset = text("TV_BUILTINS_TEST_UNSET");
    symbol_t a = temp(), b = temp();
    run({GETENV, set, a, GETENV, unset, b, RETURNT});
    object expected = text_value("some value");
    EXPECT_TRUE(same_value(value(a), expected));
    drop_reference(expected);
    // The atom -1 cannot be confused with a variable's text, which is a sequence even when empty.
    EXPECT_INTEGER(value(b), -1);
    EXPECT_EXIT((prepare_fatal_path(), run({GETENV, integer(1), temp(), RETURNT})), ::testing::ExitedWithCode(1),
                "argument to getenv must be a sequence");
}

TEST_F(BuiltinValuesTest, VersionNamesThePlatformOfTheBuild) {
    // Only the second element depends on the platform: 2 for windows and 1 for dos.
    for (Build build : {Build::windows, Build::dos}) {
        set_platform(build);
        symbol_t t = temp();
        run({VERSION, t, RETURNT});
        object expected =
            make_sequence({1, build == Build::windows ? 2 : 1, 2, 5, 3, text_value("2.5 official")});
        EXPECT_TRUE(same_value(value(t), expected));
        drop_reference(expected);
    }
    // The loop ends with dos in force, and that setting would carry over into later tests of the
    // same process.
    set_platform(Build::windows);
}

// ---- trace and the instructions without effect ------------------------------------------------------

TEST_F(BuiltinValuesTest, TraceSetsTheModeTruncatedTowardZero) {
    struct Case {
        object arg;
        int32_t mode;
    };
    // The row with -2.7 tells truncation from rounding down, which would give -3.
    const Case cases[] = {{box_double(1.9), 1}, {box_double(-2.7), -2}, {3, 3}, {0, 0}};
    for (const Case& c : cases) {
        // No row expects 99, so a handler that stored nothing would fail, even in the row that
        // expects 0.
        executor.trace_mode = 99;
        run({TRACE, constant(c.arg), RETURNT});
        EXPECT_EQ(executor.trace_mode, c.mode);
    }
    EXPECT_EXIT((prepare_fatal_path(), run({TRACE, seq({1}), RETURNT})), ::testing::ExitedWithCode(1),
                "an integer was expected, not a sequence");
    executor.trace_mode = 0;
}

TEST_F(BuiltinValuesTest, InstructionsWithoutEffectStepOverTheirWords) {
    // Every one of them in a row, then an assignment that shows the run got there.
    symbol_t g = var("g"), x = var("x"), t = temp(), one = integer(1);
    // A handler that stepped over too few or too many words would make the loop take an operand
    // for an opcode or skip an instruction, and the run would not reach the final ASSIGN in order.
    run({PROFILE, one, DISPLAY_VAR, x, ERASE_SYMBOL, x, ERASE_PRIVATE_NAMES, toplevel_routine,
         UPDATE_GLOBALS, NOP2, 0, NOP1, 0, NOPWHILE, 0, END_PARAM_CHECK, 0, PLATFORM, 0, SC2_NULL, 0,
         ASSIGN_SUBS2, 0, SPACE_USED, t, ASSIGN, one, g, RETURNT});
    EXPECT_INTEGER(value(g), 1);
    EXPECT_EQ(value(t), UNASSIGNED);  // SPACE_USED writes nothing
    // No instruction here may store into x, although two of them name it as their operand.
    EXPECT_EQ(value(x), UNASSIGNED);
}

TEST_F(BuiltinValuesTest, PositionOffTheScreenIsFatal) {
    EXPECT_EXIT((prepare_fatal_path(), run({POSITION, integer(0), integer(1), RETURNT})),
                ::testing::ExitedWithCode(1), "attempt to move cursor off the screen to line 0, column 1");
    EXPECT_EXIT((prepare_fatal_path(), run({POSITION, integer(1), seq({}), RETURNT})),
                ::testing::ExitedWithCode(1), "an integer was expected, not a sequence");
}

}  // namespace
