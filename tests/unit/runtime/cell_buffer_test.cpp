// The console's cell buffer, whose cells are made when first read or written:
// a buffer that was never touched must read, change and resize exactly as one
// whose cells were made at its reset.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/windows/cell_buffer.h"

namespace {

constexpr uint16_t WHITE_ON_BLACK = 7;
constexpr uint16_t YELLOW_ON_BLUE = 0x1E;

screen_cell blank_in(uint16_t attribute) {
    screen_cell c;
    c.attribute = attribute;
    return c;
}

// Every cell of the rectangle [x0, x1) x [y0, y1) is the blank of the attribute.
void expect_blank(const cell_buffer& b, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint16_t attribute) {
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) ASSERT_EQ(b.at(x, y), blank_in(attribute)) << x << "," << y;
}

TEST(CellBufferTest, AnUntouchedBufferReadsBlankWithEveryRowChanged) {
    cell_buffer b;
    b.reset(80, 25, YELLOW_ON_BLUE);
    EXPECT_EQ(b.width(), 80);
    EXPECT_EQ(b.height(), 25);
    EXPECT_TRUE(b.changed());
    for (int32_t y = 0; y < 25; ++y) EXPECT_TRUE(b.row_changed(y)) << y;
    expect_blank(b, 0, 80, 0, 25, YELLOW_ON_BLUE);
    b.forget_changes();
    EXPECT_FALSE(b.changed());
    EXPECT_FALSE(b.row_changed(0));
}

TEST(CellBufferTest, TheFirstChangeOfAnUntouchedBufferLeavesTheOtherCellsBlank) {
    struct change_case {
        const char* what;
        void (*change)(cell_buffer&);
        int32_t changed_row;  // the one row that is no longer blank, -1 for none
    };
    const change_case cases[] = {
        {"put", [](cell_buffer& b) { b.put(3, 2, {'x', 0, WHITE_ON_BLACK}); }, 2},
        {"write", [](cell_buffer& b) { b.write(0, 4, "hi", 2, WHITE_ON_BLACK); }, 4},
        {"fill", [](cell_buffer& b) { b.fill_rows(1, 1, WHITE_ON_BLACK); }, 1},
        {"scroll", [](cell_buffer& b) { b.scroll(0, 9, 1, WHITE_ON_BLACK); }, 9},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        cell_buffer b;
        b.reset(10, 10, YELLOW_ON_BLUE);
        b.forget_changes();
        c.change(b);
        for (int32_t y = 0; y < 10; ++y)
            if (y != c.changed_row) expect_blank(b, 0, 10, y, y + 1, YELLOW_ON_BLUE);
        EXPECT_TRUE(b.row_changed(c.changed_row));
    }
}

TEST(CellBufferTest, AResizeKeepsTheSharedCellsOfAnUntouchedBufferInItsAttribute) {
    cell_buffer b;
    b.reset(4, 3, YELLOW_ON_BLUE);
    b.resize(6, 2, WHITE_ON_BLACK);
    EXPECT_EQ(b.width(), 6);
    EXPECT_EQ(b.height(), 2);
    expect_blank(b, 0, 4, 0, 2, YELLOW_ON_BLUE);  // the old buffer's cells
    expect_blank(b, 4, 6, 0, 2, WHITE_ON_BLACK);  // new ones

    cell_buffer same;
    same.reset(4, 3, WHITE_ON_BLACK);
    same.resize(2, 5, WHITE_ON_BLACK);
    expect_blank(same, 0, 2, 0, 5, WHITE_ON_BLACK);
}

TEST(CellBufferTest, AResizeKeepsWhatWasWritten) {
    cell_buffer b;
    b.reset(4, 3, WHITE_ON_BLACK);
    b.write(1, 1, "ab", 2, YELLOW_ON_BLUE);
    b.resize(8, 8, WHITE_ON_BLACK);
    EXPECT_EQ(b.at(1, 1).character, 'a');
    EXPECT_EQ(b.at(2, 1).character, 'b');
    EXPECT_EQ(b.at(2, 1).attribute, YELLOW_ON_BLUE);
    expect_blank(b, 4, 8, 0, 8, WHITE_ON_BLACK);
}

}  // namespace
