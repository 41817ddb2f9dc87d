// The source line store: line records and their compression, the text store and
// its blocks, reading lines from a source file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "frontend/compiler_state.h"
#include "frontend/source_lines.h"
#include "runtime/files.h"
#include "runtime/object.h"

namespace {

// Checks how source lines are recorded, stored and read back. Some tests put a line straight into
// the compiler state and append it; others write a temporary file and fetch its lines with
// read_line. Consecutive lines without text collapse into one record with a repeat count, which
// s_expand unfolds again, while traced or profiled lines keep a text in blocks, found through a
// locator. The state is global, so the fixture resets it before and after each test.
class SourceLines : public ::testing::Test {
protected:
    void SetUp() override { fresh_compiler_state(); }
    void TearDown() override { fresh_compiler_state(); }

    // Records one line as read_line does after reading it.
    static void record(int32_t line, int32_t file, std::string text = "x = 1\n") {
        // AppendSourceLine takes no arguments and reads these three fields, so they must be set
        // before the call.
        compiler.source.line_in_file = line;
        compiler.source.active_file = file;
        compiler.source.line_text = std::move(text);
        AppendSourceLine();
    }
};

source_line_run run(int32_t locator, int32_t line, int32_t file, int32_t options, int32_t repeat) {
    return {{locator, line, file, options}, repeat};
}

TEST_F(SourceLines, LinesWithoutTextShareOneRecordAndACount) {
    for (int32_t i = 1; i <= 3; ++i) record(i, 1);
    compiler.options.with_trace = 1;
    record(4, 1);
    const std::vector<source_line_run>& lines = compiler.source.source_lines;
    // An assertion, since the lines below index both records.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], run(0, 1, 1, 0, 2));
    // Locator 0 means that no text is kept, so a traced line must have another value. The exact
    // number does not matter here, and the next check takes it from the record itself.
    EXPECT_NE(lines[1].entry.text_locator, 0);
    EXPECT_EQ(lines[1], run(lines[1].entry.text_locator, 4, 1, LINE_OPT_TRACE, 0));
}

TEST_F(SourceLines, TraceOnGivesOneRecordPerLineAndOffStartsANewRun) {
    record(1, 1);
    compiler.options.with_trace = 1;
    record(2, 1, "a = 2\n");
    record(3, 1, "b = 3\n");
    compiler.options.with_trace = 0;
    record(4, 1);
    record(5, 1);
    ASSERT_EQ(compiler.source.source_lines.size(), 4u);
    EXPECT_EQ(compiler.source.source_lines[0], run(0, 1, 1, 0, 0));
    EXPECT_EQ(fetch_line(compiler.source.source_lines[1].entry.text_locator), "a = 2");
    EXPECT_EQ(fetch_line(compiler.source.source_lines[2].entry.text_locator), "b = 3");
    EXPECT_EQ(compiler.source.source_lines[1].repeat, 0);
    EXPECT_EQ(compiler.source.source_lines[3], run(0, 4, 1, 0, 1));
}

TEST_F(SourceLines, ARunBreaksAtAnotherFileAndAtALineNumberGap) {
    record(1, 1);
    record(2, 1);  // the include statement's line
    record(1, 2);
    record(2, 2);
    record(3, 2);  // the included file's end-of-file line
    record(3, 1);  // back in the includer
    record(4, 1);
    record(7, 1);  // a gap in the numbers cannot continue a run
    const std::vector<source_line_run> expected = {
        run(0, 1, 1, 0, 1), run(0, 1, 2, 0, 2), run(0, 3, 1, 0, 1), run(0, 7, 1, 0, 0)};
    EXPECT_EQ(compiler.source.source_lines, expected);
}

TEST_F(SourceLines, OptionBitsAndTheProfileCounterSlot) {
    // The last field is what fetch_line returns. With either profile option it is empty, because
    // fetching stops at the first 0 byte and the counter bytes come before the text, even when
    // trace is on too.
    struct Case { int trace, profile, profile_time; int32_t options; std::string fetched; };
    const Case cases[] = {
        {1, 0, 0, LINE_OPT_TRACE, "\tif x then"},
        {0, 1, 0, LINE_OPT_PROFILE, ""},  // the text starts with the 4 zero counter bytes
        {0, 0, 1, LINE_OPT_PROFILE_TIME, ""},
        {1, 1, 0, LINE_OPT_TRACE | LINE_OPT_PROFILE, ""},
    };
    int32_t line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        compiler.options.with_trace = c.trace;
        compiler.options.with_profile = c.profile;
        compiler.options.with_profile_time = c.profile_time;
        record(++line, 1, "\tif x then\n");
        const source_line_entry& e = compiler.source.source_lines.back().entry;
        EXPECT_EQ(e.line_options, c.options);
        // Checked apart from the fetched text, because an empty result would also come from
        // locator 0, where nothing was stored.
        EXPECT_NE(e.text_locator, 0);
        EXPECT_EQ(fetch_line(e.text_locator), c.fetched);
    }
}

TEST_F(SourceLines, ResetTPClearsEveryOption) {
    compile_options& o = compiler.options;
    o.with_trace = o.with_profile = o.with_profile_time = compiler.profile_used = compiler.profile_time_used = 1;
    ResetTP();
    // The flags are joined by OR, so the result is 0 just when all five were cleared; one left at
    // 1 would make it 1.
    EXPECT_EQ(o.with_trace | o.with_profile | o.with_profile_time | compiler.profile_used | compiler.profile_time_used, 0);
}

TEST_F(SourceLines, TextsFillABlockAndATextThatWouldReachItsEndOpensTheNext) {
    // An empty text stores nothing and gives locator 0, the value for "no text".
    EXPECT_EQ(StoreLineText(std::string_view()), 0);
    // Each text of length L takes L bytes: its newline's byte holds the terminator.
    int32_t first = StoreLineText("abc\n");
    // The first text starts at offset 1, which keeps locator 0 free. "abc\n" takes four bytes, so
    // the next text starts at 5, and "de\n" moves the free offset on to 8.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(StoreLineText("de\n"), 5);
    // Fill up to offset 9990; a text of 10 bytes would reach byte 10000.
    std::string filler(9990 - 8 - 1, 'f');
    filler += '\n';
    // The filler is 9981 letters and a newline, 9982 bytes in all, so from offset 8 it ends at 8 +
    // 9982 = 9990.
    EXPECT_EQ(StoreLineText(filler), 8);
    EXPECT_EQ(compiler.source.chunk_free_offset, 9990);
    // 9990 + 10 reaches the block's end, so the text goes to offset 1 of the second block. A
    // locator is the block's index times SOURCE_BLOCK_BYTES plus the offset within the block.
    EXPECT_EQ(StoreLineText("123456789\n"), 1 + SOURCE_BLOCK_BYTES);
    EXPECT_EQ(compiler.source.source_chunks.size(), 2u);
    // The earlier texts must still be found by their old locators after a second block was added.
    EXPECT_EQ(fetch_line(first), "abc");
    EXPECT_EQ(fetch_line(5), "de");
    EXPECT_EQ(fetch_line(8), filler.substr(0, filler.size() - 1));
    EXPECT_EQ(fetch_line(1 + SOURCE_BLOCK_BYTES), "123456789");
    EXPECT_EQ(fetch_line(0), "");
}

TEST_F(SourceLines, ALineTooLongForABlockGetsOneOfItsOwn) {
    StoreLineText("short\n");
    // The lengths include the newline. The shortest, 9999 bytes, already fails to fit an ordinary
    // block, because texts start at offset 1 and 1 + 9999 reaches the end.
    for (size_t length : {size_t{9999}, size_t{10000}, size_t{25000}}) {
        SCOPED_TRACE(length);
        std::string text(length - 1, 'L');
        text += '\n';
        const size_t blocks_before = compiler.source.source_chunks.size();
        int32_t locator = StoreLineText(text);
        EXPECT_EQ(compiler.source.source_chunks.size(), blocks_before + 1);
        // The index counts blocks, not bytes, so even a text of 25000 bytes moves the next locator
        // on by one block size. With "short" in block 0, the first long text is in block 1, the
        // text after it in block 2, and the next long text in block 3.
        EXPECT_EQ(locator, 1 + SOURCE_BLOCK_BYTES * static_cast<int32_t>(blocks_before));
        EXPECT_EQ(fetch_line(locator), text.substr(0, length - 1));
        // The next text does not share the long text's block.
        int32_t next = StoreLineText("after\n");
        EXPECT_EQ(next, 1 + SOURCE_BLOCK_BYTES * static_cast<int32_t>(blocks_before + 1));
        EXPECT_EQ(fetch_line(next), "after");
        // Read again after another block was added, as growing the list must not disturb a text
        // already stored.
        EXPECT_EQ(fetch_line(locator), text.substr(0, length - 1));
    }
    EXPECT_EQ(fetch_line(1), "short");
}

TEST_F(SourceLines, ExpandGivesOneRecordPerLine) {
    const std::vector<source_line_run> no_counts = {run(0, 1, 1, 0, 0), run(7, 2, 1, 1, 0)};
    const std::vector<source_line_entry> plain = {{0, 1, 1, 0}, {7, 2, 1, 1}};
    EXPECT_EQ(s_expand(no_counts), plain);

    const std::vector<source_line_run> counted = {run(0, 1, 1, 0, 2), run(1, 4, 1, 1, 0),
                                                  run(0, 5, 2, 4, 1)};
    const std::vector<source_line_entry> expanded = {
        {0, 1, 1, 0}, {0, 2, 1, 0}, {0, 3, 1, 0}, {1, 4, 1, 1}, {0, 5, 2, 4}, {0, 6, 2, 4}};
    EXPECT_EQ(s_expand(counted), expanded);
    EXPECT_TRUE(s_expand({}).empty());
}

// Reading real files through the run-time's file table.
class ReadLine : public SourceLines {
protected:
    // The file is closed and removed before the base class resets the state, because the handle is
    // kept in that state. Handles 0 to 2 are the standard streams and -1 means none is open, so
    // neither is closed here.
    void TearDown() override {
        if (compiler.source.source_handle > 2) close_file(compiler.source.source_handle);
        compiler.source.source_handle = -1;
        if (!path.empty()) std::remove(path.c_str());
        SourceLines::TearDown();
    }

    void open_source(const std::string& contents, const char* mode = "r") {
        // mkstemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/tv-source-XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        // Written as raw bytes with an explicit length, so that 0 bytes and carriage returns reach
        // the file unchanged.
        ASSERT_EQ(write(fd, contents.data(), contents.size()),
                  static_cast<ssize_t>(contents.size()));
        close(fd);
        path = name;
        object n = sequence_from_text(name);
        object m = sequence_from_text(mode);
        object fn = open_file(n, m);
        // The two sequences were made here for the call, so their references are given back once
        // the file is open.
        drop_reference(n);
        drop_reference(m);
        ASSERT_TRUE(is_integer(fn));
        ASSERT_GE(fn, 3);
        compiler.source.source_handle = fn;
        compiler.source.source_file_names.push_back(path);
    }

    std::string path;
};

TEST_F(ReadLine, AHundredLinesWithoutOptionsAreOneRecord) {
    std::string contents;
    for (int i = 1; i <= 100; ++i) contents += "x = " + std::to_string(i) + "\n";
    open_source(contents);
    InitLex();
    // One read more than the file has lines. The end of the file is a line too, holding character
    // 26 and a newline, and it extends the run: one record with a count of 100 covers 101 lines.
    for (int i = 1; i <= 101; ++i) read_line();  // line 101 is the end-of-file line
    EXPECT_EQ(compiler.source.line_text, "\x1a\n");
    EXPECT_EQ(compiler.source.global_line, 101);
    EXPECT_EQ(compiler.source.line_in_file, 101);
    const std::vector<source_line_run> expected = {run(0, 1, 1, 0, 100)};
    EXPECT_EQ(compiler.source.source_lines, expected);
    EXPECT_EQ(expanded_source_lines().size(), 101u);
    EXPECT_EQ(expanded_source_lines().back(), (source_line_entry{0, 101, 1, 0}));
}

TEST_F(ReadLine, EveryLineEndsWithANewlineAndKeepsItsBytes) {
    // The length is given because the text contains a 0 byte, at which a plain C string would end:
    // 6 + 8 + 9 + 4 = 27 bytes.
    open_source(std::string("first\n\tsecond\nnul\0byte\nlast", 27));
    InitLex();
    // "last" has no newline in the file but gets one. Reading again past the end gives the
    // end-of-file line once more, and the line number still goes up.
    const std::string expected[] = {"first\n", "\tsecond\n", std::string("nul\0byte\n", 9),
                                    "last\n", "\x1a\n", "\x1a\n"};
    int32_t n = 0;
    for (const std::string& e : expected) {
        // Set to a value other than 1, so that the check below shows read_line moving the position
        // back to the start of the line.
        compiler.source.line_pos = 5;
        read_line();
        ++n;
        EXPECT_EQ(compiler.source.line_text, e) << "line " << n;
        EXPECT_EQ(compiler.source.line_pos, 1);
        EXPECT_EQ(compiler.source.line_in_file, n);
    }
}

// The front end reads a file in pieces of its own; what each line holds must be
// what gets() gives, whatever the line's length against the pieces and
// wherever 0 bytes and CRs stand.
TEST_F(ReadLine, LinesAreWhatGetsGivesAtEveryLengthAndByte) {
    std::string contents;
    // Most lengths lie right around multiples of 255 and 256, where a line read in pieces would be
    // cut; the 0 bytes and CRs are placed at the same spots.
    for (size_t length : {0, 1, 2, 3, 127, 253, 254, 255, 256, 257, 258, 510, 511, 512, 513, 1000, 3000}) {
        std::string line(length, 'a');
        contents += line + "\n";
        for (size_t at : {size_t{0}, length / 2, length - 1, size_t{254}, size_t{255}, size_t{256}}) {
            // For an empty line, length - 1 wraps round to a huge unsigned value, so the check for
            // length 0 skips it along with positions past the line's end.
            if (length == 0 || at >= length) continue;
            std::string with_nul = line;
            with_nul[at] = '\0';
            contents += with_nul + "\n";
            std::string with_cr = line;
            with_cr[at] = '\r';
            contents += with_cr + "\n";
        }
        contents += line + "\r\n";
        contents += line + "\r\r\n";
        contents += line + std::string(1, '\0') + "\n";
    }
    contents += std::string(255, 'z') + "\r";  // a last line without a newline
    for (const char* mode : {"r", "rb"}) {
        SCOPED_TRACE(mode);
        open_source(contents, mode);
        object n = sequence_from_text(path.c_str());
        object m = sequence_from_text(mode);
        // A second handle on the same file with a position of its own. It is read by
        // read_file_line in step with read_line, so both deliver the same line on each turn.
        object reference = open_file(n, m);
        drop_reference(n);
        drop_reference(m);
        ASSERT_TRUE(is_integer(reference));
        InitLex();
        for (int line = 1;; ++line) {
            object x = read_file_line(reference);
            // Worked out before x is dropped below. At the end of the file the result is not a
            // sequence, and the end-of-file line is expected instead.
            const bool at_end = !is_sequence(x);
            std::string expected = "\x1a\n";
            if (!at_end) {
                expected.clear();
                for (int32_t i = 1; i <= sequence_length(x); ++i)
                    expected.push_back(static_cast<char>(elements(as_sequence(x))[i]));
                // read_file_line returns a last line without its missing newline, whereas
                // read_line adds one.
                if (expected.back() != '\n') expected.push_back('\n');
            }
            drop_reference(x);
            read_line();
            ASSERT_EQ(compiler.source.line_text, expected) << "line " << line;
            // Leaves after the comparison, so the end-of-file line is checked as well.
            if (at_end) break;
        }
        close_file(reference);
        close_file(compiler.source.source_handle);
        // The handle and the path are cleared after the cleanup, so TearDown does not close or
        // remove them a second time, and the next mode starts with a new file.
        compiler.source.source_handle = -1;
        std::remove(path.c_str());
        path.clear();
    }
}

TEST_F(ReadLine, TracedLinesComeBackWithoutTheirNewline) {
    open_source("a = 1\n\tb = 2\n");
    InitLex();
    // Switched on before the first read, because a line is recorded with the options in force when
    // it is read.
    compiler.options.with_trace = 1;
    read_line();
    read_line();
    read_line();
    ASSERT_EQ(compiler.source.source_lines.size(), 3u);
    EXPECT_EQ(fetch_line(compiler.source.source_lines[0].entry.text_locator), "a = 1");
    EXPECT_EQ(fetch_line(compiler.source.source_lines[1].entry.text_locator), "\tb = 2");
    // The end-of-file line is recorded and stored like the others, so its character 26 comes back
    // without the newline.
    EXPECT_EQ(fetch_line(compiler.source.source_lines[2].entry.text_locator), "\x1a");
}

}  // namespace
