// The adapter's drawing: pixels, lines, rectangles, polygons and ellipses in
// the drawing colour on the active page, clipped to the screen. Each shape
// costs work in proportion to what of it lies on the screen (the ellipse: to
// its size), so far-off coordinates draw nothing quickly instead of walking
// every pixel of the shape.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dos/pc_adapter_state.h"

namespace {

using wide = __int128;

inline void plot(int64_t x, int64_t y) {
    const pc_mode& m = *adapter.mode;
    if (x < 0 || y < 0 || x >= m.x_pixels || y >= m.y_pixels) return;
    active_pixels()[static_cast<size_t>(y) * static_cast<size_t>(m.x_pixels) + static_cast<size_t>(x)] =
        static_cast<uint8_t>(adapter.colour);
}

// Pixels x1..x2 of row y.
void span(int64_t x1, int64_t x2, int64_t y) {
    const pc_mode& m = *adapter.mode;
    if (y < 0 || y >= m.y_pixels) return;
    x1 = std::max<int64_t>(x1, 0);
    x2 = std::min<int64_t>(x2, m.x_pixels - 1);
    if (x1 > x2) return;
    fill_pixel_block(static_cast<int32_t>(x1), static_cast<int32_t>(y), static_cast<int32_t>(x2),
                     static_cast<int32_t>(y), static_cast<uint8_t>(adapter.colour));
}

int64_t floor_div(wide n, wide d) {  // d > 0
    wide q = n / d;
    if (n % d != 0 && n < 0) --q;
    return static_cast<int64_t>(q);
}
int64_t ceil_div(wide n, wide d) { return -floor_div(-n, d); }

// Bresenham's line from (x0, y0) to (x1, y1), both ends drawn. Step k along
// the major axis moves the minor axis by k * minor / major rounded to
// nearest (halves away from the start), which the loop keeps as a running
// remainder; only the steps whose major coordinate lies on the screen are
// walked.
void draw_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    int64_t dx = x1 - x0;
    int64_t dy = y1 - y0;
    bool x_major = std::llabs(dx) >= std::llabs(dy);
    int64_t major_start = x_major ? x0 : y0;
    int64_t minor_start = x_major ? y0 : x0;
    int64_t major = std::llabs(x_major ? dx : dy);
    int64_t minor = std::llabs(x_major ? dy : dx);
    int64_t major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
    int64_t minor_step = (x_major ? dy : dx) < 0 ? -1 : 1;
    if (major == 0) {
        plot(x0, y0);
        return;
    }
    int64_t extent = x_major ? adapter.mode->x_pixels : adapter.mode->y_pixels;
    // The steps k in 0..major whose major coordinate lies in 0..extent - 1.
    int64_t first = major_step > 0 ? -major_start : major_start - (extent - 1);
    int64_t last = major_step > 0 ? extent - 1 - major_start : major_start;
    first = std::max<int64_t>(first, 0);
    last = std::min(last, major);
    if (first > last) return;
    wide twice_major = static_cast<wide>(2) * major;
    wide numerator = static_cast<wide>(2) * first * minor + major;
    int64_t offset = floor_div(numerator, twice_major);
    wide remainder = numerator - static_cast<wide>(offset) * twice_major;
    for (int64_t k = first; k <= last; ++k) {
        int64_t a = major_start + major_step * k;
        int64_t b = minor_start + minor_step * offset;
        if (x_major) plot(a, b);
        else plot(b, a);
        remainder += 2 * static_cast<wide>(minor);
        if (remainder >= twice_major) {
            remainder -= twice_major;
            ++offset;
        }
    }
}

// ---- polygons ------------------------------------------------------------------------

struct edge {
    int64_t y_top, y_bottom;  // scan lines y_top <= y < y_bottom cross it
    int64_t x_top;            // x at y_top
    int64_t dx, dy;           // dy > 0
};

// Where an edge crosses scan line y: x = x_top + (y - y_top) dx / dy, kept as
// the fraction's numerator over dy.
struct crossing {
    wide numerator;
    int64_t dy;
};

bool before(const crossing& a, const crossing& b) {
    return a.numerator * b.dy < b.numerator * a.dy;
}

std::vector<edge> polygon_edges(const pc_point* p, int32_t count) {
    std::vector<edge> edges;
    edges.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const pc_point& a = p[i];
        const pc_point& b = p[(i + 1) % count];
        if (a.y == b.y) continue;  // horizontal edges cross no scan line; the border draws them
        const pc_point& top = a.y < b.y ? a : b;
        const pc_point& bottom = a.y < b.y ? b : a;
        edges.push_back({top.y, bottom.y, top.x, static_cast<int64_t>(bottom.x) - top.x,
                         static_cast<int64_t>(bottom.y) - top.y});
    }
    std::sort(edges.begin(), edges.end(), [](const edge& a, const edge& b) { return a.y_top < b.y_top; });
    return edges;
}

// Even-odd filling: on each scan line of the screen, the pixels whose centres
// lie between the first and second crossing, the third and fourth, and so on.
void fill_polygon(const pc_point* points, int32_t count) {
    std::vector<edge> edges = polygon_edges(points, count);
    if (edges.empty()) return;
    int64_t y_first = std::max<int64_t>(edges.front().y_top, 0);
    int64_t y_last = 0;
    for (const edge& e : edges) y_last = std::max(y_last, e.y_bottom);
    y_last = std::min<int64_t>(y_last, adapter.mode->y_pixels);
    std::vector<const edge*> active;
    std::vector<crossing> crossings;
    size_t next = 0;
    for (int64_t y = y_first; y < y_last; ++y) {
        while (next < edges.size() && edges[next].y_top <= y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const edge* e) { return e->y_bottom <= y; }),
                     active.end());
        crossings.clear();
        for (const edge* e : active)
            crossings.push_back({static_cast<wide>(e->x_top) * e->dy + static_cast<wide>(y - e->y_top) * e->dx, e->dy});
        std::sort(crossings.begin(), crossings.end(), before);
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            span(ceil_div(crossings[i].numerator, crossings[i].dy),
                 floor_div(crossings[i + 1].numerator, crossings[i + 1].dy), y);
    }
}

// ---- ellipses ------------------------------------------------------------------------

// A box side further than this from the origin is drawn as if it stood there:
// the walk round an ellipse is as long as the ellipse is wide and high, and an
// ellipse that large shows as a near-straight edge on any screen either way.
constexpr int64_t ELLIPSE_LIMIT = 1 << 20;

struct ellipse_shape {
    int64_t xc, yc;  // the centre, rounded down
    int64_t ox, oy;  // 1 when the box's width or height is odd: the centre lies between pixels
    bool fill;
};

// The four mirror images of the quadrant point (x, y).
void ellipse_points(const ellipse_shape& e, int64_t x, int64_t y) {
    int64_t right = e.xc + x + e.ox;
    int64_t left = e.xc - x;
    int64_t lower = e.yc + y + e.oy;
    int64_t upper = e.yc - y;
    if (e.fill) {
        span(left, right, lower);
        span(left, right, upper);
        return;
    }
    plot(right, lower);
    plot(left, lower);
    plot(right, upper);
    plot(left, upper);
}

// The midpoint ellipse over the quadrant from (0, b) to (a, 0), in decision
// values scaled by 4 so that every one is an integer.
void midpoint_ellipse(const ellipse_shape& e, int64_t a, int64_t b) {
    wide a2 = static_cast<wide>(a) * a;
    wide b2 = static_cast<wide>(b) * b;
    int64_t x = 0;
    int64_t y = b;
    // Region 1: the curve falls slower than it runs; x steps.
    wide d = 4 * b2 - 4 * a2 * b + a2;
    while (b2 * x < a2 * y) {
        ellipse_points(e, x, y);
        if (d < 0) {
            d += 4 * b2 * (2 * x + 3);
        } else {
            d += 4 * b2 * (2 * x + 3) - 8 * a2 * (y - 1);
            --y;
        }
        ++x;
    }
    // Region 2: y steps.
    d = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (static_cast<wide>(y) - 1) * (y - 1) - 4 * a2 * b2;
    while (y >= 0) {
        ellipse_points(e, x, y);
        if (d > 0) {
            d += 4 * a2 * (3 - 2 * static_cast<wide>(y));
        } else {
            d += 8 * b2 * (x + 1) + 4 * a2 * (3 - 2 * static_cast<wide>(y));
            ++x;
        }
        --y;
    }
    // The ends of the long axis, should the walk have stopped short of them.
    for (; x <= a; ++x) ellipse_points(e, x, 0);
}

}  // namespace

int32_t adapter_pixel_value(int32_t colour) {
    return colour & (adapter.mode->colours - 1);
}

void adapter_set_colour(int32_t colour) { adapter.colour = adapter_pixel_value(colour); }
int32_t adapter_colour() { return adapter.colour; }

void adapter_move_to(int32_t x, int32_t y) {
    adapter.x = x;
    adapter.y = y;
}

void adapter_line_to(int32_t x, int32_t y) {
    if (in_graphics_mode()) draw_line(adapter.x, adapter.y, x, y);
    adapter.x = x;
    adapter.y = y;
    note_visible_change();
}

void adapter_rectangle(bool fill, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!in_graphics_mode()) return;
    note_visible_change();
    int64_t left = std::min(x1, x2), right = std::max(x1, x2);
    int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (fill) {
        for (int64_t y = std::max<int64_t>(top, 0); y <= std::min<int64_t>(bottom, adapter.mode->y_pixels - 1); ++y)
            span(left, right, y);
        return;
    }
    span(left, right, top);
    span(left, right, bottom);
    draw_line(left, top, left, bottom);
    draw_line(right, top, right, bottom);
}

void adapter_polygon(bool fill, const pc_point* points, int32_t count) {
    if (!in_graphics_mode() || count <= 0) return;
    note_visible_change();
    if (fill) fill_polygon(points, count);
    for (int32_t i = 0; i < count; ++i) {
        const pc_point& a = points[i];
        const pc_point& b = points[(i + 1) % count];
        draw_line(a.x, a.y, b.x, b.y);
    }
}

void adapter_ellipse(bool fill, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!in_graphics_mode()) return;
    note_visible_change();
    auto limit = [](int32_t v) { return std::clamp<int64_t>(v, -ELLIPSE_LIMIT, ELLIPSE_LIMIT); };
    int64_t left = limit(std::min(x1, x2)), right = limit(std::max(x1, x2));
    int64_t top = limit(std::min(y1, y2)), bottom = limit(std::max(y1, y2));
    const pc_mode& m = *adapter.mode;
    if (right < 0 || bottom < 0 || left >= m.x_pixels || top >= m.y_pixels) return;
    int64_t w = right - left;
    int64_t h = bottom - top;
    ellipse_shape e{left + w / 2, top + h / 2, w & 1, h & 1, fill};
    if (h / 2 == 0) {  // one or two rows: the ellipse is its box
        for (int64_t y = top; y <= bottom; ++y) span(left, right, y);
        return;
    }
    midpoint_ellipse(e, w / 2, h / 2);
}

int32_t adapter_set_pixel(int32_t x, int32_t y) {
    if (!in_graphics_mode() || !on_screen(x, y)) return -1;
    uint8_t& p = active_pixels()[static_cast<size_t>(y) * static_cast<size_t>(adapter.mode->x_pixels) +
                                 static_cast<size_t>(x)];
    int32_t previous = p;
    p = static_cast<uint8_t>(adapter.colour);
    note_visible_change();
    return previous;
}

int32_t adapter_get_pixel(int32_t x, int32_t y) {
    if (!in_graphics_mode() || !on_screen(x, y)) return -1;
    return active_pixels()[static_cast<size_t>(y) * static_cast<size_t>(adapter.mode->x_pixels) +
                           static_cast<size_t>(x)];
}
