// The in-process fuzz target of the compiler (libFuzzer): each input is made the
// main file "main.qvw" of a scratch directory and compiled on a fresh front-end
// state the way start-up compiles a main file: scanned, parsed and emitted; then
// the IL of every routine is checked for layout faults. A compile error is an
// expected end of an input: Cleanup's test hook throws it back here. Anything
// else that ends the process (an internal error, a sanitizer report, a crash, a
// fault in the IL, which aborts) is a finding.
//
// Built with -DTV_FUZZ=ON and clang (tests/fuzz/CMakeLists.txt); run by
// tests/fuzz/run --only inprocess.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/main_file.h"
#include "driver/startup_sequence.h"
#include "frontend/compile_errors.h"
#include "frontend/compiler_state.h"
#include "frontend/emitter.h"
#include "frontend/il_disasm.h"
#include "frontend/includes.h"
#include "frontend/lookup.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"
#include "frontend/source_lines.h"
#include "frontend/symtab.h"
#include "runtime/allocator.h"
#include "runtime/files.h"
#include "runtime/host/region.h"
#include "runtime/object.h"
#include "runtime/platform.h"
#include "tests/support/program_files.h"

namespace {

std::string scratch_dir;  // holds main.qvw and the error file

// What Cleanup's hook throws: the compile ended (status 1 after a compile error).
struct compile_ended {
    int32_t status;
};

[[noreturn]] void end_of_compile(int32_t status) { throw compile_ended{status}; }

void close_program_files() {
    for (int32_t fn = 3; fn < FILE_TABLE_SIZE; ++fn)
        if (file_table[fn].mode != 0) close_file(fn);
}

// The front end back to its start, as if no program had been compiled, with
// the files the last input opened closed.
void fresh_start() {
    close_program_files();
    fresh_compiler_state();
}

// Start-up's steps from the main file's opening to the end of the parse.
void compile_main_file() {
    make_call_back_symbols();
    source_file_names.assign(1, "main.qvw");
    active_file = 1;
    compiler.errors.compile_error_file_name = scratch_dir + "/qv.err";
    compiler.includes.main_dir = scratch_dir + "/";
    compiler.includes.install_dir = scratch_dir + "/install";
    compiler.source.source_handle = open_for_reading(scratch_dir + "/main.qvw");
    if (compiler.source.source_handle < 3) {
        std::fprintf(stderr, "compile_target: cannot open the main file\n");
        std::abort();
    }
    start_front_end();
    parser();
}

// Every routine's IL must be well formed: a fault is a finding.
void check_every_routine() {
    for (symbol_t s = 1; s <= static_cast<symbol_t>(symbol_table.size()); ++s) {
        const symtab_entry& e = entry_of(s);
        if (!e.is_routine() || e.il_code.empty()) continue;
        std::vector<std::string> faults = check_il(e.il_code);
        if (faults.empty()) continue;
        std::fprintf(stderr, "compile_target: IL of %s has faults:\n", e.name.c_str());
        for (const std::string& f : faults) std::fprintf(stderr, "  %s\n", f.c_str());
        std::fprintf(stderr, "%s", disassemble_il(e.il_code).c_str());
        std::abort();
    }
}

void write_main_file(const uint8_t* data, size_t size) {
    FILE* f = std::fopen((scratch_dir + "/main.qvw").c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        std::perror("compile_target: main.qvw");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Under TMPDIR, which the run script points into its own work directory.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tv_fuzz_compile_XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("compile_target: scratch directory");
        std::abort();
    }
    scratch_dir = pattern;
    mkdir((scratch_dir + "/install").c_str(), 0700);
    // TRVINC is left as the run script sets it: a directory of include files.

    // The run-time as the qvw entry starts it, for values and files.
    set_platform(Build::windows);
    host_heap_init();
    init_allocator();
    init_file_table();
    UNASSIGNED = box_double(UNASSIGNED_VALUE);

    cleanup_interceptor = end_of_compile;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_main_file(data, size);
    fresh_start();
    try {
        compile_main_file();
        check_every_routine();
    } catch (const compile_ended&) {
        // A compile error: reported, and the end of this input.
    }
    fresh_start();
    return 0;
}
