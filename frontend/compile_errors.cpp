/*
 * Formats, keeps and prints the front end's diagnostics, which share the pending warnings, the
 * error count and the error file's handle in compiler.errors. CompileErr takes the longest path:
 * it counts the error, builds the report, opens the error file, sends the report and source line
 * to standard error and to the file, adds the warnings to the file, closes it and leaves through
 * Cleanup. Cleanup then prints the warnings on standard error and ends the process. InternalErr
 * uses neither the error file nor Cleanup, so kept warnings are not shown.
 */
#include "frontend/compile_errors.h"

#include <cstdarg>
#include <cstdio>

#include "frontend/compiler_state.h"
#include "frontend/source_lines.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/object.h"
#include "runtime/platform.h"
#include "runtime/screen.h"
#include "runtime/startup.h"

void (*cleanup_interceptor)(int32_t status) = nullptr;

namespace {

constexpr size_t MAX_REPORTED_NAME = 99;  // a file name in a report is cut to this

void write_to_error_file(std::string_view text) { screen_output(compiler.errors.compile_error_handle, text); }

}  // namespace

std::string format_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up args, so the writing call needs a copy taken before it.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<size_t>(n));
        // The terminator lands on the string's own closing zero, hence size() + 1.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

void screen_output(int32_t file_no, std::string_view text) {
    write_diagnostic(file_no, text.data(), text.size());
}

void Warning(std::string_view text) {
    if (!compiler.options.with_warning) return;
    std::string formatted = "Warning: ";
    formatted += text;
    formatted += '\n';
    // The set refuses a repeated text, so the list holds each warning once, in first-issued order.
    if (!compiler.errors.warning_set.insert(formatted).second) return;
    compiler.errors.pending_warnings.push_back(std::move(formatted));
}

int32_t ShowWarnings(int32_t file_no) {
    int32_t to = file_no == 0 ? 2 : file_no;
    // The list is not cleared, so CompileErr can write it to the error file and Cleanup can still
    // show it.
    for (const std::string& w : compiler.errors.pending_warnings) screen_output(to, w);
    return static_cast<int32_t>(compiler.errors.pending_warnings.size());
}

void pause_for_enter() {
    screen_output(2, "\nPress Enter\n");
    read_pause_char();
}

void Cleanup(int32_t status) {
    int32_t shown = ShowWarnings(0);
    if (cleanup_interceptor) cleanup_interceptor(status);
    // A run with neither warnings nor compile errors ends without waiting for a key.
    if ((on_windows || on_unix) && (shown != 0 || compiler.errors.compile_error_count != 0))
        pause_for_enter();
    exit_program_quietly(status);
}

void OpenErrFile() {
    const std::string& file_name = compiler.errors.compile_error_file_name;
    object name = sequence_from_bytes(file_name.data(), file_name.size());
    object mode = sequence_from_text("w");
    object fn = open_file(name, mode);
    drop_reference(name);
    drop_reference(mode);
    if (fn == -1) {
        // Nothing else is shown: no report, no warnings, no pause.
        screen_output(2, "Can't create error message file: " + file_name + "\n");
        exit_program_quietly(1);
    }
    compiler.errors.compile_error_handle = fn;
}

void EchoSourceLine(int32_t file_no) {
    const source_state& source = compiler.source;
    if (source.source_file_names.empty()) return;
    const std::string& line = source.line_text;
    if (!line.empty() && line[0] == END_OF_FILE_MARK)
        screen_output(file_no, "<end-of-file>\n");
    else
        screen_output(file_no, line);  // by its length: the line may hold a 0 byte
    std::string caret;
    // With line_pos 5 this adds three characters, so the caret stands in column 4, under
    // line_text[3]. Tabs are copied to keep the caret aligned; a line_pos of 1 or 2 adds nothing.
    for (int32_t i = 1; i <= source.line_pos - 2; ++i) {
        size_t at = static_cast<size_t>(i - 1);
        caret += at < line.size() && line[at] == '\t' ? '\t' : ' ';
    }
    caret += "^\n\n";
    screen_output(file_no, caret);
}

void CompileErr(std::string_view message) {
    ++compiler.errors.compile_error_count;
    std::string report;
    if (!compiler.source.source_file_names.empty()) {
        report = source_file_name(compiler.source.active_file).substr(0, MAX_REPORTED_NAME);
        report += ':';
        report += std::to_string(compiler.source.line_in_file);
        report += '\n';
        report += message;
        report += '\n';
    } else {
        report = message;
    }
    OpenErrFile();
    screen_output(2, report);
    EchoSourceLine(2);
    write_to_error_file(report);
    EchoSourceLine(compiler.errors.compile_error_handle);
    ShowWarnings(compiler.errors.compile_error_handle);
    write_to_error_file("\n");
    // The file must be closed before Cleanup, which does not return.
    close_file(compiler.errors.compile_error_handle);
    Cleanup(1);
}

void InternalErr(std::string_view message) {
    std::string report = "Internal Error at " + source_file_name(compiler.source.active_file) + ":" +
                         std::to_string(compiler.source.line_in_file) + " - ";
    report += message;
    report += '\n';
    screen_output(2, report);
    screen_output(2, "\nPress Enter\n");
    if (on_dos)
        std::fgetc(runtime_stdin);  // a plain read of standard input
    else
        read_file_char(0);
    exit_program_quietly(1);
}
