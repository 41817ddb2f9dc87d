// Helpers for the tests of printing, formatting and value display: values
// written briefly, output captured through a real file of the file table, and
// fatal errors checked in a quiet child process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "library/display.h"
#include "runtime/files.h"
#include "runtime/object.h"
#include "tests/support/file_text.h"
#include "tests/support/regex_literal.h"

namespace print_test {

// S({1, D(2.5), S({})}): a sequence of the given words, which it takes over.
inline object S(std::initializer_list<object> items) {
    sequence_block* s = alloc_sequence(static_cast<int32_t>(items.size()));
    int32_t i = 1;
    for (object x : items) elements(s)[i++] = x;
    return make_sequence_word(s);
}
inline object D(double d) { return box_double(d); }
inline object T(const std::string& text) { return sequence_from_bytes(text.data(), text.size()); }

// The bytes of a text (each element's low 8 bits).
inline std::string bytes_of(object text) {
    std::string s;
    if (!is_sequence(text)) return "<atom>";
    for (int32_t i = 1; i <= sequence_length(text); ++i)
        s += static_cast<char>(elements(as_sequence(text))[i]);
    return s;
}

// The value as sprint writes it.
inline std::string shown(object x) {
    object text = sprint(x);
    std::string s = bytes_of(text);
    drop_reference(text);
    return s;
}
// The value as sprint writes it, then the value dropped.
inline std::string shown_and_dropped(object x) {
    std::string s = shown(x);
    drop_reference(x);
    return s;
}

// {{...{inner}...}}, `depth` braces around inner, built without recursion.
inline object nested(int32_t depth, object inner) {
    object x = inner;
    for (int32_t i = 0; i < depth; ++i) x = S({x});
    return x;
}

// A scratch file opened for writing through open_file; text() closes it and gives
// what was written to it.
class captured_file {
public:
    captured_file() {
        char pattern[] = "/tmp/tv_print_XXXXXX";
        int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        path_ = pattern;
        object name = T(path_);
        object mode = T("wb");
        number_ = open_file(name, mode);
        drop_reference(name);
        drop_reference(mode);
    }
    ~captured_file() {
        if (open_) close_file(number_);
        std::remove(path_.c_str());
    }
    object number() const { return number_; }
    std::string text() {
        if (open_) close_file(number_);
        open_ = false;
        return read_file(path_);
    }

private:
    std::string path_;
    object number_ = -1;
    bool open_ = true;
};

// Run first in a death-test child: no keyboard (the exit pause returns at once)
// and standard output joined to standard error, where the report is matched.
inline void quiet_child() {
    if (!std::freopen("/dev/null", "r", stdin)) std::_Exit(98);
    std::fflush(stdout);
    dup2(2, 1);
}

}  // namespace print_test

// The statement ends the process through the run-time's fatal path with status 1
// and a report that holds the message.
#define EXPECT_FATAL(statement, message)                                              \
    EXPECT_EXIT(                                                                      \
        {                                                                             \
            ::print_test::quiet_child();                                              \
            statement;                                                                \
        },                                                                            \
        ::testing::ExitedWithCode(1), ::regex_literal(message))

// A table of statements that each end in a fatal report with their message.
struct FatalCase {
    std::function<void()> body;
    std::string message;
};

inline void expect_each_fatal(const std::vector<FatalCase>& cases) {
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_FATAL(c.body(), "\nFatal run-time error:\n" + c.message + "\n");
    }
}
