// The DOS extender's services that qv uses on the emulated PC: locking a
// linear region (DPMI 0600h), conventional memory below 1 MB by paragraphs
// (CauseWay's 0FF21h and 0FF23h), and real-mode interrupts from a real-mode
// register record (0FF01h), which the emulated DOS serves (dos/pc_real_mode.h).
//
// Conventional memory is the part of the low-memory array between
// CONVENTIONAL_FIRST_SEGMENT and the end of the 640 KB that the BIOS data area
// reports; blocks are handed out first fit, each with a selector of its own.
// The allocator's records are kept outside the array, so what a program
// writes into low memory cannot disturb them.
#pragma once

#include <cstdint>

#include "dos/pc_real_mode.h"

constexpr uint16_t CONVENTIONAL_FIRST_SEGMENT = 0x1000;  // below: the vectors, BIOS data, DOS and the extender
constexpr uint16_t CONVENTIONAL_END_SEGMENT = 0xA000;    // 640 KB
constexpr uint32_t PARAGRAPH_BYTES = 16;

// The machine's start: no block handed out.
void reset_extender();

// DPMI lock of [address, address + length): true (carry clear) for a region
// that is not empty and does not run past the 32-bit linear space. The host
// never pages memory out from under the interpreter, so nothing more happens.
bool lock_linear_region(uint32_t address, uint32_t length);

// `paragraphs` paragraphs (at most 0xFFFF, the 16-bit register of the
// request): true with the block's real-mode segment and its selector, or false
// when no free run is that long.
bool allocate_conventional(uint32_t paragraphs, uint16_t* segment, uint16_t* selector);
// Frees the block of that selector; false when no block has it.
bool free_conventional(uint16_t selector);
// The block that holds a linear address below 1 MB: true with its linear
// start and size in bytes.
bool conventional_block_holding(uint32_t linear, uint32_t* start, uint32_t* size);
// Paragraphs in the largest free run.
uint32_t largest_conventional_run();

// Runs real-mode interrupt n with the record (in and out).
void simulate_real_mode_interrupt(uint8_t n, real_mode_registers* regs);
