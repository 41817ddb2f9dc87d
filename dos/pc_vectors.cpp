#include "dos/pc_vectors.h"

#include <array>
#include <cstddef>
#include <vector>

#include "dos/pc_timer.h"

namespace {

// The extender's default handlers lie one after the other in its code.
constexpr uint32_t DEFAULT_HANDLERS_OFFSET = 0x00002000;
constexpr uint32_t DEFAULT_HANDLER_SIZE = 16;

std::array<pm_address, VECTOR_COUNT> vectors = [] {
    std::array<pm_address, VECTOR_COUNT> v{};
    for (int n = 0; n < VECTOR_COUNT; ++n) v[static_cast<size_t>(n)] = default_vector(static_cast<uint8_t>(n));
    return v;
}();

struct placed_routine {
    pm_address at;
    machine_routine routine;
};

std::vector<placed_routine>& placed() {
    static auto* routines = new std::vector<placed_routine>;  // never destroyed: used until exit
    return *routines;
}

}  // namespace

pm_address default_vector(uint8_t n) { return {EXTENDER_CODE_SELECTOR, DEFAULT_HANDLERS_OFFSET + DEFAULT_HANDLER_SIZE * n}; }

void reset_vectors() {
    for (int n = 0; n < VECTOR_COUNT; ++n) vectors[static_cast<size_t>(n)] = default_vector(static_cast<uint8_t>(n));
}

pm_address get_pm_vector(uint8_t n) { return vectors[n]; }
void set_pm_vector(uint8_t n, pm_address at) {
    // The timer's interrupts that came due before the change belong to the
    // handler named until now.
    if (n == TIMER_VECTOR) deliver_timer_interrupts();
    vectors[n] = at;
}

void place_routine(pm_address at, machine_routine r) {
    for (placed_routine& p : placed()) {
        if (p.at == at) {
            p.routine = r;
            return;
        }
    }
    placed().push_back({at, r});
}

bool run_routine(pm_address at, const routine_call& call) {
    for (const placed_routine& p : placed()) {
        if (p.at == at) {
            p.routine(call);
            return true;
        }
    }
    return false;
}

bool run_interrupt(uint8_t n, uint32_t times) { return run_routine(vectors[n], {times, 0, 0, 0, 0}); }
