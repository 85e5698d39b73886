#pragma once
// The pairs of one associative-network object as the DXF reader collects
// them, filed by subclass marker, and the two ways the object's readers
// take values from them: by index from the record (nothing consumed) or in
// file order through a cursor over one marker's pairs.
//
// Nothing here fails on content: a missing marker, pair or number gives 0,
// 0.0, the null handle or an empty text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/objects/associative.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk::io::dxf::reader::associative {

namespace model = plotwerk::objects;

// Counts from the file are cut to this before any list is built.
inline constexpr std::size_t kMaxAssocCount = 100000;

// A count as a list length: negative counts give 0, large ones the cap.
std::size_t clamp_count(std::int64_t n) noexcept;

struct AssocPair {
    std::int32_t code = 0;
    std::string value;  // as read, not trimmed
};

class AssocDxfRecord {
public:
    std::optional<Handle> xdictionary;
    std::vector<Handle> reactors;

    // Files a pair under a marker (exact text); a marker seen again gets
    // its pairs appended to the same list.
    void add(const std::string& marker, std::int32_t code, std::string value);

    // The pairs of a marker, empty when it is absent.
    std::span<const AssocPair> pairs(std::string_view marker) const noexcept;
    bool has_marker(std::string_view marker) const noexcept;
    std::size_t pair_count() const noexcept { return pair_count_; }

    // Every value of a code under a marker in file order, trimmed unless the
    // code carries text (or nothing).
    std::vector<std::string_view> values(std::string_view marker, std::int32_t code) const;
    std::int32_t i32(std::string_view marker, std::int32_t code, std::size_t index) const;
    double f64(std::string_view marker, std::int32_t code, std::size_t index) const;
    Handle handle(std::string_view marker, std::int32_t code, std::size_t index) const;
    // The first values of code, code + 10 and code + 20.
    model::AssocPoint point(std::string_view marker, std::int32_t code) const;
    // The first 1 of the dimension dependency body, untrimmed.
    std::string text() const;

    // The padding budget of the object: every list entry the readers make
    // counts, and once the entries exceed the collected pairs by the count
    // cap, entries that would only hold neutral values are no longer made.
    // Gives whether the entry may be made.
    bool may_add_entry(bool padding) const noexcept;

private:
    const AssocPair* nth(std::string_view marker, std::int32_t code, std::size_t index) const noexcept;

    absl::flat_hash_map<std::string, std::vector<AssocPair>> groups_;
    std::vector<AssocPair>* last_group_ = nullptr;  // where the previous add filed its pair
    std::string last_marker_;
    std::size_t pair_count_ = 0;
    mutable std::uint64_t entries_made_ = 0;
};

// A sequential reader over the pairs of one marker. The next value of a
// code is the first pair of that code from the position on; the position
// moves behind it, losing the pairs in between. When no such pair is left
// the cursor moves to its end and every later read gives its default.
class AssocCursor {
public:
    AssocCursor(const AssocDxfRecord& record, std::string_view marker) noexcept
        : record_(&record), pairs_(record.pairs(marker)) {}
    AssocCursor(const AssocDxfRecord& record, std::span<const AssocPair> pairs) noexcept
        : record_(&record), pairs_(pairs) {}

    bool at_end() const noexcept { return position_ >= pairs_.size(); }
    std::size_t position() const noexcept { return position_; }
    // Back (or on) to a position noted before.
    void seek(std::size_t position) noexcept { position_ = position; }
    std::span<const AssocPair> pairs() const noexcept { return pairs_; }
    // The pair `ahead` places behind the position, or nothing.
    const AssocPair* peek(std::size_t ahead = 0) const noexcept;
    bool at_code(std::int32_t code) const noexcept {
        const AssocPair* p = peek();
        return p && p->code == code;
    }

    // The next pair of the code (the position moves behind it), or nothing
    // (the cursor is then exhausted).
    const AssocPair* next(std::int32_t code) noexcept;
    // The next pair whose code is either of two.
    const AssocPair* next_either(std::int32_t a, std::int32_t b) noexcept;

    std::int32_t i32(std::int32_t code) noexcept;
    std::int16_t i16(std::int32_t code) noexcept { return static_cast<std::int16_t>(i32(code)); }
    std::uint8_t byte(std::int32_t code) noexcept { return static_cast<std::uint8_t>(i32(code)); }
    bool flag(std::int32_t code) noexcept { return i32(code) != 0; }
    double f64(std::int32_t code) noexcept;
    std::int64_t i64() noexcept;  // code 160
    std::string text();           // code 1, untrimmed
    Handle handle(std::int32_t code) noexcept;
    model::AssocPoint point3(std::int32_t code) noexcept;
    // The untrimmed values of the run of pairs of the code at the position.
    std::vector<std::string> consecutive_text(std::int32_t code);
    // A clamped count from the next value of the code.
    std::size_t count(std::int32_t code) noexcept { return clamp_count(i32(code)); }

    // Whether another list entry may be made (the record's padding budget;
    // an entry read from an exhausted cursor is padding).
    bool may_add_entry() const noexcept { return record_->may_add_entry(at_end()); }

private:
    const AssocDxfRecord* record_;
    std::span<const AssocPair> pairs_;
    std::size_t position_ = 0;
};

// `n` list entries, each made by `entry` while the object's padding budget
// allows it.
template <typename F>
void for_entries(const AssocCursor& c, std::size_t n, F&& entry) {
    for (std::size_t i = 0; i < n && c.may_add_entry(); ++i) entry();
}

}  // namespace plotwerk::io::dxf::reader::associative
