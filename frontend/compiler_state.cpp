#include "frontend/compiler_state.h"

compiler_state_storage compiler_storage;

namespace {

// The symbol table's entries hold counted references to their start values;
// they are dropped before the table is given up.
void release_symbol_table() { compiler.symbols.symbol_table.clear(); }

}  // namespace

void fresh_compiler_state() {
    release_symbol_table();
    compiler = compiler_state{};
}

void ClearSymTab() {
    release_symbol_table();
    compiler.symbols = symtab_state{};
}
