// The library's machine-operation wrappers and its raw-memory helpers:
// int_to_bytes, bytes_to_int, int_to_bits, bits_to_int and allocate_string.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "library/display.h"
#include "library/machine_wrappers.h"
#include "runtime/fatal.h"
#include "runtime/files.h"
#include "runtime/memory_ops.h"
#include "tests/unit/runtime/child_process.h"
#include "tests/unit/runtime/print_test_support.h"
#include "tests/unit/runtime/scratch_dir_fixture.h"

using print_test::D;
using print_test::S;
using print_test::T;
using print_test::shown;
using print_test::shown_and_dropped;

namespace {

// Serves the tests that open files, allocate memory or end in a fatal report. The pure byte and
// bit conversions need no fixture and use plain TEST.
class Wrappers : public QuietScratchDirTest {};

// ---- the wrappers ----------------------------------------------------------------

TEST_F(Wrappers, EachWrapperReachesItsOperation) {
    // Floating values are laid out with the least significant byte first: 1.0 ends in 240, 63 (hex
    // 3FF0 read from the top), and -1.5 in single precision ends in 192, 191 (hex BFC0).
    object one_bytes = S({0, 0, 0, 0, 0, 0, 240, 63});
    object single_bytes = S({0, 0, 192, 191});
    object name = T("lib.so");
    object types = S({});
    struct Case { std::function<object()> call; std::string result; };
    // The calls are wrapped in functions so that they run in the loop. The captures copy the
    // object word without adding a reference, so each argument is dropped once, at the end of the
    // test. Failure to open a library or define a symbol comes back as 0 or -1, not as a fatal
    // error.
    const Case cases[] = {
        {[] { return check_break(); }, "0"},
        {[] { return atom_to_float64(1); }, "{0,0,0,0,0,0,240,63}"},
        {[=] { return float64_to_atom(one_bytes); }, "1"},
        {[] { return atom_to_float32(D(-1.5)); }, "{0,0,192,191}"},
        {[=] { return float32_to_atom(single_bytes); }, "-1.5"},
        {[=] { return open_dll(name); }, "0"},
        {[=] { return define_c_var(0, name); }, "-1"},
        {[=] { return define_c_proc(0, name, types); }, "-1"},
        {[=] { return define_c_func(0, name, types, 0x01000004); }, "-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown_and_dropped(c.call()), c.result);

    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(shown_and_dropped(current_dir()), shown_and_dropped(T(cwd)));
    object file_name = T("positions"), mode = T("wb");
    object fn = open_file(file_name, mode);
    // Numbers 0 to 2 are the standard streams, so an opened file gets 3 or more.
    ASSERT_GE(fn, 3);
    EXPECT_EQ(shown_and_dropped(seek(fn, 5)), "0");
    // The file number may be a double and is truncated, so fn + 0.9 still means fn.
    EXPECT_EQ(shown_and_dropped(where(D(fn + 0.9))), "5");
    flush(fn);
    close_file(fn);
    // The zeros fill unused places; a plain integer has no reference to drop.
    drop_five_references(file_name, mode, 0, 0, 0);
    drop_five_references(one_bytes, single_bytes, name, types, 0);
}

TEST_F(Wrappers, DosOnlyWrappersEndInTheirReportsInQvw) {
    // The first four are refused by their own name, the last three by the dispatcher's general
    // message with the operation number: 39, 40 and 41.
    expect_each_fatal({
        {[] { allocate_low(10); }, "allocate_low() is not supported in Tarvonia for WIN32"},
        {[] { free_low(D(1.5)); }, "free_low() is not supported in Tarvonia for WIN32"},
        {[] { dos_interrupt(D(33.7), S({})); }, "dos_interrupt() is not supported in Tarvonia for WIN32"},
        {[] { use_vesa(1); }, "use_vesa() is not supported in Tarvonia for WIN32"},
        {[] { get_vector(9); }, "machine_proc/func(39,...) not supported"},
        {[] { set_vector(9, S({0, 0})); }, "machine_proc/func(40,...) not supported"},
        {[] { lock_memory(0, 10); }, "machine_proc/func(41,...) not supported"},
    });
}

TEST_F(Wrappers, AllocateAndFreeGoThroughTheDispatcher) {
    object a = allocate(D(10.7));
    // An address can exceed the integer range and then comes as a boxed double, so it is converted
    // here, and the object itself is dropped at the end apart from the memory it names.
    uintptr_t address = object_to_address("test", a);
    ASSERT_NE(address, 0u);
    EXPECT_TRUE(is_live_allocation(address));
    free_routine(a);
    EXPECT_FALSE(is_live_allocation(address));
    // A negative size gives 0 instead of ending the program.
    EXPECT_EQ(allocate(-4), 0);
    drop_reference(a);
}

// ---- bytes and bits --------------------------------------------------------------

TEST(IntToBytes, GivesFourRemaindersLeastSignificantFirst) {
    // Each step takes the remainder by 256 and then divides, rounding down. So 258 gives 2, then
    // 1. For -1 the remainder is -1 and the rounded quotient is -1 again, which repeats four
    // times. What is left after four steps is discarded, so 2^32 gives four zeros.
    struct Case { object x; const char* bytes; };
    const Case cases[] = {
        {258, "{2,1,0,0}"},
        {0, "{0,0,0,0}"},
        {-1, "{-1,-1,-1,-1}"},
        {-256, "{0,-1,-1,-1}"},
        {D(4294967295.0), "{255,255,255,255}"},
        {D(4294967296.0), "{0,0,0,0}"},
        {D(258.75), "{2,1,0,0}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown_and_dropped(int_to_bytes(c.x)), c.bytes) << shown(c.x);
        drop_reference(c.x);
    }
}

TEST(BytesToInt, ReadsTheFirstFourAsAnUnsignedWord) {
    struct Case { object bytes; const char* value; bool is_double; };
    const Case cases[] = {
        {S({2, 1, 0, 0}), "258", false},
        {S({255, 255, 255, 255}), "4294967295", true},
        {S({255, 255, 255, 63}), "1073741823", false},
        {S({0, 0, 0, 64}), "1073741824", true},
        {S({-1, -1, -1, -1}), "4294967295", true},         // what int_to_bytes(-1) gives
        {S({258, D(1.9), 0, 0, 99}), "258", false},        // low bytes, doubles truncated, rest unused
    };
    for (const Case& c : cases) {
        object r = bytes_to_int(c.bytes);
        EXPECT_EQ(shown(r), c.value);
        // The printed text is the same for an integer and a whole double, so the form is checked
        // separately. It changes at 2^30: a top byte of 63 still fits an integer, 64 does not.
        EXPECT_EQ(is_double(r), c.is_double) << c.value;
        drop_reference(r);
        drop_reference(c.bytes);
    }
}

TEST(IntToBits, GivesNBitsLeastSignificantFirst) {
    // Negative numbers give their two's complement bits. The bit count is truncated, so 6 with 2.9
    // yields the two low bits {0,1}, and higher bits are left out without a report.
    struct Case { object x; object n; const char* bits; };
    const Case cases[] = {
        {5, 4, "{1,0,1,0}"},
        {-1, 4, "{1,1,1,1}"},
        {D(5.0), 3, "{1,0,1}"},
        {5, 0, "{}"},
        {6, D(2.9), "{0,1}"},
        {-1, 32, "{1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1}"},
        {D(2147483648.0), 32, "{0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown_and_dropped(int_to_bits(c.x, c.n)), c.bits) << shown(c.x);
        drop_reference(c.x);
        drop_reference(c.n);
    }
}

TEST(BitsToInt, AddsThePowersOfTheNonZeroBits) {
    // Any non-zero atom counts as a set bit and is not truncated first: {0, 0.5, -3} gives 2 + 4 =
    // 6.
    struct Case { object bits; const char* value; bool is_double; };
    const Case cases[] = {
        {S({1, 0, 1}), "5", false},
        {S({}), "0", false},
        {S({0, D(0.5), -3}), "6", false},
        {int_to_bits(-1, 30), "1073741823", false},
        {int_to_bits(-1, 32), "4294967295", true},
    };
    for (const Case& c : cases) {
        object r = bits_to_int(c.bits);
        EXPECT_EQ(shown(r), c.value);
        EXPECT_EQ(is_double(r), c.is_double) << c.value;
        drop_reference(r);
        drop_reference(c.bits);
    }
}

TEST_F(Wrappers, AllocateStringStoresTheTextAndAZeroByte) {
    // The third text has a zero byte inside, and its length is passed because a string built from
    // the bare pointer would stop there. All three bytes must be stored, with the closing zero
    // behind them.
    for (const std::string& text : {std::string(), std::string("AB"), std::string("a\0b", 3)}) {
        object s = T(text);
        object a = allocate_string(s);
        auto* bytes = reinterpret_cast<const char*>(object_to_address("test", a));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(bytes, text.size()), text);
        EXPECT_EQ(bytes[text.size()], '\0');
        free_routine(a);
        drop_reference(s);
        drop_reference(a);
    }
    // 321.9 is truncated to 321 = 256 + 65, which leaves 65, and -1 leaves 255. The bytes are read
    // as uint8_t because a plain char may be signed and would give -1.
    object poked = allocate_string(S({D(321.9), -1}));  // low bytes of the truncated values
    auto* bytes = reinterpret_cast<const uint8_t*>(object_to_address("test", poked));
    EXPECT_EQ(bytes[0], 65);
    EXPECT_EQ(bytes[1], 255);
    free_routine(poked);
}

TEST_F(Wrappers, HelpersRefuseArgumentsOfTheWrongShape) {
    // Three bytes are refused, although a longer sequence passes, as the fifth element in the
    // bytes_to_int test shows. A nested sequence is refused at the element where it occurs, and a
    // bit count of 0 is allowed while -1 is not.
    expect_each_fatal({
        {[] { bytes_to_int(S({1, 2, 3})); }, "argument to bytes_to_int must be a sequence of length 4"},
        {[] { bytes_to_int(7); }, "argument to bytes_to_int must be a sequence of length 4"},
        {[] { bytes_to_int(S({1, S({}), 3, 4})); }, "bytes_to_int: an integer was expected, not a sequence"},
        {[] { int_to_bytes(S({})); }, "int_to_bytes: an atom was expected, not a sequence"},
        {[] { int_to_bits(S({}), 4); }, "int_to_bits: an atom was expected, not a sequence"},
        {[] { int_to_bits(5, -1); }, "int_to_bits: the number of bits must not be negative"},
        {[] { bits_to_int(5); }, "argument to bits_to_int must be a sequence"},
        {[] { bits_to_int(S({1, S({})})); }, "bits_to_int: an atom was expected, not a sequence"},
        {[] { allocate_string(5); }, "argument to allocate_string must be a sequence"},
        {[] { allocate_string(S({65, S({66})})); }, "allocate_string: an atom was expected, not a sequence"},
    });
}

}  // namespace
