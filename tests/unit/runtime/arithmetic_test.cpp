// The operation table: its rows by opcode, the integer and double rules of
// every operator on atoms, the math functions and every fatal message.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "driver/tables/opcode_table.h"
#include "runtime/allocator.h"
#include "runtime/arithmetic.h"
#include "tests/unit/runtime/arith_test_support.h"

namespace {

using namespace arith_test;

// A NaN is unequal even to itself, so results that may be NaN are checked through the text of
// describe (\"nand\") and not with == on the doubles.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// ---- the table ---------------------------------------------------------------------

struct row_case {
    int32_t opcode;  // the IL opcode number
    // The two routines take their operands differently: the integer one by value, the double one
    // by address. Both return an object word, so either can give an integer or a new double.
    integer_routine integer;
    double_routine real;
};

// The 29 rows with routines, with the opcode numbers of the IL.
const row_case ROUTINE_ROWS[] = {
    {1, less_int, less_double},           {2, greatereq_int, greatereq_double},
    {3, equals_int, equals_double},       {4, noteq_int, noteq_double},
    {5, lesseq_int, lesseq_double},       {6, greater_int, greater_double},
    {7, not_int, not_double},             {8, and_int, and_double},
    {9, or_int, or_double},               {10, minus_int, minus_double},
    {11, plus_int, plus_double},          {12, uminus_int, uminus_double},
    {13, multiply_int, multiply_double},  {14, divide_int, divide_double},
    {24, or_bits_int, or_bits_double},    {26, xor_bits_int, xor_bits_double},
    {41, sqrt_int, sqrt_double},          {51, not_bits_int, not_bits_double},
    {56, and_bits_int, and_bits_double},  {62, rand_int, rand_double},
    {71, remainder_int, remainder_double}, {72, power_int, power_double},
    {73, arctan_int, arctan_double},      {74, log_int, log_double},
    {80, sin_int, sin_double},            {81, cos_int, cos_double},
    {82, tan_int, tan_double},            {83, floor_int, floor_double},
    {154, xor_int, xor_double},
};

// no_value_operation is overloaded for integers and doubles. Giving it to a pointer of a definite
// type picks the overload, which a bare name inside EXPECT_EQ could not do.
const integer_routine NO_INTEGER = no_value_operation;
const double_routine NO_DOUBLE = no_value_operation;

TEST(ArithTable, HoldsItsRoutinesAtTheOpcodeNumbersAndFillersElsewhere) {
    // Fatal on failure, because the loops below index the table up to row 168.
    ASSERT_EQ(arith_routine_table.size(), 169u);
    // Marks the rows the first loop has checked, so that the second loop can require a filler in
    // every other one.
    bool has_routines[169] = {};
    for (const row_case& c : ROUTINE_ROWS) {
        SCOPED_TRACE(c.opcode);
        has_routines[c.opcode] = true;
        EXPECT_EQ(arith_routine_table[c.opcode].integer, c.integer);
        EXPECT_EQ(arith_routine_table[c.opcode].real, c.real);
    }
    int fillers = 0;
    for (int op = 0; op < 169; ++op) {
        if (has_routines[op]) continue;
        SCOPED_TRACE(op);
        EXPECT_EQ(arith_routine_table[op].integer, NO_INTEGER);
        EXPECT_EQ(arith_routine_table[op].real, NO_DOUBLE);
        ++fillers;
    }
    // Also guards ROUTINE_ROWS itself: an opcode listed twice would mark only 28 rows, and 141
    // fillers would be counted instead of 140.
    EXPECT_EQ(fillers, 169 - 29);
    double x = 1.0;
    EXPECT_EQ(no_value_operation(1, 2), NIL_WORD);
    EXPECT_EQ(no_value_operation(&x, &x), NIL_WORD);
}

// operation_row is more than an index into the table. floor_divide_int stands in no row of
// arith_routine_table, so the lookup has to supply it for FLOOR_DIV, while for the 29 listed
// opcodes it must agree with the table.
TEST(ArithTable, OperationRowsGiveTheUnderscoreIFormsAndFloorDivideRealRoutines) {
    EXPECT_EQ(operation_row(PLUS_I).integer, plus_int);
    EXPECT_EQ(operation_row(PLUS_I).real, plus_double);
    EXPECT_EQ(operation_row(MINUS_I).integer, minus_int);
    EXPECT_EQ(operation_row(MINUS_I).real, minus_double);
    EXPECT_EQ(operation_row(FLOOR_DIV).integer, floor_divide_int);
    EXPECT_EQ(operation_row(FLOOR_DIV).real, floor_divide_double);
    for (const row_case& c : ROUTINE_ROWS) EXPECT_EQ(operation_row(c.opcode).integer, c.integer);
    // No row past the table, and no reading outside it for any word.
    for (int32_t op : {0, 15, 169, 173, 174, 175, -1, 1 << 30}) {
        SCOPED_TRACE(op);
        // 0 and 15 lie inside the table but hold fillers, 169 is the first number past its end,
        // and -1 and 1 << 30 are far outside. All must get the same answer, so a caller can look
        // up any word without a range check of its own.
        EXPECT_FALSE(has_operation(op));
        EXPECT_EQ(operation_row(op).integer, NO_INTEGER);
    }
}

// The drivers answer NIL_WORD for sequences and for atoms alike, and neither take nor drop a count
// on the operand: s still has the single count from make at the end.
TEST(ArithTable, AnOpcodeWithoutAnOperationBuildsNothing) {
    object s = make(S({I(1), I(2)}));
    EXPECT_EQ(apply_binary_operation(CONCAT, s, s), NIL_WORD);
    EXPECT_EQ(apply_binary_operation(CONCAT, 1, 2), NIL_WORD);
    EXPECT_EQ(apply_unary_operation(LENGTH, s), NIL_WORD);
    EXPECT_EQ(apply_binary_to_atoms(ABS, 1, 2), NIL_WORD);
    EXPECT_EQ(ref_count_of(s), 1);
    drop_reference(s);
}

// ---- operators on atoms ----------------------------------------------------------------

struct atom_case {
    int32_t opcode;
    // Operators with one operand go through the same binary driver, and their cases give I(0) as
    // b.
    value a, b;
    std::string expected;  // as arith_test::describe shows it
};

// Runs each case through apply_binary_operation and, for atoms, through
// apply_binary_to_atoms too; the operands keep their counts.
void check_atom_cases(const std::vector<atom_case>& cases) {
    for (const atom_case& c : cases) {
        object a = make(c.a), b = make(c.b);
        SCOPED_TRACE(std::string(opcode_names[c.opcode]) + " " + describe(a) + " " + describe(b));
        object r = apply_binary_operation(c.opcode, a, b);
        // Comparing text keeps the kind of the result in the check: an integer 3 shows as \"3\"
        // and a double as \"3d\", which a numeric comparison would treat as equal.
        EXPECT_EQ(describe(r), c.expected);
        // A double result must be an object of its own with one count. Handing back an operand
        // with an added count would show 2 here.
        if (is_counted(r)) {
            EXPECT_EQ(ref_count_of(r), 1);
        }
        object r2 = apply_binary_to_atoms(c.opcode, a, b);
        EXPECT_EQ(describe(r2), c.expected);
        if (is_counted(a)) {
            EXPECT_EQ(ref_count_of(a), 1);
        }
        if (is_counted(b)) {
            EXPECT_EQ(ref_count_of(b), 1);
        }
        // Releases both operands and both results. The function takes five words, and the integer
        // 0 fills the unused place since integers carry no count.
        drop_five_references(a, b, r, r2, 0);
    }
}

// Integer words here run from -1073741824 to 1073741823. 1073741822 + 1 is still an integer, while
// 1073741823 + 1 = 1073741824 is one too many and is boxed as a double. Results that start from a
// double stay doubles even when whole, as in 2.0 + 1.0.
TEST(AtomOperators, SumsAndDifferencesLeaveTheIntegerRangeAsExactDoubles) {
    check_atom_cases({
        {PLUS, I(1073741823), I(1), "1073741824d"},
        {MINUS, I(-1073741824), I(1), "-1073741825d"},
        {PLUS, I(-1073741824), I(-1073741824), "-2147483648d"},
        {MINUS, I(1073741823), I(-1073741824), "2147483647d"},
        {PLUS, I(1073741822), I(1), "1073741823"},
        {MINUS, I(5), I(7), "-2"},
        {PLUS, D(2.5), I(1), "3.5d"},
        {PLUS, D(2.0), D(1.0), "3d"},  // a double result is never narrowed
        {MINUS, I(3), D(1.5), "1.5d"},
        {PLUS_I, I(1073741823), I(1), "1073741824d"},
        {MINUS_I, I(3), D(1.5), "1.5d"},
    });
}

// The kind of a product follows from the sizes of the factors, not from the product. 32768 * 16383
// and 128 * 4194303 are within the bounds when the signs allow it (-32768 and -128 are, 32768 and
// 128 are not). So 1 * 4194304 is a double although 4194304 would fit an integer, and a change
// that narrows such results would alter what programs see.
TEST(AtomOperators, ProductsAreIntegersOnlyWhenTheFactorSizesGuaranteeIt) {
    // The exact product needs 60 bits and a double holds 53, so the expected text is made from the
    // same rounded double product.
    const double big = 1073741823.0 * 1073741823.0;
    check_atom_cases({
        {MULTIPLY, I(16383), I(32767), "536821761"},
        {MULTIPLY, I(32767), I(16383), "536821761"},
        {MULTIPLY, I(-32768), I(-16383), "536838144"},
        {MULTIPLY, I(16384), I(32768), "536870912d"},
        {MULTIPLY, I(100000), I(2), "200000"},   // 8-bit factor, 23-bit other
        {MULTIPLY, I(2), I(100000), "200000"},
        {MULTIPLY, I(-128), I(-4194303), "536870784"},
        {MULTIPLY, I(128), I(4194303), "536870784d"},
        {MULTIPLY, I(1), I(4194304), "4194304d"},
        {MULTIPLY, I(100000), I(1000), "100000000d"},  // fits, but a double
        {MULTIPLY, I(65536), I(65536), "4294967296d"},
        {MULTIPLY, I(1073741823), I(1073741823), describe(make(D(big)))},
        {MULTIPLY, I(-1073741824), I(-1073741824), "1.152921504606847e+18d"},
        {MULTIPLY, D(1.5), I(2), "3d"},
    });
}

// An exact quotient of integers is an integer, any other a double: 6 / 2 gives 3, 7 / 2 gives
// 3.5d. -1073741824 / -1 is exact but leaves the integer range, so it is a double. A remainder
// takes the sign of the first operand. FLOOR_DIV inherits the kind of the quotient: 7 and 2 give
// 3.5d and then 3d, while 6 and 2 stay the integer 3.
TEST(AtomOperators, QuotientsAndRemainders) {
    check_atom_cases({
        {DIVIDE, I(7), I(2), "3.5d"},
        {DIVIDE, I(6), I(2), "3"},
        {DIVIDE, I(-7), I(2), "-3.5d"},
        {DIVIDE, I(-1073741824), I(-1), "1073741824d"},
        {DIVIDE, I(-1073741824), I(1), "-1073741824"},
        {DIVIDE, I(1), I(3), "0.33333333333333331d"},
        {DIVIDE, D(6.0), I(2), "3d"},
        {DIVIDE, I(1), D(-INF), "-0d"},
        {REMAINDER, I(-7), I(2), "-1"},
        {REMAINDER, I(7), I(-2), "1"},
        {REMAINDER, I(-1073741824), I(-1), "0"},
        {REMAINDER, D(7.5), I(2), "1.5d"},
        {REMAINDER, D(-7.5), I(2), "-1.5d"},
        {REMAINDER, D(6.0), I(3), "0d"},
        // floor(a / b): the DIVIDE routine, then FLOOR on what it gave.
        {FLOOR_DIV, I(7), I(2), "3d"},
        {FLOOR_DIV, I(6), I(2), "3"},
        {FLOOR_DIV, I(-7), I(2), "-4d"},
        {FLOOR_DIV, I(7), I(-2), "-4d"},
        {FLOOR_DIV, I(-1073741824), I(-1), "1073741824d"},
        {FLOOR_DIV, D(7.5), I(2), "3d"},
        {FLOOR_DIV, D(-0.5), I(1), "-1d"},
    });
}

// The remainder of whole doubles is worked out as an integer remainder: it
// must be fmod's to the bit, the sign of a zero result included.
TEST(AtomOperators, RemaindersOfWholeDoublesAreFmodsToTheBit) {
    // 2^53 is the end of the range in which every whole number has its own double. The pairs lie
    // on both sides of it, along with fractions, infinities and 1e300, which cannot be worked as
    // 64-bit integers.
    const double big = 0x1p53;
    const double pairs[][2] = {
        {1096033.0 * 1021 + 12345, 1048576}, {-7.0, 2.0}, {7.0, -2.0}, {-6.0, 3.0}, {6.0, -3.0},
        {-0.0, 5.0}, {0.0, -5.0}, {big, 3.0}, {-big, 7.0}, {big, big}, {big - 1, -big},
        {3.0, big}, {big * 2, 3.0}, {-big * 4, 3.0}, {1e300, 7.0}, {7.0, 1e300},
        {7.5, 2.0}, {-7.0, 2.5}, {7.0, INF}, {-7.0, -INF},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p[0]) + " rem " + std::to_string(p[1]));
        object r = remainder_double(&p[0], &p[1]);
        // Fatal on failure, because double_value below reads r as a double cell.
        ASSERT_TRUE(is_double(r));
        const double expected = std::fmod(p[0], p[1]);
        EXPECT_EQ(double_value(r), expected);
        // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign. For -6.0 and 3.0 an
        // integer remainder is plain 0 while fmod gives -0.0, so the sign has to come from the
        // first operand.
        EXPECT_EQ(std::signbit(double_value(r)), std::signbit(expected));
        drop_reference(r);
    }
}

// Small whole powers are integers, others doubles, and the size of the result does not decide it:
// 3 to the 4th is 81 but 3 to the 5th is 243d, and 179 squared is 32041d though -178 to the 4th is
// an integer. Base 2 goes further, up to exponent 29, since 2 to the 30th leaves the integer
// range.
TEST(AtomOperators, Powers) {
    check_atom_cases({
        {POWER, I(2), I(0), "1"},
        {POWER, I(2), I(29), "536870912"},
        {POWER, I(2), I(30), "1073741824d"},
        {POWER, I(2), I(-1), "0.5d"},
        {POWER, I(3), I(4), "81"},
        {POWER, I(3), I(5), "243d"},  // n above 4 goes through pow
        {POWER, I(-178), I(4), "1003875856"},
        {POWER, I(179), I(2), "32041d"},
        {POWER, I(-2), I(3), "-8"},
        {POWER, I(0), I(3), "0"},
        {POWER, I(5), I(0), "1"},
        {POWER, I(-1073741824), I(0), "1"},
        {POWER, I(10), I(-1), "0.10000000000000001d"},
        {POWER, I(2), I(-1073741824), "0d"},  // underflow is not an error
        {POWER, D(10.0), D(-400.0), "0d"},
        {POWER, D(-2.0), D(3.0), "-8d"},
        {POWER, I(-2), D(3.0), "-8d"},
        {POWER, D(4.0), D(0.5), "2d"},
        {POWER, D(0.0), I(2), "0d"},
        {POWER, D(-8.0), D(2.0), "64d"},
    });
}

// A double operand may be anything from -2147483648 to 4294967295, and its upper half wraps to the
// negative word with the same bits: 4294967295 becomes -1. The result is read as a signed word, so
// 2147483648 or'ed with 0 is -2147483648, which is below the integer range and comes back as a
// double.
TEST(AtomOperators, BitOperationsWorkOnThirtyTwoBitWords) {
    check_atom_cases({
        {AND_BITS, D(4294967295.0), I(0xFF), "255"},
        {AND_BITS, D(4294967295.0), D(4294967295.0), "-1"},
        {OR_BITS, D(2147483648.0), I(0), "-2147483648d"},
        {NOT_BITS, I(0), I(0), "-1"},
        {NOT_BITS, I(-1), I(0), "0"},
        {NOT_BITS, I(1073741823), I(0), "-1073741824"},
        {NOT_BITS, D(2147483647.0), I(0), "-2147483648d"},
        {NOT_BITS, D(4294967295.0), I(0), "0"},
        {NOT_BITS, D(-1073741825.0), I(0), "1073741824d"},
        {XOR_BITS, I(5), I(3), "6"},
        {AND_BITS, I(-1), I(255), "255"},
        {OR_BITS, I(1073741823), I(-1073741824), "-1"},
        {OR_BITS, D(1073741824.0), I(0), "1073741824d"},
        {XOR_BITS, D(-2147483648.0), I(1), "-2147483647d"},
        {AND_BITS, D(3.9), I(7), "3"},        // truncated toward zero
        {AND_BITS, D(-1.5), I(255), "255"},   // -1
        {OR_BITS, D(-2147483648.0), D(4294967295.0), "-1"},
    });
}

// machine_func(0, 0) gives the integer word 0x4F333231, above the integer
// range. The integer routines work it in 64 bits; a result outside the range
// is the double of the exact value, one inside it an integer.
TEST(AtomOperators, AWordAboveTheIntegerRangeIsWorkedInSixtyFourBits) {
    constexpr int32_t W = 0x4F333231;  // 1328755249
    // W + W = 2657510498 does not fit a signed 32-bit word, so a 32-bit sum would overflow. The
    // range test applies to computed results: W and'ed with -1 has the value of W but is a double,
    // whereas FLOOR returns the word W itself, still an integer.
    check_atom_cases({
        {PLUS, I(W), I(W), "2657510498d"},
        {PLUS, I(W), I(-W + 1073741823), "1073741823"},
        {MINUS, I(-1073741824), I(W), "-2402497073d"},
        {UMINUS, I(W), I(0), "-1328755249d"},
        {MULTIPLY, I(W), I(2), "2657510498d"},
        {DIVIDE, I(W), I(1), "1328755249d"},
        {DIVIDE, I(W), I(-1), "-1328755249d"},
        {FLOOR_DIV, I(W), I(-1), "-1328755249d"},
        {FLOOR_DIV, I(W), I(3), "442918416d"},
        {REMAINDER, I(W), I(10), "9"},
        {REMAINDER, I(-1073741824), I(W), "-1073741824"},
        {AND_BITS, I(W), I(-1), "1328755249d"},
        {AND_BITS, I(W), I(255), "49"},
        {OR_BITS, I(W), I(-1073741824), "-818728399"},
        {XOR_BITS, I(W), I(-1), "-1328755250d"},
        {NOT_BITS, I(W), I(0), "-1328755250d"},
        {LESS, I(MAX_INTEGER_WORD), I(W), "1"},
        {FLOOR, I(W), I(0), "1328755249"},
    });
}

// The result is the integer 1 or 0 even when both operands are doubles. The logical operators look
// only at whether an operand is zero, and -0.0 counts as zero. So XOR of 5 and 3 is 0, both being
// true, where XOR_BITS gives 6.
TEST(AtomOperators, ComparisonsAndLogicGiveIntegerTruths) {
    check_atom_cases({
        {LESS, I(1), I(2), "1"},          {LESS, D(2.5), I(2), "0"},
        {GREATER, D(2.5), I(2), "1"},     {GREATER, I(-1), I(-1), "0"},
        {LESSEQ, I(2), D(2.0), "1"},      {GREATEREQ, D(1.5), I(2), "0"},
        {EQUALS, D(2.0), I(2), "1"},      {EQUALS, D(0.0), D(-0.0), "1"},
        {NOTEQ, D(2.0), I(2), "0"},       {NOTEQ, I(1), I(2), "1"},
        {AND, I(5), I(0), "0"},           {AND, I(5), I(-3), "1"},
        {AND, D(-0.0), I(1), "0"},        {OR, I(5), I(0), "1"},
        {OR, I(0), D(-0.0), "0"},         {OR, D(0.25), I(0), "1"},
        {XOR, I(5), I(3), "0"},           {XOR, D(0.0), I(2), "1"},
        {XOR, I(0), I(0), "0"},           {NOT, I(0), I(0), "1"},
        {NOT, I(7), I(0), "0"},           {NOT, D(0.0), I(0), "1"},
        {NOT, D(-0.0), I(0), "1"},        {NOT, D(0.5), I(0), "0"},
        {EQUALS, D(NaN), D(NaN), "0"},    {NOTEQ, D(NaN), I(1), "1"},
    });
}

// The root, logarithm and trigonometric routines give doubles for integer operands too: the root
// of 16 is 4d. FLOOR and UMINUS keep an integer an integer, except that negating -1073741824
// leaves the range and gives a double.
TEST(AtomOperators, NegationAndTheMathFunctions) {
    check_atom_cases({
        {UMINUS, I(-1073741824), I(0), "1073741824d"},
        {UMINUS, I(1073741823), I(0), "-1073741823"},
        {UMINUS, D(2.5), I(0), "-2.5d"},
        {UMINUS, D(0.0), I(0), "-0d"},
        {SQRT, I(16), I(0), "4d"},
        {SQRT, D(2.25), I(0), "1.5d"},
        {SQRT, D(-0.0), I(0), "-0d"},
        {SQRT, D(INF), I(0), "infd"},
        {LOG, I(1), I(0), "0d"},
        {LOG, I(8), I(0), "2.0794415416798357d"},
        {LOG, D(1.0), I(0), "0d"},
        {LOG, D(INF), I(0), "infd"},
        {SIN, I(0), I(0), "0d"},
        {COS, I(0), I(0), "1d"},
        {TAN, D(0.0), I(0), "0d"},
        {ARCTAN, I(1), I(0), "0.78539816339744828d"},
        {ARCTAN, D(INF), I(0), "1.5707963267948966d"},
        {FLOOR, I(-5), I(0), "-5"},
        {FLOOR, D(-2.5), I(0), "-3d"},
        {FLOOR, D(2.0), I(0), "2d"},  // a double stays a double
        {SIN, D(NaN), I(0), "nand"},  // a quiet NaN raises nothing
    });
}

TEST(AtomOperators, UnaryDriverTakesIntegersAndDoubles) {
    object d = box_double(2.5);
    object r = apply_unary_operation(FLOOR, d);
    EXPECT_EQ(describe(r), "2d");
    EXPECT_EQ(ref_count_of(d), 1);
    // An integer result carries no count, so it needs no drop.
    EXPECT_EQ(apply_unary_operation(UMINUS, 5), -5);
    drop_reference(r);
    drop_reference(d);
}

TEST(AtomOperators, DoubleResultsReuseTheNewestFreeCell) {
    empty_pools();  // under the cache limit, a dead cell waits on the free list
    object x = box_double(1.5);
    object dead = box_double(9.0);
    double_cell* cell = as_double(dead);
    drop_reference(dead);
    // The rest only means something if the dead cell heads the list. x is boxed before the cell is
    // freed, as it would otherwise take that cell itself.
    ASSERT_EQ(double_free_list, cell);
    object r = apply_binary_operation(PLUS, x, 1);
    EXPECT_EQ(as_double(r), cell);
    EXPECT_EQ(double_value(r), 2.5);
    EXPECT_EQ(ref_count_of(r), 1);
    drop_reference(r);
    drop_reference(x);
}

// The operands are full 32-bit words, and quotient * b + remainder gives back a. For INT32_MIN and
// 53668: -40014 * 53668 = -2147471352, and -12296 more is INT32_MIN. INT32_MIN / -1 has no 32-bit
// quotient and is undefined as a plain C++ division, so it needs a defined answer: the quotient
// wraps to INT32_MIN with remainder 0.
TEST(AtomOperators, DivideWithRemainderTruncates) {
    struct Case { int32_t a, b, quotient, remainder; };
    const Case cases[] = {
        {7, 2, 3, 1},   {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1},
        {INT32_MIN, -1, INT32_MIN, 0},   {INT32_MIN, 53668, -40014, -12296},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.b));
        quotient_remainder qr = divide_with_remainder(c.a, c.b);
        EXPECT_EQ(qr.quotient, c.quotient);
        EXPECT_EQ(qr.remainder, c.remainder);
    }
}

// ---- fatal messages -----------------------------------------------------------------------

struct fatal_case {
    int32_t opcode;
    value a, b;
    // The bare text: EXPECT_ARITH_FATAL escapes it for the regular expression and adds the heading
    // and line ends of the report.
    const char* message;
};

// Many cases sit one step outside what is accepted: 4294967296.0 and -2147483649.0 for the bit
// operations, 1073741824.0 for RAND. -0.0 is refused wherever 0 is, and a NaN fails the tests for
// >= 1 and for a whole exponent.
const fatal_case FATAL_CASES[] = {
    {DIVIDE, I(1), I(0), "attempt to divide by 0"},
    {DIVIDE, D(1.5), D(-0.0), "attempt to divide by 0"},
    {DIVIDE, D(1.5), I(0), "attempt to divide by 0"},
    {FLOOR_DIV, I(1), I(0), "attempt to divide by 0"},
    {FLOOR_DIV, D(1.0), D(0.0), "attempt to divide by 0"},
    {REMAINDER, I(1), I(0), "can't get remainder of a number divided by 0"},
    {REMAINDER, D(1.5), D(-0.0), "can't get remainder of a number divided by 0"},
    {POWER, I(0), I(0), "can't raise 0 to power <= 0"},
    {POWER, I(0), I(-1), "can't raise 0 to power <= 0"},
    {POWER, D(-0.0), D(-2.5), "can't raise 0 to power <= 0"},
    {POWER, I(-8), D(1.0 / 3.0), "can't raise negative number to non-integer power"},
    {POWER, D(-2.0), D(NaN), "can't raise negative number to non-integer power"},
    {SQRT, I(-1), I(0), "attempt to take square root of a negative number"},
    {SQRT, D(-0.5), I(0), "attempt to take square root of a negative number"},
    {LOG, I(0), I(0), "may only take log of a positive number"},
    {LOG, I(-1), I(0), "may only take log of a positive number"},
    {LOG, D(-0.0), I(0), "may only take log of a positive number"},
    {RAND, I(0), I(0), "argument to rand must be >= 1"},
    {RAND, I(-3), I(0), "argument to rand must be >= 1"},
    {RAND, D(0.5), I(0), "argument to rand must be >= 1"},
    {RAND, D(NaN), I(0), "argument to rand must be >= 1"},
    {RAND, D(2147483647.0), I(0), "argument to rand must be <= 1073741823"},
    {RAND, D(1073741824.0), I(0), "argument to rand must be <= 1073741823"},
    {AND_BITS, D(4294967296.0), I(1), "bitwise operations are limited to 32-bit numbers"},
    {OR_BITS, I(1), D(-2147483649.0), "bitwise operations are limited to 32-bit numbers"},
    {XOR_BITS, D(NaN), I(1), "bitwise operations are limited to 32-bit numbers"},
    {NOT_BITS, D(4294967296.0), I(0), "bitwise operations are limited to 32-bit numbers"},
    // What the library's functions find, read from the floating-point flags.
    {POWER, I(10), I(400), "math function overflow error"},
    {POWER, D(1e200), D(2.0), "math function overflow error"},
    {SIN, D(INF), I(0), "math function domain error"},
    {COS, D(-INF), I(0), "math function domain error"},
    {TAN, D(INF), I(0), "math function domain error"},
    {REMAINDER, D(INF), I(2), "math function domain error"},
};

// The DeathTest ending makes GoogleTest run this suite before the ordinary ones.
TEST(AtomOperatorsDeathTest, EveryFailureEndsWithItsMessage) {
    for (const fatal_case& c : FATAL_CASES) {
        object a = make(c.a), b = make(c.b);
        SCOPED_TRACE(std::string(opcode_names[c.opcode]) + " " + describe(a) + " " + describe(b));
        // The operation runs in a child process, so the parent's operands keep their counts and
        // are still dropped below.
        EXPECT_ARITH_FATAL(apply_binary_operation(c.opcode, a, b), c.message);
        drop_reference(a);
        drop_reference(b);
    }
}

TEST(AtomOperators, AStaleFlagFromPlainArithmeticIsNoMathError) {
    // An overflow left by an operator (not a math function) must not be
    // blamed on the next math function.
    object big = box_double(1e308);
    // 1e308 * 10 is beyond the largest double: the result is infinity and the overflow flag is
    // raised. That flag stays set until something clears it, so SIN has to come after this line
    // for the test to show anything.
    object inf = apply_binary_operation(MULTIPLY, big, 10);
    EXPECT_EQ(describe(inf), "infd");
    object r = apply_binary_operation(SIN, 0, 0);
    EXPECT_EQ(describe(r), "0d");
    drop_five_references(big, inf, r, 0, 0);
}

}  // namespace
