// First form of qv's screen: until the DOS screen exists, screen text goes to
// standard output when that is the terminal and to standard error otherwise
// (the routing of runtime/output_route.cpp is the same as in qvw), keys come
// from the terminal in key mode or from the standard input stream, and no
// read waits once standard input has ended.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "runtime/host/terminal.h"
#include "runtime/screen.h"

int stdout_is_console = 0;
int stdin_is_console = 0;
int32_t screen_rows = 25;
int32_t screen_columns = 80;
int32_t screen_column = 1;
video_config_record video_config{};
int mouse_first_use = 1;

namespace {

int write_through = 1;
std::string batch;  // screen text of a print or printf, written at its end
std::unique_ptr<key_source> keys;
bool keys_from_terminal = false;
bool keys_ended = false;

FILE* screen_stream() { return stdout_is_console ? stdout : stderr; }

void write_batch() {
    if (batch.empty()) return;
    std::fwrite(batch.data(), 1, batch.size(), screen_stream());
    std::fflush(screen_stream());
    batch.clear();
}

// Columns are counted up to a bound far past any screen, so that no run of
// text without a line end, however long, can overflow the count.
constexpr int32_t COLUMN_BOUND = 1 << 30;

void follow_column(char c) {
    if (c == 10 || c == 13) screen_column = 1;
    else if (screen_column >= COLUMN_BOUND) return;
    else if (c == 9) screen_column = ((screen_column - 1) / 8) * 8 + 9;
    else ++screen_column;
}

key_source& key_input() {
    if (!keys) {
        keys_from_terminal = stdin_is_console && is_terminal(0);
        if (keys_from_terminal) {
            take_keyboard(0);
            keys = std::make_unique<fd_key_source>(0);
        } else {
            keys = std::make_unique<stream_key_source>(stdin);
        }
    }
    return *keys;
}

}  // namespace

void init_console_state() {
    stdout_is_console = is_terminal(1);
    stdin_is_console = is_terminal(0);
    screen_column = 1;
    write_through = 1;
    mouse_first_use = 1;
}

void init_screen_size() {
    screen_rows = 25;
    screen_columns = 80;
    video_config = video_config_record{};
    video_config.text_rows = 25;
    video_config.text_columns = 80;
    video_config.mode = 3;
    video_config.colours = 16;
    video_config.pages = 1;
    video_config.monitor = 1;  // plain text: no colours are drawn yet
    screen_column = 1;
}

void ensure_console() {}

void screen_write(const char* text, size_t n) {
    batch.append(text, n);
    for (size_t i = 0; i < n; ++i) follow_column(text[i]);
    if (write_through) write_batch();
}

void begin_screen_batch() { write_through = 0; }

void end_screen_batch() {
    write_through = 1;
    write_batch();
}

void set_cursor(int32_t, int32_t column) { screen_column = column; }
void clear_screen() { screen_column = 1; }
void set_text_colour(int32_t) {}

int32_t read_key(int wait) {
    write_batch();
    if (keys_ended) return -1;
    key_source& source = key_input();
    // Key mode only while a key is read: gets reads the same terminal as a stream.
    if (keys_from_terminal) keyboard_key_mode();
    int32_t key = read_pc_key(source, wait ? -1 : 0, keys_from_terminal && terminal_uses_utf8());
    if (keys_from_terminal) keyboard_found_mode();
    if (key == END_OF_INPUT) {
        keys_ended = true;
        return -1;
    }
    return key < 0 ? -1 : key;
}

int32_t console_next_char() {
    write_batch();
    int c = std::getc(stdin);
    return c == EOF ? -1 : c;
}

void restore_screen_at_exit() {
    write_batch();
    std::fflush(stdout);
    restore_terminal();
}

int32_t reset_mouse() { return 0; }

void hand_terminal_to_child() {
    write_batch();
    std::fflush(stdout);
    keyboard_found_mode();
}

void take_terminal_from_child() {}
