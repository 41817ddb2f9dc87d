/*
 * Reads the system clocks for three time values: two share one wall-clock reading broken down into
 * local time, the third takes the time since boot.
 */
#include "runtime/host/clocks.h"

#include <ctime>

namespace {

std::tm local_now(std::timespec* now) {
    clock_gettime(CLOCK_REALTIME, now);
    std::tm parts{};
    time_t seconds = now->tv_sec;
    localtime_r(&seconds, &parts);
    return parts;
}

}  // namespace

host_time_of_day host_local_time() {
    std::timespec now{};
    std::tm parts = local_now(&now);
    return {parts.tm_yday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

uint32_t host_tick_count() {
    std::timespec up{};
    // Boot time also counts while the machine is suspended, which CLOCK_MONOTONIC does not.
    clock_gettime(CLOCK_BOOTTIME, &up);
    uint64_t ms = static_cast<uint64_t>(up.tv_sec) * 1000u + static_cast<uint64_t>(up.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint32_t host_bios_ticks() {
    constexpr uint64_t TIMER_HZ_NUMERATOR = 1193182;  // ticks per 65536 seconds
    std::timespec now{};
    std::tm parts = local_now(&now);
    uint64_t ms = (static_cast<uint64_t>(parts.tm_hour) * 3600u + static_cast<uint64_t>(parts.tm_min) * 60u +
                   static_cast<uint64_t>(parts.tm_sec)) * 1000u +
                  static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Multiplying before dividing keeps the fraction and still fits 64 bits: noon, 43200000 ms,
    // gives 786521.
    return static_cast<uint32_t>(ms * TIMER_HZ_NUMERATOR / (65536u * 1000u));
}
