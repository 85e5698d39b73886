// Landing types and the slabs of monolithic landings.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "rvt/partition_number.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/native_stairs.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_needles.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/stair_bodies.hpp"
#include "rvt/value_source.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_schema_mvp::stair_bodies {

namespace {

using partition_beam_axes::BoundedLine;
using Point = std::array<double, 2>;
using Lines = std::vector<BoundedLine>;

constexpr std::uint32_t kMaxId = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kLandingCategory = -2000920;
constexpr double kTol = 1e-6;
constexpr std::array<std::uint8_t, 10> kRecordHeader{0xFF, 0xFF, 0xFF, 0xFF, 0xD3, 0x02, 0x01, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 4> kCurveTag{0x04, 0x00, 0x08, 0x01};
constexpr std::uint64_t kWindowReach = 65536, kWindowSearch = 16384;

double distance(const Point& a, const Point& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }
bool near(const Point& a, const Point& b) { return distance(a, b) <= kTol; }

// The level lines of every landing of the set, as long as each stream's
// copy gives the same list.
std::map<std::uint32_t, Lines> landing_lines(RevitFile& file, const std::set<std::uint32_t>& landings) {
    std::map<std::uint32_t, std::optional<Lines>> findings;
    CopyTrail trail;
    const auto header = std::as_bytes(std::span(kRecordHeader));
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        auto hits = file.header_hits(name, std::span<const std::byte, 10>(header.data(), 10));
        if (!hits || !*hits) continue;
        const auto bytes = (*inflated)->data();
        const auto number = partition_number(name);
        const auto& offsets = **hits;
        for (std::size_t k = 0; k < offsets.size(); ++k) {
            const std::uint64_t h = offsets[k];
            const auto id = support::read_le_at<std::uint64_t>(bytes, h + 10);
            if (!id || *id > kMaxId || !landings.contains(static_cast<std::uint32_t>(*id))) continue;
            const auto landing = static_cast<std::uint32_t>(*id);
            const std::uint64_t start = h + 18;
            std::uint64_t end = k + 1 < offsets.size() ? offsets[k + 1] : bytes.size();
            end = std::min({end, h + kWindowReach, static_cast<std::uint64_t>(bytes.size())});
            if (end < start) continue;
            if (number) trail.saw(landing, *number);
            const auto searched = bytes.subspan(start, std::min(end - start, kWindowSearch));
            Lines lines;
            partition_needles::for_each_hit(searched, std::as_bytes(std::span(kCurveTag)), 4, [&](std::uint64_t at) {
                if (const auto line = partition_beam_axes::bounded_line_at(searched, at)) lines.push_back(*line);
                return true;
            });
            if (lines.empty()) continue;
            if (number) trail.gave(landing, *number, h);
            copy_agreement::merge(findings, landing, std::move(lines));
        }
    }
    auto settled = copy_agreement::settled(std::move(findings));
    if (file.value_sources())
        for (const auto& [id, lines] : settled)
            if (auto source = trail.agreed_source(id, "landing_lines")) file.note_value_source(id, std::move(*source));
    return settled;
}

// orient(P; A, B)
double orient(const Point& p, const Point& a, const Point& b) {
    return (p[1] - a[1]) * (b[0] - a[0]) - (p[0] - a[0]) * (b[1] - a[1]);
}

bool edges_conflict(const Point& a0, const Point& a1, const Point& b0, const Point& b1) {
    const double o1 = orient(a0, b0, b1), o2 = orient(a1, b0, b1);
    if (o1 == 0 && o2 == 0) {
        const bool x = std::max(a0[0], a1[0]) >= std::min(b0[0], b1[0]) && std::max(b0[0], b1[0]) >= std::min(a0[0], a1[0]);
        const bool y = std::max(a0[1], a1[1]) >= std::min(b0[1], b1[1]) && std::max(b0[1], b1[1]) >= std::min(a0[1], a1[1]);
        return x && y;
    }
    const double o3 = orient(b0, a0, a1), o4 = orient(b1, a0, a1);
    return o1 * o2 <= 0 && o3 * o4 <= 0;
}

}  // namespace

std::optional<std::vector<Point>> landing_outline(std::span<const BoundedLine> lines, double top) {
    std::vector<std::pair<Point, Point>> segments;
    for (const auto& l : lines) {
        const auto p0 = l.start(), p1 = l.end();
        if (std::abs(p0[2] - top) <= kTol && std::abs(p1[2] - top) <= kTol)
            segments.push_back({Point{p0[0], p0[1]}, Point{p1[0], p1[1]}});
    }
    if (segments.size() < 3) return std::nullopt;

    std::vector<std::vector<Point>> chains;
    while (!segments.empty()) {
        std::vector<Point> chain{segments.front().first, segments.front().second};
        segments.erase(segments.begin());
        for (bool grown = true; grown;) {
            grown = false;
            for (auto it = segments.begin(); it != segments.end(); ++it) {
                const auto [a, b] = *it;
                if (near(a, chain.back()) || near(b, chain.back())) {
                    chain.push_back(near(a, chain.back()) ? b : a);
                    segments.erase(it);
                    grown = true;
                    break;
                }
            }
            if (grown) continue;
            for (auto it = segments.begin(); it != segments.end(); ++it) {
                const auto [a, b] = *it;
                if (near(a, chain.front()) || near(b, chain.front())) {
                    chain.insert(chain.begin(), near(b, chain.front()) ? a : b);
                    segments.erase(it);
                    grown = true;
                    break;
                }
            }
        }
        chains.push_back(std::move(chain));
    }

    std::vector<Point> ring = std::move(chains.front());
    chains.erase(chains.begin());
    while (!chains.empty()) {
        std::size_t best = 0;
        bool reversed = false;
        double shortest = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < chains.size(); ++k) {
            const double to_first = distance(ring.back(), chains[k].front()), to_last = distance(ring.back(), chains[k].back());
            if (to_first < shortest) shortest = to_first, best = k, reversed = false;
            if (to_last < shortest) shortest = to_last, best = k, reversed = true;
        }
        auto chain = std::move(chains[best]);
        chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(best));
        if (reversed) std::reverse(chain.begin(), chain.end());
        if (near(chain.front(), ring.back())) chain.erase(chain.begin());
        ring.insert(ring.end(), chain.begin(), chain.end());
    }
    if (ring.size() >= 2 && near(ring.back(), ring.front())) ring.pop_back();

    const std::size_t n = ring.size();
    if (n <= 2) return std::nullopt;
    double area = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % n];
        area += p[0] * q[1] - q[0] * p[1];
    }
    if (!(std::abs(area * 0.5) > kTol)) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            if (edges_conflict(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n])) return std::nullopt;
        }
    return ring;
}

void attach_landing_slabs(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements) {
    if ((release & ~3u) != 2024) return;
    if (std::none_of(elements.begin(), elements.end(), [](const DecodedElement& e) { return e.class_name == "StairsLanding"; }))
        return;
    if (const auto type_of = type_by_reference(file, release, kLandingCategory))
        attach_landing_slabs(file, release, elements, *type_of, native_graph_reads::extract_graphs());
}

void attach_landing_slabs(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements, const TypeOf& type_of,
                          const RecordWalk& walk) {
    if ((release & ~3u) != 2024) return;
    std::map<std::uint64_t, std::uint64_t> types;
    for (const auto& e : elements)
        if (e.class_name == "StairsLanding" && e.id)
            if (const auto t = type_of(e)) types.emplace(*e.id, *t);
    if (types.empty()) return;
    const auto native = native_stairs::native_landings_and_type_names(file, types, walk);
    if (!native) return;
    std::map<std::uint32_t, native_stairs::NativeLanding> slabs;
    for (const auto& l : native->landings)
        if (l.id <= kMaxId) slabs.emplace(static_cast<std::uint32_t>(l.id), l);
    for (const auto& [id, landing] : slabs)
        if (const auto type = types.at(id); type <= kMaxId)
            file.attribute_value_source(static_cast<std::uint32_t>(type), "native_landing", id, "native_landing_type");

    for (auto& e : elements) {
        if (e.class_name != "StairsLanding" || !e.id) continue;
        const auto type = types.find(*e.id);
        if (type == types.end() || type->second > kMaxId || has_field(e.fields, "m_type_name")) continue;
        const auto name = native->type_names.find(type->second);
        if (name == native->type_names.end()) continue;
        push(e.fields, "m_type_id", element_ref(static_cast<std::uint32_t>(type->second)));
        push(e.fields, "m_type_name", InstanceField::text_value(name->second));
    }
    if (release != 2024 || slabs.empty()) return;

    std::set<std::uint32_t> ids;
    for (const auto& [id, landing] : slabs) ids.insert(id);
    const auto lines = landing_lines(file, ids);
    for (auto& e : elements) {
        if (e.class_name != "StairsLanding" || !e.id) continue;
        const auto slab = slabs.find(*e.id);
        const auto own = lines.find(*e.id);
        const auto box = element_record_bbox(e.fields);
        if (slab == slabs.end() || own == lines.end() || !box || has_field(e.fields, "m_plan_profile_outer")) continue;
        const double top = slab->second.base_elevation, bottom = top - slab->second.thickness;
        if (!(top <= box->max[2] + 0.001 && bottom >= box->min[2] - 0.001)) continue;
        const auto outline = landing_outline(own->second, top);
        if (!outline) continue;
        const bool inside = std::all_of(outline->begin(), outline->end(), [&](const Point& p) {
            return box->min[0] - 0.001 <= p[0] && p[0] <= box->max[0] + 0.001 && box->min[1] - 0.001 <= p[1] &&
                   p[1] <= box->max[1] + 0.001;
        });
        if (!inside) continue;
        std::vector<element_record_plan_profiles::Line2> edges;
        for (std::size_t i = 0; i < outline->size(); ++i) {
            const auto& p = (*outline)[i];
            const auto& q = (*outline)[(i + 1) % outline->size()];
            edges.push_back({{p[0], p[1]}, {q[0], q[1]}});
        }
        const auto profile = element_record_plan_profiles::plan_profile_from_lines(edges);
        if (!profile) continue;
        for (auto& [n, v] : profile->fields()) {
            if (n == "m_plan_profile_source") v = InstanceField::text_value("partition_landing_lines");
            e.fields.emplace_back(std::move(n), std::move(v));
        }
        push(e.fields, "m_landing_body_bottom", float8(bottom));
        push(e.fields, "m_landing_body_top", float8(top));
    }
}

}  // namespace rvt::research::partition_schema_mvp::stair_bodies
