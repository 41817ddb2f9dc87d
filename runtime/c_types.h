// The argument and result types of native routines: a 32-bit code with the
// kind in its high byte and the size in bytes in its low byte, the ranges a
// definition accepts, and how each code is passed and returned on x86-64.
//
// Each code falls into one c_class, decided once when the routine is defined:
//   - CT_FLOAT64 and CT_FLOAT32 are IEEE double and single;
//   - the object kinds (0x06000004..0x09000004) pass and return object words;
//   - every other code is an integer of its size: sizes 1 and 2 are 8- and
//     16-bit values, size 8 (0x01000008, 0x02000008) a 64-bit integer, and
//     size 4 and every other size a 64-bit argument whose low 32 bits are the
//     value a 32-bit callee reads (so a callee that takes a pointer gets the
//     whole address). Kind 2 is unsigned.
#pragma once

#include <ffi.h>

#include <cstdint>

#include "runtime/object.h"

constexpr uint32_t CT_INT8 = 0x01000001;
constexpr uint32_t CT_UINT8 = 0x02000001;
constexpr uint32_t CT_INT16 = 0x01000002;
constexpr uint32_t CT_UINT16 = 0x02000002;
constexpr uint32_t CT_INT32 = 0x01000004;
constexpr uint32_t CT_UINT32 = 0x02000004;
constexpr uint32_t CT_INT64 = 0x01000008;
constexpr uint32_t CT_UINT64 = 0x02000008;
constexpr uint32_t CT_FLOAT32 = 0x03000004;
constexpr uint32_t CT_FLOAT64 = 0x03000008;
constexpr uint32_t CT_OBJ_INTEGER = 0x06000004;
constexpr uint32_t CT_OBJ_ATOM = 0x07000004;
constexpr uint32_t CT_OBJ_SEQUENCE = 0x08000004;
constexpr uint32_t CT_OBJ_ANY = 0x09000004;

// The codes a definition accepts as an argument type (a result type may also be 0).
constexpr bool is_accepted_c_type(uint32_t code) {
    return (code >= CT_INT8 && code <= CT_FLOAT64) || (code >= CT_OBJ_INTEGER && code <= CT_OBJ_ANY);
}
constexpr bool is_object_c_type(uint32_t code) { return code >= CT_OBJ_INTEGER && code <= CT_OBJ_ANY; }

enum class c_class : uint8_t {
    none,  // result type 0: a procedure
    int8, uint8, int16, uint16,
    int32, uint32,   // size 4
    int64, uint64,   // size 8
    other_size,      // an integer kind of another size: passed as 64 bits, returns 0
    float32, float64,
    object_integer,  // CT_OBJ_INTEGER, CT_OBJ_ATOM and the other object codes: an atom
    object_sequence, // CT_OBJ_SEQUENCE
    object_any,      // CT_OBJ_ANY
};

// The class of an accepted code (0 gives none).
c_class class_of_c_type(uint32_t code);
// The libffi type a value of the class travels as.
ffi_type* ffi_type_of(c_class k);

// Room for one argument or result value, as libffi reads and writes it
// (results of integer types narrower than a register come widened).
union c_value {
    int8_t i8;
    uint8_t u8;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    int64_t i64;
    uint64_t u64;
    ffi_arg widened;
    ffi_sarg widened_signed;
    float f32;
    double f64;
};

// Converts argument x for a parameter of class k into *out. Object words of
// counted values get one more reference (the callee keeps it). A value that
// the class refuses is fatal with the message of the call's argument table.
void convert_c_argument(c_class k, object x, c_value* out);
// The result object of a call whose result type has class k (one count for
// the caller). An object word must be an integer or the word of a live value
// of the value region (it takes over the reference its argument passed);
// anything else gives NIL_WORD, which is never a value.
object convert_c_result(c_class k, const c_value& result);
