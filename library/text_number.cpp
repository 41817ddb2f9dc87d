#include "library/text_number.h"

#include <vector>

#include "driver/tables/opcode_table.h"
#include "runtime/arithmetic.h"
#include "runtime/fatal.h"

namespace {

// A sequence being rebuilt: its source block, the result block (for abs nullptr
// until something changes), and how many elements are done.
struct rebuild_frame {
    const sequence_block* source;
    sequence_block* result;
    int32_t done;
};

// Applies an atom routine to every atom of x, at any depth; the result has the
// shape of x and is always new, as the element-wise operators make it.
template <typename AtomRoutine>
object map_atoms(object x, AtomRoutine routine) {
    if (!is_sequence(x)) return routine(x);
    std::vector<rebuild_frame> frames;
    frames.push_back({as_sequence(x), alloc_sequence(sequence_length(x)), 0});
    for (;;) {
        rebuild_frame& f = frames.back();
        if (f.done == f.source->length) {
            object built = make_sequence_word(f.result);
            frames.pop_back();
            if (frames.empty()) return built;
            rebuild_frame& parent = frames.back();
            elements(parent.result)[parent.done] = built;
            continue;
        }
        object e = elements(f.source)[++f.done];
        if (is_sequence(e))
            frames.push_back({as_sequence(e), alloc_sequence(sequence_length(e)), 0});
        else
            elements(f.result)[f.done] = routine(e);
    }
}

object negated(object x) {
    if (is_integer(x)) return make_int_or_double(-int64_t{x});
    return box_double(-double_value(x));
}

bool is_negative(object x) { return is_integer(x) ? x < 0 : double_value(x) < 0.0; }

// Gives frame f its own result block, holding (counted) the source elements
// before the one being done.
void start_result(rebuild_frame& f) {
    if (f.result) return;
    f.result = alloc_sequence(f.source->length);
    const object* from = elements(f.source);
    object* to = elements(f.result);
    for (int32_t i = 1; i < f.done; ++i) {
        add_reference(from[i]);
        to[i] = from[i];
    }
}

}  // namespace

object abs_value(object x) {
    if (!is_sequence(x)) {
        if (is_negative(x)) return negated(x);
        add_reference(x);
        return x;
    }
    // Copy on change: a block is rebuilt only when an atom inside it, at any
    // depth, is negative; unchanged blocks are shared with x.
    std::vector<rebuild_frame> frames;
    frames.push_back({as_sequence(x), nullptr, 0});
    for (;;) {
        rebuild_frame& f = frames.back();
        if (f.done == f.source->length) {
            sequence_block* rebuilt = f.result;
            frames.pop_back();
            if (frames.empty()) {
                if (rebuilt) return make_sequence_word(rebuilt);
                add_reference(x);
                return x;
            }
            rebuild_frame& parent = frames.back();
            if (rebuilt) {
                start_result(parent);
                elements(parent.result)[parent.done] = make_sequence_word(rebuilt);
            } else if (parent.result) {
                object same = elements(parent.source)[parent.done];
                add_reference(same);
                elements(parent.result)[parent.done] = same;
            }
            continue;
        }
        object e = elements(f.source)[++f.done];
        if (is_sequence(e)) {
            frames.push_back({as_sequence(e), nullptr, 0});
        } else if (is_negative(e)) {
            start_result(f);
            elements(f.result)[f.done] = negated(e);
        } else if (f.result) {
            add_reference(e);
            elements(f.result)[f.done] = e;
        }
    }
}

object reverse(object s) {
    if (!is_sequence(s)) fatal_runtime_error("argument to reverse() must be a sequence");
    const int32_t n = sequence_length(s);
    sequence_block* r = alloc_sequence(n);
    const object* from = elements(as_sequence(s));
    object* to = elements(r);
    for (int32_t i = 1; i <= n; ++i) {
        add_reference(from[i]);
        to[n + 1 - i] = from[i];
    }
    return make_sequence_word(r);
}

namespace {

// lower: x + 32 * (x >= 'A' and x <= 'Z'), for one atom, with the operators'
// result kinds: an integer stays an integer, a double stays a double (also when
// it is not a letter: x + 0 is a new double).
object lower_atom(object x) {
    if (is_integer(x)) return x >= 'A' && x <= 'Z' ? x + 32 : x;
    double v = double_value(x);
    return box_double(v + (v >= 'A' && v <= 'Z' ? 32.0 : 0.0));
}

// upper: x - 32 * (x >= 'a' and x <= 'z'). Subtracting 0 keeps -0.0 as it is.
object upper_atom(object x) {
    if (is_integer(x)) return upper_char(x);
    double v = double_value(x);
    return box_double(v - (v >= 'a' && v <= 'z' ? 32.0 : 0.0));
}

}  // namespace

object lower(object x) { return map_atoms(x, lower_atom); }
object upper(object x) { return map_atoms(x, upper_atom); }

namespace {

// pi / 2, as pi divided by 2.0.
constexpr double HALF_PI = 3.14159265358979323846 / 2.0;

// 2 * arctan(x / (1.0 + sqrt(1.0 - x * x))), one operator at a time, as the
// language evaluates it: element by element for a sequence, and a value with
// |x| > 1 fails in the square root with its message.
object twice_half_angle(object x) {
    object one = box_double(1.0);
    object t = apply_binary_operation(MULTIPLY, x, x);
    store_counted(&t, apply_binary_operation(MINUS, one, t));
    store_counted(&t, apply_unary_operation(SQRT, t));
    store_counted(&t, apply_binary_operation(PLUS, one, t));
    store_counted(&t, apply_binary_operation(DIVIDE, x, t));
    store_counted(&t, apply_unary_operation(ARCTAN, t));
    store_counted(&t, apply_binary_operation(PLUS, t, t));
    drop_reference(one);
    return t;
}

}  // namespace

object arcsin(object x) { return twice_half_angle(x); }

object arccos(object x) {
    object half_pi = box_double(HALF_PI);
    object t = twice_half_angle(x);
    store_counted(&t, apply_binary_operation(MINUS, half_pi, t));
    drop_reference(half_pi);
    return t;
}
