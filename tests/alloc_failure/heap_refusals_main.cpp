// qvw (or qv, built with HEAP_REFUSALS_DOS) whose value heap refuses requests on
// purpose, for the allocation-failure test:
//   TV_REFUSE_HEAP=first        every heap request from the first-th on is refused
//   TV_REFUSE_HEAP=first:count  only count of them are
//   TV_HEAP_REQUESTS=path       the number of requests made is written to path
//                               when the process ends through exit
// Without TV_REFUSE_HEAP the requests are counted and none is refused.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "driver/startup_sequence.h"
#include "runtime/host/region.h"
#include "runtime/platform.h"

namespace {

const char* count_file = nullptr;

void write_request_count() {
    if (FILE* f = std::fopen(count_file, "w")) {
        std::fprintf(f, "%" PRId64 "\n", heap_requests_made());
        std::fclose(f);
    }
}

void arm_from_environment() {
    int64_t first = INT64_MAX, count = -1;
    if (const char* plan = std::getenv("TV_REFUSE_HEAP")) {
        char* rest = nullptr;
        first = std::strtoll(plan, &rest, 10);
        if (*rest == ':') count = std::strtoll(rest + 1, nullptr, 10);
    }
    refuse_heap_requests(first, count);
    count_file = std::getenv("TV_HEAP_REQUESTS");
    if (count_file) std::atexit(write_request_count);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef HEAP_REFUSALS_DOS
    set_platform(Build::dos);
#else
    set_platform(Build::windows);
#endif
    arm_from_environment();
    StartUp(argc, argv);
}
