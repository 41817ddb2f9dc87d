// The handlers that the dispatch loop runs inline in full, each with its body:
// the loop runs each body in a label of its own (executor/dispatch.cpp), and
// the handler opNAME runs the same body out of line
// (executor/inline_bodies.cpp). The opcode list says which handlers run
// inline (its `run` column); the loop's label table, built from the list,
// names a label for every one of them, so a handler marked INLINE without a
// body here (or a label of its own in the loop) does not compile, and one
// here that the list does not mark leaves an unused label, which is an
// error too.
//
// A body takes the instruction's address, the value table and the running
// code and gives the next instruction's address (executor/handler_support.h).
// The inline handlers not listed here have labels of their own in the loop:
// PROC, RETURNT and CALL_BACK_RETURN (they switch code or end the loop), and
// the ones with a fast path that leaves the rest of the work to their
// out-of-line handler (RHS_SUBS, ASSIGN_OP_SUBS, ASSIGN_SUBS, LENGTH, APPEND,
// CONCAT, STARTLINE).
#pragma once

#include "executor/arith_handlers.h"
#include "executor/calls.h"
#include "executor/control.h"

#define TV_INLINE_BODIES(X)                                                                                \
    X(ASSIGN, run_ASSIGN)                                                                                  \
    X(RIGHT_BRACE_2, run_RIGHT_BRACE_2)                                                                    \
    X(RIGHT_BRACE_N, run_RIGHT_BRACE_N)                                                                    \
    X(PLUS1, run_PLUS1)                                                                                    \
    X(GLOBAL_INIT_CHECK, run_GLOBAL_INIT_CHECK)                                                            \
    X(ELSE, run_ELSE)                                                                                      \
    X(IF, run_IF)                                                                                          \
    X(WHILE, run_IF)                                                                                       \
    X(NOT_IFW, run_NOT_IFW)                                                                                \
    X(LESS_IFW, run_relation_ifw<LESS_IFW>)                                                                \
    X(GREATEREQ_IFW, run_relation_ifw<GREATEREQ_IFW>)                                                      \
    X(EQUALS_IFW, run_relation_ifw<EQUALS_IFW>)                                                            \
    X(NOTEQ_IFW, run_relation_ifw<NOTEQ_IFW>)                                                              \
    X(LESSEQ_IFW, run_relation_ifw<LESSEQ_IFW>)                                                            \
    X(GREATER_IFW, run_relation_ifw<GREATER_IFW>)                                                          \
    X(SC1_AND, run_SC1_AND)                                                                                \
    X(SC1_OR, run_SC1_OR)                                                                                  \
    X(SC1_AND_IF, run_SC1_AND_IF)                                                                          \
    X(SC1_OR_IF, run_SC1_OR_IF)                                                                            \
    X(SC2_OR, run_SC2_OR)                                                                                  \
    X(FOR, run_FOR)                                                                                        \
    X(ENDFOR_GENERAL, run_ENDFOR_GENERAL)                                                                  \
    X(ENDFOR_INT_UP1, run_ENDFOR_INT_UP1)                                                                  \
    X(PLUS, run_binary<PLUS>)                                                                              \
    X(MINUS, run_binary<MINUS>)                                                                            \
    X(LESS, run_binary<LESS>)                                                                              \
    X(GREATER, run_binary<GREATER>)                                                                        \
    X(EQUALS, run_binary<EQUALS>)                                                                          \
    X(NOTEQ, run_binary<NOTEQ>)                                                                            \
    X(LESSEQ, run_binary<LESSEQ>)                                                                          \
    X(GREATEREQ, run_binary<GREATEREQ>)                                                                    \
    X(AND, run_binary<AND>)                                                                                \
    X(OR, run_binary<OR>)                                                                                  \
    X(XOR, run_binary<XOR>)                                                                                \
    X(AND_BITS, run_binary<AND_BITS>)                                                                      \
    X(OR_BITS, run_binary<OR_BITS>)                                                                        \
    X(XOR_BITS, run_binary<XOR_BITS>)                                                                      \
    X(MULTIPLY, run_MULTIPLY)                                                                              \
    X(DIVIDE, run_DIVIDE)                                                                                  \
    X(FLOOR_DIV, run_FLOOR_DIV)                                                                            \
    X(REMAINDER, run_REMAINDER)                                                                            \
    X(COMPARE, run_COMPARE)                                                                                \
    X(UMINUS, run_UMINUS)                                                                                  \
    X(NOT, run_NOT)                                                                                        \
    X(DIV2, run_DIV2)                                                                                      \
    X(FLOOR_DIV2, run_FLOOR_DIV2)                                                                          \
    X(IS_AN_INTEGER, run_IS_AN_INTEGER)                                                                    \
    X(IS_AN_ATOM, run_IS_AN_ATOM)                                                                          \
    X(IS_A_SEQUENCE, run_IS_A_SEQUENCE)                                                                    \
    X(IS_AN_OBJECT, run_IS_AN_OBJECT)                                                                      \
    X(INTEGER_CHECK, run_INTEGER_CHECK)                                                                    \
    X(ATOM_CHECK, run_ATOM_CHECK)                                                                          \
    X(SEQUENCE_CHECK, run_SEQUENCE_CHECK)                                                                  \
    X(TYPE_CHECK, run_TYPE_CHECK)                                                                          \
    X(RETURNP, run_RETURNP)                                                                                \
    X(RETURNF, run_RETURNF)

// A body that changes the running code (a return): the loop takes the code
// afresh after it.
constexpr bool switches_code(int32_t op) { return opcode_flows[op] == Flow::CALL || opcode_flows[op] == Flow::RETURN; }

// The inline body of the handler that runs opcode op (an opcode of the list
// above, or one that shares such a handler), for the superinstructions that
// do an instruction's work and then more (executor/superinstructions.h).
template <int32_t op>
TV_HANDLER_BODY const int32_t* run_inline_body(const int32_t* ip, object* v, const int32_t* code) {
#define TV_BODY_OF(handler, body) if constexpr (opcode_handler[op] == handler) return body(ip, v, code); else
    TV_INLINE_BODIES(TV_BODY_OF)
#undef TV_BODY_OF
    static_assert(op == 0, "no inline body runs this opcode");
}
