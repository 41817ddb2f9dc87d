// The emulated PC's low memory: one megabyte as a real-mode program sees it,
// holding the BIOS data area and the video memory of the adapter. peek, poke,
// mem_copy and mem_set reach it for addresses below 1 MB (runtime/memory_ops.h).
//
// Behind the megabyte lie the 65520 bytes that a real-mode address FFFF:xxxx
// reaches above it, so a run of bytes that starts below 1 MB and crosses it
// stays in owned memory; past those bytes an inaccessible page ends the array,
// and a run that goes on faults as any other address outside mapped memory.
#pragma once

#include <cstdint>

constexpr uint32_t PC_MEMORY_SIZE = 0x100000;
constexpr uint32_t PC_HIGH_MEMORY_AREA = 0xFFF0;

// ---- the BIOS data area (offsets are absolute addresses) --------------------------
constexpr uint32_t BDA_EQUIPMENT = 0x410;         // word: bits 4-5 the start video mode
constexpr uint32_t BDA_MEMORY_KB = 0x413;         // word: conventional memory in KB
constexpr uint32_t BDA_KEYBOARD_HEAD = 0x41A;     // word: offset from 0x400 of the next key
constexpr uint32_t BDA_KEYBOARD_TAIL = 0x41C;     // word: offset from 0x400 of the next free slot
constexpr uint32_t BDA_KEYBOARD_RING = 0x41E;     // 16 words of (character, scan code)
constexpr uint32_t BDA_VIDEO_MODE = 0x449;        // byte
constexpr uint32_t BDA_COLUMNS = 0x44A;           // word
constexpr uint32_t BDA_PAGE_SIZE = 0x44C;         // word: bytes of one display page
constexpr uint32_t BDA_PAGE_START = 0x44E;        // word: offset of the shown page
constexpr uint32_t BDA_CURSOR_POSITIONS = 0x450;  // 8 words: column, row (0-based) per page
constexpr uint32_t BDA_CURSOR_SHAPE = 0x460;      // word: end line, start line
constexpr uint32_t BDA_SHOWN_PAGE = 0x462;        // byte
constexpr uint32_t BDA_CRTC_PORT = 0x463;         // word: 0x3D4 colour, 0x3B4 monochrome
constexpr uint32_t BDA_KEYBOARD_START = 0x480;    // word: offset from 0x400 of the ring
constexpr uint32_t BDA_KEYBOARD_END = 0x482;      // word: offset from 0x400 past the ring
constexpr uint32_t BDA_ROWS_MINUS_ONE = 0x484;    // byte
constexpr uint32_t BDA_CHARACTER_HEIGHT = 0x485;  // word: scan lines per character

// The array (made on first use, with the BIOS data area of a machine fresh
// from its start: 640 KB, an empty keyboard ring, no video mode yet).
uint8_t* pc_memory();

inline uint8_t pc_read8(uint32_t address) { return pc_memory()[address]; }
inline void pc_write8(uint32_t address, uint8_t value) { pc_memory()[address] = value; }
inline uint16_t pc_read16(uint32_t address) {
    const uint8_t* m = pc_memory();
    return static_cast<uint16_t>(m[address] | (m[address + 1] << 8));
}
inline void pc_write16(uint32_t address, uint16_t value) {
    uint8_t* m = pc_memory();
    m[address] = static_cast<uint8_t>(value);
    m[address + 1] = static_cast<uint8_t>(value >> 8);
}

// Back to the machine's start state: every byte 0, then the BIOS data area.
void reset_pc_memory();
