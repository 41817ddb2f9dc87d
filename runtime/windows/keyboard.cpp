// The keys of qvw's console: get_key, the key waits and the line editor's
// keys, decoded from the terminal's escape sequences into the PC key codes
// (256 + scan code for extended keys), and the terminal's cursor report.
#include "runtime/windows/keyboard.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "runtime/screen.h"
#include "runtime/windows/console.h"
#include "runtime/windows/screen_writer.h"

bool keyboard_ended = false;

namespace {

// How long a terminal may take to say where its cursor is.
constexpr int CURSOR_REPORT_WAIT_MS = 2000;

std::unique_ptr<fd_key_source> keys;
int keys_fd = -1;
bool keys_fd_owned = false;
// The controlling terminal is opened for keys when they are first asked for.
bool keys_when_asked = false;
bool keys_in_utf8 = false;
// The program has read keys: key mode from then on.
bool keys_were_read = false;
// Off while the terminal is asked for its cursor, when a paint would draw over
// what a child process left.
bool redraw_when_interrupted = true;
// Bytes read from a terminal and not used when its console was released: they
// were typed, so the next console's reader gets them first.
std::string typed_ahead;

// A signal that breaks a key wait may have been a resize or a continue after
// a stop: the screen is drawn again at once, not at the next output.
void on_wait_interrupted() {
    if (redraw_when_interrupted) present_console();
}

// What the program wrote is on the screen, and out of standard output's
// buffer, before the keyboard is waited for.
void before_waiting() {
    flush_screen_writer();
    std::fflush(stdout);
}

// A key from the terminal within timeout_ms (-1: as long as it takes).
int32_t next_key(int timeout_ms) {
    int32_t key = read_pc_key(*keys, timeout_ms, keys_in_utf8);
    if (key == END_OF_INPUT) keyboard_ended = true;
    return key;
}

}  // namespace

void attach_keyboard(int fd, bool owned) {
    keys_when_asked = false;
    keyboard_ended = false;
    keys_fd = fd;
    keys_fd_owned = owned && fd >= 0;
    keys_were_read = false;
    keys_in_utf8 = fd >= 0 && terminal_uses_utf8();
    if (fd < 0) {
        keys.reset();
        return;
    }
    keys = std::make_unique<fd_key_source>(fd);
    keys->interrupted = on_wait_interrupted;
    take_keyboard(fd);
    keyboard_rest();
    for (auto it = typed_ahead.rbegin(); it != typed_ahead.rend(); ++it) keys->push_back(static_cast<uint8_t>(*it));
    typed_ahead.clear();
}

void attach_keyboard_when_asked() {
    attach_keyboard(-1, false);
    keys_when_asked = true;
}

void detach_keyboard() {
    keys_when_asked = false;
    if (keys) typed_ahead = keys->take_pending();
    keys.reset();
    if (keys_fd >= 0) {
        release_keyboard();
        if (keys_fd_owned) close(keys_fd);
    }
    keys_fd = -1;
    keys_fd_owned = false;
}

bool keyboard_present() {
    if (keys_when_asked) attach_keyboard(open_controlling_terminal(), true);
    return keys && !keyboard_ended;
}

bool keyboard_in_utf8() { return keys_in_utf8; }

void keyboard_rest() {
    if (!keys) return;
    if (console_shows_on_terminal() || keys_were_read) keyboard_key_mode();
    else keyboard_found_mode();
}

int32_t read_key(int wait) {
    ensure_console();
    if (console_closed_for_exit()) return -1;
    before_waiting();
    if (!keyboard_present()) return -1;
    keys_were_read = true;
    keyboard_key_mode();
    int32_t key = next_key(wait ? -1 : 0);
    return key < 0 ? -1 : key;
}

int32_t read_editor_key() {
    before_waiting();
    if (!keyboard_present()) return END_OF_INPUT;
    keys_were_read = true;
    keyboard_editor_mode();
    int32_t key;
    do key = next_key(-1);
    while (key == NO_BYTE);
    return key;
}

bool ask_terminal_cursor(int32_t* row, int32_t* column) {
    if (!keyboard_present() || !same_terminal(keys_fd, console.screen_fd)) return false;
    keyboard_key_mode();  // the answer must arrive unechoed and at once
    screen_out(CURSOR_POSITION_REQUEST, sizeof CURSOR_POSITION_REQUEST - 1);
    screen_flush();
    redraw_when_interrupted = false;
    bool answered = read_cursor_report(*keys, CURSOR_REPORT_WAIT_MS, row, column);
    redraw_when_interrupted = true;
    keyboard_rest();
    return answered;
}
