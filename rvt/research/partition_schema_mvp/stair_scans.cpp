/*
 * Finds the records of runs and landings in the partition streams and reads sketch lines and riser
 * flags from them. for_each_record_window walks the streams and passes the window of each wanted
 * record to a visitor; record_lines and run_ends supply such visitors. Both gather findings by id,
 * let copy_agreement settle the copies, and use a CopyTrail to note where a settled value came
 * from. run_sketch is plain geometry without file access, and its sketches have to exist before
 * run_ends, which recognises an end block by comparing it with them.
 */
#include "rvt/research/partition_schema_mvp/stair_scans.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "rvt/partition_number.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/partition_needles.hpp"
#include "rvt/research/partition_schema_mvp/stair_bodies.hpp"
#include "rvt/value_source.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_schema_mvp::stair_bodies {

namespace {

constexpr std::array<std::uint8_t, 10> kRecordHeader{0xFF, 0xFF, 0xFF, 0xFF, 0xD3, 0x02, 0x01, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 4> kCurveTag{0x04, 0x00, 0x08, 0x01};
// The end block is 63 bytes long because its last field is the single byte at offset 62.
constexpr std::uint64_t kWindowReach = 65536, kEndSearch = 4096, kEndBlock = 63;
constexpr double kTol = 1e-6;

using partition_beam_axes::Point3;

double dot2(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }
// A NaN fails this comparison as well as an infinity, so arbitrary bytes read as a double are
// rejected early.
bool plausible(double v) { return std::abs(v) <= 1e30; }
bool level(const partition_beam_axes::BoundedLine& l, double z) {
    return std::abs(l.start()[2] - z) <= kTol && std::abs(l.end()[2] - z) <= kTol;
}

// The run ends of a block at p that fits the sketch.
std::optional<RunEnds> end_block(std::span<const std::byte> w, std::uint64_t p, const RunSketch& sketch) {
    // Any byte offset may be tried, so the fields serve mostly as a filter: bottom and width must
    // match the sketch, and top must lie above bottom. The reads give nothing past the end of the
    // window, which rejects the block.
    const auto bottom = support::read_le_at<double>(w, p), top = support::read_le_at<double>(w, p + 8);
    const auto width = support::read_le_at<double>(w, p + 32);
    const auto count = support::read_le_at<std::uint32_t>(w, p + 56);
    const auto flag = support::read_le_at<std::uint8_t>(w, p + 60), begins = support::read_le_at<std::uint8_t>(w, p + 61),
               ends = support::read_le_at<std::uint8_t>(w, p + 62);
    if (!bottom || !top || !width || !count || !flag || !begins || !ends) return std::nullopt;
    // Written as a negated "within tolerance" so that a NaN on either side fails the test instead
    // of slipping through.
    if (!plausible(*bottom) || !(std::abs(*bottom - sketch.origin[2]) <= kTol)) return std::nullopt;
    if (!plausible(*top) || !(*top > *bottom)) return std::nullopt;
    if (!plausible(*width) || !(std::abs(*width - sketch.width) <= kTol)) return std::nullopt;
    // The count and the first flag are checked for range but not returned; they make a chance
    // match less likely.
    if (*count > 299 || *flag > 1 || *begins > 1 || *ends > 1) return std::nullopt;
    return RunEnds{*begins == 1, *ends == 1};
}

}  // namespace

// Example: a first edge from (0,0) to (10,0), a parallel line at y = 4 and cross lines at x = 0, 5
// and 10 give climb (1,0), width 4 and riser positions 0, 5 and 10. Lines that fit neither role
// are ignored.
std::optional<RunSketch> run_sketch(std::span<const partition_beam_axes::BoundedLine> lines) {
    if (lines.empty()) return std::nullopt;
    const Point3 s = lines[0].start(), e = lines[0].end();
    if (!(std::abs(e[2] - s[2]) < kTol)) return std::nullopt;
    const double length = std::hypot(e[0] - s[0], e[1] - s[1]);
    // Guards the division below: a first line with no length in plan has no climb direction.
    if (!std::isfinite(length) || !(length > kTol)) return std::nullopt;
    const double cx = (e[0] - s[0]) / length, cy = (e[1] - s[1]) / length;
    // The climb turned a quarter turn counterclockwise. Offsets along it are signed, so the other
    // edge may lie on either side.
    const double nx = -cy, ny = cx;
    if (lines.size() < 2) return std::nullopt;
    auto along = [&](const Point3& p) { return dot2(p[0] - s[0], p[1] - s[1], cx, cy); };
    auto off = [&](const Point3& p) { return dot2(p[0] - s[0], p[1] - s[1], nx, ny); };
    std::optional<double> side;
    for (std::size_t k = 1; k < lines.size() && !side; ++k) {
        const auto& l = lines[k];
        // The absolute value accepts a line drawn in either direction. The offset test then skips
        // lines that lie on the first edge itself.
        if (!level(l, s[2]) || !(1 - std::abs(dot2(cx, cy, l.direction[0], l.direction[1])) < kTol)) continue;
        if (const double h = off(l.start()); std::abs(h) > kTol) side = h;
    }
    if (!side) return std::nullopt;
    const double h = *side;
    std::vector<double> positions;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const auto& l = lines[k];
        const Point3 a = l.start(), b = l.end();
        if (!level(l, s[2]) || !(std::abs(dot2(l.direction[0], l.direction[1], cx, cy)) < kTol)) continue;
        if (!(std::abs(along(a) - along(b)) < kTol)) continue;
        const double a0 = off(a), a1 = off(b);
        // A riser may be drawn from either edge, so both orders of its ends are accepted.
        const bool spans = (std::abs(a0) < kTol && std::abs(a1 - h) < kTol) || (std::abs(a1) < kTol && std::abs(a0 - h) < kTol);
        if (spans) positions.push_back(along(a));
    }
    // std::strong_order is a total order on doubles, which keeps the comparator valid for
    // std::sort whatever the values.
    std::sort(positions.begin(), positions.end(), [](double x, double y) { return std::strong_order(x, y) < 0; });
    std::vector<double> kept;
    for (const double p : positions)
        if (kept.empty() || !(std::abs(p - kept.back()) <= kTol)) kept.push_back(p);
    // Risers drawn twice have been merged by now. What remains must start at the beginning of the
    // edge and finish at its end, or the lines do not describe a complete run.
    if (kept.size() < 2 || !(std::abs(kept.front()) <= kTol) || !(std::abs(kept.back() - length) <= kTol)) return std::nullopt;
    RunSketch out;
    out.base_cut = 0.0;
    out.riser_positions = std::move(kept);
    out.origin = s;
    out.climb = {cx, cy};
    // Makes `across` point from the first edge to the other one: with h = -4 and normal (0,1) it
    // becomes (0,-1), and the width is 4.
    const double sign = h > 0 ? 1.0 : -1.0;
    out.across = {sign * nx, sign * ny};
    out.width = std::abs(h);
    return out;
}

namespace {

// A stream that cannot be inflated or has no header hits is skipped without ending the walk. The
// same id may be visited several times, once per header found.
void for_each_record_window(RevitFile& file, const std::set<std::uint32_t>& wanted, const WindowVisit& visit) {
    if (wanted.empty()) return;
    const auto header = std::as_bytes(std::span(kRecordHeader));
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        auto hits = file.header_hits(name, std::span<const std::byte, 10>(header.data(), 10));
        if (!hits || !*hits) continue;
        const auto bytes = (*inflated)->data();
        const auto partition = partition_number(name);
        const auto& offsets = **hits;
        for (std::size_t k = 0; k < offsets.size(); ++k) {
            const std::uint64_t h = offsets[k];
            const auto id = support::read_le_at<std::uint64_t>(bytes, h + 10);
            if (!id || *id > std::numeric_limits<std::uint32_t>::max() || !wanted.contains(static_cast<std::uint32_t>(*id))) continue;
            // The header takes 10 bytes and the id 8, so the body begins 18 bytes on.
            const std::uint64_t start = h + 18;
            // Hits of unwanted records count here too, so a window stops at the next header
            // whichever element it belongs to. This relies on the offsets being in ascending
            // order.
            const std::uint64_t next = k + 1 < offsets.size() ? offsets[k + 1] : bytes.size();
            const std::uint64_t end = std::min({next, h + kWindowReach, static_cast<std::uint64_t>(bytes.size())});
            if (end <= start) continue;
            visit(static_cast<std::uint32_t>(*id), partition, h, bytes.subspan(start, end - start));
        }
    }
}

}  // namespace

std::map<std::uint32_t, RunEnds> run_ends(RevitFile& file, const std::map<std::uint32_t, RunSketch>& sketches) {
    std::set<std::uint32_t> wanted;
    for (const auto& [id, sketch] : sketches) wanted.insert(id);
    std::map<std::uint32_t, std::optional<RunEnds>> findings;
    CopyTrail trail;
    for_each_record_window(file, wanted, [&](std::uint32_t id, std::optional<std::uint32_t> partition, std::uint64_t hit,
                                             std::span<const std::byte> window) {
        // Noted before the window is examined, so the trail also knows the copies that yield
        // nothing.
        if (partition) trail.saw(id, *partition);
        // Without this test the unsigned subtraction below would wrap for a short window.
        if (window.size() < kEndBlock) return;
        const auto& sketch = sketches.at(id);
        // One past the last start that fits: a 63-byte window gives 1, and a window of 4096 bytes
        // or more gives 4034, whose last block ends at byte 4095.
        const std::uint64_t last = std::min<std::uint64_t>(window.size(), kEndSearch) - (kEndBlock - 1);
        for (std::uint64_t i = 0; i < last; ++i)
            if (const auto ends = end_block(window, i, sketch)) {
                // The first block that fits decides for this window; returning leaves later
                // offsets untried.
                if (partition) trail.gave(id, *partition, hit);
                copy_agreement::merge(findings, id, *ends);
                return;
            }
    });
    auto settled = copy_agreement::settled(std::move(findings));
    if (file.value_sources())
        for (const auto& [id, ends] : settled)
            if (auto source = trail.agreed_source(id, "stair_run_ends")) file.note_value_source(id, std::move(*source));
    return settled;
}

std::map<std::uint32_t, Lines> record_lines(RevitFile& file, const std::set<std::uint32_t>& wanted, std::uint64_t search,
                                            std::string_view label) {
    std::map<std::uint32_t, std::optional<Lines>> findings;
    CopyTrail trail;
    for_each_record_window(file, wanted, [&](std::uint32_t id, std::optional<std::uint32_t> partition, std::uint64_t hit,
                                             std::span<const std::byte> window) {
        if (partition) trail.saw(id, *partition);
        const auto searched = window.first(std::min<std::uint64_t>(window.size(), search));
        Lines lines;
        partition_needles::for_each_hit(searched, std::as_bytes(std::span(kCurveTag)), 4, [&](std::uint64_t at) {
            if (const auto line = partition_beam_axes::bounded_line_at(searched, at)) lines.push_back(*line);
            return true;
        });
        // A copy without lines is seen but not merged, so it does not contradict a copy that has
        // them.
        if (lines.empty()) return;
        if (partition) trail.gave(id, *partition, hit);
        copy_agreement::merge(findings, id, std::move(lines));
    });
    auto settled = copy_agreement::settled(std::move(findings));
    if (file.value_sources())
        for (const auto& [id, lines] : settled)
            if (auto source = trail.agreed_source(id, label)) file.note_value_source(id, std::move(*source));
    return settled;
}

}  // namespace rvt::research::partition_schema_mvp::stair_bodies
