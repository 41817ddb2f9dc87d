// The built-ins that reach outside the program: pixels, system and
// system_exec, open, close, gets, getc, get_key, clear_screen, abort, and the
// output routines puts, print, ?, printf and sprintf.
//
// The run-time routines make every check and report every failure through
// the library's fatal path; the handlers only fetch operands, call, store the
// result and step over their words.
#include <cstdint>

#include "executor/handler_support.h"
#include "executor/handlers.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/format.h"
#include "runtime/machine_ops.h"
#include "runtime/print.h"
#include "runtime/screen.h"
#include "runtime/system_services.h"

// ---- pixels ------------------------------------------------------------------------------

// PIXEL a, b and GET_PIXEL a, target. qv draws through its DOS layer; qvw has
// no graphics screen, so both end in the not-supported report there.
void opPIXEL() {
    const int32_t* ip = here();
    draw_pixels(operand(ip, 1), operand(ip, 2));
    go_on_at(after<PIXEL>(ip));
}

void opGET_PIXEL() {
    const int32_t* ip = here();
    store_symbol(ip[2], read_pixels(operand(ip, 1)));
    go_on_at(after<GET_PIXEL>(ip));
}

// ---- system ------------------------------------------------------------------------------

// SYSTEM a, b: runs command a through the command processor; mode b.
void opSYSTEM() {
    const int32_t* ip = here();
    run_command(operand(ip, 1), operand(ip, 2));
    go_on_at(after<SYSTEM>(ip));
}

// SYSTEM_EXEC a, b, target: the program's exit code, or -1.
void opSYSTEM_EXEC() {
    const int32_t* ip = here();
    store_symbol(ip[3], run_program_wait(operand(ip, 1), operand(ip, 2)));
    go_on_at(after<SYSTEM_EXEC>(ip));
}

// ---- files ---------------------------------------------------------------------------------

// OPEN a, b, target: file number 3..24, or -1.
void opOPEN() {
    const int32_t* ip = here();
    store_symbol(ip[3], open_file(operand(ip, 1), operand(ip, 2)));
    go_on_at(after<OPEN>(ip));
}

// CLOSE a.
void opCLOSE() {
    const int32_t* ip = here();
    close_file(operand(ip, 1));
    go_on_at(after<CLOSE>(ip));
}

// GETS a, target: the next line, or -1 at end of file.
void opGETS() {
    const int32_t* ip = here();
    store_symbol(ip[2], read_file_line(operand(ip, 1)));
    go_on_at(after<GETS>(ip));
}

// GETC a, target: the next character 0..255, or -1 at end of file. In qvw the
// keyboard gives the characters of an edited line, then 10.
void opGETC() {
    const int32_t* ip = here();
    store_symbol(ip[2], read_file_char(operand(ip, 1)));
    go_on_at(after<GETC>(ip));
}

// ---- keyboard and screen -------------------------------------------------------------------

// GET_KEY target: the waiting key, or -1 when none is waiting. qvw makes the
// console first.
void opGET_KEY() {
    const int32_t* ip = here();
    ensure_console();
    store_symbol(ip[1], read_key(0));
    go_on_at(after<GET_KEY>(ip));
}

void opCLEAR_SCREEN() {
    const int32_t* ip = here();
    clear_screen();
    go_on_at(after<CLEAR_SCREEN>(ip));
}

// ABORT a: ends the process with status a (a double truncated toward zero),
// without the warnings and without a pause. A sequence is refused ("an integer
// was expected, not a sequence").
void opABORT() { exit_program_quietly(to_integer(operand(here(), 1))); }

// ---- output ------------------------------------------------------------------------------------

// PUTS a, b: the bytes of b to file a.
void opPUTS() {
    const int32_t* ip = here();
    put_to_file(operand(ip, 1), operand(ip, 2));
    go_on_at(after<PUTS>(ip));
}

// PRINT a, b: b's display on one line, no newline.
void opPRINT() {
    const int32_t* ip = here();
    print_to_file(operand(ip, 1), operand(ip, 2), 0);
    go_on_at(after<PRINT>(ip));
}

// QPRINT 1, a: the ? statement, always to standard output, laid out for the
// screen and followed by a newline. The first word is not read.
void opQPRINT() {
    const int32_t* ip = here();
    print_to_file(1, operand(ip, 2), 1);
    go_on_at(after<QPRINT>(ip));
}

// PRINTF a, b, c: format b applied to values c, written to file a.
void opPRINTF() {
    const int32_t* ip = here();
    format_output(operand(ip, 1), operand(ip, 2), operand(ip, 3));
    go_on_at(after<PRINTF>(ip));
}

// SPRINTF a, b, target: the text of format a applied to values b.
void opSPRINTF() {
    const int32_t* ip = here();
    store_symbol(ip[3], format_to_sequence(operand(ip, 1), operand(ip, 2)));
    go_on_at(after<SPRINTF>(ip));
}
