// The run-time error report: the frame lines and the message on the screen and
// in the report file, every frame's variables, the file-level variables, the
// unwinding the crash routines run on, and the crash routines themselves.
//
// A small program is built by hand: the top level (line 1) calls f (lines
// 3-4), f calls p(3) (lines 5-9), p recurses down to p(1), which fails on
// line 9. Each run ends the process, so every case runs in a child process
// and the parent reads the files it left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "executor/run_errors.h"
#include "frontend/source_lines.h"
#include "runtime/sequence_ops.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

namespace fs = std::filesystem;

class ReportTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        dir = fs::path(::testing::TempDir()) / ("report_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        old_dir = fs::current_path();
        fs::current_path(dir);
        source_file_names = {"prog.qvw", "inc\\lib.e"};
        source_lines.push_back({{0, 1, 1, 0}, 11});  // lines 1..12 of prog.qvw
        // The call-back stub start-up gives the pseudo routine.
        entry_of(4).il_code = {CALL_FUNC, 1, 2, 3, CALL_BACK_RETURN};
    }
    void TearDown() override {
        reset_executor();  // closes a report file before its directory goes
        fs::current_path(old_dir);
        fs::remove_all(dir);
        ExecTest::TearDown();
    }

    static void set_lines(symbol_t r, int32_t start_line, std::vector<int32_t> map) {
        entry_of(r).routine().start_line = start_line;
        entry_of(r).routine().line_map = std::move(map);
    }

    // The program described above; `before_call` is top-level code run
    // before f is called (line 1 holds both).
    void build(std::vector<int32_t> before_call = {}) {
        g = var("g");
        active_file = 2;
        h = var("h", make_sequence({65, 66}));
        entry_of(h).scope = SCOPE_GLOBAL;
        active_file = 1;
        symbol_t three = integer(3), one = integer(1), minus_one = integer(-1);

        p = begin_routine("p", TK_PROC_NAME, 1, 1);
        symbol_t n = locals[0], v = locals[1];
        p_private = v;
        symbol_t t = temp();
        symbol_t got = temp();
        end_routine(p, {ASSIGN, n, v,              // 1  line 6
                        MINUS, n, one, t,          // 4  line 7
                        IF, t, 16,                 // 8
                        PROC, p, t,                // 11 line 8
                        RETURNP, p,                // 14
                        GET_VAR, minus_one, got,   // 16 line 9: fails
                        RETURNP, p});
        set_lines(p, 5, {-1, 0, 3, 10, 15, -2});

        f = begin_routine("f", TK_PROC_NAME, 1);
        end_routine(f, {PROC, p, locals[0], RETURNP, f});  // line 4
        set_lines(f, 3, {-1, 0, -2});

        std::vector<int32_t> top = before_call;
        for (int32_t w : {static_cast<int32_t>(PROC), f, three, static_cast<int32_t>(RETURNT)}) top.push_back(w);
        top_code = top;
        set_lines(toplevel_routine, 1, {0, -2});
    }

    // A crash routine: function cr(p1) with private v1 on lines 10-11; its
    // code is made from its own symbol and its private's.
    template <class Code>
    symbol_t crash_function(Code code) {
        symbol_t r = begin_routine("cr", TK_FUNC_NAME, 1, 1);
        symbol_t v1 = locals[1];
        end_routine(r, code(r, v1));
        set_lines(r, 10, {0, 3, -2});
        return r;
    }

    void run_to_exit(const char* screen) {
        EXPECT_EXIT(
            {
                prepare_fatal_path();
                run(top_code);
            },
            ::testing::ExitedWithCode(1), screen);
    }

    std::string file(const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        if (!in) return "<missing>";
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    symbol_t g = 0, h = 0, p = 0, f = 0, p_private = 0;
    std::vector<int32_t> top_code;
    fs::path dir, old_dir;
};

// The variable dump that ends every report of the two-file program build() makes.
constexpr const char* GLOBALS_DUMP =
    "Global & Local Variables\n"
    "\n"
    " prog.qvw:\n"
    "    g = <no value>\n"
    "\n"
    " inc\\lib.e:\n"
    "    h = {65'A',66'B'}\n"
    "\n";

TEST_F(ReportTest, ARecursiveFailureShowsEveryActivationWithItsOwnValues) {
    build();
    run_to_exit(
        "^\n"
        "prog.qvw:9 in procedure p\\(\\)\n"
        "invalid variable id\n"
        "... called from prog.qvw:8 in procedure p\\(\\)\n"
        "... called from prog.qvw:8 in procedure p\\(\\)\n"
        "... called from prog.qvw:4 in procedure f\\(\\)\n"
        "... called from prog.qvw:1 \n"
        "\n"
        "--> see qv.err\n$");
    EXPECT_EQ(file("qv.err"),
              "prog.qvw:9 in procedure p()\n"
              "invalid variable id\n"
              "    p1 = 1\n"
              "    v1 = 1\n"
              "\n"
              "... called from prog.qvw:8 in procedure p()\n"
              "    p1 = 2\n"
              "    v1 = 2\n"
              "\n"
              "... called from prog.qvw:8 in procedure p()\n"
              "    p1 = 3\n"
              "    v1 = 3\n"
              "\n"
              "... called from prog.qvw:4 in procedure f()\n"
              "    p1 = 3\n"
              "\n"
              "... called from prog.qvw:1 \n"
              "\n"
              "\n"
              "\n"
                  + std::string(GLOBALS_DUMP));
}

TEST_F(ReportTest, AnErrorAtTheTopLevelHasOneFrameLineAndNoFrameVariables) {
    symbol_t x = var("x", 5);
    symbol_t minus_one = integer(-1);
    top_code = {GET_VAR, minus_one, x, RETURNT};
    set_lines(toplevel_routine, 1, {-1, -1, 0, -2});
    run_to_exit("^\nprog.qvw:3 \ninvalid variable id\n\n--> see qv.err\n$");
    EXPECT_EQ(file("qv.err"),
              "prog.qvw:3 \ninvalid variable id\n\n\n\nGlobal & Local Variables\n\n prog.qvw:\n    x = 5\n\n");
}

TEST_F(ReportTest, CrashRoutinesRunOnTheUnwoundStateAndReportIntoTheCrashFile) {
    build();
    symbol_t id0 = integer(0), op66 = integer(66);
    // cr(p1): v1 := get_var(0), p's private, which the unwinding has cleared
    // as p's last return would; then an error of its own.
    symbol_t zero_id = integer(0), minus_one = integer(-1);
    symbol_t cr = crash_function([&](symbol_t, symbol_t v1) {
        return std::vector<int32_t>{GET_VAR, zero_id, v1, GET_VAR, minus_one, v1};
    });
    executor.routine_id_symbols = {cr};
    executor.variable_id_symbols = {p_private};
    top_code.insert(top_code.begin(), {MACHINE_PROC, op66, id0});
    run_to_exit("--> see qv.err\n\nprog.qvw:11 in function cr\\(\\)\ninvalid variable id\n"
                "\\^\\^\\^ called to handle run-time crash\n--> see qv_crash.err\n$");
    EXPECT_EQ(file("qv_crash.err"),
              "prog.qvw:11 in function cr()\n"
              "invalid variable id\n"
              "    p1 = 0\n"
              "    v1 = <no value>\n"
              "\n"
              "^^^ called to handle run-time crash\n"
              "\n"
              "\n"
                  + std::string(GLOBALS_DUMP));
    EXPECT_NE(file("qv.err").find("invalid variable id"), std::string::npos);
}

TEST_F(ReportTest, TheMessageFollowsAFirstFrameThatIsTheCallBackStub) {
    // A procedure as crash routine: the stub's own call fails, in the stub.
    build();
    symbol_t r = begin_routine("notfunc", TK_PROC_NAME, 1);
    end_routine(r, {RETURNP, r});
    set_lines(r, 10, {0, -2});
    symbol_t id0 = integer(0), op66 = integer(66);
    executor.routine_id_symbols = {r};
    top_code.insert(top_code.begin(), {MACHINE_PROC, op66, id0});
    run_to_exit("\\^\\^\\^ called to handle run-time crash\nnotfunc\\(\\) does not return a value\n");
    std::string crash = file("qv_crash.err");
    EXPECT_EQ(crash.substr(0, crash.find("\n\n")),
              "^^^ called to handle run-time crash\nnotfunc() does not return a value");
}

TEST_F(ReportTest, CrashRoutinesRunNewestFirstUntilOneReturnsNonZero) {
    build();
    symbol_t op66 = integer(66), id0 = integer(0), id1 = integer(1);
    symbol_t one = integer(1), zero = integer(0), minus_one = integer(-1);
    // older: fails, so its report shows what the newer one did.
    symbol_t got = var("got");
    symbol_t older = crash_function([&](symbol_t self, symbol_t) {
        return std::vector<int32_t>{GET_VAR, minus_one, got, RETURNF, self, zero};
    });
    // newer: g := 1, then returns `result`.
    symbol_t result = var("result");
    symbol_t newer = begin_routine("newer", TK_FUNC_NAME, 1);
    end_routine(newer, {ASSIGN, one, g, RETURNF, newer, result});
    set_lines(newer, 12, {0, -2});
    executor.routine_id_symbols = {older, newer};
    std::vector<int32_t> setup = {MACHINE_PROC, op66, id0, MACHINE_PROC, op66, id1};

    // newer returns 0: older runs after it and sees g = 1.
    set_start_value(result, 0);
    top_code.insert(top_code.begin(), setup.begin(), setup.end());
    run_to_exit("--> see qv_crash.err\n$");
    EXPECT_NE(file("qv_crash.err").find("    g = 1\n"), std::string::npos) << file("qv_crash.err");

    // newer returns 1 (or anything that is not 0): older never runs.
    fs::remove(dir / "qv_crash.err");
    set_start_value(result, box_double(0.5));
    run_to_exit("--> see qv.err\n$");
    EXPECT_EQ(file("qv_crash.err"), "<missing>");
}

TEST_F(ReportTest, ACallBackFrameNamesItsCallerAndTheWalkGoesOnBelowIt) {
    // Native code called from top-level line 1 calls back into f, which fails
    // on line 4; and a failure in the call-back stub itself (the first frame
    // is the call-back frame) still shows its message.
    build();
    set_lines(toplevel_routine, 1, {0, -2});
    struct callback_case {
        Build build;
        bool in_routine;
        const char* screen;
    };
    const callback_case cases[] = {
        {Build::dos, true,
         "^\nprog.qvw:4 in procedure f\\(\\)\nboom\n\\^\\^\\^ call-back from external program\n"
         "\\.\\.\\. called from prog.qvw:1 \n\n--> see qv.err\n$"},
        {Build::windows, true,
         "^\nprog.qvw:4 in procedure f\\(\\)\nboom\n\\^\\^\\^ call-back from Windows\n"
         "\\.\\.\\. called from prog.qvw:1 \n\n--> see qv.err\n\nPress Enter\\.\\.\\.\n$"},
        {Build::dos, false,
         "^\n\\^\\^\\^ call-back from external program\nboom\n"
         "\\.\\.\\. called from prog.qvw:1 \n\n--> see qv.err\n$"},
    };
    for (const callback_case& c : cases) {
        EXPECT_EXIT(
            {
                set_platform(c.build);
                set_crash_file_name((::testing::TempDir() + "report_test_crash.err").c_str());
                std::freopen("/dev/null", "r", stdin);  // the pause reads end of input
                run({RETURNT});
                for (object w : {1, 3, 4}) executor.frame_stack.push_back(w);  // the call-back frame
                set_active_code(4);
                executor.code_pos = 1;
                if (c.in_routine) {
                    ++entry_of(f).active_calls;
                    for (object w : {4, 5, f}) executor.frame_stack.push_back(w);
                    set_active_code(f);
                    executor.code_pos = 1;
                }
                RTFatal("boom");
            },
            ::testing::ExitedWithCode(1), c.screen);
    }
}

TEST_F(ReportTest, AnInvalidCrashRoutineIdIsFatal) {
    build();
    symbol_t op66 = integer(66), id1 = integer(1);
    executor.routine_id_symbols = {f};
    top_code = {MACHINE_PROC, op66, id1, RETURNT};
    run_to_exit("crash routine requires a valid routine id\n");
}

TEST_F(ReportTest, CrashFileNamesTheReportAndAnUnopenableNameEndsTheRunAtOnce) {
    build();
    symbol_t op57 = integer(57);
    symbol_t mine = constant(sequence_from_text("mine.err"));
    top_code.insert(top_code.begin(), {MACHINE_PROC, op57, mine});
    run_to_exit("--> see mine.err\n$");
    EXPECT_NE(file("mine.err").find("invalid variable id"), std::string::npos);
    EXPECT_EQ(file("qv.err"), "<missing>");

    symbol_t bad = constant(sequence_from_text("no\\such\\dir\\x.err"));
    top_code[2] = bad;
    run_to_exit("^Can't open no\\\\such\\\\dir\\\\x.err\n$");
}

TEST_F(ReportTest, ATypeCheckMessageCutsTheValueBackToAnElementEnd) {
    std::string seventeen;
    for (int i = 0; i < 17; ++i) seventeen += "100,";
    std::string long_name(75, 'n');
    struct type_case {
        std::string name;
        int32_t elements;
        std::string expected;
    };
    const type_case cases[] = {
        // 69 characters of room: "{" and 17 elements fit, cut after the comma.
        {"x", 200, "x is {" + seventeen + " ..."},
        {"x", 3, "x is {100,100,100}"},
        // A name longer than 70 characters leaves no room for the value.
        {long_name, 3, long_name + " is  ..."},
    };
    set_lines(toplevel_routine, 1, {0, -2});
    for (const type_case& c : cases) {
        SCOPED_TRACE(c.expected);
        sequence_block* s = alloc_sequence(c.elements);
        for (int32_t i = 1; i <= c.elements; ++i) elements(s)[i] = 100;
        symbol_t x = var(c.name.c_str(), make_sequence_word(s));
        static int32_t code[1];
        code[0] = x;
        EXPECT_EXIT(
            {
                prepare_fatal_path();
                run({RETURNT});
                executor.active_code = code;  // the word naming the variable
                executor.code_pos = 1;
                RTFatalType(1);
            },
            ::testing::ExitedWithCode(1), "");
        std::string report = file("qv.err");
        EXPECT_EQ(report.substr(0, report.find("\n\n")),
                  "prog.qvw:1 \ntype_check error\n" + c.expected);
    }
}

}  // namespace
