#include "dos/dos_mouse.h"

#include "dos/pc_extender.h"
#include "dos/pc_mouse.h"
#include "runtime/screen.h"

int mouse_first_use = 1;
mouse_event_record mouse_event{NO_EVENT, 0, 0, 0};

namespace {

// Locks the record and, when that succeeded, the handler's code: neither may
// be paged out when the driver calls the handler.
void lock_mouse_handler() {
    if (lock_linear_region(MOUSE_RECORD_ADDRESS, sizeof(mouse_event_record)))
        lock_linear_region(MOUSE_HANDLER_ADDRESS.offset, MOUSE_HANDLER_LOCKED_BYTES);
}

// The first use: the record locked, the driver reset and, when one answered,
// the pointer shown. Reading installs the handler for every event.
void start_mouse(bool for_reading) {
    lock_mouse_handler();
    mouse_first_use = 0;
    if (mouse_reset_dos() == 0) return;  // no driver: nothing more
    mouse_driver_show_pointer();
    if (for_reading) mouse_driver_set_handler(EVERY_MOUSE_EVENT, MOUSE_HANDLER_ADDRESS);
}

object event_sequence() {
    sequence_block* s = alloc_sequence(3);
    elements(s)[1] = mouse_event.mask;
    elements(s)[2] = mouse_event.x;
    elements(s)[3] = mouse_event.y;
    return make_sequence_word(s);
}

}  // namespace

void reset_dos_mouse() {
    mouse_first_use = 1;
    mouse_event = {NO_EVENT, 0, 0, 0};
    place_routine(MOUSE_HANDLER_ADDRESS, mouse_event_handler);
}

void mouse_event_handler(const routine_call& call) {
    if (mouse_event.state == READING) return;
    mouse_event.mask = call.ax;
    mouse_event.x = call.cx;
    mouse_event.y = call.dx;
    mouse_event.state = NEW_EVENT;
}

object read_mouse_event() {
    if (mouse_first_use) start_mouse(true);
    if (mouse_event.state == NO_EVENT) return -1;
    mouse_event.state = READING;
    object event = event_sequence();
    mouse_event.state = NO_EVENT;
    return event;
}

object set_mouse_events_dos(object mask) {
    int32_t m = to_integer(mask);
    if (mouse_first_use) start_mouse(false);
    mouse_driver_set_handler(static_cast<uint16_t>(m), MOUSE_HANDLER_ADDRESS);
    return 1;
}

object show_mouse_pointer_dos(object flag) {
    if (to_integer(flag) == 0)
        mouse_driver_hide_pointer();
    else
        mouse_driver_show_pointer();
    return 1;
}

int32_t mouse_reset_dos() {
    uint16_t buttons;
    return mouse_driver_reset(&buttons) == MOUSE_DRIVER_PRESENT ? 1 : 0;
}

// The exit path's reset (runtime/screen.h).
int32_t reset_mouse() { return mouse_reset_dos(); }
