// The walk over every routine's code that the start of execution uses to write
// its own opcode words (superinstructions, listed calls) over the plain ones
// and to take them out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/symtab.h"

// Whether s names a temporary: a symbol no report, variable id or crash
// routine shows, which the code writes before it reads it.
inline bool is_temporary(symbol_t s) { return symbol_table.is_symbol(s) && entry_of(s).storage == STORAGE_TEMP; }

// The shape of the routine a PROC names, for instruction_length: {-1, false}
// for a symbol that is no routine with code (the code check reports such a
// PROC; once the code is checked, every PROC names a routine with code).
inline proc_shape shape_of_called_routine(int32_t r) {
    if (!symbol_table.is_symbol(r) || !entry_of(r).is_routine() || entry_of(r).il_code.empty())
        return {-1, false};
    return {entry_of(r).arg_count, entry_of(r).token_kind != TK_PROC_NAME};
}

// Calls visit(code, opcode word, end of the code) for every instruction of
// every routine's code, in order, up to a malformed one (which the code check
// reports). plain(word) is the plain opcode a written word stands for: an
// instruction is as long as its plain instruction, whatever is written over
// its opcode.
template <class Plain, class Visit>
void for_each_instruction(proc_shape_fn shape, Plain plain, Visit visit) {
    for (symbol_t r = 1; r <= symbol_table.size(); ++r) {
        if (!entry_of(r).is_routine()) continue;
        std::vector<int32_t>& code = entry_of(r).il_code.stored();
        int32_t* words = code.data();
        for (size_t pos = 1; pos <= code.size();) {
            int32_t* word = words + pos - 1;
            const int32_t written = *word;
            *word = plain(written);
            size_t length = instruction_length(words, code.size(), pos, shape);
            *word = written;
            if (length == 0) break;
            visit(words, word, words + code.size());
            pos += length;
        }
    }
}

// Every jump operand stands before any count (N) or routine (P) of its
// instruction, at the same offset in every instruction of its opcode.
constexpr bool jumps_stand_at_fixed_offsets() {
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op) {
        bool variable = false;
        for (const char* letter = opcode_operands[op]; *letter; ++letter) {
            if (*letter == 'N' || *letter == 'P') variable = true;
            if (*letter == 'a' && variable) return false;
        }
    }
    return true;
}
static_assert(jumps_stand_at_fixed_offsets());

// Calls visit(landing) for every jump operand of every routine's code, with
// the address of the opcode word the jump lands on. The code must have been
// checked: every jump lands on an instruction of its own code.
template <class Plain, class Visit>
void for_each_jump_landing(proc_shape_fn shape, Plain plain, Visit visit) {
    for_each_instruction(shape, plain, [&](const int32_t* code, const int32_t* word, const int32_t*) {
        const char* letters = opcode_operands[plain(*word)];
        for (int32_t k = 0; letters[k] != '\0' && letters[k] != 'N' && letters[k] != 'P'; ++k)
            if (letters[k] == 'a') visit(code + word[k + 1] - 1);
    });
}
