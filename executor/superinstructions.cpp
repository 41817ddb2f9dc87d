// Writing and unwriting the superinstructions over the routines' code.
#include "executor/superinstructions.h"

#include <vector>

#include "frontend/symtab.h"

namespace {

bool is_element_read(int32_t op) { return op == RHS_SUBS || op == RHS_SUBS_CHECK; }
bool is_element_growth(int32_t op) { return op == APPEND || op == PREPEND || op == CONCAT; }
bool is_element_store(int32_t op) { return op == ASSIGN_SUBS || op == ASSIGN_SUBS_CHECK || op == ASSIGN_SUBS_I; }

static_assert(fixed_length(RHS_SUBS) == 4 && fixed_length(ASSIGN_OP_SUBS) == 4 && fixed_length(APPEND) == 4 &&
              fixed_length(PREPEND) == 4 && fixed_length(CONCAT) == 4 && fixed_length(ASSIGN_SUBS) == 4);

// The superinstruction for the run of element growth starting at `first`
// (the read, the growth and the store, one after the other), or 0: the
// read's target t is the growth's first operand and its target and the
// store's value, the store's sequence and index are the read's, and neither
// is t, nor is the growth's other operand. t must be a temporary: while the
// element grows, t holds nothing (no variable the report or a crash routine
// could show).
int32_t element_growth_at(const int32_t* first, const int32_t* end) {
    int32_t super = is_element_read(first[0]) ? GROW_READ_ELEMENT
                    : first[0] == ASSIGN_OP_SUBS ? GROW_FETCHED_ELEMENT
                                                 : 0;
    if (super == 0 || end - first < 12) return 0;
    const int32_t* growth = first + 4;
    const int32_t* store = first + 8;
    const int32_t s = first[1], k = first[2], t = first[3];
    if (!is_element_growth(growth[0]) || !is_element_store(store[0])) return 0;
    if (growth[1] != t || growth[3] != t || growth[2] == t) return 0;
    if (store[1] != s || store[2] != k || store[3] != t || t == s || t == k) return 0;
    if (!symbol_table.is_symbol(t) || entry_of(t).storage != STORAGE_TEMP) return 0;
    return super;
}

// Calls visit(opcode word, end of the code) for every instruction of every
// routine's code, in order, up to a malformed one (which the code check
// reports).
template <class Visit>
void for_each_instruction(proc_shape_fn shape, Visit visit) {
    for (symbol_t r = 1; r <= symbol_table.size(); ++r) {
        if (!entry_of(r).is_routine()) continue;
        std::vector<int32_t>& code = entry_of(r).il_code;
        int32_t* words = code.data();
        for (size_t pos = 1; pos <= code.size();) {
            // A superinstruction is as long as the plain instruction it stands for.
            int32_t* word = words + pos - 1;
            const int32_t written = *word;
            *word = plain_opcode(written);
            size_t length = instruction_length(words, code.size(), pos, shape);
            *word = written;
            if (length == 0) break;
            visit(word, words + code.size());
            pos += length;
        }
    }
}

}  // namespace

void unmake_superinstructions(proc_shape_fn shape) {
    for_each_instruction(shape, [](int32_t* word, const int32_t*) { *word = plain_opcode(*word); });
}

void make_superinstructions(proc_shape_fn shape) {
    for_each_instruction(shape, [](int32_t* word, const int32_t* end) {
        if (int32_t super = element_growth_at(word, end)) *word = super;
    });
}
