// The adapter's modes, configuration, palettes and pages.
#include <algorithm>
#include <cstring>

#include "dos/pc_adapter_state.h"
#include "dos/pc_memory.h"

// Entry 6 breaks the pattern of the dark colours: 0x00152A has red 0x2A but green only 0x15, which
// gives brown instead of dark yellow.
const int32_t STANDARD_COLOURS[16] = {
    0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A, 0x2A002A, 0x00152A, 0x2A2A2A,
    0x151515, 0x3F1515, 0x153F15, 0x3F3F15, 0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F,
};

adapter_state adapter;

namespace {

constexpr int32_t START_MODE = 3;
constexpr int32_t DEFAULT_MODE = -1;  // asks for the mode the machine started in
constexpr uint16_t DEFAULT_CURSOR_SHAPE = 0x0607;
constexpr uint8_t BLANK_ATTRIBUTE = 0x07;

// The codes this adapter reports in the video configuration: a Super VGA card
// with 1 MB, a colour monitor (1 and 5 would be monochrome ones).
constexpr int16_t ADAPTER_CODE = 7;
constexpr int16_t MONITOR_CODE = 2;
constexpr int16_t ADAPTER_MEMORY_KB = 1024;

// Masking drops the top two bits of each component and does not clamp: 0xFF becomes 0x3F, but 0x40
// becomes 0.
constexpr int32_t PALETTE_VALUE_BITS = 0x3F3F3F;

// The bound for every palette index from a caller. Text modes have 16 entries whatever their table
// row says.
int32_t palette_entries() { return in_graphics_mode() ? adapter.mode->colours : 16; }

// The VGA's 256 colours: the standard 16, 16 greys, a 6 x 6 x 6 colour cube
// and 8 blacks.
void default_256_palette(std::array<int32_t, 256>& p) {
    static constexpr int32_t GREYS[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    static constexpr int32_t LEVELS[6] = {0, 12, 25, 38, 51, 63};
    std::copy(std::begin(STANDARD_COLOURS), std::end(STANDARD_COLOURS), p.begin());
    // The multiplication copies one level into all three components: 5 * 0x010101 = 0x050505.
    for (int32_t i = 0; i < 16; ++i) p[16 + i] = GREYS[i] * 0x010101;
    // Red varies fastest and blue slowest. For i = 8, red is LEVELS[2] = 25, green LEVELS[1] = 12
    // and blue 0, so entry 40 is 0x000C19. The cube ends at entry 247; the 8 blacks after it are
    // the zeros that default_palette filled in.
    for (int32_t i = 0; i < 216; ++i)
        p[32 + i] = LEVELS[i % 6] | LEVELS[(i / 6) % 6] << 8 | LEVELS[i / 36] << 16;
}

void default_palette() {
    std::array<int32_t, 256>& p = adapter.palette;
    // The cases below set only the entries they name, so without this fill the previous mode's
    // colours would remain in the others, entry 0 of the 2 and 4-colour modes included.
    p.fill(0);
    switch (adapter.mode->colours) {
        case 256: default_256_palette(p); break;
        case 4:  // the CGA's bright palettes: cyan, magenta, white; mode 5 cyan, red, white
            p[1] = 0x3F3F15;
            p[2] = adapter.mode->number == 5 ? 0x15153F : 0x3F153F;
            p[3] = 0x3F3F3F;
            break;
        case 2: p[1] = 0x3F3F3F; break;
        default: std::copy(std::begin(STANDARD_COLOURS), std::end(STANDARD_COLOURS), p.begin()); break;
    }
}

// Meaningful in text modes only: set_geometry makes text_page_bytes 0 in graphics modes.
uint8_t* text_page_memory(int32_t page) {
    return pc_memory() + adapter.mode->video_address + static_cast<size_t>(page) * adapter.text_page_bytes;
}

// Relies on set_geometry having run, since the sizes come from the new mode, rows and pages.
// Dropping frames and layers first leaves a text mode with neither.
void clear_all_pages() {
    const pc_mode& m = *adapter.mode;
    adapter.frames.clear();
    adapter.text_layers.clear();
    if (!m.graphics) {
        uint8_t* area = pc_memory() + m.video_address;
        // Blanks the whole text area, not just the pages in use, so nothing old can show up on a
        // later page.
        for (int32_t i = 0; i < TEXT_PAGE_AREA; i += 2) {
            area[i] = ' ';
            area[i + 1] = BLANK_ATTRIBUTE;
        }
        return;
    }
    size_t pixels = static_cast<size_t>(m.x_pixels) * static_cast<size_t>(m.y_pixels);
    size_t cells = static_cast<size_t>(adapter.rows) * static_cast<size_t>(adapter.columns) * 2;
    adapter.text_layers.assign(static_cast<size_t>(adapter.pages), std::vector<uint8_t>(cells, 0));
    // A mode with a video address keeps its pixels in the PC's memory and gets no frames;
    // page_pixels makes the same distinction.
    if (m.video_address != 0) std::memset(pc_memory() + m.video_address, 0, pixels);
    else adapter.frames.assign(static_cast<size_t>(adapter.pages), std::vector<uint8_t>(pixels, 0));
}

// A character height of 0 means that the mode cannot take these rows, and the mode's own count is
// used instead.
int32_t rows_of(const pc_mode& m, int32_t rows) {
    int32_t height = m.graphics ? graphics_character_height(m, rows) : text_character_height(rows);
    return height ? rows : m.rows;
}

void set_geometry(const pc_mode& m, int32_t rows) {
    adapter.mode = &m;
    adapter.rows = rows;
    adapter.columns = m.columns;
    if (m.graphics) {
        adapter.character_height = graphics_character_height(m, rows);
        adapter.pages = m.pages;
        // With 0 here the page start written to the BIOS data area is 0 for every page of a
        // graphics mode.
        adapter.text_page_bytes = 0;
    } else {
        adapter.character_height = text_character_height(rows);
        adapter.pages = text_pages(rows, m.columns);
        adapter.text_page_bytes = text_page_bytes(rows, m.columns);
    }
}

void write_mode_to_bios_data_area() {
    const pc_mode& m = *adapter.mode;
    pc_write8(BDA_VIDEO_MODE, m.bios_mode);
    pc_write16(BDA_COLUMNS, static_cast<uint16_t>(adapter.columns));
    pc_write16(BDA_PAGE_SIZE, m.graphics ? m.bios_page_size : static_cast<uint16_t>(adapter.text_page_bytes));
    // The monochrome text mode has its CRT controller at 0x3B4, the colour modes at 0x3D4.
    pc_write16(BDA_CRTC_PORT, m.number == 7 ? 0x3B4 : 0x3D4);
    pc_write8(BDA_ROWS_MINUS_ONE, static_cast<uint8_t>(adapter.rows - 1));
    pc_write16(BDA_CHARACTER_HEIGHT, static_cast<uint16_t>(adapter.character_height));
    pc_write16(BDA_CURSOR_SHAPE, adapter.cursor_shape);
}

void write_shown_page_to_bios_data_area() {
    pc_write8(BDA_SHOWN_PAGE, static_cast<uint8_t>(adapter.visual_page));
    pc_write16(BDA_PAGE_START, static_cast<uint16_t>(adapter.visual_page * adapter.text_page_bytes));
}

// The mode's start state over the new geometry.
void start_mode() {
    // Needs the geometry already set: the window, the palette, the cleared pages and the BIOS data
    // area are all derived from it.
    const pc_mode& m = *adapter.mode;
    adapter.active_page = 0;
    adapter.visual_page = 0;
    adapter.window = {1, 1, adapter.rows, adapter.columns};
    adapter.position_row.fill(1);
    adapter.position_column.fill(1);
    adapter.wrap = true;
    adapter.cursor_shape = DEFAULT_CURSOR_SHAPE;
    // White (the brightest colour of a 2 or 4-colour mode) for text and drawing.
    adapter.text_colour = m.graphics ? std::min<int32_t>(m.colours - 1, 15) : 7;
    adapter.background = 0;
    // Capped at 15 because white is entry 15 of the 16 and 256-colour palettes; with 4 colours it
    // is 3, with 2 it is 1.
    adapter.colour = m.graphics ? std::min<int32_t>(m.colours - 1, 15) : 0;
    adapter.x = 0;
    adapter.y = 0;
    default_palette();
    clear_all_pages();
    write_mode_to_bios_data_area();
    write_shown_page_to_bios_data_area();
    // Covers all the BIOS slots, even for pages this mode lacks, so that no position from an
    // earlier mode stays behind. It must follow the filling of the position arrays.
    for (int32_t page = 0; page < MAX_TEXT_PAGES; ++page) store_cursor_position(page);
}

void fail() { adapter.status = -1; }

}  // namespace

// ---- shared with the other adapter files --------------------------------------------

uint8_t* active_cells() {
    if (in_graphics_mode()) return adapter.text_layers[static_cast<size_t>(adapter.active_page)].data();
    return text_page_memory(adapter.active_page);
}

uint8_t* page_pixels(int32_t page) {
    // The page number plays no part here: such a mode has a single block of pixels.
    if (adapter.mode->video_address != 0) return pc_memory() + adapter.mode->video_address;
    return adapter.frames[static_cast<size_t>(page)].data();
}

void store_cursor_position(int32_t page) {
    size_t p = static_cast<size_t>(page);
    // A column beyond the last is stored as the last: 81 on an 80-column screen gives 79. The
    // position itself is left unchanged.
    int32_t column = std::min(adapter.position_column[p], adapter.columns) - 1;
    int32_t row = adapter.position_row[p] - 1;
    // Row in the high byte, column in the low one, both 0-based: row 3, column 5 is stored as
    // 0x0204.
    pc_write16(BDA_CURSOR_POSITIONS + 2 * static_cast<uint32_t>(page),
               static_cast<uint16_t>((row & 0xFF) << 8 | (column & 0xFF)));
}

void fill_pixel_block(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t value) {
    // Both corners are inclusive. Clipping comes before any address is formed, so x from -5 to 9
    // fills the 10 pixels 0..9, and a block wholly off the screen ends at the test below.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min<int32_t>(x2, adapter.mode->x_pixels - 1);
    y2 = std::min<int32_t>(y2, adapter.mode->y_pixels - 1);
    if (x1 > x2 || y1 > y2) return;
    uint8_t* pixels = active_pixels();
    for (int32_t y = y1; y <= y2; ++y)
        std::memset(pixels + static_cast<size_t>(y) * static_cast<size_t>(adapter.mode->x_pixels) + x1, value,
                    static_cast<size_t>(x2 - x1 + 1));
}

// ---- modes ---------------------------------------------------------------------------

void reset_adapter() {
    // Memory is reset before the mode is set, because setting the mode writes the blank text pages
    // and the BIOS data area into it.
    reset_pc_memory();
    adapter = adapter_state{};
    adapter_set_mode(START_MODE);
    adapter.status = 0;
    // Setting the mode above counted as a visible change; zeroing the counter afterwards keeps the
    // display from taking the terminal at the start.
    adapter.visible_changes = 0;
}

int32_t adapter_status() { return adapter.status; }

int32_t adapter_set_mode(int32_t number) {
    const pc_mode* m = find_pc_mode(number == DEFAULT_MODE ? START_MODE : number);
    // An unknown mode passes 0 rows on; the callee looks it up again, fails and sets the status.
    return adapter_set_mode_rows(number, m ? m->rows : 0);
}

int32_t adapter_set_mode_rows(int32_t number, int32_t rows) {
    const pc_mode* m = find_pc_mode(number == DEFAULT_MODE ? START_MODE : number);
    // Tested before anything is touched, so a refused mode leaves the screen and its settings as
    // they were.
    if (!m) {
        fail();
        return 0;
    }
    set_geometry(*m, rows_of(*m, rows));
    start_mode();
    adapter.status = 0;
    note_visible_change();
    return adapter.rows;
}

int32_t adapter_set_text_rows(int32_t rows) {
    const pc_mode& m = *adapter.mode;
    // Unlike adapter_set_mode_rows, which falls back to the mode's own rows, this refuses a count
    // that does not fit. Success restarts the mode, so window, colours, palette and pages all go
    // back to their defaults.
    int32_t height = m.graphics ? graphics_character_height(m, rows) : text_character_height(rows);
    if (!height) {
        fail();
        return 0;
    }
    return adapter_set_mode_rows(m.number, rows);
}

void adapter_read_config(video_config_record* config) {
    const pc_mode& m = *adapter.mode;
    config->x_pixels = m.x_pixels;
    config->y_pixels = m.y_pixels;
    config->text_columns = static_cast<int16_t>(adapter.columns);
    config->text_rows = static_cast<int16_t>(adapter.rows);
    config->colours = m.colours;
    config->bits_per_pixel = static_cast<int16_t>(m.graphics ? bits_per_pixel_of(m.colours) : 0);
    config->pages = static_cast<int16_t>(adapter.pages);
    config->mode = m.number;
    config->adapter = ADAPTER_CODE;
    config->monitor = MONITOR_CODE;
    config->memory = ADAPTER_MEMORY_KB;
}

const pc_mode& adapter_mode() { return *adapter.mode; }

// Setting a mode leaves this word alone; reset_adapter puts it back to its initial value.
uint16_t adapter_super_vga_choice() { return adapter.super_vga_choice; }
void adapter_set_super_vga_choice(uint16_t choice) { adapter.super_vga_choice = choice; }

// ---- palette ---------------------------------------------------------------------------

int32_t adapter_remap_palette(int32_t index, int32_t packed) {
    if (index < 0 || index >= palette_entries()) {
        fail();
        // Cannot be mistaken for a previous value, since stored values are masked to 0x3F3F3F and
        // so never negative.
        return -1;
    }
    size_t i = static_cast<size_t>(index);
    int32_t previous = adapter.palette[i];
    adapter.palette[i] = packed & PALETTE_VALUE_BITS;
    adapter.status = 0;
    note_visible_change();
    return previous;
}

void adapter_remap_all_palette(const int32_t* values, int32_t count) {
    // A count of 0 or less changes no entry, yet still reports success and counts as a visible
    // change.
    int32_t n = std::min(count, palette_entries());
    for (int32_t i = 0; i < n; ++i) adapter.palette[static_cast<size_t>(i)] = values[i] & PALETTE_VALUE_BITS;
    adapter.status = 0;
    note_visible_change();
}

int32_t adapter_palette_entry(int32_t index) {
    // A query: a bad index gives -1 without touching the status, unlike in adapter_remap_palette.
    if (index < 0 || index >= palette_entries()) return -1;
    return adapter.palette[static_cast<size_t>(index)];
}

// ---- pages -------------------------------------------------------------------------------

void adapter_set_active_page(int32_t page) {
    if (page < 0 || page >= adapter.pages) {
        fail();
        return;
    }
    // Only redirects later output and drawing. What the screen shows stays the same, so no visible
    // change is noted.
    adapter.active_page = page;
    adapter.status = 0;
}

void adapter_set_visual_page(int32_t page) {
    if (page < 0 || page >= adapter.pages) {
        fail();
        return;
    }
    adapter.visual_page = page;
    // Must follow the assignment, because it reads visual_page to work out the page number and
    // start address.
    write_shown_page_to_bios_data_area();
    adapter.status = 0;
    note_visible_change();
}

int32_t adapter_active_page() { return adapter.active_page; }
int32_t adapter_visual_page() { return adapter.visual_page; }

// ---- the display's view ----------------------------------------------------------------------

adapter_view adapter_shown() {
    const pc_mode& m = *adapter.mode;
    size_t page = static_cast<size_t>(adapter.visual_page);
    adapter_view v{};
    v.mode = &m;
    v.rows = adapter.rows;
    v.columns = adapter.columns;
    // The view points into live storage and copies nothing. Setting a mode rebuilds the layers and
    // frames, so a view taken before it must not be used afterwards.
    v.cells = m.graphics ? adapter.text_layers[page].data() : text_page_memory(adapter.visual_page);
    v.pixels = m.graphics ? page_pixels(adapter.visual_page) : nullptr;
    v.cursor_row = adapter.position_row[page] - 1;
    // The same limit as in store_cursor_position, so a position past the last column shows the
    // cursor on that column.
    v.cursor_column = std::min(adapter.position_column[page], adapter.columns) - 1;
    v.cursor_visible = !m.graphics && !(adapter.cursor_shape & 0x2000);
    v.palette = adapter.palette.data();
    return v;
}

uint32_t adapter_visible_changes() { return adapter.visible_changes; }
