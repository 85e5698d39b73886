#pragma once
// Bodies of beams, columns, pipes and ducts: a beam from its location line
// checked against its record box (with its type's I or hollow section), a
// column from its type's turned I section or a square hollow section, and
// pipes and ducts as their sections swept along their axes.

#include <array>
#include <optional>
#include <variant>

#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/research/partition_beam_axes.hpp"

namespace rvt::ifc::mapping {

using Vec3 = std::array<double, 3>;

// The beam body fitted to its axis and record box.
using research::partition_beam_axes::BeamFit;
using research::partition_beam_axes::BeamRefusal;
using research::partition_beam_axes::beam_body_in_box;
using research::partition_beam_axes::beam_check;

struct BeamAxis {
    Vec3 start{}, end{};
};
std::optional<BeamAxis> beam_axis_from_fields(Fields fields);

struct ISection {
    double width = 0.0, depth = 0.0, web = 0.0, flange = 0.0;
};
std::optional<ISection> beam_i_section_from_fields(Fields fields);

struct HollowSection {
    double width = 0.0, height = 0.0, wall = 0.0, radius = 0.0;
};
std::optional<HollowSection> hollow_section_from_fields(Fields fields);
entities::ProfileDef hollow_section_profile(const HollowSection& s);
entities::ProfileDef i_shape(const ISection& s);

struct ColumnISection {
    double angle = 0.0;
    ISection section;
};
std::optional<ColumnISection> column_i_section(Fields fields, double w, double d);

struct PipeBody {
    Vec3 start{}, end{};
    double radius = 0.0;
};
std::optional<PipeBody> pipe_body_from_fields(Fields fields);

struct DuctBody {
    Vec3 start{}, end{};
    double size_a = 0.0, size_b = 0.0;
    Vec3 up{};
    bool circular = false;
};
std::optional<DuctBody> duct_body_from_fields(Fields fields);

// The bodies relative to the element origin o.
std::optional<entities::SolidShape> pipe_solid(const PipeBody& p, const Vec3& o);
std::optional<entities::SolidShape> duct_solid(const DuctBody& d, const Vec3& o);
// A beam body with its section profile, along its direction.
entities::SolidShape beam_section_solid(const BeamFit& b, entities::ProfileDef profile, const Vec3& o);
entities::SolidShape beam_swept_solid(const BeamFit& b, const Vec3& o);

}  // namespace rvt::ifc::mapping
