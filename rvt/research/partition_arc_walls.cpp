/*
 * Turns the base heights of arc walls into a bottom-to-top list of storeys and gives them names.
 * Finite heights are sorted and thinned first, and each storey starts with a placeholder name made
 * from its elevation. If there are as many accepted names as storeys, the names are ranked and
 * paired off in order. Otherwise each name is placed by its own wording, and storeys that no name
 * reaches keep the placeholder.
 */
#include "rvt/research/partition_arc_walls.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "rvt/research/partition_name_candidates.hpp"
#include "support/number.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_arc_walls {

namespace {

// Smaller ranks sort lower. The fixed words must match the whole name in any ASCII case. "Level 3"
// and "Third Floor" both give 3, and an unrecognised name gets 100, above a mezzanine and below
// the roof.
std::int32_t rank_of(const std::string& name) {
    const std::string w = support::text::to_ascii_lower(name);
    if (w == "roof") return 10000;
    if (w == "basement") return -2;
    if (w == "ground floor" || w == "groundfloor") return -1;
    if (const auto n = parse_level_number(name)) return static_cast<std::int32_t>(*n);
    if (w == "first floor") return 1;
    if (w == "second floor") return 2;
    if (w == "third floor") return 3;
    if (w == "podium") return 0;
    if (w == "mezzanine") return 50;
    return 100;
}

}  // namespace

std::optional<std::uint32_t> parse_level_number(std::string_view text) {
    const std::string_view t = support::text::trim(text);
    if (t.empty()) return std::nullopt;
    const std::string w = support::text::to_ascii_lower(t);
    if (w.size() <= 6 || !w.starts_with("level ")) return std::nullopt;
    std::string digits;
    std::size_t others = 0;
    for (const char32_t c : support::text::to_utf32(std::string_view(w).substr(6))) {
        if (c >= U'0' && c <= U'9') digits.push_back(static_cast<char>(c));
        if (!support::text::is_white_space(c)) ++others;
    }
    // The two counts are equal only when everything but white space is a digit. "Level 1 2" has 2
    // of each and gives 12, while "Level 2A" has 1 digit against 2 characters and gives nothing.
    if (digits.empty() || digits.size() != others) return std::nullopt;
    const auto v = support::number::parse_u64(digits);
    if (!v || *v > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

std::vector<std::string> order_building_storey_names(std::span<const std::string> names) {
    std::vector<std::pair<std::int32_t, const std::string*>> ranked;
    ranked.reserve(names.size());
    for (const auto& n : names) ranked.emplace_back(rank_of(n), &n);
    // Names of equal rank fall back to plain string order, so the result does not depend on the
    // order of the input.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return *a.second < *b.second;
    });
    std::vector<std::string> out;
    out.reserve(ranked.size());
    for (const auto& [rank, name] : ranked) out.push_back(*name);
    return out;
}

ArcWallStoreys recover_storeys_from_arc_walls(std::span<const PartitionArcWall> walls,
                                              std::span<const std::string> candidate_names) {
    std::vector<double> elevations;
    for (const auto& w : walls) {
        const double e = w.base_present ? w.base : w.record.coords[2];
        if (std::isfinite(e)) elevations.push_back(e);
    }
    std::sort(elevations.begin(), elevations.end());
    std::vector<double> kept;
    // The gap is measured from the last height kept, not the last one seen. Of 0, 0.0000006 and
    // 0.0000012, the second is dropped and the third is kept.
    for (const double e : elevations)
        if (kept.empty() || std::abs(e - kept.back()) >= 1e-6) kept.push_back(e);

    std::vector<std::string> candidates;
    for (const auto& n : candidate_names)
        if (partition_name_candidates::is_building_storey_name(n)) candidates.push_back(n);

    ArcWallStoreys out;
    if (kept.empty()) return out;
    for (const double e : kept) out.storeys.push_back({fmt::format("Elevation {:.3f} ft", e), e});
    auto& storeys = out.storeys;
    // With equal counts the lowest-ranked name goes to the lowest elevation, and so on up, even if
    // the level numbers have gaps.
    if (candidates.size() == storeys.size()) {
        const auto ordered = order_building_storey_names(candidates);
        for (std::size_t i = 0; i < storeys.size(); ++i) storeys[i].name = ordered[i];
        return out;
    }
    auto give = [&](std::size_t i, const std::string& name) {
        // Only a placeholder is replaced, so the first name to reach a storey keeps it. A position
        // past the top storey is ignored.
        if (i < storeys.size() && storeys[i].name.starts_with("Elevation ")) storeys[i].name = name;
    };
    for (const auto& name : candidates) {
        const std::string w = support::text::to_ascii_lower(name);
        if (w == "roof") {
            // The early return on an empty list keeps this subtraction from wrapping.
            give(storeys.size() - 1, name);
        } else if (w == "basement" || w == "ground floor" || w == "groundfloor" || w == "podium") {
            give(0, name);
        } else if (const auto n = parse_level_number(name)) {
            // "Level 0" and "Level 1" both aim at the lowest storey, and "Level 3" aims at index
            // 2.
            give(*n == 0 ? 0 : static_cast<std::size_t>(*n) - 1, name);
        }
    }
    return out;
}

}  // namespace rvt::research::partition_arc_walls
