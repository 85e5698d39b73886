/*
 * Writes the record of one class-backed object: write_class_object asks class_object_type_code for
 * the type code, writes the common non-entity data, then the body, and last registers the handle.
 * The sun, both documentation view styles and the VBA project are encoded here; other kinds go to
 * the family writers of class_body, tried in turn until one accepts the value. The fields carry no
 * tags, so the order of the calls is the layout of the record, and moving one shifts all that
 * follow it. The helpers shared by the two view styles therefore change both records at once.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_class.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_class_bodies.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_reencoded.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace c = object_reader::class_object;

using class_body::Out;

// From R2018 the style also carries its display name (the name again
// when it has none) and flags.
void view_style_base(Out& o, const c::ModelDocViewStyle& s) {
    o.bs(s.class_version);
    o.t(s.description);
    o.b(s.modified_for_recompute);
    if (o.w.dxf_version >= DxfVersion::AC1032) {
        o.t(s.display_name.empty() ? s.description : s.display_name);
        o.bl(s.flags);
    }
}

template <typename Style>
void view_label(Out& o, const Style& s) {
    o.h(5, s.view_label_text_style);
    o.cmc(s.view_label_text_color);
    o.bd(s.view_label_text_height);
    o.bl(s.view_label_attachment);
    o.bd(s.view_label_offset);
    o.bl(s.view_label_alignment);
    o.t(s.view_label_pattern);
}

void line(Out& o, Handle line_type, std::int32_t weight, const Color& color) {
    o.h(5, line_type);
    o.bl(weight);
    o.cmc(color);
}

// What both documentation view styles start with.
template <typename Style>
void view_style_head(Out& o, const Style& s) {
    view_style_base(o, s.base);
    // The style's own class version, a second one after the version that view_style_base took from
    // s.base; both are needed.
    o.bs(s.class_version);
    o.bl(s.flags);
    o.h(5, s.identifier_style);
    o.cmc(s.identifier_color);
    o.bd(s.identifier_height);
}

// The excluded characters and the offset come straight after the head here, while
// section_view_style puts the characters after the arrow size and the offset near its end. The two
// bodies can't be merged beyond the shared helpers.
void detail_view_style(Out& o, const c::DetailViewStyle& s) {
    view_style_head(o, s);
    o.t(s.identifier_exclude_characters);
    o.bd(s.identifier_offset);
    o.rc(s.identifier_placement);
    o.h(5, s.arrow_symbol);
    o.cmc(s.arrow_symbol_color);
    o.bd(s.arrow_symbol_size);
    line(o, s.boundary_linetype, s.boundary_line_weight, s.boundary_line_color);
    view_label(o, s);
    line(o, s.connection_linetype, s.connection_line_weight, s.connection_line_color);
    line(o, s.border_linetype, s.border_line_weight, s.border_line_color);
    o.rc(s.model_display_mode);
}

void section_view_style(Out& o, const c::SectionViewStyle& s) {
    view_style_head(o, s);
    o.h(5, s.arrow_start_symbol);
    o.h(5, s.arrow_end_symbol);
    o.cmc(s.arrow_symbol_color);
    o.bd(s.arrow_symbol_size);
    o.t(s.identifier_exclude_characters);
    o.bd(s.arrow_symbol_extension_length);
    line(o, s.plane_linetype, s.plane_line_weight, s.plane_line_color);
    line(o, s.bend_linetype, s.bend_line_weight, s.bend_line_color);
    o.bd(s.bend_line_length);
    o.bd(s.end_line_length);
    view_label(o, s);
    o.cmc(s.hatch_color);
    o.cmc(s.hatch_background_color);
    o.t(s.hatch_pattern);
    o.bd(s.hatch_scale);
    o.bl(s.hatch_transparency);
    o.b(s.flag_a);
    o.b(s.flag_b);
    o.bl(s.identifier_position);
    o.bd(s.identifier_offset);
    o.bl(s.arrow_position);
    o.bd(s.end_line_overshoot);
    // The count tells a reader how many angles follow; with no angles the record ends at a count
    // of 0.
    o.count(s.hatch_angles.size());
    for (double a : s.hatch_angles) o.bd(a);
}

// No field depends on a flag: the shadow type, map size and softness are written even when
// has_shadows is false.
void sun(Out& o, const c::Sun& s) {
    o.bl(s.class_version);
    o.b(s.is_on);
    o.cmc(s.color);
    o.bd(s.intensity);
    o.b(s.has_shadows);
    o.bl(s.julian_day);
    o.bl(s.time_ms);
    o.b(s.daylight_saving);
    o.bl(s.shadow_type);
    o.bs(s.shadow_map_size);
    o.rc(s.shadow_softness);
}

// The payload is encoded into a buffer first because its byte count has to go ahead of the bytes
// themselves.
void vba_project(Out& o, const c::VbaProject& p) {
    const std::vector<std::uint8_t> bytes = p.payload.encode();
    o.count(bytes.size());
    o.w.merged.main().write_bytes(std::as_bytes(std::span(bytes)));
}

}  // namespace

// The VBA project is settled first and never looks at read_name. For other kinds the name the
// object was read under wins, and if it is empty or has no class number, the name derived from the
// value is tried.
std::int16_t class_object_type_code(const DwgObjectWriter& w, const object_reader::ClassObjectData& data,
                                    std::string_view read_name) {
    if (std::holds_alternative<c::VbaProject>(data)) return w.version >= DwgVersion::AC15 ? 81 : 0;
    if (!read_name.empty())
        if (const std::int16_t n = w.class_number_or(read_name, 0); n != 0) return n;
    return w.class_number_or(c::class_object_dxf_name(data), 0);
}

void write_class_object(DwgObjectWriter& w, const ObjectCommonFields& common,
                        const object_reader::ClassObjectData& data, std::string_view read_name) {
    const std::int16_t type = class_object_type_code(w, data, read_name);
    // The return comes before anything is written, so an object without a type code leaves neither
    // a partial record nor a registered handle.
    if (type == 0) return;
    // A view representation names its owner relative to its own handle.
    NonEntityOptions options;
    options.owner_relative = std::holds_alternative<c::ViewRep>(data);
    w.write_common_non_entity_data(type, common.handle, common.owner_handle, common.reactors,
                                   common.xdictionary_handle, options);
    Out o{{w}};
    // One branch at most writes a body. In the last one || stops at the first family that returns
    // true, so later families are not asked.
    if (const auto* s = std::get_if<c::Sun>(&data)) sun(o, *s);
    else if (const auto* d = std::get_if<c::DetailViewStyle>(&data)) detail_view_style(o, *d);
    else if (const auto* sv = std::get_if<c::SectionViewStyle>(&data)) section_view_style(o, *sv);
    else if (const auto* p = std::get_if<c::VbaProject>(&data)) vba_project(o, *p);
    else if (std::holds_alternative<c::CsacDocumentOptions>(data)) o.bs(kept_class_version(w, common.handle));
    else (void)(class_body::write_scene_body(o, data) || class_body::write_view_rep_body(o, data) ||
                class_body::write_catalogue_body(o, data));
    (void)w.register_object(common.handle);
}

}  // namespace plotwerk::io::dwg
