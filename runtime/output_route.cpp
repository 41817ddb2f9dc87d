/*
 * Sends each piece of output to one of three places, chosen by its stream: a growing, 0-terminated
 * buffer for SPRINTF_STREAM, the screen for a null stream, stderr or a console stdout, and fwrite
 * for the rest, a redirected stdout included.
 */
#include <cstdio>
#include <cstring>

#include "runtime/allocator.h"
#include "runtime/screen.h"

char* sprintf_buffer = nullptr;
int32_t sprintf_room = 0;
int32_t sprintf_used = 0;

namespace {

void append_to_sprintf_buffer(const char* text, size_t n) {
    int32_t len = static_cast<int32_t>(n);
    if (!sprintf_buffer) {
        sprintf_buffer = static_cast<char*>(alloc_block(n + 81));
        sprintf_room = 80;
        sprintf_used = 0;
    } else {
        // sprintf_room counts the free bytes after the text, leaving out the one kept for the
        // final 0. A first 10 bytes get a 91-byte block and room 80; adding 100 then resizes to 10
        // + 100 + 201 = 311 and leaves room 200.
        if (len > sprintf_room) {
            sprintf_room = len + 200;
            sprintf_buffer = static_cast<char*>(
                resize_block(sprintf_buffer, static_cast<size_t>(sprintf_used) + n + 201));
        }
        sprintf_room -= len;
    }
    std::memcpy(sprintf_buffer + sprintf_used, text, n);
    sprintf_used += len;
    sprintf_buffer[sprintf_used] = 0;
}

}  // namespace

void route_output(FILE* stream, const char* text, size_t n) {
    if (stream == SPRINTF_STREAM) {
        append_to_sprintf_buffer(text, n);
        return;
    }
    if (stream == nullptr) {
        screen_write(text, n);
        return;
    }
    if (stream == stdout || stream == stderr) {
        ensure_console();
        if (stdout_is_console || stream == stderr) {
            // What the program wrote to a redirected standard output goes out
            // first, so a log of both shows reports in the order things happened.
            if (!stdout_is_console) std::fflush(stdout);
            screen_write(text, n);
            return;
        }
    }
    std::fwrite(text, 1, n, stream);
}
