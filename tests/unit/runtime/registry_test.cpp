// The registry of the interpreter's own routines: lookup by name with the
// asker's sequence number and file, and calls without arguments.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "runtime/routine_registry.h"
#include "tests/unit/runtime/child_process.h"

namespace {

int procedure_calls = 0;
object returns_seven() { return 7; }
void count_call() { ++procedure_calls; }
object takes_one(object x) { return x; }

// Rows in ascending seq. File 14 plays the interpreter's own file.
const compiled_routine_row TEST_ROUTINES[] = {
    {"alpha", routine_code(returns_seven), 10, 14, 0},   // 0: local to file 14
    {"beta", routine_code(count_call), 20, -3, 0},       // 1: global of file 3
    {"beta", routine_code(returns_seven), 25, -5, 0},    // 2: global of file 5
    {"gamma", routine_code(returns_seven), 30, 7, 0},    // 3: local to file 7
    {"shared", routine_code(returns_seven), 35, -3, 0},  // 4: global of file 3
    {"shared", routine_code(returns_seven), 36, 14, 0},  // 5: local to file 14
    {"one_arg", routine_code(takes_one), 40, -14, 1},    // 6: takes a parameter
    {"late", routine_code(returns_seven), 100, -14, 0},  // 7: declared late
    END_ROUTINE_ROW,
};

const compiled_namespace_row TEST_NAMESPACES[] = {
    {"lib", 3, 5, 14},     // file 14 names file 3's globals "lib"
    {"other", 5, 60, 14},  // seen only from seq 60 on
    END_NAMESPACE_ROW,
};

class RoutineRegistry : public ::testing::Test {
  protected:
    void SetUp() override { set_compiled_routine_tables(TEST_ROUTINES, TEST_NAMESPACES); }
    void TearDown() override { set_compiled_routine_tables(nullptr, nullptr); }

    static int32_t find(int32_t seq, int32_t file, const std::string& name) {
        object n = text_object(name);
        int32_t id = find_routine_by_name(seq, file, n);
        drop_reference(n);
        return id;
    }

    // The search by sequence and the search by C text agree on every name
    // without a 0 byte.
    static int32_t find_both_ways(int32_t seq, int32_t file, const char* name) {
        int32_t id = find(seq, file, name);
        EXPECT_EQ(find_routine_by_text(seq, file, name), id) << "by text";
        return id;
    }
};

TEST_F(RoutineRegistry, CountsRowsBeforeTheEndRow) { EXPECT_EQ(compiled_routine_count, 8); }

TEST_F(RoutineRegistry, FindsPlainNamesByFileAndSequence) {
    struct Case { int32_t seq, file; const char* name; int32_t expected; };
    const Case cases[] = {
        {50, 14, "alpha", 0},    // the asker's own file
        {50, 7, "alpha", -1},    // a local routine of another file is not seen
        {50, 7, "gamma", 3},
        {50, 8, "gamma", -1},
        {22, 1, "beta", 1},      // only the first global exists yet
        {50, 1, "beta", -1},     // two globals of one name: ambiguous
        {50, 14, "shared", 5},   // the own file's routine wins over a global
        {50, 1, "shared", 4},
        {35, 14, "shared", 4},   // the local one is declared after the asker
        {50, 14, "late", -1},    // declared after the asker
        {100, 2, "late", 7},
        {50, 14, "Alpha", -1},   // letter case counts
        {50, 14, "", -1},
        {50, 14, "alpha ", -1},
        {9, 14, "alpha", -1},    // asker before every row
        {INT32_MAX, 1, "late", 7},    // an asker past the end row stops at it
        {INT32_MAX, 1, "missing", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from seq " + std::to_string(c.seq) + " file " +
                     std::to_string(c.file));
        EXPECT_EQ(find_both_ways(c.seq, c.file, c.name), c.expected);
    }
}

TEST_F(RoutineRegistry, FindsQualifiedNamesThroughTheNamespaceTable) {
    struct Case { int32_t seq, file; const char* name; int32_t expected; };
    const Case cases[] = {
        {22, 14, "lib:beta", 1},
        {50, 14, " lib\t:  beta", 1},  // blanks around the namespace, before the routine
        {50, 14, "lib:beta ", -1},     // but not after the routine name
        {50, 14, "lib:shared", 4},     // file 3's global, not file 14's local
        {50, 14, "lib:alpha", -1},     // not a global of file 3
        {22, 15, "lib:beta", -1},      // declared in file 14 only
        {4, 14, "lib:beta", -1},       // before the include
        {50, 14, "other:beta", -1},    // its include comes at seq 60
        {60, 14, "other:beta", 2},
        {50, 14, ":beta", -1},         // empty namespace
        {50, 14, "  :beta", -1},
        {50, 14, "nope:beta", -1},
        {INT32_MAX, 99, "lib:beta", -1},  // the walk stops at the end row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_both_ways(c.seq, c.file, c.name), c.expected);
    }
}

TEST_F(RoutineRegistry, TheInterpretersOwnEmptyNamespaceTableRefusesEveryQualifiedName) {
    set_compiled_routine_tables(TEST_ROUTINES, nullptr);
    EXPECT_EQ(find(50, 14, "lib:beta"), -1);
    EXPECT_EQ(find(50, 14, "alpha"), 0);
}

TEST_F(RoutineRegistry, NamesThatCannotNameARoutineGiveMinusOneWithoutAFatalError) {
    EXPECT_EQ(find_routine_by_name(50, 14, 5), -1);
    object d = box_double(1.5);
    EXPECT_EQ(find_routine_by_name(50, 14, d), -1);
    drop_reference(d);
    EXPECT_EQ(find(50, 14, std::string(1040, 'a')), -1);
    EXPECT_EQ(find(50, 14, std::string(1039, 'a')), -1);  // searched, just not there
    EXPECT_EQ(find(50, 14, std::string("alpha\0x", 7)), -1);  // no prefix match
    object nested = object_list({'a', object_list({'b'})});
    EXPECT_EQ(find_routine_by_name(50, 14, nested), -1);
    drop_reference(nested);
    object as_doubles = object_list({box_double(97.0), 'l', 'p', 'h', 'a'});
    EXPECT_EQ(find_routine_by_name(50, 14, as_doubles), 0);
    drop_reference(as_doubles);
}

TEST_F(RoutineRegistry, TooLongATextNamesNoRoutine) {
    EXPECT_EQ(find_routine_by_text(50, 14, std::string(1040, 'a').c_str()), -1);
    EXPECT_EQ(find_routine_by_text(50, 14, std::string(1039, 'a').c_str()), -1);
}

// A table of many names, most of them twice (a global and, later, a local of
// file 14), as large as the interpreter's own: every row is found, and the
// local one wins once declared.
TEST(RoutineRegistryIndex, FindsEveryRowOfALargeTable) {
    constexpr int NAMES = 300;
    std::vector<std::string> names;
    for (int i = 0; i < NAMES; ++i) names.push_back("op" + std::to_string(i * 7919 % 1000));
    std::vector<compiled_routine_row> rows;
    for (int i = 0; i < NAMES; ++i) rows.push_back({names[i].c_str(), routine_code(returns_seven), i, -3, 0});
    for (int i = 0; i < NAMES; i += 2)
        rows.push_back({names[i].c_str(), routine_code(returns_seven), NAMES + i, 14, 0});
    rows.push_back(END_ROUTINE_ROW);
    set_compiled_routine_tables(rows.data(), nullptr);
    for (int i = 0; i < NAMES; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(find_routine_by_text(NAMES - 1, 14, names[i].c_str()), i);  // the global
        int32_t local = i % 2 == 0 ? NAMES + i / 2 : i;
        EXPECT_EQ(find_routine_by_text(2 * NAMES, 14, names[i].c_str()), local);
    }
    EXPECT_EQ(find_routine_by_text(2 * NAMES, 14, "op1000"), -1);
    set_compiled_routine_tables(nullptr, nullptr);
}

TEST_F(RoutineRegistry, CallsRowsWithoutParametersOnly) {
    object result = -5;
    EXPECT_TRUE(call_routine_without_arguments(0, &result));
    EXPECT_EQ(result, 7);

    procedure_calls = 0;
    result = -5;
    EXPECT_TRUE(call_routine_without_arguments(1, &result));  // a procedure gives 0
    EXPECT_EQ(result, 0);
    EXPECT_EQ(procedure_calls, 1);

    for (int32_t id : {6, 8, 9, -1, 999999}) {
        SCOPED_TRACE(id);
        result = -5;
        EXPECT_FALSE(call_routine_without_arguments(id, &result));
        EXPECT_EQ(result, -5);
    }
}

}  // namespace
