/*
 * Turns IL words into a listing and reports layout faults in them, both built on one walk that
 * steps from opcode word to opcode word by instruction length. The listing needs two passes over
 * the walk's positions: the first collects jump targets so that forward jumps already have a label
 * number when the second writes the text. The checker takes the same positions as the set of legal
 * jump targets. Names, literal values and routine shapes come from the compiler's global symbol
 * table, so that table must still be the one the code was emitted against.
 */
#include "frontend/il_disasm.h"

#include <cstdio>
#include <map>
#include <set>

#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"

namespace {

// Instruction lengths of calls depend on the called routine. The symbol test comes first because
// the word may be damaged and entry_of needs a real symbol; -1 stands for no usable argument
// count.
proc_shape shape_from_symbol_table(int32_t routine) {
    if (!compiler.symbols.symbol_table.is_symbol(routine) || !entry_of(routine).is_routine())
        return {-1, false};
    const symtab_entry& r = entry_of(routine);
    return {r.arg_count, r.token_kind != TK_PROC_NAME};
}

// Role 'r' is left out on purpose: callers test it separately, since a routine operand must also
// pass is_routine.
bool is_symbol_role(char role) { return role == 's' || role == 't' || role == 'v' || role == 'x'; }

// The opcode-word positions of code, in order, or the first fault that stops the walk.
std::vector<size_t> instruction_starts(const std::vector<int32_t>& code, std::string* fault) {
    std::vector<size_t> starts;
    size_t pos = 1;
    while (pos <= code.size()) {
        size_t n = instruction_length(code.data(), code.size(), pos, shape_from_symbol_table);
        // A length of 0 ends the walk, because without it the next opcode word cannot be located.
        // Positions are 1-based: an instruction of 3 words at position 1 puts the next start at 4.
        if (n == 0) {
            if (fault) {
                int32_t word = code[pos - 1];
                *fault = is_opcode(word)
                             ? "position " + std::to_string(pos) + ": " + opcode_names[word] +
                                   " is malformed or runs past the end of the code"
                             : "position " + std::to_string(pos) + ": " + std::to_string(word) +
                                   " is not an opcode";
            }
            break;
        }
        starts.push_back(pos);
        pos += n;
    }
    return starts;
}

void append_atom(std::string& out, object x) {
    if (is_integer(x)) {
        out += std::to_string(x);
        return;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", double_value(x));
    out += text;
    std::string_view t = text;
    // "%.15g" prints 3.0 as "3", which would read as an integer, so it becomes "3.0". Texts such
    // as 2.5, 1e+20, inf and nan contain one of the searched characters and stay as they are.
    if (t.find_first_of(".eEna") == std::string_view::npos) out += ".0";  // a floating value, not an integer
}

// A sequence shows as a quoted string when it is printable text.
bool is_text(object x) {
    // The empty sequence is refused here and therefore shows as {}.
    if (!is_sequence(x) || sequence_length(x) == 0) return false;
    const object* e = elements(as_sequence(x));
    for (int32_t i = 1; i <= sequence_length(x); ++i)
        if (!is_integer(e[i]) || !((e[i] >= 32 && e[i] < 127) || e[i] == '\n' || e[i] == '\t' || e[i] == '\r'))
            return false;
    return true;
}

// Recurses into nested sequences and decides anew at each level between quotes and braces: the
// elements 104, 105, 10 give "hi\n", while a 2.5 among them forces braces.
void append_value(std::string& out, object x) {
    if (is_atom(x)) {
        append_atom(out, x);
        return;
    }
    const object* e = elements(as_sequence(x));
    int32_t n = sequence_length(x);
    if (is_text(x)) {
        out += '"';
        for (int32_t i = 1; i <= n; ++i) {
            int c = e[i];
            switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default: out += static_cast<char>(c);
            }
        }
        out += '"';
        return;
    }
    out += '{';
    for (int32_t i = 1; i <= n; ++i) {
        if (i > 1) out += ',';
        append_value(out, e[i]);
    }
    out += '}';
}

class Lister {
public:
    explicit Lister(const std::vector<int32_t>& code) : code_(code) {}

    std::string run() {
        std::vector<size_t> starts = instruction_starts(code_, nullptr);
        for (size_t pos : starts)
            for_each_operand(code_.data(), pos, shape_from_symbol_table, [&](il_operand o, size_t) {
                // Several jumps to one target share a single entry; the 0 is replaced once all
                // targets are known.
                if (o.role == 'a') labels_[o.word] = 0;
            });
        int next_label = 0;
        // The map iterates by ascending key, so targets 9 and 4 become L2 and L1 whatever order
        // the jumps came in.
        for (auto& [target, number] : labels_) number = ++next_label;

        std::string out;
        size_t end = 1;
        for (size_t pos : starts) {
            auto label = labels_.find(static_cast<int32_t>(pos));
            if (label != labels_.end()) out += "L" + std::to_string(label->second) + ":\n";
            out += opcode_names[code_[pos - 1]];
            for_each_operand(code_.data(), pos, shape_from_symbol_table, [&](il_operand o, size_t) {
                out += ' ';
                append_operand(out, o);
            });
            out += '\n';
            // One past the last decoded word. If the walk stops at position 8 of 10 words, the
            // tail line below counts 10 - 8 + 1 = 3.
            end = pos + instruction_length(code_.data(), code_.size(), pos, shape_from_symbol_table);
        }
        // A label past the last instruction (a fault check_il reports) still shows.
        for (auto& [target, number] : labels_)
            if (target >= static_cast<int32_t>(end)) out += "L" + std::to_string(number) + ":\n";
        if (end <= code_.size()) out += "?? " + std::to_string(code_.size() - end + 1) + " words not decoded\n";
        return out;
    }

private:
    void append_operand(std::string& out, il_operand o) {
        if (o.role == 'a') {
            out += "L" + std::to_string(labels_[o.word]);
            return;
        }
        if (!is_symbol_role(o.role) && o.role != 'r') {
            out += std::to_string(o.word);
            return;
        }
        // Must precede entry_of, so that a bad operand word prints as "?" and its number and the
        // listing goes on.
        if (!compiler.symbols.symbol_table.is_symbol(o.word)) {
            out += "?" + std::to_string(o.word);
            return;
        }
        const symtab_entry& e = entry_of(o.word);
        // The name is tried before the storage, so a declared constant shows its name and only an
        // unnamed one its value.
        if (e.has_name()) {
            out += e.name;
        } else if (e.storage == STORAGE_CONSTANT) {
            append_value(out, e.start_value);
        } else {
            // The size is read before the insertion, so the first temporary gets 1; one met again
            // keeps its number.
            auto [at, fresh] = temps_.try_emplace(o.word, static_cast<int>(temps_.size()) + 1);
            out += "t" + std::to_string(at->second);
        }
    }

    const std::vector<int32_t>& code_;
    std::map<int32_t, int> labels_;  // target position -> label number
    std::map<symbol_t, int> temps_;  // temporary -> its number in this listing
};

}  // namespace

std::string disassemble_il(const std::vector<int32_t>& code) { return Lister(code).run(); }

std::string disassemble_routine(symbol_t routine) { return disassemble_il(entry_of(routine).il_code); }

std::vector<std::string> check_il(const std::vector<int32_t>& code) {
    std::vector<std::string> faults;
    std::string stop;
    std::vector<size_t> starts = instruction_starts(code, &stop);
    if (!stop.empty()) faults.push_back(stop);
    // Jumps are checked against these starts only, so a target inside an instruction, just past
    // the end or beyond the point where the walk stopped is reported.
    std::set<int32_t> opcode_words(starts.begin(), starts.end());

    for (size_t pos : starts) {
        const char* name = opcode_names[code[pos - 1]];
        for_each_operand(code.data(), pos, shape_from_symbol_table, [&](il_operand o, size_t at) {
            std::string where = "position " + std::to_string(at) + " (" + name + "): ";
            // The chain gives at most one fault per operand, and its order matters: the last
            // branch may call entry_of only because the one before has caught words that are not
            // symbols.
            if (o.role == 'a' && opcode_words.count(o.word) == 0) {
                faults.push_back(where + "jump to " + std::to_string(o.word) +
                                 ", which is not an opcode word");
            } else if (o.role == '0' && o.word != 0) {
                faults.push_back(where + "filler word is " + std::to_string(o.word) + ", not 0");
            } else if ((is_symbol_role(o.role) || o.role == 'r') &&
                       !compiler.symbols.symbol_table.is_symbol(o.word)) {
                faults.push_back(where + std::to_string(o.word) + " is not a symbol");
            } else if (o.role == 'r' && !entry_of(o.word).is_routine()) {
                faults.push_back(where + std::to_string(o.word) + " is not a routine");
            }
        });
    }
    return faults;
}
