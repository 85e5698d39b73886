#pragma once
// The body of an element that came from a partition element record: every
// candidate body is computed from the element's fields, a fixed order of
// preference picks one source ("BodySource"), and the element's record box
// is the last resort. Pure: reads the element only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/field_readers.hpp"

namespace rvt::ifc::mapping {

struct RecordVoidOpening {
    Ring ring;                  // relative to the element's origin
    std::int64_t selector = 0;  // the plan profile's piece number
    std::uint32_t id = 0;
    double depth = 0.0;
};

struct ElementRecordGeometry {
    std::optional<double> rotation;
    std::string property_set_name = "RvtElementRecordGeometry";
    std::vector<entities::Property> properties;
    std::vector<entities::Property> opening_properties;
    std::vector<entities::Extrusion> piece_extrusions;
    std::vector<RecordVoidOpening> void_openings;
    entities::Extrusion extrusion;
    std::optional<entities::SolidShape> solid;
    entities::Point3 origin;
};

std::optional<ElementRecordGeometry> element_record_geometry_from_decoded(const DecodedElement& e);

// The box along the given axes whose axis-aligned box has the given size.
struct OrientedBox {
    std::array<entities::Vector3, 3> axes;
    std::array<double, 3> half_extents;
};
std::optional<OrientedBox> oriented_box(const std::array<entities::Vector3, 3>& axes, const entities::Vector3& size);

// The turn of a plan direction that lies along a model axis: 0, π, ±π/2.
std::optional<double> axis_aligned_turn(double x, double y);

struct TurnedBox {
    double angle = 0.0, length = 0.0, width = 0.0;
};
std::optional<TurnedBox> turned_box(double w, double d, double axis_x, double axis_y);

// Whether the slab's stored corners are the vertices of the outline.
bool corners_are_the_outline(Fields fields, const Ring& outline);

}  // namespace rvt::ifc::mapping
