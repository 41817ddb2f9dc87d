// The parser: a recursive-descent compiler from tokens to IL. It reads tokens
// from the scanner (names arrive already classified by the lookup), asks the
// emitter for every operation (emit_op and friends, frontend/emitter.h) and
// fills the symbol table with the program's routines, variables and
// constants. `parser` compiles the main file and every file it includes; when
// it returns, toplevel_routine holds the IL of all top-level statements
// (ending in RETURNT) and every routine entry its own IL and line table.
//
// The pieces:
//   frontend/parser.cpp            state, switching between top-level code and
//                                  routine bodies, tokens, call arguments, the
//                                  initialisation checks and the jump lists
//   frontend/parse_expr.cpp        expressions and the type checks
//   frontend/parse_statements.cpp  the executable statements
//   frontend/parse_declarations.cpp  file-level and private declarations
//   frontend/parse_routines.cpp    routines, with/without options, the parse loop
#pragma once

#include <cstdint>
#include <string_view>

#include "frontend/compiler_state.h"
#include "frontend/lookup.h"
#include "frontend/symtab.h"

// The parser's state (the jump lists, the enclosing loops, the short-circuit
// state of a condition, what an assignment learns from its right side, the
// pushed-back token) is the `parser` part of frontend/compiler_state.h, the
// with/without options its `options`.

// ---- start and code switching ----------------------------------------------------------
// Sets the parser state, prepares toplevel_routine and makes its code current.
void InitParser();
void InitTopLevelEntry();
// Stores the current routine's code and closed line table and takes up the
// top-level code again.
void BeginTopLevelCode();
// Stores the top-level code so far and starts empty code for a routine body.
void EndTopLevelCode();
void CloseLineMap();

// ---- tokens ----------------------------------------------------------------------------------
token FetchToken();
void UngetToken(token t);  // one slot: a second push-back replaces the first
// Reads a token and stops with the syntax error unless it has the kind.
void ExpectToken(int32_t kind);
// The kind of the next token, which stays pending.
int32_t PeekKind();

// ---- calls and lists ---------------------------------------------------------------------------
int32_t ParseElementList();  // a brace list's expressions, up to (not including) '}'
void ParseCallArgs(symbol_t routine);  // exactly arg_count arguments and the ')'

// ---- errors and warnings ------------------------------------------------------------------------
void ReportUndeclared(symbol_t s);  // stops when s is an undeclared or ambiguous name
[[noreturn]] void ReportArgCount(symbol_t routine, const char* prefix);
void WarnUnreachable(int32_t next_kind, const char* word);

// ---- initialisation checks -------------------------------------------------------------------------
// Emits the variable's check when it may be read before it has a value (emit
// 1), and records that it is set where that holds for what follows.
void CheckInitialized(symbol_t v, int32_t emit);
// Forgets the marks made deeper than the current statement depth.
void ReleaseSetMarks();
// Conditions: reads in an elsif condition are known only inside its branch,
// reads that a short-circuit jump may skip are not known at all.
void BeginCondition(bool elsif);
void EndCondition();

// ---- jump lists ---------------------------------------------------------------------------------------
void EmitJumpPlaceholder();
void RetargetJumps();
void AddIfPatch(int32_t position);
void AddExitPatch(int32_t position);
void ResolveIfPatches(size_t mark);
void ResolveExitPatches(size_t mark);

// ---- expressions (frontend/parse_expr.cpp) --------------------------------------------------
// One expression: its value ends on operand_stack, the token after it is pending.
void Expr();
token ParseRelation();
token ParseConcat();
token ParseSum();
token ParseProduct();
void ParseUnary();
void ParseFactor();
// The check of a variable against its declared type, after an assignment and
// for each parameter at routine entry.
void EmitTypeCheck(symbol_t v);

// ---- statements (frontend/parse_statements.cpp) --------------------------------------------
// Statements until a token that starts none, which stays pending.
void Statement_list();
void ParseAssignment(token target);
void ParseProcCall(token routine);
void ParseIf();
void ParseWhile();
void ParseFor();
void ParseReturn();
void ParseExit();
void ParseContinue();
void ParsePrint();

// ---- declarations (frontend/parse_declarations.cpp) ----------------------------------------
// type: the declared type of a variable declaration, 0 for `constant`.
void ParseFileDeclaration(symbol_t type, bool is_global);
void ParsePrivateDeclaration(symbol_t type);

// ---- routines and the parse loop (frontend/parse_routines.cpp) ------------------------------
void InitGlobals();  // the default options
// The front end's start for the main file opened in source_handle: the
// default options, the symbol table's keyword rows, the emitter, the parser
// and the line counters, then the file's first line read.
void start_front_end();
void parser();       // the main file and its includes, to the end
void ParseRoutine(int32_t keyword, bool is_global);
void SetOption(int32_t on);
[[noreturn]] void ReportUnsupported(std::string_view feature);
void FinishTopStatement();
