// qv's mouse over the emulated driver: the event record that the driver's
// call of the event handler fills, the start on first use, MOP_READ_MOUSE,
// MOP_MOUSE_MASK and MOP_SHOW_POINTER, and the reset at exit. Each operation
// borrows its argument and returns a new result.
#pragma once

#include <cstdint>

#include "dos/pc_vectors.h"
#include "runtime/object.h"

// The hand-over between the handler and the program: the program sets
// READING before it copies the event and NO_EVENT after; the handler records
// nothing while the state is READING and sets NEW_EVENT last.
enum mouse_record_state : int32_t { NO_EVENT = 0, NEW_EVENT = 1, READING = 2 };

struct mouse_event_record {
    volatile int32_t state;
    int32_t mask;  // the conditions the driver passed
    int32_t x, y;
};
extern mouse_event_record mouse_event;

// Where qv's handler lies, as the driver is told (ES:EDX), and its record.
constexpr pm_address MOUSE_HANDLER_ADDRESS{PROGRAM_CODE_SELECTOR, 0x00001000};
constexpr uint32_t MOUSE_RECORD_ADDRESS = 0x00004000;
constexpr uint32_t MOUSE_HANDLER_LOCKED_BYTES = 512;
constexpr uint16_t EVERY_MOUSE_EVENT = 0xFFFF;

// The start of a run: the record empty, the mouse not yet used, the handler
// placed at its address.
void reset_dos_mouse();

object read_mouse_event();                  // MOP_READ_MOUSE: {mask, x, y}, or -1
object set_mouse_events_dos(object mask);   // MOP_MOUSE_MASK: 1
object show_mouse_pointer_dos(object flag); // MOP_SHOW_POINTER: 1
// The driver reset of the exit path: 1 when a driver answered, else 0.
int32_t mouse_reset_dos();

// What the driver calls: AX the conditions, CX x, DX y.
void mouse_event_handler(const routine_call& call);
