// Routine ids, variable ids and the run-time name lookup behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executor/ids.h"
#include "frontend/source_lines.h"
#include "executor/run_errors.h"
#include "runtime/object.h"
#include "runtime/sequence_ops.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

constexpr int32_t MAIN = 1, FILE_A = 2, FILE_B = 3, FILE_C = 4;

class IdsTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        source_file_names = {"main.qvw", "a.e", "b.e", "c.e"};
    }

    // A file-level entry of `file` with the given scope and kind.
    symbol_t declare(const char* name, int32_t file, int32_t scope, int32_t kind) {
        active_file = file;
        symbol_t s = NewEntry(name, 0, scope, kind, hash_name(name), 0, 0);
        if (kind != TK_VAR_NAME && kind != TK_NAMESPACE_NAME) widen_to_routine(s);
        active_file = MAIN;
        return s;
    }
    // A namespace name of `file` naming file `names`.
    symbol_t name_space(const char* name, int32_t file, int32_t names) {
        symbol_t s = declare(name, file, SCOPE_FILE, TK_NAMESPACE_NAME);
        entry_of(s).storage = STORAGE_CONSTANT;
        set_start_value(s, names);
        return s;
    }
    symbol_t text(const char* t) { return constant(sequence_from_text(t)); }

    // ROUTINE_ID or VARIABLE_ID of the text in `name`, asked from `routine`
    // in `file` with the symbol count `count`; the id it gives.
    object ask(Opcode op, symbol_t name, int32_t file, symbol_t routine, int32_t count) {
        symbol_t target = var("target");
        run({op, routine, count, name, file, target, RETURNT});
        return value(target);
    }
};

TEST_F(IdsTest, LookupFollowsTheVisibilityOfTheAskingCode) {
    symbol_t g_a = declare("g", FILE_A, SCOPE_GLOBAL, TK_PROC_NAME);
    symbol_t only_a = declare("only_a", FILE_A, SCOPE_GLOBAL, TK_FUNC_NAME);
    symbol_t hidden_a = declare("hidden", FILE_A, SCOPE_FILE, TK_VAR_NAME);
    symbol_t g_b = declare("g", FILE_B, SCOPE_GLOBAL, TK_PROC_NAME);
    symbol_t ns = name_space("ns", MAIN, FILE_A);
    symbol_t x = declare("x", MAIN, SCOPE_FILE, TK_VAR_NAME);
    symbol_t loop_i = declare("i", MAIN, SCOPE_TOPLEVEL_LOOP, TK_VAR_NAME);
    symbol_t f = begin_routine("f", TK_PROC_NAME, 1, 1);  // p1, v1
    symbol_t p1 = locals[0];
    symbol_t v1 = locals[1];
    end_routine(f, {RETURNP, f});
    int32_t count_before_late = symbol_table.size();
    symbol_t late = declare("late", MAIN, SCOPE_FILE, TK_PROC_NAME);
    int32_t all = symbol_table.size();
    symbol_t top = toplevel_routine;

    struct lookup_case {
        const char* name;
        int32_t file;
        symbol_t routine;
        int32_t count;
        symbol_t expected;
    };
    const lookup_case cases[] = {
        {"x", MAIN, top, all, x},
        {"p1", MAIN, f, all, p1},              // a private of the asking routine
        {"v1", MAIN, f, all, v1},
        {"p1", MAIN, top, all, 0},             // not from outside it
        {"i", MAIN, top, all, loop_i},         // top-level loop variable from top level
        {"i", MAIN, f, all, 0},                // ... but not from inside a routine
        {"hidden", MAIN, top, all, 0},         // another file's file-level name
        {"hidden", FILE_A, top, all, hidden_a},
        {"only_a", MAIN, top, all, only_a},    // the one global of that name
        {"g", MAIN, top, all, 0},              // two files declare a global g
        {"g", FILE_A, top, all, g_a},          // a file's own g first
        {"g", FILE_B, top, all, g_b},
        {"G", FILE_A, top, all, 0},            // case counts
        {"late", MAIN, top, count_before_late, 0},  // declared after the call
        {"late", MAIN, top, all, late},
        {"ns:g", MAIN, top, all, g_a},
        {" ns \t: \tg", MAIN, top, all, g_a},  // blanks around the qualifier, before the name
        {"ns:g ", MAIN, top, all, 0},          // trailing blanks of the name stay
        {"ns:hidden", MAIN, top, all, 0},      // only globals through a namespace
        {"ns:g", FILE_B, top, all, 0},         // the namespace belongs to the main file
        {"ns:g", MAIN, top, ns - 1, 0},        // namespace declared after the call
        {"nn:g", MAIN, top, all, 0},
        {" :g", MAIN, top, all, 0},            // empty qualifier
        {"puts", MAIN, top, all, 0},           // built-ins are never found
        {"integer", MAIN, top, all, 0},
        {" x", MAIN, top, all, 0},             // blanks of a plain name stay
        {"", MAIN, top, all, 0},
    };
    for (const lookup_case& c : cases) {
        object name = sequence_from_text(c.name);
        EXPECT_EQ(RTLookup(name, c.file, c.routine, c.count), c.expected) << '"' << c.name << '"';
        drop_reference(name);
    }
    EXPECT_EQ(RTLookup(5, MAIN, top, all), 0);
    // Names compare as values: 120.0 is the character x; a nested sequence
    // or a fraction names nothing.
    object as_double = make_sequence({box_double(120.0)});
    EXPECT_EQ(RTLookup(as_double, MAIN, top, all), x);
    object fraction = make_sequence({box_double(120.5)});
    EXPECT_EQ(RTLookup(fraction, MAIN, top, all), 0);
    object nested = make_sequence({make_sequence({120})});
    EXPECT_EQ(RTLookup(nested, MAIN, top, all), 0);
    drop_reference(as_double);
    drop_reference(fraction);
    drop_reference(nested);
}

TEST_F(IdsTest, RoutineIdsAreGivenInOrderOfFirstRequestAndKeptForEachSymbol) {
    symbol_t f = declare("f", MAIN, SCOPE_FILE, TK_FUNC_NAME);
    symbol_t p = declare("p", MAIN, SCOPE_FILE, TK_PROC_NAME);
    symbol_t t = declare("t", MAIN, SCOPE_FILE, TK_TYPE_NAME);
    symbol_t name_p = text("p"), name_f = text("f"), name_t = text("t");
    symbol_t id1 = var("id1"), id2 = var("id2"), id3 = var("id3"), id4 = var("id4");
    int32_t count = symbol_table.size();
    symbol_t top = toplevel_routine;
    run({ROUTINE_ID, top, count, name_p, MAIN, id1,   //
         ROUTINE_ID, top, count, name_f, MAIN, id2,   //
         ROUTINE_ID, top, count, name_p, MAIN, id3,   //
         ROUTINE_ID, top, count, name_t, MAIN, id4, RETURNT});
    EXPECT_INTEGER(value(id1), 0);
    EXPECT_INTEGER(value(id2), 1);
    EXPECT_INTEGER(value(id3), 0);
    EXPECT_INTEGER(value(id4), 2);
    EXPECT_EQ(executor.routine_id_symbols, (std::vector<symbol_t>{p, f, t}));
    EXPECT_EQ(routine_of_id(1), f);
    EXPECT_EQ(routine_of_id(box_double(1.9)), f);  // truncated
    for (object bad : {object{-1}, object{3}, box_double(-0.5), box_double(std::nan(""))})
        EXPECT_EQ(routine_of_id(bad), 0);
}

TEST_F(IdsTest, EachKindOfIdAcceptsOnlyItsKindOfSymbol) {
    declare("v", MAIN, SCOPE_FILE, TK_VAR_NAME);
    declare("r", MAIN, SCOPE_FILE, TK_PROC_NAME);
    symbol_t c = declare("c", MAIN, SCOPE_FILE, TK_VAR_NAME);
    entry_of(c).storage = STORAGE_CONSTANT;
    symbol_t name_v = text("v"), name_r = text("r"), name_c = text("c"), name_none = text("none");
    symbol_t five = integer(5);
    int32_t count = symbol_table.size() + 1;  // with the target ask() makes
    symbol_t top = toplevel_routine;
    EXPECT_INTEGER(ask(ROUTINE_ID, name_v, MAIN, top, count), -1);
    EXPECT_INTEGER(ask(VARIABLE_ID, name_r, MAIN, top, count), -1);
    EXPECT_INTEGER(ask(VARIABLE_ID, name_c, MAIN, top, count), 0);  // a constant has one
    EXPECT_INTEGER(ask(ROUTINE_ID, name_none, MAIN, top, count), -1);
    EXPECT_INTEGER(ask(ROUTINE_ID, five, MAIN, top, count), -1);  // not a text
    EXPECT_TRUE(executor.routine_id_symbols.empty());
}

TEST_F(IdsTest, GetVarAndSetVarReachTheVariableOfAnId) {
    symbol_t x = var("x", 1);
    symbol_t c = var("c", 7);
    entry_of(c).storage = STORAGE_CONSTANT;
    symbol_t got = var("got");
    symbol_t zero = integer(0), one = integer(1), almost_one = real(0.9);
    symbol_t s = constant(make_sequence({1, 2}));
    executor.variable_id_symbols = {x, c};
    run({SET_VAR, zero, s,            // x := {1, 2}
         GET_VAR, almost_one, got,    // 0.9 is id 0: got := x
         SET_VAR, one, one,           // a constant can be set too
         RETURNT});
    EXPECT_TRUE(same_value(value(x), value(s)));
    EXPECT_EQ(value(got), value(x));
    EXPECT_EQ(ref_count_of(value(s)), 4);  // literal entry, literal, x, got
    EXPECT_INTEGER(value(c), 1);
}

class IdsFatalTest : public IdsTest {
protected:
    // Runs code whose end is a run-time error, in a child process; the report
    // goes to a scratch file.
    void expect_fatal(std::vector<int32_t> code, const char* message) {
        EXPECT_EXIT(
            {
                prepare_fatal_path();
                object name = sequence_from_text((::testing::TempDir() + "ids_test_qv.err").c_str());
                set_error_report_name(name);
                run(std::move(code));
            },
            ::testing::ExitedWithCode(1), message);
    }
};

TEST_F(IdsFatalTest, AnIdThatWasNotGivenOutIsFatal) {
    symbol_t x = var("x", 1);
    symbol_t got = var("got");
    executor.variable_id_symbols = {x};
    symbol_t minus_one = integer(-1), one = integer(1), s = constant(make_sequence({0}));
    symbol_t minus_half = real(-0.5), nan = real(std::nan(""));
    expect_fatal({GET_VAR, minus_one, got, RETURNT}, "invalid variable id");
    expect_fatal({GET_VAR, one, got, RETURNT}, "invalid variable id");
    expect_fatal({GET_VAR, s, got, RETURNT}, "invalid variable id");
    expect_fatal({GET_VAR, nan, got, RETURNT}, "invalid variable id");
    expect_fatal({SET_VAR, one, one, RETURNT}, "invalid variable id");  // the list's length
    expect_fatal({SET_VAR, minus_half, one, RETURNT}, "invalid variable id");
}

TEST_F(IdsFatalTest, ALoopVariableCannotBeGivenASequence) {
    symbol_t top_i = declare("i", MAIN, SCOPE_TOPLEVEL_LOOP, TK_VAR_NAME);
    symbol_t f = begin_routine("f", TK_PROC_NAME, 0, 1);
    entry_of(locals[0]).scope = SCOPE_ROUTINE_LOOP;
    symbol_t inner_j = locals[0];
    end_routine(f, {RETURNP, f});
    executor.variable_id_symbols = {top_i, inner_j};
    symbol_t zero = integer(0), one = integer(1), s = constant(make_sequence({1}));
    symbol_t half = real(2.5);
    expect_fatal({SET_VAR, zero, s, RETURNT}, "for-loop variable is not an atom");
    expect_fatal({SET_VAR, one, s, RETURNT}, "for-loop variable is not an atom");
    // An atom is fine.
    run({SET_VAR, zero, half, RETURNT});
    EXPECT_DOUBLE_VALUE(value(top_i), 2.5);
}

}  // namespace
