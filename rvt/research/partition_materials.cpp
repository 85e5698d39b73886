// Material names: the Material objects of the partition streams found by
// their anchors, their names read by a few rules tried in order.

#include "rvt/research/partition_materials.hpp"

#include <array>
#include <cstring>

#include "rvt/le_bytes.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/research/native_walks.hpp"
#include "rvt/research/partition_material_anchors.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"
#include "support/hash.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_materials {

namespace {

namespace pn = partition_needles;
using Bytes = std::span<const std::byte>;

// Row i belongs to release 2008 + i, so rows can't be reordered or left out: release 2012 reads
// row 4, with material tag 1794. Indexing is unchecked, so a caller must test the release range
// first.
struct Tags32 {
    std::uint16_t material, physical_param_set;
};
// Releases 2008 to 2023.
constexpr std::array<Tags32, 16> kTags32{{{1275, 1557},
                                          {1366, 1704},
                                          {1461, 1764},
                                          {1640, 1963},
                                          {1794, 2149},
                                          {2018, 2398},
                                          {2062, 2471},
                                          {2161, 2571},
                                          {2187, 2612},
                                          {2231, 2675},
                                          {2296, 2746},
                                          {2340, 2799},
                                          {2381, 2852},
                                          {2379, 2853},
                                          {2479, 2960},
                                          {2555, 3051}}};
// Indexed by release - 2024 under the same rule as the 32-bit table. A name may end right before
// the name_end marker, while a counted string follows the name_frame marker; the two tags serve
// different rules in name_at.
struct Tags64 {
    std::uint16_t material, name_end, name_frame;
};
// Releases 2024 to 2027.
constexpr std::array<Tags64, 4> kTags64{{{2600, 3095, 329}, {2667, 3179, 348}, {2716, 3244, 356}, {2764, 3296, 360}}};

constexpr std::array<std::byte, 8> kNameParameter32{std::byte{0x0D}, std::byte{0xB9}, std::byte{0xF0}, std::byte{0xFF},
                                                    std::byte{0},    std::byte{0},    std::byte{0},    std::byte{0}};
// Same first four bytes as the 32-bit form, then four more FF bytes before the zeros. In both
// forms the string's count field must start right after the last zero byte.
constexpr std::array<std::byte, 12> kNameParameter64{std::byte{0x0D}, std::byte{0xB9}, std::byte{0xF0}, std::byte{0xFF},
                                                     std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF},
                                                     std::byte{0},    std::byte{0},    std::byte{0},    std::byte{0}};

// An empty optional compares unequal to any value, so a test such as at<std::uint32_t>(w, 0) != 0u
// also rejects a field that could not be read. Code that dereferences the result has to check it,
// or the bounds, first.
template <typename T>
std::optional<T> at(Bytes b, std::uint64_t pos) {
    return support::read_le_at<T>(b, pos);
}

// Four FF bytes, then the tag with its low byte first: tag 2471 (0x09A7) gives FF FF FF FF A7 09.
std::array<std::byte, 6> class_marker(std::uint16_t tag) {
    return {std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, static_cast<std::byte>(tag & 0xFF),
            static_cast<std::byte>(tag >> 8)};
}

// Callers use the result as an offset into b itself, also when the search starts later than 0.
std::optional<std::uint64_t> first_in(Bytes b, std::span<const std::byte> needle, std::uint64_t from = 0) {
    return partition_element_records::find_subslice_from(b, needle, from);
}

// The counted string whose count field is at `at`.
std::optional<std::string> counted_name(Bytes b, std::uint64_t pos) {
    // The count is in UTF-16 units, not bytes, and the text starts right after its four bytes. A
    // count of 0 or above 256 is refused by utf16_name.
    const auto n = at<std::uint32_t>(b, pos);
    if (!n) return std::nullopt;
    return utf16_name(b, pos + 4, *n);
}

// Finds code points in U+E000 to U+F8FF or U+FFF0 to U+FFFF. They can be well-formed UTF-16, so
// utf16_name lets most of them through; zero_words_name_32 uses this to drop such a reading.
bool private_use(const std::string& s) {
    for (const auto cp : support::text::code_points(s))
        if ((cp.value >= 0xE000 && cp.value <= 0xF8FF) || (cp.value >= 0xFFF0 && cp.value <= 0xFFFF)) return true;
    return false;
}

// Both ends are included. The zero-word rules test the value right after a supposed count field:
// when it falls in this range, the field is not taken as the start of a name.
bool parameter_id(std::int64_t v) { return v >= -2'000'000 && v <= -1'000'000; }

// Names recorded over a pass: a material whose copies disagree loses its name.
class NameRecord {
public:
    void note(std::uint32_t id, std::string name) { copy_agreement::merge(names_, id, std::move(name)); }
    // Callable only on an expiring record, because it moves the map out; call it once, after the
    // last note.
    MaterialNames into_names() && { return copy_agreement::settled(std::move(names_)); }

private:
    std::map<std::uint32_t, std::optional<std::string>> names_;
};

// ---- 32-bit layout ------------------------------------------------------------

std::optional<std::string> zero_words_name_32(Bytes w) {
    // The window starts right after the material tag. Two zero words must come first, and the
    // count is then the first non-zero word at 8 or 12, else the word at 16. For words 0, 0, 0, 5
    // the count is at 12 and the text at 16.
    if (at<std::uint32_t>(w, 0) != 0u || at<std::uint32_t>(w, 4) != 0u) return std::nullopt;
    std::uint64_t cf = 16;
    if (w.size() <= 11 || at<std::uint32_t>(w, 8) != 0u)
        cf = 8;
    else if (w.size() <= 15 || at<std::uint32_t>(w, 12) != 0u)
        cf = 12;
    // Four bytes must be readable after the count, so a one-unit name that ends the window is
    // refused here.
    const auto after = at<std::int32_t>(w, cf + 4);
    if (!at<std::uint32_t>(w, cf) || !after || parameter_id(*after)) return std::nullopt;
    auto name = counted_name(w, cf);
    if (!name || private_use(*name)) return std::nullopt;
    return name;
}

// Works backwards from the first marker: the text must end exactly where the marker starts, so
// each possible length has just one place for its count. With the marker at 100, a five-unit name
// has its text at 90 and its count of 5 at 86.
std::optional<std::string> name_before_physical_params(Bytes w, std::uint16_t tag) {
    const auto marker = class_marker(tag);
    const auto h = first_in(w, marker);
    if (!h) return std::nullopt;
    std::optional<std::string> found;
    // The 2c + 4 <= h condition keeps the unsigned subtraction below from wrapping when the marker
    // is near the window start.
    for (std::uint32_t c = 1; c <= 256 && 2ull * c + 4 <= *h; ++c) {
        if (at<std::uint32_t>(w, *h - 2ull * c - 4) != c) continue;
        auto name = utf16_name(w, *h - 2ull * c, c);
        if (!name) continue;
        if (found) return std::nullopt;  // two readings: neither is trusted
        found = std::move(name);
    }
    return found;
}

// Tries a count field at each byte offset, since nothing fixes where the name starts, and takes
// the first string followed by three equal u64 values. With k = 10 and a count of 3, the text
// fills 14 to 20 and the values are read at 20, 28 and 36.
std::optional<std::string> name_before_properties(Bytes w) {
    const std::uint64_t end = std::min<std::uint64_t>(w.size(), 4096);
    for (std::uint64_t k = 0; k < end; ++k) {
        const auto n = at<std::uint32_t>(w, k);
        if (!n) break;
        auto name = utf16_name(w, k + 4, *n);
        if (!name) continue;
        const std::uint64_t q = k + 4 + 2ull * *n;
        const auto a = at<std::uint64_t>(w, q), b = at<std::uint64_t>(w, q + 8), c = at<std::uint64_t>(w, q + 16);
        if (a && b && c && *a == *b && *b == *c) return name;
    }
    return std::nullopt;
}

std::optional<std::string> name_parameter_entry(Bytes w, std::span<const std::byte> marker) {
    std::optional<std::string> found;
    // Returning true goes on to the next hit, so a marker with no readable string behind it is
    // passed over and the first readable one wins.
    pn::for_each_hit(w, marker, marker.size(), [&](std::uint64_t o) {
        found = counted_name(w, o + marker.size());
        return !found;
    });
    return found;
}

// ---- 64-bit layout ------------------------------------------------------------

std::optional<std::string> zero_words_name_64(Bytes w) {
    // The window starts at the id, four bytes after the anchor. The tag, at 75 from the anchor, is
    // therefore at 71 here, and 73 is the first byte after it. The count is looked for at 81, 85,
    // then 89.
    if (w.size() < 81 || at<std::uint32_t>(w, 73) != 0u || at<std::uint32_t>(w, 77) != 0u) return std::nullopt;
    std::uint64_t cf = 89;
    if (w.size() < 85 || at<std::uint32_t>(w, 81) != 0u)
        cf = 81;
    else if (w.size() <= 88 || at<std::uint32_t>(w, 85) != 0u)
        cf = 85;
    if (!at<std::uint32_t>(w, cf)) return std::nullopt;
    // Unlike the 32-bit rule, a value too close to the window's end to be read does not reject the
    // name; counted_name still checks that the text fits.
    if (const auto after = at<std::int64_t>(w, cf + 4); after && parameter_id(*after)) return std::nullopt;
    return counted_name(w, cf);
}

std::optional<std::string> name_before_end_tag(Bytes w, std::uint16_t tag) {
    const auto marker = class_marker(tag);
    // Starting at 73 keeps the id and the bytes up to the tag from matching as the marker.
    const auto h = first_in(w, marker, 73);
    if (!h) return std::nullopt;
    auto first = terminated_name(w, *h, 73, 1, 256);
    // A second, longer reading that ends at the same marker makes the name ambiguous, so neither
    // is used. If the first has 256 units, the search starts at 257 and finds nothing.
    if (!first || terminated_name(w, *h, 73, first->count + 1, 256)) return std::nullopt;
    return std::move(first->text);
}

// The marker takes six bytes, so the count is at o + 6 and the text at o + 10. An unreadable
// string leaves found empty and the search goes on.
std::optional<std::string> tagged_string(Bytes w, std::uint16_t tag) {
    const auto marker = class_marker(tag);
    std::optional<std::string> found;
    pn::for_each_hit(w, marker, marker.size(), [&](std::uint64_t o) {
        const auto c = at<std::uint32_t>(w, o + 6);
        if (c) found = utf16_name(w, o + 10, *c);
        return !found;
    });
    return found;
}

// Accepts a string only when a zero u64, a u64 from 1 to 0xFFFFFFFF and an all-ones u64 follow it.
// With k = 73 and a count of 4, the text ends at 85 and the three values are at 85, 93 and 101.
std::optional<std::string> name_before_reference(Bytes w) {
    if (w.size() < 78) return std::nullopt;
    // The k + 4 bound is what makes the unchecked dereference of the count valid.
    for (std::uint64_t k = 73; k + 4 <= w.size(); ++k) {
        const auto n = *at<std::uint32_t>(w, k);
        auto name = utf16_name(w, k + 4, n);
        if (!name) continue;
        const std::uint64_t q = k + 4 + 2ull * n;
        const auto zero = at<std::uint64_t>(w, q), ref = at<std::uint64_t>(w, q + 8), ones = at<std::uint64_t>(w, q + 16);
        if (zero == 0u && ref && *ref >= 1 && *ref <= 0xFFFFFFFFull && ones == UINT64_MAX) return name;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> utf16_name(Bytes bytes, std::uint64_t offset, std::uint32_t count) {
    // The offset is compared with the size before the subtraction, which would otherwise wrap.
    // Halving the remaining bytes rounds down: 11 bytes with offset 4 leave room for 3 units.
    if (count < 1 || count > 256 || offset > bytes.size() || (bytes.size() - offset) / 2 < count) return std::nullopt;
    const auto units = le_bytes::u16_units(bytes.subspan(static_cast<std::size_t>(offset), 2ull * count));
    // Control characters, including NUL and tab, refuse the whole string. Surrogates pass this
    // test and are left to the strict decoding below.
    for (const auto u : units)
        if (u < 0x20 || u > 0xFFFD) return std::nullopt;
    auto text = support::text::utf16_strict(std::span<const char16_t>(reinterpret_cast<const char16_t*>(units.data()), units.size()));
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::optional<TerminatedName> terminated_name(Bytes bytes, std::uint64_t end, std::uint64_t lowest, std::uint32_t lo,
                                              std::uint32_t hi) {
    // The counter is 64 bits wide, so the loop ends even if hi is the largest 32-bit value.
    // Shorter counts come first, which lets a caller ask for a longer reading by passing the found
    // count plus one as lo.
    for (std::uint64_t c = lo; c <= hi; ++c) {
        const std::uint64_t back = 2 * c + 4;
        if (back > end || end - back < lowest) continue;
        const std::uint64_t cf = end - back;
        if (at<std::uint32_t>(bytes, cf) != c) continue;
        if (auto name = utf16_name(bytes, cf + 4, static_cast<std::uint32_t>(c))) return TerminatedName{std::move(*name), static_cast<std::uint32_t>(c)};
    }
    return std::nullopt;
}

std::optional<std::uint16_t> material_tag(std::uint32_t release) {
    if (release >= 2008 && release <= 2023) return kTags32[release - 2008].material;
    if (release >= 2024 && release <= 2027) return kTags64[release - 2024].material;
    return std::nullopt;
}

// The first rule that gives a name wins, so the order decides the result when several would match.
// The window must start right after the tag.
std::optional<std::string> name_32(Bytes w, std::uint32_t release) {
    if (release < 2008 || release > 2023) return std::nullopt;
    if (auto n = zero_words_name_32(w)) return n;
    if (auto n = name_before_physical_params(w, kTags32[release - 2008].physical_param_set)) return n;
    // Only releases 2008 to 2011 use this rule.
    if (release < 2012 && !w.empty())
        if (auto n = name_before_properties(w)) return n;
    return name_parameter_entry(w, kNameParameter32);
}

// The window must start at the id, not after the tag as in name_32, because several rules count
// from offset 73.
std::optional<std::string> name_at(Bytes w, std::uint32_t release) {
    if (release < 2024 || release > 2027) return std::nullopt;
    const auto& t = kTags64[release - 2024];
    if (auto n = zero_words_name_64(w)) return n;
    if (auto n = name_before_end_tag(w, t.name_end)) return n;
    if (auto n = tagged_string(w, t.name_frame)) return n;
    if (auto n = name_parameter_entry(w, kNameParameter64)) return n;
    return name_before_reference(w);
}

namespace {

// Removes every name that two or more materials hold.
void drop_shared_names(MaterialNames& names) {
    std::map<std::string, std::size_t> holders;
    // Counting finishes before anything is erased, so no holder of a shared name survives: if ids
    // 7 and 9 both hold "Glass", both entries go.
    for (const auto& [id, n] : names) ++holders[n];
    std::erase_if(names, [&](const auto& kv) { return holders[kv.second] > 1; });
}

// A stable fingerprint of an id set (its ids in ascending order).
std::uint64_t id_set_fingerprint(const std::set<std::uint32_t>& ids) {
    // The set iterates in ascending order and the bytes are written low byte first, so equal sets
    // give equal input on any host.
    std::vector<std::byte> bytes;
    bytes.reserve(ids.size() * 4);
    for (const auto id : ids)
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::byte>((id >> (8 * k)) & 0xFF));
    return support::hash::siphash13(0, 0, bytes);
}

// The layer, material and schema passes ask for the same set; each scan
// walks every partition twice.
constexpr ScanMemoKey<Materials32> kMaterials32;

// Needs a release from 2008 to 2023, which scan_materials_32 checks. The first pass reads names at
// the anchors; the second looks only for materials that were found but are still unnamed,
// including those whose copies disagreed.
Materials32 materials_32(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    Materials32 out;
    const std::uint16_t tag = kTags32[release - 2008].material;
    NameRecord record;
    element_data_header::for_each_inflated(file, [&](std::string_view, Bytes b) {
        partition_material_anchors::each_material_32(b, tag, wanted, [&](std::uint64_t p, std::uint32_t id) {
            out.found.insert(id);
            // The limit is 4096 bytes from the id at p - 39, not from the tag. For p = 1000 the id
            // is at 961 and the window runs from 1002 to 5057, or to the stream's end if that
            // comes first.
            const std::uint64_t end = std::min<std::uint64_t>(b.size(), p - 39 + 4096);
            if (end <= p + 2) return;
            if (auto n = name_32(b.subspan(static_cast<std::size_t>(p + 2), static_cast<std::size_t>(end - p - 2)), release))
                record.note(id, std::move(*n));
        });
    });
    out.names = std::move(record).into_names();
    std::set<std::uint32_t> unnamed;
    for (const auto id : out.found)
        if (!out.names.contains(id)) unnamed.insert(id);
    if (!unnamed.empty())
        element_data_header::for_each_inflated(file, [&](std::string_view, Bytes b) {
            // try_emplace keeps the first name met, so for a material named in several partitions
            // the earlier one in the walk wins.
            for (auto& [id, n] : partition_names::find_element_data_names_32(b, release, unnamed)) out.names.try_emplace(id, std::move(n));
        });
    // Runs after both passes so that names from either are compared. The ids stay in found even
    // when their names are dropped.
    drop_shared_names(out.names);
    return out;
}

}  // namespace

Materials32 scan_materials_32(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    if (release < 2008 || release > 2023 || wanted.empty()) return {};
    return scan_once(file, kMaterials32, release, wanted, [&] { return materials_32(file, release, wanted); });
}

void native_material_names(const native_document::Record& record, MaterialNames& names) {
    if (!record.graph || record.element_id >> 32) return;
    for (const auto& object : record.graph->objects) {
        // Only the first Material object of a record counts: the loop returns after it, even when
        // its name is missing or empty. A later record with the same element id overwrites the
        // earlier name.
        if (object.class_name != "Material") continue;
        const auto* o = object.value.as_obj();
        const auto* name = o ? o->get("m_name") : nullptr;
        const auto* text = name ? name->as_str() : nullptr;
        if (text && !text->empty()) names.insert_or_assign(static_cast<std::uint32_t>(record.element_id), *text);
        return;
    }
}

// Different sets can in principle share a fingerprint, so a slot alone does not prove that the
// sets are equal.
ScanSlot scan_slot(std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    return {release, id_set_fingerprint(wanted)};
}

namespace {

MaterialNames material_names(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    NameRecord record;
    if (release >= 2024 && release <= 2027 && !wanted.empty()) {
        const std::uint16_t tag = kTags64[release - 2024].material;
        element_data_header::for_each_inflated(file, [&](std::string_view, Bytes b) {
            partition_material_anchors::each_material_64(b, tag, wanted, [&](std::uint64_t h, std::uint32_t id) {
                // The window is at most 4096 bytes starting at the id: for h = 1000 it runs from
                // 1004 to 5100. The anchor has already required h + 77 bytes, so end - h - 4
                // cannot wrap.
                const std::uint64_t end = std::min<std::uint64_t>(b.size(), h + 4100);
                if (auto n = name_at(b.subspan(static_cast<std::size_t>(h + 4), static_cast<std::size_t>(end - h - 4)), release))
                    record.note(id, std::move(*n));
            });
        });
    }
    MaterialNames names = std::move(record).into_names();
    if (!wanted.empty()) {
        MaterialNames walked;
        native_walks::WalkRequest request;
        request.ids.insert(wanted.begin(), wanted.end());
        native_walks::walk(file, request, [&](const native_document::Record& r) { native_material_names(r, walked); });
        // A walked name replaces one the scan found but never adds a material the scan left
        // unnamed.
        for (auto& [id, n] : walked)
            if (auto it = names.find(id); it != names.end()) it->second = std::move(n);
    }
    // Must follow the replacement, since a walked name can create a duplicate or resolve one.
    drop_shared_names(names);
    return names;
}

}  // namespace

MaterialNames scan_material_names(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    // The memo keeps the set it was asked for: a hit counts only for the
    // same set, never for another set that shares its fingerprint.
    return scan_once(file, kMaterialNames, release, wanted, [&] { return material_names(file, release, wanted); });
}

}  // namespace rvt::research::partition_materials
