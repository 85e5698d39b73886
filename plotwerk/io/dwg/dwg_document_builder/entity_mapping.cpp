// Pass 2, the annotation and geometry kinds whose records carry more than
// plain geometry: dimensions, leaders, tolerances, viewports, multilines,
// hatches, images, wipeouts, underlays, OLE2 frames and the modeler
// entities (regions, 3D solids, bodies). Each decoded
// record becomes its entity with the constructor's defaults, values that a
// file may hold out of range clamped to their fallbacks, names looked up
// from pass 1's maps, and the handles the builder reads itself.

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/hatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/leader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/references.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/viewports.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace ent = object_reader::entities;
namespace tc = type_code;
using support::saturating_cast;

using entity_kinds::vec;
Vector2 vec2(const std::array<double, 2>& p) { return {p[0], p[1]}; }
// Turns the null handle, which a record uses for no reference, into an empty optional.
std::optional<Handle> optional_handle(Handle h) {
    if (h.is_null()) return std::nullopt;
    return h;
}

// The style and block names come from the maps that pass 1 filled, so those must be complete
// before any dimension is mapped.
void map_dimension_common(DimensionBase& b, const ent::CommonDimensionData& d, const HandleMaps& names) {
    entity_kinds::dimension_pairs(b, d, entity_kinds::ToModel{});
    b.text_middle_point = {d.text_midpoint[0], d.text_midpoint[1], d.elevation};
    b.flag_byte = d.flags;
    // The bit is inverted: flags of 0 mean the user placed the text, and flags of 1 mean the user
    // did not. The whole value is also kept in flag_byte.
    b.user_positioned_text = (d.flags & 1) == 0;
    b.text_override = d.user_text;
    // Only 1 to 9 are accepted, so 0 or 12 becomes 5. The range is tested before the cast, since
    // narrowing first could turn 257 into a valid-looking 1.
    b.attachment_point = d.attachment_point >= 1 && d.attachment_point <= 9
                             ? static_cast<std::uint8_t>(d.attachment_point)
                             : 5;
    b.line_spacing_style = saturating_cast<std::uint8_t>(d.line_spacing_style);
    b.style_name = names.dimstyle_name(d.dimension_style);
    // A dimension without a block names none (not the name an unknown
    // block reference gets), so that writing it again names none either.
    if (!d.block.is_null()) b.block_name = names.block_name(d.block);
}

// The base of a kind: its common part, the shared dimension data and the
// definition point.
template <typename K>
Dimension finish_dimension(K k, const ent::CommonDimensionData& d, Vector3 definition, EntityCommon common,
                           const HandleMaps& names) {
    // The definition point is written last, so it stands over whatever the shared mapping left
    // there. The kind is moved into the Dimension at the end, and later changes must go through
    // the returned value.
    k.base.common = std::move(common);
    map_dimension_common(k.base, d, names);
    k.base.definition_point = definition;
    return Dimension(std::move(k));
}

// A kind whose own fields the model and the record hold alike.
template <typename K, typename D>
Dimension paired_dimension(K k, const D& d, Vector3 definition, EntityCommon common, const HandleMaps& names) {
    entity_kinds::dimension_kind_pairs(k, d, entity_kinds::ToModel{});
    return finish_dimension(std::move(k), d.common, definition, std::move(common), names);
}

// For a type that is no dimension this returns nothing, without having read from r or moved from
// common. process_mapped_entity relies on that: it tries this function first and then hands the
// same reader and common data to its own switch.
std::optional<Dimension> map_dimension(std::int16_t type, DwgMergedReader& r, DwgVersion dwg, EntityCommon& common,
                                       const HandleMaps& names) {
    switch (type) {
    case tc::kDimensionOrdinate: {
        const auto d = ent::read_dimension_ordinate(r, dwg);
        DimensionOrdinate k = DimensionOrdinate::make(vec(d.point13), vec(d.point14), d.x_type);
        // Point 10 serves twice here, as the origin of the ordinate and as the definition point.
        // The measurement is refreshed at the end, because make ran before the origin was set. By
        // then k has been moved from, so the refresh works on the kind held inside the result.
        k.origin = vec(d.point10);
        Dimension out = finish_dimension(std::move(k), d.common, vec(d.point10), std::move(common), names);
        std::get<DimensionOrdinate>(out.kind).refresh_measurement();
        return out;
    }
    case tc::kDimensionLinear: {
        const auto d = ent::read_dimension_linear(r, dwg);
        // The two extension points go through make, the remaining fields of the kind through the
        // pair mapping, and point 10 becomes the definition point. The aligned case below works
        // the same way.
        return paired_dimension(DimensionLinear::make(vec(d.point13), vec(d.point14)), d, vec(d.point10),
                                std::move(common), names);
    }
    case tc::kDimensionAligned: {
        const auto d = ent::read_dimension_aligned(r, dwg);
        return paired_dimension(DimensionAligned::make(vec(d.point13), vec(d.point14)), d, vec(d.point10),
                                std::move(common), names);
    }
    case tc::kDimensionAngular3Pt: {
        const auto d = ent::read_dimension_angular_3pt(r, dwg);
        return paired_dimension(DimensionAngular3Pt{}, d, vec(d.point10), std::move(common), names);
    }
    case tc::kDimensionAngular2Ln: {
        const auto d = ent::read_dimension_angular_2ln(r, dwg);
        return paired_dimension(DimensionAngular2Ln{}, d, vec(d.point10), std::move(common), names);
    }
    case tc::kDimensionRadius:
    case tc::kDimensionDiameter: {
        // The decoder keeps the point read first as its second point. A
        // radius record holds the centre then the chord point, a diameter
        // record the far chord point then the chord point.
        const auto d = ent::read_dimension_radius(r, dwg);
        // The names cross over: second_point was read first and first_point second. For both kinds
        // the point read second, on the chord, becomes the definition point. Swapping the two
        // would put a radius's centre where its chord point belongs.
        const Vector3 read_first = vec(d.second_point), read_second = vec(d.first_point);
        if (type == tc::kDimensionRadius) {
            DimensionRadius k = DimensionRadius::make(read_first, read_second);
            k.leader_length = d.leader_length;
            return finish_dimension(std::move(k), d.common, read_second, std::move(common), names);
        }
        DimensionDiameter k = DimensionDiameter::make(read_first, read_second);
        k.leader_length = d.leader_length;
        return finish_dimension(std::move(k), d.common, read_second, std::move(common), names);
    }
    case tc::kLargeRadialDimension: {
        const auto d = ent::read_dimension_large_radial(r, dwg);
        // This kind takes first_point as its definition point, where most of its neighbours take
        // point 10.
        return paired_dimension(DimensionLargeRadial{}, d, vec(d.first_point), std::move(common), names);
    }
    case tc::kArcDimension: {
        const auto d = ent::read_dimension_arc(r, dwg);
        return paired_dimension(DimensionArc{}, d, vec(d.point10), std::move(common), names);
    }
    default: return std::nullopt;
    }
}

Leader map_leader(const ent::LeaderData& d, DwgVersion dwg, DxfVersion dxf, EntityCommon common,
                  const HandleMaps& names) {
    Leader l = Leader::make();
    l.common = std::move(common);
    l.dimension_style = names.dimstyle_name(d.dimension_style);
    // A value outside 0 to 3 falls back to 0, so 7 is stored as 0 and not cut to fit. The path
    // type likewise keeps only 1 and turns anything else into 0.
    l.creation_type = d.annotation_type >= 0 && d.annotation_type <= 3 ? static_cast<std::uint8_t>(d.annotation_type) : 0;
    l.path_type = d.path_type == 1 ? 1 : 0;
    for (const DwgPoint3& p : d.vertices) l.vertices.push_back(vec(p));
    entity_kinds::leader_pairs(l, d, entity_kinds::ToModel{});
    l.plane_origin = vec(d.origin);
    l.end_point_projection = vec(d.end_point_projection);
    // The end point projection is the offset of the last vertex from the
    // annotation (DXF 213), as the writer stores it.
    l.annotation_offset = l.end_point_projection;
    // The box size is taken over only for drawings older than AC1024. From that version on, the
    // two text fields keep what the steps above gave them.
    if (dxf < DxfVersion::AC1024) {
        l.text_height = d.box_height;
        l.text_width = d.box_width;
    }
    l.annotation_handle = d.annotation;
    // The value is kept whole, although AC12 also packs the hook line flag into it: 9 has bit 8
    // set and gives a hook line of 1, while 7 gives 0. In other versions the flag is worked out
    // from the leader itself, so this has to stay after the vertices and the other fields are
    // filled.
    l.dwg_short1 = d.arrowhead_type;
    if (dwg == DwgVersion::AC12)
        l.hookline = (d.arrowhead_type & 8) != 0 ? 1 : 0;
    else
        l.hookline = l.derived_hookline_enabled() ? 1 : 0;
    return l;
}

Tolerance map_tolerance(const ent::ToleranceData& d, EntityCommon common) {
    Tolerance t = Tolerance::make();
    t.common = std::move(common);
    entity_kinds::tolerance_pairs(t, d, entity_kinds::ToModel{});
    // Named later from the dimension style record its handle names.
    t.dimension_style_handle = d.dimension_style;
    // Emptied after the defaults and the pair mapping, so that no name set by them can be taken
    // for the one the handle leads to.
    t.dimension_style.clear();
    return t;
}

MLine map_mline(const ent::MLineData& d, EntityCommon common) {
    MLine m = MLine::make();
    m.common = std::move(common);
    entity_kinds::mline_pairs(m, d, entity_kinds::ToModel{});
    // Only 0 and 2 are kept as they are, and any other value counts as 1. The flags keep their low
    // four bits, so 0x13 is stored as 3.
    m.justification = d.justification == 0 || d.justification == 2 ? d.justification : 1;
    m.flags = static_cast<std::uint16_t>(d.open_closed & 0xF);
    m.element_count = d.lines_per_vertex;
    m.style_handle = optional_handle(d.style);
    for (const ent::MLineVertexData& v : d.vertices) {
        MLineVertex out;
        entity_kinds::mline_vertex_pairs(out, v, entity_kinds::ToModel{});
        // Each segment is split over two parallel lists, so index i in the segment parameters and
        // index i in the fill parameters belong to the same line of the multiline. Both must
        // always grow together, with an empty entry where a segment has none.
        for (const ent::MLineSegment& s : v.segments) {
            out.segment_parameters.push_back(s.parameters);
            out.fill_parameters.push_back(s.area_fill_parameters);
        }
        m.vertices.push_back(std::move(out));
    }
    return m;
}

// Reads a handle list of the record; zero handles are left out. The list
// ends at the first handle that does not read.
void read_nonzero_handles(DwgMergedReader& r, std::int64_t count, std::vector<Handle>& out) {
    // The count is of handles read, not of handles kept: a count of 3 over 5, 0, 7 appends 5 and
    // 7. A zero or negative count reads nothing. The error test comes before the push, so a handle
    // that failed to read is not stored, and an inflated count ends where the data does.
    for (std::int64_t i = 0; i < count; ++i) {
        const Handle h(r.read_handle());
        if (r.has_error()) return;
        if (!h.is_null()) out.push_back(h);
    }
}

// The handle is read from the stream even when it is null, which keeps the next read in place. A
// null one leaves the field with the value it had.
void set_nonzero(Handle& field, DwgMergedReader& r) {
    if (const Handle h(r.read_handle()); !h.is_null()) field = h;
}

// Needs the viewport data already decoded from the same reader, since the handles are taken from
// where that decoding left the handle stream. Each read below depends on those before it, and a
// read added, dropped or moved shifts every later handle into the wrong field.
Viewport map_viewport(const ent::ViewportData& d, DwgVersion dwg, DwgMergedReader& r, EntityCommon common) {
    Viewport v = Viewport::make();
    v.common = std::move(common);
    entity_kinds::viewport_pairs(v, d, entity_kinds::ToModel{});
    // A render mode above 6 falls back to 0.
    v.render_mode = d.render_mode <= 6 ? d.render_mode : 0;
    const auto status = static_cast<std::uint32_t>(d.status_flags);
    v.status_flags = ViewportStatusFlags::from_bits(status);
    // Bits 18 to 21 of the status become the four grid flags, in that order. A status of 0x40000
    // sets only the first.
    for (int i = 0; i < 4; ++i) v.grid_flags[i] = (status >> (18 + i)) & 1;
    // Fields that came in with a later version are copied only from that version on. For older
    // drawings the viewport keeps its defaults.
    if (dwg >= DwgVersion::AC18) v.shade_plot_mode = d.shade_plot_mode;
    if (dwg >= DwgVersion::AC21) {
        v.grid_major = d.grid_major;
        v.default_lighting_on = d.use_default_lights;
        v.default_lighting_type = d.default_lighting_type;
        v.brightness = d.brightness;
        v.contrast = d.contrast;
        v.ambient_color = d.ambient_color;
    }
    // The handles, in record order.
    read_nonzero_handles(r, std::max<std::int32_t>(d.frozen_layer_count, 0), v.frozen_layers);
    // Up to AC12 a single handle follows the frozen layers. It is read and dropped, and none of
    // the handles below exist in such a record.
    if (dwg <= DwgVersion::AC12) {
        (void)r.read_handle();
        return v;
    }
    set_nonzero(v.clip_boundary_handle, r);
    // AC15 has one more handle at this place, which the viewport does not keep. Without this read,
    // the named UCS would receive it and the base UCS would receive the named one.
    if (dwg == DwgVersion::AC15) (void)r.read_handle();
    set_nonzero(v.named_ucs_handle, r);
    set_nonzero(v.base_ucs_handle, r);
    if (dwg >= DwgVersion::AC21) {
        set_nonzero(v.background_handle, r);
        set_nonzero(v.visual_style_handle, r);
        set_nonzero(v.shade_plot_handle, r);
        set_nonzero(v.sun_handle, r);
    }
    return v;
}

// The decoded data holds only the number of boundary handles of each path, and the handles
// themselves are read here. The reader must therefore stand where decoding the hatch left it.
Hatch map_hatch(const ent::HatchData& d, DwgMergedReader& r, EntityCommon common) {
    Hatch h = Hatch::make();
    h.common = std::move(common);
    entity_kinds::hatch_pairs(h, d, entity_kinds::ToModel{});
    for (const ent::HatchPatternLine& l : d.pattern_lines)
        h.pattern.lines.push_back({l.angle, vec2(l.base_point), vec2(l.offset), l.dash_lengths});
    for (const ent::HatchGradientColor& c : d.gradient_colors) h.gradient_colors.push_back({c.value, c.color});
    for (const auto& s : d.seed_points) h.seed_points.push_back(vec2(s));
    for (const ent::HatchBoundaryPath& p : d.paths) h.boundary_paths.push_back(ent::boundary_path_from_dwg(p));
    for (const ent::HatchBoundaryPath& p : d.extra_loops) h.secondary_loops.push_back(ent::boundary_path_from_dwg(p));
    // These two values are taken over for a multi-polygon only, and a plain hatch keeps the
    // defaults.
    if (d.is_mpolygon) {
        h.offset_vector = vec2(d.x_direction);
        h.fill_color = d.fill_color;
    }
    // The two fallbacks differ: an unknown hatch style becomes 0, while an unknown pattern type
    // becomes 1. A value of 5 in both fields thus gives style 0 and type 1.
    h.hatch_style = d.hatch_style == 1 || d.hatch_style == 2 ? static_cast<std::uint8_t>(d.hatch_style) : 0;
    h.pattern_type = d.pattern_type == 0 || d.pattern_type == 2 ? static_cast<std::uint8_t>(d.pattern_type) : 1;
    // The boundary objects of each path, in path order.
    const std::size_t paths = std::min(h.boundary_paths.size(), d.paths.size());
    // The paths were appended in the record's order, so index i is the same path in both lists.
    // The handles have no separators, and only each path's own count tells where its handles end
    // and those of the next path begin.
    for (std::size_t i = 0; i < paths; ++i)
        read_nonzero_handles(r, d.paths[i].boundary_handle_count, h.boundary_paths[i].boundary_handles);
    return h;
}

// Shared by images and wipeouts, which differ only in how they are made.
void map_image_fields(ImageFields& f, const ent::RasterImageData& d) {
    entity_kinds::image_pairs(f, d, entity_kinds::ToModel{});
    f.clip_inverted = d.clip_mode;
    // Cleared first, so that the list holds only the vertices of the record and none that the
    // entity was made with.
    f.clip_vertices.clear();
    for (const auto& p : d.clip_vertices) f.clip_vertices.push_back(vec2(p));
    // Only the low four display bits are kept, and any clip boundary type other than 1 becomes 2.
    f.display_flags = static_cast<std::uint16_t>(d.display_flags & 0xF);
    f.clip_boundary_type = d.clip_boundary_type == 1 ? 1 : 2;
    f.image_definition_handle = optional_handle(d.definition);
    f.definition_reactor_handle = optional_handle(d.reactor);
}

Underlay map_underlay(const ent::UnderlayData& d, UnderlayKind kind, EntityCommon common) {
    Underlay u = Underlay::make(kind);
    u.common = std::move(common);
    entity_kinds::underlay_pairs(u, d, entity_kinds::ToModel{});
    for (const auto& p : d.clip_vertices) u.clip_vertices.push_back(vec2(p));
    // The low five bits are kept, and bit 16 among them is also given out as the inverted clip.
    // Flags of 50 are stored as 18, with the clip inverted.
    u.flags = d.flags & 0x1F;
    u.clip_inverted = (d.flags & 16) != 0;
    if (!d.definition.is_null()) u.definition_handle = d.definition;
    return u;
}

// Takes the data by value so that the payload and its envelope can be moved and not copied.
Ole2Frame map_ole2frame(ent::Ole2FrameData d, EntityCommon common) {
    Ole2Frame o = Ole2Frame::make();
    o.common = std::move(common);
    o.version = static_cast<std::uint16_t>(d.version);
    o.tile_mode = static_cast<std::uint16_t>(d.mode);
    o.tile_mode_flag = d.mode == 1;
    o.value_73 = d.trailing;
    o.payload = std::move(d.payload.payload);
    o.envelope = std::move(d.payload.envelope);
    o.upper_left = d.payload.upper_left;
    o.lower_right = d.payload.lower_right;
    // The object type and the user type are both worked out from the frame itself, so the payload
    // and the fields above must be in place first. Where no user type is found, the name is left
    // empty.
    o.object_type = o.object_type_from_data();
    const std::vector<std::uint8_t> encoded = o.encoded_payload();
    o.user_type = ole_user_type(encoded).value_or(std::string());
    return o;
}

// REGION, 3DSOLID and BODY: the modeler payload, wires and silhouettes;
// the reference point is the wireframe point unless it is the origin, then
// the centre or the placement of the model where it has one. From R2007 a
// solid, and a body whose payload is in the record, name their history.
template <typename T>
T map_modeler_entity(std::int16_t type, DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf, EntityCommon common) {
    // The flag in the common data tells the decoder where the modeler payload is. It is needed
    // again for the history test below, so common is moved into the entity only at the end.
    ent::AcisEntityData d = ent::read_acis_entity(r, dwg, dxf, common.acis_in_data_section);
    T e = T::make();
    // The modeler data is made from d while it is still whole, before the wires and silhouettes
    // are moved out of it.
    e.acis_data = ent::acis_data_from(d);
    e.wires = std::move(d.wires);
    e.silhouettes = std::move(d.silhouettes);
    const Vector3 w = d.wireframe_point;
    if (w.x != 0.0 || w.y != 0.0 || w.z != 0.0)
        e.reference_point = w;
    else
        e.reference_point = e.acis_data.geometry_centre().value_or(e.acis_data.placement_origin().value_or(Vector3{}));
    if (dwg >= DwgVersion::AC21) {
        // A body's history handle is read only when at least 8 bits are left, as a handle takes
        // one byte or more. A solid's is read without that test, and a region's is never read.
        const bool read_history =
            type == tc::kSolid3d || (type == tc::kBody && !common.acis_in_data_section && r.handle_remaining_bits() >= 8);
        if (read_history) e.history_handle = optional_handle(Handle(r.read_handle()));
    }
    e.common = std::move(common);
    return e;
}

}  // namespace

// Where this function maps the entity itself, common is moved into it and must not be used by the
// caller afterwards. The entity goes to the chunk's own output, not to the document.
bool process_mapped_entity(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r, EntityCommon& common,
                           Pass2Chunk& chunk) {
    const DwgVersion dwg = ctx.reader->dwg_version();
    const DxfVersion dxf = ctx.reader->dxf_version();
    const HandleMaps& names = *ctx.names;
    Pass2Output& out = chunk.out;
    if (auto dim = map_dimension(rec.type, r, dwg, common, names)) {
        out.add_entity(std::move(*dim));
        return true;
    }
    switch (rec.type) {
    case tc::kRegion: out.add_entity(map_modeler_entity<Region>(rec.type, r, dwg, dxf, std::move(common))); return true;
    case tc::kSolid3d: out.add_entity(map_modeler_entity<Solid3D>(rec.type, r, dwg, dxf, std::move(common))); return true;
    case tc::kBody: out.add_entity(map_modeler_entity<Body>(rec.type, r, dwg, dxf, std::move(common))); return true;
    // The record is decoded as an argument, so that is finished before the body of map_viewport
    // reads its first handle.
    case tc::kViewport: out.add_entity(map_viewport(ent::read_viewport(r, dwg), dwg, r, std::move(common))); return true;
    case tc::kLeader: out.add_entity(map_leader(ent::read_leader(r, dwg, dxf), dwg, dxf, std::move(common), names)); return true;
    case tc::kTolerance: out.add_entity(map_tolerance(ent::read_tolerance(r, dwg), std::move(common))); return true;
    case tc::kMLine: out.add_entity(map_mline(ent::read_mline(r), std::move(common))); return true;
    case tc::kOle2Frame: out.add_entity(map_ole2frame(ent::read_ole2frame(r, dwg), std::move(common))); return true;
    case tc::kHatch:
    case tc::kMPolygon: {
        // Decoded in a statement of its own, as map_hatch goes on reading handles from the same
        // reader.
        const ent::HatchData d = ent::read_hatch_kind(r, dwg, rec.type == tc::kMPolygon);
        out.add_entity(map_hatch(d, r, std::move(common)));
        return true;
    }
    case tc::kImage: {
        const ent::RasterImageData d = ent::read_raster_image(r, dwg);
        RasterImage i = RasterImage::make(std::string(), vec(d.insertion_point), d.size[0], d.size[1]);
        i.common = std::move(common);
        map_image_fields(i, d);
        out.add_entity(std::move(i));
        return true;
    }
    case tc::kWipeout: {
        const ent::RasterImageData d = ent::read_raster_image(r, dwg);
        Wipeout w = Wipeout::make();
        w.common = std::move(common);
        map_image_fields(w, d);
        out.add_entity(std::move(w));
        return true;
    }
    case tc::kDgnUnderlay:
    case tc::kDwfUnderlay:
    case tc::kPdfUnderlay: {
        const UnderlayKind kind = rec.type == tc::kDgnUnderlay   ? UnderlayKind::Dgn
                                   : rec.type == tc::kDwfUnderlay ? UnderlayKind::Dwf
                                                                  : UnderlayKind::Pdf;
        out.add_entity(map_underlay(ent::read_underlay(r), kind, std::move(common)));
        return true;
    }
    // Types not mapped here are passed on with the reader and common data untouched, and the
    // result tells whether the next function took the record.
    default: return process_grid_and_leader_entity(ctx, rec, r, common, chunk);
    }
}

}  // namespace plotwerk::io::dwg::builder
