// TEMPORARY: qv's dispatcher until the DOS layer brings its own. It makes the
// shared checks and serves the shared rows; every row of the DOS column that
// the DOS layer will serve ends for now in the not-supported report.
#include "runtime/machine_ops.h"
#include "runtime/work_buffer.h"

object dispatch_machine_op(int32_t op, object argument) {
    if (op < 0 || op >= MACHINE_OP_COUNT) reject_machine_op_number(op);
    switch (machine_op_form_of(op)) {
        case machine_op_form::SHARED: return run_shared_machine_op(op, argument);
        case machine_op_form::NS: reject_unsupported(machine_op_table[op].unsupported_text);
        case machine_op_form::PLATFORM: reject_unsupported(format_work_buffer("machine_func(%d)", op));
        case machine_op_form::ERR: break;
    }
    reject_machine_op_number(op);
}

object machine_dispatch_dos(object number, object argument) { return machine_dispatch(number, argument); }
