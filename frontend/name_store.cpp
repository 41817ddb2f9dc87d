#include "frontend/name_store.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace {

// The last 1..7 bytes of a name as one word, read without a call: two
// overlapping loads where 4 or more are left, single bytes below that.
uint64_t tail_word(const char* p, size_t n) {
    if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        return (uint64_t{last} << 32) | first;
    }
    uint64_t word = static_cast<unsigned char>(p[0]);
    word |= uint64_t{static_cast<unsigned char>(p[n / 2])} << 8;
    word |= uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
    return word;
}

}  // namespace

uint32_t name_hash(std::string_view name) {
    // Eight bytes at a time, each mixed in by a multiply; a final mix spreads
    // the high bits down to the low ones the table index takes. The length is
    // mixed in first, so the tail's overlapping reads cannot make two names of
    // different lengths alike.
    constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ull;
    uint64_t h = (name.size() + 1) * MULTIPLIER;
    const char* p = name.data();
    size_t n = name.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * MULTIPLIER;
        h ^= h >> 32;
    }
    if (n > 0) h = (h ^ tail_word(p, n)) * MULTIPLIER;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

uint32_t name_store::find_number(std::string_view name, uint32_t hash) const {
    if (slots_.empty()) {
        if (record_count_ == 0) return 0;
        rebuild_slots();
    }
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const slot& at = slots_[i];
        if (at.number == 0) return 0;
        if (at.hash != hash) continue;
        const name_record* r = record(at.number);
        if (r->length == name.size() && std::memcmp(r->text, name.data(), name.size()) == 0) return at.number;
    }
}

uint32_t name_store::intern(std::string_view name, uint32_t hash) {
    if (uint32_t known = find_number(name, hash)) return known;
    if (too_full(record_count_ + 1, slots_.size())) grow_slots();
    const uint32_t made = new_record(name);
    place(slots_, {made, hash});
    return made;
}

void name_store::place(std::vector<slot>& slots, slot s) {
    const size_t mask = slots.size() - 1;
    size_t i = s.hash & mask;
    while (slots[i].number != 0) i = (i + 1) & mask;
    slots[i] = s;
}

void name_store::grow_slots() {
    std::vector<slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : old.size() * 2, slot{});
    for (const slot& s : old)
        if (s.number != 0) place(slots_, s);
}

void name_store::release_index() { std::vector<slot>().swap(slots_); }

void name_store::rebuild_slots() const {
    size_t size = 256;
    while (too_full(record_count_, size)) size *= 2;
    slots_.assign(size, slot{});
    for (size_t number = 1; number <= record_count_; ++number) {
        const name_record* r = record(static_cast<uint32_t>(number));
        place(slots_, {static_cast<uint32_t>(number), name_hash(std::string_view(r->text, r->length))});
    }
}

constinit first_block<name_store::RECORD_BLOCK_BYTES> name_store::first_record_block;
constinit first_block<name_store::TEXT_BLOCK_BYTES> name_store::first_text_block;

void name_store::give_back_record_block::operator()(name_record* block) const { first_record_block.give_back(block); }

void name_store::give_back_text_block::operator()(char* block) const { first_text_block.give_back(block); }

uint32_t name_store::new_record(std::string_view name) {
    static_assert(std::is_trivially_destructible_v<name_record>);
    // Numbers are 32 bits: the name-bytes limit (2 bytes a name at least)
    // stops a compile long before they run out.
    const size_t at = record_count_ & RECORD_BLOCK_MASK;
    if (at == 0) record_blocks_.emplace_back(static_cast<name_record*>(first_record_block.take(RECORD_BLOCK_BYTES)));
    new (&record_blocks_.back()[at]) name_record{store_text(name), static_cast<uint32_t>(name.size()), 0};
    ++record_count_;
    return static_cast<uint32_t>(record_count_);
}

const char* name_store::store_text(std::string_view name) {
    const size_t needed = name.size() + 1;
    char* to;
    if (needed > TEXT_BLOCK_BYTES / 4) {
        // A long name gets a block of its own; the newest shared block keeps
        // its free room for the names after it.
        text_blocks_.emplace_back(static_cast<char*>(first_text_block.take(needed)));
        to = text_blocks_.back().get();
    } else {
        if (needed > text_free_) {
            text_blocks_.emplace_back(static_cast<char*>(first_text_block.take(TEXT_BLOCK_BYTES)));
            text_next_ = text_blocks_.back().get();
            text_free_ = TEXT_BLOCK_BYTES;
        }
        to = text_next_;
        text_next_ += needed;
        text_free_ -= needed;
    }
    std::memcpy(to, name.data(), name.size());
    to[name.size()] = 0;
    text_bytes_ += needed;
    return to;
}
