// The mathematical rows of the operation table: sqrt, sin, cos, tan, arctan,
// log, floor, power and the remainder of doubles.
//
// The errors a program can foresee are tested first, with their own messages.
// What the standard library's functions still find is read from the
// floating-point exception flags around each call: invalid operation is a
// domain error, division by zero a singularity, overflow an overflow (all
// fatal through report_math_error); underflow and inexact results are not
// errors.
#include <cfenv>
#include <cstdint>
#include <cmath>

#include "runtime/arithmetic.h"
#include "runtime/fatal.h"

namespace {

constexpr int MATH_ERROR_FLAGS = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
constexpr int32_t DOMAIN_ERROR = 1;
constexpr int32_t SINGULARITY_ERROR = 2;
constexpr int32_t OVERFLOW_ERROR = 3;
constexpr double LN_2 = 0.693147180559945309417232121458176568;

constexpr const char* NEGATIVE_SQRT = "attempt to take square root of a negative number";
constexpr const char* LOG_NOT_POSITIVE = "may only take log of a positive number";
constexpr const char* ZERO_TO_NON_POSITIVE = "can't raise 0 to power <= 0";
constexpr const char* NEGATIVE_TO_FRACTION = "can't raise negative number to non-integer power";
constexpr const char* REMAINDER_BY_ZERO = "can't get remainder of a number divided by 0";

// Calls f(x...) with the error flags clear and reports what it raised.
template <typename F, typename... Args>
double checked_call(F f, Args... args) {
    if (std::fetestexcept(MATH_ERROR_FLAGS)) std::feclearexcept(MATH_ERROR_FLAGS);
    double r = f(args...);
    asm volatile("" : "+x"(r));  // the flags are read after the call, not before
    if (int raised = std::fetestexcept(MATH_ERROR_FLAGS)) {
        if (raised & FE_INVALID) report_math_error(DOMAIN_ERROR);
        if (raised & FE_DIVBYZERO) report_math_error(SINGULARITY_ERROR);
        report_math_error(OVERFLOW_ERROR);
    }
    return r;
}

double library_sin(double x) { return std::sin(x); }
double library_cos(double x) { return std::cos(x); }
double library_tan(double x) { return std::tan(x); }
double library_atan2(double y, double x) { return std::atan2(y, x); }
double library_log(double x) { return std::log(x); }
double library_log2(double x) { return std::log2(x); }
double library_pow(double x, double y) { return std::pow(x, y); }
double library_fmod(double x, double y) { return std::fmod(x, y); }

object sqrt_of(double x) {
    if (x < 0.0) fatal_runtime_error(NEGATIVE_SQRT);
    return fresh_double(std::sqrt(x));
}

object sin_of(double x) { return fresh_double(checked_call(library_sin, x)); }
object cos_of(double x) { return fresh_double(checked_call(library_cos, x)); }
object tan_of(double x) { return fresh_double(checked_call(library_tan, x)); }
object arctan_of(double x) { return fresh_double(checked_call(library_atan2, x, 1.0)); }

}  // namespace

object sqrt_int(int32_t a, int32_t) { return sqrt_of(a); }
object sqrt_double(const double* a, const double*) { return sqrt_of(*a); }

object sin_int(int32_t a, int32_t) { return sin_of(a); }
object sin_double(const double* a, const double*) { return sin_of(*a); }
object cos_int(int32_t a, int32_t) { return cos_of(a); }
object cos_double(const double* a, const double*) { return cos_of(*a); }
object tan_int(int32_t a, int32_t) { return tan_of(a); }
object tan_double(const double* a, const double*) { return tan_of(*a); }

// The arc tangent is atan2 of the value and 1.
object arctan_int(int32_t a, int32_t) { return arctan_of(a); }
object arctan_double(const double* a, const double*) { return arctan_of(*a); }

// The natural logarithm of an integer is computed as log2(a) * ln 2.
object log_int(int32_t a, int32_t) {
    if (a <= 0) fatal_runtime_error(LOG_NOT_POSITIVE);
    double wide = a;
    return fresh_double(checked_call(library_log2, wide) * LN_2);
}
object log_double(const double* a, const double*) {
    if (*a <= 0.0) fatal_runtime_error(LOG_NOT_POSITIVE);
    return fresh_double(checked_call(library_log, *a));
}

object floor_int(int32_t a, int32_t) { return a; }
object floor_double(const double* a, const double*) { return fresh_double(std::floor(*a)); }

// power(a, n) of integers: small cases exactly as integers, the rest through pow.
object power_int(int32_t a, int32_t n) {
    if (a == 2 && n >= 0 && n <= 29) return static_cast<object>(int64_t{1} << n);
    if (a == 0 && n <= 0) fatal_runtime_error(ZERO_TO_NON_POSITIVE);
    if (n == 0) return 1;
    if (n >= 1 && n <= 4 && a >= -178 && a <= 178) {
        int64_t p = a;  // 178^4 is within the integer range
        for (int32_t i = 1; i < n; ++i) p *= a;
        return static_cast<object>(p);
    }
    double base = a, exponent = n;
    return fresh_double(checked_call(library_pow, base, exponent));
}

object power_double(const double* x, const double* y) {
    if (*x == 0.0 && *y <= 0.0) fatal_runtime_error(ZERO_TO_NON_POSITIVE);
    if (*x < 0.0 && std::floor(*y) != *y) fatal_runtime_error(NEGATIVE_TO_FRACTION);
    return fresh_double(checked_call(library_pow, *x, *y));
}

// Whether x is a whole number of at most 53 bits, held exactly by a double
// and by a 64-bit integer alike.
inline bool exact_whole(double x) { return x >= -0x1p53 && x <= 0x1p53 && std::trunc(x) == x; }

// fmod: the remainder with the sign of the dividend. Of whole numbers (the
// commonest case, integers grown past the integer range) it is the integer
// remainder, exact as fmod's, with fmod's -0.0 for a negative dividend; the
// library's fmod takes the rest.
object remainder_double(const double* a, const double* b) {
    if (*b == 0.0) fatal_runtime_error(REMAINDER_BY_ZERO);
    if (exact_whole(*a) && exact_whole(*b)) {
        const int64_t r = static_cast<int64_t>(*a) % static_cast<int64_t>(*b);
        return fresh_double(r != 0 ? static_cast<double>(r) : std::copysign(0.0, *a));
    }
    return fresh_double(checked_call(library_fmod, *a, *b));
}
