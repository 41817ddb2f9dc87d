// First form of the platform screen: text goes to the standard streams, keys
// come from standard input. The full screen layer replaces it.
#include <cstdio>

#include "runtime/screen.h"

int stdout_is_console = 0;
int stdin_is_console = 0;
int32_t screen_rows = 25;
int32_t screen_columns = 80;

void init_console_state() {}
void init_screen_size() {}
void ensure_console() {}
void screen_write(const char* text, size_t n) { std::fwrite(text, 1, n, stdout); }
void begin_screen_batch() {}
void end_screen_batch() {}
void set_cursor(int32_t, int32_t) {}
void clear_screen() {}
int32_t read_key(int) { return -1; }
int32_t console_next_char() {
    int c = std::getchar();
    return c == EOF ? -1 : c;
}
void restore_screen_at_exit() {}
