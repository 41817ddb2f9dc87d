#include "library/wildcards.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "library/machine_wrappers.h"
#include "library/sorting.h"
#include "library/text_number.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/host/paths.h"
#include "runtime/machine_ops.h"
#include "runtime/platform.h"
#include "runtime/sequence_ops.h"
#include "runtime/work_buffer.h"

namespace {

constexpr object STAR = '*';
constexpr object ANY_ONE = '?';
constexpr object END_MARKER = -1;

bool same(object a, object b) { return compare_objects(a, b) == 0; }
bool is_star(object x) { return same(x, STAR); }
bool is_any_one(object x) { return same(x, ANY_ONE); }

// The words of x (borrowed), 1-based: words[0] is a placeholder. An atom is one
// element.
std::vector<object> words_of(object x) {
    std::vector<object> w{0};
    if (!is_sequence(x)) {
        w.push_back(x);
        return w;
    }
    const object* e = elements(as_sequence(x));
    w.insert(w.end(), e + 1, e + 1 + sequence_length(x));
    return w;
}

// The first position (1-based) in s[0..ns) where p[0..np) fits, '?' fitting
// any element; 0 when none.
int32_t first_fit(const object* p, int32_t np, const object* s, int32_t ns) {
    for (int32_t i = 0; i + np <= ns; ++i) {
        int32_t j = 0;
        while (j < np && (same(p[j], s[i + j]) || is_any_one(p[j]))) ++j;
        if (j == np) return i + 1;
    }
    return 0;
}

// The match of two word lists (1-based), each already ending in END_MARKER.
int32_t match_words(const std::vector<object>& p, const std::vector<object>& t) {
    const auto np = static_cast<int32_t>(p.size()) - 1;
    const auto nt = static_cast<int32_t>(t.size()) - 1;
    int32_t i = 1, q = 1;
    for (;;) {
        if (q > nt) return 0;
        if (is_star(p[i])) {
            while (is_star(p[i])) ++i;  // the end marker is no '*', so this stops
            if (i == np) return 1;      // a trailing '*' takes the rest
            int32_t start = i;
            while (i < np && !is_star(p[i])) ++i;
            bool at_star = is_star(p[i]);  // else i is on the end marker, which the chunk includes
            int32_t length = at_star ? i - start : i - start + 1;
            int32_t k = first_fit(&p[start], length, &t[q], nt - q + 1);
            if (k == 0) return 0;
            q += k + length - 2;  // the last element of the occurrence
            if (at_star) --i;
        } else if (!same(p[i], t[q]) && !is_any_one(p[i])) {
            return 0;
        }
        ++i;
        ++q;
        if (i > np) return q > nt ? 1 : 0;
    }
}

int32_t match_with_markers(std::vector<object> p, std::vector<object> t) {
    p.push_back(END_MARKER);
    t.push_back(END_MARKER);
    return match_words(p, t);
}

void append_dot_when_missing(std::vector<object>* w) {
    for (size_t i = 1; i < w->size(); ++i)
        if (same((*w)[i], '.')) return;
    w->push_back('.');
}

bool is_text(object x, const char* text) {
    if (!is_sequence(x)) return false;
    const object* e = elements(as_sequence(x));
    int32_t n = sequence_length(x), i = 0;
    for (; text[i]; ++i)
        if (i >= n || !same(e[i + 1], static_cast<unsigned char>(text[i]))) return false;
    return i == n;
}

bool has_attribute(object attributes, object letter) {
    if (!is_sequence(attributes)) return same(attributes, letter);
    return find_in_sequence(letter, attributes) != 0;
}

// path & dir_separator & name, a new sequence.
object joined_path(object path, object name) {
    object separator = static_cast<unsigned char>(dir_separator);
    object with_separator = 0;
    concat_objects(&with_separator, path, separator);
    object result = 0;
    concat_objects(&result, with_separator, name);
    drop_reference(with_separator);
    return result;
}

// A symbolic link, followed or not, is never walked into: it could lead back
// up the tree or out of it.
bool is_symbolic_link(object path) {
    std::string text(static_cast<size_t>(sequence_length(path)) + 1, '\0');
    if (!sequence_to_name(text.data(), path)) return false;
    struct stat info;
    return lstat(host_path(text.c_str()).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// path without its trailing blanks and backslashes, a new sequence.
object trimmed_path(object path) {
    const object* e = elements(as_sequence(path));
    int32_t n = sequence_length(path);
    while (n > 0 && (same(e[n], ' ') || same(e[n], '\\'))) --n;
    sequence_block* s = alloc_sequence(n);
    for (int32_t i = 1; i <= n; ++i) {
        add_reference(e[i]);
        elements(s)[i] = e[i];
    }
    return make_sequence_word(s);
}

bool is_nonzero(object x, const char* what) {
    if (is_sequence(x)) {
        fatal_runtime_errorf("walk_dir: %s must be an atom", what);
    }
    return atom_value(x) != 0;
}

// What a walk gives back: the result, and whether the directory could be read
// at all (so a -1 of the routine is told apart from a directory that cannot be
// read).
struct walk_outcome {
    object result;
    bool unreadable;
};

walk_outcome walk(object path, int32_t id, bool subdirectories) {
    object listing = sorted_dir(path);
    if (!is_sequence(listing)) {
        drop_reference(listing);
        return {-1, true};
    }
    object base = trimmed_path(path);
    walk_outcome outcome{0, false};
    const int32_t count = sequence_length(listing);
    for (int32_t i = 1; i <= count; ++i) {
        object entry = elements(as_sequence(listing))[i];
        const object* field = machine_arguments(entry, 2, "walk_dir");
        bool directory = has_attribute(field[2], 'd');
        if (directory && (is_text(field[1], ".") || is_text(field[1], ".."))) continue;
        object r = call_library_routine(id, base, entry, "walk_dir");
        if (is_nonzero(r, "the routine's result")) {
            outcome.result = r;
            break;
        }
        drop_reference(r);
        if (!directory || !subdirectories) continue;
        object inner = joined_path(base, field[1]);
        if (!is_symbolic_link(inner)) {
            walk_outcome below = walk(inner, id, subdirectories);
            if (!below.unreadable && below.result != 0) outcome = below;
            else drop_reference(below.result);
        }
        drop_reference(inner);
        if (outcome.result != 0) break;
    }
    drop_reference(base);
    drop_reference(listing);
    return outcome;
}

}  // namespace

int32_t match_any_char(object pattern, object s) {
    if (!is_sequence(pattern) || !is_sequence(s) || find_in_sequence(ANY_ONE, pattern) == 0)
        return match_in_sequence(pattern, s);
    return first_fit(elements(as_sequence(pattern)) + 1, sequence_length(pattern),
                     elements(as_sequence(s)) + 1, sequence_length(s));
}

int32_t wildcard_match(object pattern, object s) { return match_with_markers(words_of(pattern), words_of(s)); }

int32_t wildcard_file(object pattern, object file_name) {
    object upper_pattern = upper(pattern);
    object upper_name = upper(file_name);
    std::vector<object> p = words_of(upper_pattern), t = words_of(upper_name);
    append_dot_when_missing(&p);
    append_dot_when_missing(&t);
    int32_t result = match_with_markers(std::move(p), std::move(t));
    drop_reference(upper_pattern);
    drop_reference(upper_name);
    return result;
}

object sorted_dir(object path) {
    object listing = dir(path);
    if (!is_sequence(listing)) return listing;
    object sorted = sort(listing);
    drop_reference(listing);
    return sorted;
}

object walk_dir(object path, object routine_id, object subdirectories) {
    machine_arguments(path, 0, "walk_dir");
    int32_t id = to_integer(routine_id);
    return walk(path, id, is_nonzero(subdirectories, "the subdirectories flag")).result;
}
