// Draws the console's cell buffer on a terminal with ANSI escape sequences.
// The painter keeps a copy of what the terminal shows and writes only the cells
// that differ; a scroll of the buffer becomes a scroll of the terminal. When the
// buffer is taller or wider than the terminal, the terminal shows the part that
// holds the cursor, as a console window smaller than its buffer does; a buffer
// smaller than the terminal shows at its top left.
#pragma once

#include <cstdint>

#include "runtime/windows/console.h"

// Takes the terminal on fd: its content goes up into the scrollback and the
// painter starts from a blank screen.
void painter_attach(int fd);
// Draws what is pending, then gives the terminal back with its own colours,
// cursor and line wrap, the cursor resting below what the console shows. When
// the terminal did not show all the console holds (it is smaller), the
// console's rows are first written out as text the terminal wraps and scrolls,
// so the rows last written are on it.
void painter_detach();

// Makes the terminal show the console. A resize or a continue after a stop
// since the last paint draws it whole.
void painter_paint();
// What the terminal shows is unknown: every cell is drawn again on the next paint.
void painter_invalidate();

// Around a child process: the terminal as at exit (the cursor below what the
// console shows), then taken back.
void painter_suspend();
// The child left the terminal's cursor at (row, column), 0-based: the rows
// above it, and its row up to it, are taken as the child wrote them and are
// drawn over only where the console writes; the console's cursor goes there,
// and the console's buffer scrolls as far as the child's output is known to
// have scrolled the terminal.
void painter_resume_after(int32_t row, int32_t column);
// Where the child left the cursor is not known: what it wrote stays until the
// console next changes; then the console is drawn whole.
void painter_resume();

// The terminal's size as the painter uses it.
int32_t painter_rows();
int32_t painter_columns();
// The buffer row on the terminal's first row, and the buffer column on its first column.
int32_t painter_view_top();
int32_t painter_view_left();
