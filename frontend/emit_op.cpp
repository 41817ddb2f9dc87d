// Instruction selection: emit_op takes the parser's request and its operands
// from the operand stack and writes the instruction actually run. Most
// requests belong to a group of opcodes handled alike (the table below); the
// rest have rules of their own, which specialise an instruction for integer
// operands, fuse it with the instruction just emitted, fold constants, or drop
// a check that cannot fail.
//
// L below is the length of active_il when a rule looks at it; the word at
// position p is word_at(p).
#include <array>
#include <initializer_list>

#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/emit_terms.h"
#include "frontend/emitter.h"
#include "frontend/source_lines.h"
#include "runtime/platform.h"

namespace {

// ---- opcode groups ---------------------------------------------------------------------
//   X(opcode, group)
// Every opcode here is emitted by the group's generic rule: its operands in the
// order the parser pushed them, then a result temporary where the group has one.
// "_int" groups mark the result integer when all operands are known integers.
// PEEK4S and PEEK4U read 32-bit words, which need not fit the integer range even
// from an integer address, so they do not mark their result.
#define TV_EMIT_GROUPS(X)                                                                  \
    X(NOP1, opcode_only) X(NOP2, opcode_only) X(NOPWHILE, opcode_only)                     \
    X(PRIVATE_INIT_CHECK, opcode_only) X(GLOBAL_INIT_CHECK, opcode_only)                   \
    X(STARTLINE, opcode_only) X(CLEAR_SCREEN, opcode_only) X(EXIT, opcode_only)            \
    X(ENDWHILE, opcode_only) X(ELSE, opcode_only) X(ERASE_PRIVATE_NAMES, opcode_only)      \
    X(BADRETURNF, opcode_only) X(ERASE_SYMBOL, opcode_only) X(UPDATE_GLOBALS, opcode_only) \
    X(DISPLAY_VAR, opcode_only) X(CALL_BACK_RETURN, opcode_only)                           \
    X(END_PARAM_CHECK, opcode_only) X(CONTINUE, opcode_only)                               \
    X(DATE, result_only) X(TIME, result_only) X(SPACE_USED, result_only)                   \
    X(GET_KEY, result_only) X(COMMAND_LINE, result_only)                                   \
    X(CLOSE, one_operand) X(ABORT, one_operand) X(CALL, one_operand)                       \
    X(IS_AN_INTEGER, unary) X(IS_AN_ATOM, unary) X(IS_A_SEQUENCE, unary)                   \
    X(IS_AN_OBJECT, unary) X(LENGTH, unary) X(GETC, unary) X(SQRT, unary) X(SIN, unary)    \
    X(COS, unary) X(TAN, unary) X(ARCTAN, unary) X(LOG, unary) X(GETS, unary)              \
    X(GET_PIXEL, unary) X(GETENV, unary) X(ABS, unary) X(PEEK4S, unary) X(PEEK4U, unary)   \
    X(RAND, unary_int) X(PEEK, unary_int) X(NOT_BITS, unary_int) X(NOT, unary_int)         \
    X(SYSTEM, two_operands) X(PUTS, two_operands) X(PRINT, two_operands)                   \
    X(QPRINT, two_operands) X(POSITION, two_operands) X(MACHINE_PROC, two_operands)        \
    X(C_PROC, two_operands) X(PIXEL, two_operands) X(POKE, two_operands)                   \
    X(POKE4, two_operands)                                                                 \
    X(MINUS, binary) X(APPEND, binary) X(PREPEND, binary) X(COMPARE, binary)               \
    X(EQUAL, binary) X(FIND, binary) X(MATCH, binary) X(SYSTEM_EXEC, binary)               \
    X(CONCAT, binary) X(REPEAT, binary) X(MACHINE_FUNC, binary) X(C_FUNC, binary)          \
    X(OPEN, binary) X(SPRINTF, binary)                                                     \
    X(EQUALS, binary_int) X(LESS, binary_int) X(GREATER, binary_int) X(NOTEQ, binary_int)  \
    X(LESSEQ, binary_int) X(GREATEREQ, binary_int) X(AND, binary_int) X(OR, binary_int)    \
    X(XOR, binary_int) X(REMAINDER, binary_int) X(AND_BITS, binary_int)                    \
    X(OR_BITS, binary_int) X(XOR_BITS, binary_int)                                         \
    X(MEM_COPY, three_operands) X(MEM_SET, three_operands) X(PRINTF, three_operands)

enum class Group : uint8_t {
    none,
    opcode_only,     // op
    result_only,     // op t
    one_operand,     // op a
    unary,           // op a t
    unary_int,       // op a t, integer propagation
    two_operands,    // op a b
    binary,          // op a b t
    binary_int,      // op a b t, integer propagation
    three_operands,  // op a b c
};

constexpr std::array<Group, OPCODE_COUNT + 1> make_group_table() {
    std::array<Group, OPCODE_COUNT + 1> table{};
#define TV_GROUP_ENTRY(op, group) table[op] = Group::group;
    TV_EMIT_GROUPS(TV_GROUP_ENTRY)
#undef TV_GROUP_ENTRY
    return table;
}
constexpr std::array<Group, OPCODE_COUNT + 1> opcode_groups = make_group_table();

inline int32_t word_at(int32_t position) {
    return compiler.emitter.active_il[static_cast<size_t>(position) - 1];
}

// Drops the last word of active_il (a result temporary taken over or tested).
inline void drop_last_word() { compiler.emitter.active_il.pop_back(); }

// The instruction just emitted ends with s as its result word.
inline bool last_word_is(symbol_t s) {
    const std::vector<int32_t>& code = compiler.emitter.active_il;
    return !code.empty() && code.back() == s;
}

// The top N operands, in the order the parser pushed them.
template <size_t N>
std::array<symbol_t, N> pop_operands() {
    std::array<symbol_t, N> popped{};
    for (size_t k = N; k-- > 0;) popped[k] = Pop();
    return popped;
}

// The opcode word, then its operand words in order.
void write_instruction(int32_t op, std::initializer_list<symbol_t> words) {
    emit_opword(op);
    for (symbol_t w : words) emit_addr(w);
}

void emit_group(int32_t op, Group group) {
    switch (group) {
        case Group::opcode_only:
            emit_opword(op);
            compiler.emitter.result_in_temp = 0;
            break;
        case Group::result_only: {
            emit_opword(op);
            compiler.emitter.result_in_temp = 1;
            symbol_t t = NewTempSym();
            if (opcode_result_types[op] == RESULT_INTEGER) TempMarkInteger(t);
            Push(t);
            emit_addr(t);
            break;
        }
        case Group::one_operand:
            emit_opword(op);
            emit_addr(Pop());
            compiler.emitter.result_in_temp = 0;
            break;
        case Group::unary:
            finish_unary(op, false);
            break;
        case Group::unary_int:
            finish_unary(op, true);
            break;
        case Group::two_operands: {
            auto [a, b] = pop_operands<2>();
            write_instruction(op, {a, b});
            compiler.emitter.result_in_temp = 0;
            break;
        }
        case Group::binary:
            finish_binary(op, false);
            break;
        case Group::binary_int:
            finish_binary(op, true);
            break;
        case Group::three_operands: {
            auto [a, b, c] = pop_operands<3>();
            write_instruction(op, {a, b, c});
            compiler.emitter.result_in_temp = 0;
            break;
        }
        case Group::none:
            break;
    }
    compiler.emitter.last_opcode = op;
}

// Pushes a new result temporary as the instruction's last word.
symbol_t emit_result_temp() {
    symbol_t t = NewTempSym();
    Push(t);
    emit_addr(t);
    return t;
}

// ASSIGN (or ASSIGN_I) source target, written as it stands.
void write_assign(symbol_t source, symbol_t target, int32_t op = ASSIGN) {
    write_instruction(op, {source, target});
}

// A copy of s in a new temporary, for a value the code that follows must see
// unchanged.
symbol_t copy_to_temp(symbol_t s) {
    symbol_t t = NewTempSym();
    write_assign(s, t);
    return t;
}

// ---- assignment ----------------------------------------------------------------------------

void emit_assignment() {
    symbol_t src = Pop();
    symbol_t target = Pop();
    if (compiler.emitter.result_in_temp == 1 && last_word_is(src)) {
        // The previous instruction stores straight into the target.
        drop_last_word();
        int32_t recorded = compiler.emitter.last_opcode;
        if (IsKnownInteger(target)) {
            int32_t L = code_length();
            switch (compiler.emitter.last_opcode) {
                case RHS_SUBS:
                    backpatch(L - 2, RHS_SUBS_I);
                    recorded = RHS_SUBS_I;
                    break;
                case PLUS1:
                    backpatch(L - 2, PLUS1_I);
                    recorded = PLUS1_I;
                    break;
                case PLUS:
                case MINUS:
                    if (IsKnownInteger(word_at(L - 1)) && IsKnownInteger(word_at(L))) {
                        recorded = compiler.emitter.last_opcode == PLUS ? PLUS_I : MINUS_I;
                        backpatch(L - 2, recorded);
                    }
                    break;
                default:
                    if (IsKnownInteger(src)) recorded = ASSIGN_I;
                    break;
            }
        }
        emit_addr(target);
        compiler.emitter.last_opcode = recorded;
    } else {
        bool both_integer = IsKnownInteger(src) && IsKnownInteger(target);
        if (is_constant(src) && is_constant(target)) {
            // A constant declared from a constant: later folding sees its value.
            object v = entry_of(src).start_value;
            add_reference(v);
            set_start_value(target, v);
        }
        int32_t op = both_integer ? ASSIGN_I : ASSIGN;
        write_assign(src, target, op);
        compiler.emitter.last_opcode = op;
    }
    compiler.emitter.result_in_temp = 0;
}

// ---- subscripts ----------------------------------------------------------------------------

void emit_subscript() {
    auto [s, i] = pop_operands<2>();
    const symtab_entry& e = entry_of(s);
    bool sequence = surely_sequence(s) || (e.storage == STORAGE_CONSTANT && is_sequence(e.start_value));
    int32_t op = sequence ? RHS_SUBS : RHS_SUBS_CHECK;
    write_instruction(op, {s, i});
    compiler.emitter.result_in_temp = 1;
    push_limited(compiler.emitter.dollar_stack, emit_result_temp(), compiler.limits.stack_entries);
    compiler.emitter.last_opcode = op;
}

}  // namespace

// ---- calls of the program's routines -------------------------------------------------------

void emit_call(symbol_t r) {
    std::vector<symbol_t>& stack = compiler.emitter.operand_stack;
    const symtab_entry& routine = entry_of(r);
    size_t n = static_cast<size_t>(routine.arg_count);
    if (stack.size() < n) InternalErr("operand stack is empty");
    size_t base = stack.size() - n;
    compiler.emitter.result_in_temp = 0;
    // A call of the routine itself may pass its own parameters in any places:
    // the executor reads every argument before the first parameter changes.
    emit_opword(PROC);
    emit_addr(r);
    for (size_t k = base; k < stack.size(); ++k) {
        emit_addr(stack[k]);
        TempFree(stack[k]);
    }
    stack.resize(base);
    if (routine.token_kind != TK_PROC_NAME) {
        compiler.emitter.result_in_temp = 1;
        emit_result_temp();
    }
    compiler.emitter.last_opcode = PROC;
}

namespace {

// ---- the tests of if and while -------------------------------------------------------------

void emit_test(int32_t op) {
    symbol_t c = Pop();
    compiler.emitter.result_in_temp = 0;
    if (compiler.emitter.last_opcode >= LESS && compiler.emitter.last_opcode <= NOT && last_word_is(c)) {
        // The comparison itself becomes the test.
        drop_last_word();
        int32_t L = code_length();
        if (compiler.emitter.last_opcode == NOT) {
            backpatch(L - 1, NOT_IFW);
            compiler.emitter.last_opcode = NOT_IFW;
        } else {
            bool integers = IsKnownInteger(word_at(L - 1)) && IsKnownInteger(word_at(L));
            int32_t fused = compiler.emitter.last_opcode + (integers ? LESS_IFW_I - LESS : LESS_IFW - LESS);
            backpatch(L - 2, fused);
            compiler.emitter.last_opcode = fused;
        }
        return;
    }
    if (op == WHILE && integer_valued_constant(c) && integer_value_of(entry_of(c).start_value) != 0) {
        compiler.emitter.while_test_omitted = 1;
        compiler.emitter.last_opcode = op;
        return;
    }
    emit_opword(op);
    emit_addr(c);
    compiler.emitter.last_opcode = op;
}

// ---- checks against the built-in types -----------------------------------------------------

// Whether the value the instruction just emitted (ending at L) stored, after an
// assignment took it over as one of the integer forms, is surely an integer in
// range. The integer forms only say that the target is declared integer: the
// element of a sequence may be anything, and a sum of integers may overflow
// into a double. Only constant operands prove the result.
bool integer_form_result_proven(int32_t op) {
    int32_t L = code_length();
    switch (op) {
        case RHS_SUBS_I: {  // RHS_SUBS_I s i x
            symbol_t s = word_at(L - 2);
            const symtab_entry& e = entry_of(s);
            if (e.storage != STORAGE_CONSTANT || !is_sequence(e.start_value)) return false;
            const sequence_block* b = as_sequence(e.start_value);
            for (int32_t k = 1; k <= b->length; ++k)
                if (!is_integer(elements(b)[k])) return false;
            return true;
        }
        case PLUS_I:
        case MINUS_I: {  // op a b x
            symbol_t a = word_at(L - 2), b = word_at(L - 1);
            if (!integer_valued_constant(a) || !integer_valued_constant(b)) return false;
            int64_t x = integer_value_of(entry_of(a).start_value);
            int64_t y = integer_value_of(entry_of(b).start_value);
            return fits_integer(op == PLUS_I ? x + y : x - y);
        }
        case PLUS1_I: {  // PLUS1_I a 0 x
            symbol_t a = word_at(L - 2);
            if (!integer_valued_constant(a)) return false;
            return fits_integer(int64_t{integer_value_of(entry_of(a).start_value)} + 1);
        }
        default:
            return true;
    }
}

// The result type the check may rely on after last_opcode.
int32_t checked_result_type(int32_t op) {
    if (!is_opcode(op)) return RESULT_OBJECT;
    if ((op == RHS_SUBS_I || op == PLUS_I || op == MINUS_I || op == PLUS1_I) &&
        !integer_form_result_proven(op))
        return RESULT_OBJECT;
    return opcode_result_types[op];
}

bool check_cannot_fail(int32_t check) {
    if (compiler.emitter.last_opcode == -1) return false;
    if (compiler.emitter.last_opcode == ASSIGN && code_length() >= 3) {
        symbol_t s = word_at(code_length() - 1);  // the assignment's source
        const symtab_entry& e = entry_of(s);
        bool known = constant_value_known(s);
        switch (check) {
            case INTEGER_CHECK:
                return IsKnownInteger(s) != 0;
            case SEQUENCE_CHECK:
                return known && is_sequence(e.start_value);
            default:  // ATOM_CHECK
                if (is_constant(s)) return known && is_atom(e.start_value);
                return IsKnownInteger(s) != 0;
        }
    }
    int32_t type = checked_result_type(compiler.emitter.last_opcode);
    switch (check) {
        case INTEGER_CHECK:
            return type == RESULT_INTEGER;
        case SEQUENCE_CHECK:
            return type == RESULT_SEQUENCE;
        default:  // ATOM_CHECK
            return type == RESULT_INTEGER || type == RESULT_ATOM;
    }
}

}  // namespace

void emit_check(int32_t check, symbol_t variable) {
    compiler.emitter.result_in_temp = 0;
    if (!check_cannot_fail(check)) write_instruction(check, {variable});
    compiler.emitter.last_opcode = check;
}

// ---- brace lists ---------------------------------------------------------------------------

void emit_brace_list(int32_t n) {
    if (n < 0 || compiler.emitter.operand_stack.size() < static_cast<size_t>(n))
        InternalErr("operand stack is empty");
    std::vector<symbol_t> popped;
    popped.reserve(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) popped.push_back(Pop());
    compiler.emitter.last_opcode = RIGHT_BRACE_N;
    if (auto values = constant_string(popped)) {
        sequence_block* s = alloc_sequence(n);
        for (int32_t k = 0; k < n; ++k) {
            object v = (*values)[static_cast<size_t>(k)];
            add_reference(v);
            elements(s)[k + 1] = v;
        }
        Push(NewStringSym(make_sequence_word(s)));
        compiler.emitter.result_in_temp = 0;
        return;
    }
    if (n == 2) {
        emit_opword(RIGHT_BRACE_2);
    } else {
        emit_opword(RIGHT_BRACE_N);
        emit_count(n);
    }
    for (symbol_t e : popped) emit_addr(e);  // last element first
    compiler.emitter.result_in_temp = 1;
    emit_result_temp();
}

namespace {

// ---- element stores ------------------------------------------------------------------------

void emit_element_store(int32_t request) {
    auto [s, i, v] = pop_operands<3>();
    int32_t op = request;
    int32_t recorded = request;
    if (request == ASSIGN_SUBS) {
        if (compiler.emitter.last_opcode != LHS_SUBS && !surely_sequence(s)) op = ASSIGN_SUBS_CHECK;
        if (op != ASSIGN_SUBS_CHECK && IsKnownInteger(v)) op = ASSIGN_SUBS_I;
        recorded = op;
    } else if (request == ASSIGN_SUBS2) {
        op = ASSIGN_SUBS;
    }
    write_instruction(op, {s, i, v});
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = recorded;
}

// ---- the levels of a multi-subscript target ------------------------------------------------

void emit_target_level(int32_t op) {
    auto [s, i] = pop_operands<2>();
    write_instruction(op, {s, i});
    if (op == LHS_SUBS) {
        TempHold(s);  // the previous level's path stays in use
        emit_addr(compiler.emitter.element_copy_temp);
        Push(compiler.emitter.element_copy_temp);
        emit_addr(0);
    } else {
        compiler.emitter.element_copy_temp = NewTempSym();
        emit_addr(compiler.emitter.element_copy_temp);
        Push(compiler.emitter.element_copy_temp);
        compiler.emitter.element_target_temp = NewTempSym();
        emit_addr(compiler.emitter.element_target_temp);
    }
    push_limited(compiler.emitter.dollar_stack, compiler.emitter.element_copy_temp, compiler.limits.stack_entries);
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = op;
}

// ---- negation ------------------------------------------------------------------------------

void emit_negation() {
    symbol_t a = Pop();
    const symtab_entry& e = entry_of(a);
    compiler.emitter.last_opcode = UMINUS;
    if (integer_valued_constant(a)) {
        int32_t v = integer_value_of(e.start_value);
        Push(v == MIN_INTEGER_WORD ? NewDoubleSym(-static_cast<double>(v)) : NewIntSym(-v));
        return;  // result_in_temp keeps its value
    }
    if (constant_value_known(a) && is_double(e.start_value)) {
        Push(NewDoubleSym(-double_value(e.start_value)));
        return;
    }
    Push(a);
    finish_unary(UMINUS, false);
}

// ---- routine and variable ids --------------------------------------------------------------

void emit_name_lookup(int32_t op) {
    symbol_t a = Pop();
    emit_opword(op);
    emit_addr(compiler.symbols.current_routine);
    emit_count(compiler.symbols.symbol_table.size());  // the symbols that exist at the call
    emit_addr(a);
    emit_addr(compiler.source.active_file);
    compiler.emitter.result_in_temp = 1;
    TempMarkInteger(emit_result_temp());
    compiler.emitter.last_opcode = op;
}

// ---- short-circuit conditions --------------------------------------------------------------

void emit_sc1(int32_t op) {
    write_instruction(op, {Pop()});
    emit_result_temp();
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = op;
}

void emit_sc2_null() {
    symbol_t x = Pop();
    TempHold(x);
    Pop();  // the SC1 temporary
    Push(x);
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = SC2_NULL;
}

void emit_sc2(int32_t op) {
    symbol_t x = Pop();
    symbol_t y = Pop();  // the SC1 temporary receives the result
    TempHold(y);
    write_instruction(op, {x, y});
    TempMarkInteger(y);
    Push(y);
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = op;
}

// ---- arithmetic with the constants 1 and 2 -------------------------------------------------

// op x 0 t, the instructions with one operand and a filler word.
void emit_with_filler(int32_t op, symbol_t x) {
    write_instruction(op, {x, 0});
    finish_result(op, x, 0, false);
    compiler.emitter.last_opcode = op;
}

// op x x t: x + x for x * 2, x * x for power(x, 2).
void emit_doubled(int32_t op, symbol_t x) {
    write_instruction(op, {x, x});
    finish_result(op, x, x, false);
    compiler.emitter.last_opcode = op;
}

void emit_binary_plain(int32_t op, symbol_t a, symbol_t b) {
    Push(a);
    Push(b);
    finish_binary(op, false);
    compiler.emitter.last_opcode = op;
}

void emit_plus() {
    auto [a, b] = pop_operands<2>();
    if (is_the_constant(b, 1))
        emit_with_filler(PLUS1, a);
    else if (is_the_constant(a, 1))
        emit_with_filler(PLUS1, b);
    else
        emit_binary_plain(PLUS, a, b);
}

void emit_multiply() {
    auto [a, b] = pop_operands<2>();
    if (is_the_constant(b, 2))
        emit_doubled(PLUS, a);
    else if (is_the_constant(a, 2))
        emit_doubled(PLUS, b);
    else
        emit_binary_plain(MULTIPLY, a, b);
}

void emit_divide() {
    auto [a, b] = pop_operands<2>();
    if (is_the_constant(b, 2))
        emit_with_filler(DIV2, a);
    else
        emit_binary_plain(DIVIDE, a, b);
}

void emit_floor() {
    int32_t L = code_length();
    const int32_t last = compiler.emitter.last_opcode;
    if ((last == DIVIDE || last == DIV2) && last_word_is(TopOperand())) {
        // The division's result temporary becomes floor's result.
        compiler.emitter.result_in_temp = 1;
        if (last == DIVIDE) {
            backpatch(L - 3, FLOOR_DIV);
            compiler.emitter.last_opcode = FLOOR_DIV;
        } else {
            backpatch(L - 3, FLOOR_DIV2);
            compiler.emitter.last_opcode = FLOOR_DIV2;
            if (IsKnownInteger(word_at(L - 2))) TempMarkInteger(TopOperand());
        }
        return;
    }
    finish_unary(FLOOR, true);
    compiler.emitter.last_opcode = FLOOR;
}

void emit_power() {
    auto [a, b] = pop_operands<2>();
    if (is_the_constant(b, 2))
        emit_doubled(MULTIPLY, a);
    else
        emit_binary_plain(POWER, a, b);
}

// ---- slices --------------------------------------------------------------------------------

void emit_slice() {
    auto [s, lo, hi] = pop_operands<3>();
    write_instruction(RHS_SLICE, {s, lo, hi});
    compiler.emitter.result_in_temp = 1;
    emit_result_temp();
    compiler.emitter.last_opcode = RHS_SLICE;
}

}  // namespace

// ---- concatenation chains -----------------------------------------------------------------

void emit_concat_chain(int32_t n) {
    if (n < 0 || compiler.emitter.operand_stack.size() < static_cast<size_t>(n))
        InternalErr("operand stack is empty");
    emit_opword(CONCAT_N);
    emit_count(n);
    for (int32_t k = 0; k < n; ++k) emit_addr(Pop());  // last operand first
    compiler.emitter.result_in_temp = 1;
    emit_result_temp();
    compiler.emitter.last_opcode = CONCAT_N;
}

namespace {

// ---- for loops -----------------------------------------------------------------------------

// A limit or increment held in a variable that the body could assign is read
// from a copy, so the loop runs to the value the for statement saw.
symbol_t loop_bound(symbol_t s) {
    const symtab_entry& e = entry_of(s);
    if (e.storage == STORAGE_VARIABLE && e.scope != SCOPE_ROUTINE_LOOP && e.scope != SCOPE_TOPLEVEL_LOOP)
        return copy_to_temp(s);
    return s;
}

}  // namespace

void emit_for(symbol_t loop_var) {
    symbol_t inc = Pop();
    TempHold(inc);
    bool inc_integer = IsKnownInteger(inc);
    inc = loop_bound(inc);
    symbol_t lim = Pop();
    TempHold(lim);
    bool lim_integer = IsKnownInteger(lim);
    lim = loop_bound(lim);
    symbol_t init = Pop();
    int32_t op = FOR;
    if (IsKnownInteger(init) && inc_integer && lim_integer) {
        entry_of(loop_var).declared_type = compiler.symbols.integer_type_sym;
        op = FOR_I;
    }
    write_instruction(op, {inc, lim, init, compiler.symbols.current_routine});
    Push(lim);  // both stay until the loop's end instruction
    Push(inc);
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = op;
}

void emit_end_for(int32_t op, symbol_t loop_var, int32_t loop_top) {
    auto [lim, inc] = pop_operands<2>();
    write_instruction(op, {loop_top, lim, loop_var, inc});
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = op;
}

namespace {

// ---- slice stores, and the fetches of operator assignments ---------------------------------

// s[i] op= v: fetch the element into t; the operation combines t and v next.
void emit_fetch_element(int32_t op) {
    auto [s, i, v] = pop_operands<3>();
    for (symbol_t held : {v, i, s}) TempHold(held);
    write_instruction(op, {s, i});
    symbol_t t = NewTempSym();
    emit_addr(t);
    Push(s);
    Push(i);
    Push(t);
    Push(v);
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = op;
}

void emit_slice_store(int32_t op) {
    auto [s, lo, hi, v] = pop_operands<4>();
    write_instruction(op, {s, lo, hi, v});
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = op;
}

void emit_fetch_slice(int32_t op) {
    auto [s, lo, hi, v] = pop_operands<4>();
    for (symbol_t held : {v, hi, lo, s}) TempHold(held);
    write_instruction(op, {s, lo, hi});
    symbol_t t = NewTempSym();
    emit_addr(t);
    Push(s);
    Push(lo);
    Push(hi);
    Push(t);
    Push(v);
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = op;
}

// ---- calls by routine id -------------------------------------------------------------------

void emit_call_by_id(int32_t op) {
    auto [a, b] = pop_operands<2>();
    write_instruction(op, {a, b});
    compiler.emitter.result_in_temp = 0;
    if (op == CALL_FUNC) {
        compiler.emitter.result_in_temp = 1;
        emit_result_temp();
    }
    compiler.emitter.last_opcode = op;
}

// ---- returns -------------------------------------------------------------------------------

void emit_return(int32_t op) {
    emit_opword(op);
    if (op != RETURNT) emit_addr(compiler.symbols.current_routine);
    if (op == RETURNF) emit_addr(Pop());
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = op;
}

// ---- checks against user types -------------------------------------------------------------

void emit_type_routine_check() {
    emit_opword(TYPE_CHECK);
    Pop();  // the result of the type routine's call just before
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = TYPE_CHECK;
}

// ---- '$', the length of the sequence being subscripted -------------------------------------

void emit_dollar() {
    if (compiler.emitter.dollar_stack.empty()) InternalErr("'$' with no sequence being subscripted");
    const bool in_target = compiler.emitter.in_target_subscripts == 1;
    int32_t op = in_target && compiler.emitter.dollar_stack.size() == 1 ? PLENGTH : LENGTH;
    emit_opword(op);
    emit_addr(compiler.emitter.dollar_stack.back());
    TempMarkInteger(emit_result_temp());
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = DOLLAR_REQUEST;
}

// ---- platform() ----------------------------------------------------------------------------

void emit_platform() {
    int32_t p = on_unix ? 3 : on_dos ? 1 : 2;
    Push(NewIntSym(p));
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = PLATFORM;
}

// ---- profile() and trace() -----------------------------------------------------------------

void emit_profile_or_trace(int32_t op) {
    symbol_t a = Pop();
    if (op == PROFILE || compiler.options.with_trace) write_instruction(op, {a});
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = op;
}

// ---- variables by id, and version() --------------------------------------------------------

void emit_variable_access(int32_t op) {
    if (op == SET_VAR) {
        auto [a, b] = pop_operands<2>();
        write_instruction(op, {a, b});
        compiler.emitter.result_in_temp = 0;
    } else {
        symbol_t a = op == GET_VAR ? Pop() : 0;
        emit_opword(op);
        if (op == GET_VAR) emit_addr(a);
        compiler.emitter.result_in_temp = 1;
        emit_result_temp();
    }
    compiler.emitter.last_opcode = op;
}

}  // namespace

void emit_op(int32_t request) {
    switch (request) {
        case ASSIGN: return emit_assignment();
        case RHS_SUBS: return emit_subscript();
        case IF:
        case WHILE: return emit_test(request);
        case ASSIGN_SUBS:
        case ASSIGN_SUBS2:
        case PASSIGN_SUBS: return emit_element_store(request);
        case LHS_SUBS:
        case LHS_SUBS1:
        case LHS_SUBS1_COPY: return emit_target_level(request);
        case UMINUS: return emit_negation();
        case ROUTINE_ID:
        case VARIABLE_ID: return emit_name_lookup(request);
        case SC1_AND:
        case SC1_OR: return emit_sc1(request);
        case PLUS: return emit_plus();
        case MULTIPLY: return emit_multiply();
        case DIVIDE: return emit_divide();
        case FLOOR: return emit_floor();
        case POWER: return emit_power();
        case SC2_NULL: return emit_sc2_null();
        case SC2_AND:
        case SC2_OR: return emit_sc2(request);
        case RHS_SLICE: return emit_slice();
        case ASSIGN_OP_SUBS:
        case PASSIGN_OP_SUBS: return emit_fetch_element(request);
        case ASSIGN_SLICE:
        case PASSIGN_SLICE: return emit_slice_store(request);
        case ASSIGN_OP_SLICE:
        case PASSIGN_OP_SLICE: return emit_fetch_slice(request);
        case CALL_PROC:
        case CALL_FUNC: return emit_call_by_id(request);
        case RETURNP:
        case RETURNF:
        case RETURNT: return emit_return(request);
        case TYPE_CHECK: return emit_type_routine_check();
        case DOLLAR_REQUEST: return emit_dollar();
        case PLATFORM: return emit_platform();
        case PROFILE:
        case TRACE: return emit_profile_or_trace(request);
        case GET_VAR:
        case SET_VAR:
        case VERSION: return emit_variable_access(request);
        default: break;
    }
    if (is_opcode(request) && opcode_groups[request] != Group::none)
        return emit_group(request, opcode_groups[request]);
    InternalErr(format_message("unknown opcode: %d", request));
}

void emit_assign_op(int32_t kind) {
    switch (kind) {
        case TK_PLUS_ASSIGN: return emit_op(PLUS);
        case TK_MINUS_ASSIGN: return emit_op(MINUS);
        case TK_TIMES_ASSIGN: return emit_op(MULTIPLY);
        case TK_DIVIDE_ASSIGN: return emit_op(DIVIDE);
        case TK_CONCAT_ASSIGN: return emit_op(CONCAT);
        default: return;
    }
}

void emit_copy(symbol_t source, symbol_t target) {
    write_assign(source, target);
    compiler.emitter.result_in_temp = 0;
    compiler.emitter.last_opcode = ASSIGN;
}
