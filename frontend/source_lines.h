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

// ---- the current line ------------------------------------------------------------
// line_text always ends with '\n'; at the end of a file it is "\x1a\n" (the
// end-of-file mark the scanner turns into its end-of-file token). It may hold
// 0 bytes. line_pos is the 1-based scan position: the next character is
// line_text[line_pos - 1].
constexpr char END_OF_FILE_MARK = 26;
extern std::string line_text;
extern int32_t line_pos;
extern int32_t line_in_file;  // line number within the file being read (1 = its first line)
extern int32_t global_line;   // lines read so far over all files, end-of-file lines included

// ---- the files being read --------------------------------------------------------
extern int32_t active_file;    // number of the file being read; 1 is the main file
extern int32_t source_handle;  // file number (file table) of the file being read
// File names by file number: source_file_names[0] is file 1, the main file.
extern std::vector<std::string> source_file_names;
const std::string& source_file_name(int32_t file_no);  // 1-based

// ---- compile options recorded with each line ----------------------------------
// Switched by the with/without statements; ResetTP clears all five.
extern int with_trace;
extern int with_profile;
extern int with_profile_time;
extern int profile_used;       // profile was switched on somewhere so far
extern int profile_time_used;  // profile_time was switched on somewhere so far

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

// The compressed records while compiling; after expanded_source_lines() has
// been called the expanded list is kept as well.
extern std::vector<source_line_run> source_lines;

// One record per global line number (element 0 is global line 1).
std::vector<source_line_entry> s_expand(const std::vector<source_line_run>& lines);

// The expanded records, built from source_lines on the first call and kept.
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
extern std::vector<text_block> source_chunks;
extern int32_t chunk_free_offset;  // next free offset in the newest block

// Copies text into the store (its last byte, the newline, becomes the
// terminator) and gives its locator.
int32_t StoreLineText(std::string_view text);

// The stored text from a locator up to its terminator; "" for locator 0.
std::string fetch_line(int32_t locator);

// ---- reading -------------------------------------------------------------------------
void InitLex();      // counters to 0, no include frames
void ResetTP();      // clears the five option flags above
void read_line();    // the next line of source_handle into line_text, recorded
void AppendSourceLine();  // records line_text with the options now in force

// Back to the start values (empty store, empty records): for tests.
void reset_source_store();
