// Helpers for the run-time's tests: texts as sequences, scratch directories,
// and death-test children whose output lands in a file the parent can read.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "runtime/object.h"
#include "tests/support/file_text.h"

inline object text_object(const std::string& s) { return sequence_from_bytes(s.data(), s.size()); }

inline object object_list(std::initializer_list<object> items) {
    sequence_block* s = alloc_sequence(static_cast<int32_t>(items.size()));
    int32_t i = 1;
    for (object x : items) elements(s)[i++] = x;
    return make_sequence_word(s);
}

// The bytes of a sequence of characters; "<not a sequence>" otherwise.
inline std::string object_text(object x) {
    if (!is_sequence(x)) return "<not a sequence>";
    std::string s;
    for (int32_t i = 1; i <= sequence_length(x); ++i)
        s += static_cast<char>(elements(as_sequence(x))[i]);
    return s;
}

inline bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A fresh directory under the system's temporary directory.
inline std::string make_scratch_dir() {
    char pattern[] = "/tmp/tv_rtcore_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

// Run first in a death-test child: work in dir, read standard input from
// dir/stdin (empty when absent), send standard output and error to dir/out.
inline void enter_child(const std::string& dir) {
    if (chdir(dir.c_str()) != 0) std::_Exit(99);
    if (!std::freopen(file_exists("stdin") ? "stdin" : "/dev/null", "r", stdin)) std::_Exit(98);
    std::fflush(stdout);
    int fd = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
}

// Runs body in a child in dir and expects it to exit with status.
#define EXPECT_CHILD_EXIT(dir, status, body)                                       \
    EXPECT_EXIT(                                                                 \
        {                                                                        \
            enter_child(dir);                                                    \
            body;                                                                \
        },                                                                       \
        ::testing::ExitedWithCode(status), "")
