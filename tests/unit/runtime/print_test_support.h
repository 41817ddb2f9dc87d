// Helpers for the tests of printing, formatting and value display: values
// written briefly, output captured through a real file of the file table, and
// fatal errors checked in a quiet child process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "runtime/files.h"
#include "runtime/object.h"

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

// {{...{inner}...}}, `depth` braces around inner, built without recursion.
inline object nested(int32_t depth, object inner) {
    object x = inner;
    for (int32_t i = 0; i < depth; ++i) x = S({x});
    return x;
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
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
        return slurp(path_);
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

// A regular expression that matches the text itself.
inline std::string literally(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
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
        ::testing::ExitedWithCode(1), ::print_test::literally(message))
