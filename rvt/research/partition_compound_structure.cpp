// Type layer lists: a counted list of fixed-size layer records after a
// prefix (the release's layer-list tag, or a short name) in the type's
// element data.

#include "rvt/research/partition_compound_structure.hpp"

#include <array>
#include <cmath>

#include "rvt/research/element_data_header.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_compound_structure {

namespace {

namespace edh = element_data_header;

// The layer-list tag of each release from 2008 on.
constexpr std::array<std::uint16_t, 20> kLayerListTags{2148, 2381, 2528, 2731, 2956, 3324, 3418, 3524, 3590, 3678,
                                                       3819, 3895, 3958, 3961, 4099, 4207, 4262, 4366, 4453, 4523};

// Byte offsets inside one layer record. The width has no field because it is read at offset 0 in
// every layout; the defaults are the layout with 32-bit ids.
struct RecordLayout {
    std::uint64_t stride = 29;
    std::uint64_t function = 8, material = 16, deck = 20;
    bool wide_ids = false;
};

RecordLayout layout_of(std::uint32_t release) {
    if (release <= 2023) return {};
    // The values follow the struct's member order, not the record's: function at 24, material at
    // 8, deck at 16. Ids take 8 bytes here, which pushes the function behind them.
    return RecordLayout{release <= 2025 ? 37u : 41u, 24, 8, 16, true};
}

template <typename T>
std::optional<T> at(std::span<const std::byte> w, std::uint64_t pos) {
    return support::read_le_at<T>(w, pos);
}

// A reference that is none (all ones) or an id of the set.
std::optional<std::optional<std::uint32_t>> reference(std::span<const std::byte> w, std::uint64_t pos, bool wide,
                                                      const std::set<std::uint32_t>& set) {
    // The result has two levels: an outer none means the bytes are no acceptable reference and the
    // record fails, while an inner none is a valid absent reference.
    std::uint64_t v;
    if (wide) {
        const auto r = at<std::uint64_t>(w, pos);
        if (!r) return std::nullopt;
        if (*r == UINT64_MAX) return std::optional<std::uint32_t>{};
        v = *r;
    } else {
        const auto r = at<std::uint32_t>(w, pos);
        if (!r) return std::nullopt;
        if (*r == UINT32_MAX) return std::optional<std::uint32_t>{};
        v = *r;
    }
    // Both widths meet in one 64-bit value, so this test serves both. Zero is not special and
    // fails unless the set holds it.
    if (v >> 32 || !set.contains(static_cast<std::uint32_t>(v))) return std::nullopt;
    return std::optional<std::uint32_t>{static_cast<std::uint32_t>(v)};
}

// Only functions 100 and 200 may have zero width; any other layer needs at least 0.001 and less
// than 10 ft.
bool width_fits(double w, std::uint32_t function) {
    const bool sized = w >= 0.001 && w < 10;
    return function == 100 || function == 200 ? sized || w == 0 : sized;
}

// Looks backwards from the count at c for a u32 length k, k 16-bit characters and the u32 zero the
// caller has already checked. The length is unknown from this end, so each k is tried: for k = 4
// the length sits at c - 16 and the characters fill c - 12 to c - 5. The loop bound keeps every
// offset inside the window.
bool named_prefix(std::span<const std::byte> w, std::uint64_t c) {
    for (std::uint64_t k = 1; k <= 256 && c >= 2 * k + 8; ++k) {
        if (at<std::uint32_t>(w, c - 2 * k - 8) != k) continue;
        bool printable = true;
        for (std::uint64_t u = 0; u < k && printable; ++u) printable = *at<std::uint16_t>(w, c - 2 * k - 4 + 2 * u) >= 32;
        if (printable) return true;
    }
    return false;
}

}  // namespace

// Tries every byte offset as the position of a layer count and returns the first list whose prefix
// and records all hold.
std::optional<std::vector<CompoundLayer>> layer_list_in(std::span<const std::byte> w, std::uint32_t release,
                                                        const std::set<std::uint32_t>& materials,
                                                        const std::set<std::uint32_t>& decks) {
    // The release range also guards the index into the tag table.
    if (release < 2008 || release > 2027 || w.size() < 11) return std::nullopt;
    const std::uint16_t tag = kLayerListTags[release - 2008];
    const RecordLayout r = layout_of(release);
    // Starts at 6 because the tagged prefix takes six bytes: a u32 of all ones and the u16 tag.
    for (std::uint64_t c = 6; c + 5 <= w.size(); ++c) {
        // The count is the cheapest test, so it goes first; a position needs all of them.
        const auto n = *at<std::uint32_t>(w, c);
        if (n < 1 || n > 32) continue;
        const bool tagged = at<std::uint32_t>(w, c - 6) == UINT32_MAX && at<std::uint16_t>(w, c - 2) == tag;
        if (!tagged && !(at<std::uint32_t>(w, c - 4) == 0u && named_prefix(w, c))) continue;
        std::vector<CompoundLayer> layers;
        // Any failed test breaks out and leaves the list short, which the size comparison after
        // the loop detects. If the third of three records fails, 2 is not 3 and the search moves
        // on to the next offset.
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t s = c + 4 + i * r.stride;
            if (s + r.stride > w.size()) break;
            const double width = *at<double>(w, s);
            if (!std::isfinite(width) || std::abs(width) > 1e30) break;
            const auto material = reference(w, s + r.material, r.wide_ids, materials);
            // The deck reference only helps to confirm the record; its value is not kept in the
            // layer.
            if (!material || !reference(w, s + r.deck, r.wide_ids, decks)) break;
            const std::uint32_t function = *at<std::uint32_t>(w, s + r.function);
            if (!width_fits(width, function) || !(function < 6 || function == 100 || function == 200)) break;
            layers.push_back(CompoundLayer{*material, width, function});
        }
        if (layers.size() == n) return layers;
    }
    return std::nullopt;
}

std::expected<std::map<std::uint32_t, std::vector<CompoundLayer>>, rvt::error::Error> scan_type_layers(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted, const std::set<std::uint32_t>& materials,
    const std::set<std::uint32_t>& decks) {
    const auto header = edh::element_data_header(release);
    if (!header) return std::map<std::uint32_t, std::vector<CompoundLayer>>{};
    // The minimum of 11 matches the smallest window layer_list_in accepts.
    const edh::WindowRule window{.start = 18, .cap = 8192, .min_length = 11, .unnumbered = true};
    // In these releases disagreeing copies are settled by the element's current partition; in the
    // others a type gets layers only if its copies agree.
    const bool current = release == 2020 || release >= 2024;
    auto settled = edh::scan_and_settle<std::vector<CompoundLayer>>(
        file, *header, wanted, window, current ? edh::Copies::Current : edh::Copies::Agreeing, "type_layers",
        [&](std::span<const std::byte> w) { return layer_list_in(w, release, materials, decks); }, true);
    return std::move(settled.values);
}

}  // namespace rvt::research::partition_compound_structure
