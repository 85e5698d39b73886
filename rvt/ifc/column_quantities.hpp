#pragma once
// Base quantities of columns whose body is their record box, where the
// elements joined to them leave the box whole (free columns) or notch its
// top with one level slab in a way that can be measured in plan.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/ifc/wall_tops.hpp"

namespace rvt::ifc::column_quantities {

using body_geometry::Point2;
using body_geometry::Rings;
using entities::EntityIndex;

// One exported column with both partner lists and a section size.
struct Pending {
    std::vector<std::uint32_t> cut_partners, clean_partners;
    std::optional<std::uint32_t> release;
    EntityIndex index = 0;
    double b = 0.0, h = 0.0;  // section width and height (the diameter twice for a round column)
    bool circular = false;
    bool body_range = false;  // the recovery wrote the body's own bottom and top
};

// None unless the fields name both partner lists and a section size.
std::optional<Pending> pending_from_fields(mapping::Fields fields, EntityIndex index);

// What the pass knows of one joined element.
struct Partner {
    bool has_extent = false;
    double bottom = 0.0, top = 0.0;
    std::string class_name;  // upper case
    std::optional<Rings> outline;
    bool level = false;  // a level slab top
};
using PartnerMap = std::map<std::uint32_t, Partner>;

// The column's plan rectangle: corners counter-clockwise, its axes and the
// ranges along them measured from the plan origin.
struct Section {
    std::array<Point2, 4> corners{};
    Point2 u{1.0, 0.0}, v{0.0, 1.0};
    double u_low = 0.0, u_high = 0.0, v_low = 0.0, v_high = 0.0;
    static Section of(bool angle_present, double x, double y, double angle, double width, double depth);
};

struct Assessment {
    enum class Kind : std::uint8_t { Refused, Free, Capped };
    Kind kind = Kind::Refused;
    const Partner* cap = nullptr;
    std::vector<const Partner*> others;  // the other slabs reaching over the column top
};

struct Notch {
    double area = 0.0, face_inside = 0.0, edges_inside = 0.0;
    bool square = true;
};

Assessment assess(const PartnerMap& partners, const Pending& item, double bottom, double top);
// The plan area of the outline inside the rectangle (holes taken away).
double overlap_area(const Section& section, const Rings& outline);
std::optional<Notch> notch(const Section& section, const Rings& outline);

// Merges the measurable quantities into each column's
// "Qto_ColumnBaseQuantities"; a column that does not qualify keeps what it has.
void add_joined_column_quantities(std::vector<entities::IfcEntity>& entities, const std::vector<Pending>& items,
                                  const wall_tops::SlabTops& slab_tops);

}  // namespace rvt::ifc::column_quantities
