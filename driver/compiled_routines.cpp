#include "driver/compiled_routines.h"

#include <array>
#include <utility>

#include "driver/tables/opcode_table.h"
#include "executor/call_backs.h"
#include "executor/handlers.h"

namespace {

// The opcode handlers are declared in the executor's file (14), one after
// another from sequence number 100, before InitBackEnd (361), which finds them.
// A handler runs only inside the dispatch loop, on the instruction at
// code_pos; its parameter count -1 keeps call_routine_without_arguments (the
// run-time's crash-routine path) from calling one anywhere else.
constexpr int32_t FIRST_HANDLER_SEQ = 100;
constexpr int32_t EXECUTOR_FILE = 14;

constexpr compiled_routine_row handler_row(size_t k) {
    const Opcode op = handler_opcodes[k];
    return {opcode_handler_names[op], {opcode_handlers[op], false}, FIRST_HANDLER_SEQ + static_cast<int32_t>(k),
            EXECUTOR_FILE, -1};
}

// machine_callback, declared after the handlers in the executor's file, which
// native code reaches through a call-back stub with its two arguments (the
// call-back number and the address of the arguments).
const compiled_routine_row MACHINE_CALLBACK_ROW = {"machine_callback", routine_code(machine_callback), 356,
                                                   EXECUTOR_FILE, 2};

// Rows in declaration order, ending in the end row: handler k of the opcode
// list's handlers ("op" + opcode name), which InitBackEnd finds by name, then
// machine_callback. The parser and the executor call their other routines
// directly.
template <size_t... K>
std::array<compiled_routine_row, sizeof...(K) + 2> handler_rows(std::index_sequence<K...>) {
    return {handler_row(K)..., MACHINE_CALLBACK_ROW, END_ROUTINE_ROW};
}

const auto routine_rows = handler_rows(std::make_index_sequence<HANDLER_COUNT>());

constexpr compiled_namespace_row namespace_rows[] = {
    END_NAMESPACE_ROW,
};

}  // namespace

const compiled_routine_row* const interpreter_routines = routine_rows.data();
const compiled_namespace_row* const interpreter_namespaces = namespace_rows;
