#include "driver/tables/opcode_table.h"

#include <cstring>

#include "driver/tables/token_texts.h"

namespace {

// The numbers of the list must run 1, 2, ... 174 in order, so that position and
// opcode agree in every table.
constexpr int32_t listed_numbers[] = {
#define TV_OPCODE_NUMBER(number, name, result, handler, operands, flow, run) number,
    TV_OPCODES(TV_OPCODE_NUMBER)
#undef TV_OPCODE_NUMBER
};
constexpr bool numbers_in_order() {
    for (int i = 0; i < OPCODE_COUNT; ++i)
        if (listed_numbers[i] != i + 1) return false;
    return true;
}
static_assert(sizeof(listed_numbers) / sizeof(listed_numbers[0]) == OPCODE_COUNT);
static_assert(numbers_in_order());

// A handler named by an alias must be an opcode that runs its own handler, so
// the executor binds every opcode with one lookup; and an opcode that shares a
// handler runs it where the handler's own row says, so that the dispatch loop
// has one place for each handler.
constexpr bool aliases_name_own_handlers() {
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op) {
        Opcode h = opcode_handler[op];
        if (!is_opcode(h) || !has_own_handler(h) || opcode_runs[op] != opcode_runs[h]) return false;
    }
    return true;
}
static_assert(aliases_name_own_handlers(), "an opcode names a shared handler, or runs it elsewhere than its row");
static_assert(HANDLER_COUNT == 139, "139 handlers serve the 174 opcodes");

// Every opcode has a length from its operand letters, or one given by its
// count word (RIGHT_BRACE_N, CONCAT_N) or its routine (PROC).
constexpr bool lengths_come_from_shapes() {
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op)
        if (fixed_length(op) == 0 && count_offset(op) == 0 && op != PROC) return false;
    return true;
}
static_assert(lengths_come_from_shapes(), "an opcode whose length no shape gives");

// The operator token kinds, and the kinds of the keywords that are also
// operations, are the opcodes of the same names: the parser hands a kind to
// the emitter as the opcode.
static_assert(TK_LESS == LESS && TK_GREATEREQ == GREATEREQ && TK_EQUALS == EQUALS && TK_NOTEQ == NOTEQ &&
              TK_LESSEQ == LESSEQ && TK_GREATER == GREATER && TK_MINUS == MINUS && TK_PLUS == PLUS &&
              TK_MULTIPLY == MULTIPLY && TK_DIVIDE == DIVIDE && TK_CONCAT == CONCAT);
static_assert(KW_NOT == NOT && KW_AND == AND && KW_OR == OR && KW_XOR == XOR && KW_IF == IF && KW_FOR == FOR &&
              KW_ELSE == ELSE && KW_WHILE == WHILE && KW_EXIT == EXIT && KW_CONTINUE == CONTINUE &&
              TK_PROC_NAME == PROC);

}  // namespace

int32_t find_opcode(const char* name) {
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op)
        if (std::strcmp(opcode_names[op], name) == 0) return op;
    return 0;
}

size_t instruction_length(const int32_t* code, size_t size, size_t pos, proc_shape_fn shape) {
    if (pos < 1 || pos > size || !is_opcode(code[pos - 1])) return 0;
    size_t words = 1;  // the opcode word
    auto fits = [&](size_t more) { return more <= size - pos + 1 - words; };
    for (const char* letter = opcode_operands[code[pos - 1]]; *letter; ++letter) {
        if (*letter == 'N') {
            if (!fits(1)) return 0;
            int32_t n = code[pos - 1 + words];
            if (n < 0 || !fits(1 + static_cast<size_t>(n))) return 0;
            words += 1 + static_cast<size_t>(n);
        } else if (*letter == 'P') {
            if (!fits(1)) return 0;
            proc_shape ps = shape(code[pos - 1 + words]);
            if (ps.arg_count < 0) return 0;
            size_t more = 1 + static_cast<size_t>(ps.arg_count) + (ps.has_target ? 1 : 0);
            if (!fits(more)) return 0;
            words += more;
        } else {
            if (!fits(1)) return 0;
            words += 1;
        }
    }
    return words;
}
