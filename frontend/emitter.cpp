// The emitter's lowest layer: the operand stack, the appenders, the
// bookkeeping of temporaries as they pass through the stack, the test whether
// a symbol surely holds an integer, the helpers that finish an ordinary
// instruction with its result temporary, and the texts of token kinds.
#include "frontend/emitter.h"

#include <cmath>

#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/emit_terms.h"

// ---- terms of the rules -----------------------------------------------------------------

bool whole_in_integer_range(double d) {
    // NaN fails both comparisons.
    return d >= static_cast<double>(MIN_INTEGER_WORD) && d <= static_cast<double>(MAX_INTEGER_WORD) &&
           d == std::trunc(d);
}

bool integer_valued(object v) {
    return is_integer(v) || (is_double(v) && whole_in_integer_range(double_value(v)));
}

int32_t integer_value_of(object v) {
    return is_integer(v) ? v : double_to_int32(double_value(v));
}

bool is_constant(symbol_t s) { return entry_of(s).storage == STORAGE_CONSTANT; }

bool integer_valued_constant(symbol_t s) {
    const symtab_entry& e = entry_of(s);
    return e.storage == STORAGE_CONSTANT && integer_valued(e.start_value);
}

bool is_the_constant(symbol_t s, int32_t v) {
    const symtab_entry& e = entry_of(s);
    if (e.storage != STORAGE_CONSTANT) return false;
    if (is_integer(e.start_value)) return e.start_value == v;
    return is_double(e.start_value) && double_value(e.start_value) == static_cast<double>(v);
}

bool constant_value_known(symbol_t s) {
    const symtab_entry& e = entry_of(s);
    return e.storage == STORAGE_CONSTANT && e.start_value != UNASSIGNED;
}

// A variable's declared type is `type`, directly or through a user type whose
// one parameter (the entry after the type routine in the creation chain) is
// declared `type`. For a built-in type the next entry is another built-in,
// whose declared_type is 0.
static bool declared_as(symbol_t s, symbol_t type) {
    const symtab_entry& e = entry_of(s);
    if (e.storage != STORAGE_VARIABLE || e.declared_type == 0) return false;
    if (e.declared_type == type) return true;
    symbol_t parameter = entry_of(e.declared_type).chain_next;
    return parameter != 0 && entry_of(parameter).declared_type == type;
}

bool surely_sequence(symbol_t s) { return declared_as(s, compiler.symbols.sequence_type_sym); }

// ---- operand stack -------------------------------------------------------------------------

void InitEmit() { compiler.emitter.operand_stack.clear(); }

void Push(symbol_t s) { push_limited(compiler.emitter.operand_stack, s, compiler.limits.stack_entries); }

symbol_t TopOperand() {
    const std::vector<symbol_t>& stack = compiler.emitter.operand_stack;
    return stack.empty() ? 0 : stack.back();
}

symbol_t Pop() {
    std::vector<symbol_t>& stack = compiler.emitter.operand_stack;
    if (stack.empty()) InternalErr("operand stack is empty");
    symbol_t s = stack.back();
    stack.pop_back();
    TempFree(s);
    return s;
}

// The temporary a word names, or nullptr (another symbol, or 0 for none).
static symtab_entry* temporary(symbol_t s) {
    if (!compiler.symbols.symbol_table.is_symbol(s)) return nullptr;
    symtab_entry& e = entry_of(s);
    return e.storage == STORAGE_TEMP ? &e : nullptr;
}

void TempHold(symbol_t s) {
    if (symtab_entry* t = temporary(s)) t->in_use = 1;
}

void TempFree(symbol_t s) {
    if (symtab_entry* t = temporary(s)) t->in_use = 0;
}

void TempMarkInteger(symbol_t s) {
    if (symtab_entry* t = temporary(s)) t->known_type = RESULT_INTEGER;
}

int32_t IsKnownInteger(symbol_t s) {
    if (!compiler.symbols.symbol_table.is_symbol(s)) return 0;
    const symtab_entry& e = entry_of(s);
    switch (e.storage) {
        case STORAGE_VARIABLE:
            return declared_as(s, compiler.symbols.integer_type_sym) ? 1 : 0;
        case STORAGE_CONSTANT:
            // A constant whose value is not known yet holds UNASSIGNED, a double
            // far outside the integer range.
            return integer_valued(e.start_value) ? 1 : 0;
        case STORAGE_TEMP:
            return e.known_type == RESULT_INTEGER ? 1 : 0;
        default:
            return 0;
    }
}

// ---- appending --------------------------------------------------------------------------

void emit_opnd(symbol_t s) {
    Push(s);
    compiler.emitter.last_opcode = -1;
}

// Every word of every code passes here.
static void append_word(int32_t word) {
    emitter_state& emitter = compiler.emitter;
    check_limit(emitter.il_words_emitted++, compiler.limits.il_words);
    emitter.active_il.push_back(word);
}

void emit_opword(int32_t op) { append_word(op); }
void emit_addr(int32_t word) { append_word(word); }
void emit_count(int32_t count) { append_word(count); }

void backpatch(int32_t position, int32_t word) {
    if (position < 1 || position > code_length())
        InternalErr(format_message("backpatch outside the code: %d", position));
    compiler.emitter.active_il[static_cast<size_t>(position) - 1] = word;
}

// ---- finishing ordinary instructions -------------------------------------------------------

void finish_unary(int32_t op, bool int_flag) {
    emit_opword(op);
    symbol_t x = Pop();
    emit_addr(x);
    compiler.emitter.result_in_temp = 1;
    symbol_t t = NewTempSym();
    if (opcode_result_types[op] == RESULT_INTEGER || (int_flag && IsKnownInteger(x)))
        TempMarkInteger(t);
    Push(t);
    emit_addr(t);
}

void finish_result(int32_t op, symbol_t a, symbol_t b, bool int_flag) {
    compiler.emitter.result_in_temp = 1;
    symbol_t t = NewTempSym();
    if (opcode_result_types[op] == RESULT_INTEGER ||
        (int_flag && IsKnownInteger(a) && IsKnownInteger(b)))
        TempMarkInteger(t);
    Push(t);
    emit_addr(t);
}

void finish_binary(int32_t op, bool int_flag) {
    symbol_t b = Pop();
    emit_opword(op);
    symbol_t a = Pop();
    emit_addr(a);
    emit_addr(b);
    finish_result(op, a, b, int_flag);
}

// ---- brace lists of constants --------------------------------------------------------------

std::optional<std::vector<object>> constant_string(const std::vector<symbol_t>& popped) {
    std::vector<object> values(popped.size());
    // The list comes last element first; each value goes to the front.
    size_t front = popped.size();
    for (symbol_t s : popped) {
        const symtab_entry& e = entry_of(s);
        if (e.storage != STORAGE_CONSTANT || !integer_valued(e.start_value)) return std::nullopt;
        values[--front] = e.start_value;
    }
    return values;
}

// ---- token texts ---------------------------------------------------------------------------

std::string LexName(int32_t kind) {
    const char* text = find_token_text(kind);
    return text ? text : "this ...";
}
