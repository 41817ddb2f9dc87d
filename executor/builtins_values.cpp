// The built-ins that compute values: append, prepend, &, repeat, equal,
// find, match, date, time, command_line, getenv, version, position,
// trace, and the instructions that only step over themselves.
//
// Each handler reads its operands from symbol_values, hands them to one
// run-time operation (which makes the argument checks and reports their
// failures through the library's fatal path) and stores the result into its
// target. All operands are read before the target is written: the target may
// be one of them.
#include <cstdint>
#include <vector>

#include "executor/handler_support.h"
#include "executor/handlers.h"
#include "executor/trace_file.h"
#include "runtime/platform.h"
#include "runtime/sequence_ops.h"
#include "runtime/startup.h"
#include "runtime/system_services.h"

namespace {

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
    const int32_t* ip = here();
    object a = operand(ip, 1), b = operand(ip, 2);
    add_reference(b);  // the new element's own count
    append_object(operand_place(ip, 3), a, b);
    go_on_at(after<APPEND>(ip));
}

// PREPEND a, b, target: b before the first element of sequence a.
void opPREPEND() {
    const int32_t* ip = here();
    object a = operand(ip, 1), b = operand(ip, 2);
    add_reference(b);
    prepend_object(operand_place(ip, 3), a, b);
    go_on_at(after<PREPEND>(ip));
}

// CONCAT a, b, target: a & b. A sequence and an atom append or prepend the
// atom, two sequences join, two atoms make the pair {a, b}.
void opCONCAT() {
    const int32_t* ip = here();
    concat_objects(operand_place(ip, 3), operand(ip, 1), operand(ip, 2));
    go_on_at(after<CONCAT>(ip));
}

// CONCAT_N n, operand n, ..., operand 1, target: operand 1 & ... & operand n in
// one new block. The operands stand last first, which is the order
// concat_many takes them in (it fills the result from the array's last entry).
void opCONCAT_N() {
    const int32_t* ip = here();
    const int32_t n = ip[1];
    constexpr int32_t ON_STACK = 16;
    object small[ON_STACK];
    std::vector<object> large;
    object* operands = small;
    if (n > ON_STACK) {
        large.resize(static_cast<size_t>(n));
        operands = large.data();
    }
    for (int32_t i = 0; i < n; ++i) operands[i] = operand(ip, 2 + i);
    concat_many(operand_place(ip, 2 + n), operands, n);
    go_on_at(after<CONCAT_N>(ip));
}

// REPEAT a, b, target: b copies of a (the run-time checks the count).
void opREPEAT() {
    const int32_t* ip = here();
    object r = repeat_object(operand(ip, 1), operand(ip, 2));
    store_symbol(ip[3], r);
    go_on_at(after<REPEAT>(ip));
}

// ---- comparison and search -----------------------------------------------------------------

// EQUAL a, b, target: 1 when a and b are the same object (whole values, never
// element by element).
void opEQUAL() {
    const int32_t* ip = here();
    object a = operand(ip, 1), b = operand(ip, 2);
    object equal = a == b ? 1 : (is_integer(a) && is_integer(b)) ? 0 : compare_objects_general(a, b) == 0;
    store_symbol(ip[3], equal);
    go_on_at(after<EQUAL>(ip));
}

// FIND a, b, target: the index of the first element of sequence b equal to a, or 0.
void opFIND() {
    const int32_t* ip = here();
    store_symbol(ip[3], find_in_sequence(operand(ip, 1), operand(ip, 2)));
    go_on_at(after<FIND>(ip));
}

// MATCH a, b, target: the first position of the run a in sequence b, or 0.
void opMATCH() {
    const int32_t* ip = here();
    store_symbol(ip[3], match_in_sequence(operand(ip, 1), operand(ip, 2)));
    go_on_at(after<MATCH>(ip));
}

// ---- time, command line, environment, version ----------------------------------------------

// DATE target: {year - 1900, month, day, hour, minute, second, weekday, day of year}.
void opDATE() {
    const int32_t* ip = here();
    store_symbol(ip[1], current_date());
    go_on_at(after<DATE>(ip));
}

// TIME target: seconds since the start, always a double (also when whole).
void opTIME() {
    const int32_t* ip = here();
    store_symbol(ip[1], box_double(elapsed_time()));
    go_on_at(after<TIME>(ip));
}

// COMMAND_LINE target.
void opCOMMAND_LINE() {
    const int32_t* ip = here();
    store_symbol(ip[1], program_command_line());
    go_on_at(after<COMMAND_LINE>(ip));
}

// GETENV a, target: the variable's value as a string, or -1 when it is not set.
void opGETENV() {
    const int32_t* ip = here();
    store_symbol(ip[2], read_environment(operand(ip, 1)));
    go_on_at(after<GETENV>(ip));
}

// VERSION target: {1, platform, major, minor, 3, label}.
void opVERSION() {
    const int32_t* ip = here();
    sequence_block* v = alloc_sequence(6);
    object* e = elements(v);
    e[1] = 1;
    e[2] = platform_number();
    e[3] = 2;
    e[4] = 5;
    e[5] = 3;
    e[6] = sequence_from_text(version_label);
    store_symbol(ip[1], make_sequence_word(v));
    go_on_at(after<VERSION>(ip));
}

// ---- screen and tracing -----------------------------------------------------------------------

// POSITION a, b: the text cursor to line a, column b (range-checked by the run-time).
void opPOSITION() {
    const int32_t* ip = here();
    move_cursor(operand(ip, 1), operand(ip, 2));
    go_on_at(after<POSITION>(ip));
}

// TRACE a: the trace mode that STARTLINE reads, a truncated toward zero. A
// sequence is refused ("an integer was expected, not a sequence").
void opTRACE() {
    const int32_t* ip = here();
    executor.trace_mode = to_integer(operand(ip, 1));
    go_on_at(after<TRACE>(ip));
}

// ---- instructions without an effect -------------------------------------------------------------

// PROFILE, DISPLAY_VAR, ERASE_PRIVATE_NAMES, ERASE_SYMBOL: one word, not read.
// profile() is accepted and changes nothing.
void opPROFILE() { go_on_at(after<PROFILE>(here())); }

// UPDATE_GLOBALS: no words.
void opUPDATE_GLOBALS() { go_on_at(after<UPDATE_GLOBALS>(here())); }

// NOP2 and the opcodes the front end never writes that share it: one word.
void opNOP2() { go_on_at(after<NOP2>(here())); }

// SPACE_USED target: no built-in compiles to it; the target is not written.
void opSPACE_USED() { go_on_at(after<SPACE_USED>(here())); }
