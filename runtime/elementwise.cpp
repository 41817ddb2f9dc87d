// The element-wise drivers: one row of the operation table applied to two
// objects of any shape, pairwise through sequences, with an atom broadcast
// against every element at every level.
//
// Nesting is walked with an explicit stack of frames, not by recursion, so a
// value nested any depth is handled without growing the machine stack. Each
// frame fills one result block, allocated once at its full length; elements
// are visited depth first in order, so the first failing element is the one a
// recursive walk would meet first.
#include <memory>

#include "driver/tables/opcode_table.h"
#include "runtime/arithmetic.h"
#include "runtime/fatal.h"
#include "runtime/work_buffer.h"

namespace {

// One sequence level being combined. An operand that is a sequence is read
// with step 1 from its elements (1-based); an atom being broadcast is read with
// step 0 from the one word that holds it.
struct walk_frame {
    object* out;  // result elements, 1-based
    const object* left;
    const object* right;
    int32_t left_step;
    int32_t right_step;
    int32_t index;  // last element done
    int32_t length;
};

// Frames on the machine stack for the usual shallow nests, on the heap beyond.
class frame_stack {
public:
    bool empty() const { return depth_ == 0; }
    walk_frame& top() { return frames_[depth_ - 1]; }
    void pop() { --depth_; }
    walk_frame& push() {
        if (depth_ == capacity_) grow();
        return frames_[depth_++];
    }

private:
    static constexpr int32_t LOCAL_FRAMES = 32;

    void grow() {
        int32_t capacity = capacity_ * 2;
        auto frames = std::make_unique<walk_frame[]>(static_cast<size_t>(capacity));
        for (int32_t i = 0; i < depth_; ++i) frames[i] = frames_[i];
        heap_ = std::move(frames);
        frames_ = heap_.get();
        capacity_ = capacity;
    }

    walk_frame local_[LOCAL_FRAMES];
    std::unique_ptr<walk_frame[]> heap_;
    walk_frame* frames_ = local_;
    int32_t capacity_ = LOCAL_FRAMES;
    int32_t depth_ = 0;
};

// Two atoms, neither necessarily an integer.
inline object combine_atoms(const arith_row& row, object x, object y) {
    if (is_integer(x) && is_integer(y)) return row.integer(x, y);
    double u = atom_value(x), v = atom_value(y);
    return row.real(&u, &v);
}

// Opens the level for *x and *y (at least one a sequence): checks the lengths,
// allocates the result at full length and pushes its frame. The words x and y
// point at must stay in place while the walk runs (they lie in the operands'
// blocks or in the driver's arguments).
object open_level(frame_stack& stack, const object* x, const object* y) {
    int32_t length;
    if (is_sequence(*x) && is_sequence(*y)) {
        int32_t left_length = sequence_length(*x), right_length = sequence_length(*y);
        if (left_length != right_length) {
            fatal_runtime_errorf("sequence lengths are not the same (%ld != %ld)",
                               static_cast<long>(left_length), static_cast<long>(right_length));
        }
        length = left_length;
    } else {
        length = sequence_length(is_sequence(*x) ? *x : *y);
    }
    sequence_block* result = alloc_sequence(length);
    walk_frame& f = stack.push();
    f.out = elements(result);
    f.left = is_sequence(*x) ? elements(as_sequence(*x)) : x;
    f.left_step = is_sequence(*x) ? 1 : 0;
    f.right = is_sequence(*y) ? elements(as_sequence(*y)) : y;
    f.right_step = is_sequence(*y) ? 1 : 0;
    f.index = 0;
    f.length = length;
    return make_sequence_word(result);
}

// The walk proper: a and b (at least one a sequence) are copies that live as
// long as the walk, so a broadcast atom can be read from them.
object combine_sequences(const arith_row& row, object a, object b) {
    frame_stack stack;
    object result = open_level(stack, &a, &b);
    while (!stack.empty()) {
        walk_frame& f = stack.top();
        object* out = f.out;
        const object* left = f.left;
        const object* right = f.right;
        const int32_t left_step = f.left_step, right_step = f.right_step, n = f.length;
        int32_t i = f.index;
        bool descended = false;
        while (i < n) {
            ++i;
            const object* x = left + i * left_step;
            const object* y = right + i * right_step;
            if (is_integer(*x) && is_integer(*y)) {
                out[i] = row.integer(*x, *y);
            } else if (!is_sequence(*x) && !is_sequence(*y)) {
                out[i] = combine_atoms(row, *x, *y);
            } else {
                f.index = i;
                out[i] = open_level(stack, x, y);  // may move the frames: f is not used again
                descended = true;
                break;
            }
        }
        if (!descended) stack.pop();
    }
    return result;
}

// Broadcast partner of a one-operand walk: the routines ignore it.
constexpr object UNUSED_OPERAND = 0;

}  // namespace

object apply_binary_operation(int32_t opcode, object a, object b) {
    if (!has_operation(opcode)) return NIL_WORD;
    const arith_row& row = operation_row(opcode);
    if (!is_sequence(a) && !is_sequence(b)) return combine_atoms(row, a, b);
    return combine_sequences(row, a, b);
}

object apply_unary_operation(int32_t opcode, object x) {
    if (!has_operation(opcode)) return NIL_WORD;
    const arith_row& row = operation_row(opcode);
    if (!is_sequence(x)) return combine_atoms(row, x, UNUSED_OPERAND);
    return combine_sequences(row, x, UNUSED_OPERAND);
}

object floor_divide_operation(object a, object b) {
    return apply_binary_operation(FLOOR_DIV, a, b);
}
