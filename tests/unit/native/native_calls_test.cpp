// qvw's native-call layer from the native side: call-back stubs and thunks
// called as native code calls them, the jump stubs below 2 GB, the type
// classes and result conversions, and the memory that machine code runs from.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "driver/compiled_routines.h"
#include "runtime/c_types.h"
#include "runtime/fatal.h"
#include "runtime/machine_code_memory.h"
#include "runtime/memory_ops.h"
#include "runtime/routine_registry.h"
#include "runtime/windows/executable_memory.h"
#include "runtime/windows/native_calls.h"
#include "tests/unit/runtime/child_process.h"
#include "tests/unit/runtime/scratch_dir_fixture.h"

namespace {

// ---- a routine table of our own ------------------------------------------------------------
int runs = 0;
std::vector<double> seen;  // the arguments of the last run, as numbers

// Records all nine arguments and builds the result from the first and the last. With 1 and 9 it
// gives 1 * 10 + 9 = 19, so a mix-up at either end of the argument list shows in the result too.
object nine(object a, object b, object c, object d, object e, object f, object g, object h, object i) {
    ++runs;
    seen.clear();
    for (object x : {a, b, c, d, e, f, g, h, i}) seen.push_back(atom_value(x));
    return make_int_or_double(static_cast<int64_t>(seen[0]) * 10 + static_cast<int64_t>(seen[8]));
}
// One parameter more than a call-back may have. It is only ever refused, never run.
object ten(object, object, object, object, object, object, object, object, object, object) { return 0; }
object minus_one() { return -1; }
// Its result is a sequence, which a call-back cannot return to native code.
object a_text() { return sequence_from_text("x"); }
void counted() { ++runs; }
// The thunk's view: its number and the words at the address.
size_t words_expected = 0;
// Expects the address of consecutive 32-bit words. Their number is not passed along, so the test
// sets words_expected before the call.
object number_and_words(object number, object address) {
    ++runs;
    seen.assign(1, atom_value(number));
    uintptr_t a = object_to_address("test", address);
    for (size_t k = 0; k < words_expected; ++k) {
        uint32_t w;
        // Copying the bytes avoids any assumption about how the address is aligned or what type is
        // stored there.
        std::memcpy(&w, reinterpret_cast<const void*>(a + 4 * k), sizeof w);
        seen.push_back(w);
    }
    // A value that differs from the 0 of a refused call.
    return 5;
}

// These are the row indexes of the table below, used as routine ids, so both must keep the same
// order.
enum row_id : int32_t { NINE, TEN, MINUS_ONE, A_TEXT, COUNTED, NUMBER_AND_WORDS };
// The last column is the number of parameters. The limit on call-back parameters is tested through
// the row with 10.
const compiled_routine_row test_routines[] = {
    {"nine", routine_code(nine), 1, 1, 9},
    {"ten", routine_code(ten), 2, 1, 10},
    {"minus_one", routine_code(minus_one), 3, 1, 0},
    {"a_text", routine_code(a_text), 4, 1, 0},
    {"counted", routine_code(counted), 5, 1, 0},
    {"number_and_words", routine_code(number_and_words), 6, 1, 2},
    END_ROUTINE_ROW,
};

using int64_9 = int32_t (*)(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t);
using no_arguments = int32_t (*)();
using wide_result = int64_t (*)();

template <class F>
F native_entry(object address) {
    // Views the address as a function of type F. Nothing checks that F has the parameters the stub
    // or thunk was made for; the test has to choose it correctly.
    return reinterpret_cast<F>(object_to_address("test", address));
}

// make_call_back_win32 leaves the request with its caller, so it is dropped here. The stub does
// not depend on it afterwards.
object stub_of(object request) {
    object stub = make_call_back_win32(request);
    drop_reference(request);
    return stub;
}

class CallBackEntries : public QuietScratchDirTest {
protected:
    void SetUp() override {
        QuietScratchDirTest::SetUp();
        set_compiled_routine_tables(test_routines, nullptr);
        // The counters are globals that earlier tests may have changed.
        runs = 0;
        seen.clear();
    }
    void TearDown() override {
        // Puts back the interpreter's own tables, by name and not from a saved copy.
        set_compiled_routine_tables(interpreter_routines, interpreter_namespaces);
        QuietScratchDirTest::TearDown();
    }
};

TEST_F(CallBackEntries, AStubPassesTheLowWordsOfItsArgumentsInOrderAndReturnsTheResult) {
    object stub = stub_of(NINE);
    // The same routine is requested in both forms, as a bare id and with '+', to show that either
    // one can be called.
    object plus_stub = stub_of(object_list({'+', NINE}));
    for (object s : {stub, plus_stub}) {
        ASSERT_TRUE(is_integer(s));  // below 1 GB
        EXPECT_LT(object_to_address("test", s), 0x80000000u);
    }
    // Two requests for one routine still give two separate stubs.
    EXPECT_NE(stub, plus_stub);
    // The high halves of the registers and stack slots are not the arguments'.
    const int64_t high = int64_t{0x12345678} << 32;
    // The first, eighth and ninth arguments carry bits above the low 32, which the stub must
    // ignore: high | 1 arrives as 1. On 64-bit Windows the first four arguments travel in
    // registers and the rest on the stack, so both ways are covered.
    EXPECT_EQ(native_entry<int64_9>(stub)(high | 1, 2, 3, 4, 5, 6, 7, high | 0xFFFFFFFF, high | 9), 19);
    // The full 32-bit word arrives unsigned, as 4294967295 and not as -1.
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 4294967295.0, 9}));
    // 4 * 10 + 2 is 42, so the second stub also passes the first and the last argument to their
    // places.
    EXPECT_EQ(native_entry<int64_9>(plus_stub)(4, 0, 0, 0, 0, 0, 0, 0, 2), 42);
    EXPECT_EQ(runs, 2);
}

TEST_F(CallBackEntries, ResultsAreThirtyTwoBitValuesSignExtendedForTheCaller) {
    // The result is read as 64 bits here. Without the sign in the upper half the caller would see
    // 4294967295 instead of -1.
    EXPECT_EQ(native_entry<wide_result>(stub_of(MINUS_ONE))(), -1);
    EXPECT_EQ(native_entry<no_arguments>(stub_of(COUNTED))(), 0);  // a procedure gives 0
    EXPECT_EQ(runs, 1);
}

TEST_F(CallBackEntries, NothingRunsOnceTheExitPathHasBegunOrOnAnotherThread) {
    auto call = native_entry<no_arguments>(stub_of(COUNTED));
    // Set back to 0 before the thread is started, so that each of the two refusals is tested by
    // itself.
    shutting_down = 1;
    EXPECT_EQ(call(), 0);
    shutting_down = 0;
    // Starts at -1, so the 0 checked below must have come from the call.
    int32_t from_thread = -1;
    std::thread([&] { from_thread = call(); }).join();
    EXPECT_EQ(from_thread, 0);
    // The procedure gives 0 when it does run as well, so only this counter tells a refused call
    // from a real one.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(call(), 0);
    // On the first thread, with the flag cleared, the same stub works again: a refusal does not
    // disable it.
    EXPECT_EQ(runs, 1);
}

TEST_F(CallBackEntries, AThunkHandsItsNumberAndTheLowWordsOfItsArgumentsToItsStub) {
    object stub = stub_of(NUMBER_AND_WORDS);
    using three = int32_t (*)(int64_t, int64_t, int64_t);
    // 17 is the number the thunk hands on, and 3 is how many argument words it makes available at
    // the address.
    object thunk = make_call_back_thunk_win32(17, 3, stub);
    words_expected = 3;
    // All upper 32 bits are set. The low words of the three arguments below are then 7, 4294967295
    // and 2.
    const int64_t high = int64_t{-1} << 32;
    EXPECT_EQ(native_entry<three>(thunk)(high | 7, -1, 0x100000002), 5);
    EXPECT_EQ(seen, (std::vector<double>{17, 7, 4294967295.0, 2}));
    int32_t from_thread = -1;
    std::thread([&] { from_thread = native_entry<three>(thunk)(1, 2, 3); }).join();
    EXPECT_EQ(from_thread, 0);
    // The call from the other thread returned 0 without reaching the routine, so only the first
    // call was counted.
    EXPECT_EQ(runs, 1);
    drop_reference(stub);
}

TEST_F(CallBackEntries, BadRequestsAndSequenceResultsAreFatal) {
    struct Case {
        void (*body)();
        const char* message;
    };
    // The messages are regular expressions, so their brackets, braces and plus signs are escaped.
    // In the last case making the stub succeeds, and it is the call that fails.
    const Case cases[] = {
        {[] { make_call_back_win32(object_list({'+'})); }, "call_back\\(\\) argument must be routine_id, or \\{'\\+', routine_id\\}"},
        {[] { make_call_back_win32(object_list({'+', NINE, 0})); }, "call_back\\(\\) argument must be routine_id"},
        {[] { make_call_back_win32(object_list({'-', NINE})); }, "for cdecl, use call_back\\(\\{'\\+', routine_id\\}\\)"},
        {[] { make_call_back_win32(TEN); }, "routine has too many parameters for call-back"},
        {[] { make_call_back_win32(object_list({'+', TEN})); }, "routine has too many parameters for call-back"},
        {[] { native_entry<no_arguments>(make_call_back_win32(A_TEXT))(); }, "call-back: an integer was expected, not a sequence"},
    };
    // Each body ends the process, so EXPECT_EXIT runs it in a child and checks for exit status 1
    // and the message on its error output.
    for (const Case& c : cases) EXPECT_EXIT(c.body(), ::testing::ExitedWithCode(1), c.message) << c.message;
}

// ---- jump stubs ----------------------------------------------------------------------------
int64_t plus_one(int64_t x) { return x + 1; }
// A second target with a different result, so that a stub leading to the wrong one is noticed.
int64_t plus_two(int64_t x) { return x + 2; }

TEST(JumpStubs, EachStubJumpsToItsOwnTargetAcrossPages) {
    using target = int64_t (*)(int64_t);
    std::vector<uintptr_t> stubs;
    // All stubs are made before the first is called, so one that overwrote an earlier one would be
    // found out. Even indexes lead to plus_one and odd ones to plus_two.
    for (int i = 0; i < 1200; ++i) stubs.push_back(new_jump_stub(reinterpret_cast<const void*>(i % 2 ? plus_two : plus_one)));
    for (size_t i = 0; i < stubs.size(); ++i) {
        // The address must fit in 31 bits.
        ASSERT_LT(stubs[i], 0x80000000u);
        if (i > 0) {
            ASSERT_NE(stubs[i], stubs[i - 1]);
        }
        // With 10 as the argument, even stubs give 11 and odd ones 12.
        EXPECT_EQ(reinterpret_cast<target>(stubs[i])(10), i % 2 ? 12 : 11);
    }
}

// ---- type classes and results --------------------------------------------------------------
TEST(CTypes, EachCodeHasTheClassOfItsKindAndSize) {
    // The codes after the named ones show which parts count: 0x01ABCD04 is still int32 whatever
    // its middle bytes hold, while 0x01000003 has a size without a class of its own.
    const struct {
        uint32_t code;
        c_class k;
    } cases[] = {
        {0, c_class::none},
        {CT_INT8, c_class::int8}, {CT_UINT8, c_class::uint8}, {CT_INT16, c_class::int16},
        {CT_UINT16, c_class::uint16}, {CT_INT32, c_class::int32}, {CT_UINT32, c_class::uint32},
        {CT_INT64, c_class::int64}, {CT_UINT64, c_class::uint64}, {CT_FLOAT32, c_class::float32},
        {CT_FLOAT64, c_class::float64}, {CT_OBJ_INTEGER, c_class::object_integer},
        {CT_OBJ_ATOM, c_class::object_integer}, {CT_OBJ_SEQUENCE, c_class::object_sequence},
        {CT_OBJ_ANY, c_class::object_any},
        // codes between the named ones
        {0x01000003, c_class::other_size}, {0x020000FF, c_class::other_size}, {0x01ABCD04, c_class::int32},
        {0x02000104, c_class::uint32}, {0x03000001, c_class::int8}, {0x03000002, c_class::int16},
        {0x07000005, c_class::object_integer}, {0x08000005, c_class::object_integer},
    };
    for (const auto& c : cases) EXPECT_EQ(class_of_c_type(c.code), c.k) << std::hex << c.code;
    // The low byte decides here too: 0x03000001 has a class above, but 0x03000009 is refused.
    for (uint32_t bad : {0x01000000u, 0x03000009u, 0x05000004u, 0x06000003u, 0x09000005u})
        EXPECT_FALSE(is_accepted_c_type(bad)) << std::hex << bad;
}

TEST(CTypes, ResultsTakeTheBitsOfTheirTypeAndSize) {
    // Fills the whole 64-bit value, so a case can leave bits above the size of its type, as a
    // register may after a native call.
    auto widened = [](uint64_t bits) {
        c_value v{};
        v.u64 = bits;
        return v;
    };
    // Only the bits of the type count: 0x1FF as uint8 is 255, and 0x18000 as int16 keeps 0x8000,
    // which is -32768. The classes other_size and none give 0 whatever the bits are.
    const struct {
        c_class k;
        uint64_t bits;
        double value;
    } cases[] = {
        {c_class::int8, 0xFFFFFFFFFFFFFF80u, -128},  {c_class::uint8, 0x1FF, 255},
        {c_class::int16, 0x18000, -32768},           {c_class::uint16, 0xFFFFFFFFu, 65535},
        {c_class::int32, 0x80000000u, -2147483648.0}, {c_class::int32, 0xFFFFFFFF3FFFFFFFu, 1073741823},
        {c_class::uint32, 0xFFFFFFFFu, 4294967295.0}, {c_class::int64, uint64_t{1} << 40, 1099511627776.0},
        {c_class::int64, ~uint64_t{0}, -1},           {c_class::uint64, uint64_t{1} << 63, 9223372036854775808.0},
        {c_class::other_size, 0x1234, 0},             {c_class::none, 0x1234, 0},
    };
    for (const auto& c : cases) {
        object x = convert_c_result(c.k, widened(c.bits));
        // Compared as numbers, because the larger results do not fit an integer word and come back
        // as doubles.
        EXPECT_EQ(atom_value(x), c.value) << static_cast<int>(c.k) << " " << std::hex << c.bits;
        drop_reference(x);
    }
    c_value f{};
    // Set through its own member, since a float's bits are not those of an integer. 1.5 is exact
    // in both float and double, so the result can be compared exactly.
    f.f32 = 1.5f;
    object x = convert_c_result(c_class::float32, f);
    ASSERT_TRUE(is_double(x));
    EXPECT_EQ(double_value(x), 1.5);
    drop_reference(x);
}

TEST(CTypes, AnObjectResultMustBeAnIntegerOrALiveValue) {
    // Passes an object word the way a native routine would return it, widened to 64 bits with its
    // sign.
    auto result_of = [](object w) {
        c_value v{};
        v.widened_signed = w;
        return convert_c_result(c_class::object_any, v);
    };
    object live = object_list({1, 2});
    object number = box_double(2.5);
    for (object w : {object{7}, MIN_INTEGER_WORD, live, number}) EXPECT_EQ(result_of(w), w);
    // After the drop, the word still looks like a sequence but no longer stands for a live one.
    // The conversion has to notice this.
    object dead = object_list({3});
    drop_reference(dead);
    // Words that stand for no live value give NIL_WORD instead of ending the program.
    for (object w : {NIL_WORD, dead, static_cast<object>(0x80000001u), static_cast<object>(0xA0000001u)})
        EXPECT_EQ(result_of(w), NIL_WORD) << std::hex << w;
    drop_reference(live);
    drop_reference(number);
}

TEST(CTypes, ArgumentsOfObjectKindsCarryAReference) {
    object s = object_list({1});
    c_value v{};
    convert_c_argument(c_class::object_sequence, s, &v);
    EXPECT_EQ(v.i32, s);
    // The native side gets a reference of its own beside the caller's, hence the two drops that
    // follow.
    EXPECT_EQ(ref_count_of(s), 2);
    drop_reference(s);
    drop_reference(s);
    object d = box_double(-1.5);
    convert_c_argument(c_class::int32, d, &v);
    // -1.5 is cut towards zero, and reading i64 shows that the sign fills the upper half as well.
    EXPECT_EQ(v.i64, -1);
    drop_reference(d);
    convert_c_argument(c_class::uint8, 511, &v);
    // 511 is 0x1FF, and its low eight bits are 255.
    EXPECT_EQ(v.u8, 255);
}

// ---- memory for machine code -------------------------------------------------------------------
TEST(MachineCodeMemory, ALiveBlockIsFoundFromAnyOfItsBytes) {
    object a = allocate_memory(64);
    uintptr_t block = object_to_address("test", a);
    uintptr_t start;
    size_t size;
    ASSERT_TRUE(live_allocation_holding(block, &start, &size));
    EXPECT_EQ(start, block);
    // The block may be larger than requested, so only the lower bound is checked.
    EXPECT_GE(size, 64u);
    // The last requested byte still leads to the start of the block.
    ASSERT_TRUE(live_allocation_holding(block + 63, &start, &size));
    EXPECT_EQ(start, block);
    // The byte before may belong to some other live block, so the lookup is allowed to succeed as
    // long as it does not name this one.
    EXPECT_FALSE(live_allocation_holding(block - 1, &start, &size) && start == block);
    // Freeing releases the memory but not the object that holds the address, so a is dropped
    // separately at the end.
    drop_reference(free_memory(a));
    EXPECT_FALSE(live_allocation_holding(block, &start, &size));
    drop_reference(a);
}

TEST(MachineCodeMemory, CodeWrittenIntoABlockRunsOnceDefined) {
    object a = allocate_memory(64);
    uintptr_t block = object_to_address("test", a);
    const uint8_t mov_eax_42_ret[] = {0xB8, 42, 0, 0, 0, 0xC3};
    // The code starts 20 bytes into the block, so the next call is given an address that is not
    // the start of an allocation.
    std::memcpy(reinterpret_cast<void*>(block + 20), mov_eax_42_ret, sizeof mov_eax_42_ret);
    // Called after the bytes are in place and before the jump to them, since ordinary data memory
    // need not be executable.
    make_machine_code_runnable(block + 20, "test");
    EXPECT_EQ(reinterpret_cast<int32_t (*)()>(block + 20)(), 42);
    drop_reference(free_memory(a));
    drop_reference(a);
}

}  // namespace
