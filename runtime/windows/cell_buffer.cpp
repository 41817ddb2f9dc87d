/*
 * Keeps a grid of character cells with attributes and records what changed since the last
 * forget_changes, as a flag per row and a short list of scrolls. Rows are reached through
 * row_start_, so a scroll reorders row offsets instead of moving cells. After a reset the cell
 * storage is empty and is filled with blanks later, with every row flagged as changed. Coordinates
 * start at 0, and writes outside the grid are clipped or ignored.
 */
#include "runtime/windows/cell_buffer.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr size_t SCROLLS_KEPT = 32;
}

void cell_buffer::reset(int32_t width, int32_t height, uint16_t attribute) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    blank_attribute_ = attribute;
    cells_.clear();
    row_start_.clear();
    changed_rows_.clear();
    scrolls_.clear();
    // No scroll is recorded until forget_changes, since there is no earlier picture for it to
    // apply to.
    scrolls_lost_ = true;
    any_changed_ = true;
}

void cell_buffer::make_blank_cells() const {
    screen_cell blank;
    blank.attribute = blank_attribute_;
    cells_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), blank);
    row_start_.resize(static_cast<size_t>(height_));
    for (int32_t y = 0; y < height_; ++y) row_start_[static_cast<size_t>(y)] = y * width_;
    // Every row counts as changed since the reset.
    changed_rows_.assign(static_cast<size_t>(height_), 1);
}

void cell_buffer::resize(int32_t width, int32_t height, uint16_t attribute) {
    // The old contents are moved out first because reset clears the storage. The part both sizes
    // share is then copied back from the top left corner.
    cell_buffer old = std::move(*this);
    reset(width, height, attribute);
    if (old.cells_.empty()) {
        // Nothing was written: the old size's cells are all blank in their
        // attribute, and so are those of the new size that it shared.
        if (old.blank_attribute_ == attribute) return;
        old.make_cells();
    }
    int32_t rows = std::min(old.height_, height_);
    int32_t columns = std::min(old.width_, width_);
    for (int32_t y = 0; y < rows; ++y) std::copy_n(old.row(y), columns, row_cells(y));
}

void cell_buffer::mark_row(int32_t y) {
    make_cells();
    changed_rows_[static_cast<size_t>(y)] = 1;
    any_changed_ = true;
}

// Does not flag the row as changed; the callers do that.
void cell_buffer::blank_row(int32_t y, uint16_t attribute) {
    screen_cell blank;
    blank.attribute = attribute;
    std::fill_n(row_cells(y), width_, blank);
}

void cell_buffer::put(int32_t x, int32_t y, screen_cell cell) {
    if (!contains(x, y)) return;
    row_cells(y)[x] = cell;
    mark_row(y);
}

void cell_buffer::write(int32_t x, int32_t y, const char* text, int32_t n, uint16_t attribute) {
    if (y < 0 || y >= height_ || n <= 0) return;
    // Clips in 64 bits so that x + n cannot overflow. With x = -2 and n = 5, columns 0 to 2
    // receive text[2] to text[4].
    int64_t from = std::max<int64_t>(x, 0);
    int64_t to = std::min<int64_t>(static_cast<int64_t>(x) + n, width_);
    if (from >= to) return;
    screen_cell* cells = row_cells(y);
    for (int64_t i = from; i < to; ++i) {
        cells[i].character = static_cast<uint8_t>(text[i - x]);
        cells[i].attribute = attribute;
    }
    mark_row(y);
}

void cell_buffer::fill_rows(int32_t first, int32_t last, uint16_t attribute) {
    first = std::max(first, 0);
    last = std::min(last, height_ - 1);
    for (int32_t y = first; y <= last; ++y) {
        blank_row(y, attribute);
        mark_row(y);
    }
}

void cell_buffer::scroll(int32_t top, int32_t bottom, int32_t amount, uint16_t attribute) {
    top = std::max(top, 0);
    bottom = std::min(bottom, height_ - 1);
    if (top > bottom || amount == 0) return;
    int32_t size = bottom - top + 1;
    int64_t distance = std::llabs(static_cast<int64_t>(amount));
    // Nothing of the region would survive, so it is blanked and no scroll is recorded.
    if (distance >= size) {
        fill_rows(top, bottom, attribute);
        return;
    }
    make_cells();
    auto first = row_start_.begin() + top;
    auto end = row_start_.begin() + bottom + 1;
    int32_t k = static_cast<int32_t>(distance);
    if (amount > 0) {
        // A positive amount moves the text up. For rows 0 to 4 and k = 2 the order becomes 2, 3,
        // 4, 0, 1, and the two rows that wrapped round to the bottom are blanked.
        std::rotate(first, first + k, end);
        for (int32_t y = bottom - k + 1; y <= bottom; ++y) blank_row(y, attribute);
    } else {
        std::rotate(first, end - k, end);
        for (int32_t y = top; y < top + k; ++y) blank_row(y, attribute);
    }
    for (int32_t y = top; y <= bottom; ++y) mark_row(y);
    record_scroll(top, bottom, amount);
}

void cell_buffer::record_scroll(int32_t top, int32_t bottom, int32_t amount) {
    if (scrolls_lost_) return;
    if (!scrolls_.empty()) {
        scroll_record& last = scrolls_.back();
        // Scrolls of the same region in the same direction add up while the sum stays within its
        // height: in 5 rows, 2 and 2 become 4, but a further 2 starts a new record.
        if (last.top == top && last.bottom == bottom && (last.amount > 0) == (amount > 0) &&
            std::llabs(static_cast<int64_t>(last.amount) + amount) <= bottom - top + 1) {
            last.amount += amount;
            return;
        }
    }
    // A partial list would be misleading, so one scroll too many discards them all until the next
    // forget_changes.
    if (scrolls_.size() == SCROLLS_KEPT) {
        scrolls_.clear();
        scrolls_lost_ = true;
        return;
    }
    scrolls_.push_back({top, bottom, amount});
}

void cell_buffer::forget_changes() {
    // Making the cells flags every row, so it has to come before the flags are cleared.
    make_cells();
    std::fill(changed_rows_.begin(), changed_rows_.end(), 0);
    scrolls_.clear();
    scrolls_lost_ = false;
    any_changed_ = false;
}
