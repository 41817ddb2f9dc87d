/*
 * Converts names and path lists for the host, building new strings and leaving the input
 * unchanged.
 */
#include "runtime/host/paths.h"

std::string host_path(const char* name) {
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

bool is_path_list_separator(char c) { return c == ';' || c == ':'; }

std::vector<std::string> split_path_list(const char* list) {
    std::vector<std::string> entries;
    std::string entry;
    for (const char* p = list;; ++p) {
        // The terminator closes an entry too, so "a;" gives "a" and an empty entry.
        if (*p == '\0' || is_path_list_separator(*p)) {
            entries.push_back(entry);
            entry.clear();
            if (*p == '\0') break;
        } else {
            entry += *p;
        }
    }
    return entries;
}
