// A text as a death-test pattern (a POSIX extended regular expression) that
// matches the text itself.
#pragma once

#include <string>

inline std::string regex_literal(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}
