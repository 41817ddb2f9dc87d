// qvw's console: a screen buffer of cells that the screen operations write and
// read back, with a cursor and a current attribute, drawn on the terminal when
// standard output is one that takes escape sequences (as plain text on one
// that does not), and the keyboard behind it. It is made on first use
// (ensure_console), released by MOP_FREE_CONSOLE and restored at exit.
#pragma once

#include <cstdint>

#include "runtime/windows/cell_buffer.h"

constexpr int32_t DEFAULT_CONSOLE_COLUMNS = 80;
constexpr int32_t DEFAULT_CONSOLE_ROWS = 25;
constexpr int32_t MAX_CONSOLE_ROWS = 32766;   // the console's coordinates are 16-bit
constexpr int32_t MAX_CONSOLE_COLUMNS = 32766;
constexpr uint16_t DEFAULT_ATTRIBUTE = 7;     // light grey on black

struct console_state {
    cell_buffer cells;
    int32_t cursor_x = 0;  // 0-based column
    int32_t cursor_y = 0;  // 0-based row
    uint16_t attribute = DEFAULT_ATTRIBUTE;
    bool cursor_visible = true;
    int32_t cursor_size = 25;       // percent of the cell
    bool cursor_shape_set = false;  // the terminal's own cursor comes back at exit
    int screen_fd = -1;    // the terminal it is drawn on; -1 when it is not drawn
    bool plain_terminal = false;  // standard output is a terminal that gets the text plain
    int keyboard_fd = -1;  // the terminal keys come from; -1 when there is none
};

extern console_state console;
extern int console_made;

// Where the keyboard terminal of a console is in the process.
enum class keyboard_kind {
    standard_input,  // standard input is the keyboard: gets and getc read lines from it
    terminal_only,   // standard input is redirected; keys (get_key, key waits) come from the terminal
};

// Makes the console over the terminals given (-1: none). ensure_console uses
// standard output and standard input, or the controlling terminal for keys
// when standard input is redirected; the size is the terminal's, at least
// 80 x 25, or 80 x 25 when the console is not drawn.
void make_console_over(int screen_fd, int keyboard_fd, keyboard_kind kind = keyboard_kind::standard_input);
// MOP_FREE_CONSOLE: what is pending is written, the terminal restored and the
// console forgotten; the next use makes a new one.
void release_console();
// A new buffer size keeping the cells both share; the cursor stays inside.
void resize_console(int32_t width, int32_t height);
// Moves the cursor when (x, y) lies in the buffer; false (and no move) otherwise.
bool move_console_cursor(int32_t x, int32_t y);

// A run of characters at the cursor in the current attribute; the cursor moves
// right by the count (it stays on the row's last column at the end).
void console_write_run(const char* chars, int32_t count);
// 10: the next row, the buffer scrolling up at the last; 13: column 0.
void console_new_line(int c);

// Set once the console has been restored at exit: nothing makes it again and
// screen text goes straight to the standard error stream.
bool console_closed_for_exit();

// Shows on the terminal what changed in the buffer (nothing without a terminal).
void present_console();
// The console's text shows on a terminal (drawn, or as plain text).
bool console_shows_on_terminal();
