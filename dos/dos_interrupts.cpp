/*
 * Carries vector, memory-lock and real-mode interrupt requests from object arguments to the
 * emulated PC. Each request is unpacked into plain C values before the service is called, and the
 * answer is packed into a new sequence or is the integer 1. An interrupt's registers travel in one
 * record, which is passed by address and then read back into a list of the same order.
 */
#include "dos/dos_interrupts.h"

#include "dos/pc_extender.h"
#include "dos/pc_real_mode.h"
#include "dos/pc_vectors.h"
#include "runtime/fatal.h"
#include "runtime/machine_ops.h"

namespace {

uint8_t interrupt_number(object x) { return static_cast<uint8_t>(to_integer(x) & 0xFF); }

// The register list's places of the record's registers.
enum register_place { EDI, ESI, EBP, EBX, EDX, ECX, EAX, FLAGS, ES, DS };

real_mode_registers registers_from_list(object list) {
    if (!is_sequence(list) || sequence_length(list) != REGISTER_LIST_LENGTH)
        fatal_runtime_error("the register list of dos_interrupt() must be a sequence of length 10");
    const object* e = elements(as_sequence(list));
    uint32_t r[REGISTER_LIST_LENGTH];
    for (int32_t i = 0; i < REGISTER_LIST_LENGTH; ++i) r[i] = to_c_integer("dos_interrupt", e[i + 1]);
    real_mode_registers regs{};
    regs.edi = r[EDI];
    regs.esi = r[ESI];
    regs.ebp = r[EBP];
    regs.ebx = r[EBX];
    regs.edx = r[EDX];
    regs.ecx = r[ECX];
    regs.eax = r[EAX];
    // Only the low 16 bits of the last three are kept, so 0x12345 becomes 0x2345.
    regs.flags = static_cast<uint16_t>(r[FLAGS]);
    regs.es = static_cast<uint16_t>(r[ES]);
    regs.ds = static_cast<uint16_t>(r[DS]);
    // FS, GS, IP, CS, SP and SS 0: the extender supplies a stack.
    return regs;
}

// The same 32 bits are read as signed: 0xFFFFFFFF comes back as -1.
object signed_register(uint32_t r) { return make_int_or_double(static_cast<int32_t>(r)); }

object list_from_registers(const real_mode_registers& regs) {
    // This order must stay that of register_place, because both directions go by position alone.
    const object values[REGISTER_LIST_LENGTH] = {
        signed_register(regs.edi), signed_register(regs.esi), signed_register(regs.ebp),
        signed_register(regs.ebx), signed_register(regs.edx), signed_register(regs.ecx),
        signed_register(regs.eax), regs.flags, regs.es, regs.ds,
    };
    sequence_block* s = alloc_sequence(REGISTER_LIST_LENGTH);
    for (int32_t i = 0; i < REGISTER_LIST_LENGTH; ++i) elements(s)[i + 1] = values[i];
    return make_sequence_word(s);
}

}  // namespace

object get_vector_dos(object number) {
    pm_address v = get_pm_vector(interrupt_number(number));
    sequence_block* s = alloc_sequence(2);
    elements(s)[1] = v.selector;
    // A selector fits an integer as it is, but an offset can use all 32 bits and may need a
    // double.
    elements(s)[2] = make_int_or_double(v.offset);
    return make_sequence_word(s);
}

object set_vector_dos(object number_vector) {
    const object* e = machine_arguments(number_vector, 2, "set_vector");
    uint8_t n = interrupt_number(e[1]);
    const object* v = machine_arguments(e[2], 2, "set_vector");
    auto selector = static_cast<uint16_t>(to_c_integer("set_vector", v[1]));
    uint32_t offset = to_c_integer("set_vector", v[2]);
    // Both parts have been converted by now, so a refused argument leaves the old vector in place.
    set_pm_vector(n, {selector, offset});
    return 1;
}

object lock_memory_dos(object address_length) {
    const object* e = machine_arguments(address_length, 2, "lock_memory");
    uint32_t address = to_c_integer("lock_memory", e[1]);
    uint32_t length = to_c_integer("lock_memory", e[2]);
    lock_linear_region(address, length);  // a lock that fails is not reported
    return 1;
}

object real_mode_interrupt_dos(object number_registers) {
    const object* e = machine_arguments(number_registers, 2, "dos_interrupt()");
    uint8_t n = interrupt_number(e[1]);
    real_mode_registers regs = registers_from_list(e[2]);
    simulate_real_mode_interrupt(n, &regs);
    return list_from_registers(regs);
}
