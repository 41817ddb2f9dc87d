#include "runtime/windows/screen_writer.h"

#include <cstdio>
#include <string>

#include "runtime/screen.h"
#include "runtime/windows/console.h"

int32_t screen_column = 1;
int line_wrap = 1;
int write_through = 1;

namespace {

// Characters placed on the current line and not yet written to the console.
char screen_line_buffer[SCREEN_LINE_BUFFER_SIZE];
int32_t pending_count = 0;

// The writer's text as it was given, for the plain stream; written when the
// writer's text is.
FILE* plain_stream = nullptr;
std::string plain_copy;

void write_pending_run() {
    if (pending_count == 0) return;
    console_write_run(screen_line_buffer, pending_count);
    pending_count = 0;
}

// A line wider than the buffer goes to the console in chunks; each chunk
// moves the cursor on, so the next lands after it.
inline void place(char c) {
    if (pending_count == SCREEN_LINE_BUFFER_SIZE) write_pending_run();
    screen_line_buffer[pending_count++] = c;
}

// Written to a stream, after standard output's buffer when they are not the
// same: a log of both reads in the order things happened.
void write_plain(FILE* stream, const char* text, size_t n) {
    if (stream != stdout) std::fflush(stdout);
    std::fwrite(text, 1, n, stream);
    std::fflush(stream);
}

void write_plain_copy() {
    if (plain_copy.empty()) return;
    if (plain_stream) write_plain(plain_stream, plain_copy.data(), plain_copy.size());
    plain_copy.clear();
}

// The writer's text after the console has been restored at exit: straight to
// the standard error stream.
void write_after_shutdown(const char* text, size_t n) {
    write_plain_copy();
    write_plain(stderr, text, n);
}

}  // namespace

void reset_screen_writer() {
    screen_column = 1;
    line_wrap = 1;
    write_through = 1;
    pending_count = 0;
}

void flush_screen_writer() {
    write_pending_run();
    write_plain_copy();
    present_console();
}

void set_plain_screen(FILE* stream) {
    write_plain_copy();
    plain_stream = stream;
}

void erase_on_plain_screen() {
    if (!plain_stream) return;
    plain_copy += "\b \b";
    write_plain_copy();
}

void screen_write(const char* text, size_t n) {
    ensure_console();
    if (console_closed_for_exit()) {
        write_after_shutdown(text, n);
        return;
    }
    if (plain_stream) {
        plain_copy.append(text, n);
        if (plain_copy.size() >= PLAIN_COPY_LIMIT) write_plain_copy();
    }
    int32_t column = screen_column;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (column > screen_columns) {
            if (line_wrap) {
                write_pending_run();
                console_new_line(10);
                column = 1;
            } else if (c != 10 && c != 13) {
                continue;
            }
        }
        if (c == 9) {
            int32_t count = tab_blank_count(column, screen_columns);
            for (int32_t k = 0; k < count; ++k) place(' ');
            column += count;
        } else if (c == 10 || c == 13) {
            write_pending_run();
            column = 1;
            console_new_line(c);
        } else if (column <= screen_columns) {
            place(c);
            ++column;
        }
    }
    screen_column = column;
    if (write_through) flush_screen_writer();
}

void begin_screen_batch() { write_through = 0; }

void end_screen_batch() {
    write_through = 1;
    screen_write("", 0);
}
