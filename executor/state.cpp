// The executor's shared state (executor/state.h) and the error exit of the
// inline handlers.
#include "executor/state.h"

#include "executor/run_errors.h"

object* symbol_values = nullptr;
int32_t symbol_value_count = 0;
const int32_t* active_code = nullptr;
int32_t active_code_length = 0;
int32_t code_pos = 0;
int dispatching = 1;
std::vector<object> frame_stack;
std::array<int32_t, OPCODE_COUNT + 1> op_handler_ids = {};
std::vector<symbol_t> routine_id_symbols;
std::vector<symbol_t> variable_id_symbols;

void RTFatalAt(const int32_t* instruction, const char* message) {
    code_pos = position_of(instruction);
    RTFatal(message);
}
