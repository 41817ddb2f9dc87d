// The source line store: the current line the scanner reads, one record per
// source line read in any file (kept compressed while compiling: a run of lines
// without text is one record and a repeat count), and a compact store of line
// texts, kept only for lines compiled with trace or a profile option. The
// executor expands the records once (s_expand) and fetches stored texts
// (fetch_line) for the trace file and its reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---- the current line and the files being read -----------------------------------
// Their state, with the records and the text store, is the `source` part of
// frontend/compiler_state.h. At the end of a file the current line is "\x1a\n".
constexpr char END_OF_FILE_MARK = 26;

// The name of a file by its number (1-based), "" for a number no file has.
const std::string& source_file_name(int32_t file_no);

// ---- compile options recorded with each line ----------------------------------
constexpr int32_t LINE_OPT_TRACE = 1;
constexpr int32_t LINE_OPT_PROFILE_TIME = 2;
constexpr int32_t LINE_OPT_PROFILE = 4;

// ---- line records ------------------------------------------------------------------
struct source_line_entry {
    int32_t text_locator;  // where the text lies in the text store; 0 = none stored
    int32_t line;          // line number in its file
    int32_t file_no;       // file the line was read from
    int32_t line_options;  // LINE_OPT_* in force when it was read
    bool operator==(const source_line_entry&) const = default;
};

// One record of the compressed list: the record stands for repeat + 1 lines,
// itself and `repeat` more lines of the same file with the next line numbers, no
// text and the same options.
struct source_line_run {
    source_line_entry entry;
    int32_t repeat;
    bool operator==(const source_line_run&) const = default;
};

// One record per global line number (element 0 is global line 1).
std::vector<source_line_entry> s_expand(const std::vector<source_line_run>& lines);

// The expanded records, built from the compressed source_lines on the first
// call and kept beside them.
const std::vector<source_line_entry>& expanded_source_lines();

// ---- the text store ----------------------------------------------------------------
// Texts live in 10000-byte blocks; a text's locator is its offset in its block
// (from 1) plus 10000 x (block number - 1). A text too long for a block gets a
// block of its own size; the next text then opens a fresh block.
constexpr int32_t SOURCE_BLOCK_BYTES = 10000;

struct text_block {
    std::unique_ptr<char[]> bytes;
    int32_t size;
};

// Copies text into the store (its last byte, the newline, becomes the
// terminator) and gives its locator.
int32_t StoreLineText(std::string_view text);

// The stored text from a locator up to its terminator; "" for locator 0.
std::string fetch_line(int32_t locator);

// ---- reading -------------------------------------------------------------------------
void InitLex();      // counters to 0, no include frames
// Clears with_trace, with_profile and with_profile_time and the records that
// profile and profile_time were used.
void ResetTP();
void read_line();    // the next line of source_handle into line_text, recorded
void AppendSourceLine();  // records line_text with the options now in force
