// Writing and unwriting the superinstructions over the routines' code.
#include "executor/superinstructions.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "executor/code_walk.h"
#include "frontend/symtab.h"

namespace {

bool is_element_growth(int32_t op) { return op == APPEND || op == PREPEND || op == CONCAT; }
bool is_element_store(int32_t op) { return op == ASSIGN_SUBS || op == ASSIGN_SUBS_CHECK || op == ASSIGN_SUBS_I; }

static_assert(fixed_length(RHS_SUBS) == 4 && fixed_length(ASSIGN_OP_SUBS) == 4 && fixed_length(APPEND) == 4 &&
              fixed_length(PREPEND) == 4 && fixed_length(CONCAT) == 4 && fixed_length(ASSIGN_SUBS) == 4 &&
              fixed_length(LESS) == 4 && fixed_length(COMPARE) == 4);

// ELEMENT_GROWTH: the read's target t is the growth's first operand and its
// target and the store's value, the store's sequence and index are the
// read's, and neither is t, nor is the growth's other operand. t must be a
// temporary: while the element grows, t holds nothing (no variable the report
// or a crash routine could show).
bool element_growth_fits(const int32_t* first, const int32_t* end) {
    if (end - first < ELEMENT_GROWTH_WORDS) return false;
    const int32_t* growth = first + 4;
    const int32_t* store = first + 8;
    const int32_t s = first[1], k = first[2], t = first[3];
    if (!is_element_growth(growth[0]) || !is_element_store(store[0])) return false;
    if (growth[1] != t || growth[3] != t || growth[2] == t) return false;
    if (store[1] != s || store[2] != k || store[3] != t || t == s || t == k) return false;
    return is_temporary(t);
}

// RELATION_BRANCH and COMPARE_BRANCH: the second instruction is the row's
// jump (WHILE does what IF does; the _I forms of the fused comparisons what
// the plain forms do) and tests the first one's target.
bool branch_fits(const superinstruction_row& row, const int32_t* first, const int32_t* end) {
    const int32_t* branch = first + 4;
    if (end - branch < fixed_length(row.second)) return false;
    const int32_t op = branch[0];
    const bool same_jump = row.kind == RunKind::COMPARE_BRANCH ? opcode_handler[op] == row.second
                                                               : op == row.second || (row.second == IF && op == WHILE);
    return same_jump && branch[1] == first[3];
}

// CHECKED_RESULT: the second instruction is the row's check; where the
// handler skips the check of a double result, the check tests the first
// instruction's target.
bool check_fits(const superinstruction_row& row, const int32_t* first, const int32_t* end) {
    const int32_t* check = first + fixed_length(row.first);
    if (end - check < fixed_length(row.second) || check[0] != row.second) return false;
    return !checks_double_result(row) || check[1] == first[target_offset(row.first)];
}

// ACCUMULATION_LOOP: total x total, the row's check of total, then the loop
// end that goes back to the first instruction. The loop variable is neither
// total nor the limit, and the limit is not total (the loop reads it at every
// step); x may be the loop variable.
bool accumulation_loop_fits(const superinstruction_row& row, const int32_t* code, const int32_t* first,
                            const int32_t* end) {
    if (end - first < ACCUMULATION_LOOP_WORDS) return false;
    const int32_t* check = first + 4;
    const int32_t* loop_end = check + 2;
    const int32_t total = first[1], x = first[2], top = static_cast<int32_t>(first - code) + 1;
    if (first[3] != total || x == total) return false;
    if (check[0] != row.second || check[1] != total) return false;
    if (loop_end[0] != ENDFOR_INT_UP1 || loop_end[1] != top) return false;
    const int32_t limit = loop_end[2], i = loop_end[3];
    return i != total && i != limit && limit != total;
}

// Whether the instruction at `at` (inside the code, as its plain opcode)
// stores into t without reading it first: its operands are only symbols it
// reads (none of them t), fillers, and targets, one of them t.
bool overwrites_unread(const int32_t* at, const int32_t* end, int32_t t) {
    const int32_t op = plain_opcode(at[0]);
    if (!is_opcode(op) || fixed_length(op) == 0 || end - at < fixed_length(op)) return false;
    bool stores = false;
    for (int32_t k = 0; opcode_operands[op][k]; ++k) {
        const char role = opcode_operands[op][k];
        const int32_t word = at[k + 1];
        if (role == 's' && word == t) return false;
        if (role == 't' && word == t) stores = true;
        if (role != 's' && role != 't' && role != '0') return false;
    }
    return stores;
}

// UNKEPT_RELATION_BRANCH: a RELATION_BRANCH run whose t is a temporary (no
// report or crash routine shows it) that both ways on overwrite unread.
bool unkept_branch_fits(const superinstruction_row& row, const int32_t* code, const int32_t* first,
                        const int32_t* end) {
    if (!branch_fits(row, first, end)) return false;
    const int32_t t = first[3];
    if (!is_temporary(t)) return false;
    const int32_t* branch = first + 4;
    const int32_t length = fixed_length(row.second);
    const int32_t* on = branch + length;
    const int32_t* jumped = code + branch[length - 1] - 1;
    return on < end && overwrites_unread(on, end, t) && jumped >= code && jumped < end &&
           overwrites_unread(jumped, end, t);
}

// LOOP_TEST: the instruction the ENDWHILE jumps to is the row's fused
// comparison (an _I form does what the plain form does).
bool loop_test_fits(const superinstruction_row& row, const int32_t* code, const int32_t* first) {
    const int32_t op = code[first[1] - 1];  // a plain opcode: no run starts with a comparison
    return is_opcode(op) && opcode_handler[op] == row.second;
}

// ELEMENT_OPERAND: the next instruction runs the row's operator (or its _I
// form), reads the read's target and stores into it.
bool element_operand_fits(const superinstruction_row& row, const int32_t* first, const int32_t* end) {
    const int32_t* operation = first + 4;
    if (end - operation < fixed_length(row.second) || !is_opcode(operation[0])) return false;
    const int32_t t = first[3];
    return opcode_handler[operation[0]] == row.second && operation[3] == t && (operation[1] == t || operation[2] == t);
}

// Whether the value t holds at `at` is read by nothing: the straight run of
// instructions from there overwrites t before any of them reads it. Only
// instructions that go on with the next one and whose every operand word is
// known (a symbol read, changed in place or stored into, or a word nothing
// reads) are followed; anything else counts as a read.
bool overwritten_before_read(const int32_t* at, const int32_t* end, int32_t t) {
    constexpr int MOST_FOLLOWED = 16;
    for (int n = 0; n < MOST_FOLLOWED && at < end; ++n) {
        const int32_t op = plain_opcode(at[0]);
        if (!is_opcode(op) || opcode_flows[op] != Flow::NEXT || fixed_length(op) == 0) return false;
        if (end - at < fixed_length(op)) return false;
        bool stores = false;
        for (int32_t k = 0; opcode_operands[op][k]; ++k) {
            const char role = opcode_operands[op][k];
            const int32_t word = at[k + 1];
            if (role == 't') {
                stores = stores || word == t;
            } else if (role == 's' || role == 'v') {
                if (word == t) return false;
            } else if (role != '0' && role != 'x' && role != 'w' && role != 'l' && role != 'c' && role != 'f') {
                return false;
            }
        }
        if (stores) return true;
        at += fixed_length(op);
    }
    return false;
}

// ELEMENT_UPDATE: s k t; OP t x u (the row's operator); a store of u into
// s[k]; t and u temporaries that nothing reads after the run, neither of
// them s or k, and x not t.
bool element_update_fits(const superinstruction_row& row, const int32_t* first, const int32_t* end) {
    const int32_t* operation = first + 4;
    const int32_t* store = first + 8;
    if (end - first < 12 || !is_opcode(operation[0]) || !is_element_store(store[0])) return false;
    const int32_t s = first[1], k = first[2], t = first[3], u = operation[3];
    if (opcode_handler[operation[0]] != row.second || operation[1] != t || operation[2] == t) return false;
    if (store[1] != s || store[2] != k || store[3] != u) return false;
    if (t == s || t == k || u == s || u == k || !is_temporary(t) || !is_temporary(u)) return false;
    return overwritten_before_read(first + 12, end, t) && overwritten_before_read(first + 12, end, u);
}

// The opcode words that some jump lands on, listed when first asked for (by
// a run that no jump may enter after its first instruction).
class jump_landings {
public:
    explicit jump_landings(proc_shape_fn shape) : shape_(shape) {}
    bool has(const int32_t* word) {
        if (!listed_) list();
        return std::binary_search(words_.begin(), words_.end(), word, std::less<>{});
    }

private:
    void list() {
        for_each_jump_landing(shape_, plain_opcode, [this](const int32_t* word) { words_.push_back(word); });
        std::sort(words_.begin(), words_.end(), std::less<>{});
        listed_ = true;
    }
    proc_shape_fn shape_;
    bool listed_ = false;
    std::vector<const int32_t*> words_;
};

// SLICE_SEARCH: RHS_SLICE s i j t, then the row's search a t r, where t is a
// temporary and not a, and no jump lands on the search: one that did would
// run it on a t that the run never wrote.
bool slice_search_fits(const superinstruction_row& row, const int32_t* first, const int32_t* end,
                       jump_landings& landings) {
    const int32_t* search = first + fixed_length(RHS_SLICE);
    if (end - search < fixed_length(row.second) || search[0] != row.second) return false;
    const int32_t t = first[4];
    return search[2] == t && search[1] != t && is_temporary(t) && !landings.has(search);
}

bool run_fits(const superinstruction_row& row, const int32_t* code, const int32_t* first, const int32_t* end,
              jump_landings& landings) {
    switch (row.kind) {
        case RunKind::SLICE_SEARCH: return slice_search_fits(row, first, end, landings);
        case RunKind::ELEMENT_UPDATE: return element_update_fits(row, first, end);
        case RunKind::ELEMENT_OPERAND: return element_operand_fits(row, first, end);
        case RunKind::LOOP_TEST: return loop_test_fits(row, code, first);
        case RunKind::UNKEPT_RELATION_BRANCH: return unkept_branch_fits(row, code, first, end);
        case RunKind::ACCUMULATION_LOOP: return accumulation_loop_fits(row, code, first, end);
        case RunKind::ELEMENT_GROWTH: return element_growth_fits(first, end);
        case RunKind::CHECKED_RESULT: return check_fits(row, first, end);
        default: return branch_fits(row, first, end);
    }
}

// first_rows[op]: the first superinstruction whose run starts with opcode op
// (the rows of one opcode stand together), or 0.
constexpr std::array<int32_t, OPCODE_COUNT + 1> first_rows = [] {
    std::array<int32_t, OPCODE_COUNT + 1> rows{};
    for (int32_t super = SUPER_END - 1; super >= FIRST_SUPERINSTRUCTION; --super) rows[row_of(super).first] = super;
    return rows;
}();

constexpr bool rows_of_one_opcode_stand_together() {
    for (int32_t super = FIRST_SUPERINSTRUCTION + 1; super < SUPER_END; ++super)
        if (row_of(super).first != row_of(super - 1).first && first_rows[row_of(super).first] != super) return false;
    return true;
}
static_assert(rows_of_one_opcode_stand_together());

// The superinstruction whose run starts at `first`, or 0.
int32_t superinstruction_at(const int32_t* code, const int32_t* first, const int32_t* end, jump_landings& landings) {
    const int32_t op = first[0];
    if (!is_opcode(op)) return 0;
    for (int32_t super = first_rows[op]; super != 0 && super < SUPER_END && row_of(super).first == op; ++super)
        if (run_fits(row_of(super), code, first, end, landings)) return super;
    return 0;
}

}  // namespace

void unmake_superinstructions(proc_shape_fn shape) {
    for_each_instruction(shape, plain_opcode,
                         [](const int32_t*, int32_t* word, const int32_t*) { *word = plain_opcode(*word); });
}

void make_superinstructions(proc_shape_fn shape) {
    jump_landings landings(shape);
    for_each_instruction(shape, plain_opcode, [&](const int32_t* code, int32_t* word, const int32_t* end) {
        if (int32_t super = superinstruction_at(code, word, end, landings)) *word = super;
    });
}
