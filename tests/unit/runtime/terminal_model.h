// A small model of an ANSI terminal for the console tests: it runs what the
// console's painter writes (cursor moves, colours, erasing, scroll margins,
// line feeds, reverse index, UTF-8 text) so a test can compare the screen a
// user would see with the console's cell buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Takes the painter's output byte by byte and keeps the resulting screen as a grid of cells. run()
// passes each byte to step(), which tells text from escape sequences; finished sequences go to
// csi() and characters to print(). Both work on the same cursor, colours and scroll margins, all
// counted from 0 inside the class. The parsing state is kept between calls of run(), so a sequence
// or a UTF-8 character may be split over two of them.
class terminal_model {
public:
    struct cell {
        uint32_t code_point = ' ';
        int attribute = 7;  // console colours: background << 4 | foreground
    };

    terminal_model(int rows, int columns) : rows_(rows), columns_(columns), cells_(rows * columns), bottom_(rows - 1) {}

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // Cells are stored row by row, so on 80 columns row 2, column 5 is index 165. The position is
    // not checked against the size.
    const cell& at(int row, int column) const { return cells_[row * columns_ + column]; }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    bool cursor_visible() const { return cursor_visible_; }
    bool autowrap() const { return autowrap_; }
    int attribute() const { return bg_ << 4 | fg_; }

    void run(const std::string& bytes) {
        for (unsigned char b : bytes) step(b);
    }

private:
    // ANSI has red in bit 0 and blue in bit 2, the console the other way round, so the two bits
    // change places and green stays. ANSI red 1 becomes 4, and yellow 3 becomes 6.
    static int console_colour(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }

    void step(unsigned char b) {
        if (state_ == 1) {  // after ESC
            state_ = 0;
            if (b == '[') {
                state_ = 2;
                params_.clear();
                return;
            }
            // Any other byte after ESC is dropped together with the ESC.
            if (b == 'M') reverse_index();
            return;
        }
        if (state_ == 2) {  // inside CSI
            // Bytes in this range are collected as parameters, and the first byte outside it ends
            // the sequence and names the command.
            if (b >= 0x20 && b <= 0x3F) {
                params_.push_back(static_cast<char>(b));
                return;
            }
            state_ = 0;
            csi(static_cast<char>(b));
            return;
        }
        if (utf8_left_ > 0) {
            // Each following byte adds 6 bits. For C3 A9 the lead byte leaves 3, and 3 << 6 | 0x29
            // gives 0xE9.
            code_point_ = (code_point_ << 6) | (b & 0x3F);
            if (--utf8_left_ == 0) print(code_point_);
            return;
        }
        if (b == 0x1B) state_ = 1;
        else if (b == '\r') { column_ = 0; wrap_pending_ = false; }
        else if (b == '\n') line_feed();
        else if (b >= 0xF0) { code_point_ = b & 0x07; utf8_left_ = 3; }
        else if (b >= 0xE0) { code_point_ = b & 0x0F; utf8_left_ = 2; }
        else if (b >= 0xC0) { code_point_ = b & 0x1F; utf8_left_ = 1; }
        else if (b >= 0x20) print(b);
    }

    // An empty parameter is stored as -1 so that csi() can put in the command's own default:
    // "5;;7" gives 5, -1, 7, and no text at all gives a single -1. The question mark of a private
    // mode is skipped.
    std::vector<int> numbers() const {
        std::vector<int> n;
        int value = -1;
        for (char c : params_) {
            if (c >= '0' && c <= '9') value = (value < 0 ? 0 : value * 10) + (c - '0');
            else if (c == ';') { n.push_back(value); value = -1; }
        }
        n.push_back(value);
        return n;
    }

    void csi(char final) {
        std::vector<int> n = numbers();
        auto arg = [&](size_t i, int fallback) { return i < n.size() && n[i] >= 0 ? n[i] : fallback; };
        bool private_mode = !params_.empty() && params_[0] == '?';
        wrap_pending_ = false;
        switch (final) {
            case 'H':
                // Positions arrive counted from 1 and are clamped to the screen, so 0 and 1 both
                // mean the first row, and 99 on 25 rows means row 24 here.
                row_ = std::min(std::max(arg(0, 1), 1), rows_) - 1;
                column_ = std::min(std::max(arg(1, 1), 1), columns_) - 1;
                break;
            case 'J':
                if (arg(0, 0) == 2) for (auto& c : cells_) c = blank();
                break;
            case 'K':
                for (int x = column_; x < columns_; ++x) cells_[row_ * columns_ + x] = blank();
                break;
            case 'm':
                // A missing number counts as 0, so a bare ESC [ m resets the colours.
                for (size_t i = 0; i < n.size(); ++i) sgr(n[i] < 0 ? 0 : n[i]);
                break;
            case 'r':
                // "5;20" makes rows 4 to 19 the scroll area, both included. Without numbers the
                // whole screen scrolls again, and in either case the cursor goes home.
                top_ = arg(0, 1) - 1;
                bottom_ = arg(1, rows_) - 1;
                row_ = column_ = 0;
                break;
            case 'h':
            case 'l':
                if (private_mode && arg(0, 0) == 25) cursor_visible_ = final == 'h';
                if (private_mode && arg(0, 0) == 7) autowrap_ = final == 'h';
                break;
            case 'q':
                cursor_style_ = arg(0, 0);
                break;
            default:
                break;
        }
    }

    // 31 gives foreground 4 and 94 gives 8 + 1 = 9, the bright colours being the upper eight.
    // Codes not listed change nothing.
    void sgr(int code) {
        if (code == 0) { fg_ = 7; bg_ = 0; }
        else if (code == 39) fg_ = 7;
        else if (code == 49) bg_ = 0;
        else if (code >= 30 && code <= 37) fg_ = console_colour(code - 30);
        else if (code >= 90 && code <= 97) fg_ = 8 + console_colour(code - 90);
        else if (code >= 40 && code <= 47) bg_ = console_colour(code - 40);
        else if (code >= 100 && code <= 107) bg_ = 8 + console_colour(code - 100);
    }

    // Erased cells take the background in force, as terminals do.
    cell blank() const { return cell{' ', bg_ << 4 | 7}; }

    // The wrap is delayed: a character in the last column leaves the cursor there, and only the
    // next one moves to a new line. A full bottom row therefore does not scroll by itself. With
    // autowrap off, further characters overwrite the last column.
    void print(uint32_t cp) {
        if (wrap_pending_ && autowrap_) {
            column_ = 0;
            line_feed();
        }
        wrap_pending_ = false;
        cells_[row_ * columns_ + column_] = cell{cp, bg_ << 4 | fg_};
        if (column_ == columns_ - 1) wrap_pending_ = autowrap_;
        else ++column_;
    }

    void scroll_up() {
        // Rows are copied from the top down, so each is read before it is overwritten.
        // scroll_down() goes the other way for the same reason.
        for (int r = top_; r < bottom_; ++r)
            for (int x = 0; x < columns_; ++x) cells_[r * columns_ + x] = cells_[(r + 1) * columns_ + x];
        for (int x = 0; x < columns_; ++x) cells_[bottom_ * columns_ + x] = blank();
    }

    void scroll_down() {
        for (int r = bottom_; r > top_; --r)
            for (int x = 0; x < columns_; ++x) cells_[r * columns_ + x] = cells_[(r - 1) * columns_ + x];
        for (int x = 0; x < columns_; ++x) cells_[top_ * columns_ + x] = blank();
    }

    // The column is kept, so a new line at the left edge needs a carriage return as well.
    // Scrolling happens only on the bottom margin; below it the cursor moves down and stops at the
    // last row.
    void line_feed() {
        wrap_pending_ = false;
        if (row_ == bottom_) scroll_up();
        else if (row_ < rows_ - 1) ++row_;
    }

    // Mirrors line_feed(): scrolls only on the top margin, and above it moves up as far as row 0.
    void reverse_index() {
        if (row_ == top_) scroll_down();
        else if (row_ > 0) --row_;
    }

    int rows_;
    int columns_;
    std::vector<cell> cells_;
    int top_ = 0;
    int bottom_;
    int row_ = 0;
    int column_ = 0;
    int fg_ = 7;
    int bg_ = 0;
    bool autowrap_ = true;
    bool wrap_pending_ = false;
    bool cursor_visible_ = true;
    int cursor_style_ = 0;
    // 0 for plain text, 1 after ESC, 2 inside a control sequence.
    int state_ = 0;
    std::string params_;
    uint32_t code_point_ = 0;
    // Continuation bytes still to come; the character is printed when this reaches 0.
    int utf8_left_ = 0;
};
