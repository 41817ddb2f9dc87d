// printf and sprintf: every directive and flag, an atom serving every directive,
// long items, 0 bytes, and each message.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/format.h"
#include "runtime/screen.h"
#include "tests/unit/runtime/print_test_support.h"

using namespace print_test;

namespace {

// The text is copied into a std::string before the sequence is dropped, so the result outlives it.
// The format and the values are not dropped here: they stay the caller's to release, which lets
// one test pass the same values to several calls.
std::string formatted(object format, object values) {
    object text = format_to_sequence(format, values);
    std::string s = bytes_of(text);
    drop_reference(text);
    return s;
}

// Builds the format sequence for one call and drops it afterwards. An integer format, even a
// literal 0, selects the overload above, since an integer conversion ranks ahead of building a
// std::string.
std::string formatted(const std::string& format, object values) {
    object f = T(format);
    std::string s = formatted(f, values);
    drop_reference(f);
    return s;
}

// One directive per case, with the rounding and wrapping rules held in the expected texts. The
// 32-bit test for %d looks at the value before truncation: 2147483647.9 is already past the range
// and rounds up to 2147483648, while -2.9 is inside it and truncates to -2. For %s only the low 8
// bits of an atom count, so 321 - 256 = 65 gives "A". A zero flag pads %s with spaces.
TEST(Sprintf, AppliesEachDirectiveToItsValue) {
    // Used with both signs: the expected text is "nan" either way, so a sign bit on the NaN must
    // not show.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* format; object value; const char* text; };
    const Case cases[] = {
        // d: signed 32-bit values; doubles truncated; larger doubles in full
        {"%d", 7, "7"},
        {"%d", MIN_INTEGER_WORD, "-1073741824"},
        {"%d", D(-2.9), "-2"},
        {"%d", D(2147483647.9), "2147483648"},  // past the 32-bit range: "%.0f" rounds
        {"%d", D(-2147483648.9), "-2147483649"},
        {"%d", D(1e10 + 0.7), "10000000001"},
        {"%d", D(10000000000.75), "10000000001"},
        {"%d", D(-2147483648.0), "-2147483648"},
        {"%d", D(1e10), "10000000000"},
        {"%d", D(-1e10), "-10000000000"},
        {"%d", D(1e20), "100000000000000000000"},
        {"%15.3d", D(1e10), "    10000000000"},  // a precision is dropped, not doubled
        {"%-14.d|", D(1e10), "10000000000   |"},
        {"%d", D(HUGE_VAL), "inf"},
        {"%d", D(-nan), "nan"},
        {"%5d", 42, "   42"},
        {"%-5d|", 42, "42   |"},
        {"%05d", 42, "00042"},
        {"%-05d|", 42, "42   |"},
        {"%+d", 42, "+42"},
        {"%+-+5d|", 42, "+42  |"},
        {"%.3d", 7, "007"},
        {"%00007.3d", 7, "    007"},
        // o and x: the unsigned 32-bit pattern, x in upper case
        {"%x", 255, "FF"},
        {"%x", -1, "FFFFFFFF"},
        {"%x", D(-1.0), "FFFFFFFF"},
        {"%x", D(4294967295.0), "FFFFFFFF"},
        {"%x", D(2147483648.5), "80000000"},
        {"%o", 8, "10"},
        {"%o", -1, "37777777777"},
        {"%08x", 48879, "0000BEEF"},
        {"%x", D(nan), "0"},
        // e, f, g: the value as a double
        {"%e", 1, "1.000000e+00"},
        {"%.2e", D(12345.678), "1.23e+04"},
        {"%f", 3, "3.000000"},
        {"%5.1f", D(2.25), "  2.2"},
        {"%+.1f", D(2.5), "+2.5"},
        {"%g", D(0.0001), "0.0001"},
        {"%g", D(1e20), "1e+20"},
        {"%.10g", D(1.0 / 3.0), "0.3333333333"},
        {"%f", D(HUGE_VAL), "inf"},
        {"%6f", D(-HUGE_VAL), "  -inf"},
        {"%g", D(nan), "nan"},
        {"%e", D(HUGE_VAL - HUGE_VAL), "nan"},
        // s: a text, or the character of an atom
        {"%s", T("ab"), "ab"},
        {"%s", 65, "A"},
        {"%s", D(66.7), "B"},
        {"%s", 321, "A"},
        {"%5s", T("ab"), "   ab"},
        {"%-5s|", T("ab"), "ab   |"},
        {"%.1s", T("ab"), "a"},
        {"%4.1s", T("ab"), "   a"},
        {"%.0s|", 65, "|"},
        {"%05s", T("ab"), "   ab"},
        {"%s", S({}), ""},
        // plain text and percent signs
        {"100%% sure", 0, "100% sure"},
        {"%%d", 0, "%d"},
        {"no directives", 0, "no directives"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The value is wrapped as the single item of a sequence. Passed bare, T("ab") would itself
        // be the list of values and %s would take just its first character.
        object values = S({c.value});
        EXPECT_EQ(formatted(c.format, values), c.text);
        drop_reference(values);
    }
}

// The same formatting sent to a file: 2.5 is padded to five columns, 255 is FF in hexadecimal and
// 8 is 10 in octal, followed by the literal percent sign.
TEST(Printf, WritesTheFormattedTextToTheFile) {
    captured_file out;
    object format = T("%d|%5.1f|%s|%x|%o%%");
    object values = S({7, D(2.5), T("ab"), 255, 8});
    EXPECT_EQ(format_output(out.number(), format, values), 0);
    EXPECT_EQ(out.text(), "7|  2.5|ab|FF|10%");
    drop_reference(format);
    drop_reference(values);
}

TEST(Sprintf, TakesValuesInTurnOrOneAtomForAll) {
    object two = S({5, 6});
    EXPECT_EQ(formatted("%d %d", two), "5 6");
    EXPECT_EQ(formatted("%d", two), "5");  // extra values are ignored
    drop_reference(two);
    // An atom is never used up, unlike a sequence, so three directives can all take the 5.
    EXPECT_EQ(formatted("%d %d %x", 5), "5 5 5");
    object d = D(2.5);
    // The same 2.5 is converted afresh for each directive: in full for %g, truncated to 2 for %d,
    // and as the character with code 2 for %s.
    EXPECT_EQ(formatted("%g %d %s", d), "2.5 2 \x02");
    drop_reference(d);
    object text = T("xyz");  // a text as values: one character per directive
    EXPECT_EQ(formatted("%s-%s", text), "x-y");
    drop_reference(text);
}

// An atom given as the format acts as a text of one character, reduced as for %s: 97.9 truncates
// to 97, "a", and 321 keeps its low byte 65, "A".
TEST(Sprintf, AnAtomFormatIsOneCharacter) {
    EXPECT_EQ(formatted(65, S({})), "A");
    EXPECT_EQ(formatted(D(97.9), 0), "a");
    EXPECT_EQ(formatted(321, 0), "A");
    // The expected string is built with an explicit length, because a literal holding just a zero
    // byte would convert to an empty std::string.
    EXPECT_EQ(formatted(0, 0), std::string(1, '\0'));
    object empty = S({});
    EXPECT_EQ(formatted(empty, 1), "");
    drop_reference(empty);
}

TEST(Sprintf, KeepsZeroBytesOfTheFormatAndOfTexts) {
    object format = S({'a', 0, 'b', '%', 's', 0});
    object values = S({S({'c', 0, 'd'})});
    // The length 7 is needed because the literal would otherwise end at its first zero byte. The
    // bytes are a, 0, b from the format, c, 0, d from the value, and the format's last 0.
    EXPECT_EQ(formatted(format, values), std::string("a\0bc\0d\0", 7));
    drop_reference(format);
    drop_reference(values);

    captured_file out;
    object to_file = S({'%', 's', 0, '!'});
    object zero = S({0});
    format_output(out.number(), to_file, zero);
    // The first zero byte is the value printed by %s, the second comes from the format itself.
    EXPECT_EQ(out.text(), std::string("\0\0!", 3));
    drop_reference(to_file);
    drop_reference(zero);
}

TEST(Sprintf, LongTextsAndItemsComeOutWhole) {
    std::string plain;
    for (int i = 0; i < 1000; ++i) plain += static_cast<char>('a' + i % 26);
    EXPECT_EQ(formatted(plain, 0), plain);

    object values = S({42});
    // The width counts the item too: 2000 columns less the two digits of 42 leave 1998 spaces, in
    // front here and behind with the minus flag below.
    EXPECT_EQ(formatted("%2000d", values), std::string(1998, ' ') + "42");
    EXPECT_EQ(formatted("%-3000d|", values), "42" + std::string(2998, ' ') + "|");
    drop_reference(values);

    std::string long_text(5000, 'q');
    object text_values = S({T(long_text)});
    EXPECT_EQ(formatted("<%s>", text_values), "<" + long_text + ">");
    EXPECT_EQ(formatted("%6000s", text_values), std::string(1000, ' ') + long_text);
    drop_reference(text_values);

    // In full, 1e300 has 301 digits before the point, so with the point and two decimals the text
    // is 304 characters. Just the ends are compared, as the nearest double is not exactly a power
    // of ten.
    object big = S({D(1e300)});
    std::string f = formatted("%.2f", big);
    EXPECT_EQ(f.size(), 304u);
    EXPECT_EQ(f.substr(0, 3), "100");
    EXPECT_EQ(f.substr(f.size() - 3), ".00");
    drop_reference(big);
}

// The shared sprintf_buffer must be null again once a call returns, and later calls, including one
// with an empty format, must work from that state.
TEST(Sprintf, ReleasesItsBufferAfterEachCall) {
    EXPECT_EQ(formatted("first", 0), "first");
    EXPECT_EQ(sprintf_buffer, nullptr);
    EXPECT_EQ(formatted("second", 0), "second");
    EXPECT_EQ(formatted(S({}), 0), "");
}

TEST(NumberTexts, MatchTheFormsOfPrint) {
    struct Case { object value; const char* text; };
    const Case cases[] = {
        {0, "0"},
        {-1, "-1"},
        {MAX_INTEGER_WORD, "1073741823"},
        {MIN_INTEGER_WORD, "-1073741824"},
        {D(1.0), "1"},
        {D(-1e-300), "-1e-300"},
        {D(123456789012.0), "1.23456789e+11"},
        {D(-std::numeric_limits<double>::quiet_NaN()), "nan"},
    };
    for (const Case& c : cases) {
        char text[NUMBER_TEXT_SIZE];
        size_t n = format_atom(text, c.value);
        // The text is taken by the returned length, so the check does not depend on a terminating
        // zero.
        EXPECT_EQ(std::string(text, n), c.text);
    }
    char text[NUMBER_TEXT_SIZE];
    // INT64_MIN is the edge case for integers: its magnitude is one more than INT64_MAX, so it
    // cannot be negated within 64 signed bits.
    EXPECT_EQ(std::string(text, format_integer(text, INT64_MIN)), "-9223372036854775808");
}

// Each message quotes the directive from its percent sign to the character where scanning stopped:
// "abc%" reports only (%), and "%#x" stops at the # and leaves out the x. Upper-case X, E and G
// are refused, although %x itself prints upper-case digits.
TEST(FormatErrors, ReportTheirMessages) {
    struct Case { const char* format; object value; const char* message; };
    const Case cases[] = {
        {"%5", 1, "format specifier is incomplete (%5)"},
        {"abc%", 1, "format specifier is incomplete (%)"},
        {"%-.", 1, "format specifier is incomplete (%-.)"},
        {"%i", 1, "Unknown printf format (%i)"},
        {"%5X", 1, "Unknown printf format (%5X)"},
        {"%E", 1, "Unknown printf format (%E)"},
        {"%G", 1, "Unknown printf format (%G)"},
        {"%c", 1, "Unknown printf format (%c)"},
        {"%u", 1, "Unknown printf format (%u)"},
        {"%#x", 1, "Unknown printf format (%#)"},
        {"% d", 1, "Unknown printf format (% )"},
        {"%5%", 1, "Unknown printf format (%5%)"},
        {"%5-3d", 1, "Unknown printf format (%5-3d)"},
        {"%1.2.3f", 1, "Unknown printf format (%1.2.3f)"},
        {"%.+3f", 1, "Unknown printf format (%.+3f)"},
        {"%99999999999d", 1, "format width or precision is too large (%99999999999d)"},
        {"%.10000001f", 1, "format width or precision is too large (%.10000001f)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        object format = T(c.format);
        object values = S({c.value});
        EXPECT_FATAL(format_to_sequence(format, values), c.message);
        drop_reference(format);
        drop_reference(values);
    }
}

TEST(FormatErrors, ValuesThatDoNotFitTheirDirective) {
    object x = T("%x");
    object o = T("%o");
    object d = T("%d");
    object s = T("%s");
    // The accepted range for %x and %o joins the signed and unsigned 32-bit ranges. The next two
    // cases lie one past its ends: 4294967296 above and -2147483649 below.
    EXPECT_FATAL(format_to_sequence(x, S({D(-1.5e10)})), "number is too big for %x or %o format");
    EXPECT_FATAL(format_to_sequence(o, S({D(4294967296.0)})),
                 "number is too big for %x or %o format");
    EXPECT_FATAL(format_to_sequence(x, S({D(-2147483649.0)})),
                 "number is too big for %x or %o format");
    // The outermost sequence is the list of values, so %s receives {{65}}, whose item is a
    // sequence and not a character. The case after it puts such an item in the format.
    EXPECT_FATAL(format_to_sequence(s, S({S({S({65})})})), "sequence found inside character string");
    EXPECT_FATAL(format_to_sequence(S({'a', S({})}), 0), "sequence found inside character string");
    EXPECT_FATAL(format_to_sequence(d, S({S({1})})), "an atom was expected for %d, not a sequence");
    // The message repeats the whole directive with its flag, width and precision, and even an
    // empty sequence is refused where an atom is expected.
    object g = T("%-8.3g");
    EXPECT_FATAL(format_to_sequence(g, S({S({})})), "an atom was expected for %-8.3g, not a sequence");
}

// The first %d takes the 5 and the second finds nothing left. The message names sprintf or printf
// according to the function called.
TEST(FormatErrors, RunningOutOfValues) {
    object format = T("%d %d");
    object one = S({5});
    EXPECT_FATAL(format_to_sequence(format, one), "not enough values to print in sprintf()");
    EXPECT_FATAL(format_output(1, format, one), "not enough values to print in printf()");
    EXPECT_FATAL(format_output(1, format, S({})), "not enough values to print in printf()");
    // The values are too few here as well, yet the file error is the one reported, so the file
    // number is checked before the missing value is reached.
    EXPECT_FATAL(format_output(0, format, one), "wrong file mode for attempted operation");
    EXPECT_FATAL(format_output(30, format, one), "bad file number (30)");
}

TEST(FormatErrors, TextBeforeTheFailingDirectiveIsWritten) {
    // Standard output is buffered and the report is not, so either may come first.
    object format = T("written first%d");
    // EXPECT_EXIT matches what the child writes to standard error, so quiet_child has to run
    // before the output for text sent to file 1 to be seen. The pattern accepts both orders and
    // lets other lines stand between the two texts.
    EXPECT_EXIT(
        {
            quiet_child();
            format_output(1, format, S({}));
        },
        ::testing::ExitedWithCode(1),
        "written first(.|\n)*not enough values|not enough values(.|\n)*written first");
}

}  // namespace
