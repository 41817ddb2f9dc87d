// The emulated PC's mouse driver (the services of interrupt 33h that qv
// uses): reset, show and hide the pointer, and the event handler that the
// driver calls, with the condition mask, when an event it was asked for
// occurs. Events reach the driver only through mouse_hardware_event (the
// terminal's mouse reports are not read), and the handler is called then, in
// the program's own thread.
#pragma once

#include <cstdint>

#include "dos/pc_vectors.h"

// The condition bits of an event (the driver's event mask).
constexpr uint16_t MOUSE_MOVED = 0x01;
constexpr uint16_t MOUSE_LEFT_DOWN = 0x02;
constexpr uint16_t MOUSE_LEFT_UP = 0x04;
constexpr uint16_t MOUSE_RIGHT_DOWN = 0x08;
constexpr uint16_t MOUSE_RIGHT_UP = 0x10;
constexpr uint16_t MOUSE_MIDDLE_DOWN = 0x20;
constexpr uint16_t MOUSE_MIDDLE_UP = 0x40;

constexpr uint16_t MOUSE_DRIVER_PRESENT = 0xFFFF;  // AX after a reset when a driver answered
constexpr uint16_t MOUSE_BUTTONS = 2;

// The machine's start: a driver loaded (or not, for a machine without one),
// in the state a reset leaves it, with no call made to it yet.
void reset_mouse_driver(bool present = true);

// Function 0 (reset): AX = 0xFFFF and BX = the buttons when a driver
// answered, else 0. The pointer is hidden and no event handler is set.
uint16_t mouse_driver_reset(uint16_t* buttons);
// Functions 1 and 2: the pointer is shown while the shows outnumber the
// hides that follow a reset (as the driver counts them).
void mouse_driver_show_pointer();
void mouse_driver_hide_pointer();
// Function 0Ch: the handler at `handler` is called for the events of `mask`.
void mouse_driver_set_handler(uint16_t mask, pm_address handler);

// An event of the mouse itself: the pointer at (x, y) in the driver's
// coordinates, the buttons held (bit 0 left, 1 right, 2 middle). The handler
// is called with AX = condition, BX = buttons, CX = x, DX = y when the
// condition has a bit of its mask.
void mouse_hardware_event(uint16_t condition, uint16_t buttons, uint16_t x, uint16_t y);

bool mouse_pointer_shown();
int32_t mouse_driver_calls();  // calls made to the driver since the machine's start
