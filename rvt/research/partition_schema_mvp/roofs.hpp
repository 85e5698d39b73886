#pragma once
// The per-item rules of the roof steps: which roofs are extrusion roofs and
// where their sketch plane lies, which curves and records feed them, which
// roof types are sloped and which ids the slope data names, the footprint
// rectangles of roofs and ceilings, and the slope edges stored on a roof.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_roof_slopes.hpp"
#include "rvt/value_source.hpp"

namespace rvt::research::partition_schema_mvp::roofs {

using partition_element_records::PartitionElementRecord;
using ElementFields = std::vector<std::pair<std::string, InstanceField>>;
using Box = std::array<double, 6>;  // minimum x, y, z, then maximum x, y, z

// ---- Extrusion roofs ----------------------------------------------------------

// Roofs without a plan profile that carry a type and a box: (id, box).
std::vector<std::pair<std::uint32_t, Box>> candidate_extrusion_roofs(const std::vector<DecodedElement>& elements);

struct SketchPlane {
    std::uint32_t key = 0;
    int axis = 0;  // 0: the plane x = coordinate, 1: y = coordinate
    double coordinate = 0;
    bool operator==(const SketchPlane&) const = default;
};
std::vector<SketchPlane> sketch_planes(const std::map<std::uint32_t, std::vector<PartitionElementRecord>>& records);

// (curve id, sketch id) for the curve lists of candidate roofs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> roof_curves(const std::map<std::uint32_t, std::vector<std::uint32_t>>& lists,
                                                                 const std::map<std::uint32_t, Box>& candidates);
std::vector<std::uint32_t> plane_record_ids(const std::vector<SketchPlane>& planes,
                                            const std::map<std::uint32_t, std::vector<PartitionElementRecord>>& records);
std::vector<SourcePart> source_parts(const std::vector<PartitionElementRecord>& records);

// ---- Roof slopes --------------------------------------------------------------

using EdgeSlopes = std::map<std::uint32_t, std::vector<std::tuple<std::uint32_t, double, double>>>;
using ArrowSlopes = std::map<std::uint32_t, std::pair<std::uint32_t, partition_roof_slopes::ArrowHeights>>;
using SketchSlopes =
    std::map<std::uint32_t, std::pair<std::vector<std::uint32_t>, std::vector<std::pair<std::uint32_t, partition_roof_slopes::ArrowHeights>>>>;

std::set<std::uint32_t> sloped_roof_types(const std::vector<DecodedElement>& elements, const EdgeSlopes& edges,
                                          const ArrowSlopes& arrows, const SketchSlopes& sketches);
std::vector<std::uint32_t> slope_source_ids(const EdgeSlopes& edges, const ArrowSlopes& arrows, const SketchSlopes& sketches);

// ---- Footprints -----------------------------------------------------------------

struct PlanRectangle {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PlanRectangle&) const = default;
};
std::vector<std::pair<std::uint32_t, PlanRectangle>> footprint_rectangles(const std::vector<DecodedElement>& elements);

// ---- Slope edges ----------------------------------------------------------------

struct SlopeEdge {
    double start_x = 0, start_y = 0, end_x = 0, end_y = 0, angle = 0, thickness = 0, plate_offset = 0;
    bool operator==(const SlopeEdge&) const = default;
};

// The five field names of slope edge n.
std::array<std::string, 5> roof_slope_edge_fields(std::uint32_t n);
// The slope edges of an element, read only when it has a float
// m_roof_type_thickness.
std::vector<SlopeEdge> roof_slopes_from_fields(const ElementFields& fields);

}  // namespace rvt::research::partition_schema_mvp::roofs
