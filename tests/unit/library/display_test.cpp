// sprint and pretty_print: the compact text, the nine options, the layout, the
// line limit and values nested beyond any stack.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "library/display.h"
#include "tests/unit/runtime/print_test_support.h"

using namespace print_test;

namespace {

std::string pretty(object x, object options) {
    captured_file out;
    pretty_print(out.number(), x, options);
    return out.text();
}

size_t count_lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST(Sprint, GivesTheCompactTextOfAnyValue) {
    struct Case { object value; const char* text; };
    const Case cases[] = {
        {-1, "-1"},
        {MAX_INTEGER_WORD, "1073741823"},
        {MIN_INTEGER_WORD, "-1073741824"},
        {D(2.5), "2.5"},
        {D(1e20), "1e+20"},
        {D(1.0 / 3.0), "0.3333333333"},
        {D(-HUGE_VAL), "-inf"},
        {D(HUGE_VAL - HUGE_VAL), "nan"},
        {S({}), "{}"},
        {S({1, S({D(2.5), T("ab")})}), "{1,{2.5,{97,98}}}"},
        {S({S({}), S({S({})}), 3}), "{{},{{}},3}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(c.value), c.text);
        drop_reference(c.value);
    }
}

TEST(Sprint, NestingDeeperThanAnyStack) {
    const int32_t depth = 100000;
    object x = nested(depth, 5);
    EXPECT_EQ(shown(x), std::string(depth, '{') + "5" + std::string(depth, '}'));
    drop_reference(x);
}

TEST(PrettyPrint, AppliesItsOptions) {
    struct Case { object value; object options; const char* text; };
    const Case cases[] = {
        // defaults: integers in 32..127 also show their character
        {65, S({}), "65'A'"},
        {T("AB"), S({}), "{65'A',66'B'}"},
        {D(65.0), S({}), "65'A'"},  // an integral double counts as an integer
        {D(65.5), S({}), "65.5"},
        {31, S({}), "31"},
        {D(-0.25), S({}), "-0.25"},
        // character display
        {T("AB"), S({0}), "{65,66}"},
        {T("AB"), S({2}), "\"AB\""},
        {S({}), S({2}), "\"\""},
        {T("A\n"), S({2}), "{65'A',10}"},  // a character below 32 keeps the braces
        {S({65, D(66.5)}), S({2}), "{65'A',66.5}"},
        {S({65, S({})}), S({2}), "{65'A',\"\"}"},  // the empty element passes the string test
        {65, S({3}), "'A'"},
        {T("AB"), S({3}), "\"AB\""},
        {S({65, 200}), S({3}), "{'A',200}"},
        {T("AB"), S({D(2.9)}), "\"AB\""},  // a double option is truncated
        // character range, integer and float formats
        {S({10, 65}), S({1, 2, 1, 78, T("%d"), T("%.10g"), 0, 64}), "{10'\n',65}"},
        {S({255, D(2.5)}), S({0, 2, 1, 78, T("%x"), T("%.2f")}), "{FF,2.50}"},
        {S({7}), S({0, 2, 1, 78, T("<%d>")}), "{<7>}"},
        // layout: one element per line when a non-empty sequence is inside
        {S({1, S({2})}), S({}), "{\n  1,\n  {2}\n}"},
        {S({1, S({2})}), S({1, 4}), "{\n    1,\n    {2}\n}"},
        {S({1, S({2})}), S({1, 2, 3}), "{\n    1,\n    {2}\n  }"},
        {S({S({S({1})})}), S({}), "{\n  {\n    {1}\n  }\n}"},
        // the wrap column breaks a line without indenting it
        {S({1000, 1000, 1000, 1000, 1000}), S({1, 2, 1, 20}), "{1000,1000,1000,\n1000,1000}"},
        {S({1000, 1000}), S({1, 2, 18, 20}), "{1000,\n1000}"},
        // options past the ninth are ignored
        {65, S({1, 2, 1, 78, T("%d"), T("%g"), 32, 127, 10, 99, 99}), "65'A'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pretty(c.value, c.options), c.text);
        drop_reference(c.value);
        drop_reference(c.options);
    }
}

TEST(PrettyPrint, StopsAtTheLineLimit) {
    struct Case { object value; int32_t wrap, limit; const char* text; };
    const Case cases[] = {
        {S({1, S({2})}), 78, 1, "{\n  1 ..."},
        {S({1, S({2})}), 78, 2, "{\n  1,\n  {2 ..."},
        {S({1, S({2})}), 78, 3, "{\n  1,\n  {2}\n}"},
        {S({S({1, 2}), S({3})}), 78, 1, "{\n  {1 ..."},
        // a flat sequence stops after the element that reaches the limit
        {S({1000, 1000, 1000, 1000, 1000}), 20, 1, "{1000,1000,1000,\n1000 ..."},
        // tested before each element of a one-per-line sequence too: a nest of
        // sequences stops at the limit instead of opening every level first
        {nested(5, 1), 78, 2, "{\n  {\n    { ..."},
        {nested(5, 1), 78, 0, "{ ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        object options = S({1, 2, 1, c.wrap, T("%d"), T("%.10g"), 32, 127, c.limit});
        EXPECT_EQ(pretty(c.value, options), c.text);
        drop_reference(c.value);
        drop_reference(options);
    }
}

TEST(PrettyPrint, TheErrorReportsLayoutOfAVariable) {
    // The variable dump passes start column length(name) + 7 and a limit of 500.
    object options = S({1, 2, 10, 78, T("%d"), T("%.10g"), 32, 127, 500});
    EXPECT_EQ(pretty(S({T("hi"), 3}), options), "{\n           {104'h',105'i'},\n           3\n         }");
    drop_reference(options);
}

TEST(PrettyPrint, NestingDeeperThanAnyStack) {
    const int32_t depth = 100000;
    object x = nested(depth, 1);
    object limited = S({1, 2, 1, 78, T("%d"), T("%.10g"), 32, 127, 500});
    std::string text = pretty(x, limited);
    EXPECT_EQ(count_lines(text), 500u);
    EXPECT_EQ(text.substr(text.size() - 4), " ...");
    drop_reference(limited);

    // Without indentation the whole value fits in memory: every level prints.
    object flat = S({1, 0, 1, 78, T("%d"), T("%.10g"), 32, 127});
    std::string all = pretty(x, flat);
    std::string opening, closing;
    for (int32_t i = 1; i < depth; ++i) {
        opening += "{\n";
        closing += "\n}";
    }
    EXPECT_EQ(all, opening + "{1}" + closing);
    drop_reference(flat);
    drop_reference(x);
}

TEST(PrettyPrint, BadOptions) {
    EXPECT_FATAL(pretty_print(1, 5, 0), "pretty_print() options must be a sequence");
    EXPECT_FATAL(pretty_print(1, 5, S({S({})})), "an integer was expected, not a sequence");
    EXPECT_FATAL(pretty_print(0, 5, S({})), "wrong file mode for attempted operation");
}

}  // namespace
