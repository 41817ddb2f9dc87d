#include "driver/tables/opcode_table.h"

#include <cstring>

namespace {

// Result-type words of the list.
constexpr int32_t OBJECT = RESULT_OBJECT;
constexpr int32_t SEQUENCE = RESULT_SEQUENCE;
constexpr int32_t INTEGER = RESULT_INTEGER;
constexpr int32_t ATOM = RESULT_ATOM;

// The numbers of the list must run 1, 2, ... 174 in order, so that position and
// opcode agree in every table below.
constexpr int32_t listed_numbers[] = {
#define TV_OPCODE_NUMBER(number, name, result, handler, operands, flow) number,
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
// the executor binds every opcode with one lookup.
#define TV_OPCODE_ALIAS_CHECK(number, name, result, handler, operands, flow) \
    static_assert(handler == number || handler##_runs_own_handler, #name " names a shared handler");
#define TV_OPCODE_OWN(number, name, result, handler, operands, flow) \
    constexpr bool name##_runs_own_handler = (handler == number);
TV_OPCODES(TV_OPCODE_OWN)
TV_OPCODES(TV_OPCODE_ALIAS_CHECK)
#undef TV_OPCODE_OWN
#undef TV_OPCODE_ALIAS_CHECK

}  // namespace

const char* const opcode_names[OPCODE_COUNT + 1] = {
    "",
#define TV_OPCODE_NAME(number, name, result, handler, operands, flow) #name,
    TV_OPCODES(TV_OPCODE_NAME)
#undef TV_OPCODE_NAME
};

const int32_t opcode_result_types[OPCODE_COUNT + 1] = {
    0,
#define TV_OPCODE_RESULT(number, name, result, handler, operands, flow) result,
    TV_OPCODES(TV_OPCODE_RESULT)
#undef TV_OPCODE_RESULT
};

const Opcode opcode_handler[OPCODE_COUNT + 1] = {
    static_cast<Opcode>(0),
#define TV_OPCODE_HANDLER(number, name, result, handler, operands, flow) handler,
    TV_OPCODES(TV_OPCODE_HANDLER)
#undef TV_OPCODE_HANDLER
};

const char* const opcode_operands[OPCODE_COUNT + 1] = {
    "",
#define TV_OPCODE_OPERANDS(number, name, result, handler, operands, flow) operands,
    TV_OPCODES(TV_OPCODE_OPERANDS)
#undef TV_OPCODE_OPERANDS
};

const Flow opcode_flows[OPCODE_COUNT + 1] = {
    Flow::NEXT,
#define TV_OPCODE_FLOW(number, name, result, handler, operands, flow) Flow::flow,
    TV_OPCODES(TV_OPCODE_FLOW)
#undef TV_OPCODE_FLOW
};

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
