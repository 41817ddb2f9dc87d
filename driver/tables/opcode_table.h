// The opcode tables, all generated from the one list in driver/tables/opcodes.h:
// the Opcode numbers, opcode_names, opcode_result_types, the handler each opcode
// runs, and the operand layout of every instruction, with a generic walker over
// IL code that the emitter's tests, the disassembler and the executor share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/tables/opcodes.h"

enum Opcode : int32_t {
#define TV_OPCODE_ENUM(number, name, result, handler, operands, flow) name = number,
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

// Indexed by opcode, 1..174; entry 0 is unused (no opcode 0).
extern const char* const opcode_names[OPCODE_COUNT + 1];
extern const int32_t opcode_result_types[OPCODE_COUNT + 1];
// The opcode whose handler runs this one ("op" + opcode_names[handler]): the
// opcode itself, or the one it shares a handler with.
extern const Opcode opcode_handler[OPCODE_COUNT + 1];
// The operand letters of each opcode (driver/tables/opcodes.h).
extern const char* const opcode_operands[OPCODE_COUNT + 1];
extern const Flow opcode_flows[OPCODE_COUNT + 1];

inline bool is_opcode(int32_t word) { return word >= 1 && word <= OPCODE_COUNT; }
inline bool has_own_handler(Opcode op) { return opcode_handler[op] == op; }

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
