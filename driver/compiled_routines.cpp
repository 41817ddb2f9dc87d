#include "driver/compiled_routines.h"

// Rows in declaration order, ending in the end row. The opcode handlers
// ("op" + opcode name), Expr, Statement_list, general_callback and the other
// routines the executor and the parser look up join this list as they are
// written.
const compiled_routine_row interpreter_routines[] = {
    END_ROUTINE_ROW,
};

const compiled_namespace_row interpreter_namespaces[] = {
    END_NAMESPACE_ROW,
};
