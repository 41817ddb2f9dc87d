// system, system_exec, getenv, date, time and position.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "runtime/fatal.h"
#include "runtime/screen.h"
#include "runtime/system_services.h"
#include "tests/unit/runtime/child_process.h"

namespace {

// Checks the services that reach outside the program: running commands, reading the environment,
// the date, the elapsed time and the cursor position. Arguments are passed as runtime objects,
// which the tests build and release themselves. The fixture gives each test a scratch directory
// and hooks count_restore into restore_after_system, so the number of screen restores can be read
// from the shared counter. Calls that must end in a fatal error run in a child process, and their
// message is then looked up in the file "out" in that directory.
int restores = 0;
void count_restore() { ++restores; }

class SystemServices : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = make_scratch_dir();
        restores = 0;
        restore_after_system = count_restore;
    }
    // The hook is a global, so it is taken out again and later tests do not call the counter.
    void TearDown() override { restore_after_system = nullptr; }

    // The command object is made and released here, while a mode passed as an object stays the
    // caller's to release. The default mode 2 is the one that leaves the screen alone.
    object exec(const std::string& command, object mode = 2) {
        object c = text_object(command);
        object r = run_program_wait(c, mode);
        drop_reference(c);
        return r;
    }
    // Inside the fixture this name hides the C library's system(), so the tests below call
    // run_command through it. It gives back no status, so they look at what the command left
    // behind.
    void system(const std::string& command, object mode = 2) {
        object c = text_object(command);
        run_command(c, mode);
        drop_reference(c);
    }
    std::string dir;
};

// 300 comes back as 44 because 300 - 256 = 44. In the signal case $$ is the shell's own process
// number, so the shell kills itself and the status is 128 + 9 = 137. The text with a null
// character is built with an explicit length, as a plain literal would stop at "true" and succeed.
TEST_F(SystemServices, SystemExecGivesTheProgramsExitStatus) {
    struct Case { std::string command; object status; };
    const Case cases[] = {
        {"true", 0},
        {"false", 1},
        {"sh -c \"exit 3\"", 3},
        {"sh -c \"exit 300\"", 44},                // the status keeps its low 8 bits
        {"sh -c \"kill -9 $$\"", 128 + 9},         // ended by a signal
        {"no-such-program-anywhere", -1},          // cannot be started
        {"", -1},                                  // an empty command starts nothing
        {"  \t ", -1},
        {std::string("true\0 x", 7), -1},          // never a prefix of the command
        {"true" + std::string(1035, ' '), 0},      // 1039 characters fit
        {"true" + std::string(1036, ' '), -1},     // 1040 do not
    };
    for (const Case& c : cases) {
        // The trace is cut to 40 characters, since the padded commands are over a thousand long.
        SCOPED_TRACE(c.command.substr(0, 40));
        EXPECT_EQ(exec(c.command), c.status);
    }
}

TEST_F(SystemServices, SystemExecPassesTheWordsAsArguments) {
    // $0 = zero, $1 = "one two" (one word: its blank kept), $2 = three.
    std::string out = dir + "/args";
    // IFS is set to a slash so that the shell does not split the unquoted $1 at its blank. Quotes
    // around $1 would not do, as they would end the quoted group that holds the script. The 2
    // printed first shows that "one two" arrived as one argument.
    EXPECT_EQ(exec("sh -c \"IFS=/; echo $# $1 > " + out + "\" zero \"one two\" three"), 0);
    EXPECT_EQ(read_file(out), "2 one two\n");
}

// The redirections and && work only if a shell reads the command. In the second part, a command
// cut at the null character would create the file "a", so its absence shows that no shortened
// command ran.
TEST_F(SystemServices, SystemRunsTheCommandThroughTheShell) {
    std::string out = dir + "/made";
    system("echo hi > " + out + " && echo there >> " + out);
    EXPECT_EQ(read_file(out), "hi\nthere\n");

    system(std::string("touch ", 6) + dir + "/a" + std::string("\0b", 2));  // not run at all
    EXPECT_FALSE(file_exists(dir + "/a"));
}

TEST_F(SystemServices, EveryModeButTwoRestoresTheScreen) {
    struct Case { object mode; int restores; };
    for (const Case& c : {Case{2, 0}, Case{0, 1}, Case{1, 1}, Case{5, 1}}) {
        SCOPED_TRACE(c.mode);
        restores = 0;
        system("true", c.mode);
        EXPECT_EQ(restores, c.restores);
        // Reset between the two calls, so that each count belongs to one of them.
        restores = 0;
        exec("true", c.mode);
        EXPECT_EQ(restores, c.restores);
    }
    object d = box_double(2.7);  // a double mode is truncated: 2
    restores = 0;
    system("true", d);
    EXPECT_EQ(restores, 0);
    drop_reference(d);
}

// In the table a command of -1 becomes the text "true", -2 becomes 1040 blanks, and a mode of -1
// becomes a sequence, which is not an atom. The 1040 characters are fatal for system(), whereas
// system_exec() answers the same length with -1.
TEST_F(SystemServices, BadArgumentsAreFatal) {
    struct Case { bool exec; object command; object mode; const char* message; };
    const Case cases[] = {
        {false, 5, 2, "first argument of system() must be a sequence"},
        {false, -1, -1, "second argument of system() must be an atom"},  // command replaced below
        {true, 5, 2, "first argument of system_exec() must be a sequence"},
        {true, -1, -1, "second argument of system_exec() must be an atom"},
        {false, -2, 2, "system() command is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The objects are built inside the child, so the parent has nothing to release.
        EXPECT_CHILD_EXIT(dir, 1, {
            quiet_exit = 1;
            object command = c.command == -1 ? text_object("true")
                             : c.command == -2 ? text_object(std::string(1040, ' '))
                                               : c.command;
            object mode = c.mode == -1 ? object_list({2}) : c.mode;
            if (c.exec)
                run_program_wait(command, mode);
            else
                run_command(command, mode);
        });
        EXPECT_NE(read_file(dir + "/out").find(std::string("\nFatal run-time error:\n") + c.message),
                  std::string::npos);
    }
}

// A variable that is set but empty gives an empty text, and only a missing one gives -1. The name
// with a null character starts with a variable that does exist, so a lookup that stopped at the
// null would wrongly find "value here".
TEST_F(SystemServices, GetenvGivesTheValueOrMinusOne) {
    setenv("TV_RTCORE_SET", "value here", 1);
    unsetenv("TV_RTCORE_UNSET");
    setenv("TV_RTCORE_EMPTY", "", 1);
    std::string long_name(2000, 'L');
    setenv(long_name.c_str(), "long", 1);

    struct Case { std::string name; const char* value; };  // nullptr: unset
    const Case cases[] = {
        {"TV_RTCORE_SET", "value here"},
        {"TV_RTCORE_UNSET", nullptr},
        {"TV_RTCORE_EMPTY", ""},
        {long_name, "long"},                        // a name longer than the work buffer
        {std::string(2000, 'U'), nullptr},
        {std::string("TV_RTCORE_SET\0x", 15), nullptr},  // never a prefix of the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        object n = text_object(c.name);
        object v = read_environment(n);
        if (c.value) {
            EXPECT_EQ(object_text(v), c.value);
        } else {
            EXPECT_EQ(v, -1);  // the integer -1, not an empty string
        }
        drop_reference(v);
        drop_reference(n);
    }
    unsetenv(long_name.c_str());
    EXPECT_CHILD_EXIT(dir, 1, {
        quiet_exit = 1;
        read_environment(7);
    });
    EXPECT_NE(read_file(dir + "/out").find("argument to getenv must be a sequence"), std::string::npos);
}

TEST_F(SystemServices, DateHasTheEightLocalTimeFields) {
    object d;
    struct tm t{};
    for (;;) {  // retry across a change of second
        time_t before = std::time(nullptr);
        d = current_date();
        if (std::time(nullptr) == before) {
            localtime_r(&before, &t);
            break;
        }
        // The second changed during the call, so this date is released before another is taken.
        drop_reference(d);
    }
    ASSERT_EQ(sequence_length(d), 8);
    // The year counts from 1900, so 2024 is 124. Month, weekday and day of the year start at 0 in
    // struct tm and at 1 here: January is 1 and Sunday is 1.
    const object expected[8] = {t.tm_year, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                                t.tm_min, t.tm_sec, t.tm_wday + 1, t.tm_yday + 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(elements(as_sequence(d))[i + 1], expected[i]) << i + 1;
    drop_reference(d);
}

TEST_F(SystemServices, TimeIsWallClockSecondsNotProcessorTime) {
    double before = elapsed_time();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));  // no processor time used
    double after = elapsed_time();
    // The bound lies 20 ms below the sleep to allow for clock rounding; processor time would have
    // barely moved. The wide upper limit leaves room for a busy machine.
    EXPECT_GE(after - before, 0.1);
    EXPECT_LT(after - before, 5.0);
    EXPECT_GE(before, 0.0);
}

TEST_F(SystemServices, TimeFollowsTheTickRateWhenOneIsSet) {
    current_tick_rate = 100.0;
    tick_count = 250;
    tick_base = 10.0;
    // 250 ticks at 100 a second are 2.5 seconds, and the base of 10 makes 12.5. The three globals
    // are put back before the check, so other tests get the wall clock again.
    double t = elapsed_time();
    current_tick_rate = 0.0;
    tick_count = 0;
    tick_base = 0.0;
    EXPECT_DOUBLE_EQ(t, 12.5);
}

// Lines and columns count from 1, and the last row and column still belong to the screen.
TEST_F(SystemServices, PositionMustStayOnTheScreen) {
    struct Case { object line, column; bool fatal; };
    object d1 = box_double(1.9), d2 = box_double(2.9);
    const Case cases[] = {
        {1, 1, false},
        {screen_rows, screen_columns, false},
        {d1, d2, false},  // truncated to line 1, column 2
        {0, 1, true},
        {1, 0, true},
        {screen_rows + 1, 1, true},
        {1, screen_columns + 1, true},
    };
    for (const Case& c : cases) {
        // For the two boxed doubles this prints the raw object value and not 1.9 or 2.9. The
        // message check further down is unaffected, since the fatal cases use plain integers.
        SCOPED_TRACE(std::to_string(c.line) + "," + std::to_string(c.column));
        if (!c.fatal) {
            // Allowed positions run in the test process itself, so an unexpected fatal error would
            // show up here directly.
            move_cursor(c.line, c.column);
            continue;
        }
        EXPECT_CHILD_EXIT(dir, 1, {
            quiet_exit = 1;
            move_cursor(c.line, c.column);
        });
        std::string message = "attempt to move cursor off the screen to line " +
                              std::to_string(c.line) + ", column " + std::to_string(c.column);
        EXPECT_NE(read_file(dir + "/out").find(message), std::string::npos) << message;
    }
    drop_reference(d1);
    drop_reference(d2);
}

}  // namespace
