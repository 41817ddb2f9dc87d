// The emulated PC's display: the shown page of the adapter drawn on the
// terminal of standard output. A text page shows as its characters (code page
// 437, as UTF-8) in the colours of their attributes; a graphics page as cells
// of two pixels each (the upper half block in 24-bit colours), scaled down to
// fit the terminal, with the page's text over them.
//
// The terminal is taken at the first present that has something to show
// (until then it is left as it is), its earlier lines go up into the
// scrollback, and it is restored at exit, on the signals that end or stop the
// process, and before a child process runs. Without a terminal (or with
// TERM=dumb) nothing is drawn: the screen writer then sends its text to the
// standard streams as plain text.
#pragma once

// Looks at standard output once: the terminal is drawn on when it is one.
void init_display();
bool display_on_terminal();

// Brings the terminal up to date with the shown page now (text, key waits,
// the end of a run).
void display_present();
// The same for drawing calls, at most once in each short interval so that a
// burst of them is drawn once; the rest shows at the next present or update.
void display_update();
// The terminal's content is no longer what was drawn (it echoed typed keys):
// the next present draws everything again.
void display_invalidate();
// Before and after a child process that writes on the terminal: the terminal
// gets its own state back; afterwards the next change draws it all again.
void display_suspend();
void display_resume();
// At exit: the last present, then the terminal restored.
void display_shutdown();
