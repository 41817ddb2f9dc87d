// The native side of the native-routine tests: what a program's c_proc and
// c_func calls reach, and native callers of its call-backs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern "C" {

// ---- an exported variable ------------------------------------------------------------
int32_t tvn_counter = 42;
int32_t tvn_read_counter() { return tvn_counter; }

// ---- each type passed and returned as itself ------------------------------------------
int8_t tvn_int8(int8_t x) { return x; }
uint8_t tvn_uint8(uint8_t x) { return x; }
int16_t tvn_int16(int16_t x) { return x; }
uint16_t tvn_uint16(uint16_t x) { return x; }
int32_t tvn_int32(int32_t x) { return x; }
uint32_t tvn_uint32(uint32_t x) { return x; }
int64_t tvn_int64(int64_t x) { return x; }
uint64_t tvn_uint64(uint64_t x) { return x; }
float tvn_float(float x) { return x; }
double tvn_double(double x) { return x; }

// The whole 64-bit register a callee gets for its argument.
uint64_t tvn_register(uint64_t x) { return x; }

// Arguments of six kinds, in order: each weighted by its place.
double tvn_mix(int8_t a, uint16_t b, int32_t c, float d, double e, int64_t f) {
    return a + 10.0 * b + 100.0 * c + 1000.0 * d + 10000.0 * e + 100000.0 * static_cast<double>(f);
}

// All 32 bits set, read back through each result type.
uint32_t tvn_all_ones() { return 0xFFFFFFFFu; }
// 2^40: a result beyond 32 bits.
int64_t tvn_two_to_the_40() { return int64_t{1} << 40; }

// A procedure: counts its calls in the exported variable.
void tvn_count() { ++tvn_counter; }

// Names of 99 characters (shown in messages) and of 100 (left out).
int32_t tvn_name_of_ninety_nine_characters_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx() { return 1; }
int32_t tvn_name_of_a_hundred_characters_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx() { return 1; }

// ---- object words --------------------------------------------------------------------
int32_t tvn_object(int32_t word) { return word; }
// A sequence word whose block would lie at address 8.
int32_t tvn_not_an_object() { return static_cast<int32_t>(0x80000001u); }

// ---- memory ------------------------------------------------------------------------------
// A copy of the text in memory of the C library's heap.
char* tvn_copy_text(const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}
void tvn_free(void* p) { std::free(p); }
// Data, not code: calling it must fail.
void* tvn_data() {
    static unsigned char data[64] = {0xC3};
    return data;
}

// ---- call-backs ----------------------------------------------------------------------------
int32_t tvn_call0(int32_t (*f)()) { return f(); }
int32_t tvn_call2(int32_t (*f)(int32_t, int32_t), int32_t a, int32_t b) { return f(a, b); }
// Ten arguments: six in registers, four on the stack.
int32_t tvn_call10(int32_t (*f)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t)) {
    return f(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
}
// An argument with all 32 bits set.
int32_t tvn_call_all_ones(int32_t (*f)(uint32_t)) { return f(0xFFFFFFFFu); }
// Calls f(n); f may call this again through the interpreter.
int32_t tvn_recurse(int32_t (*f)(int32_t), int32_t n) { return f(n); }
// Calls f(7) on a thread of its own.
int32_t tvn_call_from_thread(int32_t (*f)(int32_t)) {
    int32_t result = -1;
    std::thread t([&] { result = f(7); });
    t.join();
    return result;
}

// At exit (when the library is closed), calls f(1) and shows what it gave.
static int32_t (*exit_call_back)(int32_t) = nullptr;
static void call_back_at_exit() {
    std::printf("call-back at exit gave %d\n", exit_call_back(1));
    std::fflush(stdout);
}
void tvn_call_at_exit(int32_t (*f)(int32_t)) {
    exit_call_back = f;
    std::atexit(call_back_at_exit);
}

}  // extern "C"
