// machine_func and machine_proc. Most numbers go straight to the build's
// machine-operation dispatcher; four concern the executor itself: call_back
// (machine_func 52) and crash_routine, crash_message and crash_file
// (machine_proc 66, 37 and 57 with a text), which set up the run-time error
// report. The number is normalised the dispatcher's way before these tests, so
// no other form of those numbers (such as 66.5) can reach an internal path.
#include "executor/call_backs.h"
#include "executor/handler_support.h"
#include "executor/handlers.h"
#include "executor/run_errors.h"
#include "runtime/machine_ops.h"

// MACHINE_FUNC operation, argument, target.
void opMACHINE_FUNC() {
    const int32_t* ip = here();
    go_on_at(after<MACHINE_FUNC>(ip));  // the operation may call back
    int32_t op = normalise_machine_op(operand(ip, 1));
    object x = operand(ip, 2);
    object result = op == MOP_CALL_BACK ? do_callback(x) : dispatch_machine_op(op, x);
    store_symbol(ip[3], result);
}

// MACHINE_PROC operation, argument.
// The three operations that set up the report are the executor's own; every
// other goes to the build's dispatcher. The number is checked the
// dispatcher's way first, so no other form of 66, 37 or 57 (such as 66.5)
// reaches the library's operations of those numbers.
void opMACHINE_PROC() {
    const int32_t* ip = here();
    int32_t op = normalise_machine_op(operand(ip, 1));
    int32_t argument_word = ip[2];
    object x = operand(ip, 2);
    if (op == MOP_CRASH_ROUTINE)
        do_crash_routine(argument_word);
    else if (op == MOP_CRASH_MESSAGE)
        set_custom_crash_text(x);
    else if (op == MOP_CRASH_FILE && is_sequence(x))
        set_error_report_name(x);
    else
        drop_reference(dispatch_machine_op(op, x));
    go_on_at(after<MACHINE_PROC>(ip));
}
