/*
 * Locates the slope block of each wanted sketch line by byte pattern, for two layouts.
 * scan_edge_slopes walks the record headers itself, cuts a window behind each wanted one and
 * passes it to edge_slope_in and block_at. scan_edge_slopes_32 leaves that walk and the settling
 * of copies to element_data_header and supplies edge_slope_32_in, which relies on block_32_at. In
 * both layouts a marker hit is only a candidate, and the search goes on until one passes every
 * check.
 */
#include "rvt/research/partition_roof_edge_slopes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "rvt/reader.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "rvt/value_source.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_roof_slopes {

namespace {

// Most bytes a window may reach past the start of its header.
constexpr std::uint64_t kWindow = 4096;
constexpr std::size_t kMarker = 32;

bool bounded(double v) { return std::isfinite(v) && std::abs(v) <= 1e30; }

// Four FF bytes, the tag with its low byte first, then u32 1. Tag 723 is 0x02D3 and gives D3 02;
// any release but 2024 gets 751, which gives EF 02.
std::array<std::byte, 10> record_header(std::uint32_t release) {
    const std::uint16_t tag = release == 2024 ? 723 : 751;
    return {std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte(tag & 0xFF), std::byte(tag >> 8),
            std::byte{1},    std::byte{0},    std::byte{0},    std::byte{0}};
}

// The flag bytes of a line that defines a slope and of one that does not;
// none for any other pattern.
std::optional<bool> defines_slope(std::span<const std::byte> f) {
    // Reads four bytes without a size check, so callers must have made sure that they exist.
    if (f[0] == std::byte{1} && f[1] == std::byte{1} && f[2] == std::byte{1} && f[3] == std::byte{0}) return true;
    if (f[0] == std::byte{0} && f[1] == std::byte{0} && f[2] == std::byte{1} && f[3] == std::byte{0}) return false;
    return std::nullopt;
}

// The block whose marker starts at m, when its checks pass.
std::optional<EdgeSlope> block_at(std::span<const std::byte> w, std::uint64_t m, std::uint32_t release) {
    // Around the marker at m stand the angle at m - 24, sixteen zero bytes up to m, a negative i64
    // at m + 32, u32 7 at m + 44 and the flags at m + 48. That is why 24 bytes before and 52 after
    // are needed.
    if (m < 24 || m + 52 > w.size()) return std::nullopt;
    const auto angle = support::read_le_at<double>(w, m - 24);
    if (!angle || !bounded(*angle) || !(*angle > 0 && *angle < std::numbers::pi / 2)) return std::nullopt;
    for (std::uint64_t k = m - 16; k < m; ++k)
        if (w[k] != std::byte{0}) return std::nullopt;
    const auto count = support::read_le_at<std::int64_t>(w, m + 32);
    if (!count || *count < -64 || *count > -1 || support::read_le_at<std::uint32_t>(w, m + 44) != 7u) return std::nullopt;
    const auto flags = defines_slope(w.subspan(m + 48, 4));
    if (!flags) return std::nullopt;
    const bool defines = *flags, flat = !*flags;
    // Returns before the length check for the f64 at m + 59, so a flat 2024 line is accepted even
    // if its window ends at m + 52.
    if (release == 2024 && flat) return EdgeSlope{*angle, 0.0, false};
    if (m + 67 > w.size()) return std::nullopt;
    const auto value = *support::read_le_at<double>(w, m + 59);
    // In 2025 the f64 is kept as the line's value, whether or not the line defines a slope.
    if (release == 2025) {
        if (!bounded(value)) return std::nullopt;
        return EdgeSlope{*angle, value, defines};
    }
    // For a 2024 line that defines a slope the f64 is only a cross-check: it must be minus the
    // tangent of the angle. An angle of atan(0.5), about 0.4636, needs -0.5 to within 1e-9. The
    // result still carries value 0.
    if (!(std::abs(value) <= 1e30) || !(std::abs(std::tan(*angle) + value) <= 1e-9)) return std::nullopt;
    return EdgeSlope{*angle, 0.0, true};
}

// The older block whose u32 7 stands at p.
std::optional<EdgeSlope> block_32_at(std::span<const std::byte> w, std::uint64_t p) {
    // The block reaches 28 bytes to each side of p, from the angle at p - 28 to the last flag byte
    // at p + 27.
    if (p < 28 || p + 28 > w.size()) return std::nullopt;
    const auto angle = support::read_le_at<double>(w, p - 28);
    if (!angle || !bounded(*angle) || !(*angle > 0 && *angle < std::numbers::pi / 2)) return std::nullopt;
    for (std::uint64_t k = p - 20; k < p - 4; ++k)
        if (w[k] != std::byte{0}) return std::nullopt;
    // A u32 that some releases set to 1.
    if (const auto word = support::read_le_at<std::uint32_t>(w, p - 4); word != 0u && word != 1u) return std::nullopt;
    // Sixteen FF bytes, or (floor lines) the u32 at p + 8 naming the level
    // the slope is taken from.
    for (std::uint64_t k = p + 4; k < p + 20; ++k)
        if (w[k] != std::byte{0xFF} && !(k >= p + 8 && k < p + 12)) return std::nullopt;
    const auto count = support::read_le_at<std::int32_t>(w, p + 20);
    if (!count || *count < -64 || *count > -1) return std::nullopt;
    const auto defines = defines_slope(w.subspan(p + 24, 4));
    if (!defines) return std::nullopt;
    return EdgeSlope{*angle, 0.0, *defines};
}

}  // namespace

std::optional<EdgeSlope> edge_slope_32_in(std::span<const std::byte> window) {
    // Only the first four FF bytes join the 7 in the needle, since the next four may hold a level
    // id; block_32_at checks the rest.
    static constexpr std::array<std::byte, 8> needle{std::byte{7},    std::byte{0},    std::byte{0},    std::byte{0},
                                                     std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}};
    for (std::uint64_t from = 0;;) {
        const auto p = partition_element_records::find_subslice_from(window, needle, from);
        if (!p) return std::nullopt;
        if (auto slope = block_32_at(window, *p)) return slope;
        from = *p + 1;
    }
}

std::map<std::uint32_t, EdgeSlope> scan_edge_slopes_32(RevitFile& file, std::uint32_t release,
                                                       const std::set<std::uint32_t>& lines) {
    namespace edh = element_data_header;
    if (release < 2008 || release > 2023 || lines.empty()) return {};
    const auto header = edh::element_data_header(release);
    if (!header) return {};
    constexpr edh::WindowRule kRule{.start = 18, .cap = kWindow, .min_length = 0};
    return edh::scan_and_settle<EdgeSlope>(file, *header, lines, kRule, edh::Copies::Agreeing, "edge_slope",
                                           edge_slope_32_in)
        .values;
}

namespace {

// The slope block in the window [start, end) of one record.
std::optional<EdgeSlope> edge_slope_in(std::span<const std::byte> stream, std::uint64_t start, std::uint64_t end,
                                       std::uint32_t release) {
    // Also keeps end - start from wrapping when the window would be negative.
    if (start > end || end > stream.size()) return std::nullopt;
    const auto w = stream.subspan(start, end - start);
    static constexpr std::array<std::byte, kMarker> marker = [] {
        std::array<std::byte, kMarker> a{};
        a.fill(std::byte{0xFF});
        return a;
    }();
    for (std::uint64_t from = 0;;) {
        const auto m = partition_element_records::find_subslice_from(w, marker, from);
        if (!m) return std::nullopt;
        if (auto slope = block_at(w, *m, release)) return slope;
        // Skipping the whole marker loses no block: block_at wants a zero byte right before m, so
        // within a run of FF bytes only the first position can pass.
        from = *m + kMarker;
    }
}

}  // namespace

std::map<std::uint32_t, EdgeSlope> scan_edge_slopes(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& lines) {
    // An empty optional marks a line whose copies disagree. The entry stays in the map, so a later
    // copy cannot bring the line back.
    std::map<std::uint32_t, std::optional<EdgeSlope>> settled;
    const bool notes = file.value_sources().has_value();
    CopyTrail trail;
    const auto header = record_header(release);
    for (const auto& name : file.partition_stream_names()) {
        const auto inflated = file.inflated_partition(name);
        if (!inflated) continue;
        const auto hits = file.header_hits(name, header);
        if (!hits) continue;
        const auto bytes = (*inflated)->data();
        const auto partition = partition_room_parameters::partition_number_or_zero(name);
        const auto& offsets = **hits;
        for (std::size_t k = 0; k < offsets.size(); ++k) {
            const std::uint64_t h = offsets[k];
            const auto id = support::read_le_at<std::uint64_t>(bytes, h + 10);
            // The range check comes before the cast, so a larger id cannot be mistaken for a
            // wanted line.
            if (!id || *id > UINT32_MAX || !lines.contains(static_cast<std::uint32_t>(*id))) continue;
            const auto line = static_cast<std::uint32_t>(*id);
            const std::uint64_t cap = h > UINT64_MAX - kWindow ? UINT64_MAX : h + kWindow;
            const std::uint64_t next = k + 1 < offsets.size() ? offsets[k + 1] : bytes.size();
            // The window ends at the next header, wanted or not, so a block of the following
            // record is not credited to this line. With h = 10000 and the next header at 10500 it
            // ends at 10500; with none nearby it ends at 14096 or at the end of the stream.
            const std::uint64_t end = std::min({cap, next, static_cast<std::uint64_t>(bytes.size())});
            // Noted before the window is read, so the trail also knows of copies that yield no
            // slope.
            if (notes) trail.saw(line, partition);
            // Ten header bytes and the 8-byte id come first; a window ending inside them holds
            // nothing to read.
            if (end < h + 18) continue;
            const auto slope = edge_slope_in(bytes, h + 18, end, release);
            if (!slope) continue;
            if (notes) trail.gave(line, partition, h);
            const auto [it, fresh] = settled.try_emplace(line, *slope);
            // Equality covers the angle, the value and the flag exactly, with no tolerance.
            if (!fresh && it->second != slope) it->second.reset();
        }
    }
    std::map<std::uint32_t, EdgeSlope> out;
    for (const auto& [id, slope] : settled)
        if (slope) out.emplace(id, *slope);
    // Runs after settling, so lines left out for disagreement get no source.
    if (notes)
        for (const auto& [id, slope] : out)
            if (auto source = trail.agreed_source(id, "edge_slope")) file.note_value_source(id, std::move(*source));
    return out;
}

}  // namespace rvt::research::partition_roof_slopes
