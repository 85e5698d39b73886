#pragma once
// The readers of the instance fields that the element recoveries write and
// the element mapping reads back: plan profiles, layer bands, wall axes,
// slab top planes, family and type names.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"

namespace rvt::ifc::mapping {

using entities::Point2;
using Ring = std::vector<Point2>;

struct PlanPiece {
    Ring outer;
    std::vector<Ring> inner;
};

struct PlanVoidOpening {
    Ring points;
    std::int64_t piece = 0;        // not negative
    std::uint32_t first_line = 0;
};

struct PlanProfile {
    Ring outer;
    std::vector<Ring> inner;
    std::uint64_t segment_count = 0;  // the ids are not stored
    std::vector<PlanPiece> pieces;
    std::vector<PlanVoidOpening> void_openings;
    std::optional<std::int64_t> first_piece;
    std::string source;
    std::size_t vertices = 0;  // ring points of the outline and every piece, holes included
    std::size_t vertex_count() const noexcept { return vertices; }
};

// A ring of [x, y] float pairs; an empty list is an empty ring.
std::optional<Ring> points_from_field(const InstanceField& value);
std::optional<PlanProfile> plan_profile_from_fields(Fields fields);

// Twice the signed area of a ring (positive when counter-clockwise).
double doubled_signed_area(const Ring& ring);

// Layer bands and the layers of an element, as the layer step writes them.
using research::partition_schema_mvp::layers::ElementLayers;
using research::partition_schema_mvp::layers::element_layers_from_fields;
using research::partition_schema_mvp::layers::LayerBand;
using research::partition_schema_mvp::layers::layer_bands_from_field;

struct WallAxis {
    std::optional<double> start_trim;
    std::optional<double> end_trim;
    Point2 start;
    Point2 end;
    double thickness = 0.0;
    bool exact = false;
};
std::optional<WallAxis> wall_axis_from_fields(Fields fields);

struct WallArc {
    Point2 centre;
    double radius = 0.0;
    double start_angle = 0.0;
    double end_angle = 0.0;
    Point2 x_axis;
    Point2 y_axis;
    double thickness = 0.0;
};
std::optional<WallArc> wall_arc_from_fields(Fields fields);

// z = c + a·x + b·y, as (a, b, c).
struct SlabTopPlane {
    double a = 0.0, b = 0.0, c = 0.0;
};
std::optional<SlabTopPlane> slab_top_plane_from_fields(Fields fields);

std::optional<std::pair<std::string, std::string>> family_and_type(Fields fields);

}  // namespace rvt::ifc::mapping
