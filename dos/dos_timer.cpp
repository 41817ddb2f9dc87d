#include "dos/dos_timer.h"

#include <cfloat>
#include <cstdint>

#include "dos/pc_extender.h"
#include "dos/pc_timer.h"
#include "runtime/fatal.h"
#include "runtime/startup.h"
#include "runtime/system_services.h"

int32_t timer_divisor = 0;
int32_t divisor_accumulator = 0;
pm_address saved_timer_vector{0, 0};

namespace {

constexpr uint64_t SYSTEM_CLOCK_PERIOD = 0x10000;  // the divisor of the normal 18.2 Hz

void program_timer(uint32_t divisor) {
    port_out(PIT_CONTROL_PORT, TIMER_MODE_WORD);
    port_out(PIT_CHANNEL0_PORT, static_cast<uint8_t>(divisor & 0xFF));
    port_out(PIT_CHANNEL0_PORT, static_cast<uint8_t>((divisor >> 8) & 0xFF));
}

void install_timer_rate() {
    if (lock_linear_region(TIMER_HANDLER_ADDRESS.offset, TIMER_HANDLER_LOCKED_BYTES))
        lock_linear_region(TIMER_WORDS_ADDRESS, 4 * sizeof(int32_t));
    saved_timer_vector = get_pm_vector(TIMER_VECTOR);
    set_pm_vector(TIMER_VECTOR, TIMER_HANDLER_ADDRESS);
    program_timer(static_cast<uint32_t>(timer_divisor));
}

void restore_timer_rate() {
    program_timer(0);  // 65536: the normal rate
    set_pm_vector(TIMER_VECTOR, saved_timer_vector);
}

void count_ticks(uint32_t n) {
    int64_t total = static_cast<int64_t>(tick_count) + n;
    if (total > INT32_MAX && current_tick_rate != 0.0) {
        tick_base += static_cast<double>(total) / current_tick_rate;
        total = 0;
    }
    tick_count = static_cast<int32_t>(static_cast<uint32_t>(total));  // wraps only without a rate
}

// The bounds as a program writes them: the scanner builds a number's
// fraction digit by digit, which can leave it an ulp or two beyond the
// nearest double (1193181.667 comes out above it).
bool is_accepted_rate(double r) {
    constexpr double SLACK = 4 * DBL_EPSILON;
    return r >= LOWEST_TICK_RATE * (1 - SLACK) && r <= HIGHEST_TICK_RATE * (1 + SLACK);  // NaN fails
}

// time() as the processor clock gives it, without its base.
double processor_clock_seconds() { return static_cast<double>(monotonic_milliseconds()) / clocks_per_second; }

void put_rate_back() {
    if (current_tick_rate == 0.0) return;
    restore_timer_rate();
    double now = elapsed_time();  // on the raised rate, whose count stays
    current_tick_rate = 0.0;
    clock_base = now - processor_clock_seconds();
}

}  // namespace

void reset_dos_timer() {
    timer_divisor = 0;
    divisor_accumulator = 0;
    saved_timer_vector = {0, 0};
    current_tick_rate = 0.0;
    tick_count = 0;
    tick_base = 0.0;
    clock_base = 0.0;
    place_routine(TIMER_HANDLER_ADDRESS, timer_tick_handler_dos);
}

void timer_tick_handler_dos(const routine_call& call) {
    count_ticks(call.times);
    uint64_t accumulated = static_cast<uint32_t>(divisor_accumulator) +
                           static_cast<uint64_t>(call.times) * static_cast<uint32_t>(timer_divisor);
    uint64_t passed_on = accumulated / SYSTEM_CLOCK_PERIOD;
    divisor_accumulator = static_cast<int32_t>(accumulated % SYSTEM_CLOCK_PERIOD);
    // A saved vector that names no code of the machine runs nothing: those
    // interrupts are ended here too.
    bool passed = passed_on > 0 && run_routine(saved_timer_vector, {static_cast<uint32_t>(passed_on), 0, 0, 0, 0});
    end_timer_interrupts(passed ? call.times - passed_on : call.times);
}

object tick_rate_dos(object rate) {
    double r = is_sequence(rate) ? -1.0 : atom_value(rate);
    if (r == 0.0) {
        put_rate_back();
        return 1;
    }
    if (!is_accepted_rate(r)) fatal_runtime_error("bad argument to tick_rate()");
    if (current_tick_rate != 0.0) restore_timer_rate();
    tick_base = elapsed_time();  // before the new rate takes effect
    tick_count = 0;
    divisor_accumulator = 0;
    timer_divisor = static_cast<int32_t>(HIGHEST_TICK_RATE / r + 0.5);
    current_tick_rate = HIGHEST_TICK_RATE / timer_divisor;
    install_timer_rate();
    return 1;
}
