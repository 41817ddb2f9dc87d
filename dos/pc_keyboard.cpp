#include "dos/pc_keyboard.h"

#include <poll.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "dos/pc_memory.h"
#include "runtime/host/terminal.h"

void (*keyboard_wait_interrupted)() = nullptr;

namespace {

constexpr uint16_t RING_START = BDA_KEYBOARD_RING - 0x400;  // offsets from 0x400, as the BIOS keeps them
constexpr uint16_t RING_END = RING_START + 32;

std::unique_ptr<key_source> source;
bool from_terminal = false;
bool utf8 = false;
bool ended = false;
bool echo_seen = false;
int32_t pending_scan = -1;  // the second byte of an extended key read by console_read_key

// The scan codes of the US keyboard for the printable characters 32..126.
constexpr uint8_t PRINTABLE_SCAN_CODES[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0-9 :;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @A-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // P-Z [\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // `a-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // p-z {|}~
};

// The letters of the accented characters 128..165 of code page 437 ('-': none).
constexpr char ACCENTED_LETTERS[] = "cueaaaaceeeiiiaaeaaooouuyou-----aiounn";

uint8_t scan_code_of(uint8_t c) {
    switch (c) {
        case 8: return 0x0E;   // Backspace
        case 9: return 0x0F;   // Tab
        case 13: return 0x1C;  // Enter
        case 27: return 0x01;  // Escape
        default: break;
    }
    if (c >= 1 && c <= 26) return PRINTABLE_SCAN_CODES['a' + c - 1 - 32];  // Ctrl and a letter
    if (c >= 32 && c <= 126) return PRINTABLE_SCAN_CODES[c - 32];
    if (c >= 128 && c < 128 + sizeof ACCENTED_LETTERS - 1) {
        char letter = ACCENTED_LETTERS[c - 128];
        return letter == '-' ? 0 : PRINTABLE_SCAN_CODES[letter - 32];
    }
    return 0;
}

// The head and tail words as found; a program may have written anything
// there, so words that are no slot of the ring empty it.
bool ring_words(uint16_t* head, uint16_t* tail) {
    *head = pc_read16(BDA_KEYBOARD_HEAD);
    *tail = pc_read16(BDA_KEYBOARD_TAIL);
    auto slot = [](uint16_t w) { return w >= RING_START && w < RING_END && (w & 1) == 0; };
    if (slot(*head) && slot(*tail)) return true;
    pc_write16(BDA_KEYBOARD_HEAD, RING_START);
    pc_write16(BDA_KEYBOARD_TAIL, RING_START);
    *head = *tail = RING_START;
    return false;
}

uint16_t next_slot(uint16_t w) { return w + 2 == RING_END ? RING_START : static_cast<uint16_t>(w + 2); }

key_source& keys() {
    if (!source) {
        from_terminal = is_terminal(0);
        if (from_terminal) {
            take_keyboard(0);
            auto terminal = std::make_unique<fd_key_source>(0);
            terminal->interrupted = [] {
                if (keyboard_wait_interrupted) keyboard_wait_interrupted();
            };
            source = std::move(terminal);
            utf8 = terminal_uses_utf8();
        } else {
            source = std::make_unique<stream_key_source>(stdin);
        }
    }
    return *source;
}

bool bytes_waiting_on_terminal() {
    pollfd p{0, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// Takes every byte the terminal holds into the source, so that whatever it
// holds at the next read arrived while it echoed.
void drain_terminal(key_source& s) {
    std::string bytes;
    for (int b = s.next_byte(0); b >= 0; b = s.next_byte(0)) bytes.push_back(static_cast<char>(b));
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) s.push_back(static_cast<uint8_t>(*it));
}

// One key into the ring; false when none came in the time allowed.
bool take_one_key(key_source& s, int timeout_ms) {
    int32_t key = read_pc_key(s, timeout_ms, utf8);
    if (key == END_OF_INPUT) {
        ended = true;
        return false;
    }
    if (key < 0) return false;
    bios_ring_push(key_word(key));
    return true;
}

bool ring_full() {
    uint16_t head, tail;
    ring_words(&head, &tail);
    return next_slot(tail) == head;
}

}  // namespace

void reset_keyboard() {
    if (from_terminal) release_keyboard();
    source.reset();
    from_terminal = false;
    ended = false;
    echo_seen = false;
    pending_scan = -1;
    pc_write16(BDA_KEYBOARD_HEAD, RING_START);
    pc_write16(BDA_KEYBOARD_TAIL, RING_START);
}

bool bios_ring_push(uint16_t word) {
    uint16_t head, tail;
    ring_words(&head, &tail);
    uint16_t next = next_slot(tail);
    if (next == head) return false;
    pc_write16(0x400u + tail, word);
    pc_write16(BDA_KEYBOARD_TAIL, next);
    return true;
}

bool bios_ring_pop(uint16_t* word) {
    uint16_t head, tail;
    ring_words(&head, &tail);
    if (head == tail) return false;
    *word = pc_read16(0x400u + head);
    pc_write16(BDA_KEYBOARD_HEAD, next_slot(head));
    return true;
}

bool bios_ring_empty() {
    uint16_t head, tail;
    ring_words(&head, &tail);
    return head == tail;
}

uint16_t key_word(int32_t key) {
    if (key >= EXTENDED_KEY_BASE) return static_cast<uint16_t>((key - EXTENDED_KEY_BASE) << 8);
    auto c = static_cast<uint8_t>(key);
    return static_cast<uint16_t>(scan_code_of(c) << 8 | c);
}

void fill_bios_ring(int timeout_ms) {
    if (ended) return;
    key_source& s = keys();
    if (!from_terminal) {
        if (bios_ring_empty()) take_one_key(s, timeout_ms);
        return;
    }
    keyboard_key_mode();
    // Every byte was taken at the end of the last read: what the terminal
    // holds now came while it was in line mode, and was echoed (in line mode
    // it could not even be seen before the line was ended).
    if (bytes_waiting_on_terminal()) echo_seen = true;
    if (bios_ring_empty()) take_one_key(s, timeout_ms);
    while (!ended && !ring_full() && take_one_key(s, 0)) {
    }
    if (!ended) drain_terminal(s);
    // Line mode as found between key reads: gets and getc read the terminal themselves.
    keyboard_found_mode();
}

bool keyboard_input_ended() { return ended; }

bool keyboard_echo_seen() {
    bool seen = echo_seen;
    echo_seen = false;
    return seen;
}

int32_t bios_read_keystroke() {
    uint16_t word;
    while (!bios_ring_pop(&word)) {
        if (ended) return -1;
        fill_bios_ring(-1);
    }
    return word;
}

bool console_key_waiting() { return pending_scan >= 0 || !bios_ring_empty(); }

int32_t console_read_key() {
    if (pending_scan >= 0) {
        int32_t scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    int32_t word = bios_read_keystroke();
    if (word < 0) return -1;
    int32_t character = word & 0xFF;
    if (character == 0) pending_scan = word >> 8;
    return character;
}
