// Helpers of the console tests: a console without terminals whose standard
// error copy is caught, standard input from given bytes, pseudo-terminals
// standing in for the user's terminal, and reading the cell buffer back.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/screen.h"
#include "runtime/windows/console.h"
#include "runtime/windows/screen_writer.h"
#include "tests/support/stdin_from.h"

// The characters of a buffer row (1-based line), trailing blanks dropped.
inline std::string row_text(int32_t line) {
    std::string s;
    for (int32_t x = 0; x < console.cells.width(); ++x) s.push_back(static_cast<char>(console.cells.at(x, line - 1).character));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline void write_screen(const std::string& text) { screen_write(text.data(), text.size()); }

// A fresh console with the run-time's start values, as after init_runtime
// and the first output, over the terminals given (-1: none).
inline void make_fresh_console(int screen_fd = -1, int keyboard_fd = -1,
                               keyboard_kind kind = keyboard_kind::standard_input) {
    release_console();
    init_console_state();
    init_screen_size();
    make_console_over(screen_fd, keyboard_fd, kind);
}

// A console without terminals; what it copies to the standard error stream is caught.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::internal::CaptureStderr();
        capturing_ = true;
        make_fresh_console();
    }
    void TearDown() override {
        release_console();
        if (capturing_) ::testing::internal::GetCapturedStderr();
    }
    // The standard error text since the last call.
    std::string error_text() {
        std::string text = ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        return text;
    }

private:
    bool capturing_ = false;
};

// A pseudo-terminal: the test plays the user at the master side, the console
// gets the slave. What the console writes is gathered by a reader thread.
class pseudo_terminal {
public:
    pseudo_terminal(int rows, int columns, bool gather = true) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave_ < 0) std::abort();
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master_, TIOCSWINSZ, &size);
        if (gather) reader_ = std::thread([this] { gather_output(); });
    }
    ~pseudo_terminal() {
        join_typist();
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        close(slave_);
        if (master_ >= 0) close(master_);
    }
    int slave() const { return slave_; }
    int master() const { return master_; }

    void type(const std::string& keys) {
        if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
    }
    // Types once the console's line editor reads (the terminal is in its
    // editor mode: keys one by one, Ctrl-Z no signal).
    void type_when_editing(const std::string& keys) {
        join_typist();
        typist_ = std::thread([this, keys] {
            for (int i = 0; i < 5000 && !editor_mode(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            type(keys);
        });
    }
    void join_typist() {
        if (typist_.joinable()) typist_.join();
    }
    bool editor_mode() const {
        termios t{};
        return tcgetattr(slave_, &t) == 0 && !(t.c_lflag & ICANON) && t.c_cc[VSUSP] == _POSIX_VDISABLE;
    }
    // The terminal answers a cursor-position request with this place (1-based).
    void answer_cursor_requests(int row, int column) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
    }
    // The terminal goes away: its keyboard input ends.
    void hang_up() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        close(master_);
        master_ = -1;
    }
    termios modes() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }
    // All output so far, once the terminal has been quiet for a moment.
    std::string output() {
        size_t seen = SIZE_MAX;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard<std::mutex> lock(mutex_);
            if (output_.size() == seen) return output_;
            seen = output_.size();
        }
    }
    // Output read directly (no reader thread), without waiting.
    std::string read_now() {
        std::string s;
        char buffer[4096];
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) return s;
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return s;
            s.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    void gather_output() {
        char buffer[4096];
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            size_t from = output_.size() >= 3 ? output_.size() - 3 : 0;
            output_.append(buffer, static_cast<size_t>(n));
            if (!answer_.empty() && output_.find("\x1b[6n", from) != std::string::npos) type(answer_);
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::thread typist_;
    std::mutex mutex_;
    std::string output_;
    std::string answer_;
};
