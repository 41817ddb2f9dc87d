#include "dos/pc_timer.h"

#include <ctime>

#include "dos/pc_vectors.h"

namespace {

// 1193181.667 Hz as cycles per 1000 s, for exact integer arithmetic.
constexpr uint64_t INPUT_CYCLES_PER_KILOSECOND = 1193181667;
constexpr uint64_t NANOSECONDS_PER_KILOSECOND = 1000000000000ULL;
constexpr uint32_t FULL_COUNT = 65536;  // a count of 0 counts 65536

uint64_t monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ULL + static_cast<uint64_t>(t.tv_nsec);
}

struct timer_chips {
    uint32_t divisor = FULL_COUNT;
    bool counting = true;       // a new control word stops the count until it is loaded
    bool expect_high = false;   // the low byte of a count came; the high byte is next
    uint8_t low_byte = 0;
    uint8_t access = 3;         // 1 low byte only, 2 high byte only, 3 low then high
    uint64_t epoch_ns = 0;      // when the count was loaded
    uint64_t raised = 0;        // interrupts raised (delivered or lost) since then
    uint64_t not_ended = 0;     // interrupts of the last run still in service
    uint64_t bios_ticks = 0;
};
timer_chips chips;

uint64_t interrupts_due(uint64_t now_ns) {
    if (!chips.counting || now_ns < chips.epoch_ns) return chips.raised;
    unsigned __int128 cycles =
        static_cast<unsigned __int128>(now_ns - chips.epoch_ns) * INPUT_CYCLES_PER_KILOSECOND;
    return static_cast<uint64_t>(cycles / (static_cast<unsigned __int128>(chips.divisor) * NANOSECONDS_PER_KILOSECOND));
}

// The BIOS's clock handler: counts the tick and ends the interrupt.
void bios_clock_handler(const routine_call& call) {
    chips.bios_ticks += call.times;
    end_timer_interrupts(call.times);
}

void load_count(uint32_t count) {
    deliver_timer_interrupts();
    chips.divisor = count == 0 ? FULL_COUNT : count;
    chips.counting = true;
    chips.epoch_ns = timer_clock_ns();
    chips.raised = 0;
}

void control_word(uint8_t value) {
    if ((value >> 6) != 0) return;  // channels 1 and 2 (the speaker) and read-back
    uint8_t access = (value >> 4) & 3;
    if (access == 0) return;        // a latch: the count goes on
    deliver_timer_interrupts();
    chips.access = access;
    chips.counting = false;
    chips.expect_high = false;
}

void channel0_byte(uint8_t value) {
    switch (chips.access) {
        case 1: load_count(value); return;
        case 2: load_count(static_cast<uint32_t>(value) << 8); return;
        default:
            if (!chips.expect_high) {
                chips.low_byte = value;
                chips.expect_high = true;
                return;
            }
            chips.expect_high = false;
            load_count(static_cast<uint32_t>(value) << 8 | chips.low_byte);
            return;
    }
}

}  // namespace

uint64_t (*timer_clock_ns)() = monotonic_ns;

void reset_timer_chips() {
    chips = timer_chips{};
    chips.epoch_ns = timer_clock_ns();
    place_routine(default_vector(TIMER_VECTOR), bios_clock_handler);
}

void port_out(uint16_t port, uint8_t value) {
    switch (port) {
        case PIT_CONTROL_PORT: control_word(value); return;
        case PIT_CHANNEL0_PORT: channel0_byte(value); return;
        case PIC_COMMAND_PORT:
            if (value == PIC_END_OF_INTERRUPT) end_timer_interrupts(1);
            return;
        default: return;
    }
}

void end_timer_interrupts(uint64_t count) { chips.not_ended -= count < chips.not_ended ? count : chips.not_ended; }

void deliver_timer_interrupts() {
    const uint64_t due = interrupts_due(timer_clock_ns());
    while (chips.raised < due) {
        if (chips.not_ended > 0) {  // in service: what comes due now is lost
            chips.raised = due;
            return;
        }
        uint64_t left = due - chips.raised;
        auto run = static_cast<uint32_t>(left < UINT32_MAX ? left : UINT32_MAX);
        chips.raised += run;
        chips.not_ended = run;
        // A vector that names no code of the machine runs nothing; the
        // extender ends those interrupts, so the timer goes on.
        if (!run_interrupt(TIMER_VECTOR, run)) end_timer_interrupts(run);
    }
}

uint32_t timer_divisor_in_use() { return chips.divisor; }
bool timer_interrupt_in_service() { return chips.not_ended > 0; }
uint64_t bios_clock_ticks() { return chips.bios_ticks; }
