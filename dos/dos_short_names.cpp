/*
 * Asks DOS for the short form of a path by passing strings through conventional memory, because a
 * real-mode interrupt reaches data only by segment and offset. The first conversion that gets its
 * buffers also asks once whether drive C has long names, and long_names_state keeps that answer
 * until the reset. Each conversion overwrites the same two buffers, so a returned short name must
 * be used or copied before the next call.
 */
#include "dos/dos_short_names.h"

#include <cstring>

#include "dos/pc_extender.h"
#include "dos/pc_memory.h"
#include "dos/pc_real_mode.h"

int32_t long_names_state = -1;

namespace {

constexpr uint32_t BUFFER_BYTES = SHORT_NAME_BUFFER_PARAGRAPHS * PARAGRAPH_BYTES;
constexpr const char* DRIVE_ROOT = "C:\\";
constexpr uint16_t FILE_SYSTEM_NAME_ROOM = 300;
constexpr uint16_t LONG_NAMES_SUPPORTED = 0x4000;  // bit 14 of the volume's flags

// The segments of the two buffers: the name in, the answer out. Both or none;
// a refused allocation is tried again at the next conversion.
uint16_t name_segment = 0;
uint16_t answer_segment = 0;

char* buffer_text(uint16_t segment) { return reinterpret_cast<char*>(pc_memory() + real_mode_linear(segment, 0)); }

bool have_buffers() {
    // One segment can speak for both, because neither is stored until the second allocation has
    // succeeded.
    if (name_segment != 0) return true;
    uint16_t first, second, first_selector, second_selector;
    if (!allocate_conventional(SHORT_NAME_BUFFER_PARAGRAPHS, &first, &first_selector)) return false;
    if (!allocate_conventional(SHORT_NAME_BUFFER_PARAGRAPHS, &second, &second_selector)) {
        free_conventional(first_selector);
        return false;
    }
    name_segment = first;
    answer_segment = second;
    return true;
}

bool carry_clear(const real_mode_registers& regs) { return (regs.flags & CARRY_FLAG) == 0; }

bool volume_has_long_names() {
    std::strcpy(buffer_text(name_segment), DRIVE_ROOT);
    // Emptied beforehand, so that text found here after the interrupt must have come from the
    // call.
    buffer_text(answer_segment)[0] = '\0';
    real_mode_registers regs{};
    regs.eax = DOS_GET_VOLUME_INFORMATION;
    regs.ds = name_segment;
    regs.edx = 0;
    regs.es = answer_segment;
    regs.edi = 0;
    regs.ecx = FILE_SYSTEM_NAME_ROOM;
    simulate_real_mode_interrupt(DOS_INTERRUPT, &regs);
    return carry_clear(regs) && buffer_text(answer_segment)[0] != '\0' && (regs.ebx & LONG_NAMES_SUPPORTED) != 0;
}

}  // namespace

void reset_short_names() {
    long_names_state = -1;
    name_segment = answer_segment = 0;
}

const char* long_to_short_name(const char* name) {
    // A known absence of the services returns before any allocation. The volume query below writes
    // into the buffers, so they must exist first.
    if (long_names_state == 0 || !have_buffers()) return name;
    if (long_names_state == -1) {
        long_names_state = volume_has_long_names() ? 1 : 0;
        if (long_names_state == 0) return name;
    }
    size_t n = std::strlen(name);
    // The terminator needs a byte too: with 16-byte paragraphs a buffer holds 4800 bytes, so 4799
    // characters is the longest name converted.
    if (n >= BUFFER_BYTES) return name;
    std::memcpy(buffer_text(name_segment), name, n + 1);
    char* answer = buffer_text(answer_segment);
    answer[0] = '\0';
    real_mode_registers regs{};
    regs.eax = DOS_LONG_NAME_PATH;
    regs.ecx = 1;  // CL = 1: the short path; CH = 0
    regs.ds = name_segment;
    regs.esi = 0;
    regs.es = answer_segment;
    regs.edi = 0;
    simulate_real_mode_interrupt(DOS_INTERRUPT, &regs);
    return carry_clear(regs) && answer[0] != '\0' ? answer : name;
}
