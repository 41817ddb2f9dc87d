/*
 * Checks the number of a machine operation and carries out the operations both builds share. A
 * number passes through normalise_machine_op first, because the later steps index the table with
 * it unchecked. run_shared_machine_op then picks the service, and the argument helpers test shape
 * and length before an element is read. Pixel calls go through two function pointers that stay
 * null until a build sets them.
 */
#include "runtime/machine_ops.h"

#include <cerrno>
#include <ctime>
#include <string>

#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/memory_ops.h"
#include "runtime/platform.h"
#include "runtime/random.h"
#include "runtime/work_buffer.h"

const machine_op_row machine_op_table[MACHINE_OP_COUNT] = {
#define TV_MACHINE_OP_ROW(n, name, win32, dos, text) \
    {"MOP_" #name, machine_op_form::win32, machine_op_form::dos, text},
    TV_MACHINE_OPS(TV_MACHINE_OP_ROW)
#undef TV_MACHINE_OP_ROW
};

namespace {

// The rows must stand at their own numbers.
constexpr int32_t row_numbers[] = {
#define TV_MACHINE_OP_INDEX(n, name, win32, dos, text) n,
    TV_MACHINE_OPS(TV_MACHINE_OP_INDEX)
#undef TV_MACHINE_OP_INDEX
};
// Runs at compile time. The table is indexed by operation number, so a row out of place would give
// another operation's form and text.
constexpr bool rows_in_order() {
    for (int32_t i = 0; i < MACHINE_OP_COUNT; ++i)
        if (row_numbers[i] != i) return false;
    // The loop looks at the first MACHINE_OP_COUNT rows only; this comparison catches extra rows
    // after them.
    return sizeof row_numbers / sizeof row_numbers[0] == MACHINE_OP_COUNT;
}
static_assert(rows_in_order(), "machine operation rows must be numbered 0..66 in order");

}  // namespace

void reject_machine_op_number(int64_t n) {
    fatal_error_relay(format_work_buffer("machine_proc/func(%lld,...) not supported", static_cast<long long>(n)));
}

// op must already lie in 0..66, since it indexes the table directly.
machine_op_form machine_op_form_of(int32_t op) {
    const machine_op_row& row = machine_op_table[op];
    return on_dos ? row.dos : row.win32;
}

int32_t normalise_machine_op(object number) {
    int32_t n;
    if (is_integer(number)) {
        n = number;
    } else if (is_double(number)) {
        double d = double_value(number);
        // The test is written as a negated range because every comparison with NaN is false, so
        // NaN fails it too. The bound also keeps the cast below within int32_t: 16.9 becomes 16,
        // while -0.5 is refused before truncation could make it 0.
        if (!(d >= 0.0 && d < 1073741823.0))  // NaN too
            fatal_runtime_error("the first argument of machine_proc/func must be a small positive integer");
        n = static_cast<int32_t>(d);
    } else {
        fatal_runtime_error("the first argument of machine_proc/func must be an integer");
    }
    // The range tests must stand before machine_op_form_of, which would otherwise read outside the
    // table. A double such as 67.5 passes the check above and is refused here as 67.
    if (n < 0 || n >= MACHINE_OP_COUNT || machine_op_form_of(n) == machine_op_form::ERR)
        reject_machine_op_number(n);
    return n;
}

void reject_unsupported(const char* text) {
    std::string operation(text);  // text may itself lie in work_buffer
    fatal_error_relay(format_work_buffer("%s is not supported in Tarvonia for %s", operation.c_str(), platform_name));
}

const object* machine_arguments(object argument, int32_t count, const char* operation) {
    // The length is asked for only once the argument is known to be a sequence. Longer sequences
    // are accepted, and with count 0 only an atom can fail.
    if (!is_sequence(argument) || sequence_length(argument) < count) {
        if (count == 0) fatal_runtime_errorf("argument to %s must be a sequence", operation);
        fatal_runtime_errorf("argument to %s must be a sequence of length %d", operation, count);
    }
    return elements(as_sequence(argument));
}

const object* argument_elements(object x, int32_t length, const char* message) {
    if (!is_sequence(x) || sequence_length(x) != length) fatal_runtime_error(message);
    return elements(as_sequence(x));
}

object (*pixel_service)(object colours, object point) = nullptr;
object (*get_pixel_service)(object point) = nullptr;

void draw_pixels(object colours, object point) {
    if (!pixel_service) reject_unsupported(machine_op_table[MOP_PIXEL].unsupported_text);
    // The service returns a counted result that nobody here needs, so its reference is dropped.
    drop_reference(pixel_service(colours, point));
}

object read_pixels(object point) {
    if (!get_pixel_service) reject_unsupported(machine_op_table[MOP_GET_PIXEL].unsupported_text);
    return get_pixel_service(point);
}

object fixed_answer() { return static_cast<object>(FIXED_ANSWER_VALUE); }

object sleep_seconds(object seconds) {
    int32_t n = to_integer(seconds);
    if (n <= 0) return 1;
    // nanosleep writes the unslept time back into left, so each retry waits only for the rest: 5
    // seconds interrupted after 2 goes on for 3. An error other than EINTR ends the loop.
    timespec left{static_cast<time_t>(n), 0};
    // A signal that is handled and returns must not cut the sleep short.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return 1;
}

object run_shared_machine_op(int32_t op, object x) {
    switch (op) {
        case MOP_FIXED_ANSWER: return fixed_answer();
        case MOP_ALLOCATE: return allocate_memory(x);
        case MOP_FREE: return free_memory(x);
        case MOP_SEEK: return seek_file(x);
        case MOP_WHERE: return file_position(x);
        case MOP_DIR: return list_directory(x);
        case MOP_CURRENT_DIR: return current_directory();
        case MOP_SET_RAND: return set_random_seed(x);
        case MOP_CRASH_MESSAGE: return set_crash_message(x);
        // The argument is still converted, but its value is dropped and no break setting is
        // changed.
        case MOP_ALLOW_BREAK: to_integer(x); return 1;
        case MOP_CHECK_BREAK: return 0;
        case MOP_MEM_COPY: {
            // The three-element check must come before e[1] to e[3] are read; further elements are
            // ignored.
            const object* e = machine_arguments(x, 3, "mem_copy");
            return copy_memory(e[1], e[2], e[3]);
        }
        case MOP_MEM_SET: {
            const object* e = machine_arguments(x, 3, "mem_set");
            return fill_memory(e[1], e[2], e[3]);
        }
        case MOP_ATOM_TO_FLOAT64: return atom_to_double_bytes(x);
        // The second argument is the width in bytes: 8 for a double here, 4 for a single below.
        case MOP_FLOAT64_TO_ATOM: return bytes_to_float_atom(x, 8);
        case MOP_ATOM_TO_FLOAT32: return atom_to_single_bytes(x);
        case MOP_FLOAT32_TO_ATOM: return bytes_to_float_atom(x, 4);
        case MOP_PLATFORM: return platform_number();
        case MOP_CRASH_FILE: return set_crash_file(x);
        case MOP_FLUSH: return flush_file(x);
        case MOP_LOCK_FILE: return lock_file_range(x);
        case MOP_UNLOCK_FILE: return unlock_file_range(x);
        case MOP_CHDIR: return change_directory(x);
        case MOP_SLEEP: return sleep_seconds(x);
        case MOP_CRASH_ROUTINE: return add_crash_routine(x);
        default: break;
    }
    // A row the table marks SHARED but this switch lacks: a fault of the
    // interpreter, never of the program.
    fatal_error_relay(format_work_buffer("internal error: machine operation %d has no shared form", op));
}
