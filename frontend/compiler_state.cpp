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

namespace {

template <typename T>
void give_back(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

}  // namespace

void release_compile_only_storage() {
    compiler.symbols.names.release_index();
    emitter_state& emitter = compiler.emitter;
    give_back(emitter.active_il);
    give_back(emitter.active_line_map);
    give_back(emitter.routine_il_room);
    give_back(emitter.routine_line_map_room);
    give_back(emitter.operand_stack);
    give_back(emitter.dollar_stack);
    // The top-level line table, which grew with the whole program, to its
    // length: only now, when the room given back above can take the copy.
    symtab_state& symbols = compiler.symbols;
    if (symbols.symbol_table.is_symbol(symbols.toplevel_routine))
        symbols.symbol_table[symbols.toplevel_routine].routine().line_map.shrink_to_fit();
}

void ClearSymTab() {
    release_symbol_table();
    compiler.symbols = symtab_state{};
}
