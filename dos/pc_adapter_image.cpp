// The adapter's images: rectangles of pixels read into and put from the
// packed format of pc_image_format.h.
#include <algorithm>
#include <cstring>

#include "dos/pc_adapter_state.h"
#include "dos/pc_image_format.h"

namespace {

// Converts between the active page's one-byte pixels and a caller's buffer holding a header
// followed by packed rows. A caller sizes the buffer with the size function, has the get function
// fill it from the same corners, and later hands it to the put function with its byte count.
// Getting packs at the current mode's bit depth, while putting trusts the depth in the header, so
// the mode may differ between the two.
int32_t mode_bits() { return bits_per_pixel_of(adapter.mode->colours); }

}  // namespace

size_t adapter_image_row_bytes(int32_t width) { return packed_row_bytes(width, mode_bits()); }

// Corners are inclusive and may come in either order: x1 = 10 and x2 = 3 give a width of 8. The
// differences are taken in 64 bits so that distant corners don't overflow.
size_t adapter_image_size(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int64_t w = static_cast<int64_t>(std::max(x1, x2)) - std::min(x1, x2) + 1;
    int64_t h = static_cast<int64_t>(std::max(y1, y2)) - std::min(y1, y2) + 1;
    return IMAGE_HEADER_BYTES + static_cast<size_t>(h) * adapter_image_row_bytes(static_cast<int32_t>(w));
}

void adapter_get_image(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t* image) {
    int32_t left = std::min(x1, x2), top = std::min(y1, y2);
    int32_t width = std::max(x1, x2) - left + 1;
    int32_t height = std::max(y1, y2) - top + 1;
    int32_t bits = mode_bits();
    size_t row_bytes = packed_row_bytes(width, bits);
    write_image_header(image, width, height, bits);
    // Pixels skipped below, and the whole image in a text mode, read as colour 0 because of this.
    std::memset(image + IMAGE_HEADER_BYTES, 0, static_cast<size_t>(height) * row_bytes);
    if (!in_graphics_mode()) return;
    const uint8_t* pixels = active_pixels();
    size_t stride = static_cast<size_t>(adapter.mode->x_pixels);
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* row = image + IMAGE_HEADER_BYTES + static_cast<size_t>(r) * row_bytes;
        int64_t y = static_cast<int64_t>(top) + r;
        for (int32_t i = 0; i < width; ++i) {
            int64_t x = static_cast<int64_t>(left) + i;
            if (x < 0 || y < 0 || x >= adapter.mode->x_pixels || y >= adapter.mode->y_pixels) continue;
            pack_pixel(row, width, bits, i, pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x)]);
        }
    }
}

void adapter_put_image(int32_t x, int32_t y, const uint8_t* image, size_t image_size) {
    if (!in_graphics_mode() || image_size < IMAGE_HEADER_BYTES) return;
    int32_t width = image_header_word(image, 0);
    int32_t height = image_header_word(image, 1);
    int32_t bits = image_header_word(image, 2);
    if (bits != 8 && bits != 4 && bits != 2 && bits != 1) return;
    // The row length follows the image's own depth; the mode's would misplace every row after the
    // first.
    size_t row_bytes = packed_row_bytes(width, bits);
    // A zero row length would divide by zero below.
    if (row_bytes == 0) return;
    // Only the rows the image holds whole.
    height = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(height), (image_size - IMAGE_HEADER_BYTES) / row_bytes));
    uint8_t* pixels = active_pixels();
    size_t stride = static_cast<size_t>(adapter.mode->x_pixels);
    // Colour counts are powers of two, so this keeps the low bits: in a 16-colour mode, pixel 0x1F
    // of an 8-bit image becomes 15.
    uint32_t mask = static_cast<uint32_t>(adapter.mode->colours - 1);
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* row = image + IMAGE_HEADER_BYTES + static_cast<size_t>(r) * row_bytes;
        int64_t py = static_cast<int64_t>(y) + r;
        if (py < 0 || py >= adapter.mode->y_pixels) continue;
        for (int32_t i = 0; i < width; ++i) {
            int64_t px = static_cast<int64_t>(x) + i;
            if (px < 0 || px >= adapter.mode->x_pixels) continue;
            pixels[static_cast<size_t>(py) * stride + static_cast<size_t>(px)] =
                static_cast<uint8_t>(unpack_pixel(row, width, bits, i) & mask);
        }
    }
    note_visible_change();
}
