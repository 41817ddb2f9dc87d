#include "runtime/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/allocator.h"
#include "runtime/files.h"
#include "runtime/host/region.h"
#include "runtime/host/signals.h"
#include "runtime/platform.h"
#include "runtime/routine_registry.h"
#include "runtime/screen.h"
#include "runtime/work_buffer.h"

char* library_crash_file = nullptr;
char* library_crash_message = nullptr;
int32_t crash_routines_fired = 0;
int shutting_down = 0;
int quiet_exit = 0;
void (*dos_exit_path)(int32_t status) = nullptr;
void (*free_libraries_at_exit)() = nullptr;

namespace {

constexpr int32_t MAX_CRASH_ROUTINE_ID = 999999;

// The library's own crash routines: compiled_routine_ids, oldest first.
int32_t* crash_routine_ids = nullptr;
int32_t crash_routine_count = 0;
int32_t crash_routine_room = 0;

// Where the fatal path is, so that a fatal error inside it is handled once:
// one inside the report itself ends the process at once; one inside a crash
// routine reports again (with no further crash routines).
enum class fatal_phase { idle, reporting, crash_routines };
fatal_phase phase = fatal_phase::idle;
bool in_machine_exception = false;

// A heap text (the process heap) holding n bytes of text and a terminator.
char* heap_text(const char* text, size_t n) {
    char* t = static_cast<char*>(host_heap_alloc(n + 1));
    if (!t) return nullptr;
    std::memcpy(t, text, n);
    t[n] = '\0';
    return t;
}

// x as a heap text, as sequence_to_c_string writes it.
char* heap_text_of(object x) {
    size_t n = is_sequence(x) ? static_cast<size_t>(sequence_length(x)) : 1;
    char* text = static_cast<char*>(host_heap_alloc(n + 1));
    if (!text) fatal_out_of_memory();
    sequence_to_c_string(text, x);
    return text;
}

void write_to_screen(const char* text) { route_output(stderr, text, std::strlen(text)); }

void write_crash_file(const char* message) {
    if (!library_crash_file) return;
    FILE* f = open_stream(library_crash_file, "w");
    if (!f) return;  // a crash file that cannot be made is skipped
    std::fprintf(f, "Fatal run-time error:\n%s\n", message);
    close_stream(f);
}

// Memory outside the value region (the symbol table, the code, the line store
// and the interpreter's other structures): when the heap under malloc and
// operator new finds none, the run ends with the out-of-memory report, as an
// exhausted value heap ends it, rather than with an abort or an uncaught
// exception.
[[noreturn]] void out_of_memory_outside_the_region() { fatal_out_of_memory(); }
[[maybe_unused]] const bool outside_exhaustion_reported = [] {
    std::set_new_handler(out_of_memory_outside_the_region);
    return true;
}();

// The end when the fatal path or an exit path is entered again from inside
// itself: restore the terminal once and end now, with no second report.
[[noreturn]] void abandon_process(int32_t status) {
    static bool restoring = false;
    if (!restoring) {
        restoring = true;
        restore_screen_at_exit();
    }
    // Inside a machine exception stdio may be in an unknown state.
    if (!in_machine_exception) std::fflush(nullptr);
    std::_Exit(status);
}

// The routine's result stops the crash routines unless it is 0 or 0.0.
bool stops_crash_routines(object r) {
    if (is_integer(r)) return r != 0;
    if (is_double(r)) return double_value(r) != 0.0;
    return true;
}

// qv's exit: the DOS layer's clean-up (its exit_program_dos), which ends the
// process; without one, the end qvw has without its pause and libraries.
[[noreturn]] void enter_dos_exit_path(int32_t status) {
    if (shutting_down) abandon_process(status);
    shutting_down = 1;
    if (dos_exit_path) dos_exit_path(status);
    restore_screen_at_exit();
    std::exit(status);
}

}  // namespace

void fatal_runtime_error(const char* message) {
    if (shutting_down || phase == fatal_phase::reporting) abandon_process(1);
    phase = fatal_phase::reporting;

    // The message may live in work_buffer, which the report's own output may use.
    static char own_copy[WORK_BUFFER_SIZE];
    if (message >= work_buffer && message < work_buffer + WORK_BUFFER_SIZE) {
        std::snprintf(own_copy, sizeof own_copy, "%s", message);
        message = own_copy;
    }

    if (library_crash_message == nullptr || crash_routines_fired > 0) {
        write_to_screen("\nFatal run-time error:\n");
        write_to_screen(message);
        write_to_screen("\n\n");
    } else {
        write_to_screen(library_crash_message);
    }
    write_crash_file(message);

    phase = fatal_phase::crash_routines;
    fire_crash_routines();
    phase = fatal_phase::reporting;
    exit_program(1);  // qv's exit has no pause and frees no library
}

void fatal_out_of_memory() {
    fatal_runtime_error("Your program has run out of memory.\nOne moment please...");
}

void fatal_runtime_errorf(const char* format, ...) {
    char message[WORK_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::memcpy(work_buffer, message, sizeof message);
    fatal_runtime_error(work_buffer);
}

void fatal_error_relay(const char* message) { fatal_runtime_error(message); }

void report_math_error(int32_t kind) {
    static const char* const KINDS[] = {"internal", "domain", "singularity", "overflow",
                                        "underflow", "loss of significance",
                                        "loss of significance"};
    const char* word = kind >= 1 && kind <= 6 ? KINDS[kind] : KINDS[0];
    fatal_runtime_errorf("math function %s error", word);
}

void machine_exception_handler(int signal_number) {
    in_machine_exception = true;
    fatal_runtime_error("A machine-level exception occurred during execution of your program");
}

void fire_crash_routines() {
    if (crash_routines_fired > 0) return;
    crash_routines_fired = 1;
    set_crash_file_name("qv_crash.err");  // a fatal error inside a routine reports here
    for (int32_t i = crash_routine_count - 1; i >= 0; --i) {
        object result;
        // Ids that are no row of the table, or rows that take parameters, are skipped.
        if (!call_routine_without_arguments(crash_routine_ids[i], &result)) continue;
        if (stops_crash_routines(result)) break;
    }
}

object add_crash_routine(object x) {
    int32_t id = to_integer(x);
    if (id < 0 || id > MAX_CRASH_ROUTINE_ID)
        fatal_runtime_error("invalid routine id passed to crash_routine()");
    if (crash_routine_ids == nullptr) {
        crash_routine_room = 5;
        crash_routine_ids = static_cast<int32_t*>(alloc_block(5 * sizeof(int32_t)));
    } else if (crash_routine_count == crash_routine_room) {
        crash_routine_room += 10;
        crash_routine_ids = static_cast<int32_t*>(
            resize_block(crash_routine_ids, static_cast<size_t>(crash_routine_room) * sizeof(int32_t)));
    }
    crash_routine_ids[crash_routine_count++] = id;
    return 1;
}

object set_crash_message(object x) {
    if (library_crash_message) host_heap_free(library_crash_message);
    library_crash_message = nullptr;
    if (is_sequence(x) && sequence_length(x) >= 1) library_crash_message = heap_text_of(x);
    return 1;
}

object set_crash_file(object name) {
    char* text = heap_text_of(name);
    if (library_crash_file) host_heap_free(library_crash_file);
    library_crash_file = text;
    return 1;
}

void set_crash_file_name(const char* name) {
    char* text = heap_text(name, std::strlen(name));
    if (!text) return;  // keep the old name rather than lose the report
    if (library_crash_file) host_heap_free(library_crash_file);
    library_crash_file = text;
}

void exit_program_win32(int32_t status) {
    if (shutting_down) abandon_process(status);
    shutting_down = 1;
    if (!mouse_first_use) reset_mouse();  // the mouse was used
    if (status != 0 && !quiet_exit) {
        write_to_screen("\n\nPress Enter...\n");
        read_pause_char();  // at end of input this returns at once
    }
    restore_screen_at_exit();
    if (free_libraries_at_exit) free_libraries_at_exit();
    std::exit(status);  // the process keeps the low 8 bits
}

void exit_program_quietly(int32_t status) {
    quiet_exit = 1;
    exit_program(status);
}

void exit_program(int32_t status) {
    if (on_dos) enter_dos_exit_path(status);
    exit_program_win32(status);
}

void before_screen_access() {}
