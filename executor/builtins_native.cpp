// c_proc and c_func: calls of native routines through the native-call layer
// (executor/native_call_hook.h).
//
// Native code may call back into the interpreter. Before the call the handler
// moves code_pos past its own instruction (a call-back frame records code_pos,
// and the error report names the caller's line from the position just before
// it), and it holds its operands for the length of the call, since a call-back
// may assign new values to the variables that hold them.
#include <cstdint>

#include "executor/handler_support.h"
#include "executor/handlers.h"
#include "executor/native_call_hook.h"
#include "runtime/fatal.h"
#include "runtime/work_buffer.h"

namespace {

// A build without a native-call layer defines no routine, so every routine
// number fails the layer's first check.
object call_without_native_routines(int32_t, object routine_number, object) {
    uint32_t n = to_c_integer("c_proc/c_func", routine_number);
    fatal_runtime_errorf("c_proc/c_func: bad routine number (%d)", static_cast<int32_t>(n));
}

// Calls routine a with argument list b of the instruction at ip, which goes
// on at `next` first.
object call_native(const int32_t* ip, int32_t is_function, const int32_t* next) {
    object routine = operand(ip, 1), arguments = operand(ip, 2);
    add_reference(routine);
    add_reference(arguments);
    go_on_at(next);
    object result = call_native_routine(is_function, routine, arguments);
    drop_reference(routine);
    drop_reference(arguments);
    return result;
}

}  // namespace

native_call_routine call_native_routine = call_without_native_routines;

// C_PROC a, b: the result (0) is not kept.
void opC_PROC() {
    const int32_t* ip = here();
    drop_reference(call_native(ip, 0, after<C_PROC>(ip)));
}

// C_FUNC a, b, target.
void opC_FUNC() {
    const int32_t* ip = here();
    symbol_t target = ip[3];
    object result = call_native(ip, 1, after<C_FUNC>(ip));
    store_symbol(target, result);
}
