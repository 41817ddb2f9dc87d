// The platform clocks that seed the random generator: the local time of day,
// the Windows tick count and the BIOS time-of-day count.
#pragma once

#include <cstdint>

struct host_time_of_day {
    int32_t day_of_year;  // 0-based
    int32_t hour;
    int32_t minute;
    int32_t second;
};

host_time_of_day host_local_time();
// Milliseconds since the machine started, kept in 32 bits (it wraps after
// about 49.7 days), as the Windows tick count.
uint32_t host_tick_count();
// Timer ticks since local midnight at 1193182 / 65536 (about 18.2) per second,
// as the BIOS time-of-day count.
uint32_t host_bios_ticks();
