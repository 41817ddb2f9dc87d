// The file table: file numbers 0..24 of a program mapped to open streams, and
// the file operations that share its checks and messages (open, close, gets,
// getc, where, seek, flush, lock_file, unlock_file, dir, current_dir, chdir).
// The interpreter reads its source files and writes its error files through
// the same routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/object.h"

constexpr int32_t FILE_TABLE_SIZE = 25;
constexpr int32_t MODE_READ = 1;
constexpr int32_t MODE_WRITE = 2;
constexpr int32_t MODE_APPEND = 4;

struct file_slot {
    FILE* stream;
    int32_t mode;    // bit set of MODE_*; 0 = free slot
    bool text_mode;  // opened without "b": a CR right before LF is dropped on reading
};

extern file_slot file_table[FILE_TABLE_SIZE];
extern int con_opened;  // a program opened "con"

// One-entry caches of the last file number checked for writing and for reading.
// A number that is not an integer is cached as NIL_WORD, so it never matches.
struct cached_file {
    object number;
    FILE* stream;
    bool text_mode;
};
extern cached_file last_output_file;
extern cached_file last_input_file;

void init_file_table();  // slots 0, 1, 2 = standard input, output, error

// Fatal unless x is an atom whose value (truncated) lies in 0..24.
int32_t validate_file_number(object x);
// The stream of file x when its mode shares a bit with `needed` (1 read,
// 2 write, 3 either); otherwise fatal.
FILE* stream_for_file(object x, int32_t needed);
// The stream for writing to file x, through last_output_file (puts, print,
// printf, flush).
FILE* stream_for_writing(object x);
bool console_may_serve(int32_t file_number);

// open(name, mode): a file number 3..24, or -1 when the file cannot be opened.
object open_file(object name, object mode);
// close(x). Slots 0..2 are freed too, but the process's own streams stay open.
void close_file(object x);
// gets(x): the next line with its 10 (when it has one), or -1 at end of file.
// A line longer than the value region could hold as a sequence ends the run
// with the out-of-memory report.
object read_file_line(object x);
// The next line of stream f into out, as gets() reads it: its newline kept, 0
// bytes kept, and in text mode a CR right before the final LF dropped. False at
// the end of the stream. A line of more than max_bytes bytes ends the run with
// the out-of-memory report.
bool read_stream_line(FILE* f, bool text_mode, std::string& out, size_t max_bytes);
// getc(x): the next byte 0..255, or -1 at end of file.
int32_t read_file_char(object x);

// The stream library's open, with the host's view of names: '\' becomes '/',
// "con" (any case) is the terminal or else a standard stream, and a directory
// is refused. nullptr on failure.
FILE* open_stream(const char* name, const char* mode);
// Set by the DOS layer: the short form of a file name, which open_stream and
// dir() use in place of the name (qvw leaves names as they are).
extern const char* (*short_file_name)(const char* name);
// Closes a stream from open_stream; the process's standard streams stay open.
void close_stream(FILE* stream);
// One byte of a stream, -1 at end; in text mode a CR before LF is dropped.
int32_t read_stream_char(FILE* stream, bool text_mode);

object file_position(object x);                  // where(): machine operation 20
object seek_file(object args);                   // {fn, pos}: 0 on success (19)
object flush_file(object x);                     // 1 (60)
object lock_file_range(object args);             // {fn, type, range}: 1 or 0 (61)
object unlock_file_range(object args);           // {fn, range}: 1 (62)
object list_directory(object name);              // dir(): entries or -1 (22)
object current_directory();                      // current_dir() (23)
object change_directory(object name);            // chdir(): 1 or 0 (63)

// Writes x as a NUL-terminated text into dest: an atom gives one byte, a
// sequence its elements (a nested sequence is fatal). The caller provides room
// (length + 1 bytes). Returns the number of bytes before the terminator.
size_t sequence_to_c_string(char* dest, object x);
// The same, but false (dest still filled) when the text holds a 0 byte, so a
// name is never cut short silently.
bool sequence_to_name(char* dest, object x);
int compare_ignoring_case(const char* a, const char* b);
const char* file_name_tail(const char* text);

// One character for the interpreter's own pauses ("Press Enter"): from file 0
// while it is open (the keyboard through the console's line input, or the
// stream), else from the process's standard input, which a program may have
// closed as file 0. At the end of input it gives -1 at once.
int32_t read_pause_char();

// The interpreter's own diagnostics to file 1 or 2 reach the process's standard
// output or error even after the program closed that file number; any other
// file number is written through the table.
void write_diagnostic(int32_t file_no, const char* text, size_t n);
