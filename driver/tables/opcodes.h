// THE opcode list: every IL instruction, once.
//
//   X(number, name, result, handler, operands, flow, run)   /* meaning */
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
// run       where the dispatch loop runs the handler: INLINE in the loop's own body
//           (executor/dispatch.cpp), or CALLED out of line. An opcode that shares a
//           handler says what the handler's own row says.
// meaning   the operand words in order, `_` for one that is not read, then what the
//           instruction does; "to j" means that execution goes on at address j
#pragma once

#define TV_OPCODES(X) \
    X(1, LESS, OBJECT, LESS, "sst", NEXT, INLINE)                            /* a b t: t := a < b                   */ \
    X(2, GREATEREQ, OBJECT, GREATEREQ, "sst", NEXT, INLINE)                  /* a b t: t := a >= b                  */ \
    X(3, EQUALS, OBJECT, EQUALS, "sst", NEXT, INLINE)                        /* a b t: t := a = b                   */ \
    X(4, NOTEQ, OBJECT, NOTEQ, "sst", NEXT, INLINE)                          /* a b t: t := a != b                  */ \
    X(5, LESSEQ, OBJECT, LESSEQ, "sst", NEXT, INLINE)                        /* a b t: t := a <= b                  */ \
    X(6, GREATER, OBJECT, GREATER, "sst", NEXT, INLINE)                      /* a b t: t := a > b                   */ \
    X(7, NOT, OBJECT, NOT, "st", NEXT, INLINE)                               /* a t: t := not a                     */ \
    X(8, AND, OBJECT, AND, "sst", NEXT, INLINE)                              /* a b t: t := a and b, both evaluated */ \
    X(9, OR, OBJECT, OR, "sst", NEXT, INLINE)                                /* a b t: t := a or b, both evaluated  */ \
    X(10, MINUS, OBJECT, MINUS, "sst", NEXT, INLINE)                         /* a b t: t := a - b                   */ \
    X(11, PLUS, OBJECT, PLUS, "sst", NEXT, INLINE)                           /* a b t: t := a + b                   */ \
    X(12, UMINUS, OBJECT, UMINUS, "st", NEXT, INLINE)                        /* a t: t := -a                        */ \
    X(13, MULTIPLY, OBJECT, MULTIPLY, "sst", NEXT, INLINE)                   /* a b t: t := a * b                   */ \
    X(14, DIVIDE, OBJECT, DIVIDE, "sst", NEXT, INLINE)                       /* a b t: t := a / b                   */ \
    X(15, CONCAT, SEQUENCE, CONCAT, "sst", NEXT, INLINE)                     /* a b t: t := a & b                   */ \
    X(16, ASSIGN_SUBS, OBJECT, ASSIGN_SUBS, "vss", NEXT, INLINE)             /* x i v: x[i] := v                    */ \
    X(17, GETS, OBJECT, GETS, "st", NEXT, CALLED)                            /* f t: t := gets(f)                   */ \
    X(18, ASSIGN, OBJECT, ASSIGN, "st", NEXT, INLINE)                        /* a t: t := a                         */ \
    X(19, PRINT, OBJECT, PRINT, "ss", NEXT, CALLED)                          /* f a: print(f, a)                    */ \
    X(20, IF, OBJECT, IF, "sa", BRANCH, INLINE)                              /* c j: to j when c is false           */ \
    X(21, FOR, OBJECT, FOR, "sssrta", BRANCH, INLINE)                        /* d n a _ v j: v := a; to j if 0 runs */ \
    X(22, ENDWHILE, OBJECT, ELSE, "a", JUMP, INLINE)                         /* j: to j, the loop's test            */ \
    X(23, ELSE, OBJECT, ELSE, "a", JUMP, INLINE)                             /* j: to j                             */ \
    X(24, OR_BITS, OBJECT, OR_BITS, "sst", NEXT, INLINE)                     /* a b t: t := or_bits(a, b)           */ \
    X(25, RHS_SUBS, OBJECT, RHS_SUBS, "sst", NEXT, INLINE)                   /* s i t: t := s[i]                    */ \
    X(26, XOR_BITS, OBJECT, XOR_BITS, "sst", NEXT, INLINE)                   /* a b t: t := xor_bits(a, b)          */ \
    X(27, PROC, OBJECT, PROC, "P", CALL, INLINE)                             /* r a.. [t]: t := r(a..), to its code */ \
    X(28, RETURNF, OBJECT, RETURNF, "rs", RETURN, INLINE)                    /* r a: return a from function r       */ \
    X(29, RETURNP, OBJECT, RETURNP, "r", RETURN, INLINE)                     /* r: return from procedure r          */ \
    X(30, PRIVATE_INIT_CHECK, OBJECT, GLOBAL_INIT_CHECK, "s", NEXT, INLINE)  /* x: fail unless x has a value        */ \
    X(31, RIGHT_BRACE_N, SEQUENCE, RIGHT_BRACE_N, "Nt", NEXT, INLINE)        /* n en..e1 t: t := {e1, .., en}       */ \
    X(32, REPEAT, SEQUENCE, REPEAT, "sst", NEXT, CALLED)                     /* a n t: t := repeat(a, n)            */ \
    X(33, GETC, INTEGER, GETC, "st", NEXT, CALLED)                           /* f t: t := getc(f)                   */ \
    X(34, RETURNT, OBJECT, RETURNT, "", STOP, INLINE)                        /* stop when past the end of the code  */ \
    X(35, APPEND, SEQUENCE, APPEND, "sst", NEXT, INLINE)                     /* s x t: t := append(s, x)            */ \
    X(36, QPRINT, OBJECT, QPRINT, "xs", NEXT, CALLED)                        /* 1 a: ? a                            */ \
    X(37, OPEN, INTEGER, OPEN, "sst", NEXT, CALLED)                          /* n m t: t := open(n, m)              */ \
    X(38, PRINTF, OBJECT, PRINTF, "sss", NEXT, CALLED)                       /* f s a: printf(f, s, a)              */ \
    X(39, ENDFOR_GENERAL, OBJECT, ENDFOR_GENERAL, "asvs", LOOP, INLINE)      /* j n v d: v += d; to j if not past n */ \
    X(40, IS_AN_OBJECT, INTEGER, IS_AN_OBJECT, "xt", NEXT, INLINE)           /* _ t: t := 1                         */ \
    X(41, SQRT, OBJECT, SQRT, "st", NEXT, CALLED)                            /* a t: t := sqrt(a)                   */ \
    X(42, LENGTH, INTEGER, LENGTH, "st", NEXT, INLINE)                       /* s t: t := length(s)                 */ \
    X(43, BADRETURNF, OBJECT, BADRETURNF, "", HALT, CALLED)                  /* fail: function ended, no result     */ \
    X(44, PUTS, OBJECT, PUTS, "ss", NEXT, CALLED)                            /* f a: puts(f, a)                     */ \
    X(45, ASSIGN_SLICE, OBJECT, ASSIGN_SLICE, "vsss", NEXT, CALLED)          /* x i k v: x[i..k] := v               */ \
    X(46, RHS_SLICE, SEQUENCE, RHS_SLICE, "ssst", NEXT, CALLED)              /* s i k t: t := s[i..k]               */ \
    X(47, WHILE, OBJECT, WHILE, "sa", BRANCH, INLINE)                        /* c j: to j when c is false           */ \
    X(48, ENDFOR_INT_UP, OBJECT, ENDFOR_GENERAL, "asvs", LOOP, INLINE)       /* as ENDFOR_GENERAL (never written)   */ \
    X(49, ENDFOR_UP, OBJECT, ENDFOR_GENERAL, "asvs", LOOP, INLINE)           /* as ENDFOR_GENERAL (never written)   */ \
    X(50, ENDFOR_DOWN, OBJECT, ENDFOR_GENERAL, "asvs", LOOP, INLINE)         /* as ENDFOR_GENERAL (never written)   */ \
    X(51, NOT_BITS, OBJECT, NOT_BITS, "st", NEXT, CALLED)                    /* a t: t := not_bits(a)               */ \
    X(52, ENDFOR_INT_DOWN, OBJECT, ENDFOR_GENERAL, "asvs", LOOP, INLINE)     /* as ENDFOR_GENERAL (never written)   */ \
    X(53, SPRINTF, SEQUENCE, SPRINTF, "sst", NEXT, CALLED)                   /* s a t: t := sprintf(s, a)           */ \
    X(54, ENDFOR_INT_UP1, OBJECT, ENDFOR_INT_UP1, "asvx", LOOP, INLINE)      /* j n v _: v += 1; to j while v <= n  */ \
    X(55, ENDFOR_INT_DOWN1, OBJECT, ENDFOR_GENERAL, "asvs", LOOP, INLINE)    /* as ENDFOR_GENERAL (never written)   */ \
    X(56, AND_BITS, OBJECT, AND_BITS, "sst", NEXT, INLINE)                   /* a b t: t := and_bits(a, b)          */ \
    X(57, PREPEND, SEQUENCE, PREPEND, "sst", NEXT, CALLED)                   /* s x t: t := prepend(s, x)           */ \
    X(58, STARTLINE, OBJECT, STARTLINE, "l", NEXT, INLINE)                   /* l: line l starts (traced if on)     */ \
    X(59, CLEAR_SCREEN, OBJECT, CLEAR_SCREEN, "", NEXT, CALLED)              /* clear_screen()                      */ \
    X(60, POSITION, OBJECT, POSITION, "ss", NEXT, CALLED)                    /* l c: position(l, c)                 */ \
    X(61, EXIT, OBJECT, ELSE, "a", JUMP, INLINE)                             /* j: to j, past the loop              */ \
    X(62, RAND, OBJECT, RAND, "st", NEXT, CALLED)                            /* a t: t := rand(a)                   */ \
    X(63, FLOOR_DIV, OBJECT, FLOOR_DIV, "sst", NEXT, INLINE)                 /* a b t: t := floor(a / b)            */ \
    X(64, TRACE, OBJECT, TRACE, "s", NEXT, CALLED)                           /* a: trace(a)                         */ \
    X(65, TYPE_CHECK, OBJECT, TYPE_CHECK, "", NEXT, INLINE)                  /* fail unless type routine said true  */ \
    X(66, FLOOR_DIV2, OBJECT, FLOOR_DIV2, "s0t", NEXT, INLINE)               /* a 0 t: t := floor(a / 2)            */ \
    X(67, IS_AN_ATOM, INTEGER, IS_AN_ATOM, "st", NEXT, INLINE)               /* a t: t := atom(a)                   */ \
    X(68, IS_A_SEQUENCE, INTEGER, IS_A_SEQUENCE, "st", NEXT, INLINE)         /* a t: t := sequence(a)               */ \
    X(69, DATE, OBJECT, DATE, "t", NEXT, CALLED)                             /* t: t := date()                      */ \
    X(70, TIME, ATOM, TIME, "t", NEXT, CALLED)                               /* t: t := time()                      */ \
    X(71, REMAINDER, OBJECT, REMAINDER, "sst", NEXT, INLINE)                 /* a b t: t := remainder(a, b)         */ \
    X(72, POWER, OBJECT, POWER, "sst", NEXT, CALLED)                         /* a b t: t := power(a, b)             */ \
    X(73, ARCTAN, OBJECT, ARCTAN, "st", NEXT, CALLED)                        /* a t: t := arctan(a)                 */ \
    X(74, LOG, OBJECT, LOG, "st", NEXT, CALLED)                              /* a t: t := log(a)                    */ \
    X(75, SPACE_USED, OBJECT, SPACE_USED, "x", NEXT, CALLED)                 /* _: nothing (never written)          */ \
    X(76, COMPARE, INTEGER, COMPARE, "sst", NEXT, INLINE)                    /* a b t: t := compare(a, b)           */ \
    X(77, FIND, INTEGER, FIND, "sst", NEXT, CALLED)                          /* a s t: t := find(a, s)              */ \
    X(78, MATCH, INTEGER, MATCH, "sst", NEXT, CALLED)                        /* a s t: t := match(a, s)             */ \
    X(79, GET_KEY, INTEGER, GET_KEY, "t", NEXT, CALLED)                      /* t: t := get_key()                   */ \
    X(80, SIN, OBJECT, SIN, "st", NEXT, CALLED)                              /* a t: t := sin(a)                    */ \
    X(81, COS, OBJECT, COS, "st", NEXT, CALLED)                              /* a t: t := cos(a)                    */ \
    X(82, TAN, OBJECT, TAN, "st", NEXT, CALLED)                              /* a t: t := tan(a)                    */ \
    X(83, FLOOR, OBJECT, FLOOR, "st", NEXT, CALLED)                          /* a t: t := floor(a)                  */ \
    X(84, ASSIGN_SUBS_CHECK, OBJECT, ASSIGN_SUBS, "vss", NEXT, INLINE)       /* x i v: x[i] := v                    */ \
    X(85, RIGHT_BRACE_2, SEQUENCE, RIGHT_BRACE_2, "sst", NEXT, INLINE)       /* e2 e1 t: t := {e1, e2}              */ \
    X(86, CLOSE, OBJECT, CLOSE, "s", NEXT, CALLED)                           /* f: close(f)                         */ \
    X(87, DISPLAY_VAR, OBJECT, PROFILE, "x", NEXT, CALLED)                   /* _: nothing                          */ \
    X(88, ERASE_PRIVATE_NAMES, OBJECT, PROFILE, "r", NEXT, CALLED)           /* _: nothing                          */ \
    X(89, UPDATE_GLOBALS, OBJECT, UPDATE_GLOBALS, "", NEXT, CALLED)          /* nothing                             */ \
    X(90, ERASE_SYMBOL, OBJECT, PROFILE, "x", NEXT, CALLED)                  /* _: nothing                          */ \
    X(91, GETENV, OBJECT, GETENV, "st", NEXT, CALLED)                        /* a t: t := getenv(a)                 */ \
    X(92, RHS_SUBS_CHECK, OBJECT, RHS_SUBS, "sst", NEXT, INLINE)             /* s i t: t := s[i]                    */ \
    X(93, PLUS1, OBJECT, PLUS1, "s0t", NEXT, INLINE)                         /* a 0 t: t := a + 1                   */ \
    X(94, IS_AN_INTEGER, INTEGER, IS_AN_INTEGER, "st", NEXT, INLINE)         /* a t: t := integer(a)                */ \
    X(95, LHS_SUBS, OBJECT, LHS_SUBS, "sst0", NEXT, CALLED)                  /* p i p 0: p := p with subscript i    */ \
    X(96, INTEGER_CHECK, OBJECT, INTEGER_CHECK, "s", NEXT, INLINE)           /* x: fail unless x is an integer      */ \
    X(97, SEQUENCE_CHECK, OBJECT, SEQUENCE_CHECK, "s", NEXT, INLINE)         /* x: fail unless x is a sequence      */ \
    X(98, DIV2, OBJECT, DIV2, "s0t", NEXT, INLINE)                           /* a 0 t: t := a / 2                   */ \
    X(99, SYSTEM, OBJECT, SYSTEM, "ss", NEXT, CALLED)                        /* c m: system(c, m)                   */ \
    X(100, COMMAND_LINE, SEQUENCE, COMMAND_LINE, "t", NEXT, CALLED)          /* t: t := command_line()              */ \
    X(101, ATOM_CHECK, OBJECT, ATOM_CHECK, "s", NEXT, INLINE)                /* x: fail unless x is an atom         */ \
    X(102, LESS_IFW, OBJECT, LESS_IFW, "ssa", BRANCH, INLINE)                /* a b j: to j unless a < b            */ \
    X(103, GREATEREQ_IFW, OBJECT, GREATEREQ_IFW, "ssa", BRANCH, INLINE)      /* a b j: to j unless a >= b           */ \
    X(104, EQUALS_IFW, OBJECT, EQUALS_IFW, "ssa", BRANCH, INLINE)            /* a b j: to j unless a = b            */ \
    X(105, NOTEQ_IFW, OBJECT, NOTEQ_IFW, "ssa", BRANCH, INLINE)              /* a b j: to j unless a != b           */ \
    X(106, LESSEQ_IFW, OBJECT, LESSEQ_IFW, "ssa", BRANCH, INLINE)            /* a b j: to j unless a <= b           */ \
    X(107, GREATER_IFW, OBJECT, GREATER_IFW, "ssa", BRANCH, INLINE)          /* a b j: to j unless a > b            */ \
    X(108, NOT_IFW, OBJECT, NOT_IFW, "sa", BRANCH, INLINE)                   /* c j: to j when c is true            */ \
    X(109, GLOBAL_INIT_CHECK, OBJECT, GLOBAL_INIT_CHECK, "s", NEXT, INLINE)  /* x: fail unless x has a value        */ \
    X(110, NOP2, OBJECT, NOP2, "w", NEXT, CALLED)                            /* _: nothing (never written)          */ \
    X(111, MACHINE_FUNC, OBJECT, MACHINE_FUNC, "sst", NEXT, CALLED)          /* n a t: t := machine_func(n, a)      */ \
    X(112, MACHINE_PROC, OBJECT, MACHINE_PROC, "ss", NEXT, CALLED)           /* n a: machine_proc(n, a)             */ \
    X(113, ASSIGN_I, INTEGER, ASSIGN, "st", NEXT, INLINE)                    /* a t: t := a (an integer)            */ \
    X(114, RHS_SUBS_I, INTEGER, RHS_SUBS, "sst", NEXT, INLINE)               /* s i t: t := s[i] (an integer)       */ \
    X(115, PLUS_I, INTEGER, PLUS, "sst", NEXT, INLINE)                       /* a b t: t := a + b (an integer)      */ \
    X(116, MINUS_I, INTEGER, MINUS, "sst", NEXT, INLINE)                     /* a b t: t := a - b (an integer)      */ \
    X(117, PLUS1_I, INTEGER, PLUS1, "s0t", NEXT, INLINE)                     /* a 0 t: t := a + 1 (an integer)      */ \
    X(118, ASSIGN_SUBS_I, OBJECT, ASSIGN_SUBS, "vss", NEXT, INLINE)          /* x i v: x[i] := v                    */ \
    X(119, LESS_IFW_I, OBJECT, LESS_IFW, "ssa", BRANCH, INLINE)              /* as LESS_IFW, a and b integers       */ \
    X(120, GREATEREQ_IFW_I, OBJECT, GREATEREQ_IFW, "ssa", BRANCH, INLINE)    /* as GREATEREQ_IFW, a and b integers  */ \
    X(121, EQUALS_IFW_I, OBJECT, EQUALS_IFW, "ssa", BRANCH, INLINE)          /* as EQUALS_IFW, a and b integers     */ \
    X(122, NOTEQ_IFW_I, OBJECT, NOTEQ_IFW, "ssa", BRANCH, INLINE)            /* as NOTEQ_IFW, a and b integers      */ \
    X(123, LESSEQ_IFW_I, OBJECT, LESSEQ_IFW, "ssa", BRANCH, INLINE)          /* as LESSEQ_IFW, a and b integers     */ \
    X(124, GREATER_IFW_I, OBJECT, GREATER_IFW, "ssa", BRANCH, INLINE)        /* as GREATER_IFW, a and b integers    */ \
    X(125, FOR_I, OBJECT, FOR, "sssrta", BRANCH, INLINE)                     /* as FOR, all integers                */ \
    X(126, ABORT, OBJECT, ABORT, "s", HALT, CALLED)                          /* a: abort(a), the process ends       */ \
    X(127, PEEK, OBJECT, PEEK, "st", NEXT, CALLED)                           /* a t: t := peek(a)                   */ \
    X(128, POKE, OBJECT, POKE, "ss", NEXT, CALLED)                           /* a x: poke(a, x)                     */ \
    X(129, CALL, OBJECT, CALL, "s", NEXT, CALLED)                            /* a: call(a), machine code at a       */ \
    X(130, PIXEL, OBJECT, PIXEL, "ss", NEXT, CALLED)                         /* c p: pixel(c, p)                    */ \
    X(131, GET_PIXEL, OBJECT, GET_PIXEL, "st", NEXT, CALLED)                 /* a t: t := get_pixel(a)              */ \
    X(132, MEM_COPY, OBJECT, MEM_COPY, "sss", NEXT, CALLED)                  /* d s n: mem_copy(d, s, n)            */ \
    X(133, MEM_SET, OBJECT, MEM_SET, "sss", NEXT, CALLED)                    /* d b n: mem_set(d, b, n)             */ \
    X(134, C_PROC, OBJECT, C_PROC, "ss", NEXT, CALLED)                       /* r a: c_proc(r, a)                   */ \
    X(135, C_FUNC, OBJECT, C_FUNC, "sst", NEXT, CALLED)                      /* r a t: t := c_func(r, a)            */ \
    X(136, ROUTINE_ID, INTEGER, ROUTINE_ID, "rcsft", NEXT, CALLED)           /* r n s f t: t := routine_id(s)       */ \
    X(137, CALL_BACK_RETURN, OBJECT, CALL_BACK_RETURN, "", STOP, INLINE)     /* end of a call-back's nested loop    */ \
    X(138, CALL_PROC, OBJECT, CALL_PROC, "ss", CALL, CALLED)                 /* i a: call_proc(i, a)                */ \
    X(139, CALL_FUNC, OBJECT, CALL_PROC, "sst", CALL, CALLED)                /* i a t: t := call_func(i, a)         */ \
    X(140, POKE4, OBJECT, POKE4, "ss", NEXT, CALLED)                         /* a x: poke4(a, x)                    */ \
    X(141, PEEK4S, OBJECT, PEEK4S, "st", NEXT, CALLED)                       /* a t: t := peek4s(a)                 */ \
    X(142, PEEK4U, OBJECT, PEEK4U, "st", NEXT, CALLED)                       /* a t: t := peek4u(a)                 */ \
    X(143, SC1_AND, OBJECT, SC1_AND, "sta", BRANCH, INLINE)                  /* a t j: a false: t := 0, to j        */ \
    X(144, SC2_AND, OBJECT, SC2_OR, "st", NEXT, INLINE)                      /* b t: t := b, which must be an atom  */ \
    X(145, SC1_OR, OBJECT, SC1_OR, "sta", BRANCH, INLINE)                    /* a t j: a true: t := 1, to j         */ \
    X(146, SC2_OR, OBJECT, SC2_OR, "st", NEXT, INLINE)                       /* b t: t := b, which must be an atom  */ \
    X(147, SC2_NULL, OBJECT, NOP2, "w", NEXT, CALLED)                        /* _: nothing (never written)          */ \
    X(148, SC1_AND_IF, OBJECT, SC1_AND_IF, "sta", BRANCH, INLINE)            /* a _ j: to j when a is false         */ \
    X(149, SC1_OR_IF, OBJECT, SC1_OR_IF, "sta", BRANCH, INLINE)              /* a _ j: to j when a is true          */ \
    X(150, ASSIGN_SUBS2, OBJECT, NOP2, "w", NEXT, CALLED)                    /* _: nothing (never written)          */ \
    X(151, ASSIGN_OP_SUBS, OBJECT, ASSIGN_OP_SUBS, "sst", NEXT, INLINE)      /* x i t: t := x[i] (the op= fetch)    */ \
    X(152, ASSIGN_OP_SLICE, OBJECT, ASSIGN_OP_SLICE, "ssst", NEXT, CALLED)   /* x i k t: t := x[i..k] (op= fetch)   */ \
    X(153, PROFILE, OBJECT, PROFILE, "x", NEXT, CALLED)                      /* _: profile(), nothing               */ \
    X(154, XOR, OBJECT, XOR, "sst", NEXT, INLINE)                            /* a b t: t := a xor b                 */ \
    X(155, EQUAL, INTEGER, EQUAL, "sst", NEXT, CALLED)                       /* a b t: t := equal(a, b)             */ \
    X(156, SYSTEM_EXEC, INTEGER, SYSTEM_EXEC, "sst", NEXT, CALLED)           /* c m t: t := system_exec(c, m)       */ \
    X(157, PLATFORM, OBJECT, NOP2, "w", NEXT, CALLED)                        /* _: nothing (never written)          */ \
    X(158, END_PARAM_CHECK, OBJECT, NOP2, "w", NEXT, CALLED)                 /* _: nothing (never written)          */ \
    X(159, CONCAT_N, SEQUENCE, CONCAT_N, "Nt", NEXT, CALLED)                 /* n an..a1 t: t := a1 & .. & an       */ \
    X(160, NOPWHILE, OBJECT, NOP2, "w", NEXT, CALLED)                        /* _: nothing (never written)          */ \
    X(161, NOP1, OBJECT, NOP2, "w", NEXT, CALLED)                            /* _: nothing (never written)          */ \
    X(162, PLENGTH, INTEGER, PLENGTH, "st", NEXT, CALLED)                    /* p t: t := length(element at p)      */ \
    X(163, LHS_SUBS1, OBJECT, LHS_SUBS1, "sstx", NEXT, CALLED)               /* x i p _: p := path {x, i}           */ \
    X(164, PASSIGN_SUBS, OBJECT, PASSIGN_SUBS, "vss", NEXT, CALLED)          /* p i v: (element at p)[i] := v       */ \
    X(165, PASSIGN_SLICE, OBJECT, PASSIGN_SLICE, "vsss", NEXT, CALLED)       /* p i k v: (element at p)[i..k] := v  */ \
    X(166, PASSIGN_OP_SUBS, OBJECT, PASSIGN_OP_SUBS, "sst", NEXT, CALLED)    /* p i t: t := (element at p)[i]       */ \
    X(167, PASSIGN_OP_SLICE, OBJECT, PASSIGN_OP_SLICE, "ssst", NEXT, CALLED) /* p i k t: t := (element at p)[i..k]  */ \
    X(168, LHS_SUBS1_COPY, OBJECT, LHS_SUBS1_COPY, "sstt", NEXT, CALLED)     /* x i p c: c := x; p := path {c, i}   */ \
    X(169, VARIABLE_ID, INTEGER, VARIABLE_ID, "rcsft", NEXT, CALLED)         /* r n s f t: t := variable_id(s)      */ \
    X(170, GET_VAR, OBJECT, GET_VAR, "st", NEXT, CALLED)                     /* i t: t := get_var(i)                */ \
    X(171, SET_VAR, OBJECT, SET_VAR, "ss", NEXT, CALLED)                     /* i v: set_var(i, v)                  */ \
    X(172, VERSION, SEQUENCE, VERSION, "t", NEXT, CALLED)                    /* t: t := version()                   */ \
    X(173, ABS, OBJECT, ABS, "st", NEXT, CALLED)                             /* a t: t := abs(a)                    */ \
    X(174, CONTINUE, OBJECT, ELSE, "a", JUMP, INLINE)                        /* j: to j (never written)             */
