// The operation table and its routines for the operators: comparisons, logic,
// sums, products, quotients and bit operations. The mathematical functions are
// in math_functions.cpp, rand in random.cpp.
//
// Integer routines compute in 64 bits, so no intermediate can overflow; a
// result outside the integer range becomes a double of the exact value.
#include "runtime/arithmetic.h"

#include <cmath>

#include "driver/tables/opcode_table.h"
#include "runtime/fatal.h"

namespace {

constexpr const char* DIVIDE_BY_ZERO = "attempt to divide by 0";
constexpr const char* REMAINDER_BY_ZERO = "can't get remainder of a number divided by 0";
constexpr const char* BITS_TOO_WIDE = "bitwise operations are limited to 32-bit numbers";

inline object truth(bool b) { return b ? 1 : 0; }

// An exact quotient is an integer (or its double when it leaves the range);
// any other quotient is the double a / b.
inline object integer_quotient(int32_t a, int32_t b) {
    int64_t wide_a = a, wide_b = b;
    if (wide_a % wide_b == 0) return make_int_or_double(wide_a / wide_b);
    return box_double(static_cast<double>(a) / static_cast<double>(b));
}

// The bit operations on doubles: both values within -2147483648.0 .. 4294967295.0
// (NaN is not), each truncated toward zero and reduced to its low 32 bits.
inline bool fits_32_bits(double x) { return x >= -2147483648.0 && x <= 4294967295.0; }

inline uint32_t low_32_bits(double x) { return static_cast<uint32_t>(double_to_int64(x)); }

void check_bit_operands(double a, double b) {
    if (!fits_32_bits(a) || !fits_32_bits(b)) fatal_runtime_error(BITS_TOO_WIDE);
}

// The 32-bit result read as signed: an integer when it fits the range, else a
// double of the signed value.
inline object bits_result(uint32_t bits) {
    int32_t v = static_cast<int32_t>(bits);
    return fits_integer(v) ? v : box_double(v);
}

inline bool in_range(int32_t x, int32_t low, int32_t high) { return x >= low && x <= high; }

// A product that surely stays within the integer range, judged by the sizes of
// the factors alone: 16 bits by 15, or 8 bits by 23.
inline bool small_product(int32_t a, int32_t b) {
    return (in_range(a, -32768, 32767) && in_range(b, -16383, 16383)) ||
           (in_range(b, -32768, 32767) && in_range(a, -16383, 16383)) ||
           (in_range(a, -128, 127) && in_range(b, -4194303, 4194303)) ||
           (in_range(b, -128, 127) && in_range(a, -4194303, 4194303));
}

}  // namespace

// ---- comparisons and logic --------------------------------------------------------

object less_int(int32_t a, int32_t b) { return truth(a < b); }
object greatereq_int(int32_t a, int32_t b) { return truth(a >= b); }
object equals_int(int32_t a, int32_t b) { return truth(a == b); }
object noteq_int(int32_t a, int32_t b) { return truth(a != b); }
object lesseq_int(int32_t a, int32_t b) { return truth(a <= b); }
object greater_int(int32_t a, int32_t b) { return truth(a > b); }
object not_int(int32_t a, int32_t) { return truth(a == 0); }
object and_int(int32_t a, int32_t b) { return truth(a != 0 && b != 0); }
object or_int(int32_t a, int32_t b) { return truth(a != 0 || b != 0); }
object xor_int(int32_t a, int32_t b) { return truth((a != 0) != (b != 0)); }

object less_double(const double* a, const double* b) { return truth(*a < *b); }
object greatereq_double(const double* a, const double* b) { return truth(*a >= *b); }
object equals_double(const double* a, const double* b) { return truth(*a == *b); }
object noteq_double(const double* a, const double* b) { return truth(*a != *b); }
object lesseq_double(const double* a, const double* b) { return truth(*a <= *b); }
object greater_double(const double* a, const double* b) { return truth(*a > *b); }
// -0.0 is false like +0.0; NaN is true (it is not zero).
object not_double(const double* a, const double*) { return truth(*a == 0.0); }
object and_double(const double* a, const double* b) { return truth(*a != 0.0 && *b != 0.0); }
object or_double(const double* a, const double* b) { return truth(*a != 0.0 || *b != 0.0); }
object xor_double(const double* a, const double* b) { return truth((*a != 0.0) != (*b != 0.0)); }

// ---- sums, products and quotients ---------------------------------------------------

object plus_int(int32_t a, int32_t b) { return make_int_or_double(int64_t{a} + b); }
object minus_int(int32_t a, int32_t b) { return make_int_or_double(int64_t{a} - b); }
object uminus_int(int32_t a, int32_t) { return make_int_or_double(-int64_t{a}); }

// Integer only when the factors' sizes guarantee it; every other pair gives the
// double product, even when it would fit (100000 * 1000).
object multiply_int(int32_t a, int32_t b) {
    if (small_product(a, b)) return static_cast<object>(int64_t{a} * b);
    return box_double(static_cast<double>(a) * static_cast<double>(b));
}

object divide_int(int32_t a, int32_t b) {
    if (b == 0) fatal_runtime_error(DIVIDE_BY_ZERO);
    return integer_quotient(a, b);
}

object remainder_int(int32_t a, int32_t b) {
    if (b == 0) fatal_runtime_error(REMAINDER_BY_ZERO);
    return make_int_or_double(int64_t{a} % b);
}

object plus_double(const double* a, const double* b) { return fresh_double(*a + *b); }
object minus_double(const double* a, const double* b) { return fresh_double(*a - *b); }
object multiply_double(const double* a, const double* b) { return fresh_double(*a * *b); }
object uminus_double(const double* a, const double*) { return fresh_double(-*a); }

object divide_double(const double* a, const double* b) {
    if (*b == 0.0) fatal_runtime_error(DIVIDE_BY_ZERO);  // +0.0 and -0.0
    return fresh_double(*a / *b);
}

// DIVIDE, then FLOOR on its result: an exact integer quotient stays an
// integer, anything else is the floor as a double.
object floor_divide_int(int32_t a, int32_t b) {
    if (b == 0) fatal_runtime_error(DIVIDE_BY_ZERO);
    int64_t wide_a = a, wide_b = b;
    if (wide_a % wide_b == 0) return make_int_or_double(wide_a / wide_b);
    return box_double(std::floor(static_cast<double>(a) / static_cast<double>(b)));
}

object floor_divide_double(const double* a, const double* b) {
    if (*b == 0.0) fatal_runtime_error(DIVIDE_BY_ZERO);
    return fresh_double(std::floor(*a / *b));
}

// ---- bit operations -------------------------------------------------------------------
// Integer words are the two's complement forms. Two words of the integer range
// have bits 30 and 31 alike, so their results stay in the range; a word above
// it (machine_func(0, 0)) may give a result outside it, which becomes the
// double of the signed 32-bit value like any other integer result.

object and_bits_int(int32_t a, int32_t b) { return make_int_or_double(a & b); }
object or_bits_int(int32_t a, int32_t b) { return make_int_or_double(a | b); }
object xor_bits_int(int32_t a, int32_t b) { return make_int_or_double(a ^ b); }
object not_bits_int(int32_t a, int32_t) { return make_int_or_double(~a); }

object and_bits_double(const double* a, const double* b) {
    check_bit_operands(*a, *b);
    return bits_result(low_32_bits(*a) & low_32_bits(*b));
}

object or_bits_double(const double* a, const double* b) {
    check_bit_operands(*a, *b);
    return bits_result(low_32_bits(*a) | low_32_bits(*b));
}

object xor_bits_double(const double* a, const double* b) {
    check_bit_operands(*a, *b);
    return bits_result(low_32_bits(*a) ^ low_32_bits(*b));
}

object not_bits_double(const double* a, const double*) {
    if (!fits_32_bits(*a)) fatal_runtime_error(BITS_TOO_WIDE);
    return bits_result(~low_32_bits(*a));
}

// ---- the filler row and the tables -------------------------------------------------------

object no_value_operation(int32_t, int32_t) { return NIL_WORD; }
object no_value_operation(const double*, const double*) { return NIL_WORD; }

namespace {

constexpr arith_row FILLER_ROW = {static_cast<integer_routine>(no_value_operation),
                                  static_cast<double_routine>(no_value_operation)};

constexpr std::array<arith_row, ARITH_ROW_COUNT> build_arith_table() {
    std::array<arith_row, ARITH_ROW_COUNT> table{};
    table.fill(FILLER_ROW);
#define TV_FILL_ARITH_ROW(opcode, int_routine, double_routine_name) \
    table[opcode] = arith_row{int_routine, double_routine_name};
    TV_ARITH_ROWS(TV_FILL_ARITH_ROW)
#undef TV_FILL_ARITH_ROW
    return table;
}

constexpr std::array<arith_row, OPERATION_ROW_COUNT> build_operation_rows(
    const std::array<arith_row, ARITH_ROW_COUNT>& table) {
    std::array<arith_row, OPERATION_ROW_COUNT> rows{};
    rows.fill(FILLER_ROW);
    for (int op = 0; op < ARITH_ROW_COUNT; ++op) rows[op] = table[op];
    rows[PLUS_I] = table[PLUS];
    rows[MINUS_I] = table[MINUS];
    rows[FLOOR_DIV] = arith_row{floor_divide_int, floor_divide_double};
    return rows;
}

static_assert(OPERATION_ROW_COUNT == OPCODE_COUNT + 1, "one row for every opcode word");

}  // namespace

constexpr std::array<arith_row, ARITH_ROW_COUNT> arith_routine_table = build_arith_table();
constexpr std::array<arith_row, OPERATION_ROW_COUNT> operation_rows =
    build_operation_rows(arith_routine_table);

quotient_remainder divide_with_remainder(int32_t a, int32_t b) {
    if (b == 0) fatal_runtime_error(DIVIDE_BY_ZERO);
    if (b == -1) return {static_cast<int32_t>(0u - static_cast<uint32_t>(a)), 0};
    return {a / b, a % b};
}
