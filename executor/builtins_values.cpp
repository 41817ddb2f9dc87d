// The built-ins that compute values: append, prepend, &, repeat, equal,
// compare, find, match, date, time, command_line, getenv, version, position,
// trace, and the instructions that only step over themselves.
//
// Each handler reads its operands from symbol_values, hands them to one
// run-time operation (which makes the argument checks and reports their
// failures through the library's fatal path) and stores the result into its
// target. All operands are read before the target is written: the target may
// be one of them.
#include <cstdint>
#include <vector>

#include "executor/handlers.h"
#include "executor/state.h"
#include "executor/trace_file.h"
#include "runtime/platform.h"
#include "runtime/sequence_ops.h"
#include "runtime/startup.h"
#include "runtime/system_services.h"

namespace {

// The place of the symbol named by word k of the running instruction.
inline object* operand_place(const int32_t* ip, int k) { return &symbol_values[ip[k]]; }
inline object operand(const int32_t* ip, int k) { return symbol_values[ip[k]]; }

// The saved command line holds the interpreter's path twice, then the program
// file and its arguments. A program sees {interpreter, program file, args...};
// with no more than the two paths (started from the prompt) the list is kept
// as it is.
object program_command_line() {
    object saved = command_line_value();
    const sequence_block* s = as_sequence(saved);
    if (s->length <= 2) return saved;
    sequence_block* r = alloc_sequence(s->length - 1);
    const object* from = elements(s);
    object* to = elements(r);
    to[1] = from[1];
    add_reference(to[1]);
    for (int32_t i = 3; i <= s->length; ++i) {
        to[i - 1] = from[i];
        add_reference(to[i - 1]);
    }
    drop_reference(saved);
    return make_sequence_word(r);
}

}  // namespace

// ---- sequences ---------------------------------------------------------------------------

// APPEND a, b, target: a copy of sequence a with b as its last element. An
// atom a is refused by the run-time ("first argument of append() must be a
// sequence").
void opAPPEND() {
    const int32_t* ip = current_instruction();
    object a = operand(ip, 1), b = operand(ip, 2);
    add_reference(b);  // the new element's own count
    append_object(operand_place(ip, 3), a, b);
    code_pos += 4;
}

// PREPEND a, b, target: b before the first element of sequence a.
void opPREPEND() {
    const int32_t* ip = current_instruction();
    object a = operand(ip, 1), b = operand(ip, 2);
    add_reference(b);
    prepend_object(operand_place(ip, 3), a, b);
    code_pos += 4;
}

// CONCAT a, b, target: a & b. A sequence and an atom append or prepend the
// atom, two sequences join, two atoms make the pair {a, b}.
void opCONCAT() {
    const int32_t* ip = current_instruction();
    concat_objects(operand_place(ip, 3), operand(ip, 1), operand(ip, 2));
    code_pos += 4;
}

// CONCAT_N n, operand n, ..., operand 1, target: operand 1 & ... & operand n in
// one new block. The operands stand last first, which is the order
// concat_many takes them in (it fills the result from the array's last entry).
void opCONCAT_N() {
    const int32_t* ip = current_instruction();
    const int32_t n = ip[1];
    constexpr int32_t ON_STACK = 16;
    object small[ON_STACK];
    std::vector<object> large;
    object* operands = small;
    if (n > ON_STACK) {
        large.resize(static_cast<size_t>(n));
        operands = large.data();
    }
    for (int32_t i = 0; i < n; ++i) operands[i] = symbol_values[ip[2 + i]];
    concat_many(&symbol_values[ip[2 + n]], operands, n);
    code_pos += n + 3;
}

// REPEAT a, b, target: b copies of a (the run-time checks the count).
void opREPEAT() {
    const int32_t* ip = current_instruction();
    object r = repeat_object(operand(ip, 1), operand(ip, 2));
    store_symbol(ip[3], r);
    code_pos += 4;
}

// ---- comparison and search -----------------------------------------------------------------

// EQUAL a, b, target: 1 when a and b are the same object (whole values, never
// element by element).
void opEQUAL() {
    const int32_t* ip = current_instruction();
    object a = operand(ip, 1), b = operand(ip, 2);
    object equal = a == b ? 1 : (is_integer(a) && is_integer(b)) ? 0 : compare_objects_general(a, b) == 0;
    store_symbol(ip[3], equal);
    code_pos += 4;
}

// COMPARE a, b, target: -1, 0 or 1 in the total order of all values.
void opCOMPARE() {
    const int32_t* ip = current_instruction();
    store_symbol(ip[3], compare_objects(operand(ip, 1), operand(ip, 2)));
    code_pos += 4;
}

// FIND a, b, target: the index of the first element of sequence b equal to a, or 0.
void opFIND() {
    const int32_t* ip = current_instruction();
    store_symbol(ip[3], find_in_sequence(operand(ip, 1), operand(ip, 2)));
    code_pos += 4;
}

// MATCH a, b, target: the first position of the run a in sequence b, or 0.
void opMATCH() {
    const int32_t* ip = current_instruction();
    store_symbol(ip[3], match_in_sequence(operand(ip, 1), operand(ip, 2)));
    code_pos += 4;
}

// ---- time, command line, environment, version ----------------------------------------------

// DATE target: {year - 1900, month, day, hour, minute, second, weekday, day of year}.
void opDATE() {
    store_symbol(code_word(code_pos + 1), current_date());
    code_pos += 2;
}

// TIME target: seconds since the start, always a double (also when whole).
void opTIME() {
    store_symbol(code_word(code_pos + 1), box_double(elapsed_time()));
    code_pos += 2;
}

// COMMAND_LINE target.
void opCOMMAND_LINE() {
    store_symbol(code_word(code_pos + 1), program_command_line());
    code_pos += 2;
}

// GETENV a, target: the variable's value as a string, or -1 when it is not set.
void opGETENV() {
    const int32_t* ip = current_instruction();
    store_symbol(ip[2], read_environment(operand(ip, 1)));
    code_pos += 3;
}

// VERSION target: {1, platform, major, minor, 3, label}.
void opVERSION() {
    sequence_block* v = alloc_sequence(6);
    object* e = elements(v);
    e[1] = 1;
    e[2] = platform_number();
    e[3] = 2;
    e[4] = 5;
    e[5] = 3;
    e[6] = sequence_from_text(version_label);
    store_symbol(code_word(code_pos + 1), make_sequence_word(v));
    code_pos += 2;
}

// ---- screen and tracing -----------------------------------------------------------------------

// POSITION a, b: the text cursor to line a, column b (range-checked by the run-time).
void opPOSITION() {
    const int32_t* ip = current_instruction();
    move_cursor(operand(ip, 1), operand(ip, 2));
    code_pos += 3;
}

// TRACE a: the trace mode that STARTLINE reads, a truncated toward zero. A
// sequence is refused ("an integer was expected, not a sequence").
void opTRACE() {
    trace_mode = to_integer(operand_value(code_pos + 1));
    code_pos += 2;
}

// ---- instructions without an effect -------------------------------------------------------------

// PROFILE, DISPLAY_VAR, ERASE_PRIVATE_NAMES, ERASE_SYMBOL: one word, not read.
// profile() is accepted and changes nothing.
void opPROFILE() { code_pos += 2; }

// UPDATE_GLOBALS: no words.
void opUPDATE_GLOBALS() { code_pos += 1; }

// NOP2 and the opcodes the front end never writes that share it: one word.
void opNOP2() { code_pos += 2; }

// SPACE_USED target: no built-in compiles to it; the target is not written.
void opSPACE_USED() { code_pos += 2; }
