// The numbered machine operations 0..66 of machine_func and machine_proc: one
// table with both builds' columns, the check of the operation number, the
// not-supported report, and the operations that both builds serve alike.
//
// Each build has its own dispatcher (qvw: runtime/windows/machine_dispatch.cpp,
// qv: the DOS layer). Both start with normalise_machine_op, serve the rows
// whose form in their column is SHARED through run_shared_machine_op, give the
// not-supported report for NS rows, and serve their PLATFORM rows themselves.
//
// Ownership: every operation borrows its argument (the caller keeps its
// reference) and returns a new result with one count for the caller.
#pragma once

#include <cstdint>

#include "runtime/object.h"

// How a build serves a row:
//   SHARED    the same in both builds, by run_shared_machine_op
//   PLATFORM  by the build's own dispatcher (the console in qvw, the DOS layer in qv)
//   NS        the fatal not-supported report with the row's text
//   ERR       the fatal "machine_proc/func(%d,...) not supported"
enum class machine_op_form : uint8_t { SHARED, PLATFORM, NS, ERR };

// X(number, name, qvw form, qv form, text of the not-supported report)
// The text belongs to whichever build reports the row as not supported (row 31
// of qvw uses it for any page but 0).
#define TV_MACHINE_OPS(X)                                                  \
    X(0, FIXED_ANSWER, SHARED, SHARED, nullptr)                            \
    X(1, SPEAKER_TONE, PLATFORM, PLATFORM, nullptr)                        \
    X(2, DRAW_LINE, NS, PLATFORM, "draw_line()")                           \
    X(3, PALETTE, NS, PLATFORM, "palette()")                               \
    X(4, PIXEL, NS, PLATFORM, "pixel()")                                   \
    X(5, VIDEO_MODE, PLATFORM, PLATFORM, nullptr)                          \
    X(6, CURSOR_SHAPE, PLATFORM, PLATFORM, nullptr)                        \
    X(7, LINE_WRAP, PLATFORM, PLATFORM, nullptr)                           \
    X(8, SCROLL_TEXT, PLATFORM, PLATFORM, nullptr)                         \
    X(9, TEXT_COLOUR, PLATFORM, PLATFORM, nullptr)                         \
    X(10, BACKGROUND_COLOUR, PLATFORM, PLATFORM, nullptr)                  \
    X(11, POLYGON, NS, PLATFORM, "draw_line()")                            \
    X(12, SCREEN_ROWS, PLATFORM, PLATFORM, nullptr)                        \
    X(13, SCREEN_CONFIG, PLATFORM, PLATFORM, nullptr)                      \
    X(14, READ_MOUSE, PLATFORM, PLATFORM, nullptr)                         \
    X(15, MOUSE_MASK, PLATFORM, PLATFORM, nullptr)                         \
    X(16, ALLOCATE, SHARED, SHARED, nullptr)                               \
    X(17, FREE, SHARED, SHARED, nullptr)                                   \
    X(18, ELLIPSE, NS, PLATFORM, "ellipse()")                              \
    X(19, SEEK, SHARED, SHARED, nullptr)                                   \
    X(20, WHERE, SHARED, SHARED, nullptr)                                  \
    X(21, GET_PIXEL, NS, PLATFORM, "get_pixel()")                          \
    X(22, DIR, SHARED, SHARED, nullptr)                                    \
    X(23, CURRENT_DIR, SHARED, SHARED, nullptr)                            \
    X(24, SHOW_POINTER, PLATFORM, PLATFORM, nullptr)                       \
    X(25, CURSOR_POSITION, PLATFORM, PLATFORM, nullptr)                    \
    X(26, AWAIT_KEY, PLATFORM, PLATFORM, nullptr)                          \
    X(27, ALL_PALETTE, NS, PLATFORM, "all_palette()")                      \
    X(28, GET_DISPLAY_PAGE, NS, PLATFORM, "get_display_page()")            \
    X(29, SET_DISPLAY_PAGE, NS, PLATFORM, "set_display_page()")            \
    X(30, GET_ACTIVE_PAGE, PLATFORM, PLATFORM, nullptr)                    \
    X(31, SET_ACTIVE_PAGE, PLATFORM, PLATFORM, "set_active_page")          \
    X(32, ALLOCATE_LOW, NS, PLATFORM, "allocate_low()")                    \
    X(33, FREE_LOW, NS, PLATFORM, "free_low()")                            \
    X(34, DOS_INTERRUPT, NS, PLATFORM, "dos_interrupt()")                  \
    X(35, SET_RAND, SHARED, SHARED, nullptr)                               \
    X(36, USE_VESA, NS, PLATFORM, "use_vesa()")                            \
    X(37, CRASH_MESSAGE, SHARED, SHARED, nullptr)                          \
    X(38, TICK_RATE, PLATFORM, PLATFORM, nullptr)                          \
    X(39, GET_VECTOR, ERR, PLATFORM, nullptr)                              \
    X(40, SET_VECTOR, ERR, PLATFORM, nullptr)                              \
    X(41, LOCK_MEMORY, ERR, PLATFORM, nullptr)                             \
    X(42, ALLOW_BREAK, SHARED, SHARED, nullptr)                            \
    X(43, CHECK_BREAK, SHARED, SHARED, nullptr)                            \
    X(44, MEM_COPY, SHARED, SHARED, nullptr)                               \
    X(45, MEM_SET, SHARED, SHARED, nullptr)                                \
    X(46, ATOM_TO_FLOAT64, SHARED, SHARED, nullptr)                        \
    X(47, FLOAT64_TO_ATOM, SHARED, SHARED, nullptr)                        \
    X(48, ATOM_TO_FLOAT32, SHARED, SHARED, nullptr)                        \
    X(49, FLOAT32_TO_ATOM, SHARED, SHARED, nullptr)                        \
    X(50, OPEN_DLL, PLATFORM, NS, "open_dll()")                            \
    X(51, DEFINE_C_ROUTINE, PLATFORM, PLATFORM, nullptr)                   \
    X(52, CALL_BACK, PLATFORM, NS, "call_back()")                          \
    X(53, PLATFORM, SHARED, SHARED, nullptr)                               \
    X(54, FREE_CONSOLE, PLATFORM, PLATFORM, nullptr)                       \
    X(55, INSTANCE, PLATFORM, PLATFORM, nullptr)                           \
    X(56, DEFINE_C_VAR, PLATFORM, NS, "define_c_var()")                    \
    X(57, CRASH_FILE, SHARED, SHARED, nullptr)                             \
    X(58, GET_SCREEN_CHAR, PLATFORM, NS, "machine_func(58)")               \
    X(59, PUT_SCREEN_CHAR, PLATFORM, NS, "machine_func(59)")               \
    X(60, FLUSH, SHARED, SHARED, nullptr)                                  \
    X(61, LOCK_FILE, SHARED, SHARED, nullptr)                              \
    X(62, UNLOCK_FILE, SHARED, SHARED, nullptr)                            \
    X(63, CHDIR, SHARED, SHARED, nullptr)                                  \
    X(64, SLEEP, SHARED, SHARED, nullptr)                                  \
    X(65, SPARE_65, ERR, ERR, nullptr)                                     \
    X(66, CRASH_ROUTINE, SHARED, SHARED, nullptr)

enum machine_op : int32_t {
#define TV_MACHINE_OP_NUMBER(n, name, win32, dos, text) MOP_##name = n,
    TV_MACHINE_OPS(TV_MACHINE_OP_NUMBER)
#undef TV_MACHINE_OP_NUMBER
};

constexpr int32_t MACHINE_OP_COUNT = 67;  // operations 0..66

struct machine_op_row {
    const char* name;  // "MOP_..."
    machine_op_form win32;
    machine_op_form dos;
    const char* unsupported_text;
};

extern const machine_op_row machine_op_table[MACHINE_OP_COUNT];

// The form of row op in the running build's column.
machine_op_form machine_op_form_of(int32_t op);

// The check of the number that every dispatcher makes first, and that the
// executor makes before it looks for the operations it serves itself
// (52, 66, 37, 57), so no number reaches them in another form. Returns an
// operation number 0..66 whose row the running build serves; otherwise fatal:
// a sequence, "the first argument of machine_proc/func must be an integer"; a
// double below 0 or from 1073741823.0 up, "... must be a small positive
// integer" (others are truncated toward zero); an integer outside 0..66 or an
// ERR row, "machine_proc/func(%d,...) not supported".
int32_t normalise_machine_op(object number);

// The fatal "machine_proc/func(%d,...) not supported" with n.
[[noreturn]] void reject_machine_op_number(int64_t n);

// The fatal "%s is not supported in Tarvonia for %s" with text and the
// platform word ("WIN32" or "DOS32").
[[noreturn]] void reject_unsupported(const char* text);

// The elements of an operation's argument, which must be a sequence of at
// least count elements; an atom or a shorter sequence is fatal "argument to
// %s must be a sequence of length %d" (count 0: "argument to %s must be a
// sequence") before any element is read. Element i
// is result[i] (1-based, as elements()).
const object* machine_arguments(object argument, int32_t count, const char* operation);

// The elements of a sequence argument of exactly `length` elements; anything
// else is refused with `message` before an element is read. Element i is
// result[i] (1-based, as elements()).
const object* argument_elements(object x, int32_t length, const char* message);

// Serves a row whose form is SHARED (in either column). op must come from
// normalise_machine_op.
object run_shared_machine_op(int32_t op, object argument);

// The running build's dispatcher for an operation number that
// normalise_machine_op has given (any other number is refused with the
// number's report). Defined by each build's platform layer
// (qvw: runtime/windows/machine_dispatch.cpp; qv: the DOS layer).
object dispatch_machine_op(int32_t op, object argument);

// machine_func and machine_proc: the number checked, then the build's dispatcher.
inline object machine_dispatch(object number, object argument) {
    return dispatch_machine_op(normalise_machine_op(number), argument);
}

// The two dispatchers by their build's names (each is linked only into its build).
object machine_dispatch_win32(object number, object argument);
object machine_dispatch_dos(object number, object argument);

// ---- the executor's pixel and get_pixel ------------------------------------------------

// The graphics screen's pixel and get_pixel, set by a build that has one (qv's
// DOS layer, at start). Each borrows its arguments; get_pixel returns a new
// result with one count for the caller.
extern object (*pixel_service)(object colours, object point);
extern object (*get_pixel_service)(object point);

// The executor's PIXEL and GET_PIXEL: the services above, or, in a build
// without them (qvw), the not-supported report with "pixel()" / "get_pixel()".
void draw_pixels(object colours, object point);
object read_pixels(object point);

// ---- the small operations both builds share ------------------------------------------

// MOP_FIXED_ANSWER: the constant word 0x4F333231, the integer 1328755249. It
// lies above the integer range but is an integer word all the same (every
// word above NIL_WORD is): every integer path computes such words in 64 bits.
constexpr int64_t FIXED_ANSWER_VALUE = 0x4F333231;
object fixed_answer();

// MOP_SLEEP: to_integer of the argument, then that many seconds of sleep (none
// for 0 or less); 1.
object sleep_seconds(object seconds);
