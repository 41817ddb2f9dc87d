// The memory built-ins run through the dispatch loop: peek, peek4s, peek4u,
// poke, poke4, mem_copy, mem_set and call, on buffers of the test. The
// buffers lie above 2 GB (the test program's own data), so their addresses
// reach the handlers as doubles, the 64-bit path.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "runtime/memory_ops.h"
#include "tests/unit/executor/exec_fixture.h"

namespace {

// A buffer above the integer range of object words, as the addresses of a
// program's memory are, so that its addresses take the 64-bit path.
uint8_t* const buffer = static_cast<uint8_t*>(
    mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
constexpr size_t BUFFER_SIZE = 32;

class BuiltinMemoryTest : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        std::memset(buffer, 0, BUFFER_SIZE);
    }
    static uintptr_t base() { return reinterpret_cast<uintptr_t>(buffer); }
    symbol_t address(size_t offset = 0) { return constant(address_to_atom(base() + offset)); }
    symbol_t address_and_count(size_t offset, object count) {
        return constant(make_sequence({address_to_atom(base() + offset), count}));
    }
    symbol_t seq(std::initializer_list<object> items) { return constant(make_sequence(items)); }
    // Runs one peek into a fresh target and returns its value.
    object peek(Opcode op, symbol_t a) {
        symbol_t t = temp();
        run({op, a, t, RETURNT});
        return value(t);
    }
    void put_word(size_t offset, uint32_t w) { std::memcpy(buffer + offset, &w, 4); }
    uint32_t word_at(size_t offset) {
        uint32_t w;
        std::memcpy(&w, buffer + offset, 4);
        return w;
    }
};

TEST_F(BuiltinMemoryTest, PeekOneUnitAtAnAddress) {
    put_word(0, 0xFFFFFFFFu);
    symbol_t a = address();
    EXPECT_DOUBLE_VALUE(peek(PEEK4U, a), 4294967295.0);
    ASSERT_TRUE(is_double(value(a)));  // the 64-bit path
    EXPECT_INTEGER(peek(PEEK4S, address()), -1);
    EXPECT_INTEGER(peek(PEEK, address()), 255);

    // The edges of the integer range, and a word at an odd address.
    struct Case {
        uint32_t word;
        Opcode op;
        double expected;
        bool is_int;
    };
    const Case cases[] = {
        {0x3FFFFFFFu, PEEK4U, 1073741823.0, true},
        {0x40000000u, PEEK4U, 1073741824.0, false},
        {0x40000000u, PEEK4S, 1073741824.0, false},
        {0xC0000000u, PEEK4S, -1073741824.0, true},
        {0xBFFFFFFFu, PEEK4S, -1073741825.0, false},
        {0x80000000u, PEEK4S, -2147483648.0, false},
        {0x80000000u, PEEK4U, 2147483648.0, false},
    };
    for (const Case& c : cases) {
        put_word(5, c.word);
        object v = peek(c.op, address(5));
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(is_integer(v), c.is_int);
        EXPECT_EQ(atom_value(v), c.expected);
    }
}

TEST_F(BuiltinMemoryTest, PeekASequenceOfUnits) {
    const uint8_t bytes[] = {65, 0, 200, 7};
    std::memcpy(buffer + 3, bytes, sizeof bytes);
    put_word(8, 0xFFFFFFFFu);
    put_word(12, 12345u);

    object v = peek(PEEK, address_and_count(3, 4));
    object expected = make_sequence({65, 0, 200, 7});
    EXPECT_TRUE(same_value(v, expected));
    drop_reference(expected);

    v = peek(PEEK4U, address_and_count(8, 2));
    expected = make_sequence({box_double(4294967295.0), 12345});
    EXPECT_TRUE(same_value(v, expected));
    EXPECT_TRUE(is_double(elements(as_sequence(v))[1]));
    drop_reference(expected);

    v = peek(PEEK4S, address_and_count(8, box_double(2.9)));
    expected = make_sequence({-1, 12345});
    EXPECT_TRUE(same_value(v, expected));
    drop_reference(expected);

    for (Opcode op : {PEEK, PEEK4S, PEEK4U}) {
        v = peek(op, address_and_count(0, 0));
        ASSERT_TRUE(is_sequence(v));
        EXPECT_EQ(sequence_length(v), 0);
    }
}

TEST_F(BuiltinMemoryTest, PokeStoresTheLowBitsOfEachValue) {
    symbol_t a = address(), b = address(4), c = address(9);
    symbol_t bytes = seq({65, box_double(66.9), 300, -1});
    symbol_t minus_one = constant(-1), all_bits = real(4294967295.0);
    symbol_t words = seq({1, box_double(-2.0), 0x12345678});
    run({POKE, a, bytes, POKE4, b, minus_one, POKE4, c, words, RETURNT});
    EXPECT_EQ(buffer[0], 65);
    EXPECT_EQ(buffer[1], 66);
    EXPECT_EQ(buffer[2], 44);  // 300 mod 256
    EXPECT_EQ(buffer[3], 255);
    EXPECT_EQ(word_at(4), 0xFFFFFFFFu);
    EXPECT_EQ(word_at(9), 1u);  // an odd address
    EXPECT_EQ(word_at(13), 0xFFFFFFFEu);
    EXPECT_EQ(word_at(17), 0x12345678u);

    put_word(4, 0);
    run({POKE4, b, all_bits, POKE, a, integer(513), POKE, c, seq({}), RETURNT});
    EXPECT_EQ(word_at(4), 0xFFFFFFFFu);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[9], 1);  // an empty sequence writes nothing
}

TEST_F(BuiltinMemoryTest, MisshapenArgumentsAreRefusedBeforeMemoryIsTouched) {
    struct Case {
        Opcode op;
        object a, b;
        const char* message;
    };
    const Case cases[] = {
        {PEEK, make_sequence({1}), 0, "peek: the argument must be an address or \\{address, count\\}"},
        {PEEK4U, make_sequence({1, 2, 3}), 0, "peek4s/peek4u: the argument must be an address"},
        {PEEK4S, make_sequence({make_sequence({}), 1}), 0,
         "peek4s/peek4u: an integer was expected, not a sequence"},
        {PEEK, make_sequence({make_sequence({}), 1}), 0, "peek: an integer was expected, not a sequence"},
        {PEEK4U, make_sequence({1, make_sequence({})}), 0, "peek: an integer was expected, not a sequence"},
        {POKE, make_sequence({1}), 0, "poke: an integer was expected, not a sequence"},
        {POKE, 0, make_sequence({1, make_sequence({2})}), "poke: an integer was expected, not a sequence"},
        {POKE4, 0, make_sequence({make_sequence({})}), "poke4: an integer was expected, not a sequence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        symbol_t a = constant(c.a), b = constant(c.b);
        // A poke's address 0 is replaced by the buffer: only the data is wrong there.
        if (c.a == 0) a = address();
        std::vector<int32_t> code = c.op == POKE || c.op == POKE4 ? std::vector<int32_t>{c.op, a, b, RETURNT}
                                                                  : std::vector<int32_t>{c.op, a, temp(), RETURNT};
        EXPECT_EXIT((prepare_fatal_path(), run(code)), ::testing::ExitedWithCode(1), c.message);
    }
    // A count of -1 is 4294967295 units: more than any sequence holds.
    EXPECT_EXIT((prepare_fatal_path(), peek(PEEK, address_and_count(0, -1))), ::testing::ExitedWithCode(1),
                "run out of memory");
}

TEST_F(BuiltinMemoryTest, MemCopyAndMemSet) {
    for (int i = 0; i < 8; ++i) buffer[i] = static_cast<uint8_t>(i + 1);
    // Overlapping, destination above the source: as if through a temporary buffer.
    run({MEM_COPY, address(2), address(0), integer(6), MEM_SET, address(20), integer(0x1AB), real(3.5), RETURNT});
    const uint8_t copied[] = {1, 2, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(buffer, copied, 8), 0);
    EXPECT_EQ(buffer[20], 0xAB);
    EXPECT_EQ(buffer[22], 0xAB);
    EXPECT_EQ(buffer[23], 0);
    EXPECT_EXIT((prepare_fatal_path(), run({MEM_SET, seq({}), integer(0), integer(1), RETURNT})),
                ::testing::ExitedWithCode(1), "mem_set: an integer was expected, not a sequence");
}

int32_t call_counter = 0;

TEST_F(BuiltinMemoryTest, CallRunsMachineCodeWrittenIntoAllocatedMemory) {
    // movabs rax, &call_counter; inc dword [rax]; ret
    uint8_t code[] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x00, 0xC3};
    auto counter = reinterpret_cast<uint64_t>(&call_counter);
    std::memcpy(code + 2, &counter, 8);
    object block = allocate_memory(static_cast<object>(sizeof code));
    ASSERT_NE(block, 0);
    std::memcpy(reinterpret_cast<void*>(object_to_address("test", block)), code, sizeof code);

    symbol_t at = constant(block), g = var("g"), one = integer(1);
    call_counter = 0;
    run({CALL, at, CALL, at, ASSIGN, one, g, RETURNT});
    EXPECT_EQ(call_counter, 2);
    EXPECT_INTEGER(value(g), 1);  // the run went on after the calls
    free_memory(block);
}

}  // namespace
