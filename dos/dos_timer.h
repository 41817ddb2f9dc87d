// qv's timer rate (MOP_TICK_RATE) over the emulated timer: the divisor that a
// rate gives, the handler of interrupt 8 that counts ticks for time() and
// passes about 18.2 of them a second on to the handler it replaced, and the
// timer put back. time() reads tick_count (runtime/system_services.h), which
// the handler keeps; the due interrupts are delivered before every read.
#pragma once

#include <cstdint>

#include "dos/pc_vectors.h"
#include "runtime/object.h"

constexpr double LOWEST_TICK_RATE = 18.3;
constexpr double HIGHEST_TICK_RATE = 1193181.667;
constexpr uint8_t TIMER_MODE_WORD = 0x34;  // channel 0, low then high byte, rate generator, binary

// Where qv's handler lies, and the timer words it touches.
constexpr pm_address TIMER_HANDLER_ADDRESS{PROGRAM_CODE_SELECTOR, 0x00002000};
constexpr uint32_t TIMER_WORDS_ADDRESS = 0x00004010;
constexpr uint32_t TIMER_HANDLER_LOCKED_BYTES = 4096;

extern int32_t timer_divisor;
extern int32_t divisor_accumulator;
extern pm_address saved_timer_vector;

// The start of a run: the normal rate, the count and bases 0, the handler
// placed at its address.
void reset_dos_timer();

// MOP_TICK_RATE: 0 puts a raised rate back (time() goes on without a jump);
// 18.3 .. 1193181.667 raises it; anything else (a sequence too) is fatal "bad
// argument to tick_rate()". 1.
object tick_rate_dos(object rate);

// Interrupt 8 while a rate is raised, for call.times interrupts in a row:
// each counts a tick, adds the divisor to the accumulator and, when that
// reaches 65536, passes the interrupt on to the saved handler (which ends
// it); otherwise ends it itself. A count that would pass the largest 32-bit
// integer first moves into tick_base, so that time() goes on.
void timer_tick_handler_dos(const routine_call& call);
