// The out-of-line handlers of the inline bodies (executor/inline_bodies.h):
// each runs its body on the instruction at code_pos.
#include "executor/inline_bodies.h"

#include "executor/handlers.h"

#define TV_OUT_OF_LINE_HANDLER(name, body) \
    void op##name() { run_out_of_line<body>(); }
TV_INLINE_BODIES(TV_OUT_OF_LINE_HANDLER)
#undef TV_OUT_OF_LINE_HANDLER
