// The library routines that give the machine operations names, and a few
// helpers for raw memory. Each wrapper hands one argument to the build's
// machine dispatcher with its fixed operation number: the argument itself for
// a routine of one parameter, a new sequence of the parameters in order for a
// routine of several, 0 for a routine of none. A parameter marked "int" has a
// double argument truncated toward zero first; everything else passes as it
// is, and the dispatcher makes every check.
//
// Arguments are borrowed; a function's result carries one count for the
// caller (the dispatcher's result, unchanged). A procedure drops it.
//
// Four names are those of the C library or of the run-time's own routines
// (free, sleep, chdir, set_rand); those wrappers carry the suffix _routine.
#pragma once

#include "runtime/object.h"

object allocate(object n);                               // 16, n int
void free_routine(object address);                       // 17: free(address)
object allocate_low(object n);                           // 32, n int
void free_low(object address);                           // 33, address int
object dos_interrupt(object number, object registers);   // 34, number int
void set_rand_routine(object seed);                      // 35: set_rand(seed), seed int
void use_vesa(object flag);                              // 36, flag int
void crash_message(object text);                         // 37
void tick_rate(object rate);                             // 38
object get_vector(object number);                        // 39, number int
void set_vector(object number, object address);          // 40, number int
void lock_memory(object address, object length);         // 41, length int
void allow_break(object flag);                           // 42, flag int
object check_break();                                    // 43
object atom_to_float64(object a);                        // 46
object float64_to_atom(object bytes);                    // 47
object atom_to_float32(object a);                        // 48
object float32_to_atom(object bytes);                    // 49
object open_dll(object file_name);                       // 50
object define_c_proc(object library, object name, object argument_types);  // 51, result type 0
object define_c_func(object library, object name, object argument_types, object result_type);  // 51
object call_back(object routine_id);                     // 52: an id, or {'+', id}
void free_console();                                     // 54
object define_c_var(object library, object name);        // 56
object instance();                                       // 55
void crash_file(object file_name);                       // 57
object seek(object file_number, object position);        // 19, file_number int
object where(object file_number);                        // 20, file_number int
object dir(object path);                                 // 22
object current_dir();                                    // 23
void flush(object file_number);                          // 60, file_number int
object lock_file(object file_number, object type, object range);  // 61, file_number and type int
void unlock_file(object file_number, object range);      // 62, file_number int
object chdir_routine(object path);                       // 63: chdir(path)
void sleep_routine(object seconds);                      // 64: sleep(seconds), int; nothing when < 0
void crash_routine(object routine_id);                   // 66, routine_id int

// ---- helpers without an operation of their own ---------------------------------------

// The 4 remainders of x by 256 (with the sign of the value), least significant
// first, each followed by value := floor(value / 256). For 0..2^32-1 these are
// the bytes of x; a negative x gives elements congruent modulo 256 to the bytes
// of its two's-complement form (-1 gives {-1, -1, -1, -1}).
object int_to_bytes(object x);
// The first 4 elements of s (each its low 8 bits, a double truncated first) as
// an unsigned 32-bit little-endian value: an integer below 2^30, else a double.
// Fewer than 4 elements are refused.
object bytes_to_int(object s);
// n bits of x, least significant first. An integer value x with n < 30 gives
// its two's-complement bits; otherwise x < 0 is first raised by 2^n and the
// bits are the successive remainders by 2.
object int_to_bits(object x, object n);
// The sum of 2^(i-1) over the elements i that are not zero.
object bits_to_int(object bits);
// allocate(length(s) + 1) with the bytes of s and a 0 byte stored there; the
// address, or 0 when the allocation failed.
object allocate_string(object s);
// Memory-checking hooks of the library; they do nothing in this system.
void register_block(object address, object length);
void unregister_block(object address);
void check_all_blocks();
