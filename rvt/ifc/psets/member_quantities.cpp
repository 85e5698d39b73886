/*
 * Finds how long a curtain wall mullion is and records that as a "Span" property and as a quantity
 * set. mullion_span takes the length from the bounding box sizes and, where it can, the two cross
 * dimensions as well. add_mullion_span writes the results, adding volume and surface only when
 * both cross dimensions are known and the host flag is true. Input that does not fit ends the work
 * before the set list is touched.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/psets/member_quantities.hpp"

#include <array>
#include <cmath>

#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/ifc/mapping/record_geometry.hpp"
#include "rvt/research/partition_schema_mvp/curtain_walls.hpp"

namespace rvt::ifc::export_content {

using entities::Property;
using entities::PropertySet;
using entities::PropertyValue;
using entities::Vector3;

namespace {

// An axis component up to this size counts as zero when the local z axis is tested against the
// model axes.
constexpr double kAligned = 1e-4;

bool positive_finite(double v) { return std::isfinite(v) && v > 0; }

// c1 and c2 carry a meaning only while sized is true; the axis-aligned fallback knows the length
// alone and leaves them at zero.
struct Span {
    double span = 0;
    double c1 = 0, c2 = 0;
    bool sized = false;
};

std::optional<Span> mullion_span(const DecodedElement& e, const std::array<double, 3>& size) {
    const mapping::Fields fields = mapping::fields_of(e);
    if (const auto axes = research::partition_schema_mvp::curtain::curtain_axes_from_fields(e.fields)) {
        const auto& a = *axes;
        // The box gives half extents, hence the doubling, and its third one lies along the local z
        // axis, which is the span.
        if (const auto box = mapping::oriented_box({Vector3{a[0], a[1], a[2]}, Vector3{a[3], a[4], a[5]}, Vector3{a[6], a[7], a[8]}},
                                                   Vector3{size[0], size[1], size[2]}))
            return Span{2 * box->half_extents[2], 2 * box->half_extents[0], 2 * box->half_extents[1], true};
        // The local z axis must run along one model axis.
        const double zx = std::abs(a[6]), zy = std::abs(a[7]), zz = std::abs(a[8]);
        if (zx > kAligned) {
            if (zy <= kAligned && zz <= kAligned) return Span{size[0], 0, 0, false};
        } else if (zy > kAligned) {
            if (zz <= kAligned) return Span{size[1], 0, 0, false};
        } else if (zz > kAligned) {
            return Span{size[2], 0, 0, false};
        }
        // A tilted axis matches no single box side: (0.7, 0, 0.7) ends here, because x and z both
        // exceed the limit.
        return std::nullopt;
    }
    std::optional<std::int64_t> along;
    for (const auto& [n, v] : fields) {
        if (n != field_names::curtain_mullion_along || v.kind != InstanceField::Kind::Integer) continue;
        // Unreadable or negative indexes are passed over in favour of a later field, while one
        // above 2 is taken and then refused after the loop.
        if (const auto i = mapping::integer_value(v); i && *i >= 0) {
            along = *i;
            break;
        }
    }
    if (!along || *along > 2) return std::nullopt;
    const auto k = static_cast<std::size_t>(*along);
    Span out{size[k], 0, 0, true};
    // The two remaining sides fill c1 and then c2: sizes {0.2, 10, 0.3} with index 1 give span 10,
    // c1 0.2 and c2 0.3.
    bool first = true;
    for (std::size_t i = 0; i < 3; ++i) {
        if (i == k) continue;
        (first ? out.c1 : out.c2) = size[i];
        first = false;
    }
    return out;
}

std::optional<std::int64_t> kept_ends(mapping::Fields fields) {
    for (const auto& [n, v] : fields) {
        if (n != field_names::mullion_kept_ends || v.kind != InstanceField::Kind::Integer) continue;
        if (const auto i = mapping::integer_value(v); i && *i >= 0 && *i <= 2) return i;
    }
    return std::nullopt;
}

}  // namespace

void add_mullion_span(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    if (ifc_class != "IFCMEMBER" || e.class_name != "CurtainWallMullion") return;
    const mapping::Fields fields = mapping::fields_of(e);
    const auto size = mapping::floats_named<3>(
        fields, {field_names::bboxWidth, field_names::bboxDepth, field_names::bboxHeight});
    if (!size) return;
    const auto found = mullion_span(e, *size);
    if (!found || !positive_finite(found->span)) return;
    const double span = found->span;
    add_to_set(sets, "Pset_MemberCommon", Property{"Span", PropertyValue::of_real(PropertyValue::Kind::PositiveLengthFeet, span)});

    PropertySet quantities{"Qto_MemberBaseQuantities",
                           {{"Length", PropertyValue::of_real(PropertyValue::Kind::PositiveLengthFeet, span)}}};
    // Comparing with true makes an absent host flag count as no, so only the length is written
    // then.
    const bool sized = found->sized && positive_finite(found->c1) && positive_finite(found->c2) &&
                       mapping::bool_field(fields, field_names::mullion_plain_host) == true;
    if (sized) {
        const double volume = span * (found->c1 * found->c2);
        if (std::isfinite(volume))
            quantities.properties.push_back({"NetVolume", PropertyValue::of_real(PropertyValue::Kind::VolumeCubicFeet, volume)});
        if (const auto ends = kept_ends(fields)) {
            // Four long faces plus one end face per kept end: span 10 with 0.2 by 0.3 and one end
            // gives 10 + 0.06 = 10.06.
            const double surface =
                span * 2 * (found->c1 + found->c2) + found->c2 * found->c1 * static_cast<double>(*ends);
            if (std::isfinite(surface))
                quantities.properties.push_back(
                    {"NetSurfaceArea", PropertyValue::of_real(PropertyValue::Kind::AreaSquareFeet, surface)});
        }
    }
    sets.push_back(std::move(quantities));
}

}  // namespace rvt::ifc::export_content
