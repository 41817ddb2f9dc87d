// What a routine's calls of itself must save (executor/self_calls.h): a
// backward liveness walk over the routine's code, for its temporaries only.
#include "executor/self_calls.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"
#include "executor/code_walk.h"

namespace {

// Routines whose instructions times temporaries (in 64-bit words) pass this
// are not worked through (the walk holds three such tables): their calls of
// themselves save every temporary.
constexpr size_t MAX_ANALYSIS_WORDS = size_t{1} << 19;

// Whether routine r's code has a PROC of r (most routines have none).
bool calls_itself(symbol_t r, const std::vector<int32_t>& code) {
    for (size_t pos = 1; pos <= code.size();) {
        if (code[pos - 1] == PROC && pos < code.size() && code[pos] == r) return true;
        size_t length = instruction_length(code.data(), code.size(), pos, shape_of_called_routine);
        if (length == 0) return false;  // never: the code was checked before the run
        pos += length;
    }
    return false;
}

// Sets of temporaries, one fixed-size row of bits per instruction.
class temp_sets {
public:
    temp_sets(size_t rows, size_t temps) : words_((temps + 63) / 64), bits_(rows * words_, 0) {}
    uint64_t* row(size_t i) { return bits_.data() + i * words_; }
    const uint64_t* row(size_t i) const { return bits_.data() + i * words_; }
    size_t words() const { return words_; }
    static void add(uint64_t* set, int32_t t) { set[t / 64] |= uint64_t{1} << (t % 64); }
    static bool has(const uint64_t* set, int32_t t) { return (set[t / 64] >> (t % 64) & 1) != 0; }

private:
    size_t words_;
    std::vector<uint64_t> bits_;
};

// One instruction: where it starts, the instructions that may run after it
// (indices, -1 for none) and whether it is a PROC of the routine itself.
struct instruction {
    size_t pos;  // 1-based
    int32_t next[2] = {-1, -1};
    bool calls_itself = false;
};

// What an instruction reads and writes of the routine's temporaries.
struct instruction_effects {
    explicit instruction_effects(size_t rows, size_t temps) : uses(rows, temps), kills(rows, temps) {}
    temp_sets uses;
    // Written whatever happens: the targets of an instruction that goes on,
    // written after everything it reads has been read.
    temp_sets kills;
};

class self_call_planner {
public:
    self_call_planner(symbol_t r, const std::vector<symbol_t>& temporaries)
        : r_(r), code_(entry_of(r).il_code), temps_(temporaries) {
        for (size_t i = 0; i < temps_.size(); ++i) index_of_.push_back({temps_[i], static_cast<int32_t>(i)});
        std::sort(index_of_.begin(), index_of_.end());
    }

    self_call_plan plan() {
        self_call_plan result;
        list_instructions();
        if (!calls_itself_) return result;
        if (instructions_.size() * ((temps_.size() + 63) / 64) > MAX_ANALYSIS_WORDS) {
            // Too large to be worked through: every call of itself saves
            // every temporary.
            result.temporaries = temps_;
            for (const instruction& ins : instructions_)
                if (ins.calls_itself)
                    result.sites.push_back({static_cast<int32_t>(ins.pos - 1), static_cast<int32_t>(temps_.size())});
            return result;
        }
        instruction_effects effects(instructions_.size(), temps_.size());
        temp_sets pinned(1, temps_.size());
        for (size_t i = 0; i < instructions_.size(); ++i) read_instruction(i, effects, pinned.row(0));
        temp_sets live_in = solve(effects);
        choose_order(effects, live_in, pinned.row(0), result);
        return result;
    }

private:
    void list_instructions() {
        std::vector<int32_t> index_at(code_.size() + 2, -1);
        for (size_t pos = 1; pos <= code_.size();) {
            size_t length = instruction_length(code_.data(), code_.size(), pos, shape_of_called_routine);
            if (length == 0) return;  // never: the code was checked before the run
            index_at[pos] = static_cast<int32_t>(instructions_.size());
            instruction ins;
            ins.pos = pos;
            ins.calls_itself = code_[pos - 1] == PROC && code_[pos] == r_;
            calls_itself_ = calls_itself_ || ins.calls_itself;
            instructions_.push_back(ins);
            pos += length;
        }
        for (size_t i = 0; i < instructions_.size(); ++i) link(i, index_at);
    }

    // The instructions that may follow instruction i.
    void link(size_t i, const std::vector<int32_t>& index_at) {
        instruction& ins = instructions_[i];
        const int32_t following = i + 1 < instructions_.size() ? static_cast<int32_t>(i + 1) : -1;
        int32_t jump = -1;
        for_each_operand(code_.data(), ins.pos, shape_of_called_routine, [&](il_operand o, size_t) {
            if (o.role == 'a' && o.word >= 1 && static_cast<size_t>(o.word) <= code_.size()) jump = index_at[o.word];
        });
        switch (opcode_flows[code_[ins.pos - 1]]) {
            case Flow::NEXT:
            case Flow::CALL: ins.next[0] = following; break;
            case Flow::JUMP: ins.next[0] = jump; break;
            case Flow::BRANCH:
            case Flow::LOOP:
                ins.next[0] = jump;
                ins.next[1] = following;
                break;
            case Flow::RETURN:
            case Flow::STOP:
            case Flow::HALT: break;
        }
    }

    int32_t temp_index(int32_t word) const {
        auto found = std::lower_bound(index_of_.begin(), index_of_.end(), std::pair<symbol_t, int32_t>{word, -1});
        return found != index_of_.end() && found->first == word ? found->second : -1;
    }

    void read_instruction(size_t i, instruction_effects& effects, uint64_t* pinned) {
        const size_t pos = instructions_[i].pos;
        const int32_t op = code_[pos - 1];
        uint64_t* uses = effects.uses.row(i);
        uint64_t* kills = effects.kills.row(i);
        // A target is surely written only by an instruction that goes on to
        // the next one (a branch such as SC1_AND writes it on one way only).
        const bool writes_targets = opcode_flows[op] == Flow::NEXT || opcode_flows[op] == Flow::CALL;
        int32_t k = 0;
        for_each_operand(code_.data(), pos, shape_of_called_routine, [&](il_operand o, size_t) {
            ++k;
            const int32_t t = temp_index(o.word);
            if (t < 0) return;
            if (o.role == 's' || o.role == 'v') temp_sets::add(uses, t);
            if (o.role == 't' && writes_targets) temp_sets::add(kills, t);
            // The symbol an element path starts from is reached through the path.
            if ((op == LHS_SUBS1 && k == 1) || (op == LHS_SUBS1_COPY && k == 4)) temp_sets::add(pinned, t);
        });
        // TYPE_CHECK reads the result of the type's call just before it.
        if (op == TYPE_CHECK && pos >= 2) {
            const int32_t t = temp_index(code_[pos - 2]);
            if (t >= 0) temp_sets::add(uses, t);
        }
    }

    // live_in(i) = uses(i) + (live_in of what follows i - kills(i)), to the
    // fixed point, walking backwards.
    temp_sets solve(const instruction_effects& effects) const {
        const size_t words = effects.uses.words();
        temp_sets live_in(instructions_.size(), temps_.size());
        std::vector<uint64_t> out(words);
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t i = instructions_.size(); i-- > 0;) {
                live_out(i, live_in, out.data());
                const uint64_t* uses = effects.uses.row(i);
                const uint64_t* kills = effects.kills.row(i);
                uint64_t* in = live_in.row(i);
                for (size_t w = 0; w < words; ++w) {
                    uint64_t now = uses[w] | (out[w] & ~kills[w]);
                    if (now != in[w]) {
                        in[w] = now;
                        changed = true;
                    }
                }
            }
        }
        return live_in;
    }

    void live_out(size_t i, const temp_sets& live_in, uint64_t* out) const {
        std::fill(out, out + live_in.words(), 0);
        for (int32_t n : instructions_[i].next) {
            if (n < 0) continue;
            const uint64_t* in = live_in.row(static_cast<size_t>(n));
            for (size_t w = 0; w < live_in.words(); ++w) out[w] |= in[w];
        }
    }

    // The temporaries each call of itself must keep: live after it, but for
    // its target, and the pinned ones. Those kept by more calls come first.
    void choose_order(const instruction_effects& effects, const temp_sets& live_in, const uint64_t* pinned,
                      self_call_plan& result) const {
        const size_t words = live_in.words();
        std::vector<std::vector<uint64_t>> kept;  // one set per call of itself
        std::vector<int32_t> kept_by(temps_.size(), 0);
        std::vector<uint64_t> out(words);
        for (size_t i = 0; i < instructions_.size(); ++i) {
            if (!instructions_[i].calls_itself) continue;
            live_out(i, live_in, out.data());
            const uint64_t* kills = effects.kills.row(i);
            for (size_t w = 0; w < words; ++w) out[w] = (out[w] & ~kills[w]) | pinned[w];
            for (size_t t = 0; t < temps_.size(); ++t)
                if (temp_sets::has(out.data(), static_cast<int32_t>(t))) ++kept_by[t];
            kept.push_back(out);
        }
        std::vector<int32_t> order(temps_.size());
        for (size_t t = 0; t < order.size(); ++t) order[t] = static_cast<int32_t>(t);
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return kept_by[a] > kept_by[b]; });
        for (int32_t t : order) result.temporaries.push_back(temps_[static_cast<size_t>(t)]);
        size_t call = 0;
        for (const instruction& ins : instructions_) {
            if (!ins.calls_itself) continue;
            int32_t leading = 0;
            for (size_t rank = 0; rank < order.size(); ++rank)
                if (temp_sets::has(kept[call].data(), order[rank])) leading = static_cast<int32_t>(rank) + 1;
            result.sites.push_back({static_cast<int32_t>(ins.pos - 1), leading});
            ++call;
        }
    }

    symbol_t r_;
    const std::vector<int32_t>& code_;
    const std::vector<symbol_t>& temps_;
    std::vector<std::pair<symbol_t, int32_t>> index_of_;  // by symbol
    std::vector<instruction> instructions_;
    bool calls_itself_ = false;
};

}  // namespace

self_call_plan plan_self_calls(symbol_t r, const std::vector<symbol_t>& temporaries) {
    if (!calls_itself(r, entry_of(r).il_code)) return {};
    return self_call_planner(r, temporaries).plan();
}
