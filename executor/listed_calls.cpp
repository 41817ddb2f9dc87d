// Writing and unwriting the listed calls over the routines' code
// (executor/listed_calls.h).
#include "executor/listed_calls.h"

#include <vector>

#include "frontend/symtab.h"

namespace {

// The plain opcode an opcode word stands for: a listed call's list opcode, a
// superinstruction's first opcode, or the word itself.
int32_t plain_word(int32_t word) { return is_listed_call(word) ? list_opcode_of(word) : plain_opcode(word); }

// Calls visit(opcode word, end of the code) for every instruction of every
// routine's code, in order, up to a malformed one (which the code check
// reports). The length of an instruction is its plain instruction's.
template <class Visit>
void for_each_instruction(proc_shape_fn shape, Visit visit) {
    for (symbol_t r = 1; r <= symbol_table.size(); ++r) {
        if (!entry_of(r).is_routine()) continue;
        std::vector<int32_t>& code = entry_of(r).il_code.stored();
        int32_t* words = code.data();
        for (size_t pos = 1; pos <= code.size();) {
            int32_t* word = words + pos - 1;
            const int32_t written = *word;
            *word = plain_word(written);
            size_t length = instruction_length(words, code.size(), pos, shape);
            *word = written;
            if (length == 0) break;
            visit(word, words + code.size());
            pos += length;
        }
    }
}

bool is_temporary(symbol_t s) { return symbol_table.is_symbol(s) && entry_of(s).storage == STORAGE_TEMP; }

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
    for_each_instruction(shape, [](int32_t* word, const int32_t*) {
        if (is_listed_call(*word)) *word = list_opcode_of(*word);
    });
}

void make_listed_calls(proc_shape_fn shape) {
    for_each_instruction(shape, [](int32_t* word, const int32_t* end) {
        if (int32_t listed = listed_call_at(word, end)) *word = listed;
    });
}
