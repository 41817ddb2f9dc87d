// Raw memory: peek, peek4s, peek4u, poke, poke4, mem_copy, mem_set and call.
//
// Addresses are 64-bit: an integer, or a double truncated toward zero to 64
// bits (runtime/memory_ops.h). The memory is the program's own choice, so the
// loads and stores below are plain machine accesses without sanitizer checks:
// an address outside mapped memory raises a machine exception (the platform's
// report, or the library's once machine_func(66, ...) has been used) instead
// of being second-guessed by our own code.
#include <cstdint>

#include "executor/handler_support.h"
#include "executor/handlers.h"
#include "runtime/fatal.h"
#include "runtime/machine_code_memory.h"
#include "runtime/memory_ops.h"
#include "runtime/work_buffer.h"

namespace {

using unaligned_word = uint32_t __attribute__((aligned(1)));

#define TV_RAW_MEMORY [[gnu::noinline, gnu::no_sanitize("address", "undefined")]]

TV_RAW_MEMORY void load_bytes(object* out, uintptr_t address, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) out[i] = *reinterpret_cast<const volatile uint8_t*>(address + i);
}

TV_RAW_MEMORY void load_words(uint32_t* out, uintptr_t address, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        out[i] = *reinterpret_cast<const volatile unaligned_word*>(address + 4 * static_cast<uintptr_t>(i));
}

TV_RAW_MEMORY void store_byte(uintptr_t address, uint8_t value) {
    *reinterpret_cast<volatile uint8_t*>(address) = value;
}

TV_RAW_MEMORY void store_word(uintptr_t address, uint32_t value) {
    *reinterpret_cast<volatile unaligned_word*>(address) = value;
}

#undef TV_RAW_MEMORY

enum class unit { byte, signed_word, unsigned_word };

const char* address_name(unit u) { return u == unit::byte ? "peek" : "peek4s/peek4u"; }

object unit_value(unit u, uint32_t raw) {
    switch (u) {
        case unit::byte: return static_cast<object>(raw);
        case unit::signed_word: return make_int_or_double(static_cast<int32_t>(raw));
        case unit::unsigned_word: break;
    }
    return unsigned_to_atom(raw);
}

object read_one(unit u, uintptr_t address) {
    if (u == unit::byte) {
        object b;
        load_bytes(&b, address, 1);
        return b;
    }
    uint32_t w;
    load_words(&w, address, 1);
    return unit_value(u, w);
}

// count units from address as a new sequence.
object read_many(unit u, uintptr_t address, uint32_t count) {
    // A count beyond any sequence's length gets the allocator's out-of-memory report.
    sequence_block* s = alloc_sequence(count > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX
                                                                                : static_cast<int32_t>(count));
    object* e = elements(s) + 1;
    if (u == unit::byte) {
        load_bytes(e, address, count);
        return make_sequence_word(s);
    }
    // Words are loaded into the element slots, then converted in place: a
    // converted value is never wider than the slot it replaces.
    static_assert(sizeof(object) == sizeof(uint32_t));
    auto* raw = reinterpret_cast<uint32_t*>(e);
    load_words(raw, address, count);
    for (uint32_t i = 0; i < count; ++i) e[i] = unit_value(u, raw[i]);
    return make_sequence_word(s);
}

// PEEK, PEEK4S, PEEK4U a, target: a = address gives one unit, a = {address,
// count} a sequence of count units.
void peek(const int32_t* ip, unit u) {
    object a = operand(ip, 1);
    object result;
    if (!is_sequence(a)) {
        result = read_one(u, object_to_address(address_name(u), a));
    } else {
        const sequence_block* s = as_sequence(a);
        if (s->length != 2) {
            fatal_runtime_errorf("%s: the argument must be an address or {address, count}", address_name(u));
        }
        uintptr_t address = object_to_address(address_name(u), elements(s)[1]);
        uint32_t count = to_c_integer("peek", elements(s)[2]);
        result = read_many(u, address, count);
    }
    store_symbol(ip[2], result);
}

// POKE, POKE4 a, b: b an atom is one unit at address a, b a sequence its
// elements in consecutive units. A unit takes the low 8 or 32 bits of its
// value (a double truncated toward zero to 64 bits first).
void poke(const int32_t* ip, const char* name, bool words) {
    uintptr_t address = object_to_address(name, operand(ip, 1));
    object b = operand(ip, 2);
    const uintptr_t step = words ? 4 : 1;
    auto put = [&](object x) {
        uint32_t v = to_c_integer(name, x);  // a sequence inside the data is refused here
        if (words) store_word(address, v);
        else store_byte(address, static_cast<uint8_t>(v));
        address += step;
    };
    if (!is_sequence(b)) {
        put(b);
    } else {
        const sequence_block* s = as_sequence(b);
        const object* e = elements(s);
        for (int32_t i = 1; i <= s->length; ++i) put(e[i]);
    }
}

}  // namespace

void opPEEK() {
    const int32_t* ip = here();
    peek(ip, unit::byte);
    go_on_at(after<PEEK>(ip));
}
void opPEEK4S() {
    const int32_t* ip = here();
    peek(ip, unit::signed_word);
    go_on_at(after<PEEK4S>(ip));
}
void opPEEK4U() {
    const int32_t* ip = here();
    peek(ip, unit::unsigned_word);
    go_on_at(after<PEEK4U>(ip));
}

void opPOKE() {
    const int32_t* ip = here();
    poke(ip, "poke", false);
    go_on_at(after<POKE>(ip));
}
void opPOKE4() {
    const int32_t* ip = here();
    poke(ip, "poke4", true);
    go_on_at(after<POKE4>(ip));
}

// MEM_COPY destination, source, count (correct for overlapping ranges).
void opMEM_COPY() {
    const int32_t* ip = here();
    copy_memory(operand(ip, 1), operand(ip, 2), operand(ip, 3));
    go_on_at(after<MEM_COPY>(ip));
}

// MEM_SET destination, byte value, count.
void opMEM_SET() {
    const int32_t* ip = here();
    fill_memory(operand(ip, 1), operand(ip, 2), operand(ip, 3));
    go_on_at(after<MEM_SET>(ip));
}

// CALL a: runs the machine code at address a without arguments. The code may
// call back into the interpreter, so code_pos is past the instruction first.
// Code the program wrote into a block of its own is made runnable as for
// define_c_proc; any other address is called as it is.
void opCALL() {
    const int32_t* ip = here();
    uintptr_t address = object_to_address("call", operand(ip, 1));
    go_on_at(after<CALL>(ip));
    make_machine_code_runnable(address, "call");
    reinterpret_cast<void (*)()>(address)();
}
