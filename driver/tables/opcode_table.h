// The opcode tables, all generated from the one list in driver/tables/opcodes.h:
// the Opcode numbers, opcode_names, opcode_result_types, the handler each opcode
// runs and where the dispatch loop runs it, the operand layout and the length of
// every instruction, with a generic walker over IL code that the emitter's
// tests, the disassembler and the executor share. The tables are constant
// expressions, so the executor builds its dispatch tables from them when it is
// compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "driver/tables/opcodes.h"

enum Opcode : int32_t {
#define TV_OPCODE_ENUM(number, name, result, handler, operands, flow, run) name = number,
    TV_OPCODES(TV_OPCODE_ENUM)
#undef TV_OPCODE_ENUM
};

constexpr int OPCODE_COUNT = 174;

// Result-type codes: what the emitter may assume about an opcode's target (also
// the `known_type` codes of temporaries).
constexpr int32_t RESULT_INTEGER = 1;
constexpr int32_t RESULT_SEQUENCE = 3;
constexpr int32_t RESULT_ATOM = 4;
constexpr int32_t RESULT_OBJECT = 5;

// Where execution goes on after an instruction (see driver/tables/opcodes.h).
enum class Flow : uint8_t { NEXT, JUMP, BRANCH, LOOP, CALL, RETURN, STOP, HALT };

// Where the dispatch loop runs an opcode's handler (see driver/tables/opcodes.h).
enum class Run : uint8_t { INLINE, CALLED };

// The words of the list's result column.
namespace opcode_list_words {
constexpr int32_t OBJECT = RESULT_OBJECT;
constexpr int32_t SEQUENCE = RESULT_SEQUENCE;
constexpr int32_t INTEGER = RESULT_INTEGER;
constexpr int32_t ATOM = RESULT_ATOM;
}  // namespace opcode_list_words

// Indexed by opcode, 1..174; entry 0 is unused (no opcode 0).
inline constexpr const char* opcode_names[OPCODE_COUNT + 1] = {
    "",
#define TV_OPCODE_NAME(number, name, result, handler, operands, flow, run) #name,
    TV_OPCODES(TV_OPCODE_NAME)
#undef TV_OPCODE_NAME
};
inline constexpr int32_t opcode_result_types[OPCODE_COUNT + 1] = {
    0,
#define TV_OPCODE_RESULT(number, name, result, handler, operands, flow, run) opcode_list_words::result,
    TV_OPCODES(TV_OPCODE_RESULT)
#undef TV_OPCODE_RESULT
};
// The opcode whose handler runs this one ("op" + opcode_names[handler]): the
// opcode itself, or the one it shares a handler with.
inline constexpr Opcode opcode_handler[OPCODE_COUNT + 1] = {
    static_cast<Opcode>(0),
#define TV_OPCODE_HANDLER(number, name, result, handler, operands, flow, run) handler,
    TV_OPCODES(TV_OPCODE_HANDLER)
#undef TV_OPCODE_HANDLER
};
// The operand letters of each opcode (driver/tables/opcodes.h).
inline constexpr const char* opcode_operands[OPCODE_COUNT + 1] = {
    "",
#define TV_OPCODE_OPERANDS(number, name, result, handler, operands, flow, run) operands,
    TV_OPCODES(TV_OPCODE_OPERANDS)
#undef TV_OPCODE_OPERANDS
};
inline constexpr Flow opcode_flows[OPCODE_COUNT + 1] = {
    Flow::NEXT,
#define TV_OPCODE_FLOW(number, name, result, handler, operands, flow, run) Flow::flow,
    TV_OPCODES(TV_OPCODE_FLOW)
#undef TV_OPCODE_FLOW
};
inline constexpr Run opcode_runs[OPCODE_COUNT + 1] = {
    Run::CALLED,
#define TV_OPCODE_RUN(number, name, result, handler, operands, flow, run) Run::run,
    TV_OPCODES(TV_OPCODE_RUN)
#undef TV_OPCODE_RUN
};

constexpr bool is_opcode(int32_t word) { return word >= 1 && word <= OPCODE_COUNT; }
constexpr bool has_own_handler(int32_t op) { return opcode_handler[op] == op; }

// ---- the handlers ----------------------------------------------------------------
constexpr int32_t count_own_handlers() {
    int32_t n = 0;
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op) n += has_own_handler(op) ? 1 : 0;
    return n;
}
// The number of distinct handlers: the opcodes that run their own.
constexpr int32_t HANDLER_COUNT = count_own_handlers();

// Handler k (0-based) is the one of opcode handler_opcodes[k]: the opcodes
// that run their own handler, in opcode order.
inline constexpr std::array<Opcode, HANDLER_COUNT> handler_opcodes = [] {
    std::array<Opcode, HANDLER_COUNT> ops{};
    int32_t k = 0;
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op)
        if (has_own_handler(op)) ops[k++] = static_cast<Opcode>(op);
    return ops;
}();

// ---- instruction lengths ------------------------------------------------------------
// The length in words of an instruction of opcode op whose operands are one
// word each (1 + its operand letters), or 0 when a count (N) or a routine's
// arguments (P) make the length vary.
constexpr int32_t fixed_length(int32_t op) {
    int32_t words = 1;
    for (const char* letter = opcode_operands[op]; *letter; ++letter) {
        if (*letter == 'N' || *letter == 'P') return 0;
        ++words;
    }
    return words;
}

// For an opcode with an N list: the offset of its count word from the opcode
// word (0 for an opcode without one).
constexpr int32_t count_offset(int32_t op) {
    for (int32_t i = 0; opcode_operands[op][i]; ++i)
        if (opcode_operands[op][i] == 'N') return i + 1;
    return 0;
}

// The length of an instruction of opcode op with an N list of n symbols.
constexpr int32_t counted_length(int32_t op, int32_t n) {
    int32_t words = 1;
    for (const char* letter = opcode_operands[op]; *letter; ++letter) words += *letter == 'N' ? 1 + n : 1;
    return words;
}

// The opcode with the given name, or 0 when there is none.
int32_t find_opcode(const char* name);

// ---- walking IL -------------------------------------------------------------------
// What the walker needs to know about a routine named by a PROC instruction:
// how many argument words follow the routine word, and whether a target does.
struct proc_shape {
    int32_t arg_count;
    bool has_target;
};
using proc_shape_fn = proc_shape (*)(int32_t routine);

// One operand word of an instruction, with the letter that says what it is.
// `role` is one of the letters of driver/tables/opcodes.h, with the variable parts
// spelled out: 'c' for the count of an N list, then 's' for each symbol; for a
// PROC, 'r', then 's' for each argument, then 't'.
struct il_operand {
    char role;
    int32_t word;
};

// The length of the instruction whose opcode word is code[pos] (1-based pos, so
// code is indexed 1..size), or 0 when the instruction is malformed: no opcode at
// pos, or its operands run past the end of the code, or a count is negative.
// For PROC the routine's shape comes from `shape`.
size_t instruction_length(const int32_t* code, size_t size, size_t pos, proc_shape_fn shape);

// Calls visit(role, word, position) for every operand word of the instruction at
// pos (1-based), in order. The instruction must be well formed
// (instruction_length != 0).
template <typename Visit>
void for_each_operand(const int32_t* code, size_t pos, proc_shape_fn shape, Visit&& visit) {
    Opcode op = static_cast<Opcode>(code[pos - 1]);
    size_t at = pos + 1;
    auto next = [&](char role) {
        visit(il_operand{role, code[at - 1]}, at);
        ++at;
    };
    for (const char* letter = opcode_operands[op]; *letter; ++letter) {
        if (*letter == 'N') {
            int32_t n = code[at - 1];
            next('c');
            for (int32_t i = 0; i < n; ++i) next('s');
        } else if (*letter == 'P') {
            proc_shape ps = shape(code[at - 1]);
            next('r');
            for (int32_t i = 0; i < ps.arg_count; ++i) next('s');
            if (ps.has_target) next('t');
        } else {
            next(*letter);
        }
    }
}
