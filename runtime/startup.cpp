#include "runtime/startup.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "runtime/allocator.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/host/region.h"
#include "runtime/host/signals.h"
#include "runtime/platform.h"
#include "runtime/screen.h"
#include "runtime/system_services.h"

char** saved_args = nullptr;
int32_t saved_arg_count = 0;
int32_t clocks_per_second = 1000;
FILE* runtime_stdin = stdin;

namespace {

bool is_word_break(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The interpreter's own file name as a heap text, or "QVW.EXE" when it cannot
// be had. The whole path is kept, however long.
char* module_file_name() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    const char* name = n > 0 ? path : "QVW.EXE";
    size_t len = n > 0 ? static_cast<size_t>(n) : std::strlen(name);
    char* text = static_cast<char*>(host_heap_alloc(len + 1));
    if (!text) fatal_out_of_memory();
    std::memcpy(text, name, len);
    text[len] = '\0';
    return text;
}

}  // namespace

void init_runtime(const compiled_routine_row* routines,
                  const compiled_namespace_row* namespaces, int32_t clocks) {
    host_heap_init();  // the value region comes before every allocation
    start_monotonic_clock();
    set_compiled_routine_tables(routines, namespaces);
    clocks_per_second = clocks > 0 ? clocks : 1000;
    runtime_stdin = stdin;
    init_console_state();
    init_screen_size();
    init_allocator();
    // The random seeds come from the clocks when the generator is first used
    // (next_random): a program that never asks for a random number does not
    // pay for reading the local time zone.
    init_file_table();
    set_crash_file_name("qv.err");
    // A machine exception anywhere in the run (a bad peek or poke, a native
    // routine that crashes) ends in the library's report, never a bare signal.
    install_machine_exception_handler(machine_exception_handler);
}

char** split_command_line(char* text, int32_t* count) {
    // Room for every word the text can hold (at most one per two characters,
    // rounded up), the module name and the terminating null pointer.
    size_t room = std::strlen(text) / 2 + 3;
    auto** words = static_cast<char**>(host_heap_alloc(room * sizeof(char*)));
    if (!words) fatal_out_of_memory();
    int32_t n = 0;
    if (*count == 1 && on_windows) words[n++] = module_file_name();

    char* p = text;
    for (;;) {
        while (is_word_break(*p)) ++p;
        if (*p == '\0') break;
        if (*p == '"') {
            // A quoted word runs to the next quote (or the end); text right
            // after the closing quote starts the next word.
            words[n++] = ++p;
            while (*p != '\0' && *p != '"') ++p;
        } else {
            words[n++] = p;
            while (*p != '\0' && !is_word_break(*p)) ++p;
        }
        if (*p == '\0') break;
        *p++ = '\0';
    }
    words[n] = nullptr;
    *count = n;
    return words;
}

void free_command_words(char** words) { host_heap_free(words); }

void save_command_line(int32_t argc, char** argv) {
    // A process started with no arguments at all has no argv[0]: keep an empty name.
    static char no_name[] = "";
    char* exe = argc > 0 && argv[0] ? argv[0] : no_name;
    int32_t n = argc > 0 ? argc + 1 : 2;
    saved_args = static_cast<char**>(alloc_block(static_cast<size_t>(n) * sizeof(char*)));
    saved_args[0] = exe;
    saved_args[1] = exe;
    for (int32_t i = 1; i < argc; ++i) saved_args[i + 1] = argv[i];
    saved_arg_count = n;
}

object command_line_value() {
    sequence_block* s = alloc_sequence(saved_arg_count);
    for (int32_t i = 0; i < saved_arg_count; ++i) elements(s)[i + 1] = sequence_from_text(saved_args[i]);
    return make_sequence_word(s);
}
