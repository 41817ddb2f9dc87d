#include "runtime/debug_log.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/startup.h"

namespace {

FILE* debug_file = nullptr;

constexpr long TRACE_RECORD = 79;  // "%-77.77s\r\n"
constexpr int32_t TRACE_LINES = 500;
FILE* trace_file = nullptr;
int32_t trace_lines = 0;

void write_record(const char* text) { std::fprintf(trace_file, "%-77.77s\r\n", text); }

}  // namespace

void write_debug_log(const char* text) {
    if (!debug_file) {
        debug_file = std::fopen("debug.log", "w");
        if (!debug_file) {
            std::fputs("Couldn't open debug.log\n", stderr);
            std::exit(1);
        }
    }
    std::fprintf(debug_file, "%s\n", text);
    std::fflush(debug_file);
}

void write_debug_number(int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    write_debug_log(text);
}

// A ring of fixed 79-byte records: the newest line is followed by the end
// marker, which the next line overwrites; after 500 lines the ring starts again
// at the beginning of the file.
void write_trace_line(const char* text) {
    if (!trace_file) {
        trace_file = std::fopen(saved_arg_count > 0 ? "ctrace.out" : "ctrace-d.out", "wb");
        if (!trace_file) return;
    }
    write_record(text);
    write_record("");
    write_record("=== THE END ===");
    write_record("");
    write_record("");
    write_record("");
    std::fflush(trace_file);
    std::fseek(trace_file, -5 * TRACE_RECORD, SEEK_CUR);
    if (++trace_lines >= TRACE_LINES) {
        write_record("");
        write_record("               ");
        std::fflush(trace_file);
        std::fseek(trace_file, 0, SEEK_SET);
        trace_lines = 0;
    }
}

void write_trace_text(const char* text) { write_trace_line(text); }
