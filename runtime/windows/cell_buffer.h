// The console's screen buffer: width x height character cells, each a
// character byte and a 16-bit attribute (background << 4 | foreground), which
// the screen operations write and read back. Coordinates are 0-based; every
// operation clips to the buffer. Rows are reached through an index, so a
// scroll moves row numbers, not cells. The buffer also records what changed
// since the painter last looked: rows written and regions scrolled.
//
// A new size's cells are made when they are first read or written: a console
// over a redirected standard output may never hold a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct screen_cell {
    uint8_t character = ' ';
    uint8_t unused = 0;  // keeps the cell's four bytes defined, so rows compare as memory
    uint16_t attribute = 7;
    friend bool operator==(const screen_cell&, const screen_cell&) = default;
};
static_assert(sizeof(screen_cell) == 4, "a cell is four bytes");

// One scroll of rows top..bottom (inclusive) by amount: up when positive.
struct scroll_record {
    int32_t top;
    int32_t bottom;
    int32_t amount;
};

class cell_buffer {
public:
    // A blank buffer of the size given, in the attribute.
    void reset(int32_t width, int32_t height, uint16_t attribute);
    // A new size keeping the cells both sizes share; new cells blank.
    void resize(int32_t width, int32_t height, uint16_t attribute);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    const screen_cell* row(int32_t y) const {
        make_cells();
        return &cells_[static_cast<size_t>(row_start_[y])];
    }
    screen_cell at(int32_t x, int32_t y) const { return row(y)[x]; }

    void put(int32_t x, int32_t y, screen_cell cell);
    // n characters from (x, y) along the row, in the attribute.
    void write(int32_t x, int32_t y, const char* text, int32_t n, uint16_t attribute);
    // Blanks rows first..last in the attribute.
    void fill_rows(int32_t first, int32_t last, uint16_t attribute);
    // Moves rows top..bottom by amount (up when positive), the rows left blank in
    // the attribute; an amount of the region's height or more blanks it all.
    void scroll(int32_t top, int32_t bottom, int32_t amount, uint16_t attribute);

    // ---- changes since forget_changes -------------------------------------------
    bool changed() const { return any_changed_; }
    bool row_changed(int32_t y) const {
        make_cells();
        return changed_rows_[static_cast<size_t>(y)] != 0;
    }
    // The scrolls in order, merged where one continues the last; empty and
    // `scrolls_lost` when there were too many to keep.
    const std::vector<scroll_record>& scrolls() const { return scrolls_; }
    bool scrolls_lost() const { return scrolls_lost_; }
    void forget_changes();

private:
    // The cells of the size reset gave, blank in its attribute, and the rows'
    // records, when they are not made yet.
    void make_cells() const {
        if (cells_.empty()) make_blank_cells();
    }
    void make_blank_cells() const;
    screen_cell* row_cells(int32_t y) {
        make_cells();
        return &cells_[static_cast<size_t>(row_start_[y])];
    }
    void mark_row(int32_t y);
    void blank_row(int32_t y, uint16_t attribute);
    void record_scroll(int32_t top, int32_t bottom, int32_t amount);

    int32_t width_ = 0;
    int32_t height_ = 0;
    uint16_t blank_attribute_ = 7;  // of the cells not made yet
    // Empty until made (make_cells); then width_ * height_ cells.
    mutable std::vector<screen_cell> cells_;
    mutable std::vector<int32_t> row_start_;  // first cell of row y
    mutable std::vector<uint8_t> changed_rows_;
    std::vector<scroll_record> scrolls_;
    bool scrolls_lost_ = false;
    bool any_changed_ = false;
};
