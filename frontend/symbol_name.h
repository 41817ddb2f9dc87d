// The name of a symbol table entry. Names are kept once each (frontend/name_store.h):
// every entry of a name holds the same record number, 4 bytes in the entry
// instead of a string of its own. A symbol_name reads like a constant string: it
// compares with texts, converts to std::string_view and std::string, and joins
// texts with +. Literals and temporaries have the empty name.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// One distinct name. first_linked is the name index's: the first entry of this
// name along its bucket chain, 0 while no entry of the name is in its chain.
struct name_record {
    const char* text;  // length bytes and a terminating 0
    uint32_t length;
    int32_t first_linked;
};

// The record of the empty name, shared by every entry without a name: record
// number 0.
inline name_record no_name_record{"", 0, 0};

// The record of a name by its number in the front end's name index (0: the
// empty name).
name_record* name_record_of(uint32_t number);

class symbol_name {
public:
    symbol_name() = default;
    explicit symbol_name(uint32_t number) : number_(number) {}

    const char* c_str() const { return record()->text; }
    const char* data() const { return record()->text; }
    size_t size() const { return record()->length; }
    size_t length() const { return record()->length; }
    bool empty() const { return number_ == 0 || record()->length == 0; }
    char operator[](size_t i) const { return record()->text[i]; }
    const char* begin() const { return record()->text; }
    const char* end() const { return record()->text + record()->length; }

    std::string_view view() const {
        const name_record* r = record();
        return {r->text, r->length};
    }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }

    // The shared record, for the name index, and its number.
    name_record* record() const { return number_ == 0 ? &no_name_record : name_record_of(number_); }
    uint32_t number() const { return number_; }

private:
    uint32_t number_ = 0;
};

inline bool operator==(const symbol_name& a, const symbol_name& b) {
    return a.number() == b.number() || a.view() == b.view();
}
inline bool operator==(const symbol_name& a, std::string_view b) { return a.view() == b; }

inline std::string operator+(const symbol_name& a, std::string_view b) {
    std::string joined(a.view());
    joined += b;
    return joined;
}
inline std::string operator+(std::string_view a, const symbol_name& b) {
    std::string joined(a);
    joined += b.view();
    return joined;
}
inline std::string operator+(const symbol_name& a, const symbol_name& b) { return a + b.view(); }

std::ostream& operator<<(std::ostream& out, const symbol_name& name);
