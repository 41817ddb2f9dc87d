// get_key and the key waits of qvw: one key, decoded from the terminal's
// escape sequences into the PC key codes (256 + scan code for extended keys).
#include "runtime/windows/keyboard.h"

#include <cstdio>
#include <memory>

#include "runtime/screen.h"
#include "runtime/windows/console.h"
#include "runtime/windows/screen_writer.h"

bool keyboard_ended = false;

namespace {

std::unique_ptr<key_source> keys;
bool keys_from_terminal = false;
bool keys_in_utf8 = false;
// The program has asked for single keys: key mode from then on.
bool single_keys_wanted = false;
// Bytes read from a terminal and not used when its console was released: they
// were typed, so the next console's reader gets them first.
std::string typed_ahead;

// A signal that breaks a key wait may have been a resize or a continue after
// a stop: the screen is drawn again at once, not at the next output.
void on_wait_interrupted() { present_console(); }

}  // namespace

void attach_keyboard(int fd) {
    keyboard_ended = false;  // a new console's input; a stream at its end says so again at once
    keys_from_terminal = fd >= 0;
    keys_in_utf8 = keys_from_terminal && terminal_uses_utf8();
    if (keys_from_terminal) {
        auto source = std::make_unique<fd_key_source>(fd);
        source->interrupted = on_wait_interrupted;
        keys = std::move(source);
        take_keyboard(fd);
        single_keys_wanted = false;
        keyboard_rest();
    } else {
        keys = std::make_unique<stream_key_source>(stdin);
    }
    for (auto it = typed_ahead.rbegin(); it != typed_ahead.rend(); ++it) keys->push_back(static_cast<uint8_t>(*it));
    typed_ahead.clear();
}

void detach_keyboard() {
    if (keys) typed_ahead = keys->take_pending();
    keys.reset();
    if (keys_from_terminal) release_keyboard();
    keys_from_terminal = false;
}

key_source& keyboard_input() {
    if (!keys) attach_keyboard(-1);
    return *keys;
}

bool keyboard_in_utf8() { return keys_in_utf8; }

void keyboard_rest() {
    if (!keys_from_terminal) return;
    if (console.screen_fd >= 0 || single_keys_wanted) keyboard_key_mode();
    else keyboard_found_mode();
}

int32_t read_key(int wait) {
    ensure_console();
    if (console_closed_for_exit()) return -1;
    flush_screen_writer();  // what the program wrote is on the screen before it waits
    if (keyboard_ended) return -1;
    if (keys_from_terminal) {
        single_keys_wanted = true;
        keyboard_key_mode();
    }
    int32_t key = read_pc_key(keyboard_input(), wait ? -1 : 0, keys_in_utf8);
    if (key == END_OF_INPUT) {
        keyboard_ended = true;
        return -1;
    }
    return key < 0 ? -1 : key;
}
