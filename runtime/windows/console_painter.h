// Draws the console's cell buffer on a terminal with ANSI escape sequences.
// The painter keeps a copy of what the terminal shows and writes only the cells
// that differ; a scroll of the buffer becomes a scroll of the terminal. When the
// buffer is taller or wider than the terminal, the terminal shows the part that
// holds the cursor.
#pragma once

#include <cstdint>

#include "runtime/windows/console.h"

// Takes the terminal on fd: its content goes up into the scrollback and the
// painter starts from a blank screen.
void painter_attach(int fd);
// Draws what is pending, then gives the terminal back with its own colours,
// cursor and line wrap, the cursor resting below what the console shows.
void painter_detach();

// Makes the terminal show the console.
void painter_paint();
// What the terminal shows is unknown: every cell is drawn again on the next paint.
void painter_invalidate();

// For the terminal's own echo of a typed line: the cursor at the console's
// cursor, the current colours, line wrap on. painter_end_echo forgets what the
// terminal shows, so the next paint draws the console whole.
void painter_begin_echo();
void painter_end_echo();

// Around a child process: the terminal as at exit, then taken back. What the
// child wrote stays until the console next changes; then the console is drawn whole.
void painter_suspend();
void painter_resume();

// The terminal's size as the painter uses it.
int32_t painter_rows();
int32_t painter_columns();
// The buffer row on the terminal's first row.
int32_t painter_view_top();
