#include "frontend/source_lines.h"

#include <cstdio>
#include <cstring>

#include "frontend/compiler_state.h"
#include "runtime/files.h"
#include "runtime/object.h"

namespace {

const std::string no_file_name;


// Appends a new block of `size` bytes to the store; its first free offset is 1
// (byte 0 of a block is never used, so no locator is 0).
void open_text_block(int32_t size) {
    source_state& source = compiler.source;
    check_limit(source.source_chunks.size(), compiler.limits.text_blocks);
    text_block block{std::make_unique<char[]>(static_cast<size_t>(size)), size};
    source.source_chunks.push_back(std::move(block));
    source.chunk_free_offset = 1;
}

// Gives the bytes of a sequence of character codes as a text; false when x is
// not a sequence (the end of the file).
bool sequence_to_line(object x, std::string& out) {
    if (!is_sequence(x)) return false;
    const sequence_block* s = as_sequence(x);
    const object* e = elements(s);
    out.resize(static_cast<size_t>(s->length));
    for (int32_t i = 1; i <= s->length; ++i)
        out[static_cast<size_t>(i - 1)] = static_cast<char>(e[i]);
    return true;
}

// The next line of file fn into out, as gets() reads it (its newline kept; in
// text mode a CR right before the final LF dropped), never longer than the
// limit: false at the end of the file. The terminal's line input goes through
// gets() itself.
bool read_source_line(int32_t fn, std::string& out) {
    FILE* f = stream_for_file(fn, MODE_READ);
    if (f == stdin) {
        object line = read_file_line(fn);
        bool read = sequence_to_line(line, out);
        drop_reference(line);
        return read;
    }
    return read_stream_line(f, file_table[fn].text_mode, out, compiler.limits.line_bytes);
}

}  // namespace

const std::string& source_file_name(int32_t file_no) {
    const source_state& source = compiler.source;
    if (file_no < 1 || static_cast<size_t>(file_no) > source.source_file_names.size()) return no_file_name;
    return source.source_file_names[static_cast<size_t>(file_no - 1)];
}

std::vector<source_line_entry> s_expand(const std::vector<source_line_run>& lines) {
    std::vector<source_line_entry> result;
    for (const source_line_run& run : lines) {
        result.push_back(run.entry);
        for (int32_t k = 1; k <= run.repeat; ++k) {
            source_line_entry next = run.entry;
            next.line = run.entry.line + k;
            result.push_back(next);
        }
    }
    return result;
}

const std::vector<source_line_entry>& expanded_source_lines() {
    source_state& source = compiler.source;
    if (!source.lines_expanded) {
        source.expanded_lines = s_expand(source.source_lines);
        source.lines_expanded = true;
    }
    return source.expanded_lines;
}

int32_t StoreLineText(std::string_view text) {
    source_state& source = compiler.source;
    if (text.empty()) return 0;
    check_limit(source.stored_text_bytes + text.size(), compiler.limits.text_bytes);
    source.stored_text_bytes += text.size();
    const auto length = static_cast<int32_t>(text.size());
    if (length >= SOURCE_BLOCK_BYTES - 1) {
        // Too long for a shared block: a block of its own, and the next text
        // opens a fresh one. The text still starts at offset 1, so its locator
        // follows the same arithmetic as every other.
        open_text_block(length + 1);
        int32_t locator = 1 + SOURCE_BLOCK_BYTES * static_cast<int32_t>(source.source_chunks.size() - 1);
        char* to = source.source_chunks.back().bytes.get() + 1;
        std::memcpy(to, text.data(), text.size());
        to[length - 1] = 0;
        source.chunk_free_offset = SOURCE_BLOCK_BYTES;
        return locator;
    }
    if (source.chunk_free_offset + length >= SOURCE_BLOCK_BYTES) open_text_block(SOURCE_BLOCK_BYTES);
    int32_t start = source.chunk_free_offset;
    char* to = source.source_chunks.back().bytes.get() + start;
    std::memcpy(to, text.data(), text.size());
    to[length - 1] = 0;  // the newline's byte holds the terminator
    source.chunk_free_offset = start + length;
    return start + SOURCE_BLOCK_BYTES * static_cast<int32_t>(source.source_chunks.size() - 1);
}

std::string fetch_line(int32_t locator) {
    const source_state& source = compiler.source;
    if (locator <= 0) return std::string();
    size_t block = static_cast<size_t>(locator / SOURCE_BLOCK_BYTES);
    int32_t offset = locator % SOURCE_BLOCK_BYTES;
    if (block >= source.source_chunks.size()) return std::string();
    const text_block& b = source.source_chunks[block];
    const char* from = b.bytes.get() + offset;
    const void* end = std::memchr(from, 0, static_cast<size_t>(b.size - offset));
    size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - from)
                   : static_cast<size_t>(b.size - offset);
    return std::string(from, n);
}

void InitLex() {
    compiler.source.global_line = 0;
    compiler.source.line_in_file = 0;
    compiler.includes.include_frames.clear();
    // The scanner's character tables (char_kind, name_char) are constant.
}

void ResetTP() {
    compile_options& options = compiler.options;
    options.with_trace = 0;
    options.with_profile = 0;
    options.with_profile_time = 0;
    compiler.profile_used = 0;
    compiler.profile_time_used = 0;
}

void read_line() {
    source_state& source = compiler.source;
    check_limit(static_cast<size_t>(source.global_line), compiler.limits.source_lines);
    ++source.global_line;
    ++source.line_in_file;
    if (!read_source_line(source.source_handle, source.line_text)) source.line_text.assign(1, END_OF_FILE_MARK);
    source.line_pos = 1;
    if (source.line_text.empty() || source.line_text.back() != '\n') source.line_text.push_back('\n');
    AppendSourceLine();
}

void AppendSourceLine() {
    source_state& source = compiler.source;
    const compile_options& in_force = compiler.options;
    int32_t options = 0;
    std::string text;  // empty: no text is kept for the line
    if (in_force.with_trace || in_force.with_profile || in_force.with_profile_time) {
        if (in_force.with_trace) options |= LINE_OPT_TRACE;
        if (in_force.with_profile_time) options |= LINE_OPT_PROFILE_TIME;
        if (in_force.with_profile) options |= LINE_OPT_PROFILE;
        // Under a profile option the text starts with a 4-byte counter slot.
        if (in_force.with_profile || in_force.with_profile_time) text.assign(4, '\0');
        text += source.line_text;
    }
    if (!source.source_lines.empty()) {
        source_line_run& last = source.source_lines.back();
        const source_line_entry& e = last.entry;
        if (text.empty() && e.text_locator == 0 && e.file_no == source.active_file &&
            e.line + last.repeat + 1 == source.line_in_file && e.line_options == options) {
            ++last.repeat;
            return;
        }
    }
    source_line_entry entry{StoreLineText(text), source.line_in_file, source.active_file, options};
    source.source_lines.push_back({entry, 0});
}
