// Line starts: each routine's line table, and STARTLINE for tracing and
// profiling. The executor names a failing line by finding the last entry not
// beyond the failing position, so each line's entry is the code length when
// its first statement began, and lines without a statement hold LINE_NO_CODE.
#include "frontend/emitter.h"
#include "frontend/compile_errors.h"
#include "frontend/source_lines.h"

void StartSourceLine(int32_t flag) {
    int32_t g = compiler.source.global_line;
    int32_t k = g - entry_of(compiler.symbols.current_routine).routine().start_line;  // entry k + 1 is line g's
    if (k < 0) InternalErr(format_message("line %d starts before its routine", g));
    // A line is recorded once per code. The test is on the line table itself
    // rather than on last_line_started alone: when the top-level code resumes
    // on the line where a routine ended, that line has no entry in the
    // top-level table yet, and the statement there needs its own start.
    compiler.emitter.last_line_started = g;
    std::vector<int32_t>& map = compiler.emitter.active_line_map;
    if (map.size() > static_cast<size_t>(k)) return;
    const size_t added = static_cast<size_t>(k) + 1 - map.size();
    check_limit(compiler.emitter.line_map_words + added - 1, compiler.limits.line_map_words);
    compiler.emitter.line_map_words += added;
    map.resize(static_cast<size_t>(k), LINE_NO_CODE);
    map.push_back(code_length());
    if (flag == 1 && (compiler.options.with_trace || compiler.options.with_profile)) {
        emit_op(STARTLINE);
        emit_addr(g);
    }
}
