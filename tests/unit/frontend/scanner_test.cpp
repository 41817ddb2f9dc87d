// The scanner: tokens of every kind, numbers to their literal values bit for
// bit, strings and character constants with escapes, comments, the "#!" line,
// keyword and built-in bytes, namespace-qualified names, the option word of
// with/without, and every message the scanner stops with.
#include <cmath>
#include <cstring>

#include "tests/unit/frontend/scan_fixture.h"

namespace {

using namespace std::literals;

// Feeds short source texts to the scanner and compares the result with token texts, literal bits,
// symbol numbers or the report printed on exit. A case writes its text as the main file, reads its
// first line and calls Scanner until TK_EOF. The scanner works on the global compiler state, so
// table-driven tests that scan in this process run TearDown and SetUp by hand between cases.
// Inputs that stop the scanner run in a child process. Doubles are compared as raw 64-bit
// patterns, so a difference in the last bit shows.
uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// ---- tokens -------------------------------------------------------------------------------------

TEST_F(ScanTest, SourceTextGivesTheseTokens) {
    // The tokens text is what describe gives for each token, joined by single blanks; the closing
    // TK_EOF is not part of it, so an empty source expects an empty text.
    struct Case { const char* source; const char* tokens; };
    // A block comment closes at a "-]" that starts a line, and the rest of that line is dropped
    // with it: in "-] ends it, x" the x gives no token and scanning resumes with b on the next
    // line.
    const Case cases[] = {
        {"x=y", "v:x = v:y"},
        {"x = y", "v:x = v:y"},
        {"\t x \t=\ty  ", "v:x = v:y"},
        {"a..b", "v:a .. v:b"},
        {"s[1..$]", "v:s [ i:1 .. $ ]"},
        {"x==y", "v:x = = v:y"},  // there is no "==" token
        {"< <= > >= = != ! + += - -= * *= / /= & &=",
         "< <= > >= = != ! + += - -= * *= / /= & &="},
        {"$:{}()[],?", "$ : { } ( ) [ ] , ?"},
        {"a-b -1", "v:a - v:b - i:1"},
        {"if then else elsif end while for to by do exit continue return",
         "if then else elsif end while for to by do exit continue return"},
        {"procedure function type global constant include with without and or xor not",
         "procedure function type global constant include with without and or xor not"},
        {"puts length integer sequence atom object", "p:puts f:length t:integer t:sequence t:atom t:object"},
        {"x_1 If _y", "v:x_1 v:If bad v:y"},  // names are case-sensitive; '_' only continues one
        {"; ` @ % ^ | ~ \\ \x7f \x80 \x99 \xaa \xeb \xff \x01",
         "bad bad bad bad bad bad bad bad bad bad bad bad bad bad bad"},
        {"a -- a line comment\nb", "v:a v:b"},
        {"a--b\nc", "v:a v:c"},
        {"a\r\nb", "v:a v:b"},
        {"a\rlost\nb", "v:a v:b"},  // a CR ends the line like LF
        {"a -[ begins a block comment\nx\n -] not at the start\nx -]\n-] ends it, x\nb", "v:a v:b"},
        {"-[\n-]\n-[\n-]x\nb", "v:b"},
        {"#!/usr/bin/qvw -x\na", "v:a"},
        {"a\x1a" "b", "v:a"},  // character 26 ends the file
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(tokens(c.source), c.tokens);
        // TearDown comes before SetUp, so each case starts with a new symbol table and the names
        // of the case before are gone. The loop ends on SetUp, which leaves a fixture for the
        // framework's own TearDown to take down.
        TearDown();
        SetUp();
    }
}

TEST_F(ScanTest, NumbersGiveIntegerOrFloatingLiterals) {
    struct Case { const char* source; const char* tokens; };
    // The value decides between "i:" and "d:", not the digit count: 1073741823 is 2^30 - 1, the
    // largest integer, and one more becomes a double. A dot followed by a second dot ends the
    // number, so "1..5" is a range. "1.5.5" splits into 1.5 and .5, while a number that begins
    // with a dot may not be followed by another fraction (".5.5" is among the messages below).
    const Case cases[] = {
        {"0 7 123456789", "i:0 i:7 i:123456789"},
        {"0000000012", "i:12"},  // ten digits, small value: still an integer
        {"1073741823 1073741824", "i:1073741823 d:1073741824"},
        {"1.5 1.0 1e3 1E3 2e+2 25e-1", "d:1.5 d:1 d:1000 d:1000 d:200 d:2.5"},
        {".5", "d:0.5"},
        {"1..5", "i:1 .. i:5"},
        {"1.5..2", "d:1.5 .. i:2"},
        {"1.5.5", "d:1.5 d:0.5"},
        {".5..", "d:0.5 .."},
        {"12abc", "i:12 v:abc"},
        {"1e3x", "d:1000 v:x"},
        {"#FF #0 #10 #ABCDEF", "i:255 i:0 i:16 i:11259375"},
        {"#3FFFFFFF #7FFFFFFF", "i:1073741823 d:2147483647"},
        {"#00000000000000000001", "i:1"},  // leading zeros never reach the floating threshold
        {"#1f", "i:1 v:f"},  // lower case is no hex digit
        {"#12G", "i:18 v:G"},
        {"'a' '\\n' '\\t' '\\r' '\\\\' '\\'' '\\\"' '\"' ' '", "i:97 i:10 i:9 i:13 i:92 i:39 i:34 i:34 i:32"},
        {"'\xe9'", "i:233"},  // a byte above 127 is its code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(tokens(c.source), c.tokens);
        TearDown();
        SetUp();
    }
}

TEST_F(ScanTest, NumberTextsGiveTheseBitPatterns) {
    // The value is built digit by digit (r * 10 + d, then d / 10^k), so some
    // texts differ in the last bit from a correctly rounded conversion.
    struct Case { const char* source; uint64_t bits; };
    // Overflow gives infinity (0x7ff0000000000000) instead of a message, and values too small give
    // 0. "#FFFFFFFFFFFFFFFFF" has 17 digits, so it is 2^68 - 1, which rounds up to 2^68: exponent
    // field 68 + 1023 = 0x443, fraction 0.
    const Case cases[] = {
        {"0.123", 0x3fbf7ced916872b1},  // strtod gives ...b0
        {"3.14159", 0x400921f9f01b866f},  // strtod gives ...6e
        {"9.87654321e-5", 0x3f19e4093410a95b},
        {"12345678901234567890", 0x43e56a95319d63e2},
        {"1e308", 0x7fe1ccf385ebc8a0},
        {"1.7976931348623157e308", 0x7fefffffffffffff},
        {"1e309", 0x7ff0000000000000},
        {"1e12345", 0x7ff0000000000000},  // exponent read as 1234: digits past 1000 are ignored
        {"1e00000000000000000003", 0x408f400000000000},
        // Beyond -308 the value underflows gradually instead of dividing by
        // an infinite power of ten.
        {"1e-309", 0x0000b8157268fdaf},
        {"123456e-315", 0x000016b9eb4f0173},
        {"1.5e-320", 0x0000000000000bdc},
        {"4.9e-324", 0x0000000000000001},
        {"2.5e-324", 0},
        {"1e-400", 0},
        {"5e-1234", 0},
        {"#FFFFFFFFFFFFFFFFF", 0x4430000000000000},
        {"#123456789ABCDEF0123", 0x44723456789abcdf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        open_main(c.source);
        token t = Scanner();
        // An assertion rather than an expectation, because the next lines use t.sym to find the
        // literal's entry and its value.
        ASSERT_EQ(t.kind, TK_NUMBER_LIT);
        object v = entry_of(t.sym).start_value;
        // Must hold before double_value is called. It also shows that a text with an exponent
        // stays a double when its value is whole and small: 1e00000000000000000003 is 1000.0, not
        // the integer 1000.
        ASSERT_TRUE(is_double(v));
        EXPECT_EQ(bits_of(double_value(v)), c.bits) << std::hex << bits_of(double_value(v));
        // The whole text must have gone into one number; a leftover digit or letter would come out
        // as a second token here.
        EXPECT_EQ(Scanner().kind, TK_EOF);
        TearDown();
        SetUp();
    }
}

// scan_real works on a plain text, so no source file or symbol table is set up. It takes no sign
// ("-1" gives nothing), and a lone "5" gives nothing although "12" gives 12.0.
TEST(ScanReal, FailsWithoutDigitsAndIgnoresWhatFollows) {
    for (const char* text : {"", ".", "5", ".e5", "e5", "1e+", "1e-", "1ex", "..", "-1"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(scan_real(text).has_value());
    }
    // An empty optional compares unequal to a number, so these lines also check that a value came
    // back.
    EXPECT_EQ(scan_real("1.5xyz"), 1.5);
    EXPECT_EQ(scan_real("12"), 12.0);
    // scan_real accepts a dot without digits after it, but Scanner does not: "1.e5" in a program
    // stops with "fractional part of number is missing".
    EXPECT_EQ(scan_real("1.e2"), 100.0);
}

// Nine digits reach at most 999999999, which is below the integer limit of 1073741823, so no range
// check is needed. A tenth digit gives -1 even where the value, such as 1000000000, would still
// fit; digits alone cannot produce a negative number, so -1 is unambiguous.
TEST(DigitsToInt, NineDigitsAtMost) {
    EXPECT_EQ(digits_to_int("0"), 0);
    EXPECT_EQ(digits_to_int("999999999"), 999999999);
    EXPECT_EQ(digits_to_int("000000042"), 42);
    EXPECT_EQ(digits_to_int("1000000000"), -1);
}

TEST_F(ScanTest, StringsWithEscapes) {
    struct Case { const char* source; const char* tokens; };
    // string_text writes blanks and unprintable bytes as \x and two hex digits, which keeps a
    // string free of the blanks that separate tokens. A backslash in the string is printed as
    // itself, so a backslash followed by a blank reads as "\\x20".
    const Case cases[] = {
        {"\"abc\"", "s:abc"},
        {"\"\"", "s:"},
        {"\"a b\"", "s:a\\x20b"},
        {"\"a\\tb\\nc\\r\"", "s:a\\x09b\\x0ac\\x0d"},
        {"\"\\\"q\\\" \\\\ \\'\"", "s:\"q\"\\x20\\\\x20'"},
        {"\"it's -- not a comment\"", "s:it's\\x20--\\x20not\\x20a\\x20comment"},
        {"\"\xff\x81\"", "s:\\xff\\x81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(tokens(c.source), c.tokens);
        TearDown();
        SetUp();
    }
}

TEST_F(ScanTest, EqualLiteralsShareOneEntry) {
    open_main("\"ab\" 1.5 \"ab\" 1.5");
    // The variables of one declaration are initialised from left to right, so the four Scanner
    // calls take the tokens in source order.
    symbol_t s1 = Scanner().sym, d1 = Scanner().sym, s2 = Scanner().sym, d2 = Scanner().sym;
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(d1, d2);
    // Guards against the two checks above passing merely because every literal got the same
    // symbol.
    EXPECT_NE(s1, d1);
}

TEST_F(ScanTest, KeywordAndBuiltinBytesStandForTheirRows) {
    // 129..152: the keywords of rows 1..24, symbol 0; 171..234: rows 25..88,
    // looked up by name like the words themselves.
    open_main("\x81\x98\xab\xac\xad\xea\x99\xaa\xeb");
    // Row r has symbol r + 4, because the fixture makes three temporaries and "_call_back_" before
    // InitSymTab enters the rows. Byte 171 is row 25 and symbol 29; byte 234 is row 88 and symbol
    // 92. The last three bytes, 153, 170 and 235, lie just outside the two ranges and are bad
    // characters.
    const std::pair<int32_t, symbol_t> expected[] = {
        {KW_IF, 0},        {KW_WITHOUT, 0},   {KW_XOR, 25 + 4}, {TK_FUNC_NAME, 26 + 4},
        {TK_PROC_NAME, 27 + 4}, {TK_FUNC_NAME, 88 + 4}, {TK_BAD_CHAR, 0}, {TK_BAD_CHAR, 0},
        {TK_BAD_CHAR, 0},
    };
    for (const auto& [kind, sym] : expected) {
        token t = Scanner();
        EXPECT_EQ(t.kind, kind);
        EXPECT_EQ(t.sym, sym);
    }
    EXPECT_EQ(entry_of(92).name, "system_exec");
    EXPECT_EQ(Scanner().kind, TK_EOF);
}

TEST_F(ScanTest, ANameIsLookedUpOnceAndKeepsItsEntry) {
    open_main("count count\ncount");
    symbol_t first = Scanner().sym;
    EXPECT_EQ(first, 100);  // the first entry the program makes
    EXPECT_EQ(Scanner().sym, first);
    EXPECT_EQ(Scanner().sym, first);
    // The size equals the number of the newest symbol, so the second and third "count" added no
    // entry, not even the one on another line.
    EXPECT_EQ(compiler.symbols.symbol_table.size(), 100);
}

// ---- namespaces ---------------------------------------------------------------------------------

class NamespaceScan : public ScanTest {
protected:
    // The number of the library's file. No such file is opened: a qualified lookup needs just this
    // number, stored as the namespace's value.
    static constexpr int32_t LIB_FILE = 2;

    // Builds two files' worth of names without reading either. active_file is switched before each
    // group, so p, f, t, hidden and the first x belong to file 2 and the second x to file 1. The
    // namespace comes last and gets file 2 as its value, which is what leads "lib:x" to the first
    // x.
    void SetUp() override {
        ScanTest::SetUp();
        compiler.source.active_file = LIB_FILE;
        x_global = declare("x", SCOPE_GLOBAL, TK_VAR_NAME);
        declare("p", SCOPE_GLOBAL, TK_PROC_NAME);
        declare("f", SCOPE_GLOBAL, TK_FUNC_NAME);
        declare("t", SCOPE_GLOBAL, TK_TYPE_NAME);
        declare("hidden", SCOPE_FILE, TK_VAR_NAME);
        compiler.source.active_file = 1;
        x_local = declare("x", SCOPE_FILE, TK_VAR_NAME);
        lib = DeclareNamespace(keyfind("lib", -1).sym);
        set_start_value(lib, LIB_FILE);
    }

    // Looks the name up, takes an entry for the declaration and then sets scope and kind by hand,
    // as no parser runs here. The kind decides the token: p, declared as TK_PROC_NAME, comes back
    // from "lib:p" as a qualified procedure name.
    symbol_t declare(const char* name, int32_t scope, int32_t kind) {
        symbol_t s = DeclarationEntry(keyfind(name, -1).sym, kind);
        entry_of(s).scope = scope;
        entry_of(s).token_kind = kind;
        return s;
    }

    symbol_t x_global = 0, x_local = 0, lib = 0;
};

// Blanks and tabs may stand on either side of the colon. Without a colon "lib" is a token of its
// own, and the part after a colon may begin with a digit, as in "lib:9z". A name that is not found
// still gives a qualified variable token.
TEST_F(NamespaceScan, AQualifiedNameFindsOnlyAGlobalOfTheNamespacesFile) {
    EXPECT_EQ(tokens("lib:x lib : p lib:\tf lib:t x lib lib:hidden lib:9z"),
              "qv:x qp:p qf:f qt:t v:x ns:lib qv:hidden qv:9z");
}

TEST_F(NamespaceScan, QualifiedAndPlainNamesMeanDifferentEntries) {
    open_main("lib:x x lib:hidden\n");
    // Both names are spelled x; the prefix alone selects the global of file 2 instead of the main
    // file's own x.
    EXPECT_EQ(Scanner().sym, x_global);
    EXPECT_EQ(Scanner().sym, x_local);
    token hidden = Scanner();  // a file-local name is never found through a namespace
    EXPECT_EQ(entry_of(hidden.sym).scope, SCOPE_UNDECLARED);
}

TEST_F(NamespaceScan, ANamespaceWithoutAColonIsItsOwnToken) {
    open_main("lib\n:x");
    token t = Scanner();
    EXPECT_EQ(t.kind, TK_NAMESPACE_NAME);
    EXPECT_EQ(t.sym, lib);
    EXPECT_EQ(Scanner().kind, TK_COLON);  // the ':' of the next line is not joined
}

TEST_F(NamespaceScan, ANamespaceBeforeItsFileIsEnteredNamesNothing) {
    // The shared UNASSIGNED value gets one more reference before the entry is made to hold it.
    add_reference(UNASSIGNED);
    // Takes away the file number that SetUp stored. The global x still exists, but with no file to
    // match, the lookup ends in an undeclared entry.
    set_start_value(lib, UNASSIGNED);
    open_main("lib:x");
    token t = Scanner();
    EXPECT_EQ(t.kind, TK_QUAL_VAR_NAME);
    EXPECT_EQ(entry_of(t.sym).scope, SCOPE_UNDECLARED);
}

// ---- the option word of with/without ----------------------------------------------------------

TEST_F(ScanTest, StringTokenGivesTheWordCutAtADoubleDash) {
    // The word is what StringToken returns; the rest is what Scanner gives afterwards, which shows
    // where the reading position was left. The word runs to a blank, the line end or a "--" and
    // follows no identifier rules, so "5xyz" and a\"b\" are taken whole.
    struct Case { const char* source; const char* word; const char* rest; };
    const Case cases[] = {
        {"with trace\nx", "trace", "v:x"},
        {"with   type_check  y", "type_check", "v:y"},
        {"with\tprofile\tz", "profile", "v:z"},
        {"with trace--\nx", "trace", "v:x"},
        {"with trace--x y\nz", "trace", "v:z"},  // the rest of the line is a comment
        {"with trace--x\ty\nz", "trace", "v:z"},
        {"with 5xyz q", "5xyz", "v:q"},
        {"with\nx", "", "v:x"},
        {"with --c\nx", "", "v:x"},
        {"with a\"b\" c", "a\"b\"", "v:c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        open_main(c.source);
        // The with token has to be consumed first, since StringToken continues from the scanner's
        // current position.
        ASSERT_EQ(Scanner().kind, KW_WITH);
        EXPECT_EQ(StringToken(), c.word);
        std::string rest;
        for (token t = Scanner(); t.kind != TK_EOF; t = Scanner()) append(rest, describe(t));
        EXPECT_EQ(rest, c.rest);
        TearDown();
        SetUp();
    }
}

TEST_F(ScanTest, AnOptionAfterACutWordCoversTheNextLine) {
    // The next line is read only after the option has been switched, so it is
    // recorded with it.
    open_main("with trace--on y\nz = 1\n");
    ASSERT_EQ(Scanner().kind, KW_WITH);
    ASSERT_EQ(StringToken(), "trace");
    EXPECT_EQ(compiler.source.global_line, 1);
    compiler.options.with_trace = 1;
    EXPECT_EQ(describe(Scanner()), "v:z");
    EXPECT_EQ(compiler.source.global_line, 2);
    // Taken after the read, because adding a record may move the vector's elements and leave an
    // earlier reference dangling.
    const source_line_run& last = compiler.source.source_lines.back();
    EXPECT_EQ(last.entry.line, 2);
    EXPECT_EQ(last.entry.line_options, LINE_OPT_TRACE);
    EXPECT_EQ(fetch_line(last.entry.text_locator), "z = 1");
}

// ---- messages -----------------------------------------------------------------------------------

TEST_F(ScanTest, BadInputStopsWithTheseMessages) {
    // A string_view with the sv suffix keeps the length, so a source may contain 0 bytes: "x\0y"
    // stays three characters, where a plain C string would end after x.
    struct Case { std::string_view source; const char* message; };
    const Case cases[] = {
        {"x\0y"sv, "illegal character (ASCII 0)"},
        {"\"a\0b\""sv, "illegal character (ASCII 0)"},
        {"'\0'"sv, "illegal character (ASCII 0)"},
        {"."sv, "number not formed correctly"},
        {"x = . "sv, "number not formed correctly"},
        {".5.5"sv, "only one decimal point allowed"},
        {"1. "sv, "fractional part of number is missing"},
        {"1.e5"sv, "fractional part of number is missing"},
        {"1e+ "sv, "number not formed correctly"},
        {".e5"sv, "number not formed correctly"},
        {"1ex"sv, "exponent not formed correctly"},
        {"1e"sv, "exponent not formed correctly"},
        {"#ff"sv, "hex number not formed correctly"},
        {"# 1"sv, "hex number not formed correctly"},
        {"#"sv, "hex number not formed correctly"},
        {"x\n#!qvw"sv, "#! may only be on the first line of a program"},
        {"\"a\tb\""sv, "tab character found in string - use \\t instead"},
        {"'\t'"sv, "tab character found in string - use \\t instead"},
        {"''"sv, "single-quote character is empty"},
        {"'ab'"sv, "character constant is missing a closing '"},
        {"'a"sv, "character constant is missing a closing '"},
        {"'\\n"sv, "character constant is missing a closing '"},
        {"\"abc\nxyz\""sv, "end of line reached with no closing \""},
        {"\"abc\r\n"sv, "end of line reached with no closing \""},
        {"\"\\q\""sv, "unknown escape character"},
        {"'\\x'"sv, "unknown escape character"},
        {"\"\\"sv, "unknown escape character"},  // a backslash right before the line end
        {"x -[ never ends\n-\n ]\n"sv, "Block comments must end with \"-]\" at the beginning of a new line."},
    };
    for (const Case& c : cases) {
        std::string source(c.source);
        SCOPED_TRACE(source);
        // The scanner ends the process on an error, so each case runs in a child and must exit
        // with code 1. What the child changes in memory is lost, so this loop needs no reset
        // between cases. The newlines around the message require it to fill a line of the report
        // by itself.
        EXPECT_EXIT(
            {
                in_child();
                tokens(source);
            },
            ::testing::ExitedWithCode(1), HasText(std::string("\n") + c.message + "\n"));
    }
}

TEST_F(NamespaceScan, ANamespaceAndAColonNeedAName) {
    // The full report is compared, so nothing else may be printed. The caret stands in column 5,
    // on the blank between the colon and the '+'.
    EXPECT_EXIT(
        {
            in_child();
            open_main("lib: +");
            Scanner();
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(std::string("main.qvw:1\nan identifier is expected here\n"
                                                                "lib: +\n    ^\n\n")));
}

TEST_F(ScanTest, ACharacterConstantCutByTheLineEndIsReportedOnItsOwnLine) {
    // Nothing past the quote's line is read: the report names line 1 and
    // shows it, with the caret right after the quote.
    const std::string report = "main.qvw:1\ncharacter constant is missing a closing '\nx = '\n     ^\n\n";
    EXPECT_EXIT(
        {
            in_child();
            tokens("x = '\n'\n");
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(report));
    // The child's file outlives it, so the parent can read it here. It holds the same report
    // followed by one more newline.
    EXPECT_EQ(read_file(dir + "/qv.err"), report + "\n");
}

TEST_F(ScanTest, AnUnendedBlockCommentIsReportedAtTheEndOfFile) {
    EXPECT_EXIT(
        {
            in_child();
            tokens("-[\nx\n");
        },
        ::testing::ExitedWithCode(1),
        ::testing::Eq(std::string("main.qvw:3\nBlock comments must end with \"-]\" at the beginning of a new "
                                  "line.\n<end-of-file>\n^\n\n")));
}

TEST_F(ScanTest, AHashBangLineIsAllowedOnlyOnLineOne) {
    EXPECT_EQ(tokens("#!x\n#1"), "i:1");
    TearDown();
    SetUp();
    // An empty first line is enough to make "#!" an error, since the line number decides and not
    // whether any token came before.
    EXPECT_EXIT(
        {
            in_child();
            tokens("\n#!x\n");
        },
        ::testing::ExitedWithCode(1),
        ::testing::Eq(std::string("main.qvw:2\n#! may only be on the first line of a program\n#!x\n ^\n\n")));
}

}  // namespace
