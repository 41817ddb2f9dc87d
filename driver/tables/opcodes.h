// THE opcode list: every IL instruction, once.
//
//   X(number, name, result, handler, operands, flow)
//
// number    the opcode word (1..174); the emitter writes it, the executor dispatches on it
// name      the opcode's name; its handler is "op" + handler
// result    what the front end may assume about the value left in the target:
//           OBJECT, SEQUENCE, INTEGER or ATOM (RESULT_* in driver/tables/opcode_table.h)
// handler   the name whose handler runs the opcode: the opcode's own name, or the
//           name of the opcode it shares a handler with
// operands  the words after the opcode word, in order, one letter each:
//             s  symbol whose value is read           t  symbol that receives a result
//             v  variable (or element path) changed in place
//             x  symbol word that no handler reads    r  routine symbol (the entry is used)
//             a  jump address (1-based position of an opcode word in the same code)
//             c  plain count                          l  global source line number
//             f  source-file number                   0  filler word, always 0
//             w  a word that nothing reads or checks
//             N  a count n followed by n symbols read (last element or operand first)
//             P  a routine, its arg_count argument symbols, then a target symbol
//                when the routine is a function or a type
// flow      where execution goes on:
//             NEXT    the word after the instruction
//             JUMP    the address operand
//             BRANCH  the address operand or the next instruction
//             LOOP    the loop top (the address operand) or the next instruction
//             CALL    the called routine's code, then back to the next instruction
//             RETURN  the caller's return position
//             STOP    ends the dispatch loop (end of the top-level code, end of a call-back)
//             HALT    nowhere: the instruction ends the run with an error or the process
#pragma once

#define TV_OPCODES(X)                                                    \
    X(1, LESS, OBJECT, LESS, "sst", NEXT)                                \
    X(2, GREATEREQ, OBJECT, GREATEREQ, "sst", NEXT)                      \
    X(3, EQUALS, OBJECT, EQUALS, "sst", NEXT)                            \
    X(4, NOTEQ, OBJECT, NOTEQ, "sst", NEXT)                              \
    X(5, LESSEQ, OBJECT, LESSEQ, "sst", NEXT)                            \
    X(6, GREATER, OBJECT, GREATER, "sst", NEXT)                          \
    X(7, NOT, OBJECT, NOT, "st", NEXT)                                   \
    X(8, AND, OBJECT, AND, "sst", NEXT)                                  \
    X(9, OR, OBJECT, OR, "sst", NEXT)                                    \
    X(10, MINUS, OBJECT, MINUS, "sst", NEXT)                             \
    X(11, PLUS, OBJECT, PLUS, "sst", NEXT)                               \
    X(12, UMINUS, OBJECT, UMINUS, "st", NEXT)                            \
    X(13, MULTIPLY, OBJECT, MULTIPLY, "sst", NEXT)                       \
    X(14, DIVIDE, OBJECT, DIVIDE, "sst", NEXT)                           \
    X(15, CONCAT, SEQUENCE, CONCAT, "sst", NEXT)                         \
    X(16, ASSIGN_SUBS, OBJECT, ASSIGN_SUBS, "vss", NEXT)                 \
    X(17, GETS, OBJECT, GETS, "st", NEXT)                                \
    X(18, ASSIGN, OBJECT, ASSIGN, "st", NEXT)                            \
    X(19, PRINT, OBJECT, PRINT, "ss", NEXT)                              \
    X(20, IF, OBJECT, IF, "sa", BRANCH)                                  \
    X(21, FOR, OBJECT, FOR, "sssrta", BRANCH)                            \
    X(22, ENDWHILE, OBJECT, ELSE, "a", JUMP)                             \
    X(23, ELSE, OBJECT, ELSE, "a", JUMP)                                 \
    X(24, OR_BITS, OBJECT, OR_BITS, "sst", NEXT)                         \
    X(25, RHS_SUBS, OBJECT, RHS_SUBS, "sst", NEXT)                       \
    X(26, XOR_BITS, OBJECT, XOR_BITS, "sst", NEXT)                       \
    X(27, PROC, OBJECT, PROC, "P", CALL)                                 \
    X(28, RETURNF, OBJECT, RETURNF, "rs", RETURN)                        \
    X(29, RETURNP, OBJECT, RETURNP, "r", RETURN)                         \
    X(30, PRIVATE_INIT_CHECK, OBJECT, GLOBAL_INIT_CHECK, "s", NEXT)      \
    X(31, RIGHT_BRACE_N, SEQUENCE, RIGHT_BRACE_N, "Nt", NEXT)            \
    X(32, REPEAT, SEQUENCE, REPEAT, "sst", NEXT)                         \
    X(33, GETC, INTEGER, GETC, "st", NEXT)                               \
    X(34, RETURNT, OBJECT, RETURNT, "", STOP)                            \
    X(35, APPEND, SEQUENCE, APPEND, "sst", NEXT)                         \
    X(36, QPRINT, OBJECT, QPRINT, "xs", NEXT)                            \
    X(37, OPEN, INTEGER, OPEN, "sst", NEXT)                              \
    X(38, PRINTF, OBJECT, PRINTF, "sss", NEXT)                           \
    X(39, ENDFOR_GENERAL, OBJECT, ENDFOR_GENERAL, "asvs", LOOP)          \
    X(40, IS_AN_OBJECT, INTEGER, IS_AN_OBJECT, "xt", NEXT)               \
    X(41, SQRT, OBJECT, SQRT, "st", NEXT)                                \
    X(42, LENGTH, INTEGER, LENGTH, "st", NEXT)                           \
    X(43, BADRETURNF, OBJECT, BADRETURNF, "", HALT)                      \
    X(44, PUTS, OBJECT, PUTS, "ss", NEXT)                                \
    X(45, ASSIGN_SLICE, OBJECT, ASSIGN_SLICE, "vsss", NEXT)              \
    X(46, RHS_SLICE, SEQUENCE, RHS_SLICE, "ssst", NEXT)                  \
    X(47, WHILE, OBJECT, WHILE, "sa", BRANCH)                            \
    X(48, ENDFOR_INT_UP, OBJECT, ENDFOR_GENERAL, "asvs", LOOP)           \
    X(49, ENDFOR_UP, OBJECT, ENDFOR_GENERAL, "asvs", LOOP)               \
    X(50, ENDFOR_DOWN, OBJECT, ENDFOR_GENERAL, "asvs", LOOP)             \
    X(51, NOT_BITS, OBJECT, NOT_BITS, "st", NEXT)                        \
    X(52, ENDFOR_INT_DOWN, OBJECT, ENDFOR_GENERAL, "asvs", LOOP)         \
    X(53, SPRINTF, SEQUENCE, SPRINTF, "sst", NEXT)                       \
    X(54, ENDFOR_INT_UP1, OBJECT, ENDFOR_INT_UP1, "asvx", LOOP)          \
    X(55, ENDFOR_INT_DOWN1, OBJECT, ENDFOR_GENERAL, "asvs", LOOP)        \
    X(56, AND_BITS, OBJECT, AND_BITS, "sst", NEXT)                       \
    X(57, PREPEND, SEQUENCE, PREPEND, "sst", NEXT)                       \
    X(58, STARTLINE, OBJECT, STARTLINE, "l", NEXT)                       \
    X(59, CLEAR_SCREEN, OBJECT, CLEAR_SCREEN, "", NEXT)                  \
    X(60, POSITION, OBJECT, POSITION, "ss", NEXT)                        \
    X(61, EXIT, OBJECT, ELSE, "a", JUMP)                                 \
    X(62, RAND, OBJECT, RAND, "st", NEXT)                                \
    X(63, FLOOR_DIV, OBJECT, FLOOR_DIV, "sst", NEXT)                     \
    X(64, TRACE, OBJECT, TRACE, "s", NEXT)                               \
    X(65, TYPE_CHECK, OBJECT, TYPE_CHECK, "", NEXT)                      \
    X(66, FLOOR_DIV2, OBJECT, FLOOR_DIV2, "s0t", NEXT)                   \
    X(67, IS_AN_ATOM, INTEGER, IS_AN_ATOM, "st", NEXT)                   \
    X(68, IS_A_SEQUENCE, INTEGER, IS_A_SEQUENCE, "st", NEXT)             \
    X(69, DATE, OBJECT, DATE, "t", NEXT)                                 \
    X(70, TIME, ATOM, TIME, "t", NEXT)                                   \
    X(71, REMAINDER, OBJECT, REMAINDER, "sst", NEXT)                     \
    X(72, POWER, OBJECT, POWER, "sst", NEXT)                             \
    X(73, ARCTAN, OBJECT, ARCTAN, "st", NEXT)                            \
    X(74, LOG, OBJECT, LOG, "st", NEXT)                                  \
    X(75, SPACE_USED, OBJECT, SPACE_USED, "x", NEXT)                     \
    X(76, COMPARE, INTEGER, COMPARE, "sst", NEXT)                        \
    X(77, FIND, INTEGER, FIND, "sst", NEXT)                              \
    X(78, MATCH, INTEGER, MATCH, "sst", NEXT)                            \
    X(79, GET_KEY, INTEGER, GET_KEY, "t", NEXT)                          \
    X(80, SIN, OBJECT, SIN, "st", NEXT)                                  \
    X(81, COS, OBJECT, COS, "st", NEXT)                                  \
    X(82, TAN, OBJECT, TAN, "st", NEXT)                                  \
    X(83, FLOOR, OBJECT, FLOOR, "st", NEXT)                              \
    X(84, ASSIGN_SUBS_CHECK, OBJECT, ASSIGN_SUBS, "vss", NEXT)           \
    X(85, RIGHT_BRACE_2, SEQUENCE, RIGHT_BRACE_2, "sst", NEXT)           \
    X(86, CLOSE, OBJECT, CLOSE, "s", NEXT)                               \
    X(87, DISPLAY_VAR, OBJECT, PROFILE, "x", NEXT)                       \
    X(88, ERASE_PRIVATE_NAMES, OBJECT, PROFILE, "r", NEXT)               \
    X(89, UPDATE_GLOBALS, OBJECT, UPDATE_GLOBALS, "", NEXT)              \
    X(90, ERASE_SYMBOL, OBJECT, PROFILE, "x", NEXT)                      \
    X(91, GETENV, OBJECT, GETENV, "st", NEXT)                            \
    X(92, RHS_SUBS_CHECK, OBJECT, RHS_SUBS, "sst", NEXT)                 \
    X(93, PLUS1, OBJECT, PLUS1, "s0t", NEXT)                             \
    X(94, IS_AN_INTEGER, INTEGER, IS_AN_INTEGER, "st", NEXT)             \
    X(95, LHS_SUBS, OBJECT, LHS_SUBS, "sst0", NEXT)                      \
    X(96, INTEGER_CHECK, OBJECT, INTEGER_CHECK, "s", NEXT)               \
    X(97, SEQUENCE_CHECK, OBJECT, SEQUENCE_CHECK, "s", NEXT)             \
    X(98, DIV2, OBJECT, DIV2, "s0t", NEXT)                               \
    X(99, SYSTEM, OBJECT, SYSTEM, "ss", NEXT)                            \
    X(100, COMMAND_LINE, SEQUENCE, COMMAND_LINE, "t", NEXT)              \
    X(101, ATOM_CHECK, OBJECT, ATOM_CHECK, "s", NEXT)                    \
    X(102, LESS_IFW, OBJECT, LESS_IFW, "ssa", BRANCH)                    \
    X(103, GREATEREQ_IFW, OBJECT, GREATEREQ_IFW, "ssa", BRANCH)          \
    X(104, EQUALS_IFW, OBJECT, EQUALS_IFW, "ssa", BRANCH)                \
    X(105, NOTEQ_IFW, OBJECT, NOTEQ_IFW, "ssa", BRANCH)                  \
    X(106, LESSEQ_IFW, OBJECT, LESSEQ_IFW, "ssa", BRANCH)                \
    X(107, GREATER_IFW, OBJECT, GREATER_IFW, "ssa", BRANCH)              \
    X(108, NOT_IFW, OBJECT, NOT_IFW, "sa", BRANCH)                       \
    X(109, GLOBAL_INIT_CHECK, OBJECT, GLOBAL_INIT_CHECK, "s", NEXT)      \
    X(110, NOP2, OBJECT, NOP2, "w", NEXT)                                \
    X(111, MACHINE_FUNC, OBJECT, MACHINE_FUNC, "sst", NEXT)              \
    X(112, MACHINE_PROC, OBJECT, MACHINE_PROC, "ss", NEXT)               \
    X(113, ASSIGN_I, INTEGER, ASSIGN, "st", NEXT)                        \
    X(114, RHS_SUBS_I, INTEGER, RHS_SUBS, "sst", NEXT)                   \
    X(115, PLUS_I, INTEGER, PLUS, "sst", NEXT)                           \
    X(116, MINUS_I, INTEGER, MINUS, "sst", NEXT)                         \
    X(117, PLUS1_I, INTEGER, PLUS1, "s0t", NEXT)                         \
    X(118, ASSIGN_SUBS_I, OBJECT, ASSIGN_SUBS, "vss", NEXT)              \
    X(119, LESS_IFW_I, OBJECT, LESS_IFW, "ssa", BRANCH)                  \
    X(120, GREATEREQ_IFW_I, OBJECT, GREATEREQ_IFW, "ssa", BRANCH)        \
    X(121, EQUALS_IFW_I, OBJECT, EQUALS_IFW, "ssa", BRANCH)              \
    X(122, NOTEQ_IFW_I, OBJECT, NOTEQ_IFW, "ssa", BRANCH)                \
    X(123, LESSEQ_IFW_I, OBJECT, LESSEQ_IFW, "ssa", BRANCH)              \
    X(124, GREATER_IFW_I, OBJECT, GREATER_IFW, "ssa", BRANCH)            \
    X(125, FOR_I, OBJECT, FOR, "sssrta", BRANCH)                         \
    X(126, ABORT, OBJECT, ABORT, "s", HALT)                              \
    X(127, PEEK, OBJECT, PEEK, "st", NEXT)                               \
    X(128, POKE, OBJECT, POKE, "ss", NEXT)                               \
    X(129, CALL, OBJECT, CALL, "s", NEXT)                                \
    X(130, PIXEL, OBJECT, PIXEL, "ss", NEXT)                             \
    X(131, GET_PIXEL, OBJECT, GET_PIXEL, "st", NEXT)                     \
    X(132, MEM_COPY, OBJECT, MEM_COPY, "sss", NEXT)                      \
    X(133, MEM_SET, OBJECT, MEM_SET, "sss", NEXT)                        \
    X(134, C_PROC, OBJECT, C_PROC, "ss", NEXT)                           \
    X(135, C_FUNC, OBJECT, C_FUNC, "sst", NEXT)                          \
    X(136, ROUTINE_ID, INTEGER, ROUTINE_ID, "rcsft", NEXT)               \
    X(137, CALL_BACK_RETURN, OBJECT, CALL_BACK_RETURN, "", STOP)         \
    X(138, CALL_PROC, OBJECT, CALL_PROC, "ss", CALL)                     \
    X(139, CALL_FUNC, OBJECT, CALL_PROC, "sst", CALL)                    \
    X(140, POKE4, OBJECT, POKE4, "ss", NEXT)                             \
    X(141, PEEK4S, OBJECT, PEEK4S, "st", NEXT)                           \
    X(142, PEEK4U, OBJECT, PEEK4U, "st", NEXT)                           \
    X(143, SC1_AND, OBJECT, SC1_AND, "sta", BRANCH)                      \
    X(144, SC2_AND, OBJECT, SC2_OR, "st", NEXT)                          \
    X(145, SC1_OR, OBJECT, SC1_OR, "sta", BRANCH)                        \
    X(146, SC2_OR, OBJECT, SC2_OR, "st", NEXT)                           \
    X(147, SC2_NULL, OBJECT, NOP2, "w", NEXT)                            \
    X(148, SC1_AND_IF, OBJECT, SC1_AND_IF, "sta", BRANCH)                \
    X(149, SC1_OR_IF, OBJECT, SC1_OR_IF, "sta", BRANCH)                  \
    X(150, ASSIGN_SUBS2, OBJECT, NOP2, "w", NEXT)                        \
    X(151, ASSIGN_OP_SUBS, OBJECT, ASSIGN_OP_SUBS, "sst", NEXT)          \
    X(152, ASSIGN_OP_SLICE, OBJECT, ASSIGN_OP_SLICE, "ssst", NEXT)       \
    X(153, PROFILE, OBJECT, PROFILE, "x", NEXT)                          \
    X(154, XOR, OBJECT, XOR, "sst", NEXT)                                \
    X(155, EQUAL, INTEGER, EQUAL, "sst", NEXT)                           \
    X(156, SYSTEM_EXEC, INTEGER, SYSTEM_EXEC, "sst", NEXT)               \
    X(157, PLATFORM, OBJECT, NOP2, "w", NEXT)                            \
    X(158, END_PARAM_CHECK, OBJECT, NOP2, "w", NEXT)                     \
    X(159, CONCAT_N, SEQUENCE, CONCAT_N, "Nt", NEXT)                     \
    X(160, NOPWHILE, OBJECT, NOP2, "w", NEXT)                            \
    X(161, NOP1, OBJECT, NOP2, "w", NEXT)                                \
    X(162, PLENGTH, INTEGER, PLENGTH, "st", NEXT)                        \
    X(163, LHS_SUBS1, OBJECT, LHS_SUBS1, "sstx", NEXT)                   \
    X(164, PASSIGN_SUBS, OBJECT, PASSIGN_SUBS, "vss", NEXT)              \
    X(165, PASSIGN_SLICE, OBJECT, PASSIGN_SLICE, "vsss", NEXT)           \
    X(166, PASSIGN_OP_SUBS, OBJECT, PASSIGN_OP_SUBS, "sst", NEXT)        \
    X(167, PASSIGN_OP_SLICE, OBJECT, PASSIGN_OP_SLICE, "ssst", NEXT)     \
    X(168, LHS_SUBS1_COPY, OBJECT, LHS_SUBS1_COPY, "sstt", NEXT)         \
    X(169, VARIABLE_ID, INTEGER, VARIABLE_ID, "rcsft", NEXT)             \
    X(170, GET_VAR, OBJECT, GET_VAR, "st", NEXT)                         \
    X(171, SET_VAR, OBJECT, SET_VAR, "ss", NEXT)                         \
    X(172, VERSION, SEQUENCE, VERSION, "t", NEXT)                        \
    X(173, ABS, OBJECT, ABS, "st", NEXT)                                 \
    X(174, CONTINUE, OBJECT, ELSE, "a", JUMP)
