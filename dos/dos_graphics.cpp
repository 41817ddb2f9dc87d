/*
 * Draws shapes and pixels, reads pixels back and changes palettes in the current video mode. An
 * operation unpacks its points and colours into C values or checks them before it draws, so a
 * refused point or colour leaves no half-drawn figure. Pixel runs then take one of three routes:
 * straight into video memory, as one packed image row built in the shared work_buffer, or pixel by
 * pixel through the adapter. Operations that draw or change a palette finish with display_update;
 * reads do not.
 */
#include "dos/dos_graphics.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dos/dos_screen.h"
#include "dos/pc_display.h"
#include "dos/pc_image_format.h"
#include "dos/pc_memory.h"
#include "runtime/fatal.h"
#include "runtime/machine_ops.h"
#include "runtime/screen.h"
#include "runtime/work_buffer.h"

namespace {

// Mode 19 keeps its 320 x 200 pixels at 0xA0000, a byte each.
constexpr int32_t MODE_19 = 19;
constexpr int32_t MODE_19_WIDTH = 320;
constexpr int32_t MODE_19_HEIGHT = 200;
constexpr uint32_t MODE_19_PIXELS = 0xA0000;

// Runs of this many pixels go to the adapter as one image row.
constexpr int64_t IMAGE_RUN_MIN = 3;
constexpr int64_t IMAGE_RUN_MAX = 1024;

bool in_mode_19() { return video_config.mode == MODE_19; }

// There is no bounds test here, so callers clip or test the point first. Pixel {10, 2} is at 2 *
// 320 + 10 = 650 bytes past 0xA0000.
uint8_t* mode_19_pixel(int64_t x, int64_t y) {
    return pc_memory() + MODE_19_PIXELS + static_cast<size_t>(y * MODE_19_WIDTH + x);
}

bool on_mode_19_screen(int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < MODE_19_WIDTH && y < MODE_19_HEIGHT;
}

// Chooses the packed-row route for both writing and reading. The upper limit also bounds the size
// of the image these functions place in work_buffer, so the two must be considered together when
// it changes.
bool image_run(int64_t n) { return image_fast_ok && n >= IMAGE_RUN_MIN && n <= IMAGE_RUN_MAX; }

int32_t image_bits() { return bits_per_pixel_of(video_config.colours); }

// A point {x, y}; anything else is refused with message.
pc_point to_point(object x, const char* message) {
    const object* e = argument_elements(x, 2, message);
    return {to_integer(e[1]), to_integer(e[2])};
}

constexpr const char* POINT_MESSAGE = "machine_proc() expected to see {x,y} point";

// The colours of a run are atoms; a sequence among them is refused before
// anything is drawn.
void check_run_colours(const object* e, int32_t n) {
    for (int32_t i = 1; i <= n; ++i)
        if (is_sequence(e[i])) fatal_runtime_error("an integer was expected, not a sequence");
}

// Pixels are cleared off in int64: x + n may pass the int32 range.
void pixel_run_mode_19(const object* e, int64_t n, int64_t x, int64_t y) {
    // Once this test has passed, at least one column of a non-empty run is on the screen, so the
    // count below cannot be negative.
    if (y < 0 || y >= MODE_19_HEIGHT || x >= MODE_19_WIDTH || x + n <= 0) return;
    // A run of 5 colours at x = -2 skips 2 of them and writes the 3rd, 4th and 5th at columns 0 to
    // 2. At x = 318 nothing is skipped, but only 320 - 318 = 2 are written.
    int64_t skip = x < 0 ? -x : 0;
    x += skip;
    int64_t count = std::min(n - skip, MODE_19_WIDTH - x);
    uint8_t* row = mode_19_pixel(x, y);
    // The cast keeps the low 8 bits, so colour 257 is stored as 1.
    for (int64_t i = 0; i < count; ++i) row[i] = static_cast<uint8_t>(to_integer(e[skip + i + 1]));
}

void pixel_run_image(const object* e, int32_t n, int32_t x, int32_t y) {
    int32_t bits = image_bits();
    size_t size = IMAGE_HEADER_BYTES + packed_row_bytes(n, bits);
    auto* image = reinterpret_cast<uint8_t*>(work_buffer);
    // work_buffer still holds whatever its last user left there, so the header and row start from
    // zeros before any pixel is packed.
    std::memset(image, 0, size);
    write_image_header(image, n, 1, bits);
    for (int32_t i = 0; i < n; ++i)
        pack_pixel(image + IMAGE_HEADER_BYTES, n, bits, i, static_cast<uint32_t>(to_integer(e[i + 1])));
    adapter_put_image(x, y, image, size);
}

void pixel_run_one_by_one(const object* e, int32_t n, int64_t x, int32_t y) {
    for (int32_t i = 0; i < n; ++i, ++x) {
        adapter_set_colour(to_integer(e[i + 1]));
        // x is counted in 64 bits so that it cannot wrap to the left side: a run of 3 from
        // 2147483646 sets two pixels and passes over the third.
        if (x <= INT32_MAX) adapter_set_pixel(static_cast<int32_t>(x), y);
    }
}

// One pixel of the screen: 0 off it.
int32_t read_one_pixel(int64_t x, int64_t y) {
    if (in_mode_19()) return on_mode_19_screen(x, y) ? *mode_19_pixel(x, y) : 0;
    // A run read adds its index to x in 64 bits, so x can lie beyond what the adapter's int32
    // parameter holds. y comes from an int32 and needs no such test.
    if (x < INT32_MIN || x > INT32_MAX) return 0;
    int32_t c = adapter_get_pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
    return c < 0 ? 0 : c;
}

// The part of the run on the screen's columns is read as one image; the
// colours beyond them (and of a run wholly off the screen) are 0.
void read_run_image(object* out, int32_t n, int32_t x, int32_t y) {
    // Filling with zeros first gives each element of the new block a value, even when the function
    // returns early or reads only part of the run.
    for (int32_t i = 1; i <= n; ++i) out[i] = 0;
    // For n = 5 and x = -2, first is 0 and last is 2, so 3 pixels are read and go to out[3] to
    // out[5], while out[1] and out[2] keep their 0.
    int64_t first = std::max<int64_t>(x, 0);
    int64_t last = std::min<int64_t>(static_cast<int64_t>(x) + n - 1, video_config.x_pixels - 1);
    if (first > last) return;
    auto width = static_cast<int32_t>(last - first + 1);
    auto* image = reinterpret_cast<uint8_t*>(work_buffer);
    adapter_get_image(static_cast<int32_t>(first), y, static_cast<int32_t>(last), y, image);
    int32_t bits = image_bits();
    for (int32_t i = 0; i < width; ++i)
        out[first - x + i + 1] = static_cast<object>(unpack_pixel(image + IMAGE_HEADER_BYTES, width, bits, i));
}

// One vector serves all line and polygon calls: clearing it keeps its capacity, so later calls
// seldom allocate. Its contents last only until the next such call.
std::vector<pc_point>& point_store() {
    static std::vector<pc_point> points;
    return points;
}

// Red is in the low byte, as packed_rgb puts it: 0x3F2010 gives {16, 32, 63}.
object rgb_triple(int32_t packed) {
    sequence_block* s = alloc_sequence(3);
    elements(s)[1] = packed & 0xFF;
    elements(s)[2] = (packed >> 8) & 0xFF;
    elements(s)[3] = (packed >> 16) & 0xFF;
    return make_sequence_word(s);
}

// r + 256 g + 65536 b of a sequence {r, g, b}, in the low 32 bits.
int32_t packed_rgb(object rgb) {
    const object* e = elements(as_sequence(rgb));
    // Unsigned arithmetic keeps the shifts and sums defined for negative or large components. They
    // are not masked, so a green of 256 adds 1 to the blue place. {1, 2, 3} gives 1 + 512 + 196608
    // = 197121.
    uint32_t r = static_cast<uint32_t>(to_integer(e[1]));
    uint32_t g = static_cast<uint32_t>(to_integer(e[2]));
    uint32_t b = static_cast<uint32_t>(to_integer(e[3]));
    return static_cast<int32_t>(r + (g << 8) + (b << 16));
}

bool is_rgb(object x) { return is_sequence(x) && sequence_length(x) == 3; }

}  // namespace

// Reads exactly four points. The first side is either vertical or horizontal, and each case asks
// that the other sides follow suit: {0,0}, {0,5}, {9,5}, {9,0} passes through the vertical case.
// Opposite corners are then the first and third points.
bool is_axis_rectangle(const pc_point* p) {
    if (p[1].x == p[0].x) return p[3].y == p[0].y && p[2].y == p[1].y && p[3].x == p[2].x;
    return p[1].y == p[0].y && p[3].x == p[0].x && p[1].x == p[2].x && p[3].y == p[2].y;
}

object line_or_polygon_dos(object x, line_kind kind) {
    const object* e = machine_arguments(x, 3, kind == line_kind::line ? "draw_line()" : "polygon()");
    int32_t colour = to_integer(e[1]);
    object points = e[3];
    if (!is_sequence(points)) fatal_runtime_error("machine_proc() expected a sequence of {x,y} points");
    int32_t n = sequence_length(points);
    const object* p = elements(as_sequence(points));
    std::vector<pc_point>& store = point_store();
    store.clear();
    // All points are converted before the adapter is used, and they end up side by side in memory,
    // as adapter_polygon takes them.
    for (int32_t i = 1; i <= n; ++i) store.push_back(to_point(p[i], POINT_MESSAGE));
    adapter_set_colour(colour);
    if (kind == line_kind::line) {
        // An empty list draws no line, and a single point only moves the position.
        if (n > 0) adapter_move_to(store[0].x, store[0].y);
        for (int32_t i = 1; i < n; ++i) adapter_line_to(store[static_cast<size_t>(i)].x, store[static_cast<size_t>(i)].y);
    } else {
        bool fill = to_integer(e[2]) != 0;
        // The count must be tested first, since is_axis_rectangle reads four points whatever the
        // list holds.
        if (n == 4 && is_axis_rectangle(store.data()))
            adapter_rectangle(fill, store[0].x, store[0].y, store[2].x, store[2].y);
        else
            adapter_polygon(fill, store.data(), n);
    }
    display_update();
    return 1;
}

object ellipse_dos(object x) {
    const object* e = machine_arguments(x, 4, "ellipse()");
    int32_t colour = to_integer(e[1]);
    bool fill = to_integer(e[2]) != 0;
    pc_point a = to_point(e[3], POINT_MESSAGE);
    pc_point b = to_point(e[4], POINT_MESSAGE);
    adapter_set_colour(colour);
    adapter_ellipse(fill, a.x, a.y, b.x, b.y);
    display_update();
    return 1;
}

object pixel_dos(object colours, object point) {
    pc_point at = to_point(point, "second argument to pixel must be a sequence of length 2");
    if (!is_sequence(colours)) {
        int32_t c = to_integer(colours);
        if (in_mode_19()) {
            // This write bypasses the adapter, so a point off the screen has to be dropped here;
            // otherwise it would land in other memory.
            if (on_mode_19_screen(at.x, at.y)) *mode_19_pixel(at.x, at.y) = static_cast<uint8_t>(c);
        } else {
            adapter_set_colour(c);
            adapter_set_pixel(at.x, at.y);
        }
        display_update();
        return 1;
    }
    int32_t n = sequence_length(colours);
    const object* e = elements(as_sequence(colours));
    check_run_colours(e, n);
    // Mode 19 comes first whatever the length of the run. Elsewhere 3 to 1024 pixels may go as one
    // image, and shorter or longer runs go singly; an empty run draws nothing.
    if (in_mode_19()) pixel_run_mode_19(e, n, at.x, at.y);
    else if (image_run(n)) pixel_run_image(e, n, at.x, at.y);
    else pixel_run_one_by_one(e, n, at.x, at.y);
    display_update();
    return 1;
}

object get_pixel_dos(object point) {
    if (!is_sequence(point) || (sequence_length(point) != 2 && sequence_length(point) != 3))
        fatal_runtime_error("argument to get_pixel() must be a sequence of length 2 or 3");
    const object* e = elements(as_sequence(point));
    int32_t x = to_integer(e[1]);
    int32_t y = to_integer(e[2]);
    // A point of length 2 yields a plain colour, while length 3 always yields a sequence, even for
    // a count of 0 or 1.
    if (sequence_length(point) == 2) return read_one_pixel(x, y);
    int32_t n = to_integer(e[3]);
    if (n < 0) fatal_runtime_error("3rd argument of get_pixel() must be >= 0");
    sequence_block* s = alloc_sequence(n);
    object* out = elements(s);
    if (image_run(n)) {
        read_run_image(out, n, x, y);
    } else {
        for (int32_t i = 0; i < n; ++i) out[i + 1] = read_one_pixel(static_cast<int64_t>(x) + i, y);
    }
    return make_sequence_word(s);
}

object palette_dos(object x) {
    // The order matters: the second element is looked at only once x is known to be a sequence of
    // two.
    if (!is_sequence(x) || sequence_length(x) != 2 || !is_rgb(elements(as_sequence(x))[2]))
        fatal_runtime_error("argument to palette() must be a sequence {colour, {r, g, b}}");
    const object* e = elements(as_sequence(x));
    int32_t index = to_integer(e[1]);
    int32_t previous = adapter_remap_palette(index, packed_rgb(e[2]));
    display_update();
    return previous < 0 ? -1 : rgb_triple(previous);
}

object all_palette_dos(object x) {
    constexpr const char* MESSAGE = "argument to all_palette must be a sequence containing sequences of length 3";
    if (!is_sequence(x)) fatal_runtime_error(MESSAGE);
    // Entries after the 256th are neither used nor checked, so in a list of 300 the last 44 may be
    // anything.
    int32_t n = std::min(sequence_length(x), 256);
    const object* e = elements(as_sequence(x));
    int32_t values[256];
    for (int32_t i = 0; i < n; ++i) {
        if (!is_rgb(e[i + 1])) fatal_runtime_error(MESSAGE);
        values[i] = packed_rgb(e[i + 1]);
    }
    // The whole list has been packed by now, so a malformed entry among those used stops the call
    // with the palette unchanged.
    adapter_remap_all_palette(values, n);
    display_update();
    return 1;
}
