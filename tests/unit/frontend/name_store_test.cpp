// The name index: one record per distinct name, found by number and by text,
// through growth of its table, and after the table was given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/name_store.h"
#include "frontend/symbol_name.h"

namespace {

std::string name_of(size_t k) { return "name_" + std::to_string(k); }

TEST(NameStore, EachDistinctNameGetsOneNumberFromOne) {
    name_store names;
    struct Case {
        const char* name;
        uint32_t number;
    } cases[] = {
        {"x", 1}, {"count_1", 2}, {"count_2", 3}, {"x", 1},  // same length, same text
        {"count_1", 2}, {"X", 4}, {"count_10", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(names.intern(c.name), c.number) << c.name;
    EXPECT_EQ(names.count(), 5u);
    for (const Case& c : cases) {
        EXPECT_EQ(names.find_number(c.name, name_hash(c.name)), c.number) << c.name;
        const name_record* r = names.find(c.name, name_hash(c.name));
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(std::string(r->text, r->length), c.name);
        EXPECT_EQ(r->text[r->length], '\0') << c.name;
        EXPECT_EQ(r->first_linked, 0) << c.name;
    }
    for (const char* unknown : {"y", "count_", "count_3", "count_11", "xx"}) {
        EXPECT_EQ(names.find_number(unknown, name_hash(unknown)), 0u) << unknown;
        EXPECT_EQ(names.find(unknown, name_hash(unknown)), nullptr) << unknown;
    }
}

TEST(NameStore, GrowthKeepsEveryNameAndEveryRecordInPlace) {
    // Past several doublings of the table and several blocks of records and of text.
    constexpr size_t COUNT = 20000;
    name_store names;
    std::vector<const name_record*> first_records;
    for (size_t k = 0; k < COUNT; ++k) {
        uint32_t number = names.intern(name_of(k));
        ASSERT_EQ(number, k + 1);
        if (k < 100) first_records.push_back(names.record(number));
    }
    const std::string long_name(40000, 'q');  // longer than a quarter of a text block
    const uint32_t long_number = names.intern(long_name);
    EXPECT_EQ(names.count(), COUNT + 1);

    for (size_t k = 0; k < first_records.size(); ++k) EXPECT_EQ(names.record(k + 1), first_records[k]) << k;
    for (size_t k = 0; k < COUNT; ++k) {
        const std::string name = name_of(k);
        ASSERT_EQ(names.find_number(name, name_hash(name)), k + 1) << name;
        ASSERT_EQ(names.intern(name), k + 1) << name;
    }
    EXPECT_EQ(names.find_number(long_name, name_hash(long_name)), long_number);
    EXPECT_EQ(names.record(long_number)->length, long_name.size());
    EXPECT_EQ(names.count(), COUNT + 1);
}

TEST(NameStore, AfterReleaseTheNextSearchBuildsTheTableAgain) {
    name_store names;
    for (size_t k = 0; k < 3000; ++k) names.intern(name_of(k));
    const name_record* kept = names.record(7);
    names.release_index();

    // Records stay; finding rebuilds the table, and interning never makes a
    // second record of a name it had.
    EXPECT_EQ(names.record(7), kept);
    for (size_t k = 0; k < 3000; ++k) ASSERT_EQ(names.find_number(name_of(k), name_hash(name_of(k))), k + 1);
    names.release_index();
    EXPECT_EQ(names.intern(name_of(5)), 6u);
    EXPECT_EQ(names.intern("fresh"), 3001u);
    EXPECT_EQ(names.count(), 3001u);

    name_store empty;
    empty.release_index();
    EXPECT_EQ(empty.find_number("x", name_hash("x")), 0u);
    EXPECT_EQ(empty.intern("x"), 1u);
}

TEST(SymbolName, NumberZeroIsTheEmptyName) {
    symbol_name none;
    EXPECT_EQ(none.number(), 0u);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.view(), "");
    EXPECT_EQ(none.record(), &no_name_record);
    EXPECT_EQ(std::string(none.c_str()), "");
}

}  // namespace
