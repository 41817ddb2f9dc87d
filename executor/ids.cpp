// routine_id, variable_id, get_var and set_var, and the run-time name lookup
// behind them. Each lookup walks the symbol table's creation chain (every name
// the program declared, in declaration order), at most three times; a program
// is expected to ask once and keep the id.
#include "executor/ids.h"

#include <cmath>
#include <string>
#include <string_view>

#include "driver/tables/token_texts.h"
#include "executor/handler_support.h"
#include "executor/handlers.h"
#include "executor/run_errors.h"

namespace {

// The bytes of a name value. Names are compared as values, so an element
// matches a character when its numeric value is that character's code (65.0
// matches 'A'); a value holding anything else (a nested sequence, 256, 65.5)
// can equal no name, and gives false.
bool name_bytes(object name, std::string& out) {
    const sequence_block* s = as_sequence(name);
    out.clear();
    out.reserve(static_cast<size_t>(s->length));
    for (int32_t i = 1; i <= s->length; ++i) {
        object e = elements(s)[i];
        double v;
        if (is_integer(e))
            v = e;
        else if (is_double(e))
            v = double_value(e);
        else
            return false;
        if (!(v >= 0 && v <= 255) || v != std::floor(v)) return false;
        out.push_back(static_cast<char>(static_cast<unsigned char>(v)));
    }
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_leading(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trim_trailing(std::string_view s) {
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

bool is_routine_kind(int32_t kind) {
    return kind == TK_PROC_NAME || kind == TK_FUNC_NAME || kind == TK_TYPE_NAME;
}

bool is_private_scope(int32_t scope) { return scope == SCOPE_ROUTINE || scope == SCOPE_ROUTINE_LOOP; }

// Walks the creation chain, from the first symbol after the top-level routine,
// over the symbols that existed when the asking code was compiled (1..count),
// and gives the first for which `match` holds, or 0.
template <class Match>
symbol_t first_on_chain(int32_t count, Match match) {
    for (symbol_t s = entry_of(toplevel_routine).chain_next; s != 0 && s <= count;
         s = entry_of(s).chain_next)
        if (match(entry_of(s))) return s;
    return 0;
}

// "ns:v": the global v of the file that namespace ns of `file` names.
symbol_t lookup_qualified(std::string_view text, size_t colon, int32_t file, int32_t count) {
    std::string_view ns = trim_leading(trim_trailing(text.substr(0, colon)));
    if (ns.empty()) return 0;
    symbol_t space = first_on_chain(count, [&](const symtab_entry& e) {
        return e.decl_file == file && e.token_kind == TK_NAMESPACE_NAME && e.name == ns;
    });
    if (space == 0) return 0;
    object v = entry_of(space).start_value;
    int32_t target_file = is_integer(v) ? v : is_double(v) ? double_to_int32(double_value(v)) : 0;
    std::string_view name = trim_leading(text.substr(colon + 1));  // trailing blanks stay
    return first_on_chain(count, [&](const symtab_entry& e) {
        return e.decl_file == target_file && e.scope == SCOPE_GLOBAL && e.name == name;
    });
}

symbol_t lookup_plain(std::string_view name, int32_t file, symbol_t routine, int32_t count) {
    // The routine's own parameters, privates and loop variables (not bounded by
    // count: they all precede any call compiled in the routine's body).
    if (routine != toplevel_routine) {
        for (symbol_t p = entry_of(routine).chain_next; p != 0 && is_private_scope(entry_of(p).scope);
             p = entry_of(p).chain_next)
            if (entry_of(p).name == name) return p;
    }
    // The file's own symbols; top-level loop variables only from top-level code.
    bool at_top = routine == toplevel_routine;
    symbol_t own = first_on_chain(count, [&](const symtab_entry& e) {
        return e.decl_file == file && e.name == name &&
               (e.scope == SCOPE_FILE || e.scope == SCOPE_GLOBAL ||
                (at_top && e.scope == SCOPE_TOPLEVEL_LOOP));
    });
    if (own != 0) return own;
    // A global of another file, when it is the only one of that name.
    symbol_t found = 0;
    for (symbol_t s = entry_of(toplevel_routine).chain_next; s != 0 && s <= count;
         s = entry_of(s).chain_next) {
        const symtab_entry& e = entry_of(s);
        if (e.scope != SCOPE_GLOBAL || e.name != name) continue;
        if (found != 0) return 0;  // ambiguous
        found = s;
    }
    return found;
}

// ROUTINE_ID and VARIABLE_ID at ip: routine, symbol count, name, file, target.
void lookup_id(const int32_t* ip, bool want_routine) {
    symbol_t routine = ip[1];
    int32_t count = ip[2];
    object name = operand(ip, 3);
    int32_t file = ip[4];
    symbol_t target = ip[5];

    object result = -1;
    if (is_sequence(name)) {
        symbol_t s = RTLookup(name, file, routine, count);
        if (s != 0 && is_routine_kind(entry_of(s).token_kind) == want_routine)
            result = id_of_symbol(want_routine ? executor.routine_id_symbols : executor.variable_id_symbols, s);
    }
    store_symbol(target, result);
}

// The variable of a get_var or set_var id, given as k = id + 1; fatal unless
// it was given out.
symbol_t variable_of_position(object id, int64_t k) {
    if (!is_atom(id) || k < 1 || k > static_cast<int64_t>(executor.variable_id_symbols.size()))
        RTFatal("invalid variable id");
    return executor.variable_id_symbols[static_cast<size_t>(k - 1)];
}

}  // namespace

symbol_t RTLookup(object name, int32_t file, symbol_t routine, int32_t count) {
    if (!is_sequence(name)) return 0;
    std::string text;
    if (!name_bytes(name, text)) return 0;
    size_t colon = text.find(':');
    if (colon != std::string::npos) return lookup_qualified(text, colon, file, count);
    return lookup_plain(text, file, routine, count);
}

int32_t id_of_symbol(std::vector<symbol_t>& ids, symbol_t s) {
    for (size_t k = 0; k < ids.size(); ++k)
        if (ids[k] == s) return static_cast<int32_t>(k);
    ids.push_back(s);
    return static_cast<int32_t>(ids.size() - 1);
}

symbol_t routine_of_double_id(object id) {
    double n = static_cast<double>(executor.routine_id_symbols.size());
    if (!is_double(id)) return 0;
    double d = double_value(id);
    if (!(d >= 0 && d < n)) return 0;  // NaN too
    return executor.routine_id_symbols[static_cast<size_t>(d)];
}

void opROUTINE_ID() {
    const int32_t* ip = here();
    lookup_id(ip, true);
    go_on_at(after<ROUTINE_ID>(ip));
}
void opVARIABLE_ID() {
    const int32_t* ip = here();
    lookup_id(ip, false);
    go_on_at(after<VARIABLE_ID>(ip));
}

// GET_VAR: id, target. A double id is truncated before 1 is added.
void opGET_VAR() {
    const int32_t* ip = here();
    object id = operand(ip, 1);
    int64_t k = is_integer(id) ? int64_t{id} + 1
                : is_double(id) ? double_to_int64(double_value(id)) + 1
                                : 0;
    // double_to_int64 gives its most negative value for NaN and huge values,
    // which the range test refuses; adding 1 to it cannot overflow.
    symbol_t v = variable_of_position(id, k);
    assign_symbol(ip[2], executor.symbol_values[v]);
    go_on_at(after<GET_VAR>(ip));
}

// SET_VAR: id, value. Here 1 is added before a double id is truncated, so an
// id between -1 and 0 is refused.
void opSET_VAR() {
    const int32_t* ip = here();
    object id = operand(ip, 1);
    int64_t k = is_integer(id) ? int64_t{id} + 1
                : is_double(id) ? double_to_int64(double_value(id) + 1.0)
                                : 0;
    symbol_t v = variable_of_position(id, k);
    object value = operand(ip, 2);
    // A for-loop variable must stay an atom: the loop's end test and step
    // compute with it.
    int32_t scope = entry_of(v).scope;
    if (is_sequence(value) && (scope == SCOPE_ROUTINE_LOOP || scope == SCOPE_TOPLEVEL_LOOP))
        RTFatal("for-loop variable is not an atom");
    assign_symbol(v, value);
    go_on_at(after<SET_VAR>(ip));
}
