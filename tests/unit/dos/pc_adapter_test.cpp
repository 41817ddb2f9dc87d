// The emulated adapter against its fixed points: the BIOS data area of each
// mode, text rows, lines (end points, connection, clipping), filled polygons
// (pixel counts, the even-odd rule), ellipses (the box's sides touched, nothing
// outside it), images in each packed format, text output, palettes and pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "dos/pc_adapter.h"
#include "dos/pc_image_format.h"
#include "dos/pc_memory.h"

namespace {

using pixel_set = std::set<std::pair<int32_t, int32_t>>;

// Drives the emulated adapter through its calls and checks the results from two sides: the
// adapter's own read calls and the bytes in emulated low memory. Mode, colours, text position,
// palette and pages are state that outlives a test, so a reset runs before each one. The graphics
// tests choose a mode, draw, and gather the nonzero pixels as a set of (x, y) pairs to count or
// compare; the text tests start in the mode the reset leaves and read character cells at 0xB8000.
// Setting a mode again also clears the picture between cases.
class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override { reset_adapter(); }

    // Mode `mode`, drawing colour 5, every pixel 0.
    static void graphics(int32_t mode) {
        // A mode call returns the number of text rows, or 0 for a refusal. The ASSERT leaves only
        // this helper, so after a refusal the calling test still goes on, already marked as
        // failed.
        ASSERT_NE(adapter_set_mode(mode), 0);
        adapter_set_colour(5);
    }

    // Scans the whole screen of the current mode, so clipped parts of a shape are simply missing
    // from the set. Pixels drawn in colour 0 cannot be told from untouched ones. The pairs come
    // out sorted by x, then by y.
    static pixel_set drawn() {
        pixel_set s;
        const pc_mode& m = adapter_mode();
        for (int32_t y = 0; y < m.y_pixels; ++y)
            for (int32_t x = 0; x < m.x_pixels; ++x)
                if (adapter_get_pixel(x, y) != 0) s.insert({x, y});
        return s;
    }

    // Row and column count from 1, and a cell takes two bytes with the character first. Row 24,
    // column 79 lies at (23 * 80 + 78) * 2 = 3836. The fixed 80 limits this to 80-column modes,
    // and the fixed base to page 0.
    static std::string text_row(int32_t row, int32_t from, int32_t count) {
        std::string s;
        for (int32_t c = 0; c < count; ++c)
            s += static_cast<char>(pc_read8(0xB8000 + static_cast<uint32_t>(((row - 1) * 80 + from - 1 + c) * 2)));
        return s;
    }

    static void write(const std::string& text) { adapter_output_text(text.data(), text.size()); }
};

// ---- modes ------------------------------------------------------------------------------

TEST_F(AdapterTest, EachModeSetsItsGeometryAndTheBiosDataArea) {
    // The mode number and the one stored in the BIOS data area are separate fields because they
    // differ for the large modes: 257 is stored as 0x61 and 260 as 0x64.
    struct Case {
        int32_t mode;
        uint8_t bios_mode;
        uint16_t columns, rows, character_height;
        int16_t x, y, colours, pages;
    };
    const Case cases[] = {
        {0, 0x00, 40, 25, 16, 0, 0, 32, 8},      {3, 0x03, 80, 25, 16, 0, 0, 32, 8},
        {7, 0x07, 80, 25, 16, 0, 0, 32, 8},      {4, 0x04, 40, 25, 8, 320, 200, 4, 1},
        {6, 0x06, 80, 25, 8, 640, 200, 2, 1},    {13, 0x0D, 40, 25, 8, 320, 200, 16, 8},
        {16, 0x10, 80, 25, 14, 640, 350, 16, 2}, {18, 0x12, 80, 30, 16, 640, 480, 16, 1},
        {19, 0x13, 40, 25, 8, 320, 200, 256, 1}, {257, 0x61, 80, 30, 16, 640, 480, 256, 1},
        {260, 0x64, 128, 48, 16, 1024, 768, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(adapter_set_mode(c.mode), c.rows);
        EXPECT_EQ(pc_read8(BDA_VIDEO_MODE), c.bios_mode);
        EXPECT_EQ(pc_read16(BDA_COLUMNS), c.columns);
        // The data area holds the last row's index, not the count: 24 for 25 rows, 47 for the 48
        // rows of mode 260.
        EXPECT_EQ(pc_read8(BDA_ROWS_MINUS_ONE), c.rows - 1);
        EXPECT_EQ(pc_read16(BDA_CHARACTER_HEIGHT), c.character_height);
        video_config_record v{};
        adapter_read_config(&v);
        EXPECT_EQ(v.mode, c.mode);
        EXPECT_EQ(v.x_pixels, c.x);
        EXPECT_EQ(v.y_pixels, c.y);
        EXPECT_EQ(v.text_columns, c.columns);
        EXPECT_EQ(v.text_rows, c.rows);
        EXPECT_EQ(v.colours, c.colours);
        EXPECT_EQ(v.pages, c.pages);
    }
    // Still in mode 260 from the last case, which has the colour port. A case added at the end of
    // the table must keep that true; mode 7 is the monochrome one and moves the port to 0x3B4.
    EXPECT_EQ(pc_read16(BDA_CRTC_PORT), 0x3D4);
    adapter_set_mode(7);
    EXPECT_EQ(pc_read16(BDA_CRTC_PORT), 0x3B4);
}

TEST_F(AdapterTest, AModeItLacksChangesNothingAndMinusOneIsTheStartMode) {
    adapter_set_mode(19);
    // A refusal shows in two ways, a return of 0 and a status of -1, while mode 19 stays in force.
    // The next successful call sets the status back to 0.
    EXPECT_EQ(adapter_set_mode(15), 0);
    EXPECT_EQ(adapter_status(), -1);
    EXPECT_EQ(adapter_mode().number, 19);
    EXPECT_EQ(adapter_set_mode(-1), 25);
    EXPECT_EQ(adapter_status(), 0);
    EXPECT_EQ(adapter_mode().number, 3);
}

TEST_F(AdapterTest, TextModesTakeTheirFourRowCountsAndRefuseOthers) {
    for (int32_t rows : {25, 28, 43, 50}) {
        EXPECT_EQ(adapter_set_text_rows(rows), rows);
        EXPECT_EQ(pc_read8(BDA_ROWS_MINUS_ONE), rows - 1);
        video_config_record v{};
        adapter_read_config(&v);
        EXPECT_EQ(v.text_rows, rows);
        // The page count falls as the rows grow: 8 pages at 25 rows, 5 at 28, and 4 at both 43 and
        // 50.
        EXPECT_EQ(v.pages, rows == 25 ? 8 : rows == 28 ? 5 : 4);
    }
    // The refused count must leave the last accepted one, 50, in place.
    EXPECT_EQ(adapter_set_text_rows(30), 0);
    EXPECT_EQ(adapter_status(), -1);
    video_config_record v{};
    adapter_read_config(&v);
    EXPECT_EQ(v.text_rows, 50);
    adapter_set_mode(18);  // 480 lines: characters of 16, 14 or 8 lines
    // The row count is the screen height divided by the character height, rounded down: 480 / 8 =
    // 60 and 480 / 14 = 34. No character height offered here gives 25, so that count is refused
    // although text modes take it.
    EXPECT_EQ(adapter_set_text_rows(60), 60);
    EXPECT_EQ(adapter_set_text_rows(34), 34);
    EXPECT_EQ(adapter_set_text_rows(25), 0);
}

// ---- lines ------------------------------------------------------------------------------

TEST_F(AdapterTest, LinesDrawBothEndsAndEveryStepBetween) {
    graphics(19);
    struct Case {
        int32_t x0, y0, x1, y1;
    };
    // Between them the cases cover a shallow line in both directions, a vertical one, a horizontal
    // one drawn leftwards, a steep one drawn upwards, a single point and a line across the whole
    // screen.
    const Case cases[] = {{0, 0, 10, 3}, {10, 3, 0, 0}, {5, 5, 5, 40}, {50, 9, 20, 9},
                          {7, 100, 9, 20}, {100, 100, 100, 100}, {0, 199, 319, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
        // Clears the line of the previous case; without it the pixel counts would add up.
        adapter_set_mode(19);
        adapter_set_colour(5);
        adapter_move_to(c.x0, c.y0);
        adapter_line_to(c.x1, c.y1);
        pixel_set s = drawn();
        EXPECT_TRUE(s.count({c.x0, c.y0}));
        EXPECT_TRUE(s.count({c.x1, c.y1}));
        // From (0, 0) to (10, 3) the longer axis has 10 steps, so 11 pixels. For the single point
        // it has 0 steps, which still gives 1 pixel.
        size_t major = static_cast<size_t>(std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)));
        EXPECT_EQ(s.size(), major + 1);
        // One pixel per step of the longer axis, each touching the one before.
        bool x_major = std::abs(c.x1 - c.x0) >= std::abs(c.y1 - c.y0);
        // The set's own order, x then y, does not follow a steep line. From (7, 100) to (9, 20) x
        // grows while y falls, so neighbours in the set could be many rows apart where the column
        // changes; sorting along the longer axis puts them in drawing order.
        std::vector<std::pair<int32_t, int32_t>> ordered(s.begin(), s.end());
        std::sort(ordered.begin(), ordered.end(), [&](auto a, auto b) {
            return x_major ? a.first < b.first : a.second < b.second;
        });
        for (size_t i = 1; i < ordered.size(); ++i) {
            EXPECT_LE(std::abs(ordered[i].first - ordered[i - 1].first), 1);
            EXPECT_LE(std::abs(ordered[i].second - ordered[i - 1].second), 1);
        }
        EXPECT_EQ(adapter_get_pixel(c.x1, c.y1), 5);
    }
}

TEST_F(AdapterTest, ALinePartlyOffTheScreenDrawsTheSamePixelsAsWhereItFits) {
    // The same line in mode 19 and, moved 200 pixels right and down, in a
    // 640 x 480 mode where it lies wholly on the screen.
    const int32_t x0 = -150, y0 = -40, x1 = 260, y1 = 230;
    graphics(19);
    adapter_move_to(x0, y0);
    adapter_line_to(x1, y1);
    pixel_set clipped = drawn();
    graphics(257);
    // The moved ends are (50, 160) and (460, 430), both inside 640 x 480, so this drawing needs no
    // clipping and can serve as the reference.
    adapter_move_to(x0 + 200, y0 + 200);
    adapter_line_to(x1 + 200, y1 + 200);
    pixel_set expected;
    // Keeps the part of the reference that falls in the 320 x 200 window starting at (200, 200)
    // and moves it back by 200. Equality then requires that clipping does not shift the steps of
    // the line.
    for (auto [x, y] : drawn())
        if (x - 200 >= 0 && x - 200 < 320 && y - 200 >= 0 && y - 200 < 200) expected.insert({x - 200, y - 200});
    // Two empty sets would compare equal, so the reference must hold something.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(clipped, expected);
}

TEST_F(AdapterTest, FarOffCoordinatesDrawOnlyWhatLiesOnTheScreen) {
    graphics(19);
    // The ends are 4,000,000,000 apart, more than an int32_t holds, so the adapter has to work out
    // the distance in a wider type. Row 7 is then filled across its 320 pixels.
    adapter_move_to(-2000000000, 7);
    adapter_line_to(2000000000, 7);
    EXPECT_EQ(drawn().size(), 320u);
    adapter_set_mode(19);
    adapter_set_colour(5);
    // Column 400 is to the right of the last column, 319, so the whole line misses the screen
    // however long it is.
    adapter_move_to(400, 0);
    adapter_line_to(400, 2000000000);
    EXPECT_TRUE(drawn().empty());
}

// ---- rectangles and polygons ------------------------------------------------------------

TEST_F(AdapterTest, FilledShapesHaveTheirPixelCounts) {
    struct Case {
        const char* name;
        std::vector<pc_point> points;
        size_t filled, border;
    };
    // Borders count shared corners once: the square has 4 * 11 - 4 = 40 border pixels around a
    // filled 11 * 11 = 121. A polygon of one or two points has no inside, so filled and outlined
    // give the same count.
    const std::vector<Case> cases = {
        // A right triangle: rows of 11, 10, ... 1 pixels; its border 10 + 10 + 10.
        {"triangle", {{0, 0}, {10, 0}, {0, 10}}, 66, 30},
        {"square", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 121, 40},
        {"one point", {{4, 4}}, 1, 1},
        {"a line there and back", {{0, 0}, {5, 0}}, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool fill : {true, false}) {
            graphics(19);
            // The first point is not repeated at the end of the lists; the adapter itself closes
            // the polygon.
            adapter_polygon(fill, c.points.data(), static_cast<int32_t>(c.points.size()));
            EXPECT_EQ(drawn().size(), fill ? c.filled : c.border);
        }
    }
    graphics(19);
    // Both corners belong to the rectangle, so 10 to 30 is 21 columns and 10 to 20 is 11 rows.
    adapter_rectangle(true, 30, 20, 10, 10);  // corners in any order
    EXPECT_EQ(drawn().size(), 21u * 11u);
    graphics(19);
    adapter_rectangle(false, 10, 10, 30, 20);
    // Two full rows of 21, plus the two side columns without their ends, 11 - 2 = 9 each: 60
    // pixels.
    EXPECT_EQ(drawn().size(), 2u * 21u + 2u * 9u);
}

TEST_F(AdapterTest, PolygonsAreFilledByTheEvenOddRule) {
    graphics(19);
    // Two triangles meeting at (20, 15): a bow tie.
    const pc_point bow_tie[] = {{10, 10}, {30, 20}, {10, 20}, {30, 10}};
    // On row 12 the crossing edges pass at x = 14 and x = 26, so (20, 12) is between them. On row
    // 15 they meet at x = 20, which leaves (11, 15) and (29, 15) outside.
    adapter_polygon(true, bow_tie, 4);
    EXPECT_EQ(adapter_get_pixel(20, 12), 5);  // inside the upper triangle
    EXPECT_EQ(adapter_get_pixel(20, 18), 5);  // and the lower
    EXPECT_EQ(adapter_get_pixel(11, 15), 0);  // beside the crossing
    EXPECT_EQ(adapter_get_pixel(29, 15), 0);
    // A star drawn in one stroke leaves its centre out.
    graphics(19);
    const pc_point star[] = {{50, 0}, {79, 90}, {2, 34}, {98, 34}, {21, 90}};
    // On row 50 the edges cross at about x = 24, 34, 66 and 76. Two lie left of x = 50, an even
    // number, so the centre is out. On row 20 only one does, at about 44, so that point is in.
    adapter_polygon(true, star, 5);
    EXPECT_EQ(adapter_get_pixel(50, 50), 0);
    EXPECT_EQ(adapter_get_pixel(50, 20), 5);
}

TEST_F(AdapterTest, APolygonOffTheScreenIsFilledWhereItCrossesIt) {
    graphics(19);
    const pc_point big[] = {{-1000000, -1000000}, {1000000, -1000000}, {1000000, 1000000}, {-1000000, 1000000}};
    adapter_polygon(true, big, 4);
    EXPECT_EQ(drawn().size(), 320u * 200u);
}

// ---- ellipses ---------------------------------------------------------------------------

TEST_F(AdapterTest, EllipsesTouchEachSideOfTheirBoxAndStayInside) {
    struct Case {
        int32_t x1, y1, x2, y2;
    };
    // The first box is 41 x 21 and has a middle pixel; the second is 42 x 22, so its centre falls
    // between pixels. The others are boxes one pixel wide or high, very small ones, and one with
    // its corners swapped.
    const Case cases[] = {{100, 50, 140, 70}, {100, 50, 141, 71}, {0, 0, 5, 3},  {10, 10, 10, 30},
                          {10, 10, 40, 10},   {10, 10, 11, 12},   {60, 5, 61, 6}, {300, 150, 200, 100}};
    for (const Case& c : cases) {
        for (bool fill : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " fill " << fill);
            graphics(19);
            adapter_ellipse(fill, c.x1, c.y1, c.x2, c.y2);
            pixel_set s = drawn();
            ASSERT_FALSE(s.empty());
            int32_t left = std::min(c.x1, c.x2), right = std::max(c.x1, c.x2);
            int32_t top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
            // The starting values are inverted so that the first pixel replaces them all. The
            // ASSERT above guarantees that there is one.
            int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
            for (auto [x, y] : s) {
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
                min_y = std::min(min_y, y);
                max_y = std::max(max_y, y);
                // Mirror images across the box's centre lines.
                EXPECT_TRUE(s.count({left + right - x, y}));
                // Adding the two sides avoids halving, so it also holds for even sizes: in the box
                // from 50 to 71, row 50 mirrors to 50 + 71 - 50 = 71.
                EXPECT_TRUE(s.count({x, top + bottom - y}));
            }
            EXPECT_EQ(min_x, left);
            EXPECT_EQ(max_x, right);
            EXPECT_EQ(min_y, top);
            EXPECT_EQ(max_y, bottom);
        }
    }
}

TEST_F(AdapterTest, AnEllipsesExtremePointsLieOnItsAxes) {
    graphics(19);
    adapter_ellipse(false, 100, 50, 140, 70);  // centre (120, 60)
    for (auto [x, y] : {std::pair{100, 60}, {140, 60}, {120, 50}, {120, 70}}) EXPECT_EQ(adapter_get_pixel(x, y), 5);
    EXPECT_EQ(adapter_get_pixel(120, 60), 0);
    EXPECT_EQ(adapter_get_pixel(100, 50), 0);
    graphics(19);
    adapter_ellipse(true, 100, 50, 140, 70);
    EXPECT_EQ(adapter_get_pixel(120, 60), 5);
    EXPECT_EQ(adapter_get_pixel(100, 50), 0);  // the box's corner lies outside
}

TEST_F(AdapterTest, AHugeEllipseEndsQuickly) {
    graphics(19);
    // The box is 4,000,000,000 wide, beyond an int32_t, and centred on (0, 0), so the whole screen
    // lies deep inside it.
    adapter_ellipse(true, -2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(adapter_get_pixel(160, 100), 5);
}

// ---- images -------------------------------------------------------------------------------

TEST_F(AdapterTest, ImagesArePackedByTheModesBitsPerPixel) {
    struct Case {
        int32_t mode;
        std::vector<uint8_t> bytes;  // the image of pixels 1, 2, 3, 15, 0 at (0, 0)..(4, 0)
    };
    // The bytes start with a six-byte header: width 5, height 1 and a third word, each low byte
    // first. Colours keep only the bits a mode has, so 15 becomes 3 in mode 4 and 1 in mode 6.
    const Case cases[] = {
        {19, {5, 0, 1, 0, 8, 0, 1, 2, 3, 15, 0}},
        // planes: colour bit 3 (15), bit 2 (15), bit 1 (2, 3, 15), bit 0 (1, 3, 15)
        {18, {5, 0, 1, 0, 4, 0, 0x10, 0x10, 0x70, 0xB0}},
        {4, {5, 0, 1, 0, 2, 0, 0x6F, 0x00}},  // 1 2 3 3 / 0: two bits each
        {6, {5, 0, 1, 0, 1, 0, 0xB0}},        // 1 0 1 1 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        graphics(c.mode);
        int32_t colours[] = {1, 2, 3, 15, 0};
        for (int32_t x = 0; x < 5; ++x) {
            adapter_set_colour(colours[x]);
            adapter_set_pixel(x, 0);
        }
        // In mode 18 this is 6 header bytes plus one byte for each of 4 planes, 10 in all. It must
        // be an ASSERT, because adapter_get_image is not told the buffer's size and would write
        // past a vector that is too short.
        ASSERT_EQ(adapter_image_size(0, 0, 4, 0), c.bytes.size());
        std::vector<uint8_t> image(c.bytes.size());
        adapter_get_image(0, 0, 4, 0, image.data());
        EXPECT_EQ(image, c.bytes);
        // Put back one row lower: the same pixels there.
        adapter_put_image(0, 1, image.data(), image.size());
        // Compared with row 0 rather than with the colour list, since modes 4 and 6 have already
        // cut 15 down.
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(adapter_get_pixel(x, 1), adapter_get_pixel(x, 0));
    }
}

TEST_F(AdapterTest, ImagesReadZeroOffTheScreenAndArePutClipped) {
    graphics(18);
    adapter_set_pixel(0, 0);
    std::vector<uint8_t> image(adapter_image_size(-2, 0, 1, 0));
    adapter_get_image(-2, 0, 1, 0, image.data());
    std::vector<uint8_t> row(image.begin() + IMAGE_HEADER_BYTES, image.end());
    EXPECT_EQ(unpack_pixel(row.data(), 4, 4, 0), 0u);
    // The image starts at x = -2, so its pixel 2 is screen pixel 0, the one drawn in colour 5.
    EXPECT_EQ(unpack_pixel(row.data(), 4, 4, 2), 5u);
    // Pixels 0 to 2 land on columns 637 to 639 and the fourth would be at 640. The coloured pixel
    // 2 is the one that reaches the last column.
    adapter_put_image(637, 479, image.data(), image.size());  // three of its pixels fit
    EXPECT_EQ(adapter_get_pixel(639, 479), 5);
    // An image shorter than its header says puts only the rows it holds.
    std::vector<uint8_t> tall(IMAGE_HEADER_BYTES + 4 * 1);
    // The header promises 100 rows of 8 pixels, but the buffer has the 4 bytes of a single row.
    // Row 10 therefore gets colour 15 up to x = 17, and row 11 must stay untouched.
    write_image_header(tall.data(), 8, 100, 4);
    std::fill(tall.begin() + IMAGE_HEADER_BYTES, tall.end(), 0xFF);
    adapter_put_image(10, 10, tall.data(), tall.size());
    EXPECT_EQ(adapter_get_pixel(17, 10), 15);
    EXPECT_EQ(adapter_get_pixel(10, 11), 0);
}

// ---- text ---------------------------------------------------------------------------------

TEST_F(AdapterTest, TextWrapsAfterTheLastColumnAndScrollsAtTheBottom) {
    adapter_set_text_position(25, 79);
    // The b fills column 80 of the last row. The wrap happens at once, not at the next character,
    // so the screen has already scrolled when the position is read.
    write("ab");
    int32_t row, column;
    adapter_text_position(&row, &column);
    EXPECT_EQ(row, 25);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(text_row(24, 79, 2), "ab");  // the screen moved up a line
    // The carriage return goes back to column 1, so d replaces c; the line feed on the last row
    // then moves it up to row 24.
    write("c\rd\n");
    EXPECT_EQ(text_row(24, 1, 1), "d");
    adapter_set_wrap(false);
    adapter_set_text_position(1, 78);
    // Without wrapping, w, x and y take columns 78 to 80, z is dropped and the position stays at
    // 80. The data area counts from 0, hence 79.
    write("wxyz");
    EXPECT_EQ(text_row(1, 78, 3), "wxy");
    adapter_text_position(&row, &column);
    EXPECT_EQ(column, 80);
    EXPECT_EQ(pc_read16(BDA_CURSOR_POSITIONS), 79);  // row 0, column 79
}

TEST_F(AdapterTest, TextTakesTheColoursAndTheWindowScrolls) {
    adapter_set_text_colour(14);
    adapter_set_background_colour(STANDARD_COLOURS[1]);
    write("A");
    // The odd address is the attribute of the first cell: background 1 in the high four bits, text
    // colour 14 in the low four.
    EXPECT_EQ(pc_read8(0xB8001), 0x1E);
    adapter_set_text_colour(17);  // blinking blue
    write("B");
    // Colour 17 is 16 + 1: the 16 sets the top, blinking bit, giving 0x80 + 0x10 for the
    // background + 1.
    EXPECT_EQ(pc_read8(0xB8003), 0x91);
    adapter_set_text_position(5, 1);
    adapter_set_text_colour(7);
    adapter_set_background_colour(0);
    for (int r = 5; r <= 8; ++r) {
        adapter_set_text_position(r, 1);
        write(std::string(1, static_cast<char>('0' + r)));
    }
    adapter_set_text_window(5, 1, 8, 80);
    // Scrolls the rows of the window only: 7 and 8 move up to rows 5 and 6, and the two rows set
    // free are filled with spaces.
    adapter_scroll_text_window(2);
    adapter_set_text_window(1, 1, 25, 80);
    EXPECT_EQ(text_row(5, 1, 1) + text_row(6, 1, 1) + text_row(7, 1, 1) + text_row(8, 1, 1), "78  ");
    adapter_set_text_window(30, 1, 40, 80);
    EXPECT_EQ(adapter_status(), -1);
}

// ---- palette and pages --------------------------------------------------------------------

TEST_F(AdapterTest, PaletteEntriesGiveTheirPreviousValues) {
    graphics(18);
    EXPECT_EQ(adapter_remap_palette(1, 0x3F0000), STANDARD_COLOURS[1]);
    // Returns the value stored by the line before. The new value is cut to 0x3F in each of its
    // three bytes.
    EXPECT_EQ(adapter_remap_palette(1, 0x7FFFFFFF), 0x3F0000);
    EXPECT_EQ(adapter_palette_entry(1), 0x3F3F3F);  // six bits a component
    EXPECT_EQ(adapter_remap_palette(16, 0), -1);
    EXPECT_EQ(adapter_remap_palette(-1, 0), -1);
    const int32_t values[] = {0x010203, 0x040506};
    // The values go to entries from 0 upwards, so two of them leave entry 2 alone.
    adapter_remap_all_palette(values, 2);
    EXPECT_EQ(adapter_palette_entry(1), 0x040506);
    EXPECT_EQ(adapter_palette_entry(2), STANDARD_COLOURS[2]);
    adapter_set_background_colour(0x00002A);  // a graphics background is palette entry 0
    EXPECT_EQ(adapter_palette_entry(0), 0x00002A);
}

TEST_F(AdapterTest, PagesAreRefusedBeyondTheModesCount) {
    adapter_set_active_page(3);
    write("p");
    // Pages start 4096 bytes apart, although 80 x 25 cells fill only 4000. Text goes to the active
    // page, whichever page is shown.
    EXPECT_EQ(pc_read8(0xB8000 + 3 * 4096), 'p');
    adapter_set_visual_page(2);
    EXPECT_EQ(pc_read8(BDA_SHOWN_PAGE), 2);
    EXPECT_EQ(pc_read16(BDA_PAGE_START), 2 * 4096);
    // Eight pages are numbered 0 to 7, so 8 is the first one refused, and page 2 stays shown.
    adapter_set_visual_page(8);
    EXPECT_EQ(adapter_status(), -1);
    EXPECT_EQ(adapter_visual_page(), 2);
    graphics(19);
    adapter_set_active_page(1);
    EXPECT_EQ(adapter_active_page(), 0);
    graphics(13);
    adapter_set_active_page(7);
    adapter_set_pixel(1, 1);
    adapter_set_active_page(0);
    EXPECT_EQ(adapter_get_pixel(1, 1), 0);
    adapter_set_active_page(7);
    EXPECT_EQ(adapter_get_pixel(1, 1), 5);
}

TEST_F(AdapterTest, Mode19KeepsItsPixelsInLowMemory) {
    graphics(19);
    adapter_set_pixel(319, 199);
    // One byte a pixel, row after row: 199 * 320 + 319 = 63999. A direct write to offset 321 is
    // likewise seen as pixel (1, 1), so memory and pixel calls share the same storage.
    EXPECT_EQ(pc_read8(0xA0000 + 63999), 5);
    pc_write8(0xA0000 + 321, 9);
    EXPECT_EQ(adapter_get_pixel(1, 1), 9);
    EXPECT_EQ(adapter_get_pixel(320, 0), -1);
    EXPECT_EQ(adapter_set_pixel(0, 200), -1);
}

}  // namespace
