#include "runtime/startup.h"

char** saved_args = nullptr;
int32_t saved_arg_count = 0;
