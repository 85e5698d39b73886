#pragma once
// The bodies of the standard DWG non-graphical objects after their common
// object data: one walk per kind over the two directions of
// record_walk.hpp, so that each field, its code and its version gate are
// stated once.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/context_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/geodata_groups.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/style_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/typed_fields.hpp"
#include "plotwerk/io/dwg/record_walk.hpp"
#include "plotwerk/short_count.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg::object_walk {

namespace objects = object_reader::objects;

// The directions and the helpers every walk uses.
using namespace record_walk;

// The entries of a dictionary: each name (cut at its first control
// character when read) and its soft-owner handle.
template <typename Io>
void dictionary_entries(Io& io, std::vector<DictionaryEntry>& entries, std::int32_t count) {
    items(io, entries, static_cast<std::size_t>(std::max(count, 0)), Until::Count, [&](DictionaryEntry& e) {
        io.t(e.name);
        if constexpr (Io::kReads) e.name = objects::clean_dict_key(std::move(e.name));
        io.h(e.handle, 2);
    });
}

// A dictionary: its entry count, then (AC1014) the hard-owner byte or
// (from AC1015 on) the cloning flag and the hard-owner byte, then the
// entries.
template <typename Io>
void walk(Io& io, objects::DictionaryData& d) {
    auto count = static_cast<std::int32_t>(d.entries.size());
    io.count(count);
    if (io.dxf == DxfVersion::AC1014) {
        io.rc(d.hard_owner);
    } else if (io.version >= DwgVersion::AC15) {
        io.bs(d.cloning_flag);
        io.rc(d.hard_owner);
    }
    dictionary_entries(io, d.entries, count);
}

template <typename Io>
void walk(Io& io, objects::DictionaryWithDefaultData& d) {
    auto count = static_cast<std::int32_t>(d.entries.size());
    io.count(count);
    io.bs(d.cloning_flag);
    io.rc(d.hard_owner);
    dictionary_entries(io, d.entries, count);
    io.h(d.default_entry, 5);
}

template <typename Io>
void walk(Io& io, objects::DictionaryVariableData& d) {
    io.rc(d.schema);
    io.t(d.value);
}

// A group: its description, the unnamed and selectable shorts and its
// entities.
template <typename Io>
void walk(Io& io, objects::GroupData& d) {
    fields(io, d.description, d.unnamed);
    std::int16_t selectable = d.selectable ? 1 : 0;
    io.bs(selectable);
    if constexpr (Io::kReads) d.selectable = selectable != 0;
    auto count = static_cast<std::int32_t>(d.entities.size());
    io.count(count);
    items(io, d.entities, static_cast<std::size_t>(std::max(count, 0)), Until::Count,
          [&](Handle& h) { io.h(h, 5); });
}

template <typename Io>
void walk(Io& io, objects::ScaleData& d) {
    fields(io, d.flags, d.name, d.paper_units, d.drawing_units, d.unit_scale);
}

// A draw-order table: the sort handles lie in the data stream, coded like
// handle references; then the block and the entity of each entry.
template <typename Io>
void walk(Io& io, objects::SortEntitiesTableData& d) {
    auto count = static_cast<std::int32_t>(d.entries.size());
    io.count(count);
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    items(io, d.entries, n, Until::Count,
          [&](objects::SortEntitiesEntryData& e) { io.main_h(e.sort_handle); });
    io.h(d.block_owner, 4);
    for (objects::SortEntitiesEntryData& e : d.entries) io.h(e.entity, 4);
}

// The plot settings that a PLOTSETTINGS object and a layout share. The
// plot view name is stored up to AC1015 only, the shade plot values and
// the plot view handle from AC1018 on, the visual style from AC1021 on.
template <typename Io>
void walk(Io& io, objects::PlotSettingsData& d) {
    fields(io, d.page_setup_name, d.printer_name, d.plot_layout_flags, d.margin_left, d.margin_bottom,
               d.margin_right, d.margin_top, d.paper_width, d.paper_height, d.paper_size);
    io.bd2(d.plot_origin);
    shorts(io, d.paper_units, d.plot_rotation, d.plot_type);
    io.bd2(d.window_lower);
    io.bd2(d.window_upper);
    if (io.version == DwgVersion::AC12 || io.version == DwgVersion::AC15) io.t(d.plot_view_name);
    fields(io, d.real_world_units, d.drawing_units, d.style_sheet, d.scale_type, d.scale_factor);
    io.bd2(d.paper_image_origin);
    if (io.version >= DwgVersion::AC18) {
        shorts(io, d.shade_plot_mode, d.shade_plot_resolution_level, d.shade_plot_custom_dpi);
        io.h(d.plot_view, 5);
        if (io.version >= DwgVersion::AC21) io.h(d.visual_style, 4);
    }
}

// A layout after its plot settings; from AC1018 on it counts and lists its
// viewports.
template <typename Io>
void layout_fields(Io& io, objects::LayoutData& d) {
    fields(io, d.name, d.tab_order, d.layout_flags, d.ucs_origin, d.limits_lower, d.limits_upper,
               d.insertion_base, d.ucs_x_axis, d.ucs_y_axis, d.elevation, d.ortho_view_type, d.extents_lower,
               d.extents_upper);
    if (io.version >= DwgVersion::AC18) io.count(d.viewport_count);
    handles(io, 4, d.block_record, d.last_active_viewport);
    handles(io, 5, d.base_ucs, d.named_ucs);
    items(io, d.viewports, static_cast<std::size_t>(std::max(d.viewport_count, 0)), Until::Count,
          [&](Handle& h) { io.h(h, 4); });
}

template <typename Io>
void walk(Io& io, objects::LayoutData& d) {
    walk(io, d.plot_settings);
    layout_fields(io, d);
}

template <typename Io>
void walk(Io& io, objects::ImageDefinitionData& d) {
    fields(io, d.class_version, d.size_in_pixels, d.file_path, d.loaded);
    io.rc(d.resolution_units);
    io.rd2(d.pixel_size);
}

template <typename Io>
void walk(Io& io, objects::RasterVariablesData& d) {
    fields(io, d.class_version, d.image_outline_display, d.display_quality, d.units);
}

template <typename Io>
void walk(Io& io, objects::UnderlayDefinitionData& d) {
    texts(io, d.file_name, d.item_name);
}

// A clip boundary: its points (a bit short count), normal and origin, the
// display switch, each clip plane's switch and distance, and three rows of
// each of its two 4 x 4 transforms.
template <typename Io>
void walk(Io& io, objects::SpatialFilterData& d) {
    auto count = static_cast<std::int16_t>(d.boundary.size());
    io.bs(count);
    items(io, d.boundary, io.checked(count), Until::Count, [&](std::array<double, 2>& p) { io.rd2(p); });
    fields(io, d.extrusion, d.clip_origin);
    std::int16_t display = d.display_boundary ? 1 : 0;
    io.bs(display);
    if constexpr (Io::kReads) d.display_boundary = display != 0;
    for (std::optional<double>* clip : {&d.front_clip, &d.back_clip}) {
        std::int16_t on = clip->has_value() ? 1 : 0;
        io.bs(on);
        if (on != 0) io.bd(*clip);
    }
    for (double& v : d.inverse_block_transform) io.bd(v);
    for (double& v : d.clip_transform) io.bd(v);
}

// A multiline style; each element names its line type by a bit short
// index before AC1032 and by a handle from then on.
template <typename Io>
void walk(Io& io, objects::MLineStyleData& d) {
    fields(io, d.name, d.description, d.flags);
    io.cmc(d.fill_color);
    doubles(io, d.start_angle, d.end_angle);
    auto count = static_cast<std::uint8_t>(d.elements.size());
    io.rc(count);
    items(io, d.elements, count, Until::MainFailure, [&](objects::MLineStyleElementData& e) {
        io.bd(e.offset);
        io.cmc(e.color);
        if (io.dxf >= DxfVersion::AC1032) {
            Handle h(static_cast<std::uint64_t>(e.line_type));
            io.h(h, 5);
            e.line_type = static_cast<std::int64_t>(h.value);
        } else {
            auto index = static_cast<std::int16_t>(e.line_type);
            io.bs(index);
            e.line_type = index;
        }
    });
}

// A multileader style; from AC1024 on a leading version short (2) and the
// attachment direction and the bottom and top attachments, from AC1027 on
// the text-extended-to-leader-end switch.
template <typename Io>
void walk(Io& io, objects::MultiLeaderStyleData& d) {
    const bool later = io.version >= DwgVersion::AC24;
    std::int16_t style_version = 2;
    if (later) io.bs(style_version);
    fields(io, d.content_type, d.draw_multileader_order, d.draw_leader_order, d.max_leader_points,
               d.first_segment_angle, d.second_segment_angle, d.leader_type);
    io.cmc(d.leader_line_color);
    io.h(d.leader_line_type, 5);
    fields(io, d.leader_line_weight, d.landing_enabled, d.landing_gap, d.dogleg_enabled, d.dogleg_length,
               d.description);
    io.h(d.arrow_head_block, 5);
    fields(io, d.arrow_head_size, d.default_text);
    io.h(d.text_style, 5);
    shorts(io, d.left_attachment, d.right_attachment, d.text_angle_type, d.text_alignment);
    io.cmc(d.text_color);
    fields(io, d.text_height, d.text_frame, d.text_always_left, d.align_space);
    io.h(d.block, 5);
    io.cmc(d.block_color);
    for (double& v : d.block_scale) io.bd(v);
    fields(io, d.block_scale_enabled, d.block_rotation, d.block_rotation_enabled, d.block_connection,
               d.scale_factor, d.property_changed, d.annotative, d.break_size);
    if (later) shorts(io, d.attachment_direction, d.bottom_attachment, d.top_attachment);
    if (io.dxf >= DxfVersion::AC1027) io.b(d.text_extended_to_leader_end);
}

// A field: its evaluator and code, the counts of its child fields and
// objects, (before AC1021) its format, its flags and error, its value
// (`cell` reads or writes a cell value in the direction's way), its value
// text, its child values, then the handles the counts announced.
template <typename Io, typename Cell>
void walk(Io& io, object_reader::FieldData& f, Cell&& cell) {
    texts(io, f.evaluator_id, f.field_code);
    auto children = support::saturating_cast<std::int32_t>(f.child_fields.size());
    auto objects = support::saturating_cast<std::int32_t>(f.objects.size());
    io.count(children);
    io.count(objects);
    if (io.version < DwgVersion::AC21) io.t(f.format);
    for (std::int32_t* v : {&f.evaluation_option_flags, &f.filing_option_flags, &f.field_state_flags,
                            &f.evaluation_status_flags, &f.evaluation_error_code})
        io.bl(*v);
    io.t(f.evaluation_error_message);
    cell(f.value);
    fields(io, f.value_string, f.value_string_length);
    counted(io, f.child_values, [&](object_reader::FieldChildValue& v) {
        io.t(v.key);
        cell(v.value);
    });
    items(io, f.child_fields, static_cast<std::size_t>(std::max(children, 0)), Until::AnyFailure,
          [&](Handle& h) { io.h(h, 3); });
    items(io, f.objects, static_cast<std::size_t>(std::max(objects, 0)), Until::AnyFailure,
          [&](Handle& h) { io.h(h, 5); });
}

template <typename Io>
void walk(Io& io, object_reader::FieldListData& l) {
    auto n = support::saturating_cast<std::int32_t>(l.fields.size());
    io.count(n);
    io.b(l.flag);
    items(io, l.fields, static_cast<std::size_t>(std::max(n, 0)), Until::AnyFailure,
          [&](Handle& h) { io.h(h, 4); });
}

// A list of which the reader keeps at most `keep` entries: the rest are
// read and dropped, so that the fields after the list stay in place.
template <typename Io, typename T, typename F>
void capped(Io& io, std::vector<T>& list, std::size_t keep, F&& item) {
    if constexpr (Io::kReads) {
        std::int32_t n = 0;
        io.count(n);
        list.clear();
        for (std::int32_t i = 0; i < n && !io.stops(Until::AnyFailure); ++i) {
            T x;
            item(x);
            if (list.size() < keep) list.push_back(std::move(x));
        }
    } else {
        counted(io, list, item);
    }
}

// The values after the unit settings of a later geographic-data layout,
// and after the mesh of the first.
template <typename Io>
void geodata_scale(Io& io, object_reader::GeoDataData& g) {
    fields(io, g.scale_estimation_method, g.user_scale_factor, g.sea_level_correction, g.sea_level_elevation,
               g.coordinate_projection_radius);
}

// The first layout's unit settings: one unit and one unit scale for both
// axes, and north as an angle from the y axis.
template <typename Io>
void geodata_first_units(Io& io, object_reader::GeoDataData& g) {
    fields(io, g.reference_point, g.horizontal_units, g.design_point, g.third_point, g.up_direction);
    double north = object_reader::objects::geodata_north_angle(g.north_direction);
    fields(io, north, g.scale_vector, g.coordinate_system_definition, g.geo_rss_tag, g.horizontal_unit_scale,
               g.first_extra_text, g.second_extra_text);
    if constexpr (Io::kReads) {
        g.vertical_units = g.horizontal_units;
        g.north_direction = object_reader::objects::geodata_north_direction(north);
        g.vertical_unit_scale = g.horizontal_unit_scale;
    }
}

// Geographic data, in the layout of the object's own version (1 or
// later), not the file's; at most 50000 mesh points and faces are kept.
template <typename Io>
void walk(Io& io, object_reader::GeoDataData& g) {
    constexpr std::size_t kKept = 50000;
    io.bl(g.object_version);
    io.h(g.host_block, 4);
    io.bs(g.coordinate_type);
    const bool first_version = g.object_version == 1;
    if (first_version) {
        geodata_first_units(io, g);
    } else {
        fields(io, g.design_point, g.reference_point, g.horizontal_unit_scale, g.horizontal_units,
                   g.vertical_unit_scale, g.vertical_units, g.up_direction, g.north_direction);
        geodata_scale(io, g);
        texts(io, g.coordinate_system_definition, g.geo_rss_tag);
    }
    texts(io, g.observation_from_tag, g.observation_to_tag, g.observation_coverage_tag);
    capped(io, g.mesh_points, kKept, [&](object_reader::GeoDataMeshPoint& p) {
        fields(io, p.source, p.destination);
    });
    capped(io, g.mesh_faces, kKept, [&](object_reader::GeoDataMeshFace& f) {
        fields(io, f.first, f.second, f.third);
    });
    if (first_version) {
        fields(io, g.trailing_flags[0], g.trailing_flags[1], g.trailing_points[0], g.trailing_points[1],
                   g.trailing_longs[0], g.trailing_longs[1], g.trailing_flags[2], g.trailing_points[2],
                   g.trailing_points[3], g.trailing_flags[3], g.trailing_reals[0], g.trailing_reals[1]);
        geodata_scale(io, g);
    }
}

// The colour of a DBCOLOR word: by layer (0xC0), by block (0xC1), an index
// (0xC3; index 0 by block), by entity (0xC8), else a true colour.
inline Color book_color_from_word(std::uint32_t word) {
    const auto low = static_cast<std::uint8_t>(word & 0xFF);
    switch (word >> 24) {
        case 0xC0:
            return Color::by_layer();
        case 0xC1:
            return Color::by_block();
        case 0xC3:
            return low == 0 ? Color::by_block() : Color::index(low);
        case 0xC8:
            return Color::by_entity();
        default:
            return Color::rgb(static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                              low);
    }
}

// A colour-book colour: before AC1018 a colour index alone; from then on
// a zero index, the colour word, a flag byte for the colour and book names
// and the names it flags.
template <typename Io>
void walk(Io& io, objects::BookColorData& d) {
    const bool indexed = io.dxf < DxfVersion::AC1018;
    auto index = static_cast<std::int16_t>(indexed ? d.color.approximate_index() : 0);
    io.bs(index);
    if (indexed) {
        if constexpr (Io::kReads) d.color = Color::from_index(index);
        return;
    }
    auto word = static_cast<std::int32_t>(DwgBitWriter::color_value(d.color));
    io.bl(word);
    auto flags = static_cast<std::uint8_t>((d.color_name.empty() ? 0 : 1) | (d.book_name.empty() ? 0 : 2));
    io.rc(flags);
    if (flags & 1) io.t(d.color_name);
    if (flags & 2) io.t(d.book_name);
    if constexpr (Io::kReads) d.color = book_color_from_word(static_cast<std::uint32_t>(word));
}

// The text context of a multiline text's annotation context: any column
// type but 0 brings the column settings (the writer writes zeros for a
// context without them), and column type 2 without automatic height one
// height per column (missing heights written as 0).
template <typename Io>
void walk(Io& io, object_reader::context_data::MTextContext& c) {
    fields(io, c.attachment, c.insertion, c.x_direction, c.rectangle_width, c.rectangle_height,
               c.extents_width, c.extents_height, c.column_type);
    if (c.column_type == 0) return;
    if constexpr (Io::kReads) c.columns.emplace();
    object_reader::context_data::MTextColumns none;
    object_reader::context_data::MTextColumns& k = c.columns ? *c.columns : none;
    fields(io, k.count, k.width, k.gutter, k.auto_height, k.flow_reversed);
    if (c.column_type != 2 || k.auto_height) return;
    const std::size_t n = io.main_checked(std::max(k.count, 0), 2);
    if constexpr (Io::kReads) {
        items(io, k.heights, n, Until::MainFailure, [&](double& h) { io.bd(h); });
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            double h = i < k.heights.size() ? k.heights[i] : 0.0;
            io.bd(h);
        }
    }
}

// The text part of a text's annotation context.
template <typename Io>
void walk(Io& io, object_reader::context_data::Text& t) {
    fields(io, t.horizontal_mode, t.rotation, t.insertion, t.alignment);
}

// How a context record is laid out beyond its kind: whether a dimension
// context carries a second point, and whether the record holds the
// file-dictionary flags (from AC1024; records without them exist too).
struct ContextLayout {
    bool second_point = false;
    bool dictionary_flag = true;
};

// The file-dictionary flag of a context, stored from AC1024 where the
// record holds it, and set otherwise.
template <typename Io>
void dictionary_flag(Io& io, bool& v, const ContextLayout& layout) {
    if (io.version >= DwgVersion::AC24 && layout.dictionary_flag) io.b(v);
    else if constexpr (Io::kReads) v = true;
}

// The multi-line text an attribute context embeds: its reactor count and
// extension-dictionary bit, its own common part and text context; its
// owner, reactors, extension dictionary and scale follow the record's
// scale in the handle stream.
template <typename Io>
void walk(Io& io, object_reader::context_data::EmbeddedMText& e, const ContextLayout& layout) {
    auto reactors = support::saturating_cast<std::int32_t>(e.reactors.size());
    io.count(reactors);
    bool no_dictionary = !e.xdictionary;
    io.b(no_dictionary);
    if (io.dxf >= DxfVersion::AC1027) io.b(e.r2013_flag);
    io.bs(e.class_version);
    dictionary_flag(io, e.r2010_flag, layout);
    io.b(e.is_default);
    walk(io, e.context);
    io.h(e.owner, 4);
    items(io, e.reactors, static_cast<std::size_t>(std::max(reactors, 0)), Until::AnyFailure,
          [&](Handle& r) { io.h(r, 4); });
    if (!no_dictionary) {
        if constexpr (Io::kReads) e.xdictionary.emplace();
        io.h(*e.xdictionary, 3);
    }
    io.h(e.scale, 5);
}

// The body of each context kind after the common part. A hatch context
// has none here: its pattern and loops follow the walk in the main data,
// read and written by the hatch's own reader and writer.
template <typename Io>
void context_body(Io&, object_reader::context_data::ScaleOnly&, const ContextLayout&) {}
template <typename Io>
void context_body(Io&, object_reader::context_data::Hatch&, const ContextLayout&) {}
template <typename Io>
void context_body(Io& io, object_reader::context_data::BlockReference& b, const ContextLayout&) {
    fields(io, b.rotation, b.insertion, b.scale);
}
template <typename Io>
void context_body(Io& io, object_reader::context_data::Text& t, const ContextLayout&) {
    walk(io, t);
}
template <typename Io>
void context_body(Io& io, object_reader::context_data::MText& t, const ContextLayout&) {
    walk(io, t.context);
}
// A dimension's second point only for the kinds that have one.
template <typename Io>
void context_body(Io& io, object_reader::context_data::Dimension& d, const ContextLayout& layout) {
    fields(io, d.text_location, d.f294, d.v140, d.f293, d.f298, d.f291, d.f70, d.f292, d.f71, d.v280, d.f295,
           d.f296, d.f297, d.first_point);
    if (layout.second_point) io.bd3(d.second_point);
    io.h(d.block, 5);
}
template <typename Io>
void context_body(Io& io, object_reader::context_data::MTextAttribute& a, const ContextLayout& layout) {
    walk(io, a.text);
    bool embedded = a.has_embedded && a.embedded;
    io.b(embedded);
    if constexpr (Io::kReads) {
        a.has_embedded = embedded;
        if (embedded) a.embedded.emplace();
    }
    if (embedded) walk(io, *a.embedded, layout);
}
template <typename Io>
void context_body(Io& io, object_reader::context_data::Leader& l, const ContextLayout&) {
    auto n = support::saturating_cast<std::int32_t>(l.points.size());
    io.count(n);
    items(io, l.points, static_cast<std::size_t>(std::max(n, 0)), Until::MainFailure, [&](Vector3& p) { io.bd3(p); });
    fields(io, l.horizontal, l.hook_line, l.block_offset, l.annotation_offset);
}
template <typename Io>
void context_body(Io& io, object_reader::context_data::Tolerance& t, const ContextLayout&) {
    fields(io, t.insertion, t.x_direction);
}

// A context record after its common object data: the class version, the
// file-dictionary flag, the default flag and the scale, then the body of
// its kind.
template <typename Io>
void walk(Io& io, object_reader::context_data::Values& v, bool second_point) {
    const ContextLayout layout{second_point, v.holds_dictionary_flag};
    io.bs(v.class_version);
    dictionary_flag(io, v.r2010_flag, layout);
    io.b(v.is_default);
    io.h(v.scale, 5);
    std::visit([&](auto& b) { context_body(io, b, layout); }, v.body);
}

// ---- material ----

template <typename Io>
void walk(Io& io, MaterialColor& c) {
    io.rc(c.method);
    io.bd(c.factor);
    if (c.method != 1) return;
    auto value = static_cast<std::int32_t>(c.value.value_or(0));
    io.bl(value);
    if constexpr (Io::kReads) c.value = static_cast<std::uint32_t>(value);
}

// Texture lists nested this deep are not followed: the reader keeps no
// value, cannot find the rest of the record and marks it as damaged; the
// writer writes an empty value in their place.
inline constexpr int kMaxTextureListDepth = 8;

template <typename Io>
void walk(Io& io, MaterialTexture& t, int depth = 0);

// The value of a generic texture: its type (0 for none, else the
// alternative's place from 1), then the value.
template <typename Io>
void texture_value(Io& io, std::optional<MaterialProceduralValue>& value, int depth) {
    auto type = static_cast<std::int16_t>(value ? value->index() + 1 : 0);
    if (type == 6 && depth >= kMaxTextureListDepth) type = 0;
    io.bs(type);
    if constexpr (Io::kReads) {
        if (type == 6 && depth >= kMaxTextureListDepth) {
            if (!io.r.has_error()) io.r.invalidate("DWG material texture lists nest deeper than 8 levels");
            return;
        }
        switch (type) {
        case 1: value = false; break;
        case 2: value = std::int16_t{0}; break;
        case 3: value = 0.0; break;
        case 4: value = Color(); break;
        case 5: value = std::string(); break;
        case 6: value = MaterialTextureList(); break;
        default: return;
        }
    }
    if (type == 0) return;
    std::visit(
        [&]<typename V>(V& v) {
            if constexpr (std::is_same_v<V, bool>) io.b(v);
            else if constexpr (std::is_same_v<V, std::int16_t>) io.bs(v);
            else if constexpr (std::is_same_v<V, double>) io.bd(v);
            else if constexpr (std::is_same_v<V, Color>) io.cmc(v);
            else if constexpr (std::is_same_v<V, std::string>) io.t(v);
            else {
                auto n = static_cast<std::int16_t>(bs_list_size(v.entries.size()));
                if constexpr (!Io::kReads)
                    io.w.note_list_cut("textures of a material", v.entries.size(), static_cast<std::size_t>(n));
                io.bs(n);
                items(io, v.entries, io.checked(n), Until::AnyFailure, [&](MaterialNamedTexture& e) {
                    io.t(e.name);
                    walk(io, e.texture, depth + 1);
                });
                bool flag = v.flag != 0;
                io.b(flag);
                if constexpr (Io::kReads) v.flag = flag ? 1 : 0;
            }
        },
        *value);
}

// A procedural texture: wood and marble with their two colours, a generic
// one with its value; other kinds carry nothing more.
template <typename Io>
void walk(Io& io, MaterialTexture& t, int depth) {
    io.bs(t.kind);
    if (t.kind == 0 || t.kind == 1) {
        walk(io, t.first);
        walk(io, t.second);
    } else if (t.kind == 2) {
        texture_value(io, t.value, depth);
    }
}

// A map from a file keeps its name, a procedural one its texture (the
// writer writes the plain texture for a map without one).
template <typename Io>
void walk(Io& io, MaterialMap& map) {
    io.bd(map.blend_factor);
    raw_bytes(io, map.projection, map.tiling, map.auto_transform);
    for (double& v : map.transform) io.bd(v);
    io.rc(map.source);
    if (map.source == 1) {
        io.t(map.file_name);
    } else if (map.source == 2) {
        if (!map.texture) map.texture.emplace();
        walk(io, *map.texture);
    }
}

template <typename Io>
void walk(Io& io, Material& x) {
    texts(io, x.name, x.description);
    walk(io, x.ambient);
    walk(io, x.diffuse);
    walk(io, x.diffuse_map);
    walk(io, x.specular);
    walk(io, x.specular_map);
    io.bd(x.gloss);
    walk(io, x.reflection_map);
    io.bd(x.opacity);
    walk(io, x.opacity_map);
    walk(io, x.bump_map);
    io.bd(x.refraction_index);
    walk(io, x.refraction_map);
    if (io.version < DwgVersion::AC21) return;
    fields(io, x.translucence, x.self_illumination, x.reflectivity, x.illumination_model, x.channel_flags,
               x.mode);
}

// ---- cell styles of table styles and cell style maps ----

// A cell style: its type, then (when its data flags are set) its
// overrides, merge flags, background, content layout and format (data and
// unit type, format, rotation, block scale, alignment, colour, text style
// and height), the margins when their flag is set and the borders; then
// its id, class and name. A reader keeps six borders and reads the rest
// so that the fields after them stay in place.
template <typename Io>
void walk(Io& io, objects::CellStyleRecord& s) {
    fields(io, s.style_type, s.data_flags);
    if (s.data_flags != 0) {
        fields(io, s.property_overrides, s.merge_flags);
        io.true_color(s.background);
        fields(io, s.content_layout, s.format_overrides, s.format_flags, s.data_type, s.unit_type, s.format,
               s.rotation, s.block_scale, s.alignment);
        io.true_color(s.content_color);
        io.h(s.text_style, 5);
        fields(io, s.text_height, s.margin_flags);
        if (s.margin_flags != 0)
            for (double& v : s.margins) io.bd(v);
        std::int32_t count = support::saturating_cast<std::int32_t>(s.borders.size());
        io.count(count);
        for (std::int32_t i = 0; io.more(i, count); ++i) {
            objects::CellStyleBorderRecord kept;
            objects::CellStyleBorderRecord& b = Io::kReads ? kept : s.borders[static_cast<std::size_t>(i)];
            io.bl(b.edge_flags);
            if (b.edge_flags != 0) {
                fields(io, b.overrides, b.type);
                io.true_color(b.color);
                io.bl(b.line_weight);
                io.h(b.line_type, 5);
                fields(io, b.visibility, b.spacing);
            }
            if (Io::kReads && s.borders.size() < 6) s.borders.push_back(b);
        }
    }
    fields(io, s.id, s.class_id, s.name);
}

// ---- visual style ----

// A legacy visual style entry in the field type of its place: numbers
// convert (reals truncated toward zero, saturating), colours and texts
// give zero.
inline double visual_style_real(const VisualStylePropertyValue& v) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (const auto* s = std::get_if<std::int16_t>(&v)) return *s;
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    return 0.0;
}

inline std::int32_t visual_style_integer(const VisualStylePropertyValue& v) {
    if (const auto* d = std::get_if<double>(&v)) return support::saturating_cast<std::int32_t>(std::trunc(*d));
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (const auto* s = std::get_if<std::int16_t>(&v)) return *s;
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
}

// One entry in the field type of its place: D real, C colour (ByLayer for
// anything but a colour), L (I in the later layout) 32-bit, S 16-bit, R a
// byte (kept as a 32-bit integer), T a text (empty for anything but a
// text), B a bit (set for a non-zero number).
template <typename Io>
void visual_style_entry(Io& io, char kind, VisualStylePropertyValue& value) {
    auto as = [&]<typename T>(T v, auto&& code) {
        code(v);
        value = v;
    };
    switch (kind) {
    case 'D': return as(visual_style_real(value), [&](double& v) { io.bd(v); });
    case 'C': {
        const Color* c = std::get_if<Color>(&value);
        return as(c ? *c : Color::by_layer(), [&](Color& v) { io.cmc(v); });
    }
    case 'I':
    case 'L': return as(visual_style_integer(value), [&](std::int32_t& v) { io.bl(v); });
    case 'S': return as(static_cast<std::int16_t>(visual_style_integer(value)), [&](std::int16_t& v) { io.bs(v); });
    case 'T': {
        const std::string* t = std::get_if<std::string>(&value);
        return as(t ? *t : std::string(), [&](std::string& v) { io.t(v); });
    }
    case 'R': {
        auto byte = static_cast<std::uint8_t>(visual_style_integer(value));
        io.rc(byte);
        value = std::int32_t{byte};
        return;
    }
    default: {
        const bool text_or_colour = std::holds_alternative<Color>(value) || std::holds_alternative<std::string>(value);
        return as(!text_or_colour && visual_style_real(value) != 0.0, [&](bool& v) { io.b(v); });
    }
    }
}

// The legacy visual style after its type: the face settings, the 24
// entries (the face modifiers and edge style after the third; the last
// only in AC1021 files, 0 otherwise) and the internal flag. The writer
// writes the entries it is given.
template <typename Io>
void legacy_visual_style(Io& io, VisualStyle& s, std::vector<VisualStyleProperty>& entries) {
    for (std::int16_t* v : {&s.face_lighting_model, &s.face_lighting_quality, &s.face_color_mode}) {
        std::int32_t wide = *v;
        io.bl(wide);
        *v = static_cast<std::int16_t>(wide);
    }
    constexpr std::string_view kinds = "DDCCCLDLCDSSLCSRSBSSLLLD";
    const std::size_t n = Io::kReads ? kinds.size() : std::min(entries.size(), kinds.size());
    if constexpr (Io::kReads) entries.reserve(entries.size() + n);  // every style keeps its list
    for (std::size_t i = 0; i < n; ++i) {
        VisualStyleProperty& e = Io::kReads ? entries.emplace_back(VisualStyleProperty{{}, 1}) : entries[i];
        if (i + 1 < kinds.size() || io.version == DwgVersion::AC21) visual_style_entry(io, kinds[i], e.value);
        else e.value = 0.0;
        if (i == 2) fields(io, s.face_modifiers, s.edge_style_model, s.edge_style);
    }
    io.b(s.internal_use);
}

// A visual style from AC1024 on after its type: its flags and internal
// flag, then the properties, each a value in the type of its place and its
// operation: 28 of them, and 30 more from AC1027. The writer writes the
// entries it is given.
template <typename Io>
void visual_style(Io& io, VisualStyle& s, std::vector<VisualStyleProperty>& entries) {
    io.bs(s.flags);
    io.b(s.internal_use);
    constexpr std::string_view kCore = "IIIIDDCIICCIIDICDIIICIIIBIDI";
    constexpr std::string_view kExtended = "BBBBBBBBBIDDICIICBIIIBICDITBDD";
    const std::string kinds = std::string(kCore) + std::string(io.dxf >= DxfVersion::AC1027 ? kExtended : "");
    const std::size_t n = Io::kReads ? kinds.size() : std::min(entries.size(), kinds.size());
    if constexpr (Io::kReads) entries.reserve(entries.size() + n);  // every style keeps its list
    for (std::size_t i = 0; i < n; ++i) {
        VisualStyleProperty& e = Io::kReads ? entries.emplace_back(VisualStyleProperty{{}, 1}) : entries[i];
        visual_style_entry(io, kinds[i], e.value);
        io.bs(e.operation);
    }
}

// Writes a record body by its walk.
template <typename D>
void write_body(DwgMergedWriter& w, DwgVersion version, DxfVersion dxf, D& d) {
    Writing io{w, version, dxf};
    walk(io, d);
}

}  // namespace plotwerk::io::dwg::object_walk
