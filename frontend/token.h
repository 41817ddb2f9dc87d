// What the scanner hands to the parser: a token kind (driver/tables/token_texts.h)
// and the symbol that goes with it, or 0.
#pragma once

#include <cstdint>

#include "frontend/symtab_entry.h"

struct token {
    int32_t kind;
    symbol_t sym;
};
