/*
 * Looks up dictionary entries by name, sorts xrecord group codes into value kinds, and derives
 * bytes and handle lists from an xrecord. Name lookups are linear scans that ignore ASCII case. An
 * xrecord's reference list is separate from its entries, so after entries change it matches them
 * again only once synchronize_object_references has run.
 */
#include "plotwerk/objects/dictionary.hpp"

#include <algorithm>

#include "support/text.hpp"

namespace plotwerk {

using support::text::equals_ignore_ascii_case;

std::optional<Handle> Dictionary::get(std::string_view name) const noexcept {
    for (const auto& e : entries)
        if (equals_ignore_ascii_case(e.name, name)) return e.handle;
    return std::nullopt;
}

// A miss gives nullopt, not default_entry; falling back to the default is left to the caller.
std::optional<Handle> DictionaryWithDefault::get(std::string_view name) const noexcept {
    for (const auto& e : entries)
        if (equals_ignore_ascii_case(e.name, name)) return e.handle;
    return std::nullopt;
}

bool Dictionary::is_entry_hard_owner(std::string_view name) const noexcept {
    return std::any_of(hard_owner_names.begin(), hard_owner_names.end(),
                       [&](const std::string& n) { return equals_ignore_ascii_case(n, name); });
}

void Dictionary::set_entry_hard_owner(std::string_view name, bool flag) {
    // Erasing first keeps one spelling per name. Clearing the flag here does not affect
    // hard_owner_flag or the canonical key, which entry_is_owned_hard also checks.
    std::erase_if(hard_owner_names, [&](const std::string& n) { return equals_ignore_ascii_case(n, name); });
    if (flag) hard_owner_names.emplace_back(name);
}

bool Dictionary::is_canonical_hard_owner_key(std::string_view key) noexcept {
    return equals_ignore_ascii_case(key, "ACAD_FIELD");
}

XRecordValueType xrecord_value_type_from_code(std::int32_t c) noexcept {
    using T = XRecordValueType;
    if (c < 0) return T::Handle;
    auto in = [c](std::int32_t lo, std::int32_t hi) { return c >= lo && c <= hi; };
    if (in(0, 9) || in(100, 102) || c == 105 || in(300, 309) || in(320, 329) || in(410, 419) || in(430, 439) ||
        in(470, 479) || in(999, 1003))
        return T::Text;
    if (in(10, 37) || in(110, 139) || in(210, 269) || in(1010, 1039) || in(1043, 1069)) return T::Point3D;
    if (in(38, 59) || in(140, 149) || in(460, 469) || in(1040, 1042)) return T::Double;
    if (in(280, 289)) return T::Int8;
    if (in(60, 79) || in(170, 179) || in(270, 279) || in(370, 389) || in(400, 409) || c == 1070) return T::Int16;
    if (in(80, 99) || in(420, 429) || in(440, 459) || c == 1071) return T::Int32;
    if (in(150, 169)) return T::Int64;
    if (in(390, 399) || in(480, 481) || c == 1005) return T::Handle;
    if (in(330, 369)) return T::ObjectReference;
    if (in(290, 299)) return T::Boolean;
    if (in(310, 319) || c == 1004) return T::Binary;
    // Reached by codes in the gaps between ranges, such as 103, 180 to 209 or anything above 1071.
    return T::Invalid;
}

std::vector<std::uint8_t> XRecord::data_bytes() const {
    if (!raw_data.empty() || raw_data_size == 0 || !raw_record) return raw_data;
    // Bits are taken from the high end of each byte first.
    const std::vector<std::uint8_t>& in = *raw_record;
    const std::uint64_t first = raw_data_bit / 8;
    const unsigned shift = static_cast<unsigned>(raw_data_bit % 8);
    // Unaligned data spills into one more byte: bit 13 with size 2 gives first 1, shift 5 and
    // needed 3, and out[0] joins the low 3 bits of in[1] to the top 5 of in[2].
    const std::uint64_t needed = raw_data_size + (shift != 0 ? 1 : 0);
    // Testing first against the size keeps the unsigned subtraction from wrapping; a record too
    // short yields no bytes.
    if (first > in.size() || in.size() - first < needed) return {};
    std::vector<std::uint8_t> out(raw_data_size);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t hi = in[first + i];
        out[i] = shift == 0 ? hi
                            : static_cast<std::uint8_t>((hi << shift) | (in[first + i + 1] >> (8 - shift)));
    }
    return out;
}

std::vector<Handle> XRecord::get_references() const {
    std::vector<Handle> out;
    for (const auto& e : entries)
        if (auto* h = std::get_if<XRecordHandle>(&e.value)) out.push_back(*h);
    for (const auto& r : references) out.push_back(r.handle);
    // unique drops only adjacent duplicates, so the sort must come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void XRecord::synchronize_object_references() {
    std::vector<XRecordReference> old = std::move(references);
    references.clear();
    std::size_t position = 0;
    for (const auto& e : entries) {
        if (e.code < 330 || e.code > 369) continue;
        auto* h = std::get_if<XRecordHandle>(&e.value);
        if (!h) continue;
        // Kinds carry over by position, not by handle: the second qualifying entry takes the
        // second old kind. Past the old list, or where that kind is None, the group code decides.
        const bool kept = position < old.size() && old[position].kind != ReferenceKind::None;
        references.push_back({*h, kept ? old[position].kind : reference_kind_of_handle_group(e.code)});
        ++position;
    }
    references_flag = false;
}

}  // namespace plotwerk
