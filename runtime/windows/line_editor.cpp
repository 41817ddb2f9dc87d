// Keyboard input for gets, getc and the pauses of qvw. At a terminal a whole
// line is read first, edited and echoed by the terminal's own line mode; its
// characters then come one by one, 10 at the end of the line, -1 once the
// input has ended (Ctrl-D at the start of a line) or for a typed Ctrl-Z.
// Without a terminal the characters come from the standard input stream.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "runtime/screen.h"
#include "runtime/windows/console.h"
#include "runtime/windows/console_painter.h"
#include "runtime/windows/keyboard.h"
#include "runtime/windows/screen_writer.h"

namespace {

// The line typed at the console and not yet consumed, with its 10 when it has one.
std::string console_input_line;
size_t read_position = 0;

// What was typed in key mode before the line was asked for is the start of the
// line; Enter was read there as 13. All of it is taken before the terminal
// goes to line mode, which would not see an Enter typed before.
std::string typed_ahead_part() {
    std::string typed;
    for (int b; (b = keyboard_input().next_byte(0)) >= 0;) typed.push_back(static_cast<char>(b == '\r' ? '\n' : b));
    size_t end = typed.find('\n');
    if (end == std::string::npos) return typed;
    for (size_t i = typed.size(); i > end + 1; --i) keyboard_input().push_back(static_cast<uint8_t>(typed[i - 1]));
    typed.resize(end + 1);
    return typed;
}

// Reads one line from the keyboard terminal; false when the input ended
// before any character of it.
bool read_console_line() {
    flush_screen_writer();
    painter_begin_echo();
    std::string line = typed_ahead_part();
    if (line.empty() || line.back() != '\n') {
        keyboard_line_mode();
        char bytes[512];
        for (;;) {
            ssize_t n = read(console.keyboard_fd, bytes, sizeof bytes);
            if (n > 0) {
                line.append(bytes, static_cast<size_t>(n));
                if (line.back() == '\n') break;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                keyboard_ended = true;  // Ctrl-D at the start of a line, or the terminal is gone
                break;
            }
        }
        keyboard_rest();
    }
    painter_end_echo();
    if (keyboard_in_utf8()) line = console_text_from_utf8(line);

    // The console now shows what the terminal echoed: the text at the cursor,
    // and the cursor at the start of the next line after Enter.
    bool complete = !line.empty() && line.back() == '\n';
    console_write_run(line.data(), static_cast<int32_t>(line.size() - (complete ? 1 : 0)));
    if (complete) console_new_line(10);
    screen_column = console.cursor_x + 1;
    present_console();

    console_input_line = std::move(line);
    read_position = 0;
    return !console_input_line.empty();
}

}  // namespace

int32_t console_next_char() {
    ensure_console();
    if (!stdin_is_console || console_closed_for_exit() || console.keyboard_fd < 0) {
        flush_screen_writer();
        int b = keyboard_input().next_byte(-1);
        return b < 0 ? -1 : b;
    }
    if (read_position >= console_input_line.size()) {
        console_input_line.clear();
        read_position = 0;
        if (keyboard_ended || !read_console_line()) return -1;
    }
    auto c = static_cast<uint8_t>(console_input_line[read_position++]);
    if (c == '\n') {
        console_input_line.clear();
        read_position = 0;
        return 10;
    }
    if (c == 26) return -1;  // Ctrl-Z typed into the line
    return c;
}
