// The name index: every distinct name the symbol table holds, kept once, and
// found by a hash of the whole name. Each name's record also heads the list of
// the entries of that name that are in their bucket chains (linked through
// their name_next fields, in chain order), so a lookup meets only the entries
// of its own name and never walks a bucket chain. The chains themselves stay as
// the table's layout gives them (name_buckets and bucket_next, frontend/lookup.h).
// Records are numbered from 1 in the order they are made (0 is the empty name,
// frontend/symbol_name.h); an entry keeps its name's number, 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "frontend/symbol_name.h"
#include "runtime/host/first_block.h"

// A hash of every character of a name (the bucket hash, hash_name, reads only a
// few of them).
uint32_t name_hash(std::string_view name);

class name_store {
public:
    name_store() = default;
    name_store(const name_store&) = delete;  // entries hold the numbers of its records
    name_store& operator=(const name_store&) = delete;
    name_store(name_store&&) = default;
    name_store& operator=(name_store&&) = default;

    // The number of a name's record (from 1), or 0 when no entry was ever given it.
    uint32_t find_number(std::string_view name, uint32_t hash) const;
    // The record of a name, or nullptr when no entry was ever given it.
    name_record* find(std::string_view name, uint32_t hash) const {
        uint32_t number = find_number(name, hash);
        return number == 0 ? nullptr : record(number);
    }
    // The number of a name's record, made (with no entry linked) when there is none.
    uint32_t intern(std::string_view name, uint32_t hash);
    uint32_t intern(std::string_view name) { return intern(name, name_hash(name)); }

    // The record of a number intern gave.
    name_record* record(uint32_t number) const {
        const size_t i = number - 1;
        return &record_blocks_[i >> RECORD_BLOCK_BITS][i & RECORD_BLOCK_MASK];
    }

    // Gives back the hash table's storage, which only finding names needs (the
    // records stay): for the end of a compile. A later find or intern builds
    // the table again.
    void release_index();

    size_t count() const { return record_count_; }
    size_t text_bytes() const { return text_bytes_; }

private:
    static constexpr size_t TEXT_BLOCK_BYTES = 64 * 1024;
    static constexpr size_t RECORD_BLOCK_BITS = 10;  // records per block: 1024
    static constexpr size_t RECORD_BLOCK_MASK = (size_t{1} << RECORD_BLOCK_BITS) - 1;
    static constexpr size_t RECORD_BLOCK_BYTES = (RECORD_BLOCK_MASK + 1) * sizeof(name_record);

    const char* store_text(std::string_view name);
    // A slot of the hash table: a record number (0: free) and the hash of its
    // name, which a search compares before it reads the record (records do not
    // keep it, at 16 bytes each instead of 24).
    struct slot {
        uint32_t number = 0;
        uint32_t hash = 0;
    };
    // The table is kept at most three quarters full.
    static bool too_full(size_t records, size_t slots) { return records * 4 > slots * 3; }
    static void place(std::vector<slot>& slots, slot s);

    uint32_t new_record(std::string_view name);
    void grow_slots();
    void rebuild_slots() const;

    // Open addressing over a power-of-two table, linear probing. Records are
    // never removed. Empty while there are records only after release_index;
    // rebuilt from the records on the next search.
    mutable std::vector<slot> slots_;
    // The blocks come from the heap, but for a run's first record block and
    // first shared text block.
    static first_block<RECORD_BLOCK_BYTES> first_record_block;
    static first_block<TEXT_BLOCK_BYTES> first_text_block;
    struct give_back_record_block {
        void operator()(name_record* block) const;
    };
    struct give_back_text_block {
        void operator()(char* block) const;
    };
    // The records, in blocks that never move: entries point at them.
    std::vector<std::unique_ptr<name_record[], give_back_record_block>> record_blocks_;
    size_t record_count_ = 0;
    std::vector<std::unique_ptr<char[], give_back_text_block>> text_blocks_;
    char* text_next_ = nullptr;  // the free room at the end of the newest shared block
    size_t text_free_ = 0;
    size_t text_bytes_ = 0;
};
