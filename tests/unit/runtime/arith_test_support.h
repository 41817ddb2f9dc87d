// Helpers for the tests of the operation table, the element-wise drivers and
// the random generator: values built and shown briefly, and fatal errors
// checked in a quiet child process.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/object.h"
#include "tests/support/regex_literal.h"

namespace arith_test {

// A value written as a tree: I(3), D(2.5), S({I(1), S({D(2.0)})}).
struct value {
    enum class kind { integer, real, sequence } k;
    double number = 0;
    std::vector<value> items;
};
inline value I(int32_t v) { return {value::kind::integer, static_cast<double>(v), {}}; }
inline value D(double d) { return {value::kind::real, d, {}}; }
inline value S(std::initializer_list<value> items) { return {value::kind::sequence, 0, items}; }

// A new object for the tree (one count).
inline object make(const value& v) {
    switch (v.k) {
        case value::kind::integer: return static_cast<object>(v.number);
        case value::kind::real: return box_double(v.number);
        case value::kind::sequence: break;
    }
    sequence_block* s = alloc_sequence(static_cast<int32_t>(v.items.size()));
    int32_t i = 1;
    for (const value& item : v.items) elements(s)[i++] = make(item);
    return make_sequence_word(s);
}

// Integers as themselves, doubles with a d ("3.5d", "-0d", "nand"), sequences
// in braces; enough to tell an integer from a double of the same value.
inline std::string describe(object x) {
    if (x == NIL_WORD) return "NIL";
    if (is_integer(x)) return std::to_string(x);
    if (is_double(x)) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17gd", double_value(x));
        return text;
    }
    std::string out = "{";
    const object* e = elements(as_sequence(x));
    for (int32_t i = 1; i <= sequence_length(x); ++i) {
        if (i > 1) out += ", ";
        out += describe(e[i]);
    }
    return out + "}";
}

// One scratch directory per test program, made by the parent and removed when
// the parent (not a death-test child) exits.
inline const std::string& scratch_dir() {
    static pid_t owner = 0;
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/tv_arith_XXXXXX";
        dir = mkdtemp(pattern) ? pattern : "/tmp";
        owner = getpid();
        std::atexit([] {
            if (getpid() == owner && dir != "/tmp") std::filesystem::remove_all(dir);
        });
    }
    return dir;
}

// Run first in a death-test child: no pause before exit, no crash file left
// in the source tree, no wait on standard input.
inline void quiet_child(const std::string& dir) {
    quiet_exit = 1;
    if (chdir(dir.c_str()) != 0) std::_Exit(99);
    if (!std::freopen("/dev/null", "r", stdin)) std::fclose(stdin);
}

// The statement must end the process through the library's fatal report with
// exactly this message (the report is "\nFatal run-time error:\n" message "\n\n").
#define EXPECT_ARITH_FATAL(statement, message)                                    \
    do {                                                                          \
        const std::string& child_dir = ::arith_test::scratch_dir();               \
        EXPECT_EXIT(                                                              \
            {                                                                     \
                ::arith_test::quiet_child(child_dir);                             \
                statement;                                                        \
            },                                                                    \
            ::testing::ExitedWithCode(1),                                         \
            "Fatal run-time error:\n" + ::regex_literal(message) + "\n\n"); \
    } while (0)

}  // namespace arith_test
