/*
 * Matches connector entries to pipe ends by coordinates, and derives a round pipe's radius from
 * its axis and box. scan_pipe_end_keys files the ends listed for a stream in unit cells, walks the
 * marker words of that stream and compares each point that connector_point accepts with the ends
 * in nearby cells. pipe_body and BoxGrid need no file. cell_of serves both grids, so a point
 * always maps to the same cell in either.
 */
#include "rvt/research/partition_pipe_axes.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <absl/container/flat_hash_set.h>

#include "rvt/budget.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"
#include "support/saturating_cast.hpp"

namespace rvt::research::partition_pipe_axes {

namespace {

// Counts candidate ends over all streams together; the tally is not reset between streams.
constexpr std::uint64_t kWorkBudget = 100'000'000;
// Tolerance for each coordinate on its own, not for the distance between two points.
constexpr double kMatch = 1e-4;

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) noexcept { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Floor sends -0.2 to cell -1, where a plain cast would give 0. Coordinates up to 1e30 pass
// connector_point but do not fit 64 bits, hence the saturating cast.
std::int64_t floor_of(double v) noexcept { return support::saturating_cast<std::int64_t>(std::floor(v)); }

struct PipeEnd {
    std::uint8_t end = 0;
    std::uint32_t pipe = 0;
    Point3 point{};
};

}  // namespace

std::optional<Point3> connector_point(std::span<const std::byte> b, std::uint64_t o) {
    if (o < 4) return std::nullopt;
    const auto index = support::read_le_at<std::uint32_t>(b, o - 4);
    if (!index || *index > 255) return std::nullopt;
    Point3 p{};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto v = support::read_le_at<double>(b, o + 4 + 8 * k);
        if (!v || !std::isfinite(*v) || std::abs(*v) > 1e30) return std::nullopt;
        p[k] = *v;
    }
    return p;
}

namespace {

// The cell of a point: floor of each coordinate (saturating, NaN as 0).
Cell cell_of(const Point3& p) noexcept {
    Cell c{};
    for (std::size_t k = 0; k < 3; ++k) c[k] = std::isnan(p[k]) ? 0 : floor_of(p[k]);
    return c;
}

}  // namespace

// Looks in one cell only and never at the outside list, which callers must go through themselves.
// The reference points into cells or at a shared empty vector, so changing cells may invalidate
// it.
const std::vector<std::size_t>& BoxGrid::near(const Point3& point) const {
    static const std::vector<std::size_t> kNone;
    if (cells.empty()) return kNone;
    const auto it = cells.find(cell_of(point));
    return it == cells.end() ? kNone : it->second;
}

std::expected<EndKeys, rvt::error::Error> scan_pipe_end_keys(RevitFile& file, std::uint32_t release, const PipeEnds& pipes) {
    EndKeys out;
    if (release < 2024 || release > 2027) return out;
    static constexpr std::array<std::byte, 4> kMarker{std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};
    std::uint64_t work = 0;
    bool spent = false;
    // Lives across streams, so an entry repeated in another stream is not added to the same pipe
    // end twice.
    absl::flat_hash_set<std::tuple<std::uint8_t, std::uint32_t, std::uint64_t, std::uint32_t>> seen;
    for (const auto& [stream, list] : pipes) {
        auto inflated = file.inflated_partition(stream);
        if (!inflated) continue;
        const auto b = (*inflated)->data();
        absl::flat_hash_map<Cell, std::vector<PipeEnd>> grid;
        for (const auto& [pipe, p0, p1] : list) {
            grid[cell_of(p0)].push_back({0, pipe, p0});
            grid[cell_of(p1)].push_back({1, pipe, p1});
        }
        partition_needles::for_each_hit(b, kMarker, 4, [&](std::uint64_t o) {
            const auto point = connector_point(b, o);
            if (!point) return true;
            std::array<std::array<std::int64_t, 2>, 3> range{};
            // A point near a cell border must look in both cells: x = 2.00005 gives floor(1.99995)
            // = 1 and floor(2.00015) = 2. For x = 2.5 both are 2, and the check for repeated cells
            // below keeps an end from becoming a candidate twice.
            for (std::size_t k = 0; k < 3; ++k) range[k] = {floor_of((*point)[k] - kMatch), floor_of((*point)[k] + kMatch)};
            std::vector<Cell> cells;
            for (int i = 0; i < 8; ++i) {
                const Cell c{range[0][(i >> 2) & 1], range[1][(i >> 1) & 1], range[2][i & 1]};
                if (std::find(cells.begin(), cells.end(), c) == cells.end()) cells.push_back(c);
            }
            std::vector<const PipeEnd*> candidates;
            for (const auto& c : cells)
                if (const auto it = grid.find(c); it != grid.end())
                    for (const auto& e : it->second) candidates.push_back(&e);
            if (candidates.empty()) return true;
            work = sat_add(work, candidates.size());
            if (work > kWorkBudget) {
                spent = true;
                return false;
            }
            // connector_point vouches for only four bytes before o; the element id begins twelve
            // before it, and the reads below are dereferenced unchecked.
            if (o < 12) return true;
            const std::uint64_t element = *support::read_le_at<std::uint64_t>(b, o - 12);
            const std::uint32_t index = *support::read_le_at<std::uint32_t>(b, o - 4);
            for (const auto* c : candidates) {
                bool close = true;
                for (std::size_t k = 0; k < 3; ++k) close = close && std::abs(c->point[k] - (*point)[k]) <= kMatch;
                if (!close || !seen.insert({c->end, c->pipe, element, index}).second) continue;
                auto& keys = out[c->pipe][c->end];
                if (keys.size() < kMaxKeysPerEnd) keys.emplace_back(element, index);
            }
            return true;
        });
        if (spent) {
            budget::stopped("pipe_end_keys");
            // Keys from earlier streams are dropped too, so the caller gets an empty map, not a
            // partial one.
            return EndKeys{};
        }
    }
    return out;
}

// A cylinder along unit vector d reaches |L * d[k]| / 2 + r * s[k] from its centre on axis k, with
// s[k] the sine of its angle to that axis. Solving for r on each usable axis and averaging gives
// the radius. For d = (1, 0, 0) and a box 0.5 wide in y and z, both axes give 0.25.
std::optional<PipeBody> pipe_body(const Box& box, const Point3& a, const Point3& b) {
    const Point3 v{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double L = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!std::isfinite(L) || L < 0.001) return std::nullopt;
    const Point3 d{v[0] / L, v[1] / L, v[2] / L};
    Point3 s{};
    std::vector<double> radii;
    for (std::size_t k = 0; k < 3; ++k) {
        s[k] = std::sqrt(std::max(1 - d[k] * d[k], 0.0));
        // On an axis nearly parallel to the pipe, s is small and the division would magnify small
        // errors of the box.
        if (s[k] > 0.3) radii.push_back(((box[k + 3] - box[k]) * 0.5 - std::abs(L * d[k]) * 0.5) / s[k]);
    }
    if (radii.empty()) return std::nullopt;
    double r = 0;
    for (const double x : radii) r += x;
    r /= static_cast<double>(radii.size());
    const auto [lo, hi] = std::minmax_element(radii.begin(), radii.end());
    // The negated comparisons also turn away NaN.
    if (!(r > 0) || !std::isfinite(r) || !(*hi - *lo <= 0.002)) return std::nullopt;
    // Rebuilds the box from the fitted radius on all three axes, so an axis left out of the
    // average is tested too, such as the one along the pipe.
    for (std::size_t k = 0; k < 3; ++k) {
        const double centre = (a[k] + b[k]) * 0.5;
        const double half = std::abs(L * d[k]) * 0.5 + r * s[k];
        if (!(std::abs(centre - half - box[k]) <= 0.002) || !(std::abs(centre + half - box[k + 3]) <= 0.002)) return std::nullopt;
    }
    return PipeBody{a, b, r};
}

}  // namespace rvt::research::partition_pipe_axes
