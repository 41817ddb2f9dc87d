/*
 * Keeps the mouse driver's state in one record, which the services change and mouse events read.
 * Each service goes through answered() first. An event runs the set handler before returning.
 */
#include "dos/pc_mouse.h"

namespace {

constexpr int32_t LOWEST_POINTER_LEVEL = -32768;  // the driver's count is a 16-bit word

struct mouse_driver {
    bool present = true;
    int32_t pointer_level = -1;  // shown when 0
    uint16_t mask = 0;
    pm_address handler{0, 0};
    int32_t calls = 0;
};
mouse_driver driver;

// The call counts even when no driver is present.
bool answered() {
    ++driver.calls;
    return driver.present;
}

}  // namespace

void reset_mouse_driver(bool present) {
    driver = mouse_driver{};
    driver.present = present;
}

uint16_t mouse_driver_reset(uint16_t* buttons) {
    *buttons = 0;
    if (!answered()) return 0;
    driver.pointer_level = -1;
    driver.mask = 0;
    driver.handler = {0, 0};
    *buttons = MOUSE_BUTTONS;
    return MOUSE_DRIVER_PRESENT;
}

void mouse_driver_show_pointer() {
    // The level stops at 0, so extra shows are not saved up: after two shows, one hide still
    // hides.
    if (answered() && driver.pointer_level < 0) ++driver.pointer_level;
}

void mouse_driver_hide_pointer() {
    if (answered() && driver.pointer_level > LOWEST_POINTER_LEVEL) --driver.pointer_level;
}

void mouse_driver_set_handler(uint16_t mask, pm_address handler) {
    if (!answered()) return;
    driver.mask = mask;
    driver.handler = handler;
}

void mouse_hardware_event(uint16_t condition, uint16_t buttons, uint16_t x, uint16_t y) {
    // After a reset the mask is 0, so no event passes.
    if (!driver.present || (condition & driver.mask) == 0) return;
    run_routine(driver.handler, {1, condition, buttons, x, y});
}

bool mouse_pointer_shown() { return driver.present && driver.pointer_level == 0; }
int32_t mouse_driver_calls() { return driver.calls; }
