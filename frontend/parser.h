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
#include <vector>

#include "frontend/lookup.h"
#include "frontend/symtab.h"

// ---- parser state ---------------------------------------------------------------------
// Jump words that must be patched to the end of the current if statement, and
// to the end of the current loop (exit statements, a while's `and` jump). A
// statement remembers a list's length when it begins and resolves only what
// was added since.
extern std::vector<int32_t> if_patches;
extern std::vector<int32_t> exit_patches;
// The jump words RetargetJumps revisits when the statement or routine ends.
extern std::vector<int32_t> forward_jumps;
// The variables whose set_depth the parser has set, in the order it set them.
extern std::vector<symbol_t> set_marks;

extern int32_t loop_depth;       // number of enclosing loops
extern int32_t statement_depth;  // nesting of statement lists: 0 at top level

// The enclosing loops, innermost last: KW_WHILE or KW_FOR; a for loop's
// variable (0 for a while); and where the loop begins.
struct loop_top {
    int32_t top;        // for: position of the FOR's exit-address word;
                        // while: position of the first word of the condition code
    int32_t test_jump;  // while: position of the WHILE's address word, 0 when the test was dropped
};
extern std::vector<int32_t> loop_kinds;
extern std::vector<symbol_t> loop_vars;
extern std::vector<loop_top> loop_tops;

// Short-circuit state of the condition being parsed. sc_condition_depth is
// above 0 while `and`/`or` compile to short-circuit jumps (an if, elsif or
// while condition outside argument lists, brace lists and subscripts).
extern int32_t sc_condition_depth;
extern int32_t sc_first_emitted;  // 1 once an SC1 instruction was emitted in this condition
extern int32_t sc_patch_pos;      // jump word of the last SC1 the outermost Expr emitted, or 0
extern int32_t sc_last_operator;  // KW_AND / KW_OR of the last pair closed without SC2, or 0

// What the assignment statement learns from its right side to decide whether
// the target must be copied before one of its elements is replaced.
extern int32_t factor_count;       // factors parsed
extern symbol_t assign_target;     // the variable being assigned, 0 when none
extern int32_t target_read_depth;  // subscripts with which the right side reads the target; -1 none
extern int32_t rhs_call_effects;   // effect bits of the routines the right side calls

extern int32_t private_count;    // frame index of the next private of the current routine
extern int32_t function_returned;  // 1 once the routine body had a return with a value

// The options of the with/without statements not kept elsewhere (with_trace,
// with_profile, with_profile_time, profile_used and profile_time_used live with
// the source lines, with_type_check with the include frames, with_warning with
// the diagnostics).
extern int32_t profile_sample_size;  // the number after "with profile_time", 0 when none

constexpr int32_t NO_PENDING_TOKEN = -999;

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
void parser();       // the main file and its includes, to the end
void ParseRoutine(int32_t keyword, bool is_global);
void SetOption(int32_t on);
[[noreturn]] void ReportUnsupported(std::string_view feature);
void FinishTopStatement();

// Every parser variable back to its start value: for tests and a fresh compile.
void ResetParser();
