// The packed pixel rows of the adapter's images (see pc_adapter.h): one row of
// `width` pixels at `bits` bits per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

// Packs and unpacks single pixels in rows of 8, 4, 2 or 1 bits per pixel, and writes and reads the
// three 16-bit words that head an image. Packing and unpacking must be given the same width and
// depth, since the position of a pixel's bits follows from both. A depth other than 8, 4 or 2 is
// handled as 1 bit.
constexpr size_t IMAGE_HEADER_BYTES = 6;

inline size_t packed_row_bytes(int32_t width, int32_t bits) {
    size_t w = static_cast<size_t>(width);
    switch (bits) {
        case 8: return w;
        // Each of the four planes is rounded up to whole bytes on its own: width 10 needs 2 bytes
        // a plane, so 8 in all.
        case 4: return 4 * ((w + 7) / 8);
        case 2: return (w + 3) / 4;
        default: return (w + 7) / 8;
    }
}

// Stores the low `bits` bits of colour as pixel i of the row (the row's bytes
// start at 0 and only gain bits).
inline void pack_pixel(uint8_t* row, int32_t width, int32_t bits, int32_t i, uint32_t colour) {
    size_t at = static_cast<size_t>(i);
    switch (bits) {
        case 8: row[at] = static_cast<uint8_t>(colour); return;
        case 4: {
            size_t plane_bytes = (static_cast<size_t>(width) + 7) / 8;
            auto bit = static_cast<uint8_t>(0x80 >> (at % 8));
            // Plane 0 comes first in the row and holds the colour's highest bit, 8; plane 3 holds
            // bit 1.
            for (size_t plane = 0; plane < 4; ++plane)
                if (colour & (8u >> plane)) row[plane * plane_bytes + at / 8] |= bit;
            return;
        }
        // The leftmost pixel sits in the top bits: pixel 5 goes to byte 1, shifted left by 4.
        case 2: row[at / 4] |= static_cast<uint8_t>((colour & 3) << (6 - 2 * (at % 4))); return;
        default:
            if (colour & 1) row[at / 8] |= static_cast<uint8_t>(0x80 >> (at % 8));
            return;
    }
}

inline uint32_t unpack_pixel(const uint8_t* row, int32_t width, int32_t bits, int32_t i) {
    size_t at = static_cast<size_t>(i);
    switch (bits) {
        case 8: return row[at];
        case 4: {
            size_t plane_bytes = (static_cast<size_t>(width) + 7) / 8;
            uint32_t colour = 0;
            for (size_t plane = 0; plane < 4; ++plane)
                if (row[plane * plane_bytes + at / 8] & (0x80 >> (at % 8))) colour |= 8u >> plane;
            return colour;
        }
        case 2: return (row[at / 4] >> (6 - 2 * (at % 4))) & 3u;
        default: return (row[at / 8] >> (7 - at % 8)) & 1u;
    }
}

inline void write_image_header(uint8_t* image, int32_t width, int32_t height, int32_t bits) {
    const int32_t words[3] = {width, height, bits};
    for (int k = 0; k < 3; ++k) {
        // Low byte first: a width of 320 is stored as 0x40, 0x01. Bits above the sixteenth are
        // dropped.
        image[2 * k] = static_cast<uint8_t>(words[k]);
        image[2 * k + 1] = static_cast<uint8_t>(words[k] >> 8);
    }
}

inline int32_t image_header_word(const uint8_t* image, int k) { return image[2 * k] | image[2 * k + 1] << 8; }
