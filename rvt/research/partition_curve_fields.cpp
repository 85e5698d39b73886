/*
 * Finds the width, height and type of curve elements by searching each candidate stream for a byte
 * anchor made from a schema class tag. The connector points behind an anchor are tested against
 * the record boxes of the stream's candidates, and the anchor's fields go to an element only if
 * its box is the single one that holds the points. A grid of unit cells narrows the boxes to test
 * for each point. One work counter runs across all streams, and exceeding its limit discards the
 * whole result.
 */
#include "rvt/research/partition_curve_fields.hpp"

#include <cmath>

#include "rvt/budget.hpp"
#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"
#include "support/saturating_cast.hpp"

namespace rvt::research::partition_curve_fields {

namespace {

using partition_pipe_axes::Point3;
using Bytes = std::span<const std::byte>;

constexpr std::uint64_t kWorkBudget = 100'000'000;
constexpr std::uint64_t kCellsPerBox = 4096;
constexpr std::uint64_t kCellsPerStream = 4'194'304;
// Slack on every side of a box, so a point on a face is not lost to rounding: with an upper bound
// of 10, 10.0005 is inside and 10.002 is not.
constexpr double kWiden = 0.001;

// Both helpers stop at the largest value instead of wrapping, so an overflowing count still
// compares as over its limit.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) noexcept { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) noexcept { return a && b > UINT64_MAX / a ? UINT64_MAX : a * b; }

bool holds(const Box& box, const Point3& p) {
    // The test is written as a negated range so that a NaN coordinate, for which every comparison
    // is false, counts as outside.
    for (std::size_t k = 0; k < 3; ++k)
        if (!(box[k] - kWiden <= p[k] && p[k] <= box[k + 3] + kWiden)) return false;
    return true;
}

std::optional<double> size_at(Bytes b, std::uint64_t pos) {
    const auto v = support::read_le_at<double>(b, pos);
    // Accepts sizes strictly between 0 and 1000. NaN fails the first comparison, and the ends of
    // the range are refused.
    if (!v || !(std::abs(*v) <= 1e30) || !(*v > 0) || !(*v < 1000)) return std::nullopt;
    return v;
}

}  // namespace

// Lists each box under every unit cell it touches. A box from 0.5 to 2.5 on each axis covers cells
// 0 to 2, so it takes 27 entries. The stored numbers are positions in the candidate list, not
// element ids, so the grid is valid only with that same list. Boxes that are not finite or touch
// more than 4096 cells go to the outside list, which callers must test for every point.
std::optional<BoxGrid> candidate_grid(const std::vector<std::pair<std::uint32_t, Box>>& candidates) {
    BoxGrid grid;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Box& box = candidates[i].second;
        bool finite = true;
        for (const double v : box) finite = finite && std::isfinite(v);
        if (!finite) {
            grid.outside.push_back(i);
            continue;
        }
        std::array<std::int64_t, 3> lo{}, hi{};
        std::uint64_t count = 1;
        bool empty = false;
        for (std::size_t k = 0; k < 3; ++k) {
            // Uses the same slack as the box test: a box starting at 1.0 is also listed in cell 0,
            // where a point at 0.9995 would fall.
            lo[k] = support::saturating_cast<std::int64_t>(std::floor(box[k] - kWiden));
            hi[k] = support::saturating_cast<std::int64_t>(std::floor(box[k + 3] + kWiden));
            // The difference is taken unsigned because a box with saturated bounds would overflow
            // a signed one. The full range gives the largest 64-bit value, and adding 1 leaves it
            // there.
            if (lo[k] > hi[k]) empty = true;
            else count = sat_mul(count, sat_add(static_cast<std::uint64_t>(hi[k]) - static_cast<std::uint64_t>(lo[k]), 1));
        }
        // An inverted box can hold no point even with the slack, so it goes neither into the cells
        // nor into the outside list.
        if (empty) continue;
        if (count > kCellsPerBox) {
            grid.outside.push_back(i);
            continue;
        }
        if (sat_add(total, count) > kCellsPerStream) {
            budget::stopped("pipe_box_grid");
            return std::nullopt;
        }
        total += count;
        // Each loop stops at its top cell rather than stepping past it: a
        // bound that saturated at the largest cell would overflow.
        for (std::int64_t x = lo[0];; ++x) {
            for (std::int64_t y = lo[1];; ++y) {
                for (std::int64_t z = lo[2];; ++z) {
                    grid.cells[{x, y, z}].push_back(i);
                    if (z == hi[2]) break;
                }
                if (y == hi[1]) break;
            }
            if (x == hi[0]) break;
        }
    }
    return grid;
}

std::map<std::uint32_t, CurveFields> scan_curve_fields(RevitFile& file, const Candidates& candidates) {
    auto schema = file.memoised_schema_classes();
    if (!schema || candidates.empty()) return {};
    const auto* cls = (*schema)->find("RbsCurveConnectorManager");
    if (!cls) return {};
    std::array<std::byte, 8> anchor{};
    const auto tag = partition_needles::le_bytes_of(cls->tag);
    const auto next = partition_needles::le_bytes_of(static_cast<std::uint16_t>(cls->tag + 1));
    // The tag, four 0xFF bytes and the tag plus one, low bytes first. A tag of 0x0123 gives 23 01
    // FF FF FF FF 24 01.
    anchor = {tag[0], tag[1], std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, next[0], next[1]};
    static constexpr std::array<std::byte, 4> kEntry{std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};

    std::map<std::uint32_t, std::optional<CurveFields>> found;
    std::uint64_t work = 0;
    for (const auto& [stream, list] : candidates) {
        auto inflated = file.inflated_partition(stream);
        if (!inflated) continue;
        const Bytes b = (*inflated)->data();
        std::vector<std::uint64_t> anchors;
        partition_needles::for_each_hit(b, anchor, anchor.size(), [&](std::uint64_t a) {
            anchors.push_back(a);
            return true;
        });
        // Tested before the grid is built, so a stream without an anchor costs no cells.
        if (anchors.empty()) continue;
        const auto grid = candidate_grid(list);
        if (!grid) continue;
        for (const std::uint64_t a : anchors) {
            // The needle must fit before this end, so an entry starts at most 2000 bytes after the
            // anchor. The point itself is read from the whole stream, hence the conversion of rel
            // back to a stream offset.
            const std::uint64_t end = std::min<std::uint64_t>(a + 2004, b.size());
            std::vector<Point3> points;
            std::vector<std::size_t> first_candidates;
            if (a + 1 < end)
                partition_needles::for_each_hit(b.subspan(a + 1, end - a - 1), kEntry, 4, [&](std::uint64_t rel) {
                    work = sat_add(work, 1);
                    const auto p = partition_pipe_axes::connector_point(b, a + 1 + rel);
                    if (!p) return true;
                    std::vector<std::size_t> near = grid->near(*p);
                    work = sat_add(work, near.size() + grid->outside.size());
                    near.insert(near.end(), grid->outside.begin(), grid->outside.end());
                    bool counts = false;
                    for (const auto i : near) counts = counts || holds(list[i].second, *p);
                    if (!counts) return true;
                    // An owner must hold every point, the first included, so the boxes near the
                    // first point are enough to search later.
                    if (points.empty()) first_candidates = near;
                    points.push_back(*p);
                    // Two accepted points are enough; returning false ends the search behind this
                    // anchor.
                    return points.size() < 2;
                });
            if (work > kWorkBudget) {
                budget::stopped("curve_field_tests");
                return {};
            }
            if (points.empty()) continue;
            // Exactly one box must hold all the points. Where two overlapping boxes both do, or
            // the two points lie in different boxes, the anchor is skipped instead of being
            // assigned by guess.
            std::optional<std::size_t> owner;
            bool ambiguous = false;
            for (const auto i : first_candidates) {
                bool all = true;
                for (const auto& p : points) all = all && holds(list[i].second, p);
                if (!all) continue;
                if (owner) {
                    ambiguous = true;
                    break;
                }
                owner = i;
            }
            if (!owner || ambiguous) continue;
            // The sizes are two doubles directly after the eight anchor bytes. The type id is
            // stored in 64 bits and must be non-zero and fit in 32.
            const auto width = size_at(b, a + 8), height = size_at(b, a + 16);
            const auto type = support::read_le_at<std::uint64_t>(b, a + 64);
            if (!width || !height || !type || *type == 0 || *type >> 32) continue;
            const CurveFields fields{*width, *height, static_cast<std::uint32_t>(*type)};
            copy_agreement::merge(found, list[*owner].first, fields);
        }
    }
    return copy_agreement::settled(std::move(found));
}

}  // namespace rvt::research::partition_curve_fields
