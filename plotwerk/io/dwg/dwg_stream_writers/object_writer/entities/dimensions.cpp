// Dimensions of every kind, leaders and tolerances.

#include <type_traits>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace ent = object_reader::entities;

namespace {

// Resolves a dimension style name to the handle of its record. A name that the drawing's style
// table does not hold gives 0, the null handle, so the caller still writes a well-formed reference
// instead of failing.
std::uint64_t dim_style_handle(const DwgObjectWriter& w, std::string_view name) {
    const DimStyle* s = w.document->dim_styles.get(name);
    return s ? s->handle.value : 0;
}

// Builds the part that all dimension kinds share. Bit 0 of the stored flag byte is ignored and
// made anew from user_positioned_text, then inverted: a flag byte of 0x21 gives 0x20 for text the
// user placed and 0x21 for text at its default position, the other bits staying as they were.
ent::CommonDimensionData common_dimension_data(const DwgObjectWriter& w, const DimensionBase& b) {
    ent::CommonDimensionData d;
    entity_kinds::dimension_pairs(b, d, entity_kinds::ToRecord{});
    // The record splits the text's middle point into a 2D point and an elevation: (3, 4, 5)
    // becomes (3, 4) and 5.
    d.text_midpoint = {b.text_middle_point.x, b.text_middle_point.y};
    d.elevation = b.text_middle_point.z;
    // Bit 0 set: the text sits at its default position.
    d.flags = static_cast<std::uint8_t>(((b.flag_byte & 0xFE) | (b.user_positioned_text ? 1 : 0)) ^ 1);
    // A replacement text that is present but empty counts as none, so text_override is used then
    // too.
    const bool overridden = b.replacement_text && !b.replacement_text->empty();
    d.user_text = overridden ? *b.replacement_text : b.text_override;
    d.attachment_point = b.attachment_point;
    d.line_spacing_style = b.line_spacing_style;
    d.dimension_style = Handle(dim_style_handle(w, b.style_name));
    // An empty block name is not looked up at all; it and a name without a block record both give
    // the null handle.
    const BlockRecord* block = b.block_name.empty() ? nullptr : w.document->block_records.get(b.block_name);
    d.block = Handle(block ? block->handle.value : 0);
    return d;
}

// A kind's record, made from the model by its field pairs.
template <typename D, typename K>
D kind_record(const K& k) {
    // The common part need not be set here, because the body lambda in write_dimension replaces it
    // with the one built from the base.
    D d;
    entity_kinds::dimension_kind_pairs(k, d, entity_kinds::ToRecord{});
    return d;
}

}  // namespace

// Builds the shared part once, then visits the kind to pick the type code and the body layout. The
// order is fixed: common entity data, walked body, registration of the handle.
DxfResult<void> write_dimension(DwgObjectWriter& w, const Dimension& dimension) {
    const DimensionBase& base = dimension.base();
    // Kept mutable because the ordinate branch amends it before writing. The body lambda moves it
    // out, so body may run only once per call; each branch of the visit calls it exactly once.
    ent::CommonDimensionData common = common_dimension_data(w, base);
    // The common entity data under the kind's type, then its body.
    auto body = [&](std::int16_t type, auto d) {
        w.write_common_entity_data(type, base.common);
        d.common = std::move(common);
        entity_walk::write_walked(w.merged, std::move(d), w.version, w.dxf_version);
    };
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, DimensionOrdinate>) {
                // The stored measurement always matches the geometry.
                common.actual_measurement = k.measurement();
                // The empty braces stand for the common part, which body fills in; the same holds
                // for the radial records below.
                body(tc::kDimensionOrdinate, ent::OrdinateDimensionData{{}, p3(k.origin), p3(k.feature_location),
                                                                        p3(k.leader_endpoint), k.is_ordinate_type_x});
            } else if constexpr (std::is_same_v<K, DimensionLinear>) {
                body(tc::kDimensionLinear, kind_record<ent::LinearDimensionData>(k));
            } else if constexpr (std::is_same_v<K, DimensionAligned>) {
                body(tc::kDimensionAligned, kind_record<ent::AlignedDimensionData>(k));
            } else if constexpr (std::is_same_v<K, DimensionAngular3Pt>) {
                body(tc::kDimensionAngular3Pt, kind_record<ent::Angular3PtDimensionData>(k));
            } else if constexpr (std::is_same_v<K, DimensionAngular2Ln>) {
                body(tc::kDimensionAngular2Ln, kind_record<ent::Angular2LnDimensionData>(k));
            } else if constexpr (std::is_same_v<K, DimensionRadius>) {
                body(tc::kDimensionRadius,
                     ent::RadialDimensionData{{}, p3(k.center), p3(k.chord_point), k.leader_length});
            } else if constexpr (std::is_same_v<K, DimensionDiameter>) {
                // Radius and diameter share one record layout: the slot that holds the center for
                // a radius holds the far chord point for a diameter, so the two must not be
                // swapped.
                body(tc::kDimensionDiameter,
                     ent::RadialDimensionData{{}, p3(k.far_chord_point), p3(k.chord_point), k.leader_length});
            } else if constexpr (std::is_same_v<K, DimensionArc>) {
                // This kind has no fixed type code: the drawing's class number is used where there
                // is one, with the constant as fallback.
                body(w.class_number_or("ARC_DIMENSION", tc::kArcDimension), kind_record<ent::ArcDimensionData>(k));
            } else {
                // Stops the build when a new dimension kind is added without a branch, which would
                // otherwise be written as a large radial one.
                static_assert(std::is_same_v<K, DimensionLargeRadial>);
                body(w.class_number_or("LARGE_RADIAL_DIMENSION", tc::kLargeRadialDimension),
                     kind_record<ent::LargeRadialDimensionData>(k));
            }
        },
        dimension.kind);
    return w.register_object(dimension.common().handle);
}

// Several fields are chosen by an exact test against (0, 0, 0), which counts as not given. With a
// zero plane origin and a first vertex of (2, 3, 0), the record's origin is (2, 3, 0); without
// vertices it stays zero.
DxfResult<void> write_leader(DwgObjectWriter& w, const Leader& l) {
    w.write_common_entity_data(tc::kLeader, l.common);
    ent::LeaderData d;
    entity_kinds::leader_pairs(l, d, entity_kinds::ToRecord{});
    for (const Vector3& v : l.vertices) d.vertices.push_back(p3(v));
    // A leader without a plane origin of its own (one read from DXF) has
    // its first vertex there.
    d.origin = p3(!is_origin(l.plane_origin) ? l.plane_origin
                  : l.vertices.empty()       ? Vector3{}
                                             : l.vertices.front());
    // A leader read from DWG keeps this offset as its end-point projection.
    d.end_point_projection = p3(is_origin(l.annotation_offset) ? l.end_point_projection : l.annotation_offset);
    d.box_height = l.text_height;
    d.box_width = l.text_width;
    // Only an annotation that reaches the file is referred to.
    d.annotation = Handle(w.is_writable_object(l.annotation_handle) ? l.annotation_handle.value : 0);
    d.dimension_style = Handle(dim_style_handle(w, l.dimension_style));
    d.annotation_type = l.creation_type;
    d.path_type = l.path_type;
    // The hook line flag lives in bit 8 of this short, and the model's hookline decides it over
    // the stored value: a stored 3 becomes 11 with a hook line, a stored 11 becomes 3 without one.
    d.arrowhead_type = static_cast<std::int16_t>(l.hookline ? (l.dwg_short1 | 8) : (l.dwg_short1 & ~8));
    entity_walk::write_walked(w.merged, std::move(d), w.version, w.dxf_version);
    return w.register_object(l.common.handle);
}

DxfResult<void> write_tolerance(DwgObjectWriter& w, const Tolerance& t) {
    w.write_common_entity_data(tc::kTolerance, t.common);
    // The handle wins over the name; the name is looked up only when the handle is absent or null.
    const std::uint64_t style = t.dimension_style_handle && !t.dimension_style_handle->is_null()
                                    ? t.dimension_style_handle->value
                                    : dim_style_handle(w, t.dimension_style);
    ent::ToleranceData d;
    entity_kinds::tolerance_pairs(t, d, entity_kinds::ToRecord{});
    d.dimension_style = Handle(style);
    entity_walk::write_walked(w.merged, std::move(d), w.version, w.dxf_version);
    return w.register_object(t.common.handle);
}

}  // namespace plotwerk::io::dwg
