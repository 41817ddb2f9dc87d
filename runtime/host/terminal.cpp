#include "runtime/host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

bool is_terminal(int fd) { return fd >= 0 && isatty(fd) == 1; }

bool terminal_size(int fd, int32_t* rows, int32_t* columns) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    *rows = size.ws_row;
    *columns = size.ws_col;
    return true;
}

bool terminal_uses_utf8() {
    // The first locale variable that is set decides, as for the C library.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string v(value);
        for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
    }
    return true;
}

bool terminal_takes_escapes() {
    const char* term = std::getenv("TERM");
    return term && *term && std::strcmp(term, "dumb") != 0;
}

bool same_terminal(int fd1, int fd2) {
    if (!is_terminal(fd1) || !is_terminal(fd2)) return false;
    struct stat a{}, b{};
    if (fstat(fd1, &a) == 0 && fstat(fd2, &b) == 0 && a.st_rdev == b.st_rdev) return true;
    // "/dev/tty" names the controlling terminal by a device of its own; a
    // terminal controls one session at most, and a session has one.
    pid_t session = tcgetsid(fd1);
    return session != -1 && session == tcgetsid(fd2);
}

int open_controlling_terminal() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && !is_terminal(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

// ---- terminal state and its restoring ----------------------------------------------
// Everything a signal handler reads is set before the handlers can see it and
// is read with async-signal-safe calls only.
namespace {

enum keyboard_mode : int { FOUND_MODE = 0, KEY_MODE = 1, LINE_MODE = 2, EDITOR_MODE = 3 };

struct keyboard_terminal {
    volatile sig_atomic_t fd = -1;
    volatile sig_atomic_t mode = FOUND_MODE;    // the modes the terminal is in
    volatile sig_atomic_t wanted = FOUND_MODE;  // the modes the console asked for
    termios found{};
    termios keys{};
    termios lines{};
    termios editor{};
};
keyboard_terminal keyboard;

volatile sig_atomic_t screen_fd = -1;
std::string screen_pending;  // never touched by signal handlers

constexpr size_t RESTORE_ROOM = 128;
constexpr char PLAIN_RESTORE[] = "\x1b[0m\x1b[?7h\x1b[?25h";
char restore_text[2][RESTORE_ROOM];
volatile sig_atomic_t restore_length[2];
volatile sig_atomic_t restore_current = 0;

volatile sig_atomic_t resize_requested = 0;
volatile sig_atomic_t repaint_requested = 0;

bool handlers_installed = false;

void write_all(int fd, const char* text, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, text, n);
        if (w > 0) {
            text += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return;  // the terminal is gone: what was for it is dropped
        }
    }
}

// A process in the background must not change the modes of the terminal under
// the job in the foreground (and would be stopped for trying).
bool in_background(int fd) {
    pid_t foreground = tcgetpgrp(fd);
    return foreground != -1 && foreground != getpgrp();
}

const termios& modes_of(int mode) {
    switch (mode) {
        case KEY_MODE: return keyboard.keys;
        case LINE_MODE: return keyboard.lines;
        case EDITOR_MODE: return keyboard.editor;
        default: return keyboard.found;
    }
}

// The modes found go back even from the background: SIGTTOU is held off so
// the restore is not stopped. Async-signal-safe.
void put_found_modes_back(int fd) {
    sigset_t hold, previous;
    sigemptyset(&hold);
    sigaddset(&hold, SIGTTOU);
    sigprocmask(SIG_BLOCK, &hold, &previous);
    tcsetattr(fd, TCSANOW, &keyboard.found);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    keyboard.mode = FOUND_MODE;
}

void apply_mode(int mode) {
    int fd = keyboard.fd;
    if (fd < 0) return;
    keyboard.wanted = mode;
    if (keyboard.mode == mode) return;
    if (mode == FOUND_MODE) {
        put_found_modes_back(fd);
        return;
    }
    if (in_background(fd)) return;  // taken when the process comes to the foreground
    if (tcsetattr(fd, TCSANOW, &modes_of(mode)) == 0) keyboard.mode = mode;
}

// Async-signal-safe: the screen's restore sequence and the keyboard's modes.
void restore_from_signal() {
    int fd = screen_fd;
    if (fd >= 0) {
        int i = restore_current;
        write_all(fd, restore_text[i], static_cast<size_t>(restore_length[i]));
    }
    int kfd = keyboard.fd;
    if (kfd >= 0 && keyboard.mode != FOUND_MODE) put_found_modes_back(kfd);
}

void on_ending_signal(int sig) {
    restore_from_signal();
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigaction(sig, &fallback, nullptr);
    raise(sig);  // blocked while this handler runs: ends the process when it returns
}

struct sigaction stop_action{};

void on_stop_signal(int) {
    int saved_errno = errno;
    restore_from_signal();
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // the process stops here until it is continued
    sigaction(SIGTSTP, &stop_action, nullptr);
    errno = saved_errno;
}

void on_continue_signal(int) {
    int saved_errno = errno;
    int kfd = keyboard.fd;
    int wanted = keyboard.wanted;
    if (kfd >= 0 && wanted != FOUND_MODE && !in_background(kfd) &&
        tcsetattr(kfd, TCSANOW, &modes_of(wanted)) == 0)
        keyboard.mode = wanted;
    repaint_requested = 1;
    errno = saved_errno;
}

void on_resize_signal(int) { resize_requested = 1; }

// The machine-exception signals belong to the run-time's handler
// (runtime/host/signals.cpp), whose report ends through the exit path and so
// restores the terminal. An abort (an assertion, a sanitizer's report) restores
// it here, then goes on to the handler that was there before.
struct sigaction abort_previous;

void on_abort_signal(int sig) {
    restore_from_signal();
    sigaction(sig, &abort_previous, nullptr);
    raise(sig);
}

bool is_default(int sig) {
    struct sigaction current{};
    return sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_DFL;
}

void install_one(int sig, void (*handler)(int), struct sigaction* keep = nullptr) {
    if (!is_default(sig)) return;  // a disposition someone chose (nohup's SIG_IGN, ...) stays
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (keep) *keep = action;
    sigaction(sig, &action, nullptr);
}

// The abort handler needs a stack of its own to run after a stack overflow;
// one already set (by the run-time's exception handler or a sanitizer) is kept.
void ensure_alternate_stack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    constexpr size_t SIZE = 64 * 1024;
    void* p = mmap(nullptr, SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    stack_t st{};
    st.ss_sp = p;
    st.ss_size = SIZE;
    if (sigaltstack(&st, nullptr) != 0) munmap(p, SIZE);
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    ensure_alternate_stack();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) install_one(sig, on_ending_signal);
    install_one(SIGTSTP, on_stop_signal, &stop_action);
    install_one(SIGCONT, on_continue_signal);
    install_one(SIGWINCH, on_resize_signal);
    struct sigaction action{};
    action.sa_handler = on_abort_signal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGABRT, &action, &abort_previous);
    std::atexit(restore_terminal);
}

}  // namespace

// ---- keyboard -----------------------------------------------------------------------

void take_keyboard(int fd) {
    if (keyboard.fd == fd) return;
    release_keyboard();
    termios found{};
    if (tcgetattr(fd, &found) != 0) return;
    keyboard.found = found;

    termios keys = found;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    keys.c_lflag |= ISIG;
    keys.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    keyboard.keys = keys;

    termios editor = keys;
    editor.c_cc[VSUSP] = _POSIX_VDISABLE;
    keyboard.editor = editor;

    termios lines = found;
    lines.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG;
    lines.c_iflag |= ICRNL;
    lines.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
    keyboard.lines = lines;

    keyboard.mode = FOUND_MODE;
    keyboard.wanted = FOUND_MODE;
    install_handlers();
    keyboard.fd = fd;
}

void release_keyboard() {
    if (keyboard.fd < 0) return;
    apply_mode(FOUND_MODE);
    keyboard.fd = -1;
}

void keyboard_key_mode() { apply_mode(KEY_MODE); }
void keyboard_line_mode() { apply_mode(LINE_MODE); }
void keyboard_editor_mode() { apply_mode(EDITOR_MODE); }
void keyboard_found_mode() { apply_mode(FOUND_MODE); }

// ---- screen -------------------------------------------------------------------------

void set_screen_restore_sequence(const char* text, size_t n) {
    // Written into the copy the handlers are not reading, then switched over.
    int next = 1 - restore_current;
    n = std::min(n, RESTORE_ROOM);
    std::memcpy(restore_text[next], text, n);
    restore_length[next] = static_cast<sig_atomic_t>(n);
    restore_current = next;
}

void take_screen(int fd) {
    if (screen_fd == fd) return;
    release_screen();
    set_screen_restore_sequence(PLAIN_RESTORE, sizeof PLAIN_RESTORE - 1);
    install_handlers();
    screen_fd = fd;
}

void screen_out(const char* text, size_t n) {
    if (screen_fd >= 0) screen_pending.append(text, n);
}

void screen_flush() {
    if (screen_fd >= 0 && !screen_pending.empty()) write_all(screen_fd, screen_pending.data(), screen_pending.size());
    screen_pending.clear();
}

void release_screen() {
    if (screen_fd < 0) return;
    screen_flush();
    int i = restore_current;
    write_all(screen_fd, restore_text[i], static_cast<size_t>(restore_length[i]));
    screen_fd = -1;
}

void restore_terminal() {
    release_screen();
    release_keyboard();
}

bool take_resize_request() {
    if (!resize_requested) return false;
    resize_requested = 0;
    return true;
}

bool take_repaint_request() {
    if (!repaint_requested) return false;
    repaint_requested = 0;
    return true;
}

// ---- characters ---------------------------------------------------------------------
namespace {

// Code page 437: the glyph of every console character.
constexpr std::array<uint16_t, 256> CP437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

size_t encode_utf8(uint32_t cp, char out[4]) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

// The code points of the upper half and of the control glyphs, sorted, for the
// way back from a typed character. Derived from CP437 when compiling: the
// program starts with the table in place.
struct reverse_entry {
    uint16_t code_point;
    uint8_t character;
};
struct reverse_table {
    std::array<reverse_entry, 256> entries{};
    size_t count = 0;
    constexpr reverse_table() {
        for (int c = 1; c < 256; ++c)
            if (c < 32 || c > 126) entries[count++] = {CP437[c], static_cast<uint8_t>(c)};
        std::sort(entries.begin(), entries.begin() + static_cast<ptrdiff_t>(count),
                  [](const reverse_entry& a, const reverse_entry& b) { return a.code_point < b.code_point; });
    }
};
constexpr reverse_table reverse_cp437;

}  // namespace

size_t console_glyph(uint8_t c, bool utf8, char out[4]) {
    if (c >= 32 && c <= 126) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (!utf8) {
        out[0] = c == 0 ? ' ' : '?';
        return 1;
    }
    return encode_utf8(CP437[c], out);
}

uint8_t console_char_for(uint32_t code_point) {
    if (code_point < 128) return static_cast<uint8_t>(code_point);
    const reverse_entry* begin = reverse_cp437.entries.data();
    const reverse_entry* end = begin + reverse_cp437.count;
    const reverse_entry* hit = std::lower_bound(
        begin, end, code_point, [](const reverse_entry& e, uint32_t cp) { return e.code_point < cp; });
    return hit != end && hit->code_point == code_point ? hit->character : '?';
}

namespace {

// Length of the UTF-8 sequence a lead byte starts (0: not a lead byte).
int utf8_length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

uint32_t utf8_payload(uint8_t lead, int length) {
    return length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
}

}  // namespace

std::string console_text_from_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint8_t lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        int length = utf8_length(lead);
        uint32_t cp = utf8_payload(lead, length);
        int k = 1;
        while (length && k < length && i + k < text.size() && (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80)
            cp = (cp << 6) | (static_cast<uint8_t>(text[i + k++]) & 0x3F);
        out.push_back(length && k == length ? static_cast<char>(console_char_for(cp)) : '?');
        i += static_cast<size_t>(k);
    }
    return out;
}

// ---- key input ----------------------------------------------------------------------

int key_source::next_byte(int timeout_ms) {
    if (!pending_.empty()) {
        uint8_t b = static_cast<uint8_t>(pending_.front());
        pending_.erase(pending_.begin());
        return b;
    }
    return read_byte(timeout_ms);
}

std::string key_source::take_pending() { return std::exchange(pending_, std::string()); }

int fd_key_source::read_byte(int timeout_ms) {
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        int ready = poll(&p, 1, timeout_ms);
        if (ready < 0) {
            if (errno != EINTR) return END_OF_INPUT;
            if (interrupted) interrupted();
            if (timeout_ms >= 0) return NO_BYTE;
            continue;
        }
        if (ready == 0) return NO_BYTE;
        // Whatever has arrived is taken at once; the rest waits in pending_.
        char bytes[64];
        ssize_t n = read(fd_, bytes, sizeof bytes);
        if (n > 0) {
            pending_.append(bytes + 1, static_cast<size_t>(n - 1));
            return static_cast<uint8_t>(bytes[0]);
        }
        if (n == 0) return END_OF_INPUT;
        if (errno == EINTR || errno == EAGAIN) {
            if (errno == EINTR && interrupted) interrupted();
            continue;
        }
        return END_OF_INPUT;
    }
}

int stream_key_source::read_byte(int timeout_ms) {
    if (timeout_ms >= 0) {
        bool buffered = false;
#if defined(__GLIBC__)
        buffered = stream_->_IO_read_ptr < stream_->_IO_read_end;
#endif
        int fd = fileno(stream_);
        if (!buffered && fd >= 0 && !feof(stream_)) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, timeout_ms) == 0) return NO_BYTE;
        }
    }
    int c = std::getc(stream_);
    return c == EOF ? END_OF_INPUT : c;
}

namespace {

// How much of "ESC [ row ; column R" the text is: 0 not the start of one, 1 a
// start, 2 the whole report.
int cursor_report_progress(const std::string& text) {
    size_t i = 0;
    if (i == text.size()) return 1;
    if (text[i++] != 27) return 0;
    if (i == text.size()) return 1;
    if (text[i++] != '[') return 0;
    for (int part = 0; part < 2; ++part) {
        size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6) ++i, ++digits;
        if (i == text.size()) return 1;
        if (digits == 0) return 0;
        if (text[i++] != (part == 0 ? ';' : 'R')) return 0;
    }
    return 2;
}

int remaining_ms(const timespec& deadline) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t ms = (static_cast<int64_t>(deadline.tv_sec) - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
    return ms <= 0 ? 0 : static_cast<int>(std::min<int64_t>(ms, 60000));
}

}  // namespace

bool read_cursor_report(key_source& source, int timeout_ms, int32_t* row, int32_t* column) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    std::string typed;      // bytes before the report: keys typed ahead
    std::string candidate;  // what may be the report
    bool found = false;
    for (;;) {
        int wait = remaining_ms(deadline);
        int b = source.next_byte(wait);
        if (b == END_OF_INPUT) break;
        if (b == NO_BYTE) {
            if (wait == 0 || remaining_ms(deadline) == 0) break;
            continue;  // a signal broke the wait
        }
        candidate.push_back(static_cast<char>(b));
        int progress = cursor_report_progress(candidate);
        if (progress == 2) {
            found = true;
            break;
        }
        if (progress == 1) continue;
        // Not the report: typed input. An Escape that broke it off may start it.
        bool restart = candidate.size() > 1 && candidate.back() == 27;
        typed.append(candidate, 0, candidate.size() - (restart ? 1 : 0));
        candidate = restart ? std::string(1, '\x1b') : std::string();
    }
    if (found) {
        int r = 0, c = 0;
        size_t i = 2;
        while (candidate[i] != ';') r = r * 10 + (candidate[i++] - '0');
        ++i;
        while (candidate[i] != 'R') c = c * 10 + (candidate[i++] - '0');
        *row = r;
        *column = c;
    } else {
        typed += candidate;
    }
    for (auto it = typed.rbegin(); it != typed.rend(); ++it) source.push_back(static_cast<uint8_t>(*it));
    return found;
}

int32_t extended_key_code(pc_key key, unsigned modifiers) {
    struct codes {
        uint8_t plain, shift, ctrl, alt;
    };
    static constexpr codes TABLE[] = {
#define PC_KEY_CODES(name, plain, shift, ctrl, alt) {plain, shift, ctrl, alt},
        PC_EXTENDED_KEYS(PC_KEY_CODES)
#undef PC_KEY_CODES
    };
    const codes& c = TABLE[static_cast<size_t>(key)];
    uint8_t code = (modifiers & MOD_CTRL) ? c.ctrl : (modifiers & MOD_ALT) ? c.alt : (modifiers & MOD_SHIFT) ? c.shift : c.plain;
    return EXTENDED_KEY_BASE + code;
}

namespace {

// The rest of an escape sequence arrives with its first byte; a lone Escape
// key is told apart by the silence after it.
constexpr int SEQUENCE_WAIT_MS = 50;

// Alt with a letter or digit: the scan code of the key.
int32_t alt_key_code(uint8_t c) {
    static constexpr char LETTER_ROWS[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') {
        for (size_t i = 0; i < sizeof LETTER_ROWS - 1; ++i)
            if (LETTER_ROWS[i] == static_cast<char>(c)) return EXTENDED_KEY_BASE + 16 + static_cast<int32_t>(i);
    }
    if (c >= '1' && c <= '9') return EXTENDED_KEY_BASE + 120 + (c - '1');
    if (c == '0') return EXTENDED_KEY_BASE + 129;
    if (c == '-') return EXTENDED_KEY_BASE + 130;
    if (c == '=') return EXTENDED_KEY_BASE + 131;
    return -1;
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
unsigned modifiers_from(int parameter) {
    if (parameter < 2) return MOD_NONE;
    return static_cast<unsigned>(parameter - 1) & 7u;
}

// The key of a final byte that names it directly (CSI or SS3 form); -1 if none.
int key_for_final(uint8_t final) {
    switch (final) {
        case 'A': return static_cast<int>(pc_key::UP);
        case 'B': return static_cast<int>(pc_key::DOWN);
        case 'C': return static_cast<int>(pc_key::RIGHT);
        case 'D': return static_cast<int>(pc_key::LEFT);
        case 'H': return static_cast<int>(pc_key::HOME);
        case 'F': return static_cast<int>(pc_key::END);
        case 'P': return static_cast<int>(pc_key::F1);
        case 'Q': return static_cast<int>(pc_key::F2);
        case 'R': return static_cast<int>(pc_key::F3);
        case 'S': return static_cast<int>(pc_key::F4);
        default: return -1;
    }
}

// The key of "CSI n ~"; -1 if none.
int key_for_tilde(int n) {
    switch (n) {
        case 1: case 7: return static_cast<int>(pc_key::HOME);
        case 2: return static_cast<int>(pc_key::INSERT);
        case 3: return static_cast<int>(pc_key::DELETE);
        case 4: case 8: return static_cast<int>(pc_key::END);
        case 5: return static_cast<int>(pc_key::PAGE_UP);
        case 6: return static_cast<int>(pc_key::PAGE_DOWN);
        case 11: case 12: case 13: case 14: case 15:
            return static_cast<int>(pc_key::F1) + (n - 11);
        case 17: case 18: case 19: case 20: case 21:
            return static_cast<int>(pc_key::F6) + (n - 17);
        case 23: return static_cast<int>(pc_key::F11);
        case 24: return static_cast<int>(pc_key::F12);
        default: return -1;
    }
}

// After ESC '[': parameters, then the final byte. -1 for a sequence that names
// no key (it is dropped whole).
int32_t decode_csi(key_source& source) {
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    bool any_digit = false;
    int b = source.next_byte(SEQUENCE_WAIT_MS);
    if (b < 0) {  // Escape, then '[' typed on its own
        source.push_back('[');
        return 27;
    }
    if (b == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
        int f = source.next_byte(SEQUENCE_WAIT_MS);
        if (f >= 'A' && f <= 'E') return extended_key_code(static_cast<pc_key>(static_cast<int>(pc_key::F1) + (f - 'A')), 0);
        return -1;
    }
    while (b >= 0x20 && b <= 0x3F) {  // parameter and intermediate bytes
        if (b >= '0' && b <= '9') {
            if (count < 4 && params[count] < 10000) params[count] = params[count] * 10 + (b - '0');
            any_digit = true;
        } else if (b == ';') {
            if (count < 4) ++count;
        }
        b = source.next_byte(SEQUENCE_WAIT_MS);
    }
    if (b < 0x40 || b > 0x7E) return -1;  // broken off
    int first = any_digit || count ? params[0] : 1;
    unsigned modifiers = count >= 1 ? modifiers_from(params[1]) : 0u;
    if (b == 'Z') return KEY_SHIFT_TAB;
    if (b == '~') {
        int key = key_for_tilde(first);
        return key < 0 ? -1 : extended_key_code(static_cast<pc_key>(key), modifiers);
    }
    int key = key_for_final(static_cast<uint8_t>(b));
    if (key < 0) return -1;
    return extended_key_code(static_cast<pc_key>(key), modifiers);
}

// After ESC 'O': an optional modifier digit, then the final byte.
int32_t decode_ss3(key_source& source) {
    int b = source.next_byte(SEQUENCE_WAIT_MS);
    unsigned modifiers = MOD_NONE;
    if (b >= '2' && b <= '8') {
        modifiers = modifiers_from(b - '0');
        b = source.next_byte(SEQUENCE_WAIT_MS);
    }
    if (b == 'M') return KEY_KEYPAD_ENTER;
    if (b < 0) return modifiers == MOD_NONE ? alt_key_code('o') : -1;  // Alt-O on its own
    int key = key_for_final(static_cast<uint8_t>(b));
    return key < 0 ? -1 : extended_key_code(static_cast<pc_key>(key), modifiers);
}

int32_t decode_escape(key_source& source) {
    int b = source.next_byte(SEQUENCE_WAIT_MS);
    if (b < 0) return 27;  // the Escape key itself
    if (b == '[') return decode_csi(source);
    if (b == 'O') return decode_ss3(source);
    int32_t alt = alt_key_code(static_cast<uint8_t>(b));
    if (alt >= 0) return alt;
    source.push_back(static_cast<uint8_t>(b));
    return 27;
}

int32_t decode_utf8(key_source& source, uint8_t lead) {
    int length = utf8_length(lead);
    if (!length) return '?';
    uint32_t cp = utf8_payload(lead, length);
    for (int k = 1; k < length; ++k) {
        int b = source.next_byte(SEQUENCE_WAIT_MS);
        if (b < 0 || (b & 0xC0) != 0x80) {
            if (b >= 0) source.push_back(static_cast<uint8_t>(b));
            return '?';
        }
        cp = (cp << 6) | (static_cast<uint32_t>(b) & 0x3F);
    }
    return console_char_for(cp);
}

}  // namespace

int32_t read_pc_key(key_source& source, int timeout_ms, bool utf8) {
    for (;;) {
        int b = source.next_byte(timeout_ms);
        if (b < 0) return b;
        int32_t key;
        if (b == 27) key = decode_escape(source);
        else if (b == 127) key = 8;             // the Backspace key
        else if (b == 0) key = KEY_CTRL_AT;
        else if (b >= 0x80 && utf8) key = decode_utf8(source, static_cast<uint8_t>(b));
        else key = b;
        if (key >= 0) return key;
        // An escape sequence that names no key is dropped; look for the next key.
    }
}
