// The machine-operation dispatcher: the check of the number in both builds'
// columns, the not-supported reports, the fixed answer, allocate and free,
// memory copy and fill, the floating-point bytes, and the small operations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "library/display.h"
#include "runtime/fatal.h"
#include "runtime/machine_ops.h"
#include "runtime/memory_ops.h"
#include "runtime/platform.h"
#include "runtime/random.h"
#include "tests/unit/runtime/child_process.h"
#include "tests/unit/runtime/print_test_support.h"
#include "tests/unit/runtime/scratch_dir_fixture.h"

using print_test::D;
using print_test::S;
using print_test::shown;
using print_test::shown_and_dropped;

namespace {

// machine_func(op, x) through the dispatcher; its result shown, then dropped.
std::string machine_func(object op, object x) { return shown_and_dropped(machine_dispatch(op, x)); }

// Fatal reports land in a scratch directory, never in the directory the tests
// run from.
class MachineOps : public QuietScratchDirTest {
  protected:
    // Tests here switch the platform to dos, and the setting outlives a test, so windows is put
    // back before the base fixture cleans up. A test may therefore count on the windows column
    // when it starts.
    void TearDown() override {
        set_platform(Build::windows);
        QuietScratchDirTest::TearDown();
    }
};

// ---- the number ------------------------------------------------------------------

TEST_F(MachineOps, NumbersAreTruncatedTheDispatchersWayBeforeAnyoneLooksAtThem) {
    struct Case { object number; int32_t op; };
    const Case cases[] = {
        {0, 0}, {66, 66}, {D(53.9), 53}, {D(0.5), 0}, {D(4.7), 4},
        // The executor's own numbers: 66.5 is 66, and so on, never an unknown path.
        {D(66.5), 66}, {D(52.99), 52}, {D(37.2), 37}, {D(57.0), 57},
    };
    // The double cells made in the table belong to the test. The normalised number is a plain
    // int32_t, so each cell is dropped here, after its last use in the failure message.
    for (const Case& c : cases) {
        EXPECT_EQ(normalise_machine_op(c.number), c.op) << shown(c.number);
        drop_reference(c.number);
    }
}

TEST_F(MachineOps, BadNumbersAreRefusedWithTheirReports) {
    const char* small = "the first argument of machine_proc/func must be a small positive integer";
    // A double is held to its range before truncation: -0.5 would truncate to row 0 but is refused
    // as too small, while 1073741822.5 is within range, becomes 1073741822 and fails only for want
    // of such a row. Integer words skip that range check, so -1 gets the not-supported report and
    // not the "small positive integer" one.
    expect_each_fatal({
        {[] { machine_dispatch(65, 0); }, "machine_proc/func(65,...) not supported"},
        {[] { machine_dispatch(67, 0); }, "machine_proc/func(67,...) not supported"},
        {[] { machine_dispatch(-1, 0); }, "machine_proc/func(-1,...) not supported"},
        {[] { machine_dispatch(MIN_INTEGER_WORD, 0); }, "machine_proc/func(-1073741824,...) not supported"},
        {[] { machine_dispatch(39, 0); }, "machine_proc/func(39,...) not supported"},
        {[] { machine_dispatch(40, 0); }, "machine_proc/func(40,...) not supported"},
        {[] { machine_dispatch(41, 0); }, "machine_proc/func(41,...) not supported"},
        {[] { machine_dispatch(D(40.5), 0); }, "machine_proc/func(40,...) not supported"},
        {[] { machine_dispatch(D(1073741822.5), 0); }, "machine_proc/func(1073741822,...) not supported"},
        {[] { dispatch_machine_op(INT32_MAX, 0); }, "machine_proc/func(2147483647,...) not supported"},
        {[=] { machine_dispatch(D(-0.5), 0); }, small},
        {[=] { machine_dispatch(D(1073741823.0), 0); }, small},
        {[=] { machine_dispatch(D(NAN), 0); }, small},
        {[=] { machine_dispatch(D(-INFINITY), 0); }, small},
        {[] { machine_dispatch(S({1}), 0); }, "the first argument of machine_proc/func must be an integer"},
    });
}

// Rows 39 to 41 are only normalised, not dispatched, so their operations never run here. What is
// checked is that the same numbers the windows column refuses get through once dos is set.
TEST_F(MachineOps, TheDosColumnRefusesOnlyRow65) {
    set_platform(Build::dos);
    for (int32_t op : {39, 40, 41}) EXPECT_EQ(normalise_machine_op(op), op);
    EXPECT_FATAL(normalise_machine_op(65), "machine_proc/func(65,...) not supported");
}

TEST_F(MachineOps, OnlyTheRowsOfTheVectorsAndTheSpareAreErrRows) {
    for (int32_t op = 0; op < MACHINE_OP_COUNT; ++op) {
        bool win32_err = op == 39 || op == 40 || op == 41 || op == 65;
        EXPECT_EQ(machine_op_table[op].win32 == machine_op_form::ERR, win32_err) << op;
        EXPECT_EQ(machine_op_table[op].dos == machine_op_form::ERR, op == 65) << op;
        // A row that is NS in either column needs a text, because the report is built from it. The
        // Ns-row test below makes a std::string of that pointer, which must not be null.
        bool needs_text = machine_op_table[op].win32 == machine_op_form::NS ||
                          machine_op_table[op].dos == machine_op_form::NS;
        if (needs_text) {
            EXPECT_NE(machine_op_table[op].unsupported_text, nullptr) << op;
        }
    }
}

// ---- not supported ---------------------------------------------------------------

TEST_F(MachineOps, EveryNsRowOfQvwReportsItsTextWithTheWindowsWord) {
    // The expected reports are gathered from the table itself, so a row that turns NS is covered
    // without a new case here. Only the count asserted below has to follow.
    std::vector<FatalCase> cases;
    for (int32_t op = 0; op < MACHINE_OP_COUNT; ++op) {
        if (machine_op_table[op].win32 != machine_op_form::NS) continue;
        // The op is captured by value because the lambda runs after the loop has moved on. The
        // nested sequence is no proper argument for these rows, which shows that the refusal comes
        // before the argument is looked at.
        cases.push_back({[op] { machine_dispatch(op, S({1, S({2, 3})})); },
                         std::string(machine_op_table[op].unsupported_text) +
                             " is not supported in Tarvonia for WIN32"});
    }
    // Pinning the count keeps the test from passing with an empty or shortened list, and makes a
    // change of a row's form a deliberate one.
    ASSERT_EQ(cases.size(), 13u);  // 2 3 4 11 18 21 27 28 29 32 33 34 36
    expect_each_fatal(cases);
}

TEST_F(MachineOps, TheNotSupportedReportNamesTheRunningBuild) {
    // The word at the end is chosen when the report is made: the same function says WIN32 here and
    // DOS32 after the switch two lines down.
    EXPECT_FATAL(reject_unsupported("pixel()"), "pixel() is not supported in Tarvonia for WIN32");
    set_platform(Build::dos);
    EXPECT_FATAL(reject_unsupported("open_dll()"), "open_dll() is not supported in Tarvonia for DOS32");
}

TEST_F(MachineOps, QvwDrawsOnPageZeroOnly) {
    // Whether operation 31 is supported depends on its argument: page 0 is accepted and answers 1,
    // page 1 ends in the not-supported report.
    EXPECT_EQ(machine_func(31, 0), "1");
    EXPECT_EQ(machine_func(30, 0), "0");
    EXPECT_FATAL(machine_dispatch(31, 1), "set_active_page is not supported in Tarvonia for WIN32");
}

// ---- small operations ------------------------------------------------------------

TEST_F(MachineOps, TheFixedAnswerIsTheIntegerWordAboveTheIntegerRange) {
    for (Build build : {Build::windows, Build::dos}) {
        set_platform(build);
        // The word 1328755249 lies above MAX_INTEGER_WORD (1073741823) and still classifies as an
        // integer. It carries no count, so it is not dropped. Both builds must give the same word.
        object r = run_shared_machine_op(normalise_machine_op(0), 0);
        EXPECT_TRUE(is_integer(r));
        EXPECT_EQ(r, 1328755249);
        EXPECT_GT(r, MAX_INTEGER_WORD);
    }
}

TEST_F(MachineOps, TheOperationsWithFixedResultsGiveThem) {
    struct Case { int32_t op; object argument; const char* result; };
    const Case cases[] = {
        {53, 0, "2"},                       // platform
        {1, 440, "1"}, {15, 3, "1"}, {24, 1, "1"}, {38, 100, "1"},  // no speaker, mouse, timer
        {42, 1, "1"}, {43, 0, "0"},         // allow_break, check_break
        {50, S({'x'}), "0"},                // no library can be loaded yet
        {56, S({0, S({'v'})}), "-1"},
        {51, S({0, S({'f'}), S({}), 0}), "-1"},
    };
    // The results are compared as shown text, and machine_func has already dropped them, so only
    // the arguments are left to release.
    for (const Case& c : cases) {
        EXPECT_EQ(machine_func(c.op, c.argument), c.result) << c.op;
        drop_reference(c.argument);
    }
    // The switch to dos comes after the loop because the platform row of the table expects the
    // windows answer, 2. Under dos the same operation answers 1.
    set_platform(Build::dos);
    object r = run_shared_machine_op(MOP_PLATFORM, 0);
    EXPECT_EQ(r, 1);
}

TEST_F(MachineOps, CheckBreakStaysZeroAfterAllowBreak) {
    machine_dispatch(42, 0);
    // A double is accepted where an integer is wanted, but a sequence is fatal, as the last line
    // of the test checks.
    machine_dispatch(42, D(1.5));
    EXPECT_EQ(machine_func(43, 0), "0");
    EXPECT_FATAL(machine_dispatch(42, S({})), "an integer was expected, not a sequence");
}

TEST_F(MachineOps, TheSameSeedGivesTheSameRandomNumbers) {
    machine_dispatch(35, 12345);
    // Braced initialisers are evaluated from left to right, so first[] holds the draws in order.
    // Seeding again with 12345.7, truncated to 12345, must restart the generator at the same
    // point. Any other draw between a seed and its three numbers would break the comparison.
    uint32_t first[3] = {next_random(), next_random(), next_random()};
    machine_dispatch(35, D(12345.7));
    for (uint32_t expected : first) EXPECT_EQ(next_random(), expected);
}

TEST_F(MachineOps, InstanceIsTheAddressOfTheProgramImage) {
    object r = machine_dispatch(55, 0);
    // An address above the integer range comes back as a double cell, so the test accepts either
    // kind of atom and drops the result.
    EXPECT_TRUE(is_atom(r));
    EXPECT_GT(atom_value(r), 0.0);
    drop_reference(r);
}

TEST_F(MachineOps, SleepOfNoneOrLessReturnsAtOnce) {
    // INT32_MIN seconds (a double far below the range) would overflow a
    // 32-bit count of milliseconds.
    for (object seconds : {0, -1, D(-0.5), D(-1e10)}) {
        EXPECT_EQ(sleep_seconds(seconds), 1);
        drop_reference(seconds);
    }
    EXPECT_FATAL(sleep_seconds(S({1})), "an integer was expected, not a sequence");
}

// ---- allocate and free ---------------------------------------------------------

TEST_F(MachineOps, AllocateGivesLiveBlocksBelow2GbAndFreeGivesThemBack) {
    object a = machine_dispatch(16, 16);
    uintptr_t address = object_to_address("test", a);
    // A zero address means that nothing was allocated. The assertion stops the test there, before
    // the memset would write through it.
    ASSERT_NE(address, 0u);
    EXPECT_LT(address, uintptr_t{0x80000000});
    EXPECT_TRUE(is_live_allocation(address));
    std::memset(reinterpret_cast<void*>(address), 0x5A, 16);  // the block is usable
    EXPECT_EQ(machine_func(17, a), "1");
    EXPECT_FALSE(is_live_allocation(address));
    // This releases only the atom that carries the address. The block itself went back through
    // operation 17, and dropping the atom would not have freed it.
    drop_reference(a);

    // A request for 0 bytes still gives a nonzero address, which has to be freed like any other.
    object empty = machine_dispatch(16, 0);
    EXPECT_NE(empty, 0);
    machine_dispatch(17, empty);
    drop_reference(empty);
}

TEST_F(MachineOps, AllocateOfANegativeOrImpossibleCountGivesZero) {
    for (object count : {-1, MIN_INTEGER_WORD, D(-3e9), D(2147483647.0)}) {
        // Failure is the integer word 0, not a fatal report, so the caller has to test for it.
        // Being an integer, it needs no drop.
        EXPECT_EQ(machine_dispatch(16, count), 0) << shown(count);
        drop_reference(count);
    }
    EXPECT_FATAL(machine_dispatch(16, S({})), "an integer was expected, not a sequence");
}

TEST_F(MachineOps, FreeRefusesAddressesThatAllocateDidNotGive) {
    object a = machine_dispatch(16, 32);
    uintptr_t address = object_to_address("test", a);
    object inside = address_to_atom(address + 8);
    object foreign = address_to_atom(reinterpret_cast<uintptr_t>(&address));
    // Free answers 1 even for an address it refuses, so its result proves nothing, and the check
    // that the real block is still live is what counts. The bad addresses are one 8 bytes into the
    // block, one on the stack, zero and a negative number.
    for (object bad : {inside, foreign, object{0}, object{-8}}) EXPECT_EQ(machine_dispatch(17, bad), 1);
    EXPECT_TRUE(is_live_allocation(address));
    machine_dispatch(17, a);
    machine_dispatch(17, a);  // a second free of the same block does nothing
    EXPECT_FALSE(is_live_allocation(address));
    // The helper takes exactly five words, so zeros fill the places not needed.
    drop_five_references(a, inside, foreign, 0, 0);
    EXPECT_FATAL(machine_dispatch(17, S({1})), "free: an integer was expected, not a sequence");
}

TEST_F(MachineOps, AddressesConvertWith64Bits) {
    // The value is 2^40 + 8, which needs more than 32 bits. A double holds whole numbers exactly
    // up to 2^53, so the way back must give the same address. The boundary is checked below:
    // 1073741823 stays an integer word and 1073741824 becomes a double.
    const uintptr_t high = uintptr_t{1} << 40 | 8;
    object a = address_to_atom(high);
    ASSERT_TRUE(is_double(a));
    EXPECT_EQ(object_to_address("test", a), high);
    EXPECT_EQ(address_to_atom(MAX_INTEGER_WORD), MAX_INTEGER_WORD);
    object above = address_to_atom(uintptr_t{MAX_INTEGER_WORD} + 1);
    EXPECT_TRUE(is_double(above));
    drop_reference(a);
    drop_reference(above);
}

// ---- copy and fill -------------------------------------------------------------

class MemoryBlock : public MachineOps {
  protected:
    void SetUp() override {
        MachineOps::SetUp();
        refill();
    }
    // Each byte holds its own index, so after a copy the contents show where every byte came from.
    void refill() {
        for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(i);
    }
    object at(int offset) { return address_to_atom(reinterpret_cast<uintptr_t>(bytes + offset)); }
    std::vector<int> contents() { return std::vector<int>(bytes, bytes + 16); }
    uint8_t bytes[16];
};

TEST_F(MemoryBlock, CopyIsCorrectForOverlapsInBothDirections) {
    // The arguments are destination, source and count. Bytes 0 to 7 go to 2 to 9, so a plain
    // forward loop would read byte 2 after overwriting it and repeat 0, 1. The second copy moves
    // down by two, where a backward loop would fail in the same way.
    machine_dispatch(44, S({at(2), at(0), 8}));
    EXPECT_EQ(contents(), (std::vector<int>{0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15}));
    refill();
    machine_dispatch(44, S({at(0), at(2), 8}));
    EXPECT_EQ(contents(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST_F(MemoryBlock, FillStoresTheLowByteCountTimes) {
    // Of 0x141 only the low byte, 0x41, is stored, at offsets 4 to 6. Offsets 3 and 7 keep their
    // values, which shows that the fill stays within its count.
    EXPECT_EQ(machine_func(45, S({at(4), 0x141, 3})), "1");
    EXPECT_EQ(contents(), (std::vector<int>{0, 1, 2, 3, 0x41, 0x41, 0x41, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(fill_memory(at(0), D(255.9), 1), 1);
    EXPECT_EQ(bytes[0], 255);
}

TEST_F(MemoryBlock, ACountOfZeroTouchesNothingEvenAtAddressZero) {
    // Reading or writing address zero would crash the test, so returning 1 shows that the count is
    // honoured before any access.
    EXPECT_EQ(copy_memory(0, 0, 0), 1);
    EXPECT_EQ(fill_memory(0, 1, 0), 1);
}

TEST_F(MemoryBlock, ArgumentsOfTheWrongShapeAreRefusedBeforeTheyAreRead) {
    // In the last three cases the other two elements are zero, so the one sequence among them is
    // the only possible cause of the report.
    expect_each_fatal({
        {[] { machine_dispatch(44, 5); }, "argument to mem_copy must be a sequence of length 3"},
        {[] { machine_dispatch(44, S({1, 2})); }, "argument to mem_copy must be a sequence of length 3"},
        {[] { machine_dispatch(45, S({})); }, "argument to mem_set must be a sequence of length 3"},
        {[] { machine_dispatch(44, S({S({}), 0, 0})); }, "mem_copy: an integer was expected, not a sequence"},
        {[] { machine_dispatch(44, S({0, 0, S({})})); }, "mem_copy: an integer was expected, not a sequence"},
        {[] { machine_dispatch(45, S({0, S({}), 0})); }, "mem_set: an integer was expected, not a sequence"},
    });
}

// ---- floating-point bytes --------------------------------------------------------

TEST_F(MachineOps, AtomsBecomeTheBytesOfIeeeNumbers) {
    struct Case { int32_t op; object x; const char* bytes; };
    // The bytes run from the least significant up: 1.0 is 0x3FF0000000000000 as a double, so 240
    // and 63 come last, and 0x3F800000 as a single, which gives 0, 0, 128, 63.
    const Case cases[] = {
        {46, 1, "{0,0,0,0,0,0,240,63}"},
        {46, D(-2.5), "{0,0,0,0,0,0,4,192}"},
        {48, 1, "{0,0,128,63}"},
        {48, D(0.1), "{205,204,204,61}"},                  // rounded to nearest
        {48, D(3.4028234663852886e38), "{255,255,127,127}"},  // the largest single
        {48, D(1e39), "{0,0,128,127}"},                    // beyond it: infinity
        {48, D(-1e300), "{0,0,128,255}"},
        {48, D(HUGE_VAL), "{0,0,128,127}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(machine_func(c.op, c.x), c.bytes) << shown(c.x);
        drop_reference(c.x);
    }
}

TEST_F(MachineOps, BytesBecomeDoublesAlsoForWholeValues) {
    struct Case { int32_t op; object bytes; double value; };
    const Case cases[] = {
        {47, S({0, 0, 0, 0, 0, 0, 240, 63}), 1.0},
        {47, S({256, 0, 0, 0, 0, D(4294967296.0), D(240.7), 0x13F}), 1.0},  // low 8 bits, doubles truncated
        {49, S({0, 0, 128, 63}), 1.0},
        {49, S({0, 0, 192, 191}), -1.5},
        {49, S({0, 0, D(4294967232.0), -65}), -1.5},  // 0xFFFFFFC0 and -65 end in 192 and 191
    };
    for (const Case& c : cases) {
        object r = machine_dispatch(c.op, c.bytes);
        // The result stays a double cell even for the whole value 1.0 and is not narrowed to an
        // integer word. The assertion comes first because double_value reads the cell.
        ASSERT_TRUE(is_double(r));
        EXPECT_EQ(double_value(r), c.value);
        drop_reference(r);
        drop_reference(c.bytes);
    }
}

TEST_F(MachineOps, FloatConversionsRefuseTheWrongShapes) {
    // A sequence of the wrong length and an argument that is no sequence get different reports:
    // {1, 2, 3} has the "wrong length", while 5 is told which length was expected.
    expect_each_fatal({
        {[] { machine_dispatch(47, S({1, 2, 3})); }, "sequence has wrong length"},
        {[] { machine_dispatch(49, S({1, 2, 3, 4, 5, 6, 7, 8})); }, "sequence has wrong length"},
        {[] { machine_dispatch(47, 5); }, "argument to float64_to_atom must be a sequence of length 8"},
        {[] { machine_dispatch(46, S({1})); }, "in machine_func an atom was expected, not a sequence"},
        {[] { machine_dispatch(48, S({})); }, "in machine_func an atom was expected, not a sequence"},
        {[] { machine_dispatch(49, S({0, 0, S({}), 0})); },
         "float32_to_atom: an integer was expected, not a sequence"},
    });
}

TEST_F(MachineOps, MemoryReadsIntoASequenceOfBytes) {
    const uint8_t bytes[] = {0, 127, 128, 255};
    // Bytes are read as unsigned, so 128 and 255 do not turn negative. A count of zero or less
    // gives the empty sequence without reading the pointer, which may then be null.
    EXPECT_EQ(shown(bytes_to_sequence(bytes, 4)), "{0,127,128,255}");
    EXPECT_EQ(shown(bytes_to_sequence(bytes, 0)), "{}");
    EXPECT_EQ(shown(bytes_to_sequence(nullptr, -3)), "{}");
}

}  // namespace
