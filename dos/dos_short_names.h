// qv's conversion of a long file name to its short DOS form before a file or
// directory is opened, through DOS's long-file-name services (real-mode
// interrupt 21h) with two buffers of conventional memory.
#pragma once

#include <cstdint>

// -1 until the first conversion, then 1 when the long-file-name services are
// there, 0 when they are not.
extern int32_t long_names_state;
constexpr uint32_t SHORT_NAME_BUFFER_PARAGRAPHS = 300;

// The start of a run: the state -1, no buffers.
void reset_short_names();

// The short form of name, in the second buffer (valid until the next
// conversion), or name itself: without the services, without the buffers,
// for a name too long for a buffer, or when DOS gives no short form (a file
// that does not exist yet keeps its long name). Nothing is reported.
const char* long_to_short_name(const char* name);
