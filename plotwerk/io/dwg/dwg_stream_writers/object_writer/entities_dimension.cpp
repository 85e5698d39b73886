// Dimensions of every kind, leaders and tolerances.

#include <type_traits>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entity_encoders.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;

namespace {

// Turns a style name into a handle value for dimensions, leaders and tolerances. A name not in the
// table gives 0, a null reference, rather than an error.
std::uint64_t dim_style_handle(const DwgObjectWriter& w, std::string_view name) {
    const DimStyle* s = w.document->dim_styles.get(name);
    return s ? s->handle.value : 0;
}

}  // namespace

// Opens a dimension's record with the common entity data and then the fields shared by the kinds.
// write_dimension calls it once, before the kind's own fields, and registers the record itself.
// The version tests decide which fields exist at all, so a field moved across one of them shifts
// whatever follows it.
void write_common_dimension_data(DwgObjectWriter& w, std::int16_t type, const DimensionBase& b) {
    w.write_common_entity_data(type, b.common);
    DwgBitWriter& m = w.merged.main();
    DwgBitWriter& h = w.merged.handles();
    if (w.version >= DwgVersion::AC24) m.write_byte(b.version);
    m.write_3bit_double(p3(b.normal));
    m.write_2raw_double(b.text_middle_point.x, b.text_middle_point.y);
    // The height is kept apart from x and y because it is written in a different encoding, as a
    // bit double rather than a raw one.
    m.write_bit_double(b.text_middle_point.z);
    // Bit 0 set: the text sits at its default position.
    const auto flags =
        static_cast<std::uint8_t>(((b.flag_byte & 0xFE) | (b.user_positioned_text ? 1 : 0)) ^ 1);
    // Bit 0 of flag_byte is ignored and rebuilt as the opposite of user_positioned_text, while the
    // other seven bits pass through. A flag_byte of 0x21 stays 0x21 for default text and becomes
    // 0x20 for text the user placed.
    m.write_byte(flags);
    // An empty replacement text counts as none, so text_override is written in its place.
    const bool overridden = b.replacement_text && !b.replacement_text->empty();
    w.merged.text_stream().write_variable_text(overridden ? *b.replacement_text : b.text_override);
    m.write_bit_double(b.text_rotation);
    m.write_bit_double(b.horizontal_direction);
    m.write_3bit_double({b.insertion_scale[0], b.insertion_scale[1], b.insertion_scale[2]});
    m.write_bit_double(b.insertion_rotation);
    if (w.version >= DwgVersion::AC15) {
        m.write_bit_short(b.attachment_point);
        m.write_bit_short(b.line_spacing_style);
        m.write_bit_double(b.line_spacing_factor);
        m.write_bit_double(b.actual_measurement);
    }
    // These bits have a later starting version than the fields above: an AC18 record has the
    // attachment and measurement but not the arrow flips.
    if (w.version >= DwgVersion::AC21) {
        m.write_bit(b.newer_flag);
        m.write_bit(b.flip_arrow1);
        m.write_bit(b.flip_arrow2);
    }
    m.write_2raw_double(b.clone_insertion_point.x, b.clone_insertion_point.y);
    // The style's handle goes before the block's, and both are always written. A missing one
    // becomes 0 instead of being left out, which would make the block's handle pass for the
    // style's.
    h.write_handle(5, dim_style_handle(w, b.style_name));
    const BlockRecord* block = b.block_name.empty() ? nullptr : w.document->block_records.get(b.block_name);
    h.write_handle(5, block ? block->handle.value : 0);
}

// Picks the record's type and layout from the kind held in the variant. In the branches the shared
// data comes first and the kind's own fields follow in a fixed order, since nothing in the stream
// names a field. The record is framed once, after the visit.
DxfResult<void> write_dimension(DwgObjectWriter& w, const Dimension& dimension) {
    DwgBitWriter& m = w.merged.main();
    std::visit(
        [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, DimensionOrdinate>) {
                // The stored measurement always matches the geometry.
                DimensionBase base = k.base;
                // The dimension is const, so the computed value goes into a copy of its base. The
                // other kinds pass their base as it is, with the measurement it holds.
                base.actual_measurement = k.measurement();
                write_common_dimension_data(w, 20, base);
                m.write_3bit_double(p3(k.origin));
                m.write_3bit_double(p3(k.feature_location));
                m.write_3bit_double(p3(k.leader_endpoint));
                // A whole byte, unlike the single bits used for the other yes-or-no values of
                // these bodies.
                m.write_byte(k.is_ordinate_type_x ? 1 : 0);
            } else if constexpr (std::is_same_v<K, DimensionLinear>) {
                write_common_dimension_data(w, 21, k.base);
                m.write_3bit_double(p3(k.first_point));
                m.write_3bit_double(p3(k.second_point));
                m.write_3bit_double(p3(k.definition_point));
                m.write_bit_double(k.oblique_angle);
                // Rotation is what sets this body apart from the aligned one below; the fields
                // before it are the same and in the same order.
                m.write_bit_double(k.rotation);
            } else if constexpr (std::is_same_v<K, DimensionAligned>) {
                write_common_dimension_data(w, 22, k.base);
                m.write_3bit_double(p3(k.first_point));
                m.write_3bit_double(p3(k.second_point));
                m.write_3bit_double(p3(k.definition_point));
                m.write_bit_double(k.oblique_angle);
            } else if constexpr (std::is_same_v<K, DimensionAngular3Pt>) {
                write_common_dimension_data(w, 23, k.base);
                m.write_3bit_double(p3(k.dimension_arc));
                m.write_3bit_double(p3(k.first_point));
                m.write_3bit_double(p3(k.second_point));
                m.write_3bit_double(p3(k.vertex));
            } else if constexpr (std::is_same_v<K, DimensionAngular2Ln>) {
                write_common_dimension_data(w, 24, k.base);
                // Only x and y of the arc point are written here, as raw doubles, whereas the
                // three-point kind above writes its arc point with all three coordinates.
                m.write_2raw_double(k.dimension_arc.x, k.dimension_arc.y);
                m.write_3bit_double(p3(k.first_start));
                m.write_3bit_double(p3(k.first_end));
                m.write_3bit_double(p3(k.second_start));
                m.write_3bit_double(p3(k.second_end));
            } else if constexpr (std::is_same_v<K, DimensionRadius>) {
                write_common_dimension_data(w, 25, k.base);
                m.write_3bit_double(p3(k.center));
                m.write_3bit_double(p3(k.chord_point));
                m.write_bit_double(k.leader_length);
            } else if constexpr (std::is_same_v<K, DimensionDiameter>) {
                write_common_dimension_data(w, 26, k.base);
                m.write_3bit_double(p3(k.far_chord_point));
                m.write_3bit_double(p3(k.chord_point));
                m.write_bit_double(k.leader_length);
            } else if constexpr (std::is_same_v<K, DimensionArc>) {
                // The type is asked for by class name, as this kind has no fixed code like 20 to
                // 26 above. The fallback 0xFFEE lies beyond the range of int16_t, so the cast
                // keeps its 16 bits and gives -18.
                write_common_dimension_data(
                    w, w.class_number_or("ARC_DIMENSION", static_cast<std::int16_t>(0xFFEE)), k.base);
                m.write_3bit_double(p3(k.definition_point));
                m.write_3bit_double(p3(k.first_point));
                m.write_3bit_double(p3(k.second_point));
                m.write_3bit_double(p3(k.arc_center));
                m.write_bit(k.is_partial);
                m.write_bit_double(k.start_angle);
                m.write_bit_double(k.end_angle);
                m.write_bit(k.has_leader);
                // Both leader points are written whatever has_leader says, which keeps the length
                // of the field list fixed.
                m.write_3bit_double(p3(k.leader1_point));
                m.write_3bit_double(p3(k.leader2_point));
            } else {
                // A kind added to the variant without a branch of its own stops the build here
                // instead of being written with this layout.
                static_assert(std::is_same_v<K, DimensionLargeRadial>);
                write_common_dimension_data(
                    w, w.class_number_or("LARGE_RADIAL_DIMENSION", static_cast<std::int16_t>(0xFFED)),
                    k.base);
                m.write_3bit_double(p3(k.center));
                m.write_3bit_double(p3(k.chord_point));
                m.write_bit_double(k.jog_angle);
                m.write_3bit_double(p3(k.jog_point));
                m.write_3bit_double(p3(k.override_center));
            }
        },
        dimension.kind);
    return w.register_object(dimension.common().handle);
}

DxfResult<void> write_leader(DwgObjectWriter& w, const Leader& l) {
    w.write_common_entity_data(tc::kLeader, l.common);
    DwgBitWriter& m = w.merged.main();
    DwgBitWriter& h = w.merged.handles();
    // True for AC12 and for the versions ordered before it, not for a single release; it selects
    // the older layout in two places below.
    const bool r14 = w.version <= DwgVersion::AC12;
    m.write_bit(l.dwg_flag1);
    m.write_bit_short(l.creation_type);
    m.write_bit_short(l.path_type);
    m.write_bit_long(static_cast<std::int32_t>(l.vertices.size()));
    for (const Vector3& v : l.vertices) m.write_3bit_double(p3(v));
    // The model keeps no plane origin: the first vertex stands in.
    m.write_3bit_double(p3(l.vertices.empty() ? Vector3{} : l.vertices.front()));
    m.write_3bit_double(p3(l.normal));
    m.write_3bit_double(p3(l.horizontal_direction));
    m.write_3bit_double(p3(l.block_offset));
    // A leader read from DWG keeps this offset as its end-point projection.
    if (w.dxf_version >= DxfVersion::AC1014)
        m.write_3bit_double(
            p3(is_origin(l.annotation_offset) ? l.end_point_projection : l.annotation_offset));
    if (r14) m.write_bit_double(l.dwg_real1);
    // From AC24 on the text size is left out, so the hookline bit directly follows the fields
    // above.
    if (w.version < DwgVersion::AC24) {
        m.write_bit_double(l.text_height);
        m.write_bit_double(l.text_width);
    }
    m.write_bit(l.hookline_direction != 0);
    m.write_bit(l.arrowhead_enabled != 0);
    if (r14) {
        // Bit 8 of the stored word is replaced by the hookline setting and the rest is kept: 4
        // becomes 12 with a hookline, and 12 becomes 4 without one.
        const auto word = static_cast<std::int16_t>(l.hookline ? (l.dwg_short1 | 8) : (l.dwg_short1 & ~8));
        m.write_bit_short(word);
        m.write_bit_double(l.dwg_real2);
        m.write_bit(l.dwg_flag2);
        m.write_bit(l.dwg_flag3);
        m.write_bit_short(l.dwg_short2);
        m.write_bit_short(l.dwg_short3);
    } else {
        // Of the fields in the branch above, only this one is written for newer versions, and it
        // comes without the word that carries the hookline bit.
        m.write_bit_short(l.dwg_short2);
    }
    m.write_bit(l.dwg_flag4);
    m.write_bit(l.dwg_flag5);
    // Only an annotation that reaches the file is referred to.
    h.write_handle(5, w.is_writable_object(l.annotation_handle) ? l.annotation_handle.value : 0);
    h.write_handle(5, dim_style_handle(w, l.dimension_style));
    return w.register_object(l.common.handle);
}

DxfResult<void> write_tolerance(DwgObjectWriter& w, const Tolerance& t) {
    w.write_common_entity_data(tc::kTolerance, t.common);
    DwgBitWriter& m = w.merged.main();
    // The older layout puts these three fields ahead of the insertion point, so they cannot be
    // moved to the end of the body.
    if (w.version <= DwgVersion::AC12) {
        m.write_bit_short(t.legacy_value);
        m.write_bit_double(t.text_height);
        m.write_bit_double(t.dimension_gap);
    }
    m.write_3bit_double(p3(t.insertion_point));
    m.write_3bit_double(p3(t.direction));
    m.write_3bit_double(p3(t.normal));
    w.merged.text_stream().write_variable_text(t.text);
    // A stored handle wins over the style name. The name is looked up only when the handle is
    // absent or null, and gives 0 if no such style exists.
    const std::uint64_t style = t.dimension_style_handle && !t.dimension_style_handle->is_null()
                                    ? t.dimension_style_handle->value
                                    : dim_style_handle(w, t.dimension_style);
    w.merged.handles().write_handle(5, style);
    return w.register_object(t.common.handle);
}

}  // namespace plotwerk::io::dwg
