// The DWG bodies of the class-backed objects: the kinds whose fields the
// DXF groups share (class_object_fields.hpp) walked through the shared
// descriptions, and the documentation view styles, whose DWG records hold
// their fields in another order than their groups, walked here.

#include "plotwerk/io/dwg/class_object_walk.hpp"
#include "plotwerk/io/dxf/class_object_fields.hpp"

namespace plotwerk::io::dwg::class_object_walk {
namespace {

// What both documentation view styles start with.
template <typename Io, typename S>
void view_style_head(Io& io, S& s) {
    Shared shared(io);
    class_object_fields::walk(shared, s.base);
    io.bs(s.class_version);
    io.bl(s.flags);
    io.h(5, s.identifier_style);
    io.cmc(s.identifier_color);
    io.bd(s.identifier_height);
}

// The view label part both documentation view styles carry.
template <typename Io, typename S>
void view_label(Io& io, S& s) {
    io.h(5, s.view_label_text_style);
    io.cmc(s.view_label_text_color);
    io.bd(s.view_label_text_height);
    io.bl(s.view_label_attachment);
    io.bd(s.view_label_offset);
    io.bl(s.view_label_alignment);
    io.t(s.view_label_pattern);
}

template <typename Io, typename H, typename W, typename C>
void line(Io& io, H& line_type, W& weight, C& color) {
    io.h(5, line_type);
    io.bl(weight);
    io.cmc(color);
}

template <typename Io, Of<c::DetailViewStyle> S>
void walk(Io& io, S& s) {
    view_style_head(io, s);
    io.t(s.identifier_exclude_characters);
    io.bd(s.identifier_offset);
    io.rc(s.identifier_placement);
    io.h(5, s.arrow_symbol);
    io.cmc(s.arrow_symbol_color);
    io.bd(s.arrow_symbol_size);
    line(io, s.boundary_linetype, s.boundary_line_weight, s.boundary_line_color);
    view_label(io, s);
    line(io, s.connection_linetype, s.connection_line_weight, s.connection_line_color);
    line(io, s.border_linetype, s.border_line_weight, s.border_line_color);
    io.rc(s.model_display_mode);
}

template <typename Io, Of<c::SectionViewStyle> S>
void walk(Io& io, S& s) {
    view_style_head(io, s);
    io.h(5, s.arrow_start_symbol);
    io.h(5, s.arrow_end_symbol);
    io.cmc(s.arrow_symbol_color);
    io.bd(s.arrow_symbol_size);
    io.t(s.identifier_exclude_characters);
    io.bd(s.arrow_symbol_extension_length);
    line(io, s.plane_linetype, s.plane_line_weight, s.plane_line_color);
    line(io, s.bend_linetype, s.bend_line_weight, s.bend_line_color);
    io.bd(s.bend_line_length);
    io.bd(s.end_line_length);
    view_label(io, s);
    io.cmc(s.hatch_color);
    io.cmc(s.hatch_background_color);
    io.t(s.hatch_pattern);
    io.bd(s.hatch_scale);
    io.bl(s.hatch_transparency);
    io.b(s.flag_a);
    io.b(s.flag_b);
    io.bl(s.identifier_position);
    io.bd(s.identifier_offset);
    io.bl(s.arrow_position);
    io.bd(s.end_line_overshoot);
    io.list(s.hatch_angles, [&](auto& a) { io.bd(a); });
}

template <typename Io, typename V>
bool walk_kind(Io& io, V& value) {
    Shared shared(io);
    const bool walked_shared = std::visit(
        [&](auto& v) {
            if constexpr (requires { class_object_fields::walk(shared, v); }) {
                class_object_fields::walk(shared, v);
                return true;
            } else {
                return false;
            }
        },
        value);
    return walked_shared || one_of<c::DetailViewStyle, c::SectionViewStyle>(value, [&](auto& v) { walk(io, v); });
}

}  // namespace

bool walk_body(Reading& io, ClassObjectData& value) { return walk_kind(io, value); }
bool walk_body(Writing& io, const ClassObjectData& value) { return walk_kind(io, value); }

}  // namespace plotwerk::io::dwg::class_object_walk
