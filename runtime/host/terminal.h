// The Linux terminal under the console layers of both builds: the keyboard's
// termios modes, the screen's buffered output, the character set the console
// shows (code page 437, drawn as UTF-8), the decoding of the terminal's key
// sequences into PC key codes, and the restoring of the terminal at exit and on
// the signals that end or stop the process. Nothing here knows about Tarvonia
// values; the console above decides what is drawn and when.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

bool is_terminal(int fd);
// Rows and columns of the terminal on fd; false when they cannot be had.
bool terminal_size(int fd, int32_t* rows, int32_t* columns);
// The terminal shows UTF-8 unless the locale variables name another character set.
bool terminal_uses_utf8();
// The terminal understands ANSI escape sequences: TERM is set and is not "dumb".
bool terminal_takes_escapes();
// Whether two descriptors lead to the same terminal device.
bool same_terminal(int fd1, int fd2);
// The process's controlling terminal opened for reading and writing (close on
// exec); -1 when the process has none.
int open_controlling_terminal();

// ---- keyboard -------------------------------------------------------------------
// Takes the terminal on fd as the keyboard: the modes found are kept and put
// back by release_keyboard, at exit and on the signals that end or stop the
// process. Taking another fd releases the first.
void take_keyboard(int fd);
void release_keyboard();
// Key mode: each key at once, no echo, Ctrl-C still a signal, Enter reads as 13.
void keyboard_key_mode();
// Line mode: the terminal edits the line and echoes it; Enter reads as 10 and
// Ctrl-D at the start of a line ends the input.
void keyboard_line_mode();
// Editor mode: key mode in which Ctrl-Z reads as the key 26 instead of
// stopping the process, for a line editor of the program's own.
void keyboard_editor_mode();
// The modes found when the keyboard was taken, for a child process; the next
// key_mode or line_mode call takes the terminal back.
void keyboard_found_mode();

// ---- screen ---------------------------------------------------------------------
// Takes the terminal on fd as the screen; output is gathered and written by
// screen_flush. The restore sequence (colours, cursor, line wrap, the cursor's
// resting place) is written when the screen is released, at exit and on signals.
void take_screen(int fd);
void screen_out(const char* text, size_t n);
inline void screen_out(const std::string& text) { screen_out(text.data(), text.size()); }
void screen_flush();
void set_screen_restore_sequence(const char* text, size_t n);
void release_screen();

// Releases screen and keyboard; registered to run at exit. Safe to call again.
void restore_terminal();

// Requests raised by signals: the terminal changed size (SIGWINCH), or the
// process was continued after a stop and the screen must be drawn again.
bool take_resize_request();
bool take_repaint_request();

// ---- characters -----------------------------------------------------------------
// The UTF-8 bytes the screen shows for console character c (code page 437; 0
// shows as a blank). Without UTF-8, characters outside 32..126 show as '?'.
size_t console_glyph(uint8_t c, bool utf8, char out[4]);
// The console character of a Unicode code point; '?' when code page 437 has none.
uint8_t console_char_for(uint32_t code_point);
// A line typed at a UTF-8 terminal as console characters (malformed bytes give '?').
std::string console_text_from_utf8(const std::string& text);

// ---- key input ------------------------------------------------------------------
constexpr int NO_BYTE = -1;       // nothing arrived in the time allowed
constexpr int END_OF_INPUT = -2;  // the input is at its end (end of file, hang-up)

// Bytes of typed or redirected input, with room to put bytes back.
class key_source {
public:
    virtual ~key_source() = default;
    // The next byte, waiting at most timeout_ms (-1: as long as it takes).
    int next_byte(int timeout_ms);
    // Puts a byte back in front of the input.
    void push_back(uint8_t byte) { pending_.insert(pending_.begin(), static_cast<char>(byte)); }
    // Bytes already read and not yet used (typed ahead).
    std::string take_pending();

protected:
    virtual int read_byte(int timeout_ms) = 0;
    std::string pending_;
};

// Input from a file descriptor (a terminal or a pipe). `interrupted` runs when a
// signal breaks a wait, before the wait goes on.
class fd_key_source : public key_source {
public:
    explicit fd_key_source(int fd) : fd_(fd) {}
    std::function<void()> interrupted;

protected:
    int read_byte(int timeout_ms) override;

private:
    int fd_;
};

// Input from a stdio stream (standard input redirected), sharing its buffer
// with every other reader of the stream.
class stream_key_source : public key_source {
public:
    explicit stream_key_source(FILE* stream) : stream_(stream) {}

protected:
    int read_byte(int timeout_ms) override;

private:
    FILE* stream_;
};

// Extended keys as the PC keyboard reports them: the scan code alone and with
// Shift, Ctrl and Alt. A key reads as 256 + the code.
#define PC_EXTENDED_KEYS(X)                  \
    X(F1, 59, 84, 94, 104)                   \
    X(F2, 60, 85, 95, 105)                   \
    X(F3, 61, 86, 96, 106)                   \
    X(F4, 62, 87, 97, 107)                   \
    X(F5, 63, 88, 98, 108)                   \
    X(F6, 64, 89, 99, 109)                   \
    X(F7, 65, 90, 100, 110)                  \
    X(F8, 66, 91, 101, 111)                  \
    X(F9, 67, 92, 102, 112)                  \
    X(F10, 68, 93, 103, 113)                 \
    X(F11, 133, 135, 137, 139)               \
    X(F12, 134, 136, 138, 140)               \
    X(HOME, 71, 71, 119, 151)                \
    X(UP, 72, 72, 141, 152)                  \
    X(PAGE_UP, 73, 73, 132, 153)             \
    X(LEFT, 75, 75, 115, 155)                \
    X(RIGHT, 77, 77, 116, 157)               \
    X(END, 79, 79, 117, 159)                 \
    X(DOWN, 80, 80, 145, 160)                \
    X(PAGE_DOWN, 81, 81, 118, 161)           \
    X(INSERT, 82, 82, 146, 162)              \
    X(DELETE, 83, 83, 147, 163)

enum class pc_key : uint8_t {
#define PC_KEY_NAME(name, plain, shift, ctrl, alt) name,
    PC_EXTENDED_KEYS(PC_KEY_NAME)
#undef PC_KEY_NAME
};

constexpr int32_t EXTENDED_KEY_BASE = 256;
constexpr int32_t KEY_SHIFT_TAB = EXTENDED_KEY_BASE + 15;
constexpr int32_t KEY_KEYPAD_ENTER = EXTENDED_KEY_BASE + 28;
constexpr int32_t KEY_CTRL_AT = EXTENDED_KEY_BASE + 3;  // Ctrl-@ / Ctrl-Space: byte 0

enum key_modifier : uint8_t { MOD_NONE = 0, MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4 };
int32_t extended_key_code(pc_key key, unsigned modifiers);

// The terminal's answer to the cursor-position request (ESC [ 6 n), waited
// for at most timeout_ms: the 1-based row and column. Keys typed before the
// answer arrived stay in the source, in their order. False when no answer came.
bool read_cursor_report(key_source& source, int timeout_ms, int32_t* row, int32_t* column);
constexpr char CURSOR_POSITION_REQUEST[] = "\x1b[6n";

// One key from the source: a character code, 256 + a scan code for extended
// keys (escape sequences are decoded; Backspace reads as 8), NO_BYTE when none
// arrives within timeout_ms, END_OF_INPUT at the end. From a UTF-8 terminal a
// typed character reads as its console character.
int32_t read_pc_key(key_source& source, int timeout_ms, bool utf8);
