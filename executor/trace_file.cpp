// The trace file's record writer and the STARTLINE handler.
//
// Every record is exactly 79 bytes, so the writer can step back a fixed
// distance instead of remembering positions: after each entry it writes the
// end block (a blank record, the end marker, three blank records) and steps
// back to the blank record right after the entry, which the next entry
// overwrites. After 500 entries it blanks the end block and starts again at
// the beginning of the file; the records after the new end block are then the
// previous pass's older entries, oldest first.
#include "executor/trace_file.h"

#include <cstdio>
#include <string>

#include "executor/handlers.h"
#include "executor/run_errors.h"
#include "executor/state.h"
#include "frontend/source_lines.h"
#include "frontend/symtab.h"
#include "runtime/files.h"

int32_t trace_mode = 0;
int32_t ctrace_entries = 0;

namespace {

FILE* ctrace_stream = nullptr;  // nullptr until the first traced line

// One record: the text cut or padded with blanks to 77 characters, then CR LF.
void write_record(const std::string& text) {
    char record[TRACE_RECORD_BYTES];
    size_t n = text.size() < TRACE_TEXT_WIDTH ? text.size() : TRACE_TEXT_WIDTH;
    text.copy(record, n);
    for (size_t i = n; i < TRACE_TEXT_WIDTH; ++i) record[i] = ' ';
    record[TRACE_TEXT_WIDTH] = '\r';
    record[TRACE_TEXT_WIDTH + 1] = '\n';
    std::fwrite(record, 1, sizeof record, ctrace_stream);
}

// "name:line<TAB>text" for a global source line: the short name of its file,
// its line in that file and the text the front end kept for it (empty for a
// line compiled with a profile option only).
std::string entry_text(int32_t line) {
    const std::vector<source_line_entry>& lines = expanded_source_lines();
    if (line < 1 || static_cast<size_t>(line) > lines.size()) return std::string();
    const source_line_entry& e = lines[static_cast<size_t>(line) - 1];
    std::string text = name_ext(source_file_name(e.file_no));
    text += ':';
    text += std::to_string(e.line);
    text += '\t';
    text += fetch_line(e.text_locator);
    return text;
}

}  // namespace

void write_trace_entry(int32_t line) {
    if (!ctrace_stream) {
        // Opened once per run: an existing file is emptied.
        ctrace_stream = open_stream(TRACE_FILE_NAME, "wb");
        if (!ctrace_stream) RTFatal("Couldn't open ctrace.out");
    }
    std::string text = entry_text(line);

    if (++ctrace_entries >= TRACE_RING_ENTRIES) {
        ctrace_entries = 0;
        // Blank the end block that follows the newest entry, then wrap.
        write_record(std::string());
        write_record(std::string(15, ' '));
        std::fflush(ctrace_stream);
        std::fseek(ctrace_stream, 0, SEEK_SET);
    }
    write_record(text);
    write_record(std::string());
    write_record(TRACE_END_MARKER);
    for (int i = 0; i < 3; ++i) write_record(std::string());
    std::fflush(ctrace_stream);
    // Back to the blank record after the entry (5 records back).
    long p = std::ftell(ctrace_stream);
    std::fseek(ctrace_stream, p - 5 * TRACE_RECORD_BYTES, SEEK_SET);
}

void reset_trace_file() {
    if (ctrace_stream) close_stream(ctrace_stream);
    ctrace_stream = nullptr;
    trace_mode = 0;
    ctrace_entries = 0;
}

// STARTLINE: line. Without tracing a line start does nothing.
void opSTARTLINE() {
    if (trace_mode != 0) write_trace_entry(code_word(code_pos + 1));
    code_pos += 2;
}
