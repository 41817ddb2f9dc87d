// qv's DOS machine services over the emulated PC, with the timer on a clock
// of the test's own: the timer chips' interrupts and their end, tick_rate's
// divisors, ticks, chaining and time() across rate changes, the tick count
// that never overflows, the mouse driver's events and the record's hand-over,
// the exit's clean-up, the table of low blocks, the DOS services with buffers
// at the end of low memory, and the short names with and without the
// long-name services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "dos/dos_exit.h"
#include "dos/dos_low_memory.h"
#include "dos/dos_mouse.h"
#include "dos/dos_screen_ops.h"
#include "dos/dos_short_names.h"
#include "dos/dos_timer.h"
#include "dos/pc_adapter.h"
#include "dos/pc_extender.h"
#include "dos/pc_memory.h"
#include "dos/pc_mouse.h"
#include "dos/pc_real_mode.h"
#include "dos/pc_timer.h"
#include "dos/pc_vectors.h"
#include "runtime/platform.h"
#include "runtime/screen.h"
#include "runtime/system_services.h"
#include "tests/support/file_text.h"
#include "tests/unit/runtime/print_test_support.h"
#include "tests/unit/runtime/scratch_dir_fixture.h"

namespace {

using print_test::D;
using print_test::S;
using print_test::shown_and_dropped;

constexpr uint64_t SECOND = 1000000000ULL;

// The timer's time in nanoseconds, which moves only when a test moves it. It is a global because
// timer_clock_ns is a plain function pointer and can carry no state of its own. A step forward
// raises nothing by itself: the interrupts that came due are raised when something delivers them.
uint64_t fake_now = 0;
uint64_t fake_clock() { return fake_now; }

// The interrupts of `ns` nanoseconds at a divisor, as the chip counts them.
uint64_t interrupts_in(uint64_t ns, uint32_t divisor) {
    // Rounded down, because a count still under way has raised no interrupt yet. Three seconds at
    // divisor 11932 come to 299.995 counts, so 299 interrupts and not 300.
    return static_cast<uint64_t>(std::floor(static_cast<double>(ns) * PIT_INPUT_HZ / 1e9 / divisor));
}

// Runs each test as the DOS build on the fake clock with its output captured. The platform, the
// clock and the captures belong to the whole process, so TearDown has to put them back for the
// tests that follow.
class DosMachineTest : public QuietScratchDirTest {
protected:
    void SetUp() override {
        QuietScratchDirTest::SetUp();
        set_platform(Build::dos);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        capturing_ = true;
        // Set before the timer gets the fake clock, so that its first reading is already the start
        // time and not what an earlier test left.
        fake_now = 5 * SECOND;
        timer_clock_ns = fake_clock;
        // The platform has to be the DOS one by now, since the console and screen set-up follow
        // it.
        init_console_state();
        init_screen_size();
    }
    void TearDown() override {
        // A test may have ended the capture already; the flag turns this second call into nothing.
        stop_capture();
        timer_clock_ns = real_clock_;
        set_platform(Build::windows);
        QuietScratchDirTest::TearDown();
    }
    // Ends both captures at most once. Tests that run a child process call it first, so that the
    // child's standard error is not taken by the capture here.
    void stop_capture() {
        if (capturing_) {
            ::testing::internal::GetCapturedStderr();
            ::testing::internal::GetCapturedStdout();
        }
        capturing_ = false;
    }
    // Loads the timer chip as a program would: the control word, then the low byte, then the high
    // byte. The order matters, as both halves go through the same port. 11932 is sent as 0x9C and
    // 0x2E; 65536 would be sent as two zero bytes.
    static void program_divisor(uint32_t divisor) {
        port_out(PIT_CONTROL_PORT, 0x34);
        port_out(PIT_CHANNEL0_PORT, static_cast<uint8_t>(divisor));
        port_out(PIT_CHANNEL0_PORT, static_cast<uint8_t>(divisor >> 8));
    }

private:
    bool capturing_ = false;
    // Initialised when the fixture is constructed, which is before SetUp puts fake_clock in place,
    // so it holds the real clock.
    uint64_t (*real_clock_)() = timer_clock_ns;
};

// ---- the timer chips ------------------------------------------------------------------------

TEST_F(DosMachineTest, TheTimerRaisesItsInterruptsAtTheProgrammedRateForTheBiosClock) {
    fake_now += 10 * SECOND;
    deliver_timer_interrupts();
    EXPECT_EQ(bios_clock_ticks(), interrupts_in(10 * SECOND, 65536));  // 182

    program_divisor(11932);
    EXPECT_EQ(timer_divisor_in_use(), 11932u);
    fake_now += 3 * SECOND;
    deliver_timer_interrupts();
    // The BIOS clock counts interrupts, not seconds, so at the faster rate it gains 299 in three
    // seconds where it would have gained 54.
    EXPECT_EQ(bios_clock_ticks(), 182 + interrupts_in(3 * SECOND, 11932));
    EXPECT_FALSE(timer_interrupt_in_service());

    program_divisor(0);  // a count of 0 counts 65536
    EXPECT_EQ(timer_divisor_in_use(), 65536u);
}

// Loading a two-byte count is not atomic. Between the control word and the last byte the timer
// stands still, and the time that passes there is never made up.
TEST_F(DosMachineTest, AControlWordStopsTheCountUntilItIsLoaded) {
    uint64_t before = bios_clock_ticks();
    port_out(PIT_CONTROL_PORT, 0x34);
    port_out(PIT_CHANNEL0_PORT, 0x9C);  // the low byte only
    fake_now += 5 * SECOND;
    deliver_timer_interrupts();
    EXPECT_EQ(bios_clock_ticks(), before);
    port_out(PIT_CHANNEL0_PORT, 0x2E);  // 0x2E9C = 11932
    EXPECT_EQ(timer_divisor_in_use(), 11932u);
    fake_now += SECOND;
    deliver_timer_interrupts();
    // One second holds 99.998 counts of 11932, so 99 interrupts. The five seconds before the high
    // byte add nothing.
    EXPECT_EQ(bios_clock_ticks(), before + 99);

    port_out(PIT_CONTROL_PORT, 0x14);  // low byte only
    port_out(PIT_CHANNEL0_PORT, 200);
    EXPECT_EQ(timer_divisor_in_use(), 200u);
    port_out(PIT_CONTROL_PORT, 0x00);  // a latch leaves the count as it is
    EXPECT_EQ(timer_divisor_in_use(), 200u);
}

// Stands in for a program's handler that forgets to end its interrupt. It counts calls, not
// interrupts, because one call may stand for a whole run of them.
int runs_not_ended = 0;
void handler_that_never_ends(const routine_call&) { ++runs_not_ended; }

TEST_F(DosMachineTest, AnInterruptNotEndedKeepsTheTimerInServiceAndLaterOnesAreLost) {
    const pm_address at{0x0077, 0x100};
    place_routine(at, handler_that_never_ends);
    // Nothing is due at this point, so the change of vector delivers no interrupt to the old
    // handler.
    set_pm_vector(TIMER_VECTOR, at);
    runs_not_ended = 0;
    fake_now += SECOND;
    deliver_timer_interrupts();
    EXPECT_EQ(runs_not_ended, 1);  // the run of 18 interrupts
    EXPECT_TRUE(timer_interrupt_in_service());
    uint64_t seen = bios_clock_ticks();
    // The BIOS handler is back, but the unfinished interrupt still blocks the timer: the 182
    // interrupts of the next ten seconds are dropped, not queued.
    set_pm_vector(TIMER_VECTOR, default_vector(TIMER_VECTOR));
    fake_now += 10 * SECOND;
    deliver_timer_interrupts();
    EXPECT_EQ(bios_clock_ticks(), seen);
    // The count is well above the 18 interrupts of the run, so none of them can remain in service.
    // From here only new interrupts are counted; the lost ones do not come back.
    end_timer_interrupts(1000);  // the end the handler never sent
    fake_now += 10 * SECOND;
    deliver_timer_interrupts();
    EXPECT_EQ(bios_clock_ticks(), seen + interrupts_in(10 * SECOND, 65536));
}

// An interrupt whose vector leads nowhere must still be ended. If it stayed in service, all later
// ones would be lost, as they are after a handler that never ends its own.
TEST_F(DosMachineTest, AVectorThatNamesNoCodeRunsNothingAndTheTimerGoesOn) {
    set_pm_vector(TIMER_VECTOR, {0x1234, 0x5678});
    fake_now += SECOND;
    deliver_timer_interrupts();
    EXPECT_FALSE(timer_interrupt_in_service());
    EXPECT_EQ(bios_clock_ticks(), 0u);
    // qv's handler passing ticks on to a handler that is no code of the machine
    set_pm_vector(TIMER_VECTOR, default_vector(TIMER_VECTOR));
    set_pm_vector(TIMER_VECTOR, {0x1234, 0x5678});
    tick_rate_dos(100);
    EXPECT_EQ(saved_timer_vector, (pm_address{0x1234, 0x5678}));
    fake_now += 2 * SECOND;
    deliver_timer_interrupts();
    // The handler's own count goes on, 199 ticks in two seconds, although the address it passes
    // ticks on to runs nothing.
    EXPECT_EQ(static_cast<uint64_t>(tick_count), interrupts_in(2 * SECOND, 11932));
    EXPECT_FALSE(timer_interrupt_in_service());
    // The saved vector is put back as it was found, even though it names no code.
    tick_rate_dos(0);
    EXPECT_EQ(get_pm_vector(TIMER_VECTOR), (pm_address{0x1234, 0x5678}));
}

// Interrupts that came due under the old vector belong to the old handler. Without the delivery
// before the change, the 36 of these two seconds would go to an address with no code and the BIOS
// clock would miss them.
TEST_F(DosMachineTest, ChangingTheTimerVectorFirstDeliversWhatCameDue) {
    fake_now += 2 * SECOND;
    set_pm_vector(TIMER_VECTOR, {0x1234, 0x5678});
    EXPECT_EQ(bios_clock_ticks(), interrupts_in(2 * SECOND, 65536));
    EXPECT_FALSE(timer_interrupt_in_service());
    EXPECT_EQ(get_pm_vector(TIMER_VECTOR), (pm_address{0x1234, 0x5678}));
    reset_vectors();
    for (int n : {0, 8, 0x21, 255}) EXPECT_EQ(get_pm_vector(static_cast<uint8_t>(n)), default_vector(static_cast<uint8_t>(n)));
}

// ---- tick_rate ---------------------------------------------------------------------------

TEST_F(DosMachineTest, ARateGivesItsDivisorAndTheRateObtained) {
    struct Case {
        double rate;
        int32_t divisor;
    };
    // The divisor is 1193181.667 over the rate, rounded to a whole number: 100 gives 11931.8 and
    // so 11932, 1000 gives 1193.18 and so 1193. The rate in use is then worked out again from the
    // divisor, so asking for 100 gives about 99.998. 18.2999999999999999 is the same double as
    // 18.3, the lowest rate taken.
    const Case cases[] = {{100, 11932}, {18.3, 65201}, {1193181.667, 1}, {1193181.6670000001, 1}, {1000, 1193},
                          {18.2999999999999999, 65201}, {596590.8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // A fractional rate is a counted object, which the test owns and drops after the call.
        object rate = D(c.rate);
        EXPECT_EQ(shown_and_dropped(tick_rate_dos(rate)), "1");
        drop_reference(rate);
        EXPECT_EQ(timer_divisor, c.divisor);
        EXPECT_DOUBLE_EQ(current_tick_rate, 1193181.667 / c.divisor);
        EXPECT_EQ(timer_divisor_in_use(), static_cast<uint32_t>(c.divisor));
        EXPECT_EQ(get_pm_vector(TIMER_VECTOR), TIMER_HANDLER_ADDRESS);
        EXPECT_EQ(saved_timer_vector, default_vector(TIMER_VECTOR));  // the first, never qv's own
    }
    // Rate 0 undoes all three parts: the rate, the chip's divisor and the vector.
    tick_rate_dos(0);
    EXPECT_EQ(current_tick_rate, 0.0);
    EXPECT_EQ(timer_divisor_in_use(), 65536u);
    EXPECT_EQ(get_pm_vector(TIMER_VECTOR), default_vector(TIMER_VECTOR));
}

// The limits are on the rate, not on the divisor: 18.29 would give 65237, which fits in 16 bits,
// and is refused all the same. NaN is in the list because it compares false with any limit, so a
// plain range test could let it through.
TEST_F(DosMachineTest, RatesOutsideTheRangeAreFatal) {
    stop_capture();
    for (double r : {18.2, 18.29, 1193182.0, -100.0, 1e300, std::numeric_limits<double>::quiet_NaN(),
                     -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(r);
        EXPECT_FATAL(tick_rate_dos(D(r)), "bad argument to tick_rate()");
    }
    EXPECT_FATAL(tick_rate_dos(S({})), "bad argument to tick_rate()");
    // A sequence is refused even when its one element would be a good rate.
    EXPECT_FATAL(tick_rate_dos(S({100})), "bad argument to tick_rate()");
}

// With no rate raised there is no vector to put back. Restoring the saved one here would install
// address 0:0 as the timer's handler.
TEST_F(DosMachineTest, RateZeroWithoutARaisedRateDoesNothing) {
    tick_rate_dos(0);
    EXPECT_EQ(current_tick_rate, 0.0);
    EXPECT_EQ(clock_base, 0.0);
    EXPECT_EQ(get_pm_vector(TIMER_VECTOR), default_vector(TIMER_VECTOR));
    EXPECT_EQ(saved_timer_vector, (pm_address{0, 0}));
}

TEST_F(DosMachineTest, TheHandlerCountsTicksAndPassesAbout18PerSecondOn) {
    tick_rate_dos(100);
    uint64_t bios_before = bios_clock_ticks();
    fake_now += 10 * SECOND;
    deliver_timer_interrupts();
    uint64_t ticks = interrupts_in(10 * SECOND, 11932);
    EXPECT_EQ(static_cast<uint64_t>(tick_count), ticks);
    // Each tick adds the divisor to an accumulator, and each full 65536 passes one tick on to the
    // old handler. Ten seconds give 999 ticks, and 999 * 11932 = 11920068 = 181 * 65536 + 58052,
    // so 181 are passed on and 58052 stays for the next tick.
    EXPECT_EQ(bios_clock_ticks() - bios_before, ticks * 11932 / 65536);
    EXPECT_EQ(static_cast<uint64_t>(divisor_accumulator), ticks * 11932 % 65536);
    EXPECT_FALSE(timer_interrupt_in_service());
}

// The handler's first argument field is the number of interrupts in the run. Handling 500 at once
// has to leave the same tick count, remainder and passed-on ticks as 500 calls with 1.
TEST_F(DosMachineTest, ARunOfInterruptsCountsAsManySingleOnes) {
    tick_rate_dos(1000);
    set_pm_vector(TIMER_VECTOR, default_vector(TIMER_VECTOR));  // nothing more arrives for the handler
    const int32_t start_count = tick_count;
    uint64_t bios_start = bios_clock_ticks();
    for (int i = 0; i < 500; ++i) timer_tick_handler_dos({1, 0, 0, 0, 0});
    const int32_t count = tick_count, accumulator = divisor_accumulator;
    const uint64_t passed_on = bios_clock_ticks() - bios_start;
    // 500 * 1193 = 596500, which holds 65536 nine times and leaves 6676 in the accumulator.
    EXPECT_EQ(passed_on, 500u * 1193 / 65536);

    tick_count = start_count;
    // Both passes must start from an empty accumulator, or the carry could fall differently.
    divisor_accumulator = 0;
    bios_start = bios_clock_ticks();
    timer_tick_handler_dos({500, 0, 0, 0, 0});
    EXPECT_EQ(tick_count, count);
    EXPECT_EQ(divisor_accumulator, accumulator);
    EXPECT_EQ(bios_clock_ticks() - bios_start, passed_on);
}

TEST_F(DosMachineTest, TimeGoesOnWithoutAJumpAcrossRateChanges) {
    double before = elapsed_time();
    tick_rate_dos(100);
    // Raising the rate takes the time reached so far as the base, and ticks are added to it from
    // there. The tolerance covers the processor time that passes between the two readings.
    EXPECT_NEAR(tick_base, before, 0.05);
    before = tick_base;
    EXPECT_DOUBLE_EQ(elapsed_time(), before);  // no tick yet
    fake_now += 2500 * SECOND / 1000;
    const double rate = 1193181.667 / 11932;
    // Only whole ticks count, so time() may lag by up to one tick: 2.5 seconds hold 249 ticks,
    // about 2.49 seconds. No delivery is asked for here; elapsed_time() sees the interrupts that
    // are due by itself.
    EXPECT_NEAR(elapsed_time(), before + 2.5, 1 / rate);
    EXPECT_DOUBLE_EQ(elapsed_time(), before + interrupts_in(2500 * SECOND / 1000, 11932) / rate);

    double at_change = elapsed_time();
    tick_rate_dos(1000);
    // The ticks so far are turned into seconds at the old rate before the new one applies.
    // Otherwise 249 ticks would be read as a quarter of a second.
    EXPECT_DOUBLE_EQ(elapsed_time(), at_change);
    fake_now += SECOND;
    EXPECT_NEAR(elapsed_time(), at_change + 1, 0.002);

    double at_end = elapsed_time();
    tick_rate_dos(0);
    double after = elapsed_time();  // the processor clock again, moved on to where time() was
    EXPECT_GE(after, at_end);
    EXPECT_LT(after - at_end, 0.05);
}

// The count is a signed 32-bit number, which at one tick per clock cycle would run over in about
// half an hour. It is moved into the base in time, so time() goes on without a step.
TEST_F(DosMachineTest, TheTickCountMovesIntoTheBaseBeforeItWouldOverflow) {
    tick_rate_dos(1193181.667);  // a tick per clock cycle
    tick_count = std::numeric_limits<int32_t>::max() - 5;
    double before = elapsed_time();
    // This is 8380 nanoseconds, in which 9 ticks come due. Starting 5 below the maximum, they
    // would pass it.
    fake_now += 10 * SECOND / 1193181;  // about ten ticks
    uint64_t due = interrupts_in(10 * SECOND / 1193181, 1);
    double after = elapsed_time();
    // A small count that is not negative shows that the old ticks went into the base and only the
    // new ones are left.
    EXPECT_GE(tick_count, 0);
    EXPECT_LT(tick_count, 20);
    EXPECT_NEAR(after - before, due / 1193181.667, 1e-9);
    // Without a rate the handler's count only wraps.
    current_tick_rate = 0;
    tick_count = std::numeric_limits<int32_t>::max();
    timer_tick_handler_dos({3, 0, 0, 0, 0});
    // The step past the maximum lands on the minimum, and the other two ticks take it to the
    // minimum plus 2.
    EXPECT_EQ(tick_count, std::numeric_limits<int32_t>::min() + 2);
}

// ---- the mouse -------------------------------------------------------------------------------

TEST_F(DosMachineTest, AReadStartsTheMouseAndGivesEachEventOnce) {
    EXPECT_EQ(mouse_first_use, 1);
    EXPECT_EQ(shown_and_dropped(read_mouse_event()), "-1");
    EXPECT_EQ(mouse_first_use, 0);
    EXPECT_TRUE(mouse_pointer_shown());
    mouse_hardware_event(MOUSE_LEFT_DOWN, 1, 120, 64);
    EXPECT_EQ(mouse_event.state, NEW_EVENT);
    EXPECT_EQ(shown_and_dropped(read_mouse_event()), "{2,120,64}");
    EXPECT_EQ(mouse_event.state, NO_EVENT);
    EXPECT_EQ(shown_and_dropped(read_mouse_event()), "-1");
    // A newer event replaces one not read.
    mouse_hardware_event(MOUSE_MOVED, 0, 1, 2);
    mouse_hardware_event(MOUSE_MOVED | MOUSE_RIGHT_UP, 0, 3, 4);
    EXPECT_EQ(shown_and_dropped(read_mouse_event()), "{17,3,4}");
}

// The READING state keeps the handler off the record while the program copies it. An event that
// arrives then is dropped, since writing it could mix its fields with those of the event being
// read.
TEST_F(DosMachineTest, TheHandlerRecordsNothingWhileTheProgramReads) {
    read_mouse_event();
    mouse_event.state = READING;
    mouse_hardware_event(MOUSE_LEFT_DOWN, 1, 5, 6);
    EXPECT_EQ(mouse_event.state, READING);
    EXPECT_EQ(mouse_event.x, 0);
    mouse_event.state = NO_EVENT;
}

TEST_F(DosMachineTest, TheEventMaskChoosesTheEventsAndStartsTheMouseWithoutAHandler) {
    EXPECT_EQ(shown_and_dropped(set_mouse_events_dos(0)), "1");
    EXPECT_EQ(mouse_first_use, 0);
    mouse_hardware_event(MOUSE_LEFT_DOWN, 1, 5, 6);
    EXPECT_EQ(mouse_event.state, NO_EVENT);
    // Bit 16 lies outside the mask the driver takes, so it is cut off and only the left button's
    // bit remains.
    set_mouse_events_dos(MOUSE_LEFT_DOWN | 0x10000);  // the low 16 bits
    mouse_hardware_event(MOUSE_MOVED, 0, 7, 8);
    EXPECT_EQ(mouse_event.state, NO_EVENT);
    mouse_hardware_event(MOUSE_LEFT_DOWN | MOUSE_MOVED, 1, 9, 10);
    // The mask decides whether an event is recorded, not what it reports: the movement flag comes
    // along although only the left button was chosen.
    EXPECT_EQ(shown_and_dropped(read_mouse_event()), "{3,9,10}");

    show_mouse_pointer_dos(0);
    EXPECT_FALSE(mouse_pointer_shown());
    show_mouse_pointer_dos(1);
    EXPECT_TRUE(mouse_pointer_shown());
    show_mouse_pointer_dos(1);
    // One hide is enough after two shows in a row; the program's shows do not add up.
    show_mouse_pointer_dos(0);
    EXPECT_FALSE(mouse_pointer_shown());
}

TEST_F(DosMachineTest, WithoutADriverTheMouseStartsAndReadsGiveMinusOne) {
    reset_mouse_driver(false);
    EXPECT_EQ(shown_and_dropped(read_mouse_event()), "-1");
    // The start counts as done even when no driver answers, so later reads do not try it again.
    EXPECT_EQ(mouse_first_use, 0);
    mouse_hardware_event(MOUSE_LEFT_DOWN, 1, 5, 6);
    EXPECT_EQ(shown_and_dropped(read_mouse_event()), "-1");
    EXPECT_EQ(mouse_reset_dos(), 0);
    reset_mouse_driver(true);
    EXPECT_EQ(mouse_reset_dos(), 1);
}

// ---- the exit ---------------------------------------------------------------------------------

TEST_F(DosMachineTest, AnExitAfterNoMouseOrTimerUseTouchesNeither) {
    fake_now += SECOND;
    clean_up_dos_at_exit();
    EXPECT_EQ(mouse_driver_calls(), 0);
    EXPECT_EQ(saved_timer_vector, (pm_address{0, 0}));
    EXPECT_EQ(get_pm_vector(TIMER_VECTOR), default_vector(TIMER_VECTOR));
}

TEST_F(DosMachineTest, TheExitPutsTheTimerMouseAndPagesBack) {
    tick_rate_dos(100);
    read_mouse_event();
    adapter_set_active_page(1);
    adapter_set_visual_page(2);
    // Taken after the read, so that the calls which started the mouse do not count towards the
    // single one expected from the exit.
    int32_t calls = mouse_driver_calls();
    clean_up_dos_at_exit();
    EXPECT_EQ(current_tick_rate, 0.0);
    EXPECT_EQ(timer_divisor_in_use(), 65536u);
    EXPECT_EQ(get_pm_vector(TIMER_VECTOR), default_vector(TIMER_VECTOR));
    EXPECT_EQ(mouse_driver_calls(), calls + 1);  // the reset
    EXPECT_FALSE(mouse_pointer_shown());
    EXPECT_EQ(adapter_active_page(), 0);
    EXPECT_EQ(adapter_visual_page(), 0);
}

TEST_F(DosMachineTest, TheExitPathEndsWithTheStatus) {
    stop_capture();
    EXPECT_EXIT(
        {
            print_test::quiet_child();
            tick_rate_dos(100);
            exit_program(259);
        },
        ::testing::ExitedWithCode(3), "");
}

// ---- low memory ---------------------------------------------------------------------------------

TEST_F(DosMachineTest, TheLowBlockTableReusesFreePairsFirstAndDoublesItsRoom) {
    for (uint16_t s = 1; s <= 10; ++s) record_low_block(s, static_cast<uint16_t>(100 + s));
    EXPECT_EQ(low_block_room, 10);
    record_low_block(11, 111);
    EXPECT_EQ(low_block_room, 20);
    EXPECT_EQ(take_low_block(4), 104);
    EXPECT_EQ(take_low_block(4), -1);
    EXPECT_EQ(take_low_block(99), -1);
    record_low_block(50, 150);
    EXPECT_EQ(low_memory_table[3].segment, 50);
    // The new pair went into the slot that segment 4 left, so the number of slots in use has not
    // grown.
    EXPECT_EQ(low_block_count, 11);
    // Ten more pairs make 21, one more than the room of 20, which doubles it again.
    for (uint16_t s = 12; s <= 21; ++s) record_low_block(s, s);
    EXPECT_EQ(low_block_room, 40);
    EXPECT_EQ(take_low_block(21), 21);
}

TEST_F(DosMachineTest, AllocateLowAsksForItsParagraphsAndRefusesWhatNoBlockHolds) {
    uint32_t free_at_start = largest_conventional_run();
    struct Case {
        double count;
        uint32_t paragraphs;  // 0: refused
    };
    // The count loses its fraction, is divided by 16 and gets two paragraphs on top: 100 gives 6 +
    // 2 = 8, 16 gives 1 + 2 = 3. -0.5 is refused, so the sign is tested before the fraction goes.
    // 0xFFFFF would ask for 65537 paragraphs, more than a 16-bit count can name.
    const Case cases[] = {{1, 2}, {100, 8}, {0, 2}, {15.9, 2}, {16, 3}, {-1, 0}, {-0.5, 0},
                          {0x100000, 0}, {0xFFFFF, 0}, {1e300, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        uint32_t before = largest_conventional_run();
        object n = D(c.count);
        object a = allocate_low_dos(n);
        drop_reference(n);
        if (c.paragraphs == 0) {
            EXPECT_EQ(a, 0);
            continue;
        }
        EXPECT_EQ(before - largest_conventional_run(), c.paragraphs);
        uint32_t start, size;
        // The address handed out must be the block's own start, because free_low_dos() gets
        // nothing else to find the block by.
        ASSERT_TRUE(conventional_block_holding(static_cast<uint32_t>(a), &start, &size));
        EXPECT_EQ(start, static_cast<uint32_t>(a));
        EXPECT_EQ(size, c.paragraphs * 16);
        free_low_dos(a);
    }
    EXPECT_EQ(largest_conventional_run(), free_at_start);
    EXPECT_EQ(allocate_low_dos(static_cast<object>(free_at_start * 16)), 0);  // two paragraphs too many
    // Less two paragraphs' worth of bytes, the request with its two extra paragraphs is exactly
    // the free run, and takes all of it.
    EXPECT_NE(allocate_low_dos(static_cast<object>(free_at_start * 16 - 32)), 0);
    EXPECT_EQ(largest_conventional_run(), 0u);
}

// ---- DOS and short names ------------------------------------------------------------------------

real_mode_registers dos_call(uint16_t ax, uint16_t cx, uint16_t ds, uint32_t si, uint16_t es, uint32_t di) {
    real_mode_registers regs{};
    regs.eax = ax;
    regs.ecx = cx;
    regs.ds = ds;
    regs.esi = si;
    regs.edx = si;
    regs.es = es;
    regs.edi = di;
    simulate_real_mode_interrupt(DOS_INTERRUPT, &regs);
    return regs;
}

TEST_F(DosMachineTest, TextsAndBuffersAtTheEndOfLowMemoryAreRefused) {
    write_file(dir + "/x", "x");  // the file whose short name is asked for
    const uint32_t end = PC_MEMORY_SIZE + PC_HIGH_MEMORY_AREA;  // FFFF:FFF0 is its last byte but 15
    // Fills the last 16 bytes without a NUL, so a search for the text's end would run out of the
    // memory.
    std::memset(pc_memory() + end - 16, 'x', 16);
    real_mode_registers r = dos_call(DOS_LONG_NAME_PATH, 1, 0xFFFF, 0xFFF0, 0x2000, 0);
    EXPECT_TRUE(r.flags & CARRY_FLAG);
    std::memcpy(pc_memory() + 0x20000, "x", 2);
    r = dos_call(DOS_LONG_NAME_PATH, 1, 0x2000, 0, 0xFFFF, 0xFFFF);  // the answer's NUL would pass the end
    EXPECT_TRUE(r.flags & CARRY_FLAG);
    // One byte lower, the letter and its NUL take exactly the last two bytes.
    r = dos_call(DOS_LONG_NAME_PATH, 1, 0x2000, 0, 0xFFFF, 0xFFFE);
    EXPECT_FALSE(r.flags & CARRY_FLAG);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pc_memory() + end - 2)), "x");
}

TEST_F(DosMachineTest, WithoutTheLongNameServicesNamesStayAsTheyAre) {
    reset_real_mode_services(false);
    reset_short_names();
    write_file(dir + "/long name.txt", "x");
    std::memcpy(pc_memory() + 0x20000, "C:\\", 4);
    EXPECT_TRUE(dos_call(DOS_GET_VOLUME_INFORMATION, 300, 0x2000, 0, 0x3000, 0).flags & CARRY_FLAG);
    const char* name = "long name.txt";
    // Compares pointers, not text: an unchanged name is the caller's own string, not a copy.
    EXPECT_EQ(long_to_short_name(name), name);
    // 0 means the services were found missing, which is final; 1 means they work, and -1 that the
    // question is still open.
    EXPECT_EQ(long_names_state, 0);
    reset_real_mode_services(true);
    EXPECT_EQ(long_to_short_name(name), name);  // once found missing, never asked again
}

TEST_F(DosMachineTest, WithTheServicesAnExistingFileGetsItsShortNameInTheAnswerBuffer) {
    reset_short_names();
    write_file(dir + "/long name.txt", "x");
    const char* name = "long name.txt";
    const char* answer = long_to_short_name(name);
    EXPECT_EQ(long_names_state, 1);
    EXPECT_NE(answer, name);
    // The short name reads the same as the long one here, so only the different pointer shows that
    // the service answered.
    EXPECT_STREQ(answer, name);
    EXPECT_GE(reinterpret_cast<const uint8_t*>(answer), pc_memory());
    EXPECT_LT(reinterpret_cast<const uint8_t*>(answer), pc_memory() + 0xA0000);
    const char* missing = "not made yet.txt";
    EXPECT_EQ(long_to_short_name(missing), missing);
    // As long as the buffer in bytes, so there is no room left for the NUL.
    std::string too_long(SHORT_NAME_BUFFER_PARAGRAPHS * 16, 'a');
    EXPECT_EQ(long_to_short_name(too_long.c_str()), too_long.c_str());
}

TEST_F(DosMachineTest, WithoutConventionalMemoryForTheBuffersNamesStayAndTheBuffersAreAskedForAgain) {
    reset_extender();
    reset_short_names();
    write_file(dir + "/long name.txt", "x");
    uint16_t segment, selector;
    // The 100 paragraphs left are enough for the first buffer but not for everything that is
    // needed.
    ASSERT_TRUE(allocate_conventional(largest_conventional_run() - 100, &segment, &selector));
    const char* name = "long name.txt";
    EXPECT_EQ(long_to_short_name(name), name);
    // Lack of memory may pass, so the state stays open instead of becoming 0, and the next name
    // tries again.
    EXPECT_EQ(long_names_state, -1);
    EXPECT_EQ(largest_conventional_run(), 100u);  // the first buffer given back
    free_conventional(selector);
    EXPECT_NE(long_to_short_name(name), name);
    EXPECT_EQ(long_names_state, 1);
}

// ---- use_vesa ----------------------------------------------------------------------------------

TEST_F(DosMachineTest, UseVesaZeroGoesBackToTheChoiceFoundAtStart) {
    uint16_t at_start = adapter_super_vga_choice();
    object big = D(0x12345);
    use_vesa_dos(big);
    drop_reference(big);
    // The choice is a 16-bit value, so 0x12345 keeps only its low half.
    EXPECT_EQ(adapter_super_vga_choice(), 0x2345);
    use_vesa_dos(1);
    EXPECT_EQ(adapter_super_vga_choice(), 1);
    use_vesa_dos(0);
    EXPECT_EQ(adapter_super_vga_choice(), at_start);
}

}  // namespace
