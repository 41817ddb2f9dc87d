// The language's vocabulary: every reserved word, built-in routine and built-in
// type, one row each, in row order. Row r becomes symbol r + 4 when the symbol
// table is started (frontend/symtab.cpp), so the order here is part of the
// numbering every program sees.
//
//   X(row, name, scope, token_kind, builtin_op, arg_count, effect_bits)
//
// scope:       SCOPE_KEYWORD for the 25 keywords, SCOPE_BUILTIN for the rest
// token_kind:  a keyword's own kind, or TK_PROC_NAME, TK_FUNC_NAME, TK_TYPE_NAME
// builtin_op:  the opcode a call compiles to (an Opcode name), 0 for keywords
// effect_bits: 0 (no outside effect), EFFECT_OUTSIDE or EFFECT_UNKNOWN
//
// Source bytes 129..152 stand for rows 1..24 and bytes 171..234 for rows
// 25..88 (see keyword_byte_row in driver/tables/keyword_table.h); rows 89..95 have none.
#pragma once

// Holds the vocabulary as a macro that applies X to one row after another and produces no code
// until a caller supplies X. keyword_table.cpp expands it once to pick out the row numbers and
// once to build the keyword_row records, so numbering and data cannot drift apart. Nothing is
// placed between rows, so X must supply its own separator, such as the trailing comma in both of
// those expansions. The codes and opcode names are plain identifiers looked up where the list is
// expanded, so the headers that declare them must come before that point.
#define TV_KEYWORD_ROWS(X)                                                \
    X(1, "if", SCOPE_KEYWORD, KW_IF, 0, 0, 0)                             \
    X(2, "end", SCOPE_KEYWORD, KW_END, 0, 0, 0)                           \
    X(3, "then", SCOPE_KEYWORD, KW_THEN, 0, 0, 0)                         \
    X(4, "procedure", SCOPE_KEYWORD, KW_PROCEDURE, 0, 0, 0)               \
    X(5, "else", SCOPE_KEYWORD, KW_ELSE, 0, 0, 0)                         \
    X(6, "for", SCOPE_KEYWORD, KW_FOR, 0, 0, 0)                           \
    X(7, "return", SCOPE_KEYWORD, KW_RETURN, 0, 0, 0)                     \
    X(8, "do", SCOPE_KEYWORD, KW_DO, 0, 0, 0)                             \
    X(9, "elsif", SCOPE_KEYWORD, KW_ELSIF, 0, 0, 0)                       \
    X(10, "while", SCOPE_KEYWORD, KW_WHILE, 0, 0, 0)                      \
    X(11, "type", SCOPE_KEYWORD, KW_TYPE, 0, 0, 0)                        \
    X(12, "constant", SCOPE_KEYWORD, KW_CONSTANT, 0, 0, 0)                \
    X(13, "to", SCOPE_KEYWORD, KW_TO, 0, 0, 0)                            \
    X(14, "and", SCOPE_KEYWORD, KW_AND, 0, 0, 0)                          \
    X(15, "or", SCOPE_KEYWORD, KW_OR, 0, 0, 0)                            \
    X(16, "exit", SCOPE_KEYWORD, KW_EXIT, 0, 0, 0)                        \
    X(17, "continue", SCOPE_KEYWORD, KW_CONTINUE, 0, 0, 0)                \
    X(18, "function", SCOPE_KEYWORD, KW_FUNCTION, 0, 0, 0)                \
    X(19, "global", SCOPE_KEYWORD, KW_GLOBAL, 0, 0, 0)                    \
    X(20, "by", SCOPE_KEYWORD, KW_BY, 0, 0, 0)                            \
    X(21, "not", SCOPE_KEYWORD, KW_NOT, 0, 0, 0)                          \
    X(22, "include", SCOPE_KEYWORD, KW_INCLUDE, 0, 0, 0)                  \
    X(23, "with", SCOPE_KEYWORD, KW_WITH, 0, 0, 0)                        \
    X(24, "without", SCOPE_KEYWORD, KW_WITHOUT, 0, 0, 0)                  \
    X(25, "xor", SCOPE_KEYWORD, KW_XOR, 0, 0, 0)                          \
    X(26, "length", SCOPE_BUILTIN, TK_FUNC_NAME, LENGTH, 1, 0)            \
    X(27, "puts", SCOPE_BUILTIN, TK_PROC_NAME, PUTS, 2, EFFECT_OUTSIDE)   \
    X(28, "integer", SCOPE_BUILTIN, TK_TYPE_NAME, IS_AN_INTEGER, 1, 0)    \
    X(29, "sequence", SCOPE_BUILTIN, TK_TYPE_NAME, IS_A_SEQUENCE, 1, 0)   \
    X(30, "position", SCOPE_BUILTIN, TK_PROC_NAME, POSITION, 2, EFFECT_OUTSIDE)\
    X(31, "object", SCOPE_BUILTIN, TK_TYPE_NAME, IS_AN_OBJECT, 1, 0)      \
    X(32, "append", SCOPE_BUILTIN, TK_FUNC_NAME, APPEND, 2, 0)            \
    X(33, "prepend", SCOPE_BUILTIN, TK_FUNC_NAME, PREPEND, 2, 0)          \
    X(34, "print", SCOPE_BUILTIN, TK_PROC_NAME, PRINT, 2, EFFECT_OUTSIDE) \
    X(35, "printf", SCOPE_BUILTIN, TK_PROC_NAME, PRINTF, 3, EFFECT_OUTSIDE)\
    X(36, "clear_screen", SCOPE_BUILTIN, TK_PROC_NAME, CLEAR_SCREEN, 0, EFFECT_OUTSIDE)\
    X(37, "floor", SCOPE_BUILTIN, TK_FUNC_NAME, FLOOR, 1, 0)              \
    X(38, "getc", SCOPE_BUILTIN, TK_FUNC_NAME, GETC, 1, EFFECT_OUTSIDE)   \
    X(39, "gets", SCOPE_BUILTIN, TK_FUNC_NAME, GETS, 1, EFFECT_OUTSIDE)   \
    X(40, "get_key", SCOPE_BUILTIN, TK_FUNC_NAME, GET_KEY, 0, 0)          \
    X(41, "rand", SCOPE_BUILTIN, TK_FUNC_NAME, RAND, 1, 0)                \
    X(42, "repeat", SCOPE_BUILTIN, TK_FUNC_NAME, REPEAT, 2, 0)            \
    X(43, "atom", SCOPE_BUILTIN, TK_TYPE_NAME, IS_AN_ATOM, 1, 0)          \
    X(44, "compare", SCOPE_BUILTIN, TK_FUNC_NAME, COMPARE, 2, 0)          \
    X(45, "find", SCOPE_BUILTIN, TK_FUNC_NAME, FIND, 2, 0)                \
    X(46, "match", SCOPE_BUILTIN, TK_FUNC_NAME, MATCH, 2, 0)              \
    X(47, "time", SCOPE_BUILTIN, TK_FUNC_NAME, TIME, 0, 0)                \
    X(48, "command_line", SCOPE_BUILTIN, TK_FUNC_NAME, COMMAND_LINE, 0, 0)\
    X(49, "open", SCOPE_BUILTIN, TK_FUNC_NAME, OPEN, 2, EFFECT_OUTSIDE)   \
    X(50, "close", SCOPE_BUILTIN, TK_PROC_NAME, CLOSE, 1, EFFECT_OUTSIDE) \
    X(51, "trace", SCOPE_BUILTIN, TK_PROC_NAME, TRACE, 1, 0)              \
    X(52, "getenv", SCOPE_BUILTIN, TK_FUNC_NAME, GETENV, 1, 0)            \
    X(53, "sqrt", SCOPE_BUILTIN, TK_FUNC_NAME, SQRT, 1, 0)                \
    X(54, "sin", SCOPE_BUILTIN, TK_FUNC_NAME, SIN, 1, 0)                  \
    X(55, "cos", SCOPE_BUILTIN, TK_FUNC_NAME, COS, 1, 0)                  \
    X(56, "tan", SCOPE_BUILTIN, TK_FUNC_NAME, TAN, 1, 0)                  \
    X(57, "log", SCOPE_BUILTIN, TK_FUNC_NAME, LOG, 1, 0)                  \
    X(58, "system", SCOPE_BUILTIN, TK_PROC_NAME, SYSTEM, 2, EFFECT_OUTSIDE)\
    X(59, "date", SCOPE_BUILTIN, TK_FUNC_NAME, DATE, 0, 0)                \
    X(60, "remainder", SCOPE_BUILTIN, TK_FUNC_NAME, REMAINDER, 2, 0)      \
    X(61, "power", SCOPE_BUILTIN, TK_FUNC_NAME, POWER, 2, 0)              \
    X(62, "machine_func", SCOPE_BUILTIN, TK_FUNC_NAME, MACHINE_FUNC, 2, EFFECT_OUTSIDE)\
    X(63, "machine_proc", SCOPE_BUILTIN, TK_PROC_NAME, MACHINE_PROC, 2, EFFECT_OUTSIDE)\
    X(64, "abort", SCOPE_BUILTIN, TK_PROC_NAME, ABORT, 1, EFFECT_OUTSIDE) \
    X(65, "peek", SCOPE_BUILTIN, TK_FUNC_NAME, PEEK, 1, 0)                \
    X(66, "poke", SCOPE_BUILTIN, TK_PROC_NAME, POKE, 2, EFFECT_OUTSIDE)   \
    X(67, "call", SCOPE_BUILTIN, TK_PROC_NAME, CALL, 1, EFFECT_OUTSIDE)   \
    X(68, "sprintf", SCOPE_BUILTIN, TK_FUNC_NAME, SPRINTF, 2, 0)          \
    X(69, "arctan", SCOPE_BUILTIN, TK_FUNC_NAME, ARCTAN, 1, 0)            \
    X(70, "and_bits", SCOPE_BUILTIN, TK_FUNC_NAME, AND_BITS, 2, 0)        \
    X(71, "or_bits", SCOPE_BUILTIN, TK_FUNC_NAME, OR_BITS, 2, 0)          \
    X(72, "xor_bits", SCOPE_BUILTIN, TK_FUNC_NAME, XOR_BITS, 2, 0)        \
    X(73, "not_bits", SCOPE_BUILTIN, TK_FUNC_NAME, NOT_BITS, 1, 0)        \
    X(74, "pixel", SCOPE_BUILTIN, TK_PROC_NAME, PIXEL, 2, EFFECT_OUTSIDE) \
    X(75, "get_pixel", SCOPE_BUILTIN, TK_FUNC_NAME, GET_PIXEL, 1, 0)      \
    X(76, "mem_copy", SCOPE_BUILTIN, TK_PROC_NAME, MEM_COPY, 3, EFFECT_OUTSIDE)\
    X(77, "mem_set", SCOPE_BUILTIN, TK_PROC_NAME, MEM_SET, 3, EFFECT_OUTSIDE)\
    X(78, "c_proc", SCOPE_BUILTIN, TK_PROC_NAME, C_PROC, 2, EFFECT_UNKNOWN)\
    X(79, "c_func", SCOPE_BUILTIN, TK_FUNC_NAME, C_FUNC, 2, EFFECT_UNKNOWN)\
    X(80, "routine_id", SCOPE_BUILTIN, TK_FUNC_NAME, ROUTINE_ID, 1, 0)    \
    X(81, "call_proc", SCOPE_BUILTIN, TK_PROC_NAME, CALL_PROC, 2, EFFECT_UNKNOWN)\
    X(82, "call_func", SCOPE_BUILTIN, TK_FUNC_NAME, CALL_FUNC, 2, EFFECT_UNKNOWN)\
    X(83, "poke4", SCOPE_BUILTIN, TK_PROC_NAME, POKE4, 2, EFFECT_OUTSIDE) \
    X(84, "peek4s", SCOPE_BUILTIN, TK_FUNC_NAME, PEEK4S, 1, 0)            \
    X(85, "peek4u", SCOPE_BUILTIN, TK_FUNC_NAME, PEEK4U, 1, 0)            \
    X(86, "profile", SCOPE_BUILTIN, TK_PROC_NAME, PROFILE, 1, 0)          \
    X(87, "equal", SCOPE_BUILTIN, TK_FUNC_NAME, EQUAL, 2, 0)              \
    X(88, "system_exec", SCOPE_BUILTIN, TK_FUNC_NAME, SYSTEM_EXEC, 2, EFFECT_OUTSIDE)\
    X(89, "platform", SCOPE_BUILTIN, TK_FUNC_NAME, PLATFORM, 0, 0)        \
    X(90, "variable_id", SCOPE_BUILTIN, TK_FUNC_NAME, VARIABLE_ID, 1, 0)  \
    X(91, "get_var", SCOPE_BUILTIN, TK_FUNC_NAME, GET_VAR, 1, 0)          \
    X(92, "set_var", SCOPE_BUILTIN, TK_PROC_NAME, SET_VAR, 2, EFFECT_UNKNOWN)\
    X(93, "version", SCOPE_BUILTIN, TK_FUNC_NAME, VERSION, 0, 0)          \
    X(94, "abs", SCOPE_BUILTIN, TK_FUNC_NAME, ABS, 1, 0)                  \
    X(95, "_toplevel_", SCOPE_BUILTIN, TK_PROC_NAME, 0, 0, EFFECT_UNKNOWN)
