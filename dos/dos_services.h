// The start of qv's DOS machine services for a run: the emulated PC's
// vectors, timer, mouse driver, extender and DOS services as the machine
// starts, the DOS layer's own state of the mouse, the timer, low memory and
// short names, and the run-time's hooks that reach them (the exit path, the
// timer's ticks before time() is read, short names before a file is opened).
#pragma once

void start_dos_services();
