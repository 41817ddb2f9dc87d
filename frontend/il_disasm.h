// A readable listing of IL code and a checker of its layout, for tests. Both walk
// the code generically through the operand layouts of driver/tables/opcodes.h and read
// the symbol table for names, literal values and the shape of called routines.
//
// Listing: one instruction per line, "NAME operand operand ...". Variables,
// constants and routines show by name, literals by value (12, 2.5, 3.0, a
// printable string as "text\n", any other sequence as {1,{2}}), temporaries as t1, t2, ... in the order the listing first meets them,
// jump addresses as labels L1, L2, ... numbered in the order of their targets;
// a label's line "L1:" stands before the instruction it names. Counts, line and
// file numbers and filler words show as numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/symtab.h"

std::string disassemble_il(const std::vector<int32_t>& code);
std::string disassemble_routine(symbol_t routine);

// The layout faults of a piece of IL, one text each (empty when there are none):
// a word where an opcode should be, an instruction that runs past the end, a
// negative count, a PROC of something that is not a routine, a jump that does
// not land on an opcode word of the same code, a filler word that is not 0, an
// operand word that is not a symbol.
std::vector<std::string> check_il(const std::vector<int32_t>& code);
