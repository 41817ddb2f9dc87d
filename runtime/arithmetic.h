// The arithmetic operation table and the drivers that apply it.
//
// Every arithmetic, comparison, logical, bitwise and mathematical operator that
// meets an operand other than a small integer is carried out here. The table is
// indexed by IL opcode; each row holds a routine for two integers and a routine
// for two doubles. The drivers apply a row to atoms, or element by element to
// sequences of any nesting (an atom is broadcast through every level).
//
// Conventions of the routines:
//   - an integer routine takes the integer values, a double routine the
//     addresses of the double values; one-operand routines ignore the second;
//   - every result is a new value with one count; operands are never dropped;
//   - integer results outside -1073741824..1073741823 become doubles;
//   - a double routine that gives a number always gives a double (never
//     narrowed); comparisons and logical operators give the integer 1 or 0;
//   - every failure is fatal through fatal_runtime_error and does not return.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/allocator.h"
#include "runtime/object.h"

using integer_routine = object (*)(int32_t a, int32_t b);
using double_routine = object (*)(const double* a, const double* b);

struct arith_row {
    integer_routine integer;
    double_routine real;
};

// The rows that carry routines: X(opcode, integer routine, double routine).
// Every other opcode below ARITH_ROW_COUNT has the filler row.
#define TV_ARITH_ROWS(X)                                   \
    X(LESS, less_int, less_double)                         \
    X(GREATEREQ, greatereq_int, greatereq_double)          \
    X(EQUALS, equals_int, equals_double)                   \
    X(NOTEQ, noteq_int, noteq_double)                      \
    X(LESSEQ, lesseq_int, lesseq_double)                   \
    X(GREATER, greater_int, greater_double)                \
    X(NOT, not_int, not_double)                            \
    X(AND, and_int, and_double)                            \
    X(OR, or_int, or_double)                               \
    X(MINUS, minus_int, minus_double)                      \
    X(PLUS, plus_int, plus_double)                         \
    X(UMINUS, uminus_int, uminus_double)                   \
    X(MULTIPLY, multiply_int, multiply_double)             \
    X(DIVIDE, divide_int, divide_double)                   \
    X(OR_BITS, or_bits_int, or_bits_double)                \
    X(XOR_BITS, xor_bits_int, xor_bits_double)             \
    X(SQRT, sqrt_int, sqrt_double)                         \
    X(NOT_BITS, not_bits_int, not_bits_double)             \
    X(AND_BITS, and_bits_int, and_bits_double)             \
    X(RAND, rand_int, rand_double)                         \
    X(REMAINDER, remainder_int, remainder_double)          \
    X(POWER, power_int, power_double)                      \
    X(ARCTAN, arctan_int, arctan_double)                   \
    X(LOG, log_int, log_double)                            \
    X(SIN, sin_int, sin_double)                            \
    X(COS, cos_int, cos_double)                            \
    X(TAN, tan_int, tan_double)                            \
    X(FLOOR, floor_int, floor_double)                      \
    X(XOR, xor_int, xor_double)

#define TV_DECLARE_ARITH_ROUTINES(opcode, int_routine, double_routine_name) \
    object int_routine(int32_t a, int32_t b);                               \
    object double_routine_name(const double* a, const double* b);
TV_ARITH_ROWS(TV_DECLARE_ARITH_ROUTINES)
#undef TV_DECLARE_ARITH_ROUTINES

// The routines of the filler rows: NIL_WORD, which is never a value.
object no_value_operation(int32_t a, int32_t b);
object no_value_operation(const double* a, const double* b);

// floor(a / b) for the opcode that has no row of its own: the DIVIDE routine
// followed by the FLOOR routine, fused (the zero check and message are DIVIDE's).
object floor_divide_int(int32_t a, int32_t b);
object floor_divide_double(const double* a, const double* b);

// The operation table proper: opcodes 0..168, the filler row where an opcode
// has no arithmetic meaning. Constant data.
constexpr int ARITH_ROW_COUNT = 169;
extern const std::array<arith_row, ARITH_ROW_COUNT> arith_routine_table;

// What the drivers use, derived from the table for every opcode word 0..174:
// PLUS_I and MINUS_I take the PLUS and MINUS rows, FLOOR_DIV the fused
// floor-divide routines; everything else is its table row or the filler.
constexpr int OPERATION_ROW_COUNT = 175;
extern const std::array<arith_row, OPERATION_ROW_COUNT> operation_rows;

// The row the drivers apply for an opcode (the filler row for any word outside
// the opcodes).
inline const arith_row& operation_row(int32_t opcode) {
    return operation_rows[static_cast<uint32_t>(opcode) < OPERATION_ROW_COUNT ? opcode : 0];
}
inline bool has_operation(int32_t opcode) {
    return operation_row(opcode).integer != static_cast<integer_routine>(no_value_operation);
}

// ---- drivers -----------------------------------------------------------------------
// Two atoms: the integer routine when both are integers, else the double
// routine of both as doubles. (The executor's comparisons and branches.)
inline object apply_binary_to_atoms(int32_t opcode, object a, object b) {
    const arith_row& row = operation_row(opcode);
    if (is_integer(a) && is_integer(b)) return row.integer(a, b);
    double x = atom_value(a), y = atom_value(b);
    return row.real(&x, &y);
}

// Any two objects: atoms as above; two sequences pairwise (their lengths must
// be equal: "sequence lengths are not the same (%ld != %ld)"); a sequence and
// an atom with the atom against every element at every level. For an opcode
// without an operation the result is NIL_WORD (nothing is built).
object apply_binary_operation(int32_t opcode, object a, object b);

// One object: a double to the double routine, an integer to the integer
// routine, a sequence element by element into a new sequence.
object apply_unary_operation(int32_t opcode, object x);

// floor(a / b) on any objects: the DIVIDE row, then FLOOR on its result (the
// same as apply_binary_operation with FLOOR_DIV). The division-by-two forms
// are apply_binary_operation(DIVIDE, a, 2) and floor_divide_operation(a, 2).
object floor_divide_operation(object a, object b);

// ---- helpers shared with the rest of the run-time ------------------------------------
// A new double with one count, built inline from the double free list.
inline object fresh_double(double d) {
    void* c = pop_double_cell();
    if (!c) return box_double(d);
    double_cell* cell = static_cast<double_cell*>(c);
    cell->value = d;
    cell->ref_count = 1;
    return make_double_word(cell);
}

struct quotient_remainder {
    int32_t quotient;   // truncated toward zero
    int32_t remainder;  // with the sign of the dividend
};
// Truncating division of 32-bit integers (-2147483648 / -1 wraps to itself,
// remainder 0). A divisor 0 is fatal "attempt to divide by 0".
quotient_remainder divide_with_remainder(int32_t a, int32_t b);
