#include "frontend/compile_errors.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_set>

#include "frontend/source_lines.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/object.h"
#include "runtime/platform.h"
#include "runtime/screen.h"
#include "runtime/startup.h"

int with_warning = 1;
std::vector<std::string> pending_warnings;
int32_t compile_error_count = 0;
std::string compile_error_file_name = "qv.err";
int32_t compile_error_handle = -1;
void (*cleanup_interceptor)(int32_t status) = nullptr;

namespace {

// The kept warnings again, to drop a duplicate without a walk of the list.
std::unordered_set<std::string> warning_set;

constexpr size_t MAX_REPORTED_NAME = 99;  // a file name in a report is cut to this

void write_to_error_file(std::string_view text) { screen_output(compile_error_handle, text); }

}  // namespace

std::string format_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<size_t>(n));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

void screen_output(int32_t file_no, std::string_view text) {
    write_diagnostic(file_no, text.data(), text.size());
}

void Warning(std::string_view text) {
    if (!with_warning) return;
    std::string formatted = "Warning: ";
    formatted += text;
    formatted += '\n';
    if (!warning_set.insert(formatted).second) return;
    pending_warnings.push_back(std::move(formatted));
}

int32_t ShowWarnings(int32_t file_no) {
    int32_t to = file_no == 0 ? 2 : file_no;
    for (const std::string& w : pending_warnings) screen_output(to, w);
    return static_cast<int32_t>(pending_warnings.size());
}

void pause_for_enter() {
    screen_output(2, "\nPress Enter\n");
    read_pause_char();
}

void Cleanup(int32_t status) {
    int32_t shown = ShowWarnings(0);
    if (cleanup_interceptor) cleanup_interceptor(status);
    if ((on_windows || on_unix) && (shown != 0 || compile_error_count != 0)) pause_for_enter();
    exit_program_quietly(status);
}

void OpenErrFile() {
    object name = sequence_from_bytes(compile_error_file_name.data(), compile_error_file_name.size());
    object mode = sequence_from_text("w");
    object fn = open_file(name, mode);
    drop_reference(name);
    drop_reference(mode);
    if (fn == -1) {
        // Nothing else is shown: no report, no warnings, no pause.
        screen_output(2, "Can't create error message file: " + compile_error_file_name + "\n");
        exit_program_quietly(1);
    }
    compile_error_handle = fn;
}

void EchoSourceLine(int32_t file_no) {
    if (source_file_names.empty()) return;
    if (!line_text.empty() && line_text[0] == END_OF_FILE_MARK)
        screen_output(file_no, "<end-of-file>\n");
    else
        screen_output(file_no, line_text);  // by its length: the line may hold a 0 byte
    std::string caret;
    for (int32_t i = 1; i <= line_pos - 2; ++i) {
        size_t at = static_cast<size_t>(i - 1);
        caret += at < line_text.size() && line_text[at] == '\t' ? '\t' : ' ';
    }
    caret += "^\n\n";
    screen_output(file_no, caret);
}

void CompileErr(std::string_view message) {
    ++compile_error_count;
    std::string report;
    if (!source_file_names.empty()) {
        report = source_file_name(active_file).substr(0, MAX_REPORTED_NAME);
        report += ':';
        report += std::to_string(line_in_file);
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
    EchoSourceLine(compile_error_handle);
    ShowWarnings(compile_error_handle);
    write_to_error_file("\n");
    close_file(compile_error_handle);
    Cleanup(1);
}

void InternalErr(std::string_view message) {
    std::string report = "Internal Error at " + source_file_name(active_file) + ":" +
                         std::to_string(line_in_file) + " - ";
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

void reset_compile_diagnostics() {
    with_warning = 1;
    pending_warnings.clear();
    warning_set.clear();
    compile_error_count = 0;
    compile_error_handle = -1;
    compile_error_file_name = "qv.err";
}
