// The total order of all values, and the searches built on it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/fatal.h"
#include "runtime/sequence_ops.h"

namespace {

// Two atoms by value; an unordered pair (a NaN on either side) gives -1.
inline int32_t compare_atoms(object a, object b) {
    double x = atom_value(a), y = atom_value(b);
    if (x < y) return -1;
    if (x > y) return 1;
    if (x == y) return 0;
    return -1;
}

// One pair of sequences being walked side by side: the words just before the
// next pair of elements, how many pairs remain (the shorter length), and the
// answer when every pair is equal (which one is longer).
struct compare_frame {
    const object* a;
    const object* b;
    int32_t pairs_left;
    int32_t length_order;
};

compare_frame open_pair(object a, object b) {
    int32_t la = sequence_length(a), lb = sequence_length(b);
    return {elements(as_sequence(a)), elements(as_sequence(b)), std::min(la, lb),
            (la > lb) - (la < lb)};
}

// The walk's way back out of nested sequences. Values may nest arbitrarily
// deep, so the frames live here rather than on the machine stack; shallow walks
// never leave the inline frames.
class compare_stack {
public:
    bool empty() const { return depth_ == 0; }
    void push(const compare_frame& f) {
        if (depth_ < INLINE_FRAMES)
            inline_[depth_] = f;
        else
            overflow_.push_back(f);
        ++depth_;
    }
    compare_frame pop() {
        --depth_;
        if (depth_ < INLINE_FRAMES) return inline_[depth_];
        compare_frame f = overflow_.back();
        overflow_.pop_back();
        return f;
    }

private:
    static constexpr int INLINE_FRAMES = 32;
    compare_frame inline_[INLINE_FRAMES];
    std::vector<compare_frame> overflow_;
    int64_t depth_ = 0;
};

int32_t compare_sequences(object a, object b) {
    compare_stack outer;
    compare_frame f = open_pair(a, b);
    for (;;) {
        while (f.pairs_left > 0) {
            object x = *++f.a;
            object y = *++f.b;
            --f.pairs_left;
            if (x == y) continue;
            if (is_integer(x) && is_integer(y)) return x < y ? -1 : 1;
            if (is_sequence(x)) {
                if (!is_sequence(y)) return 1;
                outer.push(f);
                f = open_pair(x, y);
                continue;
            }
            if (is_sequence(y)) return -1;
            if (int32_t r = compare_atoms(x, y)) return r;
        }
        if (f.length_order != 0) return f.length_order;
        if (outer.empty()) return 0;
        f = outer.pop();
    }
}

}  // namespace

int32_t compare_objects_general(object a, object b) {
    if (!is_sequence(a)) return is_sequence(b) ? -1 : compare_atoms(a, b);
    if (!is_sequence(b)) return 1;
    if (a == b) return 0;  // one block: every element pair is identical
    return compare_sequences(a, b);
}

int32_t find_in_sequence(object x, object s) {
    if (!is_sequence(s)) fatal_runtime_error("second argument of find() must be a sequence");
    return find_in_slice(x, s, 1, sequence_length(s));
}

int32_t match_in_sequence(object a, object s) {
    if (!is_sequence(a)) fatal_runtime_error("first argument of match() must be a sequence");
    if (!is_sequence(s)) fatal_runtime_error("second argument of match() must be a sequence");
    if (sequence_length(a) == 0) fatal_runtime_error("first argument of match() must be a non-empty sequence");
    return match_in_slice(a, s, 1, sequence_length(s));
}
