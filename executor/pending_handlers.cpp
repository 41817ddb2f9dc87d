// Stand-ins for the handlers that are not written yet, so that every opcode
// has a routine to bind and the programs link. Each ends the run with an
// internal error naming itself. Whoever writes a handler deletes its line here.
#include "executor/handlers.h"
#include "executor/run_errors.h"

#define PENDING_HANDLER(name) \
    void op##name() { RTInternal("handler not built: op" #name); }

