// Keyboard input for gets, getc and the pauses of qvw. While standard input is
// the keyboard, a whole line is read first with the console's own line editor,
// which echoes what it accepts; its characters then come one by one, 10 at the
// end of the line, -1 for a typed Ctrl-Z. Otherwise the characters come from
// the standard input stream as they stand.
#include <cstdio>
#include <string>

#include "runtime/screen.h"
#include "runtime/windows/console.h"
#include "runtime/windows/keyboard.h"
#include "runtime/windows/screen_writer.h"

namespace {

// Characters are accepted while the column is below this, so a line reaches
// at most column 78.
constexpr int32_t EDITOR_COLUMN_LIMIT = 79;
constexpr int32_t FIRST_ACCEPTED = 26;   // Ctrl-Z, then the printable characters
constexpr int32_t LAST_ACCEPTED = 127;
constexpr int32_t KEY_BACKSPACE = 8;
constexpr int32_t KEY_LEFT = EXTENDED_KEY_BASE + 75;
constexpr int32_t KEY_CTRL_D = 4;
constexpr int32_t CTRL_Z = 26;
// What the editor gives when the input ended instead of a line.
constexpr int32_t LINE_INPUT_ENDED = -1;

// The line typed at the console and not yet consumed, and the read position
// in it; the line's end gives 10.
std::string console_input_line;
size_t read_position = 0;
bool line_waiting = false;

void echo_character(char c) { route_output(nullptr, &c, 1); }

// Backspace or Left: the character before the column goes, its cell blank.
void erase_before(int32_t line, int32_t column) {
    set_cursor(line, column);
    console_write_run(" ", 1);
    set_cursor(line, column);
    erase_on_plain_screen();
}

bool ends_line(int32_t key) { return key == 13 || key == 10 || key == KEY_KEYPAD_ENTER; }

// Reads one line into `line`, from the cursor's position on: the key that
// ended it (10, 13 or the keypad Enter), or LINE_INPUT_ENDED for Ctrl-D on an
// empty line or the end of the terminal's input. Nothing is echoed for the
// key that ends the line.
int32_t edit_console_line(std::string& line) {
    const int32_t start_line = console.cursor_y + 1;
    const int32_t start_column = console.cursor_x + 1;
    int32_t column = start_column;
    line.clear();
    int32_t result = LINE_INPUT_ENDED;
    for (;;) {
        int32_t key = read_editor_key();
        if (key == END_OF_INPUT) break;
        if (ends_line(key)) {
            result = key;
            break;
        }
        if (key == KEY_BACKSPACE || key == KEY_LEFT) {
            if (column > start_column) {
                --column;
                erase_before(start_line, column);
                line.resize(static_cast<size_t>(column - start_column));
            }
        } else if (key == KEY_CTRL_D && line.empty()) {
            break;
        } else if (key >= FIRST_ACCEPTED && key <= LAST_ACCEPTED && column < EDITOR_COLUMN_LIMIT) {
            echo_character(static_cast<char>(key));
            line.push_back(static_cast<char>(key));
            ++column;
        }
        // Any other key is ignored.
    }
    keyboard_rest();
    return result;
}

// Standard input as a stream (redirected, or the console already restored at exit).
int32_t next_stream_char() {
    flush_screen_writer();
    int c = std::getc(stdin);
    return c == EOF ? -1 : c;
}

}  // namespace

int32_t console_next_char() {
    ensure_console();
    if (!stdin_is_console || console_closed_for_exit()) return next_stream_char();
    if (!line_waiting) {
        if (keyboard_ended || edit_console_line(console_input_line) == LINE_INPUT_ENDED) return -1;
        read_position = 0;
        line_waiting = true;
    }
    if (read_position >= console_input_line.size()) {
        line_waiting = false;
        return 10;
    }
    auto c = static_cast<uint8_t>(console_input_line[read_position++]);
    return c == CTRL_Z ? -1 : c;
}
