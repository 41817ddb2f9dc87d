#include "dos/pc_real_mode.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "dos/pc_memory.h"
#include "runtime/host/paths.h"

namespace {

constexpr uint32_t LOW_MEMORY_END = PC_MEMORY_SIZE + PC_HIGH_MEMORY_AREA;

bool long_names_served = true;

uint16_t low_word(uint32_t r) { return static_cast<uint16_t>(r); }
void set_low_word(uint32_t* r, uint16_t v) { *r = (*r & 0xFFFF0000u) | v; }

void succeed(real_mode_registers* regs) { regs->flags = static_cast<uint16_t>(regs->flags & ~CARRY_FLAG); }
void fail(real_mode_registers* regs) { regs->flags = static_cast<uint16_t>(regs->flags | CARRY_FLAG); }
void fail_with(real_mode_registers* regs, uint16_t error) {
    set_low_word(&regs->eax, error);
    fail(regs);
}

// The NUL-terminated text at a linear address, at most `longest` characters;
// false when it is longer or runs past the end of low memory.
bool read_text(uint32_t linear, size_t longest, std::string* text) {
    text->clear();
    for (uint32_t at = linear; at < LOW_MEMORY_END; ++at) {
        char c = static_cast<char>(pc_read8(at));
        if (c == '\0') return true;
        if (text->size() == longest) return false;
        text->push_back(c);
    }
    return false;
}

// The text and its NUL at a linear address, into at most `room` bytes;
// false (nothing written) when it does not fit there.
bool write_text(uint32_t linear, const std::string& text, size_t room) {
    size_t n = text.size() + 1;
    if (n > room || linear > LOW_MEMORY_END || n > LOW_MEMORY_END - linear) return false;
    std::memcpy(pc_memory() + linear, text.c_str(), n);
    return true;
}

bool is_drive_root(const std::string& name) {
    return name.size() == 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && name[2] == '\\';
}

// 71A0h: DS:DX the root ("C:\"), ES:DI a buffer of CX bytes for the file
// system's name. Out: BX the flags, CX the longest name, DX the longest path.
void get_volume_information(real_mode_registers* regs) {
    std::string root;
    if (!read_text(real_mode_linear(regs->ds, regs->edx), VOLUME_LONGEST_PATH, &root) || !is_drive_root(root))
        return fail_with(regs, DOS_ERROR_PATH_NOT_FOUND);
    if (!write_text(real_mode_linear(regs->es, regs->edi), VOLUME_FILE_SYSTEM_NAME, low_word(regs->ecx)))
        return fail_with(regs, DOS_ERROR_INVALID_DATA);
    set_low_word(&regs->ebx, VOLUME_FLAGS);
    set_low_word(&regs->ecx, VOLUME_LONGEST_NAME);
    set_low_word(&regs->edx, VOLUME_LONGEST_PATH);
    succeed(regs);
}

// 7160h, CL = 1: DS:SI the name of an existing file or directory, ES:DI the
// buffer for its short path. A name here needs no other short form: the
// answer is the name itself.
void get_short_path_name(real_mode_registers* regs) {
    std::string name;
    if (!read_text(real_mode_linear(regs->ds, regs->esi), VOLUME_LONGEST_PATH, &name) || name.empty())
        return fail_with(regs, DOS_ERROR_PATH_NOT_FOUND);
    struct stat info;
    if (stat(host_path(name.c_str()).c_str(), &info) != 0)
        return fail_with(regs, errno == ENOENT ? DOS_ERROR_FILE_NOT_FOUND : DOS_ERROR_PATH_NOT_FOUND);
    if (!write_text(real_mode_linear(regs->es, regs->edi), name, VOLUME_LONGEST_PATH + 1))
        return fail_with(regs, DOS_ERROR_INVALID_DATA);
    succeed(regs);
}

void long_name_path(real_mode_registers* regs) {
    if ((regs->ecx & 0xFF) == 1) return get_short_path_name(regs);
    fail(regs);  // the full and the long path forms are not served
}

using real_mode_service = void (*)(real_mode_registers* regs);

struct service_row {
    uint8_t interrupt;
    uint16_t ax;
    bool long_name_service;
    real_mode_service serve;
};

constexpr service_row SERVICES[] = {
    {DOS_INTERRUPT, DOS_GET_VOLUME_INFORMATION, true, get_volume_information},
    {DOS_INTERRUPT, DOS_LONG_NAME_PATH, true, long_name_path},
};

}  // namespace

void reset_real_mode_services(bool long_names) { long_names_served = long_names; }

void serve_real_mode_interrupt(uint8_t n, real_mode_registers* regs) {
    for (const service_row& row : SERVICES) {
        if (row.interrupt != n || row.ax != low_word(regs->eax)) continue;
        if (row.long_name_service && !long_names_served) break;
        return row.serve(regs);
    }
    fail(regs);
}
