// The element-wise drivers: pairwise and broadcast shapes, unary walks, the
// length check, the order in which failures are met, counts, and nests far
// deeper than any machine stack would allow by recursion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/tables/opcode_table.h"
#include "runtime/arithmetic.h"
#include "runtime/random.h"
#include "tests/unit/runtime/arith_test_support.h"

namespace {

using namespace arith_test;

// One row drives a whole check: the operands are built from a and b, apply_binary_operation runs
// on them, and the printed result is compared with expected. In the printed form a trailing d
// marks a double, so "3d" and "3" are different answers and a row fixes the kind of number as well
// as its size.
struct binary_case {
    int32_t opcode;
    value a, b;
    std::string expected;
};

// The rows fix where integers end and doubles begin. 1073741823 + 1 leaves the integer range and
// prints as 1073741824d, while 2 to the power 29 stays an integer and 2 to the power 30 does not.
// An exact quotient stays an integer, as 2 / 2 = 1, but 7 floor-divided by 2 gives 3d while 6
// gives 3. A remainder takes the sign of its left operand: -7 and 2 give -1.
TEST(Elementwise, BinaryShapes) {
    const binary_case cases[] = {
        {PLUS, S({I(1), I(2), I(3)}), I(1), "{2, 3, 4}"},
        {MULTIPLY, S({I(1), S({I(2), I(3)})}), I(2), "{2, {4, 6}}"},
        {MINUS, I(10), S({I(1), S({I(2), D(3.5)})}), "{9, {8, 6.5d}}"},
        {PLUS, S({I(1), I(2)}), S({I(10), I(20)}), "{11, 22}"},
        {PLUS, S({S({I(1), I(2)}), I(3)}), S({I(10), S({I(20)})}), "{{11, 12}, {23}}"},
        {DIVIDE, S({I(1), I(2), I(3)}), I(2), "{0.5d, 1, 1.5d}"},
        {PLUS, S({}), I(5), "{}"},
        {PLUS, S({}), S({}), "{}"},
        {PLUS, S({S({}), I(1)}), I(1), "{{}, 2}"},
        {LESS, S({I(1), I(2)}), S({I(2), I(1)}), "{1, 0}"},
        {EQUALS, S({I(1), D(2.0), S({I(3)})}), I(2), "{0, 1, {0}}"},
        {PLUS, S({I(1073741823)}), I(1), "{1073741824d}"},
        {PLUS, D(1.5), S({I(1), S({D(2.5)})}), "{2.5d, {4d}}"},
        {POWER, I(2), S({I(0), I(29), I(30)}), "{1, 536870912, 1073741824d}"},
        {AND_BITS, S({D(4294967295.0), I(-1)}), I(0xFF), "{255, 255}"},
        {REMAINDER, S({I(-7), I(7)}), S({I(2), I(-2)}), "{-1, 1}"},
        {MULTIPLY, S({I(100000), I(16384)}), I(2), "{200000, 32768}"},
        // The forms without rows of their own.
        {FLOOR_DIV, S({I(7), I(-7), D(7.5), I(6)}), I(2), "{3d, -4d, 3d, 3}"},
        {FLOOR_DIV, I(7), S({I(2), S({D(-2.0)})}), "{3d, {-4d}}"},
        {PLUS_I, S({I(1)}), I(1), "{2}"},
        {MINUS_I, S({I(1)}), D(0.5), "{0.5d}"},
    };
    for (const binary_case& c : cases) {
        object a = make(c.a), b = make(c.b);
        SCOPED_TRACE(std::string(opcode_names[c.opcode]) + " " + describe(a) + " " + describe(b));
        object r = apply_binary_operation(c.opcode, a, b);
        EXPECT_EQ(describe(r), c.expected);
        // The result must belong to the caller alone. The count is read without a guard because
        // each row's expected result is a sequence.
        EXPECT_EQ(ref_count_of(r), 1);
        // A plain integer is stored in the object word itself and has no count to read, so the
        // operands need this test first. A count still at 1 shows that the operation kept no
        // reference to its operand.
        if (is_counted(a)) {
            EXPECT_EQ(ref_count_of(a), 1);
        }
        if (is_counted(b)) {
            EXPECT_EQ(ref_count_of(b), 1);
        }
        // The two zeros only fill the places that are left over.
        drop_five_references(a, b, r, 0, 0);
    }
}

// An empty sequence stays empty under any operator here, even inside another one, so NOT of {} is
// {} and not 1. FLOOR of 1.5 stays a double, 1d, while the integer 3 passes through unchanged.
TEST(Elementwise, UnaryWalks) {
    struct unary_case {
        int32_t opcode;
        value x;
        std::string expected;
    };
    const unary_case cases[] = {
        {UMINUS, S({I(1), I(-1073741824), S({D(2.5)})}), "{-1, 1073741824d, {-2.5d}}"},
        {NOT, S({I(0), I(1), D(0.0), S({})}), "{1, 0, 1, {}}"},
        {FLOOR, S({D(1.5), D(-1.5), I(3)}), "{1d, -2d, 3}"},
        {SQRT, S({I(4), S({D(9.0)})}), "{2d, {3d}}"},
        {NOT_BITS, S({I(0), S({I(-1)})}), "{-1, {0}}"},
        {LOG, S({I(1)}), "{0d}"},
        {FLOOR, S({}), "{}"},
    };
    for (const unary_case& c : cases) {
        object x = make(c.x);
        SCOPED_TRACE(std::string(opcode_names[c.opcode]) + " " + describe(x));
        object r = apply_unary_operation(c.opcode, x);
        EXPECT_EQ(describe(r), c.expected);
        EXPECT_EQ(ref_count_of(x), 1);
        drop_reference(r);
        drop_reference(x);
    }
}

// Adding 0 changes no number, which would make it tempting to hand back the old elements. The test
// demands fresh ones, even where two slots of the operand share one double.
TEST(Elementwise, ResultElementsAreNewValuesAndSharedOperandElementsKeepTheirCounts) {
    object d = box_double(2.0);
    object inner = make(S({I(1)}));
    sequence_block* s = alloc_sequence(3);
    elements(s)[1] = d;
    elements(s)[2] = d;
    elements(s)[3] = inner;
    // d sits in two slots, so it needs a second reference. inner sits in one and simply hands its
    // reference over to the sequence.
    add_reference(d);
    object a = make_sequence_word(s);
    object r = apply_binary_operation(PLUS, a, 0);
    EXPECT_EQ(describe(r), "{2d, 2d, {1}}");
    EXPECT_EQ(ref_count_of(d), 2);
    EXPECT_EQ(ref_count_of(inner), 1);
    const object* e = elements(as_sequence(r));
    EXPECT_NE(e[1], d);
    EXPECT_NE(e[1], e[2]);
    EXPECT_NE(e[3], inner);
    // Sequence elements are counted from 1, so the loop runs from 1 to 3.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ref_count_of(e[i]), 1);
    EXPECT_EQ(as_sequence(r)->spare, 0);  // made at its full length once
    drop_reference(r);
    // This releases both slots' references to d and the one to inner, so neither is dropped by
    // itself.
    drop_reference(a);
}

// The fixed seed makes the three draws repeatable. The nested element has to get the second one,
// 81; a walk that left nested sequences until last would give the second draw to the last element
// instead.
TEST(Elementwise, RandomNumbersAreDrawnInElementOrder) {
    set_rand(12345);
    object x = make(S({I(100), S({D(100.0)}), I(100)}));
    object r = apply_unary_operation(RAND, x);
    EXPECT_EQ(describe(r), "{91, {81}, 80}");
    drop_reference(r);
    drop_reference(x);
}

// A nest {{...{leaf}...}} `depth` levels deep, built without recursion.
object deep_nest(int32_t depth, object leaf) {
    object x = leaf;
    // Each pass wraps x in a new one-element sequence that takes over its reference, so no count
    // is raised. A depth of 0 gives back the leaf itself.
    for (int32_t i = 0; i < depth; ++i) {
        sequence_block* s = alloc_sequence(1);
        elements(s)[1] = x;
        x = make_sequence_word(s);
    }
    return x;
}

// The depth of a single-element nest and the atom at its bottom.
std::pair<int32_t, object> nest_bottom(object x) {
    int32_t depth = 0;
    while (is_sequence(x)) {
        EXPECT_EQ(sequence_length(x), 1);
        x = elements(as_sequence(x))[1];
        ++depth;
    }
    // The atom still belongs to the nest: callers must look at it before they drop x, and must not
    // drop it separately.
    return {depth, x};
}

// Leaves 1 and 0.5 give 1.5d for the pairwise sum, 3 * 1 = 3 for the broadcast and -0.5d for the
// negation. Each result must also keep the full depth of 100000.
TEST(Elementwise, NestsAHundredThousandDeepNeedNoRecursion) {
    constexpr int32_t DEPTH = 100000;
    object a = deep_nest(DEPTH, 1);
    object b = deep_nest(DEPTH, box_double(0.5));

    object sum = apply_binary_operation(PLUS, a, b);
    auto [sum_depth, sum_leaf] = nest_bottom(sum);
    EXPECT_EQ(sum_depth, DEPTH);
    EXPECT_EQ(describe(sum_leaf), "1.5d");

    object broadcast = apply_binary_operation(MULTIPLY, 3, a);
    auto [broadcast_depth, broadcast_leaf] = nest_bottom(broadcast);
    EXPECT_EQ(broadcast_depth, DEPTH);
    // A small integer is its own object word, so it can be compared directly; the doubles have to
    // go through describe.
    EXPECT_EQ(broadcast_leaf, 3);

    object negated = apply_unary_operation(UMINUS, b);
    auto [negated_depth, negated_leaf] = nest_bottom(negated);
    EXPECT_EQ(negated_depth, DEPTH);
    EXPECT_EQ(describe(negated_leaf), "-0.5d");

    // Freeing the five nests is part of the test, since releasing them by recursion would go just
    // as deep as computing them by recursion.
    drop_five_references(a, b, sum, broadcast, negated);
}

TEST(Elementwise, WideAndDeepTogether) {
    // Many siblings each holding a nest deeper than the frames kept on the
    // machine stack: the frame store grows once and keeps its place.
    sequence_block* s = alloc_sequence(50);
    // The nests are 41 to 90 levels deep, and leaf i marks which sibling it came from.
    for (int32_t i = 1; i <= 50; ++i) elements(s)[i] = deep_nest(40 + i, i);
    object a = make_sequence_word(s);
    // Both operands are the same object, so every leaf becomes i - i = 0 while the shape stays as
    // it was.
    object r = apply_binary_operation(MINUS, a, a);
    ASSERT_TRUE(is_sequence(r));
    for (int32_t i = 1; i <= 50; ++i) {
        auto [depth, leaf] = nest_bottom(elements(as_sequence(r))[i]);
        EXPECT_EQ(depth, 40 + i);
        EXPECT_EQ(leaf, 0);
    }
    drop_reference(r);
    drop_reference(a);
}

// An empty sequence is not stretched to fit: {3, 2, 1} + {} fails although {} + 5 gives {}. The
// message names the left length first. In the last row the outer lengths agree, and the failure
// comes from the pair at position 2.
TEST(ElementwiseDeathTest, LengthsMustMatchAtEveryLevel) {
    struct length_case {
        value a, b;
        const char* message;
    };
    const length_case cases[] = {
        {S({I(1), I(2)}), S({I(1), I(2), I(3)}), "sequence lengths are not the same (2 != 3)"},
        {S({I(3), I(2), I(1)}), S({}), "sequence lengths are not the same (3 != 0)"},
        {S({I(1), S({I(1), I(2)})}), S({I(1), S({I(1)})}),
         "sequence lengths are not the same (2 != 1)"},
    };
    for (const length_case& c : cases) {
        object a = make(c.a), b = make(c.b);
        SCOPED_TRACE(describe(a) + " + " + describe(b));
        EXPECT_ARITH_FATAL(apply_binary_operation(PLUS, a, b), c.message);
        drop_reference(a);
        drop_reference(b);
    }
}

TEST(ElementwiseDeathTest, TheFirstFailingElementInDepthFirstOrderReports) {
    // {0}^{0} fails before -8^0.5, and the inner length mismatch before the outer one.
    object base = make(S({S({I(0)}), I(-8)}));
    object exponent = make(S({S({I(0)}), D(0.5)}));
    EXPECT_ARITH_FATAL(apply_binary_operation(POWER, base, exponent), "can't raise 0 to power <= 0");
    // Both mismatches lie one level down. The first pair gives 2 != 1 and the second would give 1
    // != 3, so the message tells which was met first.
    object a = make(S({S({I(1), I(2)}), S({I(1)})}));
    object b = make(S({S({I(1)}), S({I(1), I(2), I(3)})}));
    EXPECT_ARITH_FATAL(apply_binary_operation(PLUS, a, b),
                       "sequence lengths are not the same (2 != 1)");
    // 1 / 1 succeeds before 1 / 0 fails, so this failure comes after part of the result has been
    // computed.
    object divisor = make(S({I(1), I(0)}));
    EXPECT_ARITH_FATAL(apply_binary_operation(DIVIDE, 1, divisor), "attempt to divide by 0");
    EXPECT_ARITH_FATAL(apply_binary_operation(REMAINDER, divisor, 0),
                       "can't get remainder of a number divided by 0");
    // The root of 4 is taken first; the failure then comes from the nested -1.0.
    object negatives = make(S({I(4), S({D(-1.0)})}));
    EXPECT_ARITH_FATAL(apply_unary_operation(SQRT, negatives),
                       "attempt to take square root of a negative number");
    drop_five_references(base, exponent, a, b, divisor);
    drop_reference(negatives);
}

// The logarithm of 0 fails at the very bottom, when 100000 levels are still unfinished.
TEST(ElementwiseDeathTest, FailureDeepInsideAHugeNestIsReported) {
    object a = deep_nest(100000, 0);
    EXPECT_ARITH_FATAL(apply_unary_operation(LOG, a), "may only take log of a positive number");
    drop_reference(a);
}

}  // namespace
