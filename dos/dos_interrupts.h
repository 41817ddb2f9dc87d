// qv's protected-mode interrupt vectors, memory locking and real-mode
// interrupts: MOP_GET_VECTOR, MOP_SET_VECTOR, MOP_LOCK_MEMORY and
// MOP_DOS_INTERRUPT over the emulated PC. Each borrows its argument and
// returns a new result.
#pragma once

#include "runtime/object.h"

// The register list of MOP_DOS_INTERRUPT, in and out: {EDI, ESI, EBP, EBX,
// EDX, ECX, EAX, FLAGS, ES, DS}; the first seven 32-bit, the last three 16-bit.
constexpr int32_t REGISTER_LIST_LENGTH = 10;

// An interrupt number is the low 8 bits of its integer, as the vector and
// interrupt services take it.
object get_vector_dos(object number);         // {selector, offset}
object set_vector_dos(object number_vector);  // {n, {selector, offset}}: 1
object lock_memory_dos(object address_length);  // {address, length}: 1, whether or not it locked
// {n, register list}: the register list after real-mode interrupt n. The
// 32-bit registers come back as their signed values (an integer, or a double
// beyond the integer range), which go back in as the same bits; FLAGS, ES and
// DS as 0..65535.
object real_mode_interrupt_dos(object number_registers);
