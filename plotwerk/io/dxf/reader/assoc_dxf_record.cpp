/*
 * Files the pairs of one object by marker and turns their text into numbers, handles and points on
 * request. Record lookups scan a marker's list from its start on each call, so they can run in any
 * order; cursor reads advance a position, so they must follow the order of the pairs. A cursor
 * views the record's own lists, so the record has to outlive it and take no further pairs
 * meanwhile.
 */
#include "plotwerk/io/dxf/reader/assoc_dxf_record.hpp"

#include <algorithm>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/group_code_value.hpp"

namespace plotwerk::io::dxf::reader::associative {

std::size_t clamp_count(std::int64_t n) noexcept {
    if (n <= 0) return 0;
    return static_cast<std::size_t>(std::min<std::int64_t>(n, static_cast<std::int64_t>(kMaxAssocCount)));
}

// ---- the record ----

void AssocDxfRecord::add(const std::string& marker, std::int32_t code, std::string value) {
    // Creating a list can rehash the map and move the others, so the pointer is taken afresh
    // whenever the marker changes; until then nothing inserts and it stays good.
    if (!last_group_ || marker != last_marker_) {
        last_group_ = &groups_[marker];
        last_marker_ = marker;
    }
    last_group_->push_back({code, std::move(value)});
    ++pair_count_;
}

std::span<const AssocPair> AssocDxfRecord::pairs(std::string_view marker) const noexcept {
    const auto it = groups_.find(absl::string_view(marker.data(), marker.size()));
    if (it == groups_.end()) return {};
    return it->second;
}

bool AssocDxfRecord::has_marker(std::string_view marker) const noexcept {
    return groups_.contains(absl::string_view(marker.data(), marker.size()));
}

namespace {

bool keeps_blanks(std::int32_t code) noexcept {
    const GroupCodeValueType t = GroupCodeValueType::from_raw_code(code);
    return t == GroupCodeValueType::Untyped || t == GroupCodeValueType::Text;
}

}  // namespace

// The views point into the stored pairs, so they hold only until a later add grows the list or the
// map.
std::vector<std::string_view> AssocDxfRecord::values(std::string_view marker, std::int32_t code) const {
    std::vector<std::string_view> out;
    const bool raw = keeps_blanks(code);
    for (const AssocPair& p : pairs(marker))
        if (p.code == code) out.push_back(raw ? std::string_view(p.value) : trim_white_space(p.value));
    return out;
}

// The index counts down on matching pairs alone, since the code is tested first: index 1 passes
// the first match and returns the second.
const AssocPair* AssocDxfRecord::nth(std::string_view marker, std::int32_t code, std::size_t index) const noexcept {
    for (const AssocPair& p : pairs(marker))
        if (p.code == code && index-- == 0) return &p;
    return nullptr;
}

std::int32_t AssocDxfRecord::i32(std::string_view marker, std::int32_t code, std::size_t index) const {
    const AssocPair* p = nth(marker, code, index);
    return p ? parse_integer_or_zero<std::int32_t>(p->value) : 0;
}

double AssocDxfRecord::f64(std::string_view marker, std::int32_t code, std::size_t index) const {
    const AssocPair* p = nth(marker, code, index);
    return p ? parse_double_or_zero(p->value) : 0.0;
}

Handle AssocDxfRecord::handle(std::string_view marker, std::int32_t code, std::size_t index) const {
    const AssocPair* p = nth(marker, code, index);
    return p ? parse_dxf_handle(p->value) : Handle{};
}

model::AssocPoint AssocDxfRecord::point(std::string_view marker, std::int32_t code) const {
    return {f64(marker, code, 0), f64(marker, code + 10, 0), f64(marker, code + 20, 0)};
}

std::string AssocDxfRecord::text() const {
    const AssocPair* p = nth("AcDbImpAssocDimDependencyBodyBase", 1, 0);
    return p ? p->value : std::string();
}

bool AssocDxfRecord::may_add_entry(bool padding) const noexcept {
    // Refused and non-padding entries count too. With 10 pairs collected, padding passes up to
    // entry 100010 and is refused from 100011 on.
    ++entries_made_;
    return !padding || entries_made_ <= static_cast<std::uint64_t>(pair_count_) + kMaxAssocCount;
}

// ---- the cursor ----

const AssocPair* AssocCursor::peek(std::size_t ahead) const noexcept {
    // Subtracting from the size keeps a large `ahead` from overflowing a sum; the first test keeps
    // that difference from wrapping after a seek past the end.
    if (position_ >= pairs_.size() || ahead >= pairs_.size() - position_) return nullptr;
    return &pairs_[position_ + ahead];
}

const AssocPair* AssocCursor::next(std::int32_t code) noexcept {
    for (; position_ < pairs_.size(); ++position_)
        if (pairs_[position_].code == code) return &pairs_[position_++];
    return nullptr;
}

const AssocPair* AssocCursor::next_either(std::int32_t a, std::int32_t b) noexcept {
    for (; position_ < pairs_.size(); ++position_)
        if (pairs_[position_].code == a || pairs_[position_].code == b) return &pairs_[position_++];
    return nullptr;
}

std::int32_t AssocCursor::i32(std::int32_t code) noexcept {
    const AssocPair* p = next(code);
    return p ? parse_integer_or_zero<std::int32_t>(p->value) : 0;
}

double AssocCursor::f64(std::int32_t code) noexcept {
    const AssocPair* p = next(code);
    return p ? parse_double_or_zero(p->value) : 0.0;
}

std::int64_t AssocCursor::i64() noexcept {
    const AssocPair* p = next(160);
    return p ? parse_integer_or_zero<std::int64_t>(p->value) : 0;
}

std::string AssocCursor::text() {
    const AssocPair* p = next(1);
    return p ? p->value : std::string();
}

Handle AssocCursor::handle(std::int32_t code) noexcept {
    const AssocPair* p = next(code);
    return p ? parse_dxf_handle(p->value) : Handle{};
}

model::AssocPoint AssocCursor::point3(std::int32_t code) noexcept {
    model::AssocPoint v;
    // The reads must run x, y, z, as each skips what stands before its code. Given 10, 30, 20, the
    // y read passes the 30, so z becomes 0.0 and the cursor ends exhausted.
    v.x = f64(code);
    v.y = f64(code + 10);
    v.z = f64(code + 20);
    return v;
}

// Unlike next, this skips nothing: the first other code ends the run and stays unread.
std::vector<std::string> AssocCursor::consecutive_text(std::int32_t code) {
    std::vector<std::string> out;
    for (; position_ < pairs_.size() && pairs_[position_].code == code; ++position_)
        out.push_back(pairs_[position_].value);
    return out;
}

}  // namespace plotwerk::io::dxf::reader::associative
