// Arithmetic, comparison, logical and bitwise operators, the mathematical
// built-ins, the division-by-two forms, the type tests and the type checks:
// the inline rules for integers and the table path for everything else.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "executor/arith_handlers.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

// An expected atom: an integer word or a double.
struct atom_spec {
    // Kept apart from the value because 2 and 2.0 are equal as numbers, while the tests must tell
    // an integer word from a boxed double.
    bool is_double;
    // A double holds every 32-bit integer exactly, so one field serves both kinds.
    double value;
};
constexpr atom_spec I(double v) { return {false, v}; }
constexpr atom_spec D(double v) { return {true, v}; }

object make_atom(atom_spec a) {
    // An integer is its own object word and needs no cell; a double gets a counted cell, even when
    // its value is whole.
    return a.is_double ? box_double(a.value) : static_cast<object>(a.value);
}

class ArithTest : public ExecTest {
protected:
    // The result of "op a b t" (or "op a t", or "op a 0 t" for the
    // division-by-two forms), with the operands as literals.
    object binary(Opcode op, object a, object b) {
        // A literal takes over one count of its operand. A caller that passes the same counted
        // object again in this process must add counts first.
        symbol_t sa = constant(a), sb = constant(b), t = var("t");
        run({op, sa, sb, t, RETURNT});
        return value(t);
    }
    object unary(Opcode op, object a) {
        symbol_t sa = constant(a), t = var("t");
        // The division-by-two forms keep the word of a second operand, so a filler 0 stands there
        // and the target stays at the fourth word.
        if (op == DIV2 || op == FLOOR_DIV2)
            run({op, sa, 0, t, RETURNT});
        else
            run({op, sa, t, RETURNT});
        return value(t);
    }
    static void expect_atom(object got, atom_spec want) {
        ASSERT_TRUE(is_atom(got));
        // The kind is compared before the value, because atom_value turns both kinds into a
        // double. Equality also takes -0.0 for 0.0, so a test that cares about the sign must check
        // it separately.
        EXPECT_EQ(is_double(got), want.is_double);
        EXPECT_EQ(atom_value(got), want.value);
    }
};

TEST_F(ArithTest, TwoOperandsFollowTheInlineRulesForIntegersAndTheTableForAtoms) {
    // The integer range is -1073741824 to 1073741823. MAX + 1 and MIN - 1 are the nearest results
    // that have to become doubles.
    constexpr double MAX = MAX_INTEGER_WORD, MIN = MIN_INTEGER_WORD;
    // The kind of a result depends on the path taken as well as on its size. Multiplication is not
    // symmetric here: 16384 * 2 gives the integer 32768, but 2 * 16384 gives the double 32768.0.
    // In the same way 2 to the power 29 is an integer, while 3 to the power 5 is the double 243.0.
    struct binary_case {
        Opcode op;
        // Floor division rounds down: -7 / 2 is -3.5 and gives -4. The remainder takes the sign of
        // the dividend, so -7 and 2 give -1, and 7 and -2 give 1. XOR is logical: 5 and 3 are both
        // true and give 0. The bitwise forms work on 32 bits, so 4294967295.0 acts as all ones and
        // leaves 255.
        atom_spec a, b, result;
    } cases[] = {
        {PLUS, I(MAX), I(1), D(1073741824.0)},
        {PLUS_I, I(3), I(4), I(7)},
        {PLUS_I, I(1), D(0.5), D(1.5)},  // the _I forms take the plain rows
        {MINUS_I, D(2.5), I(1), D(1.5)},
        {MINUS, I(MIN), I(1), D(-1073741825.0)},
        {MINUS_I, I(MIN), I(1), D(-1073741825.0)},
        {PLUS, I(1), D(0.5), D(1.5)},
        {PLUS, D(1.0), D(2.0), D(3.0)},  // a double result is never narrowed
        {MULTIPLY, I(32767), I(16383), I(536821761)},
        {MULTIPLY, I(-32768), I(-16383), I(536838144)},
        {MULTIPLY, I(16384), I(2), I(32768)},
        {MULTIPLY, I(2), I(100000), D(200000)},
        {MULTIPLY, I(2), I(16384), D(32768)},
        {MULTIPLY, I(32768), I(2), D(65536)},
        {MULTIPLY, D(1.5), I(2), D(3.0)},
        {DIVIDE, I(7), I(2), D(3.5)},
        {DIVIDE, I(6), I(3), I(2)},
        {DIVIDE, I(-7), I(2), D(-3.5)},
        {DIVIDE, I(MIN), I(-1), D(1073741824.0)},
        {DIVIDE, D(1.0), I(4), D(0.25)},
        {FLOOR_DIV, I(7), I(2), I(3)},
        {FLOOR_DIV, I(-7), I(2), I(-4)},
        {FLOOR_DIV, I(7), I(-2), I(-4)},
        {FLOOR_DIV, I(-8), I(2), I(-4)},
        {FLOOR_DIV, I(MIN), I(2), D(-536870912.0)},
        {FLOOR_DIV, I(MIN), I(-1), D(1073741824.0)},
        {FLOOR_DIV, D(7.5), I(2), D(3.0)},
        {FLOOR_DIV, D(6.0), I(2), D(3.0)},
        {REMAINDER, I(-7), I(2), I(-1)},
        {REMAINDER, I(7), I(-2), I(1)},
        {REMAINDER, D(7.5), I(2), D(1.5)},
        {POWER, I(2), I(29), I(536870912)},
        {POWER, I(2), I(30), D(1073741824.0)},
        {POWER, I(3), I(5), D(243.0)},
        {AND, I(5), I(0), I(0)},
        {OR, I(5), I(0), I(1)},
        {XOR, I(5), I(3), I(0)},
        {XOR, I(5), I(0), I(1)},
        {AND, D(0.5), I(2), I(1)},
        {AND_BITS, I(-1), I(255), I(255)},
        {OR_BITS, I(MIN), I(1), I(MIN + 1)},
        {XOR_BITS, I(-1), I(MAX), I(MIN)},
        {AND_BITS, D(4294967295.0), I(255), I(255)},
        {LESS, I(1), I(2), I(1)},
        {GREATER, I(1), I(2), I(0)},
        {EQUALS, I(2), D(2.0), I(1)},
        {NOTEQ, I(2), D(2.0), I(0)},
        {LESSEQ, D(2.5), I(2), I(0)},
        {GREATEREQ, I(MIN), I(MIN), I(1)},
    };
    for (const binary_case& c : cases) {
        SCOPED_TRACE(testing::Message() << opcode_names[c.op] << " " << c.a.value << " " << c.b.value);
        // The operands are built anew for each row, so no count has to be shared between rows.
        expect_atom(binary(c.op, make_atom(c.a), make_atom(c.b)), c.result);
    }
}

TEST_F(ArithTest, OneOperandAndTheDivisionsByTwo) {
    // Negating the smallest integer, or taking its absolute value, gives 1073741824, one past the
    // range, hence a double. DIV2 yields an integer just for an even integer: 8 gives 4, 7 gives
    // 3.5. FLOOR_DIV2 rounds down, so -5 gives -2.5 and then -3. A double operand keeps a double
    // result, as 9.0 gives 4.0. RAND is testable with 1, where a single answer is possible.
    struct unary_case {
        Opcode op;
        atom_spec a, result;
    } cases[] = {
        {UMINUS, I(MIN_INTEGER_WORD), D(1073741824.0)},
        {UMINUS, I(5), I(-5)},
        {UMINUS, D(2.5), D(-2.5)},
        {NOT, I(0), I(1)},
        {NOT, I(3), I(0)},
        {NOT, D(0.0), I(1)},
        {SQRT, I(16), D(4.0)},
        {FLOOR, I(-3), I(-3)},
        {FLOOR, D(-2.5), D(-3.0)},
        {NOT_BITS, I(0), I(-1)},
        {ARCTAN, I(0), D(0.0)},
        {LOG, I(1), D(0.0)},
        {SIN, I(0), D(0.0)},
        {COS, I(0), D(1.0)},
        {TAN, D(0.0), D(0.0)},
        {RAND, I(1), I(1)},
        {ABS, I(MIN_INTEGER_WORD), D(1073741824.0)},
        {ABS, D(-2.5), D(2.5)},
        {DIV2, I(7), D(3.5)},
        {DIV2, I(-7), D(-3.5)},
        {DIV2, I(5), D(2.5)},
        {DIV2, I(8), I(4)},
        {DIV2, D(3.0), D(1.5)},
        {FLOOR_DIV2, I(-7), I(-4)},
        {FLOOR_DIV2, I(-5), I(-3)},
        {FLOOR_DIV2, I(9), I(4)},
        {FLOOR_DIV2, D(9.0), D(4.0)},
    };
    for (const unary_case& c : cases) {
        SCOPED_TRACE(testing::Message() << opcode_names[c.op] << " " << c.a.value);
        expect_atom(unary(c.op, make_atom(c.a)), c.result);
    }
}

TEST_F(ArithTest, SequencesGoElementByElementThroughTheTable) {
    // A new sequence starts with one count. That is enough for s21, which becomes one literal, but
    // not for s12, which is used again and again below.
    object s12 = make_sequence({1, 2}), s21 = make_sequence({2, 1});
    ref_count_of(s12) += 4;  // each of the five literals made of s12 below takes over one count
    // Elements are compared in pairs: 1 < 2 gives 1 and 2 < 1 gives 0, so the result is a sequence
    // and not one truth value.
    EXPECT_TRUE(same_value(binary(LESS, s12, s21), make_sequence({1, 0})));
    // An atom is paired with each element of the other operand, and the next check shows that this
    // goes on into nested sequences.
    EXPECT_TRUE(same_value(binary(PLUS, s12, 1), make_sequence({2, 3})));
    EXPECT_TRUE(same_value(binary(MULTIPLY, make_sequence({1, make_sequence({2, 3})}), 2),
                           make_sequence({2, make_sequence({4, 6})})));
    EXPECT_TRUE(same_value(binary(FLOOR_DIV, make_sequence({7, -7}), 2), make_sequence({3, -4})));
    EXPECT_TRUE(same_value(binary(PLUS_I, s12, 1), make_sequence({2, 3})));
    // Inside a sequence the table's own integer rule decides: an 8-bit factor
    // and one within 4194303 give an integer, where the inline rule (tested
    // above) gives the double.
    object product = binary(MULTIPLY, make_sequence({2}), 100000);
    // Elements are numbered from 1. The macro insists on an integer word, which same_value would
    // not make plain.
    EXPECT_INTEGER(elements(as_sequence(product))[1], 200000);
    // The operand order must survive the walk: 1 - 1 is 0 and 1 - 2 is -1.
    EXPECT_TRUE(same_value(binary(MINUS_I, 1, s12), make_sequence({0, -1})));
    EXPECT_TRUE(same_value(unary(UMINUS, s12), make_sequence({-1, -2})));
    // The kind is chosen for each element on its own: 4 becomes the integer 2, and 5 becomes the
    // double 2.5.
    EXPECT_TRUE(same_value(unary(DIV2, make_sequence({4, 5})), make_sequence({2, box_double(2.5)})));
    EXPECT_TRUE(same_value(unary(FLOOR_DIV2, make_sequence({-7})), make_sequence({-4})));
    EXPECT_TRUE(same_value(unary(NOT, make_sequence({0, 2})), make_sequence({1, 0})));
}

TEST(StoreDouble, ReusesACellOnlyTheSlotHolds) {
    const int32_t code[] = {PLUS, 0, 0, 0};  // the instruction storing
    // store_double gets a pointer to the running instruction and needs the start of the code to
    // turn it into a position.
    executor.active_code = code;
    object slot = box_double(1.0);
    // A plain copy without a count of its own, kept to compare addresses; it must not be dropped
    // at the end.
    object cell = slot;
    store_double(&slot, 2.5, code);
    // The slot was the sole holder, so the number was overwritten in place without a new
    // allocation.
    EXPECT_EQ(slot, cell);
    EXPECT_DOUBLE_VALUE(slot, 2.5);

    object other = slot;  // a second holder
    add_reference(other);
    store_double(&slot, 4.0, code);
    // With two holders an overwrite would change the other one as well. The slot therefore gets a
    // new cell and gives up its count on the old one, which leaves other with 2.5 and a count of
    // 1.
    EXPECT_NE(slot, cell);
    EXPECT_DOUBLE_VALUE(slot, 4.0);
    EXPECT_DOUBLE_VALUE(other, 2.5);
    EXPECT_EQ(ref_count_of(other), 1);

    object from_integer = 3;
    // An integer slot has no cell to reuse, so this store has to allocate.
    store_double(&from_integer, 0.5, code);
    EXPECT_EQ(executor.code_pos, 1);  // noted as running before the allocation
    EXPECT_DOUBLE_VALUE(from_integer, 0.5);
    // By now the three variables hold one count each, on three different cells.
    drop_reference(slot);
    drop_reference(other);
    drop_reference(from_integer);
}

TEST_F(ArithTest, ADoubleOperandThatIsAlsoTheTargetIsReadBeforeItsCellIsReused) {
    symbol_t total = var("total", 1), half = real(0.5);
    // total = total + 0.5; total = total * total; total = -total; total = total / total
    run({PLUS, total, half, total, MULTIPLY, total, total, total, UMINUS, total, total, RETURNT});
    // The steps give 1 + 0.5 = 1.5, then 1.5 * 1.5 = 2.25, then -2.25. In the last two the target
    // is also the operand, so writing to its cell too early would spoil the input.
    EXPECT_DOUBLE_VALUE(value(total), -2.25);
    symbol_t literal_kept = real(0.5), y = var("y");
    // Here y first gets 1.0, then the literal's value, then 1.0 again. The last sum must not be
    // written into a cell the literal still holds, or the constant 0.5 would change for the rest
    // of the program.
    run({PLUS, literal_kept, literal_kept, y, ASSIGN, y, literal_kept, PLUS, half, half, y, RETURNT});
    EXPECT_DOUBLE_VALUE(entry_of(literal_kept).start_value, 0.5);
}

TEST_F(ArithTest, AZeroDivisorIsReportedBeforeTheDividendIsUsed) {
    // The pair {1, 2} serves two rows with its single count, because each row runs in a child
    // process of its own and leaves this one untouched.
    object empty_pair = make_sequence({1, 2});
    struct zero_case {
        Opcode op;
        object a, b;
        // The text shows which path reported the error: the remainder message begins with "Can't"
        // when the divisor itself is zero, and with "can't" when the table finds the zero inside a
        // sequence. Both 0.0 and -0.0 count as zero.
        const char* message;
    } cases[] = {
        {DIVIDE, 1, 0, "attempt to divide by 0"},
        {DIVIDE, 1, box_double(0.0), "attempt to divide by 0"},
        {DIVIDE, 1, box_double(-0.0), "attempt to divide by 0"},
        {DIVIDE, empty_pair, 0, "attempt to divide by 0"},
        {FLOOR_DIV, 7, 0, "attempt to divide by 0"},
        {FLOOR_DIV, empty_pair, box_double(0.0), "attempt to divide by 0"},
        {REMAINDER, 5, 0, "Can't get remainder of a number divided by 0"},
        {REMAINDER, box_double(5.5), box_double(-0.0), "Can't get remainder of a number divided by 0"},
        // Zeros inside a sequence divisor are the table's to find.
        {DIVIDE, 1, make_sequence({1, 0}), "attempt to divide by 0"},
        {REMAINDER, 1, make_sequence({0}), "can't get remainder of a number divided by 0"},
    };
    for (const zero_case& c : cases) {
        SCOPED_TRACE(testing::Message() << opcode_names[c.op] << " " << c.message);
        // The comma expression runs in the child process, so what prepare_fatal_path sets does not
        // reach the tests that follow.
        EXPECT_EXIT((prepare_fatal_path(), binary(c.op, c.a, c.b)), ::testing::ExitedWithCode(1),
                    c.message);
    }
}

TEST_F(ArithTest, TheTableRoutinesReportTheirOwnErrors) {
    struct failing_case {
        Opcode op;
        // The operators with one operand ignore b, so their rows hold 0 there.
        object a, b;
        const char* message;
    } cases[] = {
        {RAND, 0, 0, "argument to rand must be >= 1"},
        {RAND, -3, 0, "argument to rand must be >= 1"},
        {SQRT, -1, 0, "attempt to take square root of a negative number"},
        {LOG, 0, 0, "may only take log of a positive number"},
        {PLUS, make_sequence({1, 2}), make_sequence({1}), "sequence lengths are not the same"},
    };
    for (const failing_case& c : cases) {
        SCOPED_TRACE(c.message);
        // PLUS is the one operator in the table with two operands; the others go through unary.
        EXPECT_EXIT((prepare_fatal_path(), c.op == PLUS ? binary(c.op, c.a, c.b) : unary(c.op, c.a)),
                    ::testing::ExitedWithCode(1), c.message);
    }
}

// ---- type tests and checks ---------------------------------------------------------------------

TEST_F(ArithTest, TypeTestsGiveOneOrZero) {
    // The integer test looks at the value, not at how it is stored: the boxed 3.0 passes. The
    // limits are exact, so -1073741824.0 still passes while 1073741824.0 is one too high.
    struct type_case {
        object value;
        int32_t integer, atom, sequence;
    } cases[] = {
        {3, 1, 1, 0},
        {box_double(3.0), 1, 1, 0},
        {box_double(1073741824.0), 0, 1, 0},
        {box_double(-1073741824.0), 1, 1, 0},
        {box_double(2.5), 0, 1, 0},
        {make_sequence({}), 0, 0, 1},
    };
    for (const type_case& c : cases) {
        // The value already has one count when it is made, so three more cover four literals. A
        // plain integer word has no count to raise.
        if (is_counted(c.value)) ref_count_of(c.value) += 3;  // one count for each of the four literals
        EXPECT_INTEGER(unary(IS_AN_INTEGER, c.value), c.integer);
        EXPECT_INTEGER(unary(IS_AN_ATOM, c.value), c.atom);
        EXPECT_INTEGER(unary(IS_A_SEQUENCE, c.value), c.sequence);
        EXPECT_INTEGER(unary(IS_AN_OBJECT, c.value), 1);
    }
}

TEST_F(ArithTest, TypeChecksPassMatchingValues) {
    symbol_t whole = var("whole", box_double(2.0)), number = var("number", box_double(2.5));
    symbol_t list = var("list", make_sequence({}));
    run({INTEGER_CHECK, whole, ATOM_CHECK, number, ATOM_CHECK, whole, SEQUENCE_CHECK, list, RETURNT});
    // Four checks of two words each and RETURNT make nine words; ending at 10 shows that execution
    // went past each check.
    EXPECT_EQ(executor.code_pos, 10);
}

// A whole double of the integer range passes INTEGER_CHECK and is stored back
// as its integer word; -0.0 passes but stays, since it prints as -0.
TEST_F(ArithTest, IntegerCheckStoresAWholeDoubleBackAsItsIntegerWord) {
    // The rows include both ends of the integer range, which must still fit in an integer word.
    struct narrow_case {
        double value;
        atom_spec after;
    } cases[] = {
        {2.0, I(2)},
        {-1073741824.0, I(-1073741824)},
        {1073741823.0, I(1073741823)},
        {0.0, I(0)},
        {-0.0, D(-0.0)},
    };
    for (const narrow_case& c : cases) {
        symbol_t x = var("x", box_double(c.value));
        run({INTEGER_CHECK, x, RETURNT});
        expect_atom(value(x), c.after);
        if (c.after.is_double) {
            // The comparison before this cannot tell -0.0 from 0.0, so the sign bit is tested
            // directly.
            EXPECT_TRUE(std::signbit(double_value(value(x))));
        }
    }
    // A shared double leaves its other holders the double.
    object shared = box_double(5.0);
    symbol_t a = var("a", shared), b = var("b", shared);
    // Two variables now hold the one cell, which began with a single count. Without the second
    // count, narrowing a could free the cell that b still uses.
    ref_count_of(shared) += 1;
    run({INTEGER_CHECK, a, RETURNT});
    expect_atom(value(a), I(5));
    expect_atom(value(b), D(5.0));
}

TEST_F(ArithTest, CompareOrdersIntegersInlineAndEverythingElseByTheTotalOrder) {
    // Numbers compare by value across kinds, so 2.0 and 2 are equal. A sequence ranks above an
    // atom, even the empty one against 5. Two sequences are decided by their first differing
    // element: {1, 2} comes before {1, 3}.
    struct compare_case {
        object a, b;
        int32_t result;
    } cases[] = {
        {1, 2, -1},
        {2, 2, 0},
        {MAX_INTEGER_WORD, MIN_INTEGER_WORD, 1},
        {0x4F333231, MAX_INTEGER_WORD, 1},  // the integer word above the range
        {box_double(2.0), 2, 0},
        {3, box_double(2.5), 1},
        {make_sequence({}), 5, 1},
        {make_sequence({1, 2}), make_sequence({1, 3}), -1},
    };
    for (const compare_case& c : cases) EXPECT_INTEGER(binary(COMPARE, c.a, c.b), c.result);
}

TEST_F(ArithTest, FailedTypeChecksAreTypeCheckErrors) {
    symbol_t number = var("number", box_double(2.5)), list = var("list", make_sequence({}));
    // A boxed 2.5 fails as an integer because it is not whole, and an empty sequence is still a
    // sequence, so it fails as an atom.
    std::vector<std::vector<int32_t>> programs = {
        {INTEGER_CHECK, number, RETURNT},
        {INTEGER_CHECK, list, RETURNT},
        {ATOM_CHECK, list, RETURNT},
        {SEQUENCE_CHECK, number, RETURNT},
    };
    for (const std::vector<int32_t>& program : programs) {
        // The programs can share the variables, because a failed check ends just the child process
        // that ran it.
        EXPECT_EXIT((prepare_fatal_path(), run(program)), ::testing::ExitedWithCode(1), "type_check error");
    }
}

TEST_F(ArithTest, AUserTypeCheckTestsTheResultOfTheTypeRoutine) {
    // type positive(x): return x > 0; then PROC positive v t; TYPE_CHECK.
    symbol_t zero = integer(0);
    // The routine's symbol is needed before its body is written, since RETURNF names the routine
    // it leaves.
    symbol_t positive = begin_routine("positive", TK_TYPE_NAME, 1);
    symbol_t t1 = temp();
    // The body puts the result of comparing the parameter with 0 into t1 and returns it: 5 gives
    // 1, -5 gives 0, and an empty sequence gives an empty sequence.
    end_routine(positive, {GREATER, locals[0], zero, t1, RETURNF, positive, t1});
    for (object v : {object{5}, object{-5}, make_sequence({})}) {
        symbol_t checked = var("checked", v), result = temp();
        // TYPE_CHECK has no operand of its own; it depends on the result of the call that ran just
        // before it.
        std::vector<int32_t> program = {PROC, positive, checked, result, TYPE_CHECK, RETURNT};
        if (v == 5) {
            run(program);
            // PROC takes four words, TYPE_CHECK one and RETURNT one, so a passed check ends at 7.
            EXPECT_EQ(executor.code_pos, 7);
        } else {
            // -5 gives 0; a sequence gives a sequence of results, no true atom.
            EXPECT_EXIT((prepare_fatal_path(), run(program)), ::testing::ExitedWithCode(1),
                        "type_check error");
        }
    }
}

}  // namespace
