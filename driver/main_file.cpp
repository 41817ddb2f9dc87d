#include "driver/main_file.h"

#include <cstring>

#include "frontend/compile_errors.h"
#include "frontend/compiler_state.h"
#include "frontend/source_lines.h"
#include "runtime/files.h"
#include "runtime/host/paths.h"
#include "runtime/object.h"
#include "runtime/platform.h"
#include "runtime/system_services.h"

std::vector<std::string> cmd_args;
int32_t cmd_arg_count = 0;

namespace {

constexpr const char* BLANKS = " \t\n";

bool is_separator_char(char c) { return c != 0 && std::strchr(separator_chars, c) != nullptr; }

// Position just after the last separator character of name (0 when none).
size_t after_last_separator(std::string_view name) {
    for (size_t i = name.size(); i > 0; --i)
        if (is_separator_char(name[i - 1])) return i;
    return 0;
}

const char* default_extension() {
    if (on_unix) return ".qvu";
    return on_windows ? ".qvw" : ".qv";
}

// The text of a sequence of character codes; "" for anything else (gets at
// the end of input gives -1).
std::string text_of(object x) {
    std::string text;
    if (!is_sequence(x)) return text;
    const sequence_block* s = as_sequence(x);
    text.reserve(static_cast<size_t>(s->length));
    for (int32_t i = 1; i <= s->length; ++i) text.push_back(static_cast<char>(elements(s)[i]));
    return text;
}

// open(name, mode) through the run-time's file table.
int32_t open_named(std::string_view name, std::string_view mode) {
    object n = sequence_from_bytes(name.data(), name.size());
    object m = sequence_from_bytes(mode.data(), mode.size());
    object fn = open_file(n, m);
    drop_reference(n);
    drop_reference(m);
    return is_integer(fn) ? fn : -1;
}

// The file name typed at the prompt, blanks, TABs and newlines trimmed. An
// empty answer, or the end of the input, ends the run.
std::string ask_for_file_name() {
    screen_output(2, banner_text());
    screen_output(2, "\nfile name to execute? ");
    object reply = read_file_line(0);
    screen_output(2, "\n");
    std::string answer = text_of(reply);
    drop_reference(reply);
    size_t first = answer.find_first_not_of(BLANKS);
    if (first == std::string::npos) Cleanup(1);
    size_t last = answer.find_last_not_of(BLANKS);
    return answer.substr(first, last - first + 1);
}

}  // namespace

std::string banner_text() {
    std::string text = "Karvel's Enhanced Tarvonia Interpreter ";
    text += version_text;
    text += ' ';
    if (on_unix)
        text += "for Linux.\n";
    else if (on_windows)
        text += "for 32-bit Windows.\n";
    else
        text += "for 32-bit DOS.\n";
    text +=
        "Compiles a program file and the files it includes, then runs it.\n"
        "Written by the Tarvonia interpreter team.\n"
        "Bug reports and suggestions are welcome.\n"
        "Provided as is, without warranty of any kind.\n";
    return text;
}

std::string with_default_extension(std::string_view name) {
    std::string result(name);
    if (name.find('.', after_last_separator(name)) == std::string_view::npos)
        result += default_extension();
    return result;
}

std::string DirectoryOf(std::string_view path) {
    size_t end = after_last_separator(path);
    if (end == 0) return std::string(".") + dir_separator;
    return std::string(path.substr(0, end));
}

int32_t OpenOnPath(std::string_view name, std::string_view mode) {
    int32_t fn = open_named(name, mode);
    if (fn != -1) return fn;
    for (char c : name)
        if (is_separator_char(c)) return -1;  // a directory or drive part: PATH is not searched

    std::string list;
    if (!environment_text("PATH", list)) return -1;

    for (std::string entry : split_path_list(list.c_str())) {
        // TABs go wherever they stand, blanks at either end; inner blanks stay.
        std::erase(entry, '\t');
        entry.erase(0, entry.find_first_not_of(' '));
        entry.erase(entry.find_last_not_of(' ') + 1);
        if (entry.empty()) continue;
        std::string candidate = entry + dir_separator + std::string(name);
        fn = open_named(candidate, mode);
        if (fn != -1) {
            if (source_file_names.empty())
                source_file_names.push_back(candidate);
            else
                source_file_names[0] = candidate;
            return fn;
        }
    }
    return -1;
}

int32_t OpenMainFile() {
    std::string given = cmd_arg_count >= 3 ? cmd_args[2] : ask_for_file_name();
    std::string name = with_default_extension(given);
    source_file_names.push_back(name);
    int32_t fn = OpenOnPath(name, "r");
    if (fn == -1 && on_unix) fn = open_named(given, "r");
    return fn;
}
