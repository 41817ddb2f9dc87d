// qvw's machine-operation dispatcher: the Windows column of the operation
// table. Shared rows go to run_shared_machine_op, NS rows to the
// not-supported report; the Windows forms are here, most of them the
// console's (runtime/windows/screen_operations.h) and the native-call layer's
// (runtime/windows/native_calls.h).
#include <cstdint>

#include "runtime/fatal.h"
#include "runtime/machine_ops.h"
#include "runtime/memory_ops.h"
#include "runtime/windows/native_calls.h"
#include "runtime/windows/screen_operations.h"
#include "runtime/work_buffer.h"

// The start of the program's own image, which the linker marks: what a Windows
// program knows as its module (instance) handle.
extern "C" char __executable_start;

namespace {

object instance_handle() { return address_to_atom(reinterpret_cast<uintptr_t>(&__executable_start)); }

// qvw shows and draws on page 0 only.
object set_active_page_win32(object page) {
    if (to_integer(page) != 0) reject_unsupported(machine_op_table[MOP_SET_ACTIVE_PAGE].unsupported_text);
    return 1;
}

object run_windows_machine_op(int32_t op, object x) {
    switch (op) {
        case MOP_SPEAKER_TONE: return 1;  // no speaker
        case MOP_VIDEO_MODE: return set_video_mode_win32(x);
        case MOP_CURSOR_SHAPE: return set_cursor_shape_win32(x);
        case MOP_LINE_WRAP: return set_line_wrap_win32(x);
        case MOP_SCROLL_TEXT: return scroll_text_region(x);
        case MOP_TEXT_COLOUR: return set_text_colour_win32(x);
        case MOP_BACKGROUND_COLOUR: return set_background_colour_win32(x);
        case MOP_SCREEN_ROWS: return set_text_rows_win32(x);
        case MOP_SCREEN_CONFIG: return report_screen_config();
        case MOP_READ_MOUSE: return read_mouse_event();
        case MOP_MOUSE_MASK:
        case MOP_SHOW_POINTER: return mouse_request_win32(x);
        case MOP_CURSOR_POSITION: return get_cursor_position_win32();
        case MOP_AWAIT_KEY: return await_key_win32();
        case MOP_GET_ACTIVE_PAGE: return 0;
        case MOP_SET_ACTIVE_PAGE: return set_active_page_win32(x);
        case MOP_TICK_RATE: return 1;  // accepted and ignored
        case MOP_OPEN_DLL: return open_dll_win32(x);
        case MOP_DEFINE_C_ROUTINE: return define_c_routine_win32(x);
        case MOP_CALL_BACK: return make_call_back_win32(x);
        case MOP_FREE_CONSOLE: return free_console_win32();
        case MOP_INSTANCE: return instance_handle();
        case MOP_DEFINE_C_VAR: return define_c_var_win32(x);
        case MOP_GET_SCREEN_CHAR: return get_screen_char_win32(x);
        case MOP_PUT_SCREEN_CHAR: return put_screen_char_win32(x);
        default: break;
    }
    fatal_error_relay(format_work_buffer("internal error: machine operation %d has no Windows form", op));
}

}  // namespace

object dispatch_machine_op(int32_t op, object argument) {
    if (op < 0 || op >= MACHINE_OP_COUNT) reject_machine_op_number(op);
    switch (machine_op_form_of(op)) {
        case machine_op_form::SHARED: return run_shared_machine_op(op, argument);
        case machine_op_form::PLATFORM: return run_windows_machine_op(op, argument);
        case machine_op_form::NS: reject_unsupported(machine_op_table[op].unsupported_text);
        case machine_op_form::ERR: break;
    }
    reject_machine_op_number(op);
}

object machine_dispatch_win32(object number, object argument) { return machine_dispatch(number, argument); }
