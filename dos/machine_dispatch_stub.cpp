// TEMPORARY: qv's dispatcher until the DOS layer brings its own. It makes the
// shared checks and serves the shared rows and the few DOS rows that need no
// DOS machine; every other row of the DOS column that the DOS layer will
// serve ends for now in the not-supported report.
#include "runtime/machine_ops.h"
#include "runtime/screen.h"
#include "runtime/work_buffer.h"

namespace {

// The DOS column's rows that need no DOS machine: qv has no console to free
// and no module handle to give, and waits for a key with the keyboard it has.
bool serve_trivial_dos_op(int32_t op, object& result) {
    switch (op) {
        case MOP_AWAIT_KEY: result = read_key(1); return true;
        case MOP_FREE_CONSOLE: result = 1; return true;
        case MOP_INSTANCE: result = 0; return true;
        default: return false;
    }
}

}  // namespace

object dispatch_machine_op(int32_t op, object argument) {
    if (op < 0 || op >= MACHINE_OP_COUNT) reject_machine_op_number(op);
    object result;
    switch (machine_op_form_of(op)) {
        case machine_op_form::SHARED: return run_shared_machine_op(op, argument);
        case machine_op_form::NS: reject_unsupported(machine_op_table[op].unsupported_text);
        case machine_op_form::PLATFORM:
            if (serve_trivial_dos_op(op, result)) return result;
            reject_unsupported(format_work_buffer("machine_func(%d)", op));
        case machine_op_form::ERR: break;
    }
    reject_machine_op_number(op);
}

object machine_dispatch_dos(object number, object argument) { return machine_dispatch(number, argument); }
