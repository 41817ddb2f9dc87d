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

#include "executor/handler_support.h"
#include "executor/handlers.h"
#include "executor/run_errors.h"
#include "frontend/source_lines.h"
#include "frontend/symtab.h"
#include "runtime/files.h"

namespace {

// One record: the text cut or padded with blanks to 77 characters, then CR LF.
void write_record(const std::string& text) {
    char record[TRACE_RECORD_BYTES];
    size_t n = text.size() < TRACE_TEXT_WIDTH ? text.size() : TRACE_TEXT_WIDTH;
    text.copy(record, n);
    for (size_t i = n; i < TRACE_TEXT_WIDTH; ++i) record[i] = ' ';
    record[TRACE_TEXT_WIDTH] = '\r';
    record[TRACE_TEXT_WIDTH + 1] = '\n';
    std::fwrite(record, 1, sizeof record, executor.ctrace_stream);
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
    if (!executor.ctrace_stream) {
        // Opened once per run: an existing file is emptied.
        executor.ctrace_stream = open_stream(TRACE_FILE_NAME, "wb");
        if (!executor.ctrace_stream) RTFatal("Couldn't open ctrace.out");
    }
    std::string text = entry_text(line);

    if (++executor.ctrace_entries >= TRACE_RING_ENTRIES) {
        executor.ctrace_entries = 0;
        // Blank the end block that follows the newest entry, then wrap.
        write_record(std::string());
        write_record(std::string(15, ' '));
        std::fflush(executor.ctrace_stream);
        std::fseek(executor.ctrace_stream, 0, SEEK_SET);
    }
    write_record(text);
    write_record(std::string());
    write_record(TRACE_END_MARKER);
    for (int i = 0; i < 3; ++i) write_record(std::string());
    std::fflush(executor.ctrace_stream);
    // Back to the blank record after the entry (5 records back), in one step.
    std::fseek(executor.ctrace_stream, -5L * TRACE_RECORD_BYTES, SEEK_CUR);
}

void close_trace_file() {
    if (executor.ctrace_stream) close_stream(executor.ctrace_stream);
    executor.ctrace_stream = nullptr;
}

// STARTLINE: line. Without tracing a line start does nothing.
void opSTARTLINE() {
    const int32_t* ip = here();
    if (executor.trace_mode != 0) write_trace_entry(ip[1]);
    go_on_at(after<STARTLINE>(ip));
}
