// abs, reverse, lower, upper, arcsin and arccos: results, result kinds,
// copy-on-write, messages and values nested beyond any stack.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "library/display.h"
#include "library/text_number.h"
#include "tests/unit/runtime/print_test_support.h"

using namespace print_test;

namespace {

// The result's text, then the result dropped.
template <typename Routine>
std::string result_of(Routine routine, object x) {
    // Only the result is dropped. When a routine hands back its own argument with one more count,
    // this drop takes away that extra count and the caller's reference remains.
    return shown_and_dropped(routine(x));
}

TEST(Abs, ReplacesEveryAtomByItsAbsoluteValue) {
    // The values are built once with the table, and the loop below drops each after its use.
    struct Case { object value; const char* text; };
    const Case cases[] = {
        {5, "5"},
        {-5, "5"},
        {0, "0"},
        {D(-2.5), "2.5"},
        {D(2.5), "2.5"},
        {D(-HUGE_VAL), "inf"},
        {S({}), "{}"},
        {S({-1, S({D(-2.5), 3})}), "{1,{2.5,3}}"},
        {S({S({S({-7})}), 8, S({})}), "{{{7}},8,{}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(result_of(abs_value, c.value), c.text);
        drop_reference(c.value);
    }
}

TEST(Abs, KeepsResultKinds) {
    // The smallest integer word is -1073741824. Its absolute value is one more than the largest
    // integer word, so the result has to become a double.
    object r = abs_value(MIN_INTEGER_WORD);
    ASSERT_TRUE(is_double(r));
    EXPECT_EQ(double_value(r), 1073741824.0);
    drop_reference(r);
    // One step further in, the absolute value still fits and stays an integer word.
    EXPECT_EQ(abs_value(-MAX_INTEGER_WORD), MAX_INTEGER_WORD);
    // 3.0 is a whole number, yet the result must not be turned into an integer: a double gives a
    // double.
    object d = D(-3.0);
    r = abs_value(d);
    ASSERT_TRUE(is_double(r));
    EXPECT_EQ(double_value(r), 3.0);
    drop_reference(r);
    drop_reference(d);
}

TEST(Abs, CopiesOnlyWhatChanges) {
    // Nothing negative: the same value comes back, with one more count.
    object same = S({1, S({2, D(3.5)})});
    object r = abs_value(same);
    // Comparing the words, not the contents, proves that nothing was copied, not even the inner
    // sequence.
    EXPECT_EQ(r, same);
    EXPECT_EQ(ref_count_of(same), 2);
    drop_reference(r);

    // A negative atom in one part: that part is rebuilt, the other is shared,
    // and the argument keeps its own values.
    object kept = S({1, 2});
    // S takes over the reference it is given. The extra one keeps kept alive and countable after x
    // is gone.
    add_reference(kept);
    object x = S({kept, S({-3}), D(-0.5)});
    r = abs_value(x);
    EXPECT_EQ(shown(r), "{{1,2},{3},0.5}");
    EXPECT_EQ(shown(x), "{{1,2},{-3},-0.5}");
    // The unchanged part is the very same sequence in the result, not an equal copy.
    EXPECT_EQ(elements(as_sequence(r))[1], kept);
    EXPECT_EQ(ref_count_of(kept), 3);  // ours, x's and the result's
    drop_reference(r);
    drop_reference(x);
    // Back to the test's own reference: result and argument each gave up exactly one.
    EXPECT_EQ(ref_count_of(kept), 1);
    drop_reference(kept);
}

TEST(Abs, NestingDeeperThanAnyStack) {
    // One level of C++ recursion per level of nesting would exhaust the stack here, so abs_value
    // and the final drops must manage without it.
    object x = nested(100000, -4);
    object r = abs_value(x);
    object inner = r;
    // The way down borrows each level from r without counting it, so dropping r alone releases the
    // whole chain.
    for (int i = 0; i < 100000; ++i) inner = elements(as_sequence(inner))[1];
    EXPECT_EQ(inner, 4);
    drop_reference(r);
    drop_reference(x);
}

TEST(Reverse, ReversesTheElements) {
    struct Case { object value; const char* text; };
    // Odd and even lengths are both covered, since only an odd one has a middle element that stays
    // in place.
    const Case cases[] = {
        {S({1, 2, 3}), "{3,2,1}"},
        {S({1, 2, 3, 4}), "{4,3,2,1}"},
        {S({}), "{}"},
        {S({S({1, 2}), D(2.5)}), "{2.5,{1,2}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(result_of(reverse, c.value), c.text);
        drop_reference(c.value);
    }
    object inner = S({9});
    // x takes over the only reference to inner, so inner needs no drop of its own at the end.
    object x = S({inner, 1});
    object r = reverse(x);
    EXPECT_EQ(ref_count_of(inner), 2);  // the element is shared, counted once more
    drop_reference(r);
    drop_reference(x);
    EXPECT_FATAL(reverse(5), "argument to reverse() must be a sequence");
}

TEST(UpperLower, ChangeOnlyTheLettersOfTheOtherCase) {
    struct Case { object (*routine)(object); object value; const char* text; };
    // The codes 96, 123, 64 and 91 lie directly outside the two letter ranges and must stay as
    // they are. Fractions count by value: 97.5 is inside a to z and becomes 65.5.
    const Case cases[] = {
        {upper, T("ab1Z"), "{65,66,49,90}"},
        {lower, T("AB1z"), "{97,98,49,122}"},
        {upper, T("`{@["), "{96,123,64,91}"},
        {lower, T("@[`{"), "{64,91,96,123}"},
        {lower, 91, "91"},
        {upper, 'a', "65"},
        {upper, S({T("ab"), S({T("c"), 'd'}), S({})}), "{{65,66},{{67},68},{}}"},
        {upper, D(97.5), "65.5"},
        {lower, D(90.5), "90.5"},  // past Z
        {lower, D(65.0), "97"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(result_of(c.routine, c.value), c.text);
        drop_reference(c.value);
    }
}

TEST(UpperLower, KeepResultKindsAndTheArgument) {
    object d = D(97.0);
    object r = upper(d);
    ASSERT_TRUE(is_double(r));  // a double stays a double, as x - 32 makes it
    EXPECT_EQ(double_value(r), 65.0);
    drop_reference(r);
    drop_reference(d);

    // Zero is no letter and must pass through untouched. The sign is checked with signbit because
    // -0.0 == 0.0 holds.
    object neg_zero = D(-0.0);
    r = upper(neg_zero);
    ASSERT_TRUE(is_double(r));
    EXPECT_TRUE(std::signbit(double_value(r)));
    drop_reference(r);
    drop_reference(neg_zero);

    object text = T("mixed Case");
    r = upper(text);
    // Some letters change, so the result must be a new sequence and text keeps its lower-case
    // letters.
    EXPECT_NE(r, text);
    EXPECT_EQ(bytes_of(r), "MIXED CASE");
    EXPECT_EQ(bytes_of(text), "mixed Case");
    drop_reference(r);
    drop_reference(text);
    // upper_char takes a single character, and one that is already a capital comes back unchanged.
    EXPECT_EQ(upper_char('q'), 'Q');
    EXPECT_EQ(upper_char('Q'), 'Q');
}

TEST(UpperLower, NestingDeeperThanAnyStack) {
    // As with abs_value, the depth rules out recursion, here on the path that changes a letter at
    // the very bottom.
    object x = nested(100000, 'x');
    object r = upper(x);
    object inner = r;
    for (int i = 0; i < 100000; ++i) inner = elements(as_sequence(inner))[1];
    EXPECT_EQ(inner, 'X');
    drop_reference(r);
    drop_reference(x);
}

// Reads an element as a number whichever kind it is, so the checks that use it do not depend on
// integer or double.
double value_of(object x) { return is_integer(x) ? x : double_value(x); }

TEST(ArcsinArccos, FollowTheirFormulas) {
    // acos(-1) is pi, so the expected values need no written-out constant.
    const double half_pi = std::acos(-1.0) / 2.0;
    struct Case { object (*routine)(object); object value; double expected; };
    const Case cases[] = {
        {arcsin, 1, half_pi},   {arcsin, 0, 0.0},          {arcsin, -1, -half_pi},
        {arccos, 1, 0.0},       {arccos, 0, half_pi},      {arccos, -1, 2 * half_pi},
        {arcsin, D(0.5), std::asin(0.5)},                  {arccos, D(0.5), std::acos(0.5)},
    };
    for (const Case& c : cases) {
        object r = c.routine(c.value);
        ASSERT_TRUE(is_double(r));  // always a double, also for 0
        // The formulas round along the way, so the results are compared within a small tolerance
        // instead of exactly.
        EXPECT_NEAR(double_value(r), c.expected, 1e-15);
        drop_reference(r);
        drop_reference(c.value);
    }
}

TEST(ArcsinArccos, ApplyToEveryElementAndRefuseValuesPastOne) {
    const double half_pi = std::acos(-1.0) / 2.0;
    object x = S({0, S({1, D(-1.0)})});
    object r = arcsin(x);
    EXPECT_EQ(value_of(elements(as_sequence(r))[1]), 0.0);
    object inner = elements(as_sequence(r))[2];
    EXPECT_NEAR(value_of(elements(as_sequence(inner))[1]), half_pi, 1e-15);
    EXPECT_NEAR(value_of(elements(as_sequence(inner))[2]), -half_pi, 1e-15);
    drop_reference(r);
    r = arccos(x);
    // Ten significant digits are printed, which hides rounding in the last places.
    EXPECT_EQ(shown(r), "{1.570796327,{0,3.141592654}}");
    drop_reference(r);
    drop_reference(x);
    // Past one, 1 - x * x is negative, for 2 it is -3, and the message speaks of that square root.
    EXPECT_FATAL(arcsin(2), "attempt to take square root of a negative number");
    // One bad element ends the whole call, even after a good one before it.
    EXPECT_FATAL(arccos(S({0, D(-1.5)})), "attempt to take square root of a negative number");
}

}  // namespace
