// The console's keyboard: keys from a terminal (standard input when it is one,
// else the process's controlling terminal), decoded into PC key codes, for
// get_key, the key waits and the console's line editor. Without a terminal
// there are no keys: every key read ends at once, as at the end of input. The
// end of the input (a hang-up) is kept: once reached, every read ends at once.
//
// Between reads the terminal rests in key mode while the console shows on it
// (typed keys must not be echoed into the picture) or once the program has
// read keys; otherwise it keeps the modes it was found in, so a program that
// only prints (into a pipe, say) leaves the terminal alone.
#pragma once

#include <cstdint>

#include "runtime/host/terminal.h"

// Keys from the terminal on fd (-1: no keyboard). `owned`: the keyboard closes
// fd when it is detached.
void attach_keyboard(int fd, bool owned);
// Keys from the process's controlling terminal, opened (and owned) when they
// are first asked for: until then the terminal is not touched at all.
void attach_keyboard_when_asked();
void detach_keyboard();

// There is a keyboard terminal, and its input has not ended.
bool keyboard_present();
// Typed characters arrive as UTF-8 and read as console characters.
bool keyboard_in_utf8();
// Puts the keyboard terminal in its resting modes (after a read, after a child process).
void keyboard_rest();
// The input has ended (the terminal hung up).
extern bool keyboard_ended;

// One key for the line editor, in editor mode (Ctrl-Z is a key, not a stop),
// waiting as long as it takes: a key code, or END_OF_INPUT. A resize or a
// continue after a stop draws the screen again while it waits. The terminal
// stays in editor mode until keyboard_rest.
int32_t read_editor_key();

// Asks the terminal where its cursor is (1-based); false when it does not say.
// Keys typed meanwhile stay typed ahead.
bool ask_terminal_cursor(int32_t* row, int32_t* column);
