// The emulated PC's real-mode interrupt services, as a real-mode interrupt
// reaches them through the extender: a table of the services the emulated DOS
// serves, by interrupt and function. It serves the long-file-name services of
// interrupt 21h that qv uses (71A0h get volume information, 7160h with CL = 1
// get short path name); every other interrupt and function returns with the
// carry flag set and the registers otherwise as they were.
//
// Buffers are named by real-mode segment:offset pairs into low memory; a
// text or buffer that would run past the end of low memory is refused.
#pragma once

#include <cstdint>

// The real-mode register record the extender takes (its layout as DPMI
// defines it): 32-bit EDI, ESI, EBP, a reserved word, EBX, EDX, ECX, EAX;
// then 16-bit FLAGS, ES, DS, FS, GS, IP, CS, SP, SS.
struct real_mode_registers {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};

constexpr uint16_t CARRY_FLAG = 0x0001;
constexpr uint8_t DOS_INTERRUPT = 0x21;
constexpr uint16_t DOS_GET_VOLUME_INFORMATION = 0x71A0;
constexpr uint16_t DOS_LONG_NAME_PATH = 0x7160;  // CL = 1: the short path name

// What the emulated DOS gives for a volume: its file system's name, and the
// flags word (bit 14: the long-name services are served; bit 1: names keep
// their case; bit 0: names are told apart by case), the longest name and path.
constexpr const char* VOLUME_FILE_SYSTEM_NAME = "HOSTFS";
constexpr uint16_t VOLUME_FLAGS = 0x4003;
constexpr uint16_t VOLUME_LONGEST_NAME = 255;
constexpr uint16_t VOLUME_LONGEST_PATH = 260;
// Error codes in AX with the carry flag.
constexpr uint16_t DOS_ERROR_FILE_NOT_FOUND = 2;
constexpr uint16_t DOS_ERROR_PATH_NOT_FOUND = 3;
constexpr uint16_t DOS_ERROR_INVALID_DATA = 13;

// The machine's start: DOS with its long-file-name services (or, for a plain
// DOS, without them: then they too return with the carry set).
void reset_real_mode_services(bool long_names = true);

// Serves real-mode interrupt n with the record.
void serve_real_mode_interrupt(uint8_t n, real_mode_registers* regs);

// The linear address of a real-mode segment:offset (the offset's low 16 bits).
inline uint32_t real_mode_linear(uint16_t segment, uint32_t offset) {
    return static_cast<uint32_t>(segment) * 16u + (offset & 0xFFFFu);
}
