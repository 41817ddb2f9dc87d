/*
 * Turns calls to named library routines into calls of the machine dispatcher, and builds a few
 * byte, bit and text conversions beside them. Arguments arrive borrowed, so a wrapper first makes
 * a word of its own, by counting, truncating or packing, and dispatch_owned gives that word up
 * once the dispatcher has returned. Functions pass the dispatcher's result on with its count,
 * while procedures drop it. The conversions at the end do their arithmetic in doubles where a
 * value may exceed the integer range, and return to integer words through atom_of.
 */
#include "library/machine_wrappers.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "runtime/fatal.h"
#include "runtime/machine_ops.h"
#include "runtime/memory_ops.h"
#include "runtime/work_buffer.h"

namespace {

// A double truncated toward zero: an integer when the value fits, else a
// double of the truncated value. Other values unchanged. One count for the caller.
object truncated(object x) {
    // Sequences take this path too, so a wrong kind of argument reaches the dispatcher's own
    // check.
    if (!is_double(x)) {
        add_reference(x);
        return x;
    }
    double t = std::trunc(double_value(x));
    // The range test comes before the cast because converting an out-of-range double is undefined.
    // 2.9 gives 2 and -2.9 gives -2, while 3e9 stays a double; NaN fails both comparisons and is
    // boxed as well.
    if (t >= MIN_INTEGER_WORD && t <= MAX_INTEGER_WORD) return static_cast<object>(t);
    return box_double(t);
}

// The dispatcher with one argument that the caller owns; the argument is dropped.
object dispatch_owned(int32_t op, object argument) {
    object result = dispatch_machine_op(op, argument);
    // The drop must follow the call: for a freshly packed sequence this is the last count, and
    // dropping it earlier would release the block while the dispatcher still reads it.
    drop_reference(argument);
    return result;
}

// Several parameters as one new sequence (the list's words are owned and move in).
object packed(std::initializer_list<object> owned) {
    // The new block takes over one count per element, so borrowed parameters must go through
    // counted or truncated first; a bare one would be released once too often when the sequence is
    // dropped.
    sequence_block* s = alloc_sequence(static_cast<int32_t>(owned.size()));
    int32_t i = 1;
    for (object x : owned) elements(s)[i++] = x;
    return make_sequence_word(s);
}

// Gives a borrowed word the extra count that dispatch_owned or a packed sequence later uses up,
// leaving the caller's own count intact.
object counted(object x) {
    add_reference(x);
    return x;
}

object call_function(int32_t op, object x) { return dispatch_owned(op, counted(x)); }
object call_int_function(int32_t op, object x) { return dispatch_owned(op, truncated(x)); }
void call_procedure(int32_t op, object x) { drop_reference(call_function(op, x)); }
void call_int_procedure(int32_t op, object x) { drop_reference(call_int_function(op, x)); }

// The value of an atom as a whole number of the integer range, or an atom of
// its exact double value otherwise.
object atom_of(double d) {
    // Infinity equals its own floor but fails the range test, and NaN fails the first comparison,
    // so both are boxed. -0.0 passes and becomes the integer 0.
    if (d == std::floor(d) && d >= MIN_INTEGER_WORD && d <= MAX_INTEGER_WORD) return static_cast<object>(d);
    return box_double(d);
}

double atom_argument(object x, const char* routine) {
    if (is_sequence(x)) {
        fatal_runtime_errorf("%s: an atom was expected, not a sequence", routine);
    }
    return atom_value(x);
}

}  // namespace

object allocate(object n) { return call_int_function(MOP_ALLOCATE, n); }
void free_routine(object address) { call_procedure(MOP_FREE, address); }
object allocate_low(object n) { return call_int_function(MOP_ALLOCATE_LOW, n); }
void free_low(object address) { call_int_procedure(MOP_FREE_LOW, address); }
object dos_interrupt(object number, object registers) {
    return dispatch_owned(MOP_DOS_INTERRUPT, packed({truncated(number), counted(registers)}));
}
void set_rand_routine(object seed) { call_int_procedure(MOP_SET_RAND, seed); }
void use_vesa(object flag) { call_int_procedure(MOP_USE_VESA, flag); }
void crash_message(object text) { call_procedure(MOP_CRASH_MESSAGE, text); }
void tick_rate(object rate) { call_procedure(MOP_TICK_RATE, rate); }
object get_vector(object number) { return call_int_function(MOP_GET_VECTOR, number); }
void set_vector(object number, object address) {
    drop_reference(dispatch_owned(MOP_SET_VECTOR, packed({truncated(number), counted(address)})));
}
void lock_memory(object address, object length) {
    drop_reference(dispatch_owned(MOP_LOCK_MEMORY, packed({counted(address), truncated(length)})));
}
void allow_break(object flag) { call_int_procedure(MOP_ALLOW_BREAK, flag); }
// The 0 is a plain integer word without a count, so the dispatcher is called directly and nothing
// is dropped afterwards.
object check_break() { return dispatch_machine_op(MOP_CHECK_BREAK, 0); }
object atom_to_float64(object a) { return call_function(MOP_ATOM_TO_FLOAT64, a); }
object float64_to_atom(object bytes) { return call_function(MOP_FLOAT64_TO_ATOM, bytes); }
object atom_to_float32(object a) { return call_function(MOP_ATOM_TO_FLOAT32, a); }
object float32_to_atom(object bytes) { return call_function(MOP_FLOAT32_TO_ATOM, bytes); }
object open_dll(object file_name) { return call_function(MOP_OPEN_DLL, file_name); }
object define_c_proc(object library, object name, object argument_types) {
    return dispatch_owned(MOP_DEFINE_C_ROUTINE,
                          packed({counted(library), counted(name), counted(argument_types), 0}));
}
object define_c_func(object library, object name, object argument_types, object result_type) {
    return dispatch_owned(MOP_DEFINE_C_ROUTINE, packed({counted(library), counted(name),
                                                        counted(argument_types), counted(result_type)}));
}
object call_back(object routine_id) { return call_function(MOP_CALL_BACK, routine_id); }
void free_console() { drop_reference(dispatch_machine_op(MOP_FREE_CONSOLE, 0)); }
object define_c_var(object library, object name) {
    return dispatch_owned(MOP_DEFINE_C_VAR, packed({counted(library), counted(name)}));
}
object instance() { return dispatch_machine_op(MOP_INSTANCE, 0); }
void crash_file(object file_name) { call_procedure(MOP_CRASH_FILE, file_name); }
object seek(object file_number, object position) {
    return dispatch_owned(MOP_SEEK, packed({truncated(file_number), counted(position)}));
}
object where(object file_number) { return call_int_function(MOP_WHERE, file_number); }
object dir(object path) { return call_function(MOP_DIR, path); }
object current_dir() { return dispatch_machine_op(MOP_CURRENT_DIR, 0); }
void flush(object file_number) { call_int_procedure(MOP_FLUSH, file_number); }
object lock_file(object file_number, object type, object range) {
    return dispatch_owned(MOP_LOCK_FILE, packed({truncated(file_number), truncated(type), counted(range)}));
}
void unlock_file(object file_number, object range) {
    drop_reference(dispatch_owned(MOP_UNLOCK_FILE, packed({truncated(file_number), counted(range)})));
}
object chdir_routine(object path) { return call_function(MOP_CHDIR, path); }
void sleep_routine(object seconds) {
    object n = truncated(seconds);
    // The test sees the truncated value: -0.5 has already become 0 and is dispatched, while -1.5
    // became -1 and returns here. A sequence skips the test and goes to the dispatcher.
    if (is_atom(n) && atom_value(n) < 0) {
        drop_reference(n);
        return;
    }
    drop_reference(dispatch_owned(MOP_SLEEP, n));
}
void crash_routine(object routine_id) { call_int_procedure(MOP_CRASH_ROUTINE, routine_id); }

// ---- helpers ----------------------------------------------------------------------

object int_to_bytes(object x) {
    double value = atom_argument(x, "int_to_bytes");
    sequence_block* s = alloc_sequence(4);
    for (int32_t i = 1; i <= 4; ++i) {
        // fmod keeps the sign of the value and is exact; its truncation is a
        // whole number in -255..255, or NaN for a value that is not finite.
        elements(s)[i] = atom_of(std::trunc(std::fmod(value, 256.0)));
        // Rounding down, not toward zero, keeps a negative value at -1 instead of letting it reach
        // 0, which fills the upper elements. -257 gives -1, then -2 from the value -2, then -1 and
        // -1.
        value = std::floor(value / 256.0);
    }
    return make_sequence_word(s);
}

object bytes_to_int(object s) {
    const object* e = machine_arguments(s, 4, "bytes_to_int");
    uint32_t value = 0;
    // Starts at the most significant element so that the first ends up lowest: {1, 2, 0, 0} gives
    // 2 * 256 + 1 = 513. The mask turns -1 into 255, so the negative elements of int_to_bytes are
    // accepted.
    for (int32_t i = 4; i >= 1; --i) {
        uint32_t byte = static_cast<uint32_t>(to_c_integer("bytes_to_int", e[i]) & 0xFF);
        value = value << 8 | byte;
    }
    return unsigned_to_atom(value);
}

object int_to_bits(object x, object n) {
    double value = atom_argument(x, "int_to_bits");
    int32_t count = to_integer(n);
    if (count < 0) fatal_runtime_error("int_to_bits: the number of bits must not be negative");
    sequence_block* s = alloc_sequence(count);
    object* bits = elements(s);
    bool integer_value = value == std::floor(value) && value >= MIN_INTEGER_WORD && value <= MAX_INTEGER_WORD;
    // Below 30 bits each shift stays inside the word, and shifting a negative word right brings in
    // sign bits: -3 with 4 bits gives {1, 0, 1, 1}.
    if (integer_value && count < 30) {
        auto word = static_cast<int32_t>(value);
        for (int32_t i = 1; i <= count; ++i) bits[i] = (word >> (i - 1)) & 1;
    } else {
        // Remainders of a negative value would be negative, so it is moved up first: -1 with 32
        // bits becomes 4294967295 and gives 32 ones.
        if (value < 0) value += std::ldexp(1.0, count);
        for (int32_t i = 1; i <= count; ++i) {
            bits[i] = atom_of(std::fmod(value, 2.0));
            value = std::floor(value / 2.0);
        }
    }
    return make_sequence_word(s);
}

object bits_to_int(object bits) {
    const object* e = machine_arguments(bits, 0, "bits_to_int");
    // Doubles let the sum pass the integer range without overflow. {1, 0, 1, 1} gives 1 + 4 + 8 =
    // 13, and an empty sequence gives 0.
    double value = 0, power = 1;
    for (int32_t i = 1, n = sequence_length(bits); i <= n; ++i) {
        if (atom_argument(e[i], "bits_to_int") != 0) value += power;
        power *= 2;
    }
    return atom_of(value);
}

object allocate_string(object s) {
    const object* e = machine_arguments(s, 0, "allocate_string");
    int32_t n = sequence_length(s);
    // Every element is checked before memory is taken, so a refused text
    // leaves no block behind.
    for (int32_t i = 1; i <= n; ++i) atom_argument(e[i], "allocate_string");
    // One byte more than the text holds, for the closing 0 at index n. The address may be a double
    // when it exceeds the integer range, hence the conversion before use.
    object address = allocate(n + 1);
    if (address == 0) return 0;
    auto* bytes = reinterpret_cast<uint8_t*>(object_to_address("allocate_string", address));
    // The cast keeps the low 8 bits, so an element of 321 is stored as 65.
    for (int32_t i = 1; i <= n; ++i) bytes[i - 1] = static_cast<uint8_t>(to_c_integer("allocate_string", e[i]));
    bytes[n] = 0;
    return address;
}

void register_block(object, object) {}
void unregister_block(object) {}
void check_all_blocks() {}
