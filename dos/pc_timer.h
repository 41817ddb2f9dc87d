// The emulated PC's timer chip (channel 0 of the programmable interval timer,
// ports 40h and 43h) and the interrupt controller's end-of-interrupt (port
// 20h), with the BIOS's own clock handler at the default vector 8.
//
// Channel 0 counts down from its divisor at 1193181.667 Hz and raises IRQ 0
// (interrupt 8) each time it reaches 0. There are no signals and no threads:
// the interrupts that have come due by the monotonic clock are delivered when
// deliver_timer_interrupts is called (before time() is read and before the
// timer is programmed), all of them at once through vector 8's handler, which
// runs as for that many interrupts in a row. A handler must end each
// interrupt (port 20h, or pass it on to a handler that does); while one is
// not ended, IRQ 0 stays in service and the interrupts that come due are lost,
// as on the machine. Interrupts through a vector that names no code of the
// emulated machine run nothing and are ended, so the timer goes on.
#pragma once

#include <cstdint>

constexpr double PIT_INPUT_HZ = 1193181.667;
constexpr uint16_t PIT_CONTROL_PORT = 0x43;
constexpr uint16_t PIT_CHANNEL0_PORT = 0x40;
constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;
constexpr uint8_t TIMER_VECTOR = 8;

// The machine's start: divisor 65536 (about 18.2 interrupts a second)
// counting from now, IRQ 0 not in service, the BIOS clock at 0, the BIOS
// clock handler at vector 8's default address.
void reset_timer_chips();

// A byte out to a port: the timer's control word (43h) and count (40h, low
// byte then high byte in the access mode 34h gives), the controller's
// end-of-interrupt (20h). Other ports and words are ignored.
void port_out(uint16_t port, uint8_t value);
// `count` end-of-interrupt commands, as a handler of a run of interrupts
// sends them.
void end_timer_interrupts(uint64_t count);

void deliver_timer_interrupts();

uint32_t timer_divisor_in_use();      // 1..65536
bool timer_interrupt_in_service();
uint64_t bios_clock_ticks();          // interrupts the BIOS clock handler has seen

// The clock the timer counts by: nanoseconds of the monotonic clock (tests
// put a clock of their own in its place).
extern uint64_t (*timer_clock_ns)();
