#include "runtime/host/signals.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <initializer_list>

namespace {

// Big enough for the fatal report and the crash routines it runs; a guard
// page below it stops an overflow of the alternate stack itself.
constexpr size_t ALT_STACK_SIZE = 1 << 20;

bool installed = false;
void (*machine_exception)(int) = nullptr;

void on_machine_exception(int signal_number, siginfo_t*, void*) { machine_exception(signal_number); }

bool make_alternate_stack() {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, ALT_STACK_SIZE + page, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    mprotect(p, page, PROT_NONE);
    stack_t st{};
    st.ss_sp = static_cast<char*>(p) + page;
    st.ss_size = ALT_STACK_SIZE;
    st.ss_flags = 0;
    return sigaltstack(&st, nullptr) == 0;
}

}  // namespace

void install_machine_exception_handler(void (*handler)(int)) {
    machine_exception = handler;
    if (installed) return;
    installed = true;
    bool on_alt_stack = make_alternate_stack();
    struct sigaction sa{};
    sa.sa_sigaction = on_machine_exception;
    sigemptyset(&sa.sa_mask);
    // SA_NODEFER: a second fault inside the report reaches the handler again
    // (the fatal path then ends at once) instead of killing the process.
    sa.sa_flags = SA_SIGINFO | SA_NODEFER | (on_alt_stack ? SA_ONSTACK : 0);
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(s, &sa, nullptr);
}
