// Machine exceptions (segment violation, bus error, illegal instruction,
// arithmetic fault) caught with sigaction on an alternate signal stack, so that
// even a stack overflow reaches the handler. This is the one place that handles
// those signals; the run-time installs its handler at start.
#pragma once

// Installs handler for the machine-exception signals (idempotent). The handler
// must not return.
void install_machine_exception_handler(void (*handler)(int));
