/*
 * Runs shell commands and programs for the interpreter and answers its requests for environment
 * values, the date, elapsed time and cursor moves. Both ways of starting a child put the command
 * in the shared work_buffer, flush output, lend the terminal, wait for the child, take the
 * terminal back and then act on the mode. Function pointers that start out null let another layer
 * hook into the clock and into the steps after a command. Elapsed time comes from a tick counter
 * when a tick rate is set, and otherwise from the monotonic clock, which counts from
 * start_monotonic_clock.
 */
#include "runtime/system_services.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/allocator.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/screen.h"
#include "runtime/startup.h"
#include "runtime/work_buffer.h"

extern char** environ;

double current_tick_rate = 0.0;
volatile int32_t tick_count = 0;
double tick_base = 0.0;
double clock_base = 0.0;
void (*before_clock_read)() = nullptr;
void (*before_system_key_wait)() = nullptr;
void (*restore_after_system)() = nullptr;

namespace {

timespec clock_start{};

// The command as a NUL-terminated text in work_buffer; false when it holds a
// 0 byte (the OS would see only the text before it).
bool command_to_work_buffer(object command) { return sequence_to_name(work_buffer, command); }

// Output written so far goes out before the child's own, and the child gets
// the terminal in the modes it had when the interpreter started.
void before_child() {
    std::fflush(nullptr);
    hand_terminal_to_child();
}

// The exit status of a child, or 128 + the signal that ended it.
int32_t wait_for_child(pid_t pid) {
    int status = 0;
    // A signal that interrupts the wait only restarts it; any other failure gives -1. A child that
    // exits with 3 gives 3, and one killed by signal 9 gives 128 + 9 = 137.
    while (waitpid(pid, &status, 0) == -1)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// What system and system_exec do after the command: mode 1 waits for a key;
// every mode but 2 lets the screen recover.
void after_command(int32_t mode) {
    if (mode == 1) {
        if (before_system_key_wait) before_system_key_wait();
        read_key(1);
    }
    if (mode != 2 && restore_after_system) restore_after_system();
}

int32_t checked_mode(object mode, const char* message) {
    if (!is_atom(mode)) fatal_runtime_error(message);
    return to_integer(mode);
}

}  // namespace

void start_monotonic_clock() { clock_gettime(CLOCK_MONOTONIC, &clock_start); }

uint64_t monotonic_milliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative and then takes back part of the seconds: 2 s and
    // -500000000 ns give 2000 - 500 = 1500.
    int64_t ms = (static_cast<int64_t>(now.tv_sec) - clock_start.tv_sec) * 1000 +
                 (now.tv_nsec - clock_start.tv_nsec) / 1000000;
    return ms > 0 ? static_cast<uint64_t>(ms) : 0;
}

void run_command(object command, object mode) {
    if (!is_sequence(command)) fatal_runtime_error("first argument of system() must be a sequence");
    int32_t m = checked_mode(mode, "second argument of system() must be an atom");
    // The extra 1 is for the terminating NUL, so the longest command accepted has WORK_BUFFER_SIZE
    // - 1 characters.
    if (static_cast<size_t>(sequence_length(command)) + 1 > WORK_BUFFER_SIZE)
        fatal_runtime_error("system() command is too long");
    if (!command_to_work_buffer(command)) return;  // a command with a 0 byte is not run

    before_child();
    char sh[] = "/bin/sh", dash_c[] = "-c";
    char* argv[] = {sh, dash_c, work_buffer, nullptr};
    pid_t pid;
    // The shell parses the command, so pipes and redirections work here. The exit status is
    // dropped, and pid is only read when the spawn succeeded.
    if (posix_spawn(&pid, sh, nullptr, nullptr, argv, environ) == 0) wait_for_child(pid);
    take_terminal_from_child();
    after_command(m);
}

// No shell is involved: the text is split into words and the program is looked up on PATH, so a
// pipe sign is passed on as an ordinary word. A command that is too long or holds a 0 byte gives
// -1 instead of ending the run, and skips the mode's key wait and screen restore.
object run_program_wait(object command, object mode) {
    if (!is_sequence(command)) fatal_runtime_error("first argument of system_exec() must be a sequence");
    int32_t m = checked_mode(mode, "second argument of system_exec() must be an atom");
    if (static_cast<size_t>(sequence_length(command)) + 1 > WORK_BUFFER_SIZE) return -1;
    if (!command_to_work_buffer(command)) return -1;

    // Zero keeps split_command_line from putting the module name first. The words point into
    // work_buffer, which has to stay untouched until the child is spawned.
    int32_t count = 0;
    char** words = split_command_line(work_buffer, &count);
    int32_t result = -1;
    if (count > 0) {  // an empty command starts nothing
        before_child();
        pid_t pid;
        if (posix_spawnp(&pid, words[0], nullptr, nullptr, words, environ) == 0)
            result = wait_for_child(pid);
        take_terminal_from_child();
    }
    free_command_words(words);
    after_command(m);
    return make_int_or_double(result);
}

object read_environment(object name) {
    if (!is_sequence(name)) fatal_runtime_error("argument to getenv must be a sequence");
    size_t n = static_cast<size_t>(sequence_length(name));
    // A name that does not fit work_buffer with its NUL gets a heap block. It can be freed before
    // value is used, because getenv's result points into the environment and not into the name.
    char* text = n + 1 > WORK_BUFFER_SIZE ? static_cast<char*>(alloc_block(n + 1)) : work_buffer;
    bool whole = sequence_to_name(text, name);
    const char* value = whole ? std::getenv(text) : nullptr;  // a name with a 0 byte is never set
    if (text != work_buffer) free_block(text);
    return value ? sequence_from_text(value) : -1;
}

object current_date() {
    time_t now = std::time(nullptr);
    struct tm t{};
    localtime_r(&now, &t);
    // The C library counts months, weekdays and days of the year from 0, and these are shifted to
    // start at 1, so Sunday is 1. The year stays as years since 1900: 2024 is given as 124.
    const object fields[8] = {t.tm_year, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                              t.tm_min,  t.tm_sec,     t.tm_wday + 1, t.tm_yday + 1};
    sequence_block* s = alloc_sequence(8);
    for (int i = 0; i < 8; ++i) elements(s)[i + 1] = fields[i];
    return make_sequence_word(s);
}

double elapsed_time() {
    if (before_clock_read) before_clock_read();
    // With a rate of 100, 250 ticks and a base of 1.0 this gives 3.5. The hook runs first so that
    // the count read here is current.
    if (current_tick_rate != 0.0) return tick_count / current_tick_rate + tick_base;
    return static_cast<double>(monotonic_milliseconds()) / clocks_per_second + clock_base;
}

void move_cursor(object line, object column) {
    int32_t l = to_integer(line), c = to_integer(column);
    if (l < 1 || l > screen_rows || c < 1 || c > screen_columns) {
        fatal_runtime_errorf("attempt to move cursor off the screen to line %d, column %d", l, c);
    }
    set_cursor(l, c);
}

// The caller's string is cleared only once a value has been found, so an unset variable leaves it
// as it was. The temporary name and the returned text are both released here.
bool environment_text(const char* name, std::string& value) {
    object n = sequence_from_text(name);
    object v = read_environment(n);
    drop_reference(n);
    if (!is_sequence(v)) return false;
    const sequence_block* s = as_sequence(v);
    value.clear();
    for (int32_t i = 1; i <= s->length; ++i) value.push_back(static_cast<char>(elements(s)[i]));
    drop_reference(v);
    return true;
}
