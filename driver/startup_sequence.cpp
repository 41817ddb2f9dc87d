#include "driver/startup_sequence.h"

#include "driver/compiled_routines.h"
#include "driver/main_file.h"
#include "driver/tables/token_texts.h"
#include "executor/dispatch.h"
#include "frontend/compile_errors.h"
#include "frontend/emitter.h"
#include "frontend/includes.h"
#include "frontend/parser.h"
#include "frontend/source_lines.h"
#include "frontend/symtab.h"
#include "runtime/fatal.h"
#include "runtime/object.h"
#include "runtime/platform.h"
#include "runtime/startup.h"
#include "runtime/system_services.h"

namespace {

constexpr int32_t CLOCKS_PER_SECOND = 1000;

}  // namespace

std::string installation_directory(const char* trvdir, const char* home) {
    if (trvdir) return trvdir;  // taken unchanged, also when empty
    if (!on_unix) return "\\TARVONIA";
    return home ? std::string(home) + "/tarvonia" : std::string("tarvonia");
}

// The process entry has chosen the build (the platform constants) already. On
// this host the argument vector comes split, with the interpreter's own path
// first, in both builds.
void StartUp(int argc, char** argv) {
    init_runtime(interpreter_routines, interpreter_namespaces, CLOCKS_PER_SECOND);

    // The literals of the interpreter's own code. Every variable and temporary
    // starts as UNASSIGNED.
    UNASSIGNED = box_double(UNASSIGNED_VALUE);

    save_command_line(argc, argv);

    // The other shared globals have their start values from their own
    // definitions: the keyword table, the token texts and the library's
    // constants are constant tables; the symbol table, the source store and
    // the diagnostics start empty.
    StartUpContinued();
}

void StartUpContinued() {
    // The opcode tables are constant, and the parser's and the executor's
    // state starts as its definitions give it; the call-back symbols 1 to 4
    // are made by RunInterpreter, before the symbol table's own start.
    RunInterpreter();
    StartUpExit();
}

void make_call_back_symbols() {
    // Symbols 1 to 4 belong to the call-back machinery: three temporaries and
    // the pseudo routine "_call_back_" with the stub's code. They come before
    // InitSymTab enters the keyword rows, so that those are symbols 5 to 99 as
    // every program sees them.
    for (int i = 0; i < 3; ++i) tmp_alloc();
    symbol_t callback = NewEntry("_call_back_", 0, 0, TK_PROC_NAME, 0, 0, 0);
    widen_to_routine(callback);
    // The call-back stub: call the routine id in symbol 1 as a function with
    // the arguments in symbol 2, its result into symbol 3, then end the nested
    // dispatch loop. Crash routines run through it too.
    entry_of(callback).il_code = {CALL_FUNC, 1, 2, 3, CALL_BACK_RETURN};
}

void RunInterpreter() {
    cmd_args.assign(saved_args, saved_args + saved_arg_count);
    cmd_arg_count = saved_arg_count;

    std::string trvdir, home;
    bool trvdir_set = environment_text("TRVDIR", trvdir);
    bool home_set = on_unix && environment_text("HOME", home);
    compiler.includes.install_dir = installation_directory(trvdir_set ? trvdir.c_str() : nullptr,
                                         home_set ? home.c_str() : nullptr);

    compiler.errors.compile_error_file_name = "qv.err";

    compiler.source.source_handle = OpenMainFile();
    if (compiler.source.source_handle == -1) {
        screen_output(2, "Can't open " + source_file_name(1) + "\n");
        if (on_windows || on_unix) pause_for_enter();
        Cleanup(1);
    }
    compiler.includes.main_dir = DirectoryOf(source_file_name(1));

    if (symbol_table.size() == 0) make_call_back_symbols();

    // The front end.
    start_front_end();
    parser();  // the whole program and its includes
    release_compile_only_storage();

    // The executor: InitBackEnd, then the top-level routine from IL position 1.
    InitBackEnd(0);
    ExecuteTopLevel();

    Cleanup(0);
}

void StartUpExit() { exit_program(0); }
