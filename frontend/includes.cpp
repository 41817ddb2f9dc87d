#include "frontend/includes.h"

#include <algorithm>
#include <cstring>

#include "driver/tables/token_texts.h"
#include "frontend/compile_errors.h"
#include "frontend/lookup.h"
#include "frontend/scanner.h"
#include "frontend/source_lines.h"
#include "library/text_number.h"
#include "runtime/files.h"
#include "runtime/host/paths.h"
#include "runtime/object.h"
#include "runtime/platform.h"
#include "runtime/system_services.h"

namespace {

// The longest name the run-time's open takes; a longer candidate is a place
// that does not have the file.
constexpr size_t MAX_OPEN_NAME = 254;

bool is_separator_char(char c) { return c != 0 && std::strchr(separator_chars, c) != nullptr; }
bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool ends_file_name(int c) { return c == '\n' || c == '\r' || c == END_OF_FILE_MARK; }

// open(path, "r") through the file table: a file number, or -1.
int32_t open_for_reading(const std::string& path) {
    if (path.size() > MAX_OPEN_NAME) return -1;
    object name = sequence_from_bytes(path.data(), path.size());
    object mode = sequence_from_text("r");
    object fn = open_file(name, mode);
    drop_reference(name);
    drop_reference(mode);
    return is_integer(fn) ? fn : -1;
}

std::vector<int32_t>& visible_list(int32_t file) {
    std::vector<std::vector<int32_t>>& lists = compiler.lookup.visible_files;
    if (lists.size() <= static_cast<size_t>(file)) lists.resize(static_cast<size_t>(file) + 1);
    return lists[static_cast<size_t>(file)];
}

// `to` now sees `file` and everything `file` sees. The lists are only asked
// about membership, so each number is kept once: repeated includes add nothing.
void add_visible(int32_t to, int32_t file) {
    visible_list(std::max(to, file));  // both lists exist before references are taken
    std::vector<std::vector<int32_t>>& lists = compiler.lookup.visible_files;
    auto add = [&lists, to](int32_t f) {
        std::vector<int32_t>& list = lists[static_cast<size_t>(to)];
        if (std::find(list.begin(), list.end(), f) != list.end()) return;
        check_limit(compiler.lookup.visible_file_count++, compiler.limits.visible_files);
        list.push_back(f);
    };
    add(file);
    for (size_t k = 0; k < lists[static_cast<size_t>(file)].size(); ++k)
        add(lists[static_cast<size_t>(file)][k]);
}

// The main directory as the failure message shows it: without its final
// separator character, "." when there is none at all.
std::string shown_main_dir() {
    std::string shown = compiler.includes.main_dir;
    if (shown.empty()) return ".";
    if (is_separator_char(shown.back())) shown.pop_back();
    return shown;
}

}  // namespace

// ---- the include statement ------------------------------------------------------------------

void IncludeScan() {
    int c = next_non_blank();
    std::string name;
    if (c == '"') {
        // A quoted name may hold blanks; a backslash starts an escape.
        for (c = next_char(); c != '"' && !ends_file_name(c); c = next_char()) {
            if (c == '\\') c = escape_value(next_char());
            name.push_back(static_cast<char>(c));
        }
        if (c != '"') CompileErr("missing closing quote on file name");
    } else {
        for (; !is_blank(c) && !ends_file_name(c); c = next_char()) name.push_back(static_cast<char>(c));
        step_back();
    }
    if (name.empty()) CompileErr("file name is missing");
    compiler.includes.pending_include = std::move(name);

    compiler.includes.pending_namespace = 0;
    c = next_non_blank();
    if (c == 'a') {
        if (next_char() != 's' || !is_blank(next_char())) CompileErr("improper syntax for include-as");
        c = next_non_blank();
        if (char_kind(static_cast<unsigned char>(c)) != CC_LETTER) CompileErr("missing namespace qualifier");
        const source_state& source = compiler.source;
        int32_t start = source.line_pos - 1;
        while (name_char(static_cast<unsigned char>(next_char()))) {
        }
        step_back();
        std::string_view word = std::string_view(source.line_text).substr(
            static_cast<size_t>(start - 1), static_cast<size_t>(source.line_pos - start));
        token t = keyfind(word, -1);
        if (!is_declarable_name(t.kind)) CompileErr("a new namespace identifier is expected here");
        compiler.includes.pending_namespace = DeclareNamespace(t.sym);
    } else {
        step_back();  // anything else is for the scanner
    }
    compiler.includes.include_at_line_end = 1;
}

symbol_t DeclareNamespace(symbol_t s) {
    DefinedYet(s);
    // A built-in or another file's global stays as it is; the namespace gets
    // an entry of its own that hides it in this file.
    s = DeclarationEntry(s, TK_VAR_NAME);
    symtab_entry& e = entry_of(s);
    e.scope = SCOPE_FILE;
    e.storage = STORAGE_CONSTANT;
    e.token_kind = TK_NAMESPACE_NAME;
    return s;
}

// ---- entering and leaving files ---------------------------------------------------------------

bool equal_ins(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper_char(static_cast<unsigned char>(a[i])) != upper_char(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void IncludeEnter() {
    include_state& includes = compiler.includes;
    source_state& source = compiler.source;
    includes.include_at_line_end = 0;
    const std::string base = name_ext(includes.pending_include);
    for (size_t i = source.source_file_names.size(); i >= 1; --i) {
        if (!equal_ins(name_ext(source.source_file_names[i - 1]), base)) continue;
        // Read already (or the main file): only the includer's view changes.
        const auto file = static_cast<int32_t>(i);
        if (includes.pending_namespace != 0) set_start_value(includes.pending_namespace, file);
        add_visible(source.active_file, file);
        return;
    }

    check_limit(includes.include_frames.size(), compiler.limits.include_depth);
    check_limit(source.source_file_names.size(), compiler.limits.source_files);
    const opened_include opened = find_include_file(includes.pending_include);
    includes.pending_include = opened.path;
    includes.include_frames.push_back({source.active_file, source.line_in_file, source.source_handle,
                                       compiler.symbols.file_base_entry, compiler.options});
    compiler.symbols.file_base_entry = compiler.symbols.newest_entry;
    source.source_handle = opened.file_no;
    source.source_file_names.push_back(opened.path);
    source.active_file = static_cast<int32_t>(source.source_file_names.size());
    visible_list(source.active_file).clear();
    if (includes.pending_namespace != 0) set_start_value(includes.pending_namespace, source.active_file);
    source.line_in_file = 0;
    // The options stay as they are: the included file starts with the includer's.
}

std::vector<std::string> include_path_directories(std::string_view value) {
    std::vector<std::string> directories;
    for (std::string& entry : split_path_list(std::string(value).c_str())) {
        size_t first = 0;
        while (first < entry.size() && is_blank(entry[first])) ++first;
        size_t end = entry.size();
        // Trailing separators go, but never the first character: "/" stays
        // the root directory instead of becoming an empty entry.
        while (end > first + 1 && (is_blank(entry[end - 1]) || is_separator_char(entry[end - 1]))) --end;
        if (end > first) directories.push_back(entry.substr(first, end - first));
    }
    return directories;
}

opened_include find_include_file(const std::string& name) {
    bool absolute = is_separator_char(name[0]) || name.find(':') != std::string::npos;
    if (absolute) {
        int32_t fn = open_for_reading(name);
        if (fn == -1) CompileErr(format_message("can't open %s", name.c_str()));
        return {fn, name};
    }

    opened_include opened;
    auto found = [&opened](const std::string& path) {
        opened = {open_for_reading(path), path};
        return opened.file_no != -1;
    };
    if (found(compiler.includes.main_dir + name)) return opened;

    std::string trvinc;
    bool trvinc_set = environment_text("TRVINC", trvinc);
    if (trvinc_set)
        for (const std::string& dir : include_path_directories(trvinc))
            if (found(dir + dir_separator + name)) return opened;

    const std::string separator(1, dir_separator);
    const std::string& install_dir = compiler.includes.install_dir;
    if (found(install_dir + separator + "include" + separator + name)) return opened;

    const std::string shown = shown_main_dir();
    if (trvinc_set)
        CompileErr(format_message("can't find %s in %s\nor in %s\nor in %s%sinclude", name.c_str(), shown.c_str(),
                                  trvinc.c_str(), install_dir.c_str(), separator.c_str()));
    CompileErr(format_message("can't find %s in %s\nor in %s%sinclude", name.c_str(), shown.c_str(),
                              install_dir.c_str(), separator.c_str()));
}

int32_t IncludePop() {
    source_state& source = compiler.source;
    std::vector<include_frame>& frames = compiler.includes.include_frames;
    HideLocals();
    if (source.source_handle >= 0) close_file(source.source_handle);
    if (frames.empty()) return 0;  // the main file ended

    const include_frame f = frames.back();
    frames.pop_back();
    add_visible(f.file_no, source.active_file);
    source.active_file = f.file_no;
    source.line_in_file = f.line_in_file;
    source.source_handle = f.source_handle;
    compiler.symbols.file_base_entry = f.file_base_entry;
    compiler.options = f.options;  // the includer's options, as a whole
    return 1;
}
