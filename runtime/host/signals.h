// Machine exceptions (illegal instruction, segment violation, bus error) caught
// with sigaction on an alternate signal stack, so that even a stack overflow
// reaches the handler.
#pragma once

// Installs handler for the machine-exception signals (idempotent). The handler
// must not return.
void install_machine_exception_handler(void (*handler)(int));
