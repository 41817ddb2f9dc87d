// Writing and unwriting the listed calls over the routines' code
// (executor/listed_calls.h).
#include "executor/listed_calls.h"

#include <vector>

#include "executor/code_walk.h"
#include "frontend/symtab.h"

namespace {

// The listed call's word for the plain list at `list` (its code ending at
// `end`), or 0 when the list is not one: the call by id that follows it
// takes the list's target, a temporary, as its argument list (and not as
// its id), and the list is short enough to be passed straight.
int32_t listed_call_at(const int32_t* list, const int32_t* end) {
    const int32_t op = list[0];
    if (op != RIGHT_BRACE_2 && op != RIGHT_BRACE_N) return 0;
    const int32_t count = op == RIGHT_BRACE_2 ? 2 : list[1];
    if (count < 0 || count > MAX_LISTED_ARGUMENTS) return 0;
    const int32_t length = op == RIGHT_BRACE_2 ? fixed_length(RIGHT_BRACE_2) : counted_length(RIGHT_BRACE_N, count);
    if (end - list <= length) return 0;
    const int32_t* const call = list + length;
    if (call[0] != CALL_FUNC && call[0] != CALL_PROC) return 0;
    if (end - call < fixed_length(call[0])) return 0;
    const symbol_t target = list[length - 1];
    if (call[2] != target || call[1] == target || !is_temporary(target)) return 0;
    return op == RIGHT_BRACE_2 ? LISTED_CALL_2 : LISTED_CALL_N;
}

}  // namespace

void unmake_listed_calls(proc_shape_fn shape) {
    for_each_instruction(shape, unlisted_opcode, [](const int32_t*, int32_t* word, const int32_t*) {
        if (is_listed_call(*word)) *word = list_opcode_of(*word);
    });
}

void make_listed_calls(proc_shape_fn shape) {
    for_each_instruction(shape, unlisted_opcode, [](const int32_t*, int32_t* word, const int32_t* end) {
        if (int32_t listed = listed_call_at(word, end)) *word = listed;
    });
}
