#pragma once
// Entity records kept in a compact byte form, in the order they were
// added, and read back in that order: a record takes about the bytes of its
// numbers and texts, a fraction of what it takes as values, and the pages
// of its bytes go back to the system as the records are taken.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "skelvane_dwg/exchange.hpp"

namespace skelvane_dwg::exchange {

class RecordStore {
public:
    void add(const Entity& entity);
    // Moves the records of `other`, none of which is taken yet, behind
    // those of this store; `other` is left empty.
    void append(RecordStore&& other);
    // Takes back the record added last (before any is taken).
    void drop_last();
    // The records added and not yet taken.
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    // The next record, or nothing after the last; its bytes are let go.
    std::optional<Entity> take();
    // Reads the records from the first not yet taken without taking them.
    class Cursor {
        friend class RecordStore;
        std::size_t chunk_ = 0;  // counted from the first chunk ever added
        std::size_t offset_ = 0;
        bool started_ = false;
    };
    std::optional<Entity> read(Cursor& cursor) const;
    // Passes over the next record as read does, without reading it; false
    // after the last.
    bool skip(Cursor& cursor) const;

    RecordStore() = default;
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;
    RecordStore(RecordStore&&) noexcept = default;
    RecordStore& operator=(RecordStore&&) noexcept = default;

private:
    // The bytes of the record at the cursor, which then stands behind it.
    std::optional<std::string_view> next_at(Cursor& cursor) const;

    // Pages of their own, so that a chunk read through is given back
    // whole rather than left in the heap between other allocations.
    class Chunk {
    public:
        explicit Chunk(std::size_t capacity);
        Chunk(Chunk&& other) noexcept;
        Chunk& operator=(Chunk&&) = delete;
        ~Chunk();
        std::size_t size() const noexcept { return size_; }
        std::size_t room() const noexcept { return capacity_ - size_; }
        void append(std::string_view bytes) noexcept;
        void resize(std::size_t size) noexcept { size_ = size; }
        std::string_view bytes() const noexcept { return {data_, size_}; }

    private:
        char* data_ = nullptr;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };

    std::deque<Chunk> chunks_;
    std::string record_;  // room for the bytes of the record being added
    std::size_t last_ = 0;  // where the record added last starts in the last chunk
    std::size_t read_ = 0;  // where the next record starts in the first chunk
    std::size_t dropped_chunks_ = 0;
    std::size_t count_ = 0;
};

static_assert(std::variant_size_v<Shape> <= 256, "a part's kind is kept in a byte");

// The parts of each accepted dimension of model space, in the list's order.
struct Pictures {
    RecordStore parts;
    std::vector<std::size_t> counts;  // the parts of each dimension
    std::vector<std::uint8_t> kinds;  // each part's kind: the index of its shape

    void add(const std::vector<Entity>& dimension_parts) {
        for (const Entity& part : dimension_parts) {
            parts.add(part);
            kinds.push_back(static_cast<std::uint8_t>(part.shape.index()));
        }
        counts.push_back(dimension_parts.size());
    }
    // Those of `other` behind these.
    void append(Pictures&& other) {
        parts.append(std::move(other.parts));
        counts.insert(counts.end(), other.counts.begin(), other.counts.end());
        kinds.insert(kinds.end(), other.kinds.begin(), other.kinds.end());
        other.counts.clear();
        other.kinds.clear();
    }
};

}  // namespace skelvane_dwg::exchange
