// qv's graphics operations over the emulated adapter: lines and polygons,
// ellipses, pixels and pixel runs (directly in video memory in mode 19, as
// packed image rows where the adapter's image format allows), pixel reads,
// and palettes. Each borrows its argument and returns a new result.
#pragma once

#include "dos/pc_adapter.h"
#include "runtime/object.h"

enum class line_kind { line, polygon };

object line_or_polygon_dos(object colour_fill_points, line_kind kind);  // MOP_DRAW_LINE, MOP_POLYGON
object ellipse_dos(object colour_fill_corners);                          // MOP_ELLIPSE
object pixel_dos(object colours, object point);                          // MOP_PIXEL, pixel()
object get_pixel_dos(object point);                                      // MOP_GET_PIXEL, get_pixel()
object palette_dos(object colour_rgb);                                   // MOP_PALETTE
object all_palette_dos(object colours);                                  // MOP_ALL_PALETTE

// Four polygon points that are drawn as a rectangle from the first to the third.
bool is_axis_rectangle(const pc_point* p);
