/*
 * Turns objects into machine addresses, byte counts and raw bytes, works on the memory they name,
 * and turns the results back into objects. Freeing, copying and filling resolve their address
 * arguments through object_to_address, which also redirects low addresses while low_memory_base is
 * set. Allocation and freeing share one set of live block starts, and the two live-block queries
 * read the same set. The floating-point conversions go through a local double or float and its
 * bytes in memory order.
 */
#include "runtime/memory_ops.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "runtime/fatal.h"
#include "runtime/host/region.h"
#include "runtime/machine_ops.h"
#include "runtime/work_buffer.h"

namespace {

// The blocks allocate_memory gave that are not yet freed, so free_memory can
// refuse an address that is no such block instead of corrupting the heap.
std::unordered_set<uintptr_t>& live_allocations() {
    // Built on the first call, so it is ready whenever the first allocation or query comes.
    static std::unordered_set<uintptr_t> live;
    return live;
}

size_t byte_count(const char* operation, object count) { return to_c_integer(operation, count); }

// The value of a byte-sequence element: its low 8 bits (a double truncated to
// 64 bits first, so 4294967295.0 gives 255).
uint8_t element_byte(const char* operation, object x) {
    return static_cast<uint8_t>(to_c_integer(operation, x) & 0xFF);
}

// The smallest magnitude that rounds to infinity as a single: FLT_MAX plus
// half a step (a tie, which goes to the even neighbour, 2^128).
constexpr double SINGLE_OVERFLOW = 340282356779733661637539395458142568448.0;

}  // namespace

float nearest_single(double d) {
    // Infinities and NaN skip this test, since the cast below carries them over. 1e39 becomes
    // infinity here, while a value just under the limit still rounds to FLT_MAX.
    if (std::isfinite(d) && std::fabs(d) >= SINGLE_OVERFLOW)
        return d > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(d);
}

uint8_t* low_memory_base = nullptr;

namespace {

uintptr_t in_low_memory(uintptr_t address) {
    // With the array set, 0x400 becomes base + 0x400 and 0 its first byte; 0x100000 is already
    // outside and stays as it is.
    if (low_memory_base && address < LOW_MEMORY_LIMIT) return reinterpret_cast<uintptr_t>(low_memory_base) + address;
    return address;
}

}  // namespace

uintptr_t object_to_address(const char* operation, object x) {
    if (is_integer(x)) return in_low_memory(static_cast<uintptr_t>(static_cast<int64_t>(x)));
    if (is_double(x)) return in_low_memory(static_cast<uintptr_t>(double_to_int64(double_value(x))));
    fatal_runtime_errorf("%s: an integer was expected, not a sequence", operation);
}

object address_to_atom(uintptr_t address) {
    if (address <= static_cast<uintptr_t>(MAX_INTEGER_WORD)) return static_cast<object>(address);
    return box_double(static_cast<double>(address));
}

object allocate_memory(object count) {
    int32_t n = to_integer(count);
    // Tested before the cast to size_t, which would turn -1 into an enormous request.
    if (n < 0) return 0;
    void* block = host_heap_alloc(static_cast<size_t>(n));
    if (!block) return 0;
    auto address = reinterpret_cast<uintptr_t>(block);
    live_allocations().insert(address);
    return address_to_atom(address);
}

object free_memory(object address) {
    uintptr_t a = object_to_address("free", address);
    // erase is both the check and the removal: a second free of the same address erases nothing,
    // so the heap is not called.
    if (live_allocations().erase(a) == 1) host_heap_free(reinterpret_cast<void*>(a));
    return 1;
}

bool is_live_allocation(uintptr_t address) { return live_allocations().count(address) == 1; }

bool live_allocation_holding(uintptr_t address, uintptr_t* start, size_t* size) {
    // Subtracting after the first comparison cannot wrap, as block + n might. For a block at 1000
    // of 16 bytes, 1015 is inside and 1016 is not.
    auto holds = [address](uintptr_t block, size_t n) { return address >= block && address - block < n; };
    // A block's own start is found by lookup, whatever its size; the scan's test would reject a
    // size of 0.
    if (is_live_allocation(address)) {
        *start = address;
        *size = host_heap_size(reinterpret_cast<void*>(address));
        return true;
    }
    // An address inside a block: rare (defining machine code), so a scan.
    for (uintptr_t block : live_allocations()) {
        size_t n = host_heap_size(reinterpret_cast<void*>(block));
        if (holds(block, n)) {
            *start = block;
            *size = n;
            return true;
        }
    }
    // start and size are left unwritten here, so the caller may read them only after true.
    return false;
}

object copy_memory(object destination, object source, object count) {
    uintptr_t to = object_to_address("mem_copy", destination);
    uintptr_t from = object_to_address("mem_copy", source);
    size_t n = byte_count("mem_copy", count);
    // A zero count touches no memory, but both addresses have been converted by then, so a
    // sequence is still fatal.
    if (n != 0) std::memmove(reinterpret_cast<void*>(to), reinterpret_cast<const void*>(from), n);
    return 1;
}

object fill_memory(object destination, object value, object count) {
    uintptr_t to = object_to_address("mem_set", destination);
    int byte = static_cast<int>(to_c_integer("mem_set", value) & 0xFF);
    size_t n = byte_count("mem_set", count);
    if (n != 0) std::memset(reinterpret_cast<void*>(to), byte, n);
    return 1;
}

object atom_to_double_bytes(object x) {
    if (is_sequence(x)) fatal_runtime_error("in machine_func an atom was expected, not a sequence");
    double d = atom_value(x);
    return bytes_to_sequence(&d, sizeof d);
}

object atom_to_single_bytes(object x) {
    if (is_sequence(x)) fatal_runtime_error("in machine_func an atom was expected, not a sequence");
    float f = nearest_single(atom_value(x));
    return bytes_to_sequence(&f, sizeof f);
}

object bytes_to_float_atom(object bytes, int32_t size) {
    const char* name = size == 8 ? "float64_to_atom" : "float32_to_atom";
    // Only a sequence has a length to compare; an atom passes on to machine_arguments.
    if (is_sequence(bytes) && sequence_length(bytes) != size) fatal_runtime_error("sequence has wrong length");
    const object* e = machine_arguments(bytes, size, name);  // an atom is refused here
    uint8_t raw[8];
    for (int32_t i = 0; i < size; ++i) raw[i] = element_byte(name, e[i + 1]);
    if (size == 8) {
        double d;
        // Copying the bytes reinterprets them without an aliasing or alignment problem. In the
        // single case below, {0, 0, 128, 63} gives 1.0.
        std::memcpy(&d, raw, sizeof d);
        return box_double(d);
    }
    float f;
    std::memcpy(&f, raw, sizeof f);
    return box_double(static_cast<double>(f));
}

object bytes_to_sequence(const void* address, int32_t count) {
    // Returns before address is read, so it need not be valid for an empty result.
    if (count <= 0) return make_sequence_word(alloc_sequence(0));
    sequence_block* s = alloc_sequence(count);
    const auto* from = static_cast<const uint8_t*>(address);
    object* e = elements(s);
    // Elements count from 1 and bytes from 0. Reading through uint8_t makes 0xFF the integer 255,
    // not -1.
    for (int32_t i = 0; i < count; ++i) e[i + 1] = from[i];
    return make_sequence_word(s);
}
