// Material shading blocks (colour, transparency, shininess) and the default
// material of a category.

#include <array>
#include <bit>
#include <cmath>

#include "rvt/reader.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/research/native_walks.hpp"
#include "rvt/research/partition_material_anchors.hpp"
#include "rvt/research/partition_materials.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_materials {

namespace {

namespace pma = partition_material_anchors;
namespace pn = partition_needles;
using Bytes = std::span<const std::byte>;

// Kept by the set's fingerprint, checked against the set itself.
constexpr ScanMemoKey<Appearances> kAppearances;
// The materials of the categories' object styles, walked once.
constexpr MemoKey<CategoryStyles> kCategoryStyles;

// The tag of the class that opens a category's object-style entry, 2008 to 2023.
constexpr std::array<std::uint16_t, 16> kCategoryStyleTags{253, 285, 300, 317, 387, 441, 444, 441,
                                                           446, 447, 458, 458, 464, 481, 496, 319};
// These four bytes must stand directly before a material id for category_material_2023 to take it.
constexpr std::array<std::byte, 4> kMaterialParameter{std::byte{0x36}, std::byte{0x39}, std::byte{0xD2}, std::byte{0xFF}};

template <typename T>
std::optional<T> at(Bytes b, std::uint64_t pos) {
    return support::read_le_at<T>(b, pos);
}

std::optional<std::uint8_t> byte_at(Bytes b, std::uint64_t pos) { return at<std::uint8_t>(b, pos); }

// A transparency-like f32: finite, in 0..=1, and 0 or a normal number.
std::optional<float> unit_float(Bytes b, std::uint64_t pos) {
    const auto v = at<float>(b, pos);
    if (!v || !std::isfinite(*v) || *v < 0 || *v > 1) return std::nullopt;
    // A nonzero value with exponent 0 is subnormal, which is how a small integer looks when read
    // as a float: the bytes 01 00 00 00 give about 1.4e-45, inside 0..=1 yet refused here.
    const auto exponent = (std::bit_cast<std::uint32_t>(*v) >> 23) & 0xFF;
    if (*v != 0 && (exponent == 0 || exponent == 255)) return std::nullopt;
    return v;
}

bool id_or_none(std::optional<std::uint32_t> v) { return v && (*v == UINT32_MAX || *v < (1u << 24)); }

// Tests whether c is the offset of a colour by checking the fields in front of it: transparency,
// the float 0.5, `a` ids of 4 bytes, then `s` slots of 8 bytes. With s = 4 and a = 0 the block is
// 32 bytes, so transparency is read at c - 40 and 0.5 at c - 36; with s = 2 and a = 2 it is 24
// bytes and they sit at c - 32 and c - 28.
std::optional<MaterialAppearance> appearance_2023(Bytes b, std::uint64_t c, std::uint64_t s, std::uint64_t a) {
    const std::uint64_t block = 8 * s + 4 * a;
    // Offsets are unsigned, so a c too near the start would wrap around in the subtractions below.
    if (c < block + 8) return std::nullopt;
    const auto t = unit_float(b, c - block - 8);
    if (!t || at<float>(b, c - block - 4) != 0.5f) return std::nullopt;
    for (std::uint64_t j = 0; j < a; ++j)
        if (!id_or_none(at<std::uint32_t>(b, c - block + 4 * j))) return std::nullopt;
    // A slot holds an id in its first four bytes and a zero in its last; the three bytes between
    // are not checked.
    for (std::uint64_t i = 0; i < s; ++i) {
        const std::uint64_t slot = c - 8 * s + 8 * i;
        if (!id_or_none(at<std::uint32_t>(b, slot)) || byte_at(b, slot + 7) != 0u) return std::nullopt;
    }
    const auto shininess = at<std::int32_t>(b, c + 4);
    // The zero at c + 3 also shows that c to c + 2 lie inside the span, which the dereferences
    // below rely on. Colour bytes 200, 100, 50 give 200 + 25600 + 3276800 = 3302600.
    if (byte_at(b, c + 3) != 0u || !shininess) return std::nullopt;
    const std::uint32_t colour = *byte_at(b, c) | *byte_at(b, c + 1) << 8 | *byte_at(b, c + 2) << 16;
    return MaterialAppearance{*t, *shininess, colour};
}

// Tests whether the 64-bit shading block fits at q: eight 0xFF bytes at q + 12, transparency at q
// + 20, a second float in 0..=1 at q + 24, the colour at q + 44 and the shininess at q + 48.
std::optional<MaterialAppearance> appearance_at(Bytes b, std::uint64_t q) {
    const std::uint64_t f = q + 12;
    if (at<std::uint64_t>(b, f) != UINT64_MAX) return std::nullopt;
    const auto t = unit_float(b, f + 8);
    if (!t || !unit_float(b, f + 12)) return std::nullopt;
    // Offsets 19 to 31 are the top bytes of four 32-bit words, which must therefore be below 2^24;
    // 35 is the byte after the three colour bytes.
    for (const std::uint64_t z : {19u, 23u, 27u, 31u, 35u})
        if (byte_at(b, f + z) != 0u) return std::nullopt;
    const auto shininess = at<std::int32_t>(b, f + 36);
    if (!shininess) return std::nullopt;
    const std::uint32_t colour = *byte_at(b, f + 32) | *byte_at(b, f + 33) << 8 | *byte_at(b, f + 34) << 16;
    return MaterialAppearance{*t, *shininess, colour};
}

// Appearances recorded over a pass: copies that differ leave the material
// without one.
class AppearanceRecord {
public:
    void note(std::uint32_t id, const MaterialAppearance& a) { copy_agreement::merge(entries_, id, a); }
    Appearances into_appearances() && { return copy_agreement::settled(std::move(entries_)); }

private:
    std::map<std::uint32_t, std::optional<MaterialAppearance>> entries_;
};

Appearances appearances_64(RevitFile& file, std::uint16_t tag, const std::set<std::uint32_t>& wanted) {
    AppearanceRecord record;
    if (wanted.empty()) return {};
    element_data_header::for_each_inflated(file, [&](std::string_view, Bytes b) {
        pma::each_material_64(b, tag, wanted, [&](std::uint64_t h, std::uint32_t id) {
            // The search covers about 8 KiB from h and stops early enough that the shininess,
            // ending at q + 52, still fits in the stream.
            const std::uint64_t bound = std::min<std::uint64_t>(b.size() < 8 ? 0 : b.size() - 8, h + 4 + 8192);
            for (std::uint64_t q = h; q + 44 < bound; ++q)
                if (const auto a = appearance_at(b, q)) {
                    record.note(id, *a);
                    // Leaves the callback for this material alone, so the first block that fits is
                    // the one noted for this copy.
                    return;
                }
        });
    });
    return std::move(record).into_appearances();
}

// Repeats of one value collapse in the set, while two different values give none. An out-of-range
// value counts as a difference too: {0, 500} gives none. The upper bound also makes the narrowing
// cast lossless.
std::optional<std::uint32_t> one_material(const std::set<std::uint64_t>& values, std::uint64_t lo, std::uint64_t hi) {
    if (values.size() != 1 || *values.begin() < lo || *values.begin() > hi) return std::nullopt;
    return static_cast<std::uint32_t>(*values.begin());
}

// The needle is 28 bytes: the category as 64 bits, eight 0xFF, a 32-bit 1 and eight 0xFF. The
// 64-bit value right after it is the material.
std::optional<std::uint32_t> category_material_2024(RevitFile& file, std::int64_t category) {
    std::vector<std::byte> needle;
    for (const auto b : pn::le_bytes_of(category)) needle.push_back(b);
    needle.insert(needle.end(), 8, std::byte{0xFF});
    for (const auto b : pn::le_bytes_of(std::uint32_t{1})) needle.push_back(b);
    needle.insert(needle.end(), 8, std::byte{0xFF});
    std::set<std::uint64_t> values;
    element_data_header::for_each_inflated(file, [&](std::string_view, Bytes b) {
        pn::for_each_hit(b, needle, needle.size(), [&](std::uint64_t o) {
            if (const auto v = at<std::uint64_t>(b, o + needle.size())) values.insert(*v);
            return true;
        });
    });
    return one_material(values, 1, 0xFFFFFFFE);
}

std::optional<std::uint32_t> category_material_2023(RevitFile& file, std::uint32_t release, std::int32_t category) {
    // The category's four bytes, then four 0xFF bytes.
    std::array<std::byte, 8> needle{};
    needle.fill(std::byte{0xFF});
    const auto category_bytes = pn::le_bytes_of(category);
    std::copy(category_bytes.begin(), category_bytes.end(), needle.begin());
    // The index is unchecked, so release must be within 2008..=2023; scan_category_material
    // ensures that. 2008 takes entry 0 and 2023 entry 15.
    const std::uint16_t style = kCategoryStyleTags[release - 2008];
    auto mark_at = [](Bytes b, std::uint64_t pos) {
        return pos <= b.size() && b.size() - pos >= 4 && std::equal(kMaterialParameter.begin(), kMaterialParameter.end(), b.begin() + static_cast<std::ptrdiff_t>(pos));
    };
    std::set<std::uint64_t> values;
    element_data_header::for_each_inflated(file, [&](std::string_view, Bytes b) {
        pn::for_each_hit(b, needle, needle.size(), [&](std::uint64_t o) {
            const auto kind = at<std::uint32_t>(b, o + 8);
            if (kind != 1u && kind != 2u) return true;
            // Two entry forms are accepted. The long one has all ones at o + 16, the style tag at
            // o + 20 and the material at o + 34; the short one has zero at o + 16 and the material
            // at o + 24. The word at o + 16 keeps them apart.
            if (at<std::uint32_t>(b, o + 12) == 1u && at<std::uint32_t>(b, o + 16) == UINT32_MAX &&
                at<std::uint16_t>(b, o + 20) == style && mark_at(b, o + 30)) {
                if (const auto v = at<std::uint32_t>(b, o + 34)) values.insert(*v);
            } else if (at<std::uint32_t>(b, o + 16) == 0u && mark_at(b, o + 20)) {
                if (const auto v = at<std::uint32_t>(b, o + 24)) values.insert(*v);
            }
            return true;
        });
    });
    return one_material(values, 1, 0xFFFFFFFE);
}

std::optional<std::int64_t> pointer_id(const graph_value::Fv* v) {
    if (!v) return std::nullopt;
    const auto* id = v->pointer("/m_id/m_id64");
    if (!id) return std::nullopt;
    if (const auto* i = id->as_i64()) return *i;
    // An unsigned id of 2^63 or more does not fit the signed result and counts as no id.
    if (const auto* u = id->as_u64(); u && *u < (std::uint64_t{1} << 63)) return static_cast<std::int64_t>(*u);
    return std::nullopt;
}

}  // namespace

Appearances scan_material_appearances_2023(RevitFile& file, std::uint16_t material_tag, std::uint32_t pattern_slots,
                                           std::uint32_t shading_ids, const std::set<std::uint32_t>& wanted) {
    AppearanceRecord record;
    if (wanted.empty()) return {};
    element_data_header::for_each_inflated(file, [&](std::string_view, Bytes b) {
        pma::each_material_32(b, material_tag, wanted, [&](std::uint64_t p, std::uint32_t id) {
            const std::uint64_t bound = std::min<std::uint64_t>(b.size() < 8 ? 0 : b.size() - 8, p - 39 + 8192);
            // Each byte offset is tried as the colour position, with no alignment assumed. The
            // first fit ends the search for this copy of the material.
            for (std::uint64_t c = p + 42; c < bound; ++c)
                if (const auto a = appearance_2023(b, c, pattern_slots, shading_ids)) {
                    record.note(id, *a);
                    return;
                }
        });
    });
    return std::move(record).into_appearances();
}

Appearances scan_material_appearances(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    const auto tag = material_tag(release);
    if (!tag) return {};
    return scan_once(file, kAppearances, release, wanted, [&] {
        // The block before the colour thus measures 24 bytes up to 2013 (2 slots, 2 ids), 16 from
        // 2014 to 2018 and 32 from 2019 to 2023.
        if (release <= 2023)
            return scan_material_appearances_2023(file, *tag, release <= 2018 ? 2 : 4, release <= 2013 ? 2 : 0, wanted);
        return appearances_64(file, *tag, wanted);
    });
}

// The category comes from the record's first object, the materials from its GStyle objects. A
// category gains an entry only once a material id in the 32-bit range is found, so negative ids
// leave no trace.
void category_style_materials(const native_document::Record& record, CategoryStyles& styles) {
    if (!record.graph || record.graph->objects.empty()) return;
    const auto* first = record.graph->objects.front().value.as_obj();
    if (!first) return;
    const auto category = pointer_id(first->get("m_categoryId"));
    if (!category) return;
    for (const auto& object : record.graph->objects) {
        if (object.class_name != "GStyle") continue;
        const auto* o = object.value.as_obj();
        if (!o) continue;
        const auto material = pointer_id(o->get("m_materialElemId"));
        if (material && *material >= 0 && *material <= 0xFFFFFFFF) styles[*category].insert(static_cast<std::uint32_t>(*material));
    }
}

// Tries the byte search of the release first. Other releases, and searches that found no value or
// several, fall through to the walked styles.
std::optional<std::uint32_t> scan_category_material(RevitFile& file, std::uint32_t release, std::int64_t category) {
    if (release == 2024) {
        if (const auto m = category_material_2024(file, category)) return m;
    } else if (release >= 2008 && release <= 2023 && category >= INT32_MIN && category <= INT32_MAX) {
        if (const auto m = category_material_2023(file, release, static_cast<std::int32_t>(category))) return m;
    }
    auto styles = file.memos().get(kCategoryStyles);
    if (!styles) {
        CategoryStyles walked;
        native_walks::WalkRequest request;
        request.classes = {"GStyleElem"};
        // A failed walk keeps nothing, so a partial map is not stored and the next call walks
        // again.
        if (!native_walks::walk(file, request, [&](const native_document::Record& r) { category_style_materials(r, walked); }))
            return std::nullopt;
        // The map covers the categories of the whole walk, so later calls for another category
        // need just a lookup.
        styles = std::make_shared<const CategoryStyles>(std::move(walked));
        file.memos().keep(kCategoryStyles, styles);
    }
    const auto it = styles->find(category);
    if (it == styles->end() || it->second.size() != 1) return std::nullopt;
    return *it->second.begin();
}

}  // namespace rvt::research::partition_materials
