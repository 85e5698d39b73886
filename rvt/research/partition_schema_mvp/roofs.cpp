/*
 * Holds the per-item rules for roofs and ceilings as plain functions: decoded fields, record
 * groups and slope maps go in, and ids, boxes, planes and edges come out, with no state shared
 * between calls. For extrusion roofs, the ids of candidate_extrusion_roofs are what roof_curves
 * matches sketches against, and the planes of sketch_planes lead back to their records through
 * plane_record_ids. For sloped roofs, three maps keyed by element id (edges, arrows, sketches) are
 * reduced to type ids and source ids. Slope edges are read back from numbered fields, so the
 * naming in roof_slope_edge_fields and the reader slope_edges must change together.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/roofs.hpp"

#include <cmath>

#include <fmt/format.h>

#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"

namespace rvt::research::partition_schema_mvp::roofs {

namespace {

using K = InstanceField::Kind;

// The first field of the name, when it is a float.
std::optional<double> float_named(const ElementFields& f, std::string_view name) {
    // The first field of that name decides: if it has another kind the search ends there, even
    // when a later field of the same name is a float.
    for (const auto& [n, v] : f)
        if (n == name) return v.kind == K::Float ? std::optional(v.number) : std::nullopt;
    return std::nullopt;
}

bool has_type(const ElementFields& f) { return first_of(f, field_names::type_id, K::Reference) != nullptr; }

}  // namespace

std::vector<std::pair<std::uint32_t, Box>> candidate_extrusion_roofs(const std::vector<DecodedElement>& elements) {
    std::vector<std::pair<std::uint32_t, Box>> out;
    for (const auto& e : elements) {
        if (e.class_name != "Roof" || !e.id || !has_type(e.fields)) continue;
        // Having a plan profile rules a roof out, so profiles must already be attached to the
        // elements when this runs.
        if (element_record_plan_profiles::plan_profile_from_fields(e.fields)) continue;  // a footprint roof
        const auto x = float_named(e.fields, field_names::locationX),
                   y = float_named(e.fields, field_names::locationY),
                   z = float_named(e.fields, field_names::locationZ),
                   w = float_named(e.fields, field_names::bboxWidth),
                   d = float_named(e.fields, field_names::bboxDepth),
                   h = float_named(e.fields, field_names::bboxHeight);
        if (!x || !y || !z || !w || !d || !h) continue;
        // The location is the centre of the box in plan but its bottom in height. With x = 10,
        // width 4, z = 3 and height 2 the box runs from x 8 to 12 and from z 3 to 5.
        out.emplace_back(*e.id, Box{*x - *w / 2, *y - *d / 2, *z, *x + *w / 2, *y + *d / 2, *z + *h});
    }
    return out;
}

// Gives a group of records a vertical plane when every record is flat along the same axis and all
// lie at the same coordinate; other groups yield nothing.
std::vector<SketchPlane> sketch_planes(const std::map<std::uint32_t, std::vector<PartitionElementRecord>>& records) {
    // One tolerance serves twice: for how thick a record may be along the axis and for how far it
    // may lie from the plane.
    constexpr double d = 1e-6;
    std::vector<SketchPlane> out;
    for (const auto& [key, list] : records) {
        // An empty group would pass both thin tests, and list.front() below needs a record.
        if (list.empty()) continue;
        auto thin = [&](std::size_t axis) {
            for (const auto& r : list)
                if (!(r.upper_corner[axis] - r.lower_corner[axis] < d)) return false;
            return true;
        };
        // x is tried first, so a group that is thin along both axes, such as a single upright
        // line, is reported as a plane of constant x.
        const int axis = thin(0) ? 0 : thin(1) ? 1 : -1;
        if (axis < 0) continue;
        const double c = list.front().lower_corner[static_cast<std::size_t>(axis)];
        bool flat = true;
        // Each record is measured against the first one, not against its neighbours, so small
        // offsets cannot add up along the list.
        for (const auto& r : list) flat = flat && std::abs(r.lower_corner[static_cast<std::size_t>(axis)] - c) <= d;
        if (flat) out.push_back({key, axis, c});
    }
    return out;
}

// The sketch ids of the lists are looked up directly among the candidate ids. A curve named by two
// candidate sketches gives two pairs, in ascending order of sketch.
std::vector<std::pair<std::uint32_t, std::uint32_t>> roof_curves(const std::map<std::uint32_t, std::vector<std::uint32_t>>& lists,
                                                                 const std::map<std::uint32_t, Box>& candidates) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const auto& [sketch, curves] : lists)
        if (candidates.contains(sketch))
            for (const auto c : curves) out.emplace_back(c, sketch);
    return out;
}

// The key of a plane is the key of the record group it was found in, which is how the ids are
// traced back. Ids follow the order of the planes and are not made unique.
std::vector<std::uint32_t> plane_record_ids(const std::vector<SketchPlane>& planes,
                                            const std::map<std::uint32_t, std::vector<PartitionElementRecord>>& records) {
    std::vector<std::uint32_t> out;
    for (const auto& p : planes)
        if (const auto it = records.find(p.key); it != records.end())
            for (const auto& r : it->second) out.push_back(r.element_id);
    return out;
}

std::vector<SourcePart> source_parts(const std::vector<PartitionElementRecord>& records) {
    std::vector<SourcePart> out;
    out.reserve(records.size());
    for (const auto& r : records) out.push_back({r.stream, r.offset, r.element_id});
    return out;
}

// An element counts as sloped as soon as one of the three maps has its id. Roofs sharing a type
// add it once, and a roof without a type reference adds nothing.
std::set<std::uint32_t> sloped_roof_types(const std::vector<DecodedElement>& elements, const EdgeSlopes& edges,
                                          const ArrowSlopes& arrows, const SketchSlopes& sketches) {
    std::set<std::uint32_t> out;
    for (const auto& e : elements) {
        if (!e.id || (!edges.contains(*e.id) && !arrows.contains(*e.id) && !sketches.contains(*e.id))) continue;
        if (const auto type = first_ref_id(e.fields, field_names::type_id)) out.insert(*type);
    }
    return out;
}

// Collects ids in the order edges, arrows, sketches without removing duplicates, so an id named by
// two sources appears twice.
std::vector<std::uint32_t> slope_source_ids(const EdgeSlopes& edges, const ArrowSlopes& arrows, const SketchSlopes& sketches) {
    std::vector<std::uint32_t> out;
    for (const auto& [element, list] : edges)
        for (const auto& entry : list) out.push_back(std::get<0>(entry));
    for (const auto& [element, arrow] : arrows) out.push_back(arrow.first);
    // A sketch slope names sources in two places: plain ids in the first half of the pair, and
    // arrow ids paired with their heights in the second.
    for (const auto& [element, slope] : sketches) {
        out.insert(out.end(), slope.first.begin(), slope.first.end());
        for (const auto& arrow : slope.second) out.push_back(arrow.first);
    }
    return out;
}

// Uses the same centre-based plan rule as the roof boxes, but asks for neither a type nor heights.
// A centre of (5, 2) with width 6 and depth 2 gives x 2 to 8 and y 1 to 3.
std::vector<std::pair<std::uint32_t, PlanRectangle>> footprint_rectangles(const std::vector<DecodedElement>& elements) {
    std::vector<std::pair<std::uint32_t, PlanRectangle>> out;
    for (const auto& e : elements) {
        if ((e.class_name != "Ceiling" && e.class_name != "Roof") || !e.id) continue;
        const auto x = float_named(e.fields, field_names::locationX),
                   y = float_named(e.fields, field_names::locationY),
                   w = float_named(e.fields, field_names::bboxWidth),
                   d = float_named(e.fields, field_names::bboxDepth);
        if (!x || !y || !w || !d) continue;
        out.emplace_back(*e.id, PlanRectangle{*x - *w / 2, *y - *d / 2, *x + *w / 2, *y + *d / 2});
    }
    return out;
}

// The order is fixed as start x, start y, end x, end y, angle, because slope_edges reads the
// values by position. Edge 0 takes its names from field_names; edge 2 gets
// m_roof_slope_edge_2_start_x up to m_roof_slope_angle_2.
std::array<std::string, 5> roof_slope_edge_fields(std::uint32_t n) {
    if (n == 0)
        return {field_names::roof_slope_edge_start_x, field_names::roof_slope_edge_start_y,
                field_names::roof_slope_edge_end_x, field_names::roof_slope_edge_end_y,
                field_names::roof_slope_angle};
    return {fmt::format("m_roof_slope_edge_{}_start_x", n), fmt::format("m_roof_slope_edge_{}_start_y", n),
            fmt::format("m_roof_slope_edge_{}_end_x", n), fmt::format("m_roof_slope_edge_{}_end_y", n),
            fmt::format("m_roof_slope_angle_{}", n)};
}

namespace {

// The slope edges stored on an element with the given thickness.
std::vector<SlopeEdge> slope_edges(const ElementFields& fields, double thickness) {
    std::vector<SlopeEdge> out;
    // An element cannot hold more edges than it has fields: the numbering
    // ends at the first edge that misses one.
    for (std::uint64_t n = 0; n <= fields.size(); ++n) {
        const auto names = roof_slope_edge_fields(static_cast<std::uint32_t>(n));
        std::array<double, 5> v{};
        for (std::size_t k = 0; k < 5; ++k) {
            const auto* f = first_of(fields, names[k], K::Float);
            // The first gap ends the list: with edges 0, 1 and 3 stored, only 0 and 1 are
            // returned.
            if (!f) return out;
            v[k] = f->number;
        }
        const std::string plate =
            n == 0 ? field_names::roof_slope_plate_offset : fmt::format("m_roof_slope_plate_offset_{}", n);
        const auto* offset = first_of(fields, plate, K::Float);
        // Unlike the five values above, the plate offset is optional; without it the edge is kept
        // with an offset of 0.
        out.push_back({v[0], v[1], v[2], v[3], v[4], thickness, offset ? offset->number : 0.0});
    }
    return out;
}

}  // namespace

// All edges of a roof share its one type thickness. An empty result can mean that the thickness is
// absent or that edge 0 is incomplete.
std::vector<SlopeEdge> roof_slopes_from_fields(const ElementFields& fields) {
    const auto* thickness = first_of(fields, field_names::roof_type_thickness, K::Float);
    if (!thickness) return {};
    return slope_edges(fields, thickness->number);
}

}  // namespace rvt::research::partition_schema_mvp::roofs
