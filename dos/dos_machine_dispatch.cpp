// qv's machine-operation dispatcher: the DOS column of the operation table.
// Shared rows go to run_shared_machine_op, NS rows to the not-supported
// report; the DOS forms are served by the files of their concern, listed in
// one table below, which must hold every row the DOS column marks PLATFORM.
#include <array>
#include <cstdint>

#include "dos/dos_graphics.h"
#include "dos/dos_interrupts.h"
#include "dos/dos_low_memory.h"
#include "dos/dos_mouse.h"
#include "dos/dos_native.h"
#include "dos/dos_screen.h"
#include "dos/dos_screen_ops.h"
#include "dos/dos_timer.h"
#include "dos/pc_display.h"
#include "runtime/machine_ops.h"

namespace {

using dos_operation = object (*)(object argument);

object draw_line_dos(object x) { return line_or_polygon_dos(x, line_kind::line); }
object polygon_dos(object x) { return line_or_polygon_dos(x, line_kind::polygon); }
object pixel_operation_dos(object x) {
    const object* e = machine_arguments(x, 2, "pixel()");
    return pixel_dos(e[1], e[2]);
}
object video_config_dos(object) { return report_screen_config(); }
object cursor_position_dos(object) { return get_cursor_position_dos(); }
object await_key_dos(object) { return read_key_dos(1); }
object display_page_dos(object) { return get_display_page_dos(); }
object active_page_dos(object) { return get_active_page_dos(); }
object read_mouse_dos(object) { return read_mouse_event(); }
object free_console_dos(object) { return 1; }  // qv has no console to free
object instance_dos(object) { return 0; }      // nor a module handle

struct dos_row {
    int32_t op;
    dos_operation serve;
};

constexpr dos_row DOS_ROWS[] = {
    {MOP_SPEAKER_TONE, speaker_tone_dos},
    {MOP_DRAW_LINE, draw_line_dos},
    {MOP_PALETTE, palette_dos},
    {MOP_PIXEL, pixel_operation_dos},
    {MOP_VIDEO_MODE, set_video_mode_dos},
    {MOP_CURSOR_SHAPE, set_cursor_shape_dos},
    {MOP_LINE_WRAP, set_line_wrap_dos},
    {MOP_SCROLL_TEXT, scroll_text_region},
    {MOP_TEXT_COLOUR, set_text_colour_dos},
    {MOP_BACKGROUND_COLOUR, set_background_colour_dos},
    {MOP_POLYGON, polygon_dos},
    {MOP_SCREEN_ROWS, set_text_rows_dos},
    {MOP_SCREEN_CONFIG, video_config_dos},
    {MOP_READ_MOUSE, read_mouse_dos},
    {MOP_MOUSE_MASK, set_mouse_events_dos},
    {MOP_ELLIPSE, ellipse_dos},
    {MOP_GET_PIXEL, get_pixel_dos},
    {MOP_SHOW_POINTER, show_mouse_pointer_dos},
    {MOP_CURSOR_POSITION, cursor_position_dos},
    {MOP_AWAIT_KEY, await_key_dos},
    {MOP_ALL_PALETTE, all_palette_dos},
    {MOP_GET_DISPLAY_PAGE, display_page_dos},
    {MOP_SET_DISPLAY_PAGE, set_display_page_dos},
    {MOP_GET_ACTIVE_PAGE, active_page_dos},
    {MOP_SET_ACTIVE_PAGE, set_active_page_dos},
    {MOP_ALLOCATE_LOW, allocate_low_dos},
    {MOP_FREE_LOW, free_low_dos},
    {MOP_DOS_INTERRUPT, real_mode_interrupt_dos},
    {MOP_USE_VESA, use_vesa_dos},
    {MOP_TICK_RATE, tick_rate_dos},
    {MOP_GET_VECTOR, get_vector_dos},
    {MOP_SET_VECTOR, set_vector_dos},
    {MOP_LOCK_MEMORY, lock_memory_dos},
    {MOP_DEFINE_C_ROUTINE, define_c_routine_dos},
    {MOP_FREE_CONSOLE, free_console_dos},
    {MOP_INSTANCE, instance_dos},
};

// The table by operation number.
constexpr std::array<dos_operation, MACHINE_OP_COUNT> by_number() {
    std::array<dos_operation, MACHINE_OP_COUNT> table{};
    for (const dos_row& row : DOS_ROWS) table[static_cast<size_t>(row.op)] = row.serve;
    return table;
}
constexpr std::array<dos_operation, MACHINE_OP_COUNT> DOS_OPERATIONS = by_number();

// Every row the DOS column serves itself has its form in the table, and no other.
constexpr machine_op_form DOS_FORMS[MACHINE_OP_COUNT] = {
#define TV_MACHINE_OP_DOS_FORM(n, name, win32, dos, text) machine_op_form::dos,
    TV_MACHINE_OPS(TV_MACHINE_OP_DOS_FORM)
#undef TV_MACHINE_OP_DOS_FORM
};
constexpr bool every_dos_row_served() {
    std::array<int, MACHINE_OP_COUNT> rows{};
    for (const dos_row& row : DOS_ROWS) ++rows[static_cast<size_t>(row.op)];
    for (size_t op = 0; op < MACHINE_OP_COUNT; ++op)
        if (rows[op] != (DOS_FORMS[op] == machine_op_form::PLATFORM ? 1 : 0)) return false;
    return true;
}
static_assert(every_dos_row_served(), "the DOS rows must be exactly the DOS column's PLATFORM rows");

object run_dos_machine_op(int32_t op, object x) { return DOS_OPERATIONS[static_cast<size_t>(op)](x); }

}  // namespace

object dispatch_machine_op(int32_t op, object argument) {
    if (op < 0 || op >= MACHINE_OP_COUNT) reject_machine_op_number(op);
    switch (machine_op_form_of(op)) {
        case machine_op_form::SHARED:
            // A shared operation may wait (sleep) or change memory the screen
            // shows: what was drawn is shown first.
            display_present();
            return run_shared_machine_op(op, argument);
        case machine_op_form::PLATFORM: return run_dos_machine_op(op, argument);
        case machine_op_form::NS: reject_unsupported(machine_op_table[op].unsupported_text);
        case machine_op_form::ERR: break;
    }
    reject_machine_op_number(op);
}

object machine_dispatch_dos(object number, object argument) { return machine_dispatch(number, argument); }
