// The name of a symbol table entry. Names are kept once each (frontend/name_store.h):
// every entry of a name points at the same record, 8 bytes in the entry instead
// of a string of its own. A symbol_name reads like a constant string: it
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
    uint32_t hash;     // name_hash of the text
    int32_t first_linked;
};

// The record of the empty name, shared by every entry without a name.
inline name_record no_name_record{"", 0, 0, 0};

class symbol_name {
public:
    symbol_name() = default;
    explicit symbol_name(name_record* record) : record_(record) {}

    const char* c_str() const { return record_->text; }
    const char* data() const { return record_->text; }
    size_t size() const { return record_->length; }
    size_t length() const { return record_->length; }
    bool empty() const { return record_->length == 0; }
    char operator[](size_t i) const { return record_->text[i]; }
    const char* begin() const { return record_->text; }
    const char* end() const { return record_->text + record_->length; }

    std::string_view view() const { return {record_->text, record_->length}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }

    // The shared record, for the name index.
    name_record* record() const { return record_; }

private:
    name_record* record_ = &no_name_record;
};

inline bool operator==(const symbol_name& a, const symbol_name& b) {
    return a.record() == b.record() || a.view() == b.view();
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
