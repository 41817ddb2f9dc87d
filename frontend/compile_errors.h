// Compile-time diagnostics and the clean exit. Warnings are collected while the
// program is compiled (duplicates dropped) and shown once by Cleanup; the first
// compile error is reported on standard error and in the error file "qv.err" and
// ends the run with status 1; an internal inconsistency of the front end ends the
// run with its own report. Cleanup is also the exit of a run that ends normally.
//
// Callers format their messages before the call; use format_message for that so
// that names and paths are only ever arguments, never a format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// printf-style formatting into a new string (no length limit).
[[gnu::format(printf, 1, 2)]] std::string format_message(const char* format, ...);

// The warnings kept, the error count and the error file are the `errors` part
// of frontend/compiler_state.h.

// Writes text by its length to a file number through the run-time's output
// (2 = standard error, which shows on the screen).
void screen_output(int32_t file_no, std::string_view text);

// Keeps "Warning: <text>\n" unless the warning option is off or the same text
// is already kept.
void Warning(std::string_view text);

// Writes every kept warning, in order, to file_no (0 means standard error);
// gives the number of warnings.
int32_t ShowWarnings(int32_t file_no);

// Shows the warnings, pauses where the build does, ends the process.
[[noreturn]] void Cleanup(int32_t status);

// Test-only, nullptr in the programs: when set, Cleanup shows the warnings and
// then calls it in place of the pause and the exit. It must not return (the
// in-process fuzz target of the compiler throws back to its own frame, so that
// a compile error ends one input instead of the process).
extern void (*cleanup_interceptor)(int32_t status);

// Opens compile_error_file_name for writing into compile_error_handle; when it
// cannot be created the run ends at once with status 1.
void OpenErrFile();

// The current source line and a caret line under the character before line_pos.
void EchoSourceLine(int32_t file_no);

[[noreturn]] void CompileErr(std::string_view message);
[[noreturn]] void InternalErr(std::string_view message);

// The pause before an exit: "\nPress Enter\n" on standard error, then one
// character read from file 0 the way getc(0) reads it.
void pause_for_enter();
