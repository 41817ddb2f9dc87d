// Raw memory for the machine operations and the executor's memory handlers:
// allocate and free on the run-time's heap, copy and fill, the bytes of
// floating-point numbers, and memory read into a sequence.
//
// Addresses are 64-bit: an address argument is an integer or a double
// truncated toward zero to 64 bits (doubles are exact up to 2^53), and an
// address handed back is an integer up to MAX_INTEGER_WORD, else a double of
// its value. Blocks from allocate_memory lie in the value region, below 2 GB.
//
// Every routine borrows its arguments; object results carry one count for the
// caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/object.h"

// qv's low memory: the 1 MB array of its emulated PC, set by the DOS layer at
// start. While it is set, an address below LOW_MEMORY_LIMIT names the byte of
// the array at that offset; qvw never sets it, so every address is the
// machine's own there.
extern uint8_t* low_memory_base;
constexpr uintptr_t LOW_MEMORY_LIMIT = 0x100000;

// x as an address (an address below LOW_MEMORY_LIMIT reaches qv's low memory,
// see above); a sequence is fatal "%s: an integer was expected, not a
// sequence" with the operation's name.
uintptr_t object_to_address(const char* operation, object x);
// An address as an atom: an integer when it is at most MAX_INTEGER_WORD, else
// a double of its value.
object address_to_atom(uintptr_t address);

// MOP_ALLOCATE: count bytes (to_integer) from the run-time's heap; the address,
// or 0 when the count is negative or the heap refuses. The block is recorded as
// live until free_memory gives it back.
object allocate_memory(object count);
// MOP_FREE: gives a block of allocate_memory back to the heap. An address that
// is not a live block of allocate_memory (never given, or already freed) is
// refused without effect. A sequence is fatal "free: an integer was expected,
// not a sequence". The result is 1.
object free_memory(object address);
// True when address is the start of a block allocate_memory gave and
// free_memory has not taken back.
bool is_live_allocation(uintptr_t address);
// The live block of allocate_memory that holds address (its start or any byte
// inside it): true with its start and usable size, else false.
bool live_allocation_holding(uintptr_t address, uintptr_t* start, size_t* size);

// MOP_MEM_COPY and mem_copy: count bytes from source to destination, correct
// for overlapping ranges; 1. Names in messages: "mem_copy".
object copy_memory(object destination, object source, object count);
// MOP_MEM_SET and mem_set: count bytes of the low 8 bits of value; 1. Names in
// messages: "mem_set".
object fill_memory(object destination, object value, object count);

// MOP_ATOM_TO_FLOAT64 / MOP_ATOM_TO_FLOAT32: the 8 bytes of the IEEE double, or
// the 4 bytes of the IEEE single rounded to nearest, lowest address first. A
// sequence is fatal "in machine_func an atom was expected, not a sequence".
object atom_to_double_bytes(object x);
object atom_to_single_bytes(object x);
// MOP_FLOAT64_TO_ATOM (size 8) / MOP_FLOAT32_TO_ATOM (size 4): the low 8 bits
// of each element form the bytes of an IEEE double or single; always a double
// object. A sequence of another length is fatal "sequence has wrong length".
object bytes_to_float_atom(object bytes, int32_t size);

// The double as the nearest single, without the undefined cast of a value
// outside the single range: those become infinities, as the hardware gives.
float nearest_single(double d);

// count bytes from address as a sequence of integers 0..255 (a count of 0 or
// less gives {}).
object bytes_to_sequence(const void* address, int32_t count);
