// The opcode tables generated from the one opcode list: numbers and names,
// result types, shared handlers, operand layouts and flow.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "driver/tables/opcode_table.h"
#include "driver/tables/token_texts.h"

namespace {

TEST(OpcodeTable, NamesAreUniqueAndFindTheirNumbers) {
    std::set<std::string> names;
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op) {
        ASSERT_NE(opcode_names[op], nullptr);
        EXPECT_TRUE(names.insert(opcode_names[op]).second) << opcode_names[op];
        EXPECT_EQ(find_opcode(opcode_names[op]), op);
    }
    EXPECT_EQ(names.size(), 174u);
    EXPECT_EQ(find_opcode("NOSUCH"), 0);
    struct Case {
        int32_t op;
        const char* name;
    } cases[] = {{1, "LESS"},        {18, "ASSIGN"},   {27, "PROC"},      {34, "RETURNT"},
                 {58, "STARTLINE"},  {110, "NOP2"},    {137, "CALL_BACK_RETURN"},
                 {162, "PLENGTH"},   {173, "ABS"},     {174, "CONTINUE"}};
    for (const Case& c : cases) EXPECT_STREQ(opcode_names[c.op], c.name);
}

TEST(OpcodeTable, ResultTypes) {
    int counts[6] = {};
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op) {
        int32_t t = opcode_result_types[op];
        ASSERT_TRUE(t == RESULT_INTEGER || t == RESULT_SEQUENCE || t == RESULT_ATOM || t == RESULT_OBJECT);
        ++counts[t];
    }
    EXPECT_EQ(counts[RESULT_SEQUENCE], 11);
    EXPECT_EQ(counts[RESULT_INTEGER], 21);
    EXPECT_EQ(counts[RESULT_ATOM], 1);
    EXPECT_EQ(counts[RESULT_OBJECT], 174 - 11 - 21 - 1);
    struct Case {
        Opcode op;
        int32_t type;
    } cases[] = {
        {SPRINTF, RESULT_SEQUENCE}, {TIME, RESULT_ATOM},         {LENGTH, RESULT_INTEGER},
        {VERSION, RESULT_SEQUENCE}, {PLUS1_I, RESULT_INTEGER},   {ASSIGN_SUBS_I, RESULT_OBJECT},
        {PLUS, RESULT_OBJECT},      {RIGHT_BRACE_2, RESULT_SEQUENCE}, {VARIABLE_ID, RESULT_INTEGER},
    };
    for (const Case& c : cases) EXPECT_EQ(opcode_result_types[c.op], c.type) << opcode_names[c.op];
}

TEST(OpcodeTable, ThirtyFiveOpcodesShareAHandler) {
    struct Alias {
        std::vector<Opcode> ops;
        Opcode handler;
    } aliases[] = {
        {{ASSIGN_SUBS_CHECK, ASSIGN_SUBS_I}, ASSIGN_SUBS},
        {{ASSIGN_I}, ASSIGN},
        {{EXIT, ENDWHILE, CONTINUE}, ELSE},
        {{PLUS1_I}, PLUS1},
        {{PRIVATE_INIT_CHECK}, GLOBAL_INIT_CHECK},
        {{PLUS_I}, PLUS},
        {{MINUS_I}, MINUS},
        {{FOR_I}, FOR},
        {{ENDFOR_UP, ENDFOR_DOWN, ENDFOR_INT_UP, ENDFOR_INT_DOWN, ENDFOR_INT_DOWN1}, ENDFOR_GENERAL},
        {{CALL_FUNC}, CALL_PROC},
        {{DISPLAY_VAR, ERASE_PRIVATE_NAMES, ERASE_SYMBOL}, PROFILE},
        {{SC2_AND}, SC2_OR},
        {{SC2_NULL, ASSIGN_SUBS2, PLATFORM, END_PARAM_CHECK, NOPWHILE, NOP1}, NOP2},
        {{GREATER_IFW_I}, GREATER_IFW},
        {{LESS_IFW_I}, LESS_IFW},
        {{EQUALS_IFW_I}, EQUALS_IFW},
        {{NOTEQ_IFW_I}, NOTEQ_IFW},
        {{GREATEREQ_IFW_I}, GREATEREQ_IFW},
        {{LESSEQ_IFW_I}, LESSEQ_IFW},
        {{RHS_SUBS_CHECK, RHS_SUBS_I}, RHS_SUBS},
    };
    std::set<int32_t> aliased;
    for (const Alias& a : aliases)
        for (Opcode op : a.ops) {
            EXPECT_EQ(opcode_handler[op], a.handler) << opcode_names[op];
            aliased.insert(op);
        }
    EXPECT_EQ(aliased.size(), 35u);

    std::set<int32_t> handlers;
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op) {
        Opcode h = opcode_handler[op];
        handlers.insert(h);
        EXPECT_TRUE(has_own_handler(h)) << opcode_names[op] << " points at a shared handler";
        if (!aliased.count(op)) {
            EXPECT_EQ(h, op) << opcode_names[op];
        }
    }
    EXPECT_EQ(handlers.size(), 139u);
    EXPECT_TRUE(has_own_handler(ENDFOR_INT_UP1));
}

TEST(OpcodeTable, OperatorAndKeywordTokensCarryTheirOpcodes) {
    struct Case {
        int32_t kind;
        Opcode op;
    } cases[] = {
        {TK_LESS, LESS},     {TK_GREATEREQ, GREATEREQ}, {TK_EQUALS, EQUALS}, {TK_NOTEQ, NOTEQ},
        {TK_LESSEQ, LESSEQ}, {TK_GREATER, GREATER},     {TK_MINUS, MINUS},   {TK_PLUS, PLUS},
        {TK_MULTIPLY, MULTIPLY}, {TK_DIVIDE, DIVIDE},   {TK_CONCAT, CONCAT}, {KW_NOT, NOT},
        {KW_AND, AND},       {KW_OR, OR},               {KW_IF, IF},         {KW_FOR, FOR},
        {KW_ELSE, ELSE},     {KW_WHILE, WHILE},         {KW_EXIT, EXIT},     {KW_XOR, XOR},
        {KW_CONTINUE, CONTINUE}, {TK_PROC_NAME, PROC},
    };
    for (const Case& c : cases) EXPECT_EQ(c.kind, c.op) << opcode_names[c.op];
}

TEST(OpcodeTable, JumpingOpcodesHaveExactlyOneAddress) {
    for (int32_t op = 1; op <= OPCODE_COUNT; ++op) {
        std::string letters = opcode_operands[op];
        size_t addresses = std::count(letters.begin(), letters.end(), 'a');
        Flow f = opcode_flows[op];
        bool jumps = f == Flow::JUMP || f == Flow::BRANCH || f == Flow::LOOP;
        EXPECT_EQ(addresses, jumps ? 1u : 0u) << opcode_names[op];
    }
    struct Case {
        Opcode op;
        Flow flow;
    } cases[] = {
        {ELSE, Flow::JUMP},         {EXIT, Flow::JUMP},          {IF, Flow::BRANCH},
        {NOT_IFW, Flow::BRANCH},    {SC1_OR_IF, Flow::BRANCH},   {FOR_I, Flow::BRANCH},
        {ENDFOR_INT_UP1, Flow::LOOP}, {PROC, Flow::CALL},        {CALL_FUNC, Flow::CALL},
        {RETURNF, Flow::RETURN},    {RETURNT, Flow::STOP},       {CALL_BACK_RETURN, Flow::STOP},
        {BADRETURNF, Flow::HALT},   {ABORT, Flow::HALT},         {TYPE_CHECK, Flow::NEXT},
    };
    for (const Case& c : cases) EXPECT_EQ(opcode_flows[c.op], c.flow) << opcode_names[c.op];
}

proc_shape function_of_two(int32_t) { return {2, true}; }
proc_shape procedure_of_two(int32_t) { return {2, false}; }
proc_shape no_routine(int32_t) { return {-1, false}; }

TEST(OpcodeTable, InstructionLengths) {
    struct Case {
        const char* what;
        std::vector<int32_t> code;
        proc_shape_fn shape;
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
    for (const Case& c : cases)
        EXPECT_EQ(instruction_length(c.code.data(), c.code.size(), 1, c.shape), c.length) << c.what;
}

TEST(OpcodeTable, OperandRolesSpellOutTheVariableParts) {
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
    EXPECT_EQ(positions, (std::vector<size_t>{7, 8, 9, 10}));
}

}  // namespace
