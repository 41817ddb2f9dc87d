// The console's keyboard: keys from the terminal in key mode (get_key and the
// key waits) or, when standard input is no terminal, from the standard input
// stream. The end of the input is kept: once reached, every read ends at once.
//
// Between reads the terminal rests in key mode while the console is drawn on
// it (typed keys must not be echoed into the picture) or once the program has
// read single keys; otherwise it keeps the modes it was found in, so a program
// that only prints (into a pipe, say) leaves the terminal alone.
#pragma once

#include "runtime/host/terminal.h"

// Keys from the terminal on fd, or from the standard input stream for -1.
void attach_keyboard(int fd);
void detach_keyboard();

// The source the keys come from, and the bytes typed ahead of a line read.
key_source& keyboard_input();
// Typed characters arrive as UTF-8 and read as console characters.
bool keyboard_in_utf8();
// Puts the keyboard terminal in its resting modes (after a line, after a child process).
void keyboard_rest();
// The input has ended (Ctrl-D at the start of a line, end of file, hang-up).
extern bool keyboard_ended;
