// The run-time error report and the crash routines.
//
// A run-time error of the program opens the report file ("qv.err" unless the
// program chose another), writes the message and a traceback of the active
// calls to the screen (standard error) and to the file, adds every unwound
// frame's private variables and then all file-level variables to the file, runs
// the program's crash routines newest first, and ends the process with status 1.
//
// The traceback unwinds the call stack as it goes, the way returns would: each
// frame's routine loses one activation, a re-entered routine gets its outer
// activation's values back, and a routine whose last activation is unwound has
// its variables cleared. The crash routines then run on that state, each as a
// first activation, through the call-back stub.
#include "executor/run_errors.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/tables/opcodes.h"
#include "driver/tables/token_texts.h"
#include "executor/call_backs.h"
#include "executor/calls.h"
#include "executor/handler_support.h"
#include "executor/handlers.h"
#include "executor/ids.h"
#include "frontend/emitter.h"
#include "frontend/source_lines.h"
#include "frontend/symtab.h"
#include "library/display.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/machine_ops.h"
#include "runtime/platform.h"
#include "runtime/print.h"
#include "runtime/screen.h"

namespace {

constexpr const char* DEFAULT_REPORT_NAME = "qv.err";
constexpr const char* CRASH_REPORT_NAME = "qv_crash.err";
constexpr size_t MAX_REPORT_NAME = 254;  // the longest name open() takes
// crash_routine keeps every id it is given (the same one may come again):
// a program that registers more than this has run out of memory.
constexpr size_t MAX_CRASH_HANDLERS = size_t{1} << 20;

// The pretty_print options of a variable line, after its start column.
constexpr int32_t VALUE_WRAP_COLUMN = 78;
constexpr int32_t VALUE_LINE_LIMIT = 500;
// The room a type_check message gives the value's text, with the name's length.
constexpr int32_t TYPE_CHECK_TEXT_ROOM = 70;

void replace_counted(object* slot, object x) {
    add_reference(x);
    store_counted(slot, x);
}

// The characters of a value as puts writes them: an atom is one character (its
// low 8 bits), a sequence its elements. A nested sequence has no characters;
// *flat becomes false for it instead of the fatal error puts would give, so a
// report is never cut short by a bad text.
std::string text_of(object x, bool* flat = nullptr) {
    if (flat) *flat = true;
    auto character = [](object e) {
        int64_t code = is_integer(e) ? e : double_to_int64(double_value(e));
        return static_cast<char>(code & 0xFF);
    };
    if (!is_sequence(x)) return std::string(1, character(x));
    const sequence_block* s = as_sequence(x);
    std::string out;
    out.reserve(static_cast<size_t>(s->length));
    for (int32_t i = 1; i <= s->length; ++i) {
        object e = elements(s)[i];
        if (is_sequence(e)) {
            if (flat) *flat = false;
            continue;
        }
        out.push_back(character(e));
    }
    return out;
}

// ---- where the report goes ---------------------------------------------------------
// The screen is standard error, whatever the program did with file number 2.
void to_screen(std::string_view text) { route_output(stderr, text.data(), text.size()); }

void to_file(std::string_view text) {
    write_text_to_file(executor.err_report_file, text.data(), text.size());
}

// To the file, and to the screen unless a custom crash text replaces the report there.
void both_puts(std::string_view text) {
    if (!is_sequence(executor.custom_crash_text)) to_screen(text);
    to_file(text);
}

// ---- opening and closing the report ----------------------------------------------------
bool free_file_slot() {
    for (int32_t fn = 3; fn < FILE_TABLE_SIZE; ++fn)
        if (file_table[fn].mode == 0) return true;
    return false;
}

// Opens the report file for writing; when it cannot be opened, says so on the
// screen and ends the process with status 1 (no pause, no report). A name
// that is no text and a full file table count as "cannot be opened": the
// library's own fatal report must not take the place of this one.
void open_err_file() {
    object name = error_report_name();
    bool flat;
    std::string text = text_of(name, &flat);
    object fn = -1;
    if (flat && text.size() <= MAX_REPORT_NAME && free_file_slot()) {
        object mode = sequence_from_text("w");
        fn = open_file(name, mode);
        drop_reference(mode);
    }
    if (fn == -1) {
        to_screen("Can't open " + text + "\n");
        exit_program_quietly(1);
    }
    executor.err_report_file = fn;
}

void close_err_file() {
    close_file(executor.err_report_file);
    executor.err_report_file = -1;
}

// ---- the variable lines ---------------------------------------------------------------
bool is_unassigned(object x) {
    return x == UNASSIGNED || (is_double(x) && double_value(x) == UNASSIGNED_VALUE);
}

// "    name = value", to the file only; the value laid out by pretty_print from
// the column after " = ", wrapped at column 78, cut after 500 lines.
void show_var(symbol_t s) {
    const std::string& name = entry_of(s).name;
    to_file("    " + name + " = ");
    object value = executor.symbol_values[s];
    if (is_unassigned(value)) {
        to_file("<no value>");
    } else {
        sequence_block* options = alloc_sequence(9);
        object* o = elements(options);
        o[1] = 1;                                          // integers also as characters
        o[2] = 2;                                          // indent per level
        o[3] = static_cast<int32_t>(name.size()) + 7;      // start column
        o[4] = VALUE_WRAP_COLUMN;
        o[5] = sequence_from_text("%d");
        o[6] = sequence_from_text("%.10g");
        o[7] = 32;
        o[8] = 127;
        o[9] = VALUE_LINE_LIMIT;
        object opts = make_sequence_word(options);
        pretty_print(executor.err_report_file, value, opts);
        drop_reference(opts);
    }
    to_file("\n");
}

// ---- the traceback -------------------------------------------------------------------------
// One frame line: "file:line " and, for a routine, its kind and name.
void show_frame_place(symbol_t r) {
    source_place place = find_line(r, executor.code_pos);
    both_puts(place.file + ":" + std::to_string(place.line) + " ");
    if (r == toplevel_routine) return;
    const symtab_entry& e = entry_of(r);
    if (e.token_kind == TK_PROC_NAME)
        both_puts("in procedure ");
    else if (e.token_kind == TK_FUNC_NAME)
        both_puts("in function ");
    else if (e.token_kind == TK_TYPE_NAME)
        both_puts("in type ");
    both_puts(e.name + "()");
}

// The message follows the first frame line (a custom crash text takes the
// report's place on the screen there).
void show_message(std::string_view message) {
    if (is_sequence(executor.custom_crash_text)) {
        clear_screen();
        to_screen(text_of(executor.custom_crash_text));
    }
    both_puts(std::string(message) + "\n");
}

// The newest frame, a routine's, shows its variables and goes as a return
// would take it: one activation fewer (a routine's calls of itself are not
// counted in its active_calls); a re-entered routine's outer activation gets
// its saved values back (variables and the temporaries the frame saved: the
// first locals, as many as the frame holds), a last activation leaves its
// variables without a value.
void unwind_routine_frame(symbol_t r) {
    const routine_frame_info& f = frame_info_of(r);
    object* v = executor.symbol_values.data();
    size_t top = executor.frame_stack.size();
    int32_t base = executor.frame_stack[top - 3];
    const int32_t saved_count = static_cast<int32_t>(top - 3) - base;
    for (int32_t i = 0; i < f.private_count; ++i) show_var(f.locals[i]);
    if (saved_count > 0) {
        const object* saved = executor.frame_stack.data() + base;
        for (int32_t i = 0; i < saved_count; ++i) store_counted(&v[f.locals[i]], saved[i]);
    } else {
        for (int32_t i = 0; i < f.private_count; ++i) replace_counted(&v[f.locals[i]], UNASSIGNED);
    }
    if (executor.frame_stack[top - 2] > 0) --*f.active_calls;
}

// The walk over the frames, newest first. Leaves frame_stack holding only its
// bottom word and code_pos inside the outermost calling instruction.
void walk_frames(std::string_view message) {
    if (executor.frame_stack.empty()) {
        // Nothing is running yet: the message alone.
        to_screen("\n");
        show_message(message);
        return;
    }
    for (int32_t k = 1; !executor.frame_stack.empty(); ++k) {
        symbol_t r = executor.frame_stack.back();
        bool callback_frame = r == CALLBACK_PSEUDO_ROUTINE;
        if (k == 1)
            to_screen("\n");
        else if (!callback_frame)
            both_puts("... called from ");

        if (callback_frame) {
            if (executor.crash_handlers_started) {
                // Below this frame lie the frames the first report unwound.
                both_puts("^^^ called to handle run-time crash\n");
                if (k == 1) show_message(message);
                return;
            }
            both_puts("^^^ call-back from ");
            both_puts(on_windows ? "Windows\n" : "external program\n");
            if (k == 1) show_message(message);
        } else {
            show_frame_place(r);
            both_puts("\n");
            if (k == 1) show_message(message);
            if (executor.frame_stack.size() < 2) {
                // The bottom frame: the top-level code.
                both_puts("\n");
                return;
            }
            unwind_routine_frame(r);
        }

        to_file("\n");
        size_t top = executor.frame_stack.size();
        int32_t base = executor.frame_stack[top - 3];
        // Inside the calling instruction (a routine's call of itself has its
        // return position negated).
        executor.code_pos = std::abs(executor.frame_stack[top - 2]) - 1;
        executor.frame_stack.resize(static_cast<size_t>(base));
    }
}

// Every file-level variable (not constants, routines or namespaces), grouped
// under the name of the file that declares it, in declaration order.
void show_file_variables() {
    int32_t current_file = -1;
    for (symbol_t s = entry_of(toplevel_routine).chain_next; s != 0; s = entry_of(s).chain_next) {
        const symtab_entry& e = entry_of(s);
        if (e.token_kind != TK_VAR_NAME || e.storage != STORAGE_VARIABLE) continue;
        if (e.scope != SCOPE_FILE && e.scope != SCOPE_GLOBAL && e.scope != SCOPE_TOPLEVEL_LOOP)
            continue;
        if (e.decl_file != current_file) {
            current_file = e.decl_file;
            to_file("\n " + source_file_name(current_file) + ":\n");
        }
        show_var(s);
    }
}

// The whole report: traceback to screen and file, variables to the file; the
// file is closed at the end.
void trace_back(std::string_view message) {
    walk_frames(message);
    to_screen("--> see " + text_of(error_report_name()) + "\n");
    to_file("\n\nGlobal & Local Variables\n");
    show_file_variables();
    to_file("\n");
    close_err_file();
}

// ---- crash routines ---------------------------------------------------------------------------
bool is_zero(object x) { return x == 0 || (is_double(x) && double_value(x) == 0.0); }

// Runs the crash routines once, newest first, each called with the one
// argument 0, until one gives a result other than 0. A report of an error
// inside them goes to "qv_crash.err" (or a name a crash routine gives).
void call_crash_routines() {
    if (executor.crash_handlers_started) return;
    executor.crash_handlers_started = 1;
    object crash_name = sequence_from_text(CRASH_REPORT_NAME);
    set_error_report_name(crash_name);
    drop_reference(crash_name);
    if (executor.crash_handlers.empty()) return;
    sequence_block* zero = alloc_sequence(1);
    elements(zero)[1] = 0;
    object args = make_sequence_word(zero);
    for (size_t i = executor.crash_handlers.size(); i >= 1; --i) {
        // Called the way a call-back is, on top of the unwound frames.
        object result = general_callback(executor.crash_handlers[i - 1], args);
        bool stop = !is_zero(result);
        drop_reference(result);
        if (stop) break;
    }
    drop_reference(args);
}

// The end of a report: the Windows build first waits for one character, read
// as getc(0) reads it (from the process's own input when the program has
// closed file 0); then the quiet exit with status 1.
[[noreturn]] void quit_after_error() {
    if (on_windows) {
        to_screen("\nPress Enter...\n");
        read_pause_char();
    }
    exit_program_quietly(1);
}

[[noreturn]] void report_and_quit(std::string_view message) {
    open_err_file();
    trace_back(message);
    call_crash_routines();
    quit_after_error();
}

}  // namespace

// ---- the interface -------------------------------------------------------------------------------

object error_report_name() {
    if (executor.err_report_name == 0) executor.err_report_name = sequence_from_text(DEFAULT_REPORT_NAME);
    return executor.err_report_name;
}

void set_error_report_name(object name) {
    add_reference(name);
    object old = executor.err_report_name;
    executor.err_report_name = name;
    drop_reference(old);
}

void set_custom_crash_text(object x) { replace_counted(&executor.custom_crash_text, x); }

void do_crash_routine(int32_t word) {
    object id = executor.symbol_values[word];
    if (routine_of_id(id) == 0) RTFatal("crash routine requires a valid routine id");
    if (executor.crash_handlers.size() >= MAX_CRASH_HANDLERS) fatal_out_of_memory();
    executor.crash_handlers.push_back(is_integer(id) ? id : double_to_int32(double_value(id)));
}

source_place find_line(int32_t routine, int32_t position) {
    const symtab_entry& r = entry_of(routine);
    const std::vector<int32_t>& map = r.routine().line_map;
    // The line whose code holds the position: the one before the first line
    // whose code begins after it, skipping back over lines without code.
    int32_t line = 1;
    for (size_t i = 1; i <= map.size(); ++i) {
        int32_t word = map[i - 1];
        if (word >= position || word == LINE_MAP_END) {
            line = static_cast<int32_t>(i) - 1;
            while (line > 1 && map[static_cast<size_t>(line) - 1] == LINE_NO_CODE) --line;
            break;
        }
    }
    if (line < 1) line = 1;  // a position before the routine's first line
    const std::vector<source_line_entry>& lines = expanded_source_lines();
    int64_t global = int64_t{r.routine().start_line} + line - 1;
    if (global < 1 || global > static_cast<int64_t>(lines.size())) return {std::string(), 0};
    const source_line_entry& e = lines[static_cast<size_t>(global - 1)];
    return {source_file_name(e.file_no), e.line};
}

void RTFatal(const char* message) { report_and_quit(message); }

void RTFatalType(int32_t position) {
    symbol_t v = code_word(position);
    const std::string& name = entry_of(v).name;
    object shown = sprint(executor.symbol_values[v]);
    std::string text = text_of(shown);
    drop_reference(shown);
    // A name longer than the room leaves none for the value.
    int64_t room = TYPE_CHECK_TEXT_ROOM - static_cast<int64_t>(name.size());
    if (room < 0) room = 0;
    if (static_cast<int64_t>(text.size()) > room) {
        text.resize(static_cast<size_t>(room));
        while (!text.empty() && text.back() != ',' && text.back() != '}') text.pop_back();
        text += " ...";
    }
    report_and_quit("type_check error\n" + name + " is " + text);
}

void RTInternal(const char* message) {
    to_screen(std::string("\n") + message + "\n");
    fatal_error_relay("divide by 0");
}

void close_error_report() {
    if (executor.err_report_file != -1) close_err_file();
}

