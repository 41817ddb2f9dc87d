/*
 * Defines machine-code routines at addresses the program supplies and finds the low-memory block
 * behind a host address. A definition is checked, packed into a target and given to the shared
 * native-call core, which also runs later calls by routine number.
 */
#include "dos/dos_native.h"

#include "dos/pc_extender.h"
#include "runtime/fatal.h"
#include "runtime/machine_ops.h"
#include "runtime/memory_ops.h"
#include "runtime/native_call_core.h"

namespace {

// The address as the program gave it: below 1 MB, a place in low memory.
uintptr_t program_address(uintptr_t host) {
    uintptr_t base = reinterpret_cast<uintptr_t>(low_memory_base);
    // The lower bound comes first because the unsigned subtraction would wrap for a host below
    // base. Base + 0x500 gives 0x500; an address outside the array comes back unchanged.
    if (low_memory_base && host >= base && host - base < LOW_MEMORY_LIMIT) return host - base;
    return host;
}

}  // namespace

bool conventional_code_block_holding(uintptr_t host, uintptr_t* start, size_t* size) {
    const uintptr_t linear = program_address(host);
    uint32_t first, bytes;
    // An unchanged address lies outside low memory, so no block is looked up; on false, start and
    // size stay unwritten.
    if (linear == host || !conventional_block_holding(static_cast<uint32_t>(linear), &first, &bytes)) return false;
    *start = reinterpret_cast<uintptr_t>(low_memory_base) + first;
    *size = bytes;
    return true;
}

object define_c_routine_dos(object args) {
    const object* e = machine_arguments(args, 4, "define_c_proc/func");
    if (!is_sequence(e[1])) fatal_runtime_error("Tarvonia for DOS does not support .DLL's, only machine-code routines");
    if (sequence_length(e[1]) != 0)
        fatal_runtime_error("first argument of define_c_proc/func must be an atom or an empty sequence");
    object where = e[2];
    if (is_sequence(where)) {
        if (sequence_length(where) != 2)
            fatal_runtime_error("expected {'+', address} as second argument of define_c_proc/func");
        where = elements(as_sequence(where))[2];  // element 1 names no convention here
    }
    native_routine_target target{};
    target.address = object_to_address("define_c_proc/func", where);
    // The name is built from the low-memory offset where there is one; target.address keeps the
    // host form.
    target.name = machine_code_routine_name(program_address(target.address));
    target.machine_code = true;
    return define_native_routine(target, e[3], e[4]);
}

object call_native_routine_dos(int32_t is_function, object routine_number, object arguments) {
    return call_defined_native_routine(is_function, routine_number, arguments);
}
