// The front end's working state: one object, `compiler`, with a part per
// concern (the with/without options, the scanner, the source lines, include
// files, name lookup, the symbol table, the emitter, the parser and the
// diagnostics). Every field has its start value here, so a default-made
// compiler_state is the state a compile begins with; fresh_compiler_state()
// puts the whole front end back to it (what each test of a phase starts from).
//
// The state is a global object reached by direct member access: as cheap as
// separate globals, with no indirection per token or character. It is never
// destroyed (the process's end gives its memory back at once).
//
// After the parser returns, the executor reads what the compile produced: the
// symbol table (through entry_of, frontend/symtab.h), the top-level routine,
// the source files' names and the line records with their texts
// (frontend/source_lines.h). Those have names of their own at the end of this
// header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frontend/compile_limits.h"
#include "frontend/name_store.h"
#include "frontend/source_lines.h"
#include "frontend/symtab_entry.h"
#include "frontend/token.h"

// ---- the with/without options ---------------------------------------------------------
// The options in force. Entering an include file saves them as a whole and its
// end restores them, so an option set inside an include file holds until the
// end of that file; the included file starts with its includer's options.
struct compile_options {
    int with_trace = 0;         // trace: line texts kept, STARTLINE, trace() calls emitted
    int with_profile = 0;       // profile: line counts
    int with_profile_time = 0;  // profile_time (DOS build only)
    int with_type_check = 1;    // type_check: full checks against declared types
    int with_warning = 1;       // warning: Warning keeps what it is given
    int32_t profile_sample_size = 0;  // the number after "with profile_time", 0 when none
    bool operator==(const compile_options&) const = default;
};

// ---- scanner --------------------------------------------------------------------------
struct scanner_state {
    int in_block_comment = 0;  // 1 while a block comment is being skipped
    std::string string_text;   // the string literal being read (its storage is reused)
};

// ---- source lines ---------------------------------------------------------------------
struct source_state {
    // The current line: it always ends with '\n'; at the end of a file it is
    // "\x1a\n" (the end-of-file mark the scanner turns into its end-of-file
    // token). It may hold 0 bytes. line_pos is the 1-based scan position: the
    // next character is line_text[line_pos - 1].
    std::string line_text;
    int32_t line_pos = 1;
    int32_t line_in_file = 0;  // line number within the file being read (1 = its first line)
    int32_t global_line = 0;   // lines read so far over all files, end-of-file lines included

    // The files being read.
    int32_t active_file = 1;     // number of the file being read; 1 is the main file
    int32_t source_handle = -1;  // file number (file table) of the file being read
    // File names by file number: source_file_names[0] is file 1, the main file.
    std::vector<std::string> source_file_names;

    // The compressed line records, and the expanded ones once asked for.
    std::vector<source_line_run> source_lines;
    std::vector<source_line_entry> expanded_lines;
    bool lines_expanded = false;

    // The text store: its blocks and the next free offset in the newest one.
    std::vector<text_block> source_chunks;
    int32_t chunk_free_offset = SOURCE_BLOCK_BYTES;
    size_t stored_text_bytes = 0;
};

// ---- include files --------------------------------------------------------------------
// The state of a file whose reading is suspended while a file it includes is read.
struct include_frame {
    int32_t file_no;  // active_file
    int32_t line_in_file;
    int32_t source_handle;
    symbol_t file_base_entry;
    compile_options options;
};
static_assert(sizeof(include_frame) <= COMPILE_TABLE_BUDGET / compile_limits{}.include_depth);

struct include_state {
    // The places of the search, set by the driver before the parser runs: the
    // main file's directory (its final separator included) and the installation
    // directory (TRVDIR unchanged when it is set, also when empty, else "\TARVONIA").
    std::string main_dir;
    std::string install_dir;
    std::string pending_include;    // name of the last include; the opened path after the search
    symbol_t pending_namespace = 0;  // the statement's namespace, 0 for none
    int include_at_line_end = 0;    // 1 from IncludeScan until the line ends and the file is entered
    std::vector<include_frame> include_frames;  // innermost last
};

// ---- name lookup ----------------------------------------------------------------------
struct lookup_state {
    // The globals of other files that the last plain-name lookup met. After a
    // lookup that made an ambiguous entry it holds them all, for the message
    // that lists their files.
    std::vector<symbol_t> global_candidates;
    // For each source file (index = file number; element 0 unused), the numbers
    // of the files it includes directly or indirectly: one list per opened
    // file, extended when an include ends or repeats.
    std::vector<std::vector<int32_t>> visible_files{{}, {}};
    size_t visible_file_count = 0;  // the numbers in all those lists together
};

// ---- symbol table ---------------------------------------------------------------------
struct symtab_state {
    SymbolTable symbol_table;
    // name_buckets[b] (b = 1..2003) is the first symbol of bucket b's chain;
    // element 0 is never a bucket.
    std::array<symbol_t, NAME_BUCKET_COUNT + 1> name_buckets{};
    // Every name once, with the first linked entry of each: what keyfind
    // searches before it reads any entry.
    name_store names;
    // Field 11 of the entries that have one above 0 (add_ref's counts; the
    // top-level routine's is 1): few entries ever get one.
    std::unordered_map<symbol_t, int32_t> referrer_counts;
    symbol_t newest_entry = 0;     // made last by NewEntry: the creation chain's end
    symbol_t file_base_entry = 0;  // newest entry when the current source file began
    symbol_t literal_chain = 0;    // newest or most recently reused string/floating literal
    // The integer-literal cache, newest first, kept in step.
    std::vector<int32_t> recent_int_values;
    std::vector<symbol_t> recent_int_entries;
    symbol_t object_type_sym = 0;
    symbol_t atom_type_sym = 0;
    symbol_t integer_type_sym = 0;
    symbol_t sequence_type_sym = 0;
    symbol_t toplevel_routine = 0;
    // The routine being compiled (NewTempSym allocates into it); while the
    // program runs, the routine Execute was given.
    symbol_t current_routine = 0;
};

// ---- emitter --------------------------------------------------------------------------
struct emitter_state {
    // Symbols pushed and not yet consumed, the top at the back.
    std::vector<symbol_t> operand_stack;
    // The IL being built for current_routine (element 0 is position 1). The
    // parser stores it into the routine's il_code when the body ends. (Called
    // active_il here: the executor's name for the code being run is active_code.)
    std::vector<int32_t> active_il;
    // The line table being built for current_routine.
    std::vector<int32_t> active_line_map;
    // Where a routine's code and line table are built, kept empty between
    // routines: each routine starts with the room the earlier ones grew.
    std::vector<int32_t> routine_il_room;
    std::vector<int32_t> routine_line_map_room;
    // The opcode the last emit request recorded, or -1 (after emit_opnd and
    // after a code switch): the peephole window.
    int32_t last_opcode = -1;
    // 1 when the last instruction ends with a fresh result temporary as the
    // last word of active_il, which a following ASSIGN may replace by its target.
    int32_t result_in_temp = 0;
    int32_t in_target_subscripts = 0;  // 1 inside the 2nd and later subscripts of a target
    // The sequences being subscripted; '$' is the length of the last one.
    // emit_op appends to it; the expression and assignment parsers pop it.
    std::vector<symbol_t> dollar_stack;
    symbol_t element_copy_temp = 0;    // the element path temporary of a multi-subscript target
    symbol_t element_target_temp = 0;  // the copy temporary of a multi-subscript target
    // Set when emit_op(WHILE) dropped the test of a non-zero constant
    // condition; the while statement reads and clears it.
    int32_t while_test_omitted = 0;
    // The global line last given to StartSourceLine, -1 at start.
    int32_t last_line_started = -1;
    // Words appended to any code and to any line table so far: what the
    // limits are measured against.
    size_t il_words_emitted = 0;
    size_t line_map_words = 0;
};

// ---- parser ---------------------------------------------------------------------------
constexpr int32_t NO_PENDING_TOKEN = -999;

// Where an enclosing loop begins.
struct loop_top {
    int32_t top;        // for: position of the FOR's exit-address word;
                        // while: position of the first word of the condition code
    int32_t test_jump;  // while: position of the WHILE's address word, 0 when the test was dropped
};

struct set_mark {
    symbol_t variable;
    int32_t depth;
};

struct parser_state {
    // Jump words that must be patched to the end of the current if statement,
    // and to the end of the current loop (exit statements, a while's `and`
    // jump). A statement remembers a list's length when it begins and resolves
    // only what was added since.
    std::vector<int32_t> if_patches;
    std::vector<int32_t> exit_patches;
    // The jump words RetargetJumps revisits when the statement or routine ends.
    std::vector<int32_t> forward_jumps;
    // The variables whose set depth the parser has set, in the order it set
    // them, with that depth (their entries' set_depth_known is 1 meanwhile).
    std::vector<set_mark> set_marks;

    int32_t loop_depth = 0;       // number of enclosing loops
    int32_t statement_depth = 0;  // nesting of statement lists: 0 at top level

    // The enclosing loops, innermost last: KW_WHILE or KW_FOR; a for loop's
    // variable (0 for a while); and where the loop begins.
    std::vector<int32_t> loop_kinds;
    std::vector<symbol_t> loop_vars;
    std::vector<loop_top> loop_tops;

    // Short-circuit state of the condition being parsed. sc_condition_depth is
    // above 0 while `and`/`or` compile to short-circuit jumps (an if, elsif or
    // while condition outside argument lists, brace lists and subscripts).
    int32_t sc_condition_depth = 0;
    int32_t sc_first_emitted = 0;  // 1 once an SC1 instruction was emitted in this condition
    int32_t sc_patch_pos = 0;      // jump word of the last SC1 the outermost Expr emitted, or 0
    int32_t sc_last_operator = 0;  // KW_AND / KW_OR of the last pair closed without SC2, or 0

    // What the assignment statement learns from its right side to decide
    // whether the target must be copied before one of its elements is replaced.
    int32_t factor_count = 0;        // factors parsed
    symbol_t assign_target = 0;      // the variable being assigned, 0 when none
    int32_t target_read_depth = -1;  // subscripts with which the right side reads the target; -1 none
    int32_t rhs_call_effects = 0;    // effect bits of the routines the right side calls

    int32_t private_count = 0;      // frame index of the next private of the current routine
    int32_t function_returned = 0;  // 1 once the routine body had a return with a value

    // The token UngetToken pushed back, or kind NO_PENDING_TOKEN.
    token pending_token{NO_PENDING_TOKEN, 0};

    // Conditions being parsed (an if, elsif or while condition; they never
    // nest, since no statement stands inside an expression), and whether it is
    // an elsif's. They tell CheckInitialized how far a read may be relied on.
    int32_t condition_nesting = 0;
    bool in_elsif_condition = false;

    // How deeply the expression being parsed nests (parentheses, subscripts,
    // argument lists and brace lists).
    int32_t expression_nesting = 0;
};

// ---- diagnostics ----------------------------------------------------------------------
struct diagnostics_state {
    std::vector<std::string> pending_warnings;  // each "Warning: %s\n", first-issued order
    // The kept warnings again, to drop a duplicate without a walk of the list.
    std::unordered_set<std::string> warning_set;
    int32_t compile_error_count = 0;
    std::string compile_error_file_name = "qv.err";  // in the current directory
    int32_t compile_error_handle = -1;                // file number of the open error file
};

// ---- the whole state ------------------------------------------------------------------
struct compiler_state {
    compile_limits limits;
    compile_options options;
    // Whether profile, respectively profile_time, was switched on anywhere so
    // far (not restored at the end of an include file): they keep the two from
    // being mixed.
    int profile_used = 0;
    int profile_time_used = 0;

    scanner_state scanner;
    source_state source;
    include_state includes;
    lookup_state lookup;
    symtab_state symbols;
    emitter_state emitter;
    parser_state parser;
    diagnostics_state errors;
};

// The state's storage. It is never destroyed: the process ends without a walk
// over the entries and vectors of a compile it no longer needs.
struct compiler_state_storage {
    union {
        compiler_state state;
    };
    compiler_state_storage() : state() {}
    ~compiler_state_storage() {}
};
extern compiler_state_storage compiler_storage;
inline constexpr compiler_state& compiler = compiler_storage.state;

// The whole front end back to its start values, dropping the references the
// symbol table's entries hold. Files the state names are not closed.
void fresh_compiler_state();

// The end of a compile: gives back the storage only compiling needs (the name
// index's hash table, the emitter's build vectors and stacks), before the
// executor makes its own tables. What the compile produced stays.
void release_compile_only_storage();

// Only the symbol table back to its start values, the rest of the front end
// as it is.
void ClearSymTab();

// ---- what the front end hands over ----------------------------------------------------
// The products of a compile by the names the executor reads them by (and that
// the executor's tests set up): each is a field of `compiler`, reached without
// an indirection. The front end itself names them through `compiler`.
inline constexpr SymbolTable& symbol_table = compiler.symbols.symbol_table;
inline constexpr symbol_t& toplevel_routine = compiler.symbols.toplevel_routine;
inline constexpr symbol_t& current_routine = compiler.symbols.current_routine;
inline constexpr symbol_t& object_type_sym = compiler.symbols.object_type_sym;
inline constexpr symbol_t& atom_type_sym = compiler.symbols.atom_type_sym;
inline constexpr symbol_t& integer_type_sym = compiler.symbols.integer_type_sym;
inline constexpr symbol_t& sequence_type_sym = compiler.symbols.sequence_type_sym;
inline constexpr std::vector<std::string>& source_file_names = compiler.source.source_file_names;
inline constexpr std::vector<source_line_run>& source_lines = compiler.source.source_lines;
// The executor's tests make entries as if declared in another file.
inline constexpr int32_t& active_file = compiler.source.active_file;
