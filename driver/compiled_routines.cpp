#include "driver/compiled_routines.h"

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

// Rows in declaration order, ending in the end row: handler k of the opcode
// list's handlers ("op" + opcode name), which InitBackEnd finds by name, then
// machine_callback, declared after the handlers in the executor's file, which
// native code reaches through a call-back stub with its two arguments (the
// call-back number and the address of the arguments). The parser and the
// executor call their other routines directly.
//
// The table is data the compiler lays out: machine_callback's entry is
// written out here, as routine_code would make it, since a call in the
// initializer would have the table built at every start.
template <size_t... K>
const compiled_routine_row routine_rows[] = {
    handler_row(K)...,
    {"machine_callback", {reinterpret_cast<void (*)()>(&machine_callback), true}, 356, EXECUTOR_FILE, 2},
    END_ROUTINE_ROW};

template <size_t... K>
constexpr const compiled_routine_row* rows_of(std::index_sequence<K...>) {
    return routine_rows<K...>;
}

constexpr compiled_namespace_row namespace_rows[] = {
    END_NAMESPACE_ROW,
};

}  // namespace

const compiled_routine_row* const interpreter_routines = rows_of(std::make_index_sequence<HANDLER_COUNT>());
const compiled_namespace_row* const interpreter_namespaces = namespace_rows;
