// The emulated PC's keyboard: keys decoded from the terminal of standard input
// (read in key mode: no line editing, no echo, Ctrl-C still a signal), or the
// bytes of standard input when it is redirected, go into the BIOS keyboard
// ring of low memory as (character, scan code) words; an extended key has
// character 0 and its scan code. Over the ring: the BIOS's read of a
// keystroke and the standard library's console keyboard (key waiting, read a
// key: 0 and then the scan code for an extended key).
//
// From a terminal, keys typed ahead move into the ring while it has room;
// from a redirected stream, one key at a time and only when the ring is
// empty, because gets and getc read the same stream directly.
#pragma once

#include <cstdint>

// Back to the start: the ring empty, no keyboard taken, the input not ended.
void reset_keyboard();

// Runs when a signal breaks a wait for a key from the terminal (a resize, or
// a continue after a stop): the screen can be drawn again at once.
extern void (*keyboard_wait_interrupted)();

// ---- the BIOS ring ---------------------------------------------------------------------
bool bios_ring_push(uint16_t word);  // false when the ring is full
bool bios_ring_pop(uint16_t* word);  // false when it is empty
bool bios_ring_empty();

// The ring word of a key as the terminal layer decodes it (a character code,
// or 256 + a scan code): the character and the scan code of its key on a US
// keyboard (an accented letter: the key of its letter; other characters of
// 128 or more: 0).
uint16_t key_word(int32_t key);

// ---- the decoder -------------------------------------------------------------------------
// Moves keys into the ring. timeout_ms: how long to wait for a key while the
// ring is empty (0: not at all; -1: until one comes or the input ends).
void fill_bios_ring(int timeout_ms);
bool keyboard_input_ended();
// True once since the last call when the terminal may have echoed keys typed
// while it was not in key mode (its screen then needs drawing again).
bool keyboard_echo_seen();

// ---- the services over the ring -------------------------------------------------------
// The BIOS's read of an extended keystroke: scan code << 8 | character,
// waiting for a key; -1 once the input has ended.
int32_t bios_read_keystroke();
// The standard library's key-waiting test and key read (waiting): a character
// code, or 0 followed on the next read by the scan code; -1 once the input
// has ended.
bool console_key_waiting();
int32_t console_read_key();
