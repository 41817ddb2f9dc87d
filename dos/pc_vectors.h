// The emulated PC's protected-mode interrupt vectors: 256 entries, each a
// selector and an offset, and the code of the emulated machine that they (and
// other call-back addresses, such as the mouse driver's event handler) can
// name. Nothing here runs machine code: an address names a routine of the
// emulated machine when one has been placed there, and names nothing else.
//
// Interrupts arrive only from the emulated timer (vector 8), in the program's
// own thread, when the timer's due interrupts are delivered (dos/pc_timer.h).
#pragma once

#include <cstdint>

struct pm_address {
    uint16_t selector;
    uint32_t offset;
};
inline bool operator==(pm_address a, pm_address b) { return a.selector == b.selector && a.offset == b.offset; }

// What a routine is given when it runs: a run of interrupts that arrived one
// after the other (a handler that runs once per interrupt runs `times` times
// over), or the registers of a far call (times 1).
struct routine_call {
    uint32_t times;
    uint16_t ax, bx, cx, dx;
};
using machine_routine = void (*)(const routine_call& call);

constexpr int32_t VECTOR_COUNT = 256;
// The selector of the extender's own code, which holds the default handler of
// every vector; the selector of the interpreter's code (flat: an offset is a
// linear address).
constexpr uint16_t EXTENDER_CODE_SELECTOR = 0x0008;
constexpr uint16_t PROGRAM_CODE_SELECTOR = 0x0010;

// Vector n as the machine starts: the extender's handler for n.
pm_address default_vector(uint8_t n);

// Every vector back to its default.
void reset_vectors();
pm_address get_pm_vector(uint8_t n);
// Setting vector 8 first delivers the timer interrupts that are due.
void set_pm_vector(uint8_t n, pm_address at);

// The routine r is the code at `at` from now on (replacing any routine there).
void place_routine(pm_address at, machine_routine r);
// Runs the routine at `at`; false when the emulated machine has none there
// (then nothing runs).
bool run_routine(pm_address at, const routine_call& call);
// Runs the handler that vector n names for `times` interrupts in a row.
bool run_interrupt(uint8_t n, uint32_t times);
