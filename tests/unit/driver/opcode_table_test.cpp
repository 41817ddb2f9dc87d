// The opcode tables generated from the one opcode list: what their rows must
// agree on, and the walker over IL code with the lengths it gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "driver/tables/opcode_table.h"

namespace {

TEST(OpcodeTable, NamesAreUniqueAndFindTheirNumbers) {
    std::set<std::string> names;
    // Opcode numbers start at 1, which leaves 0 free as find_opcode's answer for an unknown name.
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op) {
        // A null name would be undefined behaviour in the std::string made on the next line, so
        // the test stops here.
        ASSERT_NE(opcode_names[op], nullptr);
        EXPECT_TRUE(names.insert(opcode_names[op]).second) << opcode_names[op];
        EXPECT_EQ(find_opcode(opcode_names[op]), op);
    }
    EXPECT_EQ(find_opcode("NOSUCH"), 0);
    EXPECT_EQ(find_opcode(""), 0);
}

TEST(OpcodeTable, JumpingOpcodesHaveExactlyOneAddress) {
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op) {
        std::string letters = opcode_operands[op];
        size_t addresses = std::count(letters.begin(), letters.end(), 'a');
        Flow f = opcode_flows[op];
        bool jumps = f == Flow::JUMP || f == Flow::BRANCH || f == Flow::LOOP;
        // The letter 'a' marks a jump address. The check works both ways: a jumping opcode without
        // an address fails, and so does an address in an opcode whose flow does not jump.
        EXPECT_EQ(addresses, jumps ? 1u : 0u) << opcode_names[op];
    }
}

proc_shape function_of_two(int32_t) { return {2, true}; }
proc_shape procedure_of_two(int32_t) { return {2, false}; }
proc_shape no_routine(int32_t) { return {-1, false}; }

TEST(OpcodeTable, InstructionLengths) {
    struct Case {
        const char* what;
        std::vector<int32_t> code;
        proc_shape_fn shape;
        // The expected length in words, opcode included; 0 means no complete instruction starts
        // there. A PROC with two arguments takes 2 + 2 = 4 words, and a function adds its target
        // for 5. RIGHT_BRACE_N with count 3 takes opcode, count, three elements and target, 6 in
        // all.
        size_t length;
    } cases[] = {
        {"two-operand built-in with a result", {APPEND, 100, 101, 102}, function_of_two, 4},
        {"procedure-like built-in", {PUTS, 100, 101}, function_of_two, 3},
        {"function call with two arguments", {PROC, 100, 101, 102, 103}, function_of_two, 5},
        {"procedure call with two arguments", {PROC, 100, 101, 102}, procedure_of_two, 4},
        {"three-element brace list", {RIGHT_BRACE_N, 3, 103, 102, 101, 104}, function_of_two, 6},
        {"empty operand list", {CONCAT_N, 0, 104}, function_of_two, 3},
        {"two-element brace list", {RIGHT_BRACE_2, 102, 101, 104}, function_of_two, 4},
        {"for loop", {FOR, 1, 2, 3, 99, 4, 20}, function_of_two, 7},
        {"end of loop", {ENDFOR_GENERAL, 8, 2, 4, 1}, function_of_two, 5},
        {"routine id", {ROUTINE_ID, 99, 120, 101, 1, 104}, function_of_two, 6},
        {"element path level", {LHS_SUBS, 104, 101, 104, 0}, function_of_two, 5},
        {"type check", {TYPE_CHECK}, function_of_two, 1},
        {"line start", {STARTLINE, 12}, function_of_two, 2},
        {"call-back stub", {CALL_FUNC, 1, 2, 3, CALL_BACK_RETURN}, function_of_two, 4},
        {"cut short", {APPEND, 100, 101}, function_of_two, 0},
        {"count past the end", {RIGHT_BRACE_N, 9, 100, 101}, function_of_two, 0},
        {"negative count", {CONCAT_N, -2, 100}, function_of_two, 0},
        {"unknown routine", {PROC, 100, 101}, no_routine, 0},
        {"no opcode", {175}, function_of_two, 0},
        {"opcode 0", {0, 1}, function_of_two, 0},
    };
    // Positions count from 1, and the vector's size is the limit the walker may not pass, which is
    // what the rows cut short depend on.
    for (const Case& c : cases)
        EXPECT_EQ(instruction_length(c.code.data(), c.code.size(), 1, c.shape), c.length) << c.what;
}

TEST(OpcodeTable, TheLengthsOfTheShapesAreTheWalkersLengths) {
    // The executor steps over an instruction by the length its operand
    // letters give (fixed_length, counted_length), the walker by reading the
    // words: the two must agree for every opcode.
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op) {
        SCOPED_TRACE(opcode_names[op]);
        if (op == PROC) continue;  // its length comes from the routine called
        // A positive fixed_length marks an opcode whose length does not depend on a count word in
        // the code.
        if (fixed_length(op) > 0) {
            // The vector is exactly as long as the length under test, so a walker that wanted more
            // words would answer 0. The filler 1 is just a plain operand value.
            std::vector<int32_t> code(static_cast<size_t>(fixed_length(op)), 1);
            code[0] = op;
            EXPECT_EQ(instruction_length(code.data(), code.size(), 1, function_of_two),
                      static_cast<size_t>(fixed_length(op)));
            continue;
        }
        ASSERT_GT(count_offset(op), 0);
        // The count is varied to show that the length follows it, with 0 for the empty list:
        // CONCAT_N takes 3 words for 0 symbols and 10 for 7.
        for (int32_t n : {0, 1, 7}) {
            std::vector<int32_t> code(static_cast<size_t>(counted_length(op, n)), 1);
            code[0] = op;
            code[static_cast<size_t>(count_offset(op))] = n;
            EXPECT_EQ(instruction_length(code.data(), code.size(), 1, function_of_two),
                      static_cast<size_t>(counted_length(op, n)))
                << n << " symbols";
        }
    }
}

TEST(OpcodeTable, OperandRolesSpellOutTheVariableParts) {
    // Two instructions lie back to back: PROC fills positions 1 to 5 and CONCAT_N starts at
    // position 6. Each walk must stop at the end of its own instruction.
    std::vector<int32_t> code = {PROC, 50, 100, 101, 102, CONCAT_N, 2, 103, 104, 105};
    std::string roles;
    for_each_operand(code.data(), 1, function_of_two, [&](il_operand o, size_t) { roles += o.role; });
    EXPECT_EQ(roles, "rsst");
    roles.clear();
    std::vector<size_t> positions;
    for_each_operand(code.data(), 6, function_of_two, [&](il_operand o, size_t at) {
        roles += o.role;
        positions.push_back(at);
    });
    EXPECT_EQ(roles, "csst");
    // The callback gets positions counted from the start of the whole code, not from the opcode:
    // the count is at 7, the symbols at 8 and 9, the target at 10.
    EXPECT_EQ(positions, (std::vector<size_t>{7, 8, 9, 10}));
}

}  // namespace
