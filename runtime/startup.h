// Run-time start-up and the saved command line.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runtime/object.h"
#include "runtime/routine_registry.h"

extern char** saved_args;        // {exe, exe, args...}
extern int32_t saved_arg_count;  // argc + 1
extern int32_t clocks_per_second;
extern FILE* runtime_stdin;      // standard input of the pauses and of getc

// Starts the run-time library once, before any value is made: value heap,
// console state, screen size, allocator, file table, crash file. The random
// seeds are taken at the generator's first use.
void init_runtime(const compiled_routine_row* routines,
                  const compiled_namespace_row* namespaces, int32_t clocks);

// Splits text in place into words (blanks, tabs and newlines separate; a word
// may be quoted with "). *count on entry: 1 puts the module file name first
// (qvw only). On return *count is the number of words; the array ends with a
// null pointer. Free the array with free_command_words.
char** split_command_line(char* text, int32_t* count);
void free_command_words(char** words);

// Keeps {argv[0], argv[0], argv[1], ...}; the texts are not copied.
void save_command_line(int32_t argc, char** argv);
// A fresh sequence of fresh strings, one per saved text.
object command_line_value();
