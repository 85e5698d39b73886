// Dimensions: each exchange kind becomes a drawing dimension kind, with the
// record's points in the roles of that kind. The picture block was lifted
// out by the builder; the record's measurement always stands.

#include <cmath>

#include "skelvane_dwg/export_convert.hpp"

namespace skelvane_dwg::export_ {

namespace {

using plotwerk::Vector3;

// The code must agree with the class that convert_dimension() builds for the same kind. Angular is
// 5, the three-point form, and both ordinates share 6, their axis being told apart by the flag
// given to DimensionOrdinate::make().
std::uint8_t type_code(exchange::DimensionKind kind) noexcept {
    switch (kind) {
    case exchange::DimensionKind::Linear: return 0;
    case exchange::DimensionKind::Aligned: return 1;
    case exchange::DimensionKind::Diameter: return 3;
    case exchange::DimensionKind::Radius: return 4;
    case exchange::DimensionKind::Angular: return 5;
    case exchange::DimensionKind::OrdinateX:
    case exchange::DimensionKind::OrdinateY: return 6;
    case exchange::DimensionKind::Arc: return 8;
    case exchange::DimensionKind::Jogged: return 9;
    }
    // Reached only for a value outside the enumerators; 0 matches the linear dimension that
    // convert_dimension() returns then.
    return 0;
}

// Fills what all kinds have in common, except the definition point, which with_base() adds. A
// missing or out-of-range block gives an empty block name, and an unknown style falls back to
// "Standard".
plotwerk::DimensionBase base_of(const exchange::Dimension& d, const Names& names) {
    plotwerk::DimensionBase b = plotwerk::DimensionBase::make(type_code(d.kind));
    b.block_name = d.block && *d.block < names.blocks.size() ? names.blocks[*d.block] : std::string();
    b.style_name = d.style < names.dimension_styles.size() ? names.dimension_styles[d.style] : std::string("Standard");
    b.text_middle_point = vec(d.text_at);
    b.user_positioned_text = true;
    b.actual_measurement = d.measurement;
    if (d.text) {
        b.text_override = percent_rule(*d.text);
        b.replacement_text = b.text_override;
    } else {
        // Without a text of its own the dimension must carry no override, whatever make() has set.
        b.text_override.clear();
        b.replacement_text.reset();
    }
    return b;
}

// Builds the kind with its definition point (group 10) also in the base.
template <typename K>
plotwerk::Dimension with_base(K kind, plotwerk::DimensionBase base, Vector3 definition) {
    // The base goes in first: assigning it afterwards would overwrite the definition point.
    kind.base = std::move(base);
    kind.base.definition_point = definition;
    return plotwerk::Dimension(std::move(kind));
}

}  // namespace

plotwerk::Dimension convert_dimension(const exchange::Dimension& d, const Names& names) {
    // Moved from in exactly one branch, as each case returns.
    plotwerk::DimensionBase base = base_of(d, names);
    const Vector3 start = vec(d.start), end = vec(d.end), line = vec(d.line), vertex = vec(d.vertex);
    switch (d.kind) {
    case exchange::DimensionKind::Linear: {
        plotwerk::DimensionLinear k;
        k.first_point = start;
        k.second_point = end;
        k.definition_point = line;
        // The record's angle is in degrees, the drawing's in radians: 90 becomes about 1.5708.
        k.rotation = d.rotation * kDegrees;
        k.oblique_angle = 0;
        return with_base(std::move(k), std::move(base), line);
    }
    case exchange::DimensionKind::Aligned: {
        plotwerk::DimensionAligned k;
        k.first_point = start;
        k.second_point = end;
        k.definition_point = line;
        k.oblique_angle = 0;
        return with_base(std::move(k), std::move(base), line);
    }
    case exchange::DimensionKind::Radius: {
        plotwerk::DimensionRadius k;
        // start is the centre and end the point on the curve; the base's definition point is the
        // centre, unlike the linear kinds, which use the dimension line's point.
        k.center = start;
        k.chord_point = end;
        k.leader_length = 0;
        return with_base(std::move(k), std::move(base), start);
    }
    case exchange::DimensionKind::Diameter: {
        plotwerk::DimensionDiameter k;
        // Here start and end are the two opposite points on the circle, and the definition point
        // is end.
        k.chord_point = end;
        k.far_chord_point = start;
        k.leader_length = 0;
        return with_base(std::move(k), std::move(base), end);
    }
    case exchange::DimensionKind::Angular: {
        plotwerk::DimensionAngular3Pt k;
        // The dimension line's point fixes where the arc runs, while vertex is where the two
        // measured directions meet.
        k.dimension_arc = line;
        k.first_point = start;
        k.second_point = end;
        k.vertex = vertex;
        return with_base(std::move(k), std::move(base), line);
    }
    case exchange::DimensionKind::OrdinateX:
    case exchange::DimensionKind::OrdinateY: {
        plotwerk::DimensionOrdinate k =
            plotwerk::DimensionOrdinate::make(start, end, d.kind == exchange::DimensionKind::OrdinateX);
        // Ordinates are measured from x = 0, y = 0; only the elevation follows the start point, so
        // that origin and feature lie at one height.
        const Vector3 origin{0, 0, start.z};
        k.origin = origin;
        return with_base(std::move(k), std::move(base), origin);
    }
    case exchange::DimensionKind::Arc: {
        plotwerk::DimensionArc k;
        k.definition_point = line;
        k.first_point = start;
        k.second_point = end;
        k.arc_center = vertex;
        // Angles in plan about the arc's centre, in radians from -pi to pi. A start point straight
        // above the centre gives pi/2. The end angle can be smaller than the start angle when the
        // arc crosses the negative x direction.
        k.start_angle = std::atan2(start.y - vertex.y, start.x - vertex.x);
        k.end_angle = std::atan2(end.y - vertex.y, end.x - vertex.x);
        k.is_partial = false;
        k.has_leader = false;
        k.leader1_point = k.leader2_point = {0, 0, 0};
        return with_base(std::move(k), std::move(base), line);
    }
    case exchange::DimensionKind::Jogged: {
        plotwerk::DimensionLargeRadial k;
        k.center = start;
        k.chord_point = end;
        // pi/4, a jog of 45 degrees; the angle is fixed and not read from the record.
        k.jog_angle = 0.7853981633974483;
        k.jog_point = vertex;
        k.override_center = line;
        return with_base(std::move(k), std::move(base), start);
    }
    }
    // Only for a kind outside the enumerators: the points stay at their defaults, apart from the
    // definition point in the base.
    return with_base(plotwerk::DimensionLinear{}, std::move(base), line);
}

}  // namespace skelvane_dwg::export_
