// The run-time library's fatal report, its crash routines and the exit paths.
// Every case ends the process, so each runs in a death-test child whose output
// goes to a file in a scratch directory.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <new>

#include "runtime/debug_log.h"
#include "runtime/fatal.h"
#include "runtime/host/signals.h"
#include "runtime/platform.h"
#include "runtime/routine_registry.h"
#include "runtime/startup.h"
#include "tests/unit/runtime/child_process.h"

namespace {

// The screen report has a newline before it and a blank line after it, while the crash file has
// neither. Screen output is therefore searched for its text, and the file is compared as a whole.
constexpr const char* STANDARD_REPORT = "\nFatal run-time error:\nrepetition count must not be negative\n\n";
constexpr const char* CRASH_FILE_TEXT = "Fatal run-time error:\nrepetition count must not be negative\n";
constexpr const char* PAUSE = "\n\nPress Enter...\n";

// Crash routines of a test table. Each leaves a mark in "calls".
void mark(const char* what) {
    // Appending keeps the marks in the order in which the routines ran, and closing the file at
    // once saves each mark even if the process ends abruptly afterwards. The name is relative, so
    // the child has to run inside the scratch directory where the tests look for it.
    FILE* f = std::fopen("calls", "a");
    std::fputs(what, f);
    std::fclose(f);
}
// A result of 0 lets the next older crash routine run.
object crash_zero() { mark("zero "); return 0; }
// Zero as a double must count as zero too, although its object word is not 0.
object crash_zero_double() { mark("zerod "); return box_double(0.0); }
// A non-zero result ends the chain: no older routine runs after this one.
object crash_stop() { mark("stop "); return 5; }
// A sequence is not zero, so it ends the chain as well, whatever it holds.
object crash_sequence() { mark("seq "); return sequence_from_text("x"); }
// A procedure gives no result at all, and the chain has to go on after it.
void crash_procedure() { mark("proc "); }
// This one must never be called from the chain, which has no argument to give it. A "param " mark
// in the file would show that it was.
object crash_with_parameter(object) { mark("param "); return 1; }
// There is no return because the second fatal error ends the process here.
object crash_fails() {
    mark("fails ");
    fatal_runtime_error("inside a crash routine");
}

// The row number is the routine id that the tests pass to add_crash_routine: id 2 is crash_stop,
// id 6 is crash_fails. Moving a row changes what those tests run. The last number is 1 just for
// the routine that takes a parameter, and the end row closes the table.
const compiled_routine_row CRASH_ROUTINES[] = {
    {"crash_zero", routine_code(crash_zero), 1, 14, 0},                  // 0
    {"crash_zero_double", routine_code(crash_zero_double), 2, 14, 0},    // 1
    {"crash_stop", routine_code(crash_stop), 3, 14, 0},                  // 2
    {"crash_sequence", routine_code(crash_sequence), 4, 14, 0},          // 3
    {"crash_procedure", routine_code(crash_procedure), 5, 14, 0},        // 4
    {"crash_with_parameter", routine_code(crash_with_parameter), 6, 14, 1},  // 5
    {"crash_fails", routine_code(crash_fails), 7, 14, 0},                // 6
    END_ROUTINE_ROW,
};

// Every test gets a new directory, so marks and crash files of one test cannot reach another.
// Children started within the same test share it, and a test with several children has to take
// leftovers into account.
class FatalPath : public ::testing::Test {
  protected:
    void SetUp() override { dir = make_scratch_dir(); }
    std::string out() const { return read_file(dir + "/out"); }
    std::string file(const char* name) const { return read_file(dir + "/" + name); }
    // Needed to tell a file that was never made from one that is empty.
    bool has(const char* name) const { return file_exists(dir + "/" + name); }
    std::string dir;
};

// The child's start: the crash file name of start-up and the test's routines.
// What init_runtime does for the fatal path: the crash file, the routine
// table and the machine-exception handler.
void start_child() {
    // The name is relative and so lands in the child's scratch directory, beside "calls".
    set_crash_file_name("qv.err");
    set_compiled_routine_tables(CRASH_ROUTINES, nullptr);
    // Without the handler, a raised signal would kill the child outright and there would be no
    // report and no exit status of 1.
    install_machine_exception_handler(machine_exception_handler);
}

TEST_F(FatalPath, ReportsOnTheScreenAndInTheCrashFileThenPausesAndExitsWithOne) {
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        fatal_runtime_error("repetition count must not be negative");
    });
    std::string o = out();
    size_t report = o.find(STANDARD_REPORT);
    // The next search starts at this position, so the test has to stop here if there is no report.
    ASSERT_NE(report, std::string::npos) << o;
    // Starting the search at the report proves the order: the pause comes after it and not before.
    EXPECT_NE(o.find(PAUSE, report), std::string::npos) << o;  // qvw waits for Enter
    EXPECT_EQ(file("qv.err"), CRASH_FILE_TEXT);
}

TEST_F(FatalPath, ThePauseWaitsForOneLineOfInput) {
    // The input holds an empty line and then more text. The child must still print the pause and
    // end with status 1.
    write_file(dir + "/stdin", "\nmore\n");
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        fatal_runtime_error("repetition count must not be negative");
    });
    EXPECT_NE(out().find(PAUSE), std::string::npos);
}

// Only the pause differs on this platform: the exit status, the screen report and the crash file
// are the same as in the first test.
TEST_F(FatalPath, TheDosBuildEndsWithoutThePause) {
    EXPECT_CHILD_EXIT(dir, 1, {
        set_platform(Build::dos);
        start_child();
        fatal_runtime_error("repetition count must not be negative");
    });
    EXPECT_NE(out().find(STANDARD_REPORT), std::string::npos);
    EXPECT_EQ(out().find("Press Enter"), std::string::npos);
    EXPECT_EQ(file("qv.err"), CRASH_FILE_TEXT);
}

// Memory outside the value region: operator new that finds none ends the run
// with the out-of-memory report, not with an abort or an uncaught exception,
// and so does a C++ library's new handler. The sanitizer build's operator new
// reports a failure itself, so there only the new handler is run.
TEST_F(FatalPath, OperatorNewWithoutMemoryEndsInTheOutOfMemoryReport) {
    const char* report = "\nFatal run-time error:\nYour program has run out of memory.\nOne moment please...\n";
    // Status 7 is reached only if no new handler is set or if the handler returns, and either one
    // then fails the check for status 1.
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        if (std::new_handler handler = std::get_new_handler()) handler();
        std::_Exit(7);
    });
    EXPECT_NE(out().find(report), std::string::npos) << out();
    if (POOLS_POISONED) return;
    // The request for 2 to the power 62 bytes cannot be met. The volatile variables keep the
    // compiler from dropping an allocation whose result is not used.
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        volatile size_t too_much = size_t{1} << 62;
        void* volatile p = ::operator new(too_much);
        (void)p;
        std::_Exit(7);
    });
    EXPECT_NE(out().find(report), std::string::npos) << out();
}

// The user's message is for the screen only. The file keeps the real cause, so that it can still
// be found out afterwards.
TEST_F(FatalPath, ACrashMessageReplacesTheScreenReportButNotTheFile) {
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        object m = sequence_from_text("Sorry");
        set_crash_message(m);
        fatal_runtime_error("repetition count must not be negative");
    });
    EXPECT_NE(out().find("Sorry"), std::string::npos);
    EXPECT_EQ(out().find("Fatal run-time error"), std::string::npos);
    EXPECT_EQ(file("qv.err"), CRASH_FILE_TEXT);
}

TEST_F(FatalPath, AnEmptyOrAtomCrashMessageClearsIt) {
    // Variant 0 passes an empty sequence and variant 1 the atom 7. "Sorry" is set first in both,
    // so there is a message to clear.
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        EXPECT_CHILD_EXIT(dir, 1, {
            start_child();
            set_crash_message(sequence_from_text("Sorry"));
            set_crash_message(variant == 0 ? sequence_from_text("") : 7);
            fatal_runtime_error("repetition count must not be negative");
        });
        EXPECT_NE(out().find(STANDARD_REPORT), std::string::npos);
        EXPECT_EQ(out().find("Sorry"), std::string::npos);
    }
}

TEST_F(FatalPath, ACrashFileNameRedirectsTheReport) {
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        set_crash_file(sequence_from_text("mine.err"));
        fatal_runtime_error("repetition count must not be negative");
    });
    EXPECT_EQ(file("mine.err"), CRASH_FILE_TEXT);
    // The default file must not appear either: the new name replaces the old one and does not add
    // a second copy.
    EXPECT_FALSE(has("qv.err"));
}

// Failing to open the crash file must not stop the screen report or change the exit status, and
// must not set off another fatal error.
TEST_F(FatalPath, ACrashFileThatCannotBeMadeIsSkipped) {
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        set_crash_file(sequence_from_text("no_such_dir\\x.err"));
        fatal_runtime_error("repetition count must not be negative");
    });
    EXPECT_NE(out().find(STANDARD_REPORT), std::string::npos);
}

// Messages can carry text from the running program. If one were used as a format, %s and %d would
// read arguments that are not there and %n would write through one. Both the screen and the file
// must show the signs unchanged.
TEST_F(FatalPath, TheMessageIsNeverUsedAsAFormat) {
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        fatal_runtime_error("can't open %s%n%d");
    });
    EXPECT_NE(out().find("\nFatal run-time error:\ncan't open %s%n%d\n\n"), std::string::npos);
    EXPECT_EQ(file("qv.err"), "Fatal run-time error:\ncan't open %s%n%d\n");
}

TEST_F(FatalPath, RejectsCrashRoutineIdsOutsideTheRange) {
    // These are the nearest ids below and above the accepted range of 0 to 999999.
    for (object id : {-1, 1000000}) {
        SCOPED_TRACE(id);
        EXPECT_CHILD_EXIT(dir, 1, {
            start_child();
            add_crash_routine(id);
        });
        EXPECT_NE(out().find("invalid routine id passed to crash_routine()"), std::string::npos);
    }
    // 999999 is accepted although the test table has only seven routines, so adding an id checks
    // the range alone. Ids with no row are passed over later, when the chain runs. The child turns
    // the returned 1 into status 0 and anything else into 2.
    EXPECT_CHILD_EXIT(dir, 0, {
        start_child();
        std::exit(add_crash_routine(999999) == 1 ? 0 : 2);
    });
}

TEST_F(FatalPath, CrashRoutinesRunNewestFirstUntilOneGivesNonZero) {
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        // Oldest to newest: stop, zero, then ids that are skipped (a row that
        // takes a parameter, an id past the table), a procedure and 0.0.
        for (object id : {2, 0, 5, 500, 4, 1}) add_crash_routine(id);
        fatal_runtime_error("repetition count must not be negative");
    });
    // The ids were added as 2, 0, 5, 500, 4, 1 and run backwards: 1 leaves "zerod", 4 "proc", 500
    // and 5 are passed over, 0 leaves "zero" and 2 "stop".
    EXPECT_EQ(file("calls"), "zerod proc zero stop ");
    EXPECT_EQ(file("qv.err"), CRASH_FILE_TEXT);
}

TEST_F(FatalPath, ASequenceResultStopsTheCrashRoutines) {
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        for (object id : {2, 3}) add_crash_routine(id);
        fatal_runtime_error("repetition count must not be negative");
    });
    // Id 3 is the newest and gives a sequence, so crash_stop, added before it, never runs.
    EXPECT_EQ(file("calls"), "seq ");
}

TEST_F(FatalPath, AFatalErrorInsideACrashRoutineReportsAgainIntoTheCrashFile) {
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        set_crash_message(sequence_from_text("Sorry"));
        for (object id : {2, 6}) add_crash_routine(id);
        fatal_runtime_error("repetition count must not be negative");
    });
    std::string o = out();
    EXPECT_NE(o.find("Sorry"), std::string::npos);
    // The second report has the standard text even though a message is set.
    EXPECT_NE(o.find("\nFatal run-time error:\ninside a crash routine\n\n"), std::string::npos) << o;
    EXPECT_EQ(file("calls"), "fails ");  // no further crash routine
    // The nested report goes to a file of its own, so the first cause is not overwritten.
    EXPECT_EQ(file("qv.err"), CRASH_FILE_TEXT);
    EXPECT_EQ(file("qv_crash.err"), "Fatal run-time error:\ninside a crash routine\n");
}

// Address 8 is not null, so the message counts as set, but reading it raises a fault. The handler
// is then entered while a report is already under way and has to end the process instead of
// starting another.
TEST_F(FatalPath, AFaultDuringTheReportEndsTheProcessWithoutASecondReport) {
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        add_crash_routine(0);
        // A crash message that cannot be read: the screen report faults.
        library_crash_message = reinterpret_cast<char*>(static_cast<uintptr_t>(8));
        fatal_runtime_error("repetition count must not be negative");
    });
    EXPECT_EQ(out().find("machine-level"), std::string::npos);
    // Routine 0 was added but left no mark, which shows that the screen report comes before the
    // crash routines.
    EXPECT_FALSE(has("calls"));
}

TEST_F(FatalPath, AFatalErrorDuringTheExitPathEndsAtOnce) {
    // The program asked for status 0 but the child ends with 1: the failure met on the way out
    // decides the status, and it does so without printing.
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        free_libraries_at_exit = [] { fatal_runtime_error("while freeing"); };
        exit_program_quietly(0);
    });
    EXPECT_EQ(out().find("while freeing"), std::string::npos);
}

void overflow_the_stack(int depth) {
    // The frame is volatile and is used again after the inner call. This keeps the call from being
    // turned into a loop, which would never use up the stack.
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth < 1000000000) overflow_the_stack(depth + 1);  // the stack ends long before
    frame[1] = frame[0];
}

TEST_F(FatalPath, MachineExceptionsAreReportedAndRunTheCrashRoutines) {
    constexpr const char* REPORT =
        "\nFatal run-time error:\nA machine-level exception occurred during execution of your program\n\n";
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        add_crash_routine(2);
        std::raise(SIGILL);
    });
    EXPECT_NE(out().find(REPORT), std::string::npos);
    // This has to be read before the second child starts, because that child appends its marks to
    // the same file.
    EXPECT_EQ(file("calls"), "stop ");

    // A stack overflow reaches the handler too: it runs on its own stack.
    EXPECT_CHILD_EXIT(dir, 1, {
        start_child();
        add_crash_routine(2);
        overflow_the_stack(0);
    });
    EXPECT_NE(out().find(REPORT), std::string::npos);
}

TEST_F(FatalPath, EveryFaultSignalIsReportedWithoutCrashRoutinesToo) {
    for (int signal_number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
        SCOPED_TRACE(signal_number);
        EXPECT_CHILD_EXIT(dir, 1, {
            start_child();
            std::raise(signal_number);
        });
        EXPECT_NE(out().find("A machine-level exception occurred during execution of your program"),
                  std::string::npos);
        // All four children share one directory, so an exact match also shows that no earlier
        // report is left in front of the new one.
        EXPECT_EQ(file("qv.err"),
                  "Fatal run-time error:\nA machine-level exception occurred during execution of your program\n");
    }
}

// Kinds 5 and 6 share one text. The values just outside 1 to 6 are reported as internal and do not
// pick a word from beyond the known ones.
TEST_F(FatalPath, MathErrorsNameTheirKind) {
    struct Case { int32_t kind; const char* word; };
    const Case cases[] = {{1, "domain"}, {2, "singularity"}, {3, "overflow"}, {4, "underflow"},
                          {5, "loss of significance"}, {6, "loss of significance"},
                          {0, "internal"}, {7, "internal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_CHILD_EXIT(dir, 1, {
            start_child();
            report_math_error(c.kind);
        });
        EXPECT_EQ(file("qv.err"), std::string("Fatal run-time error:\nmath function ") + c.word + " error\n");
    }
}

// A pause needs both a non-zero status and the path that is not quiet. The system keeps 8 bits of
// a status, so 257 arrives as 1 and -1 as 255.
TEST_F(FatalPath, ExitPathsPauseOnlyForANonZeroStatusThatIsNotQuiet) {
    struct Case { int32_t status; bool quietly; int expected_status; bool pauses; };
    const Case cases[] = {
        {3, true, 3, false},
        {0, false, 0, false},
        {2, false, 2, true},
        {257, true, 1, false},  // the low 8 bits
        {-1, true, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Neither exit call returns, so the second is reached only for the rows that are not
        // quiet. start_child is left out because these paths need none of its settings.
        EXPECT_CHILD_EXIT(dir, c.expected_status, {
            if (c.quietly) exit_program_quietly(c.status);
            exit_program_win32(c.status);
        });
        EXPECT_EQ(out().find(PAUSE) != std::string::npos, c.pauses);
    }
}

TEST_F(FatalPath, TheDosExitPathRunsTheDosLayersCleanUp) {
    // The replaced hook adds 1 to the status. Ending with 4 therefore proves that the hook ran,
    // that it was given 3, and that its own exit is the one that counted. The mark also shows that
    // shutting_down was set before the hook was called.
    EXPECT_CHILD_EXIT(dir, 4, {
        set_platform(Build::dos);
        dos_exit_path = [](int32_t status) {
            mark(shutting_down ? "dos-exit " : "not-shutting-down ");
            std::exit(status + 1);
        };
        exit_program(3);
    });
    EXPECT_EQ(file("calls"), "dos-exit ");
}

TEST(DebugLog, WritesLinesAndTheTraceRingWraps) {
    std::string dir = make_scratch_dir();
    EXPECT_CHILD_EXIT(dir, 0, {
        saved_arg_count = 0;  // no command line saved: the trace is "ctrace-d.out"
        write_debug_log("first");
        write_debug_number(-42);
        for (int i = 0; i < 3; ++i) write_trace_line(("line " + std::to_string(i)).c_str());
        std::exit(0);
    });
    EXPECT_EQ(read_file(dir + "/debug.log"), "first\n-42\n");
    std::string trace = read_file(dir + "/ctrace-d.out");
    // A trace record has a fixed size: the text is padded with blanks to 77 columns and CR LF
    // follows, 79 bytes in all. Fixed sizes let a position in the file be worked out from a record
    // number.
    auto record = [](const std::string& s) { return s + std::string(77 - s.size(), ' ') + "\r\n"; };
    std::string blank = record("");
    // The end mark follows the newest line, with blank records around it. It shows where the trace
    // stops once older records may lie behind it.
    EXPECT_EQ(trace, record("line 0") + record("line 1") + record("line 2") + blank +
                         record("=== THE END ===") + blank + blank + blank);

    EXPECT_CHILD_EXIT(dir, 0, {
        saved_arg_count = 0;
        for (int i = 0; i < 501; ++i) write_trace_line(("n" + std::to_string(i)).c_str());
        std::exit(0);
    });
    trace = read_file(dir + "/ctrace-d.out");
    // The ring holds 500 records. Lines n0 to n499 fill it, and line n500 goes back to offset 0
    // over n0, while n499 stays in the last record at 79 * 499 = 39421.
    EXPECT_EQ(trace.substr(0, 79), record("n500"));  // the ring started again
    EXPECT_EQ(trace.substr(79 * 499, 79), record("n499"));
}

}  // namespace
