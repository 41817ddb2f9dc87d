// print and ?: the one-line form, the vertical layout with its line breaking,
// number texts, the paged display and values nested beyond any stack.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/format.h"
#include "runtime/print.h"
#include "tests/unit/runtime/print_test_support.h"

using namespace print_test;

namespace {

// The text is read back only after captured_file has closed the file, so buffered output is
// included. x stays the caller's, who drops it afterwards.
std::string printed(object x, int vertical) {
    captured_file out;
    print_to_file(out.number(), x, vertical);
    return out.text();
}

std::string repeated(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Slots count from 1. The same word goes into each slot with no reference added, so value must be
// a plain integer, not a boxed double or a sequence.
object int_sequence(int32_t n, int32_t value) {
    sequence_block* s = alloc_sequence(n);
    for (int32_t i = 1; i <= n; ++i) elements(s)[i] = value;
    return make_sequence_word(s);
}

// Doubles show at most ten significant digits without trailing zeros, so 1e10, which has eleven,
// turns to exponent form and 1234567890123 gives 1.23456789e+12. A text prints as its character
// codes, and a NaN loses its sign.
TEST(Print, WritesValuesOnOneLineAsTheyRead) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { object value; const char* text; };
    const Case cases[] = {
        {S({D(1.5), -2, S({})}), "{1.5,-2,{}}"},
        {T("abc"), "{97,98,99}"},
        {S({1, 2, S({3, 4})}), "{1,2,{3,4}}"},
        {S({}), "{}"},
        {MIN_INTEGER_WORD, "-1073741824"},
        {D(1.0), "1"},
        {D(1e20), "1e+20"},
        {D(0.1), "0.1"},
        {D(1.0 / 3.0), "0.3333333333"},
        {D(1e10), "1e+10"},
        {D(-0.5), "-0.5"},
        {D(1234567890123.0), "1.23456789e+12"},
        {D(HUGE_VAL), "inf"},
        {D(-HUGE_VAL), "-inf"},
        {D(nan), "nan"},
        {D(-nan), "nan"},
        {D(HUGE_VAL - HUGE_VAL), "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(printed(c.value, 0), c.text);
        drop_reference(c.value);
    }
}

TEST(Print, NeverBreaksALine) {
    object x = int_sequence(500, 1000);
    std::string text = printed(x, 0);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text, "{" + repeated("1000,", 499) + "1000}");
    drop_reference(x);
}

// Only an element that is a non-empty sequence makes its parent vertical: {{}} stays on one line
// as it holds just an empty one, while the sequence around it is broken up. This form ends in a
// newline, unlike the one-line form.
TEST(QuestionMark, LaysOutSequencesThatHoldSequencesOneElementPerLine) {
    struct Case { object value; const char* text; };
    const Case cases[] = {
        {S({S({1, 2}), S({3})}), "{\n  {1,2},\n  {3}\n}\n"},
        {S({1, S({2, S({3})})}), "{\n  1,\n  {\n    2,\n    {3}\n  }\n}\n"},
        {S({1, S({}), 2}), "{1,{},2}\n"},  // an empty sequence keeps the line
        {S({S({}), S({S({})})}), "{\n  {},\n  {{}}\n}\n"},
        {D(1.0 / 3.0), "0.3333333333\n"},
        {D(1e20), "1e+20\n"},
        {T("hi"), "{104,105}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(printed(c.value, 1), c.text);
        drop_reference(c.value);
    }
}

TEST(QuestionMark, BreaksLinesBeforeTheScreenWidth) {
    // 80 columns less 8: a line breaks after a comma once the column passes 66.
    object x = int_sequence(30, 1000);
    // The brace and 13 elements of five characters reach column 66, which is not yet past the
    // limit; the 14th reaches 71 and breaks. The next line starts at column 0 and breaks at 70,
    // again after 14, leaving two.
    EXPECT_EQ(printed(x, 1), "{" + repeated("1000,", 14) + "\n" + repeated("1000,", 14) + "\n" +
                                 "1000,1000}\n");
    drop_reference(x);
    // Elements of a vertical layout break inside their own line the same way.
    object y = S({int_sequence(20, 1000), S({1})});
    // Two blanks and the brace take three columns, so the 13th element already reaches 68. The
    // continued line gets no indentation.
    EXPECT_EQ(printed(y, 1), "{\n  {" + repeated("1000,", 13) + "\n" + repeated("1000,", 6) +
                                 "1000},\n  {1}\n}\n");
    drop_reference(y);
}

TEST(Print, NestingDeeperThanAnyStackPrints) {
    const int32_t depth = 100000;
    // The empty sequence adds its own pair of braces, hence depth + 1 below. Dropping x has to
    // cope with the same depth as printing it.
    object x = nested(depth, S({}));
    std::string one_line = printed(x, 0);
    EXPECT_EQ(one_line, std::string(depth + 1, '{') + std::string(depth + 1, '}'));
    drop_reference(x);

    // ? indents every level by two more blanks.
    object y = nested(30, S({7}));
    std::string vertical = printed(y, 1);
    EXPECT_EQ(vertical.substr(0, 6), "{\n  {\n");
    EXPECT_NE(vertical.find("\n" + std::string(60, ' ') + "{7}\n"), std::string::npos);
    EXPECT_EQ(vertical.substr(vertical.size() - 6), "  }\n}\n");
    drop_reference(y);
    // Once the indentation passes the width, a sequence's brace starts a new line.
    object z = nested(300, S({7}));
    vertical = printed(z, 1);
    // The 600 blanks are still written before the extra line break, and {7} then starts at column
    // 0. The closing brace stays on the line of its 598 blanks.
    EXPECT_NE(vertical.find("\n" + std::string(600, ' ') + "\n{7}\n" + std::string(598, ' ') + "}"),
              std::string::npos);
    EXPECT_EQ(vertical.substr(vertical.size() - 6), "  }\n}\n");
    drop_reference(z);
}

std::string paged(object x, int32_t lines, int32_t width, int32_t start, int vertical) {
    FILE* f = std::tmpfile();
    print_value_paged(f, x, lines, width, start, vertical);
    std::fflush(f);
    std::rewind(f);
    std::string text;
    // c is an int so that a byte of 255 is not taken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

TEST(PagedDisplay, ShowsCharactersAndStopsAtItsLineLimitOnAStream) {
    object x = S({65, 1, 127, 128});
    // 65 and 127 get their character after the number, 1 and 128 do not.
    EXPECT_EQ(paged(x, 100, 200, 0, 0), "{65'A',1,127'\x7f',128}");
    // Out of lines on a stream: "..." and nothing more.
    EXPECT_EQ(paged(x, 1, 12, 0, 0), "{65'A',\n...");
    drop_reference(x);
    object y = S({S({1}), S({2}), S({3})});
    // The limit counts finished lines: the brace and {1}, use up both, and the dots follow at the
    // elements' indentation.
    EXPECT_EQ(paged(y, 2, 200, 2, 1), "{\n     {1},\n     ...");
    drop_reference(y);
    // No lines at all: nothing is written.
    EXPECT_EQ(paged(S({1}), 0, 80, 0, 0), "");
}

TEST(PrintErrors, NeedAFileOpenForWriting) {
    // File 0 is refused for its mode and file 9 for not being open. Each call runs in a child
    // process, so the first fatal exit does not stop the second check.
    EXPECT_FATAL(print_to_file(0, 1, 0), "wrong file mode for attempted operation");
    EXPECT_FATAL(print_to_file(9, 1, 0), "file number 9 is not open");
}

}  // namespace
