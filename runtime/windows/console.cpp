// The console's life: made on first use over the terminals of standard output
// and standard input (or the controlling terminal, for keys, when standard
// input is redirected), released by MOP_FREE_CONSOLE, restored at exit. Also
// the primitive writes on it (runs, line ends, clearing, the cursor), the text
// size the rest of the run-time sees, and the terminal's hand-over to a child.
#include "runtime/windows/console.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/host/terminal.h"
#include "runtime/screen.h"
#include "runtime/windows/console_painter.h"
#include "runtime/windows/keyboard.h"
#include "runtime/windows/screen_writer.h"

console_state console;
int console_made = 0;

int stdout_is_console = 0;
int stdin_is_console = 0;
int32_t screen_rows = DEFAULT_CONSOLE_ROWS;
int32_t screen_columns = DEFAULT_CONSOLE_COLUMNS;
video_config_record video_config{};

namespace {

// Set once the console has been restored at exit: nothing makes it again.
bool console_shut = false;
bool exit_hook_registered = false;
// The stream of a terminal that gets the console's text plain, when it is not
// standard output's own.
FILE* plain_terminal_stream = nullptr;

void restore_at_exit_hook() { restore_screen_at_exit(); }

// Where the writer's text goes as it stands: nowhere when the console is
// drawn; a terminal without escape sequences gets it; with no terminal for
// the console, the standard error stream does.
FILE* plain_stream_for(int screen_fd, bool drawn) {
    if (drawn) return nullptr;
    if (screen_fd < 0) return stderr;
    if (screen_fd == 1) return stdout;
    int copy = dup(screen_fd);
    plain_terminal_stream = copy >= 0 ? fdopen(copy, "w") : nullptr;
    if (!plain_terminal_stream && copy >= 0) close(copy);
    return plain_terminal_stream;
}

void close_plain_terminal_stream() {
    set_plain_screen(nullptr);
    if (plain_terminal_stream) std::fclose(plain_terminal_stream);
    plain_terminal_stream = nullptr;
}

// The keyboard_fd of a console whose keys come from the controlling terminal,
// opened when the program first asks for a key.
constexpr int CONTROLLING_TERMINAL_WHEN_ASKED = -2;

void make_console(int screen_fd, int keyboard_fd, keyboard_kind kind, bool keyboard_owned) {
    console = console_state{};
    console_made = 1;
    bool drawn = screen_fd >= 0 && terminal_takes_escapes();
    console.screen_fd = drawn ? screen_fd : -1;
    console.plain_terminal = screen_fd >= 0 && !drawn;
    const bool keyboard_when_asked = keyboard_fd == CONTROLLING_TERMINAL_WHEN_ASKED;
    if (keyboard_when_asked) keyboard_fd = -1;
    console.keyboard_fd = keyboard_fd;
    stdout_is_console = screen_fd >= 0;
    stdin_is_console = keyboard_fd >= 0 && kind == keyboard_kind::standard_input;
    int32_t width = DEFAULT_CONSOLE_COLUMNS;
    int32_t height = DEFAULT_CONSOLE_ROWS;
    if (drawn) {
        std::fflush(stdout);
        painter_attach(screen_fd);
        // At least the text size the run-time starts with, so every position
        // position() accepts lies in the buffer.
        width = std::clamp(painter_columns(), DEFAULT_CONSOLE_COLUMNS, MAX_CONSOLE_COLUMNS);
        height = std::clamp(painter_rows(), DEFAULT_CONSOLE_ROWS, MAX_CONSOLE_ROWS);
    }
    console.cells.reset(width, height, DEFAULT_ATTRIBUTE);
    set_plain_screen(plain_stream_for(screen_fd, drawn));
    if (keyboard_when_asked)
        attach_keyboard_when_asked();
    else
        attach_keyboard(keyboard_fd, keyboard_owned);
    screen_column = 1;  // the writer's column follows the new console's cursor
    if (!exit_hook_registered) {
        exit_hook_registered = true;
        std::atexit(restore_at_exit_hook);
    }
    present_console();
}

}  // namespace

bool console_closed_for_exit() { return console_shut; }

void make_console_over(int screen_fd, int keyboard_fd, keyboard_kind kind) {
    make_console(screen_fd, keyboard_fd, kind, false);
}

void ensure_console() {
    if (console_made || console_shut) return;
    int screen_fd = is_terminal(1) ? 1 : -1;
    if (is_terminal(0)) {
        make_console(screen_fd, 0, keyboard_kind::standard_input, false);
        return;
    }
    // Keys come from the user's terminal even when standard input is
    // redirected. A console that does not show on a terminal opens it when a
    // key is first asked for: a program that only prints into a file or a pipe
    // leaves the terminal alone. One that shows there takes it at once, to
    // keep typed keys from being echoed into the picture.
    if (screen_fd < 0) {
        make_console(screen_fd, CONTROLLING_TERMINAL_WHEN_ASKED, keyboard_kind::terminal_only, true);
        return;
    }
    int keyboard_fd = open_controlling_terminal();
    make_console(screen_fd, keyboard_fd, keyboard_kind::terminal_only, true);
}

void release_console() {
    if (!console_made) return;
    flush_screen_writer();
    painter_detach();
    detach_keyboard();
    close_plain_terminal_stream();
    console_made = 0;
}

void resize_console(int32_t width, int32_t height) {
    console.cells.resize(width, height, console.attribute);
    console.cursor_x = std::min(console.cursor_x, console.cells.width() - 1);
    console.cursor_y = std::min(console.cursor_y, console.cells.height() - 1);
    painter_invalidate();
}

bool move_console_cursor(int32_t x, int32_t y) {
    if (!console.cells.contains(x, y)) return false;
    console.cursor_x = x;
    console.cursor_y = y;
    return true;
}

void console_write_run(const char* chars, int32_t count) {
    ensure_console();
    if (count <= 0) return;
    console.cells.write(console.cursor_x, console.cursor_y, chars, count, console.attribute);
    int64_t x = static_cast<int64_t>(console.cursor_x) + count;
    console.cursor_x = static_cast<int32_t>(std::min<int64_t>(x, console.cells.width() - 1));
}

void console_new_line(int c) {
    ensure_console();
    console.cursor_x = 0;
    if (c != 10) return;
    int32_t last = console.cells.height() - 1;
    if (console.cursor_y < last) ++console.cursor_y;
    else console.cells.scroll(0, last, 1, console.attribute);
}

void present_console() { painter_paint(); }

bool console_shows_on_terminal() { return console_made && (console.screen_fd >= 0 || console.plain_terminal); }

void set_cursor(int32_t line, int32_t column) {
    ensure_console();
    int64_t x = static_cast<int64_t>(column) - 1;
    int64_t y = static_cast<int64_t>(line) - 1;
    if (x >= 0 && y >= 0 && x <= MAX_CONSOLE_COLUMNS && y <= MAX_CONSOLE_ROWS)
        move_console_cursor(static_cast<int32_t>(x), static_cast<int32_t>(y));
    screen_column = console.cursor_x + 1;  // where the cursor is, also when it could not move
    present_console();
}

void clear_screen() {
    ensure_console();
    console.cells.fill_rows(0, console.cells.height() - 1, console.attribute);
    set_cursor(1, 1);
    screen_column = 1;
}

void set_text_colour(int32_t colour) {
    ensure_console();
    console.attribute = static_cast<uint16_t>((console.attribute & 0xF0) | (colour & 15));
}

void init_console_state() {
    reset_screen_writer();
    mouse_first_use = 1;
}

void init_screen_size() {
    if (console_made) {
        screen_rows = console.cells.height();
        screen_columns = console.cells.width();
    } else {
        screen_rows = DEFAULT_CONSOLE_ROWS;
        screen_columns = DEFAULT_CONSOLE_COLUMNS;
    }
    video_config = video_config_record{};
    video_config.text_rows = static_cast<int16_t>(screen_rows);
    video_config.text_columns = static_cast<int16_t>(screen_columns);
    video_config.mode = 3;
    video_config.monitor = 2;
    video_config.colours = 32;
    video_config.pages = 1;
    screen_column = console_made ? console.cursor_x + 1 : 1;
}

void restore_screen_at_exit() {
    if (console_shut) return;
    flush_screen_writer();
    if (console_made) {
        painter_detach();
        detach_keyboard();
        close_plain_terminal_stream();
    }
    restore_terminal();
    console_shut = true;
}

void hand_terminal_to_child() {
    if (!console_made || console_shut) return;
    flush_screen_writer();
    painter_suspend();
    keyboard_found_mode();
}

// The child wrote on the terminal from where the console left its cursor; the
// terminal's cursor now stands after what it wrote, and the console goes on
// there. A terminal that does not say where its cursor is gets the console
// drawn whole at its next change.
void take_terminal_from_child() {
    if (!console_made || console_shut) return;
    keyboard_rest();
    if (console.screen_fd < 0) return;
    int32_t row = 0, column = 0;
    if (!ask_terminal_cursor(&row, &column)) {
        painter_resume();
        return;
    }
    painter_resume_after(row - 1, column - 1);
    screen_column = console.cursor_x + 1;
}
