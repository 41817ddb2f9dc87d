#include "dos/dos_screen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "dos/dos_graphics.h"
#include "dos/dos_services.h"
#include "dos/pc_adapter.h"
#include "dos/pc_display.h"
#include "dos/pc_keyboard.h"
#include "dos/pc_memory.h"
#include "dos/pc_speaker.h"
#include "runtime/host/terminal.h"
#include "runtime/machine_ops.h"
#include "runtime/memory_ops.h"
#include "runtime/screen.h"
#include "runtime/system_services.h"
#include "runtime/work_buffer.h"

int stdout_is_console = 0;
int stdin_is_console = 0;
int32_t screen_rows = 25;
int32_t screen_columns = 80;
int32_t screen_column = 1;
video_config_record video_config{};

int line_wrap = 1;
int write_through = 1;
int image_fast_ok = 0;
uint16_t saved_vesa_choice = 0;

namespace {

// Characters placed on the current line and not yet output.
char screen_line_buffer[SCREEN_LINE_BUFFER_SIZE];
int32_t pending_count = 0;

// Without a terminal to draw on, what the writer is given also goes, as it
// stands, to a standard stream: standard output when that is a terminal (one
// that is not drawn on), else standard error.
std::string plain_copy;
FILE* plain_stream = stderr;
bool screen_shut = false;  // restored at exit: later text goes straight to the stream

void output_pending_run() {
    if (pending_count == 0) return;
    adapter_output_text(screen_line_buffer, static_cast<size_t>(pending_count));
    pending_count = 0;
}

inline void place(char c) {
    if (pending_count == SCREEN_LINE_BUFFER_SIZE) output_pending_run();
    screen_line_buffer[pending_count++] = c;
}

void write_plain_copy() {
    if (plain_copy.empty()) return;
    std::fwrite(plain_copy.data(), 1, plain_copy.size(), plain_stream);
    std::fflush(plain_stream);
    plain_copy.clear();
}

void flush_screen_writer() {
    output_pending_run();
    write_plain_copy();
    display_present();
}

// 1 when the handle is the console: a terminal, or a handle whose device
// information cannot be had (a closed one).
int handle_is_console(int fd) { return fcntl(fd, F_GETFD) == -1 || is_terminal(fd) ? 1 : 0; }

// The quarter-second beep before system's key wait.
void beep_before_key_wait() {
    speaker_tone(1000);
    timespec left{0, 250 * 1000 * 1000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    speaker_tone(0);
}

// Standard input at the terminal the display draws on: each line is read in
// the terminal's own line mode, as before, and what was typed is then written
// on the emulated screen too, as the DOS console echoes it, so the screen
// holds the line and the text position follows it.
ssize_t read_typed_line(void*, char* buffer, size_t size) {
    flush_screen_writer();  // the prompt is shown and the cursor stands after it
    keyboard_found_mode();
    ssize_t n;
    do {
        n = read(0, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        display_invalidate();  // the terminal's echo went where the display did not draw it
        screen_write_dos(buffer, static_cast<size_t>(n));
    }
    return n;
}

void echo_typed_lines() {
    if (!display_on_terminal() || !is_terminal(0)) return;
    cookie_io_functions_t io{};
    io.read = read_typed_line;
    if (FILE* typed = fopencookie(nullptr, "r", io)) stdin = typed;
}

// The image of (0, 0)-(3, 0) in colour 1 for each colour count.
struct expected_image {
    int16_t colours;
    uint8_t size;
    uint8_t bytes[10];
};
constexpr expected_image EXPECTED_IMAGES[] = {
    {256, 10, {0x04, 0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x01, 0x01, 0x01}},
    {16, 10, {0x04, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0xF0}},
    {4, 7, {0x04, 0x00, 0x01, 0x00, 0x02, 0x00, 0x55}},
    {2, 7, {0x04, 0x00, 0x01, 0x00, 0x01, 0x00, 0xF0}},
};

bool image_as_expected(const uint8_t* image) {
    for (const expected_image& e : EXPECTED_IMAGES)
        if (e.colours == video_config.colours) return std::memcmp(image, e.bytes, e.size) == 0;
    return false;
}

// Puts the test's pixel back as it found it.
void restore_pixel(int32_t x, int32_t colour) {
    if (colour < 0) return;
    adapter_set_colour(colour);
    adapter_set_pixel(x, 0);
}

}  // namespace

// ---- start-up ----------------------------------------------------------------------------

void init_console_state_dos() {
    reset_adapter();
    reset_keyboard();
    init_display();
    low_memory_base = pc_memory();
    int32_t row, column;
    adapter_text_position(&row, &column);
    screen_column = column;
    stdout_is_console = handle_is_console(1);
    stdin_is_console = handle_is_console(0);
    plain_stream = is_terminal(1) ? stdout : stderr;
    plain_copy.clear();
    pending_count = 0;
    screen_shut = false;
    line_wrap = 1;
    write_through = 1;
    start_dos_services();
    pixel_service = pixel_dos;
    get_pixel_service = get_pixel_dos;
    restore_after_system = restore_after_system_dos;
    before_system_key_wait = beep_before_key_wait;
    keyboard_wait_interrupted = display_present;
    echo_typed_lines();
}

void init_screen_size_dos() {
    int32_t r = pc_read8(BDA_ROWS_MINUS_ONE) + 1;
    saved_vesa_choice = adapter_super_vga_choice();
    refresh_screen_config();
    if (video_config.text_columns > 80 || video_config.mode > 10 ||
        (video_config.mode >= 4 && video_config.mode <= 6)) {
        adapter_set_mode(3);
        refresh_screen_config();
        return;
    }
    // The same byte read again as the library reads the BIOS data area.
    int32_t b = pc_read8(BDA_ROWS_MINUS_ONE) + 1;
    int32_t c = r;
    if (r == b && b == video_config.text_rows) return;
    if (b > 43) c = adapter_set_text_rows(50);
    if ((b > 28 && b <= 43) || c != 50) c = adapter_set_text_rows(43);
    if ((b > 25 && b <= 28) || c < 43) c = adapter_set_text_rows(28);
    if (b <= 25 || c < 28) c = adapter_set_text_rows(25);
    if (c != 0) {
        screen_rows = c;
        video_config.text_rows = static_cast<int16_t>(c);
    }
}

void refresh_screen_config() {
    adapter_read_config(&video_config);
    screen_rows = video_config.text_rows;
    screen_columns = video_config.text_columns;
    test_image_fast_path();
    screen_column = 1;
}

// Whether the adapter's image of a pixel run is the packed row this layer
// builds: four pixels of colour 1 at the top left are read back as an image.
// Every pixel the test sets and the drawing colour are put back afterwards.
void test_image_fast_path() {
    image_fast_ok = 0;
    if (!(video_config.x_pixels > 80 && video_config.y_pixels > 80)) return;
    int32_t drawing_colour = adapter_colour();
    int32_t previous[4];
    adapter_set_colour(1);
    previous[0] = adapter_set_pixel(0, 0);
    if (previous[0] != 0) {
        restore_pixel(0, previous[0]);
        adapter_set_colour(drawing_colour);
        return;
    }
    for (int32_t x = 1; x < 4; ++x) previous[x] = adapter_set_pixel(x, 0);
    auto* image = reinterpret_cast<uint8_t*>(work_buffer);
    adapter_get_image(0, 0, 3, 0, image);
    for (int32_t x = 0; x < 4; ++x) restore_pixel(x, previous[x]);
    adapter_set_colour(drawing_colour);
    image_fast_ok = image_as_expected(image) ? 1 : 0;
}

// ---- keyboard ------------------------------------------------------------------------------

int32_t read_key_dos(int wait) {
    fill_bios_ring(0);
    if (keyboard_echo_seen()) display_invalidate();
    // What the program wrote is on the screen before a key is awaited; a
    // program that polls sees its drawing within the display's interval.
    output_pending_run();
    write_plain_copy();
    if (wait) display_present();
    else display_update();
    if (!wait) {
        if (bios_ring_empty()) return -1;
        if (stdin_is_console && !console_key_waiting()) return -1;
    }
    if (stdin_is_console) {
        int32_t c = console_read_key();
        if (c == 0) return EXTENDED_KEY_BASE + console_read_key();
        return c;
    }
    int32_t word = bios_read_keystroke();
    if (word < 0) return -1;
    int32_t character = word & 0xFF;
    if (character == 0 || character >= 128) return EXTENDED_KEY_BASE + (word >> 8);
    return character;
}

// ---- the screen writer ------------------------------------------------------------------

void screen_write_dos(const char* text, size_t n) {
    if (screen_shut) {
        std::fwrite(text, 1, n, stderr);
        std::fflush(stderr);
        return;
    }
    if (!display_on_terminal()) {
        plain_copy.append(text, n);
        if (plain_copy.size() >= PLAIN_COPY_LIMIT) write_plain_copy();
    }
    int32_t column = screen_column;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (column > screen_columns) {
            if (line_wrap) {
                output_pending_run();  // the adapter's own wrap has gone to the next line
                column = 1;
            } else if (c != 10 && c != 13) {
                continue;
            }
        }
        if (c == 9) {
            int32_t count = tab_blank_count(column, screen_columns);
            for (int32_t k = 0; k < count; ++k) place(' ');
            column += count;
        } else if (c == 10 || c == 13) {
            place(c);
            output_pending_run();
            column = 1;
        } else if (column <= screen_columns) {
            place(c);
            ++column;
        }
    }
    screen_column = column;
    if (write_through) flush_screen_writer();
}

// ---- clearing and the cursor ------------------------------------------------------------

void clear_screen_dos() {
    output_pending_run();
    adapter_clear(clear_area::screen);
    screen_column = 1;
    display_present();
}

void set_cursor_dos(int32_t line, int32_t column) {
    output_pending_run();
    adapter_set_text_position(line, column);
    screen_column = column;
    display_present();
}

object get_cursor_position_dos() {
    int32_t line, column;
    adapter_text_position(&line, &column);
    sequence_block* s = alloc_sequence(2);
    elements(s)[1] = line;
    elements(s)[2] = column;
    return make_sequence_word(s);
}

// ---- after a child process and at exit ------------------------------------------------------

void restore_after_system_dos() {
    adapter_set_mode_rows(video_config.mode, video_config.text_rows);
    clear_screen_dos();
    adapter_set_wrap(line_wrap != 0);
}

void restore_screen_at_exit_dos() {
    if (screen_shut) return;
    output_pending_run();
    write_plain_copy();
    adapter_set_active_page(0);
    adapter_set_visual_page(0);
    display_shutdown();
    restore_terminal();
    screen_shut = true;
}

// ---- the run-time's platform interface (runtime/screen.h) ----------------------------------

void init_console_state() { init_console_state_dos(); }
void init_screen_size() { init_screen_size_dos(); }
void ensure_console() {}
void screen_write(const char* text, size_t n) { screen_write_dos(text, n); }
void begin_screen_batch() { write_through = 0; }

void end_screen_batch() {
    write_through = 1;
    screen_write_dos("", 0);
}

void set_cursor(int32_t line, int32_t column) { set_cursor_dos(line, column); }
void clear_screen() { clear_screen_dos(); }
void set_text_colour(int32_t colour) { adapter_set_text_colour(colour); }
int32_t read_key(int wait) { return read_key_dos(wait); }

int32_t console_next_char() {
    flush_screen_writer();
    int c = std::getc(stdin);
    return c == EOF ? -1 : c;
}

void restore_screen_at_exit() { restore_screen_at_exit_dos(); }

void hand_terminal_to_child() {
    flush_screen_writer();
    std::fflush(stdout);
    display_suspend();
    keyboard_found_mode();
}

void take_terminal_from_child() { display_resume(); }
