// The image, wipeout, underlay, OLE frame, viewport, section symbol and
// view border entities.

#include <algorithm>
#include <limits>
#include <span>

#include "plotwerk/entities/legacy_viewport.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace ent = object_reader::entities;

namespace {

// Lets model vectors go to the writers and record fields that take a DwgPoint3; the coordinates
// pass unchanged.
DwgPoint3 p3(Vector3 v) { return {v.x, v.y, v.z}; }

// Clamps at 2147483647 instead of casting straight away, so a huge size cannot wrap to a negative
// count. The vertex loops below use the same clamp as their bound.
std::int32_t count32(std::size_t n) {
    return static_cast<std::int32_t>(std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// The rows raster images and wipeouts share. A rectangle is two corners
// without a count; a wipeout completes a short list with the corners of the
// unit square around the origin, an image writes both at the origin.
void DwgObjectWriter::write_image_fields(const ImageFields& f, bool clip_mode, bool image) {
    ent::RasterImageData d;
    entity_kinds::image_pairs(f, d, entity_kinds::ToRecord{});
    d.display_flags = static_cast<std::int16_t>(f.display_flags);
    d.clip_mode = clip_mode;
    d.clip_boundary_type = static_cast<std::int16_t>(f.clip_boundary_type);
    const std::vector<Vector2>& v = f.clip_vertices;
    // Boundary type 1 always yields exactly two corners, whatever the list holds. A wipeout with
    // the single vertex (2, 3) gets (2, 3) and (0.5, 0.5), and an empty one gets the whole unit
    // square. An image with one vertex loses it and gets the origin twice. Vertices past the
    // second are dropped.
    if (d.clip_boundary_type == 1) {
        Vector2 a{-0.5, -0.5}, b{0.5, 0.5};
        if (v.size() >= 2) {
            a = v[0], b = v[1];
        } else if (image) {
            a = b = {0, 0};
        } else if (!v.empty()) {
            a = v[0];
        }
        d.clip_vertices = {{a.x, a.y}, {b.x, b.y}};
    } else {
        for (const Vector2& p : std::span(v.data(), static_cast<std::size_t>(count32(v.size()))))
            d.clip_vertices.push_back({p.x, p.y});
    }
    // An absent handle becomes a null one, so the record has a value in both places.
    d.definition = f.image_definition_handle.value_or(Handle{});
    d.reactor = f.definition_reactor_handle.value_or(Handle{});
    entity_walk::write_walked(merged, std::move(d), version, dxf_version);
}

// The common data goes first and the image fields follow it. The last argument selects the image
// rule for short rectangles.
void DwgObjectWriter::write_raster_image(const RasterImage& image) {
    write_common_entity_data(class_number_or("IMAGE", tc::kImage), image.common);
    write_image_fields(image, image.clip_inverted, true);
}

void DwgObjectWriter::write_wipeout(const Wipeout& wipeout) {
    write_common_entity_data(class_number_or("WIPEOUT", -1), wipeout.common);
    write_image_fields(wipeout, wipeout.clip_inverted, false);
}

void DwgObjectWriter::write_underlay(const Underlay& u) {
    static constexpr std::string_view kClasses[] = {"PDFUNDERLAY", "DWFUNDERLAY", "DGNUNDERLAY"};
    // The kind indexes the class names, so it is held to 2 and a larger value is written as the
    // last class. It also picks the fallback number: kind 1 asks for DWFUNDERLAY with -13.
    const auto kind = std::min<std::size_t>(static_cast<std::size_t>(u.kind), 2);
    write_common_entity_data(class_number_or(kClasses[kind], static_cast<std::int16_t>(-12 - static_cast<int>(kind))),
                             u.common);
    ent::UnderlayData d;
    entity_kinds::underlay_pairs(u, d, entity_kinds::ToRecord{});
    // Bit 16 is taken from clip_inverted alone, whatever the stored flags say. Flags of 18 with
    // clip_inverted off become 2, and flags of 2 with it on become 18.
    d.flags = static_cast<std::uint8_t>((u.flags & ~16u) | (u.clip_inverted ? 16u : 0u));
    d.definition = u.definition_handle;
    const std::vector<Vector2>& v = u.clip_vertices;
    for (const Vector2& p : std::span(v.data(), static_cast<std::size_t>(count32(v.size()))))
        d.clip_vertices.push_back({p.x, p.y});
    entity_walk::write_walked(merged, std::move(d), version, dxf_version);
}

void DwgObjectWriter::write_ole2frame(const Ole2Frame& f) {
    write_common_entity_data(tc::kOle2Frame, f.common);
    ent::Ole2FrameData d;
    d.version = static_cast<std::int16_t>(f.version);
    // A nonzero tile mode is mode 1; the model keeps no other stored mode
    // than 1, which is written as 0.
    d.mode = f.tile_mode != 0 ? 1 : 0;
    d.data = f.encoded_payload();
    d.trailing = f.value_73;
    entity_walk::write_walked(merged, std::move(d), version, dxf_version);
}

void DwgObjectWriter::write_viewport_entity(const Viewport& v) {
    if (version <= DwgVersion::AC12) {
        // R13/R14 keep the view settings in the viewport's "ACAD" data,
        // made afresh from the viewport in place of the record it carries.
        EntityCommon common = v.common;
        ExtendedDataRecord settings = legacy_viewport::record(v, document->layers);
        std::vector<ExtendedDataRecord>& records = common.extended_data_mut().records_mut();
        // The first record with the same application name is overwritten in its place, so the
        // other applications' records keep their order. Without such a record the settings go at
        // the end.
        const auto own = std::ranges::find(records, settings.application_name, &ExtendedDataRecord::application_name);
        if (own != records.end()) *own = std::move(settings);
        else records.push_back(std::move(settings));
        write_common_entity_data(tc::kViewport, common);
    } else {
        write_common_entity_data(tc::kViewport, v.common);
    }
    DwgBitWriter& h = merged.handles();
    ent::ViewportData d;
    entity_kinds::viewport_pairs(v, d, entity_kinds::ToRecord{});
    // A major grid interval below 1 is replaced by 5, so 0 or a negative value is not written.
    d.grid_major = v.grid_major < 1 ? 5 : v.grid_major;
    // Has to agree with the loop further down that writes one handle for each frozen layer.
    d.frozen_layer_count = count32(v.frozen_layers.size());
    // The low 18 bits come from the model's flags, and bits 18 to 21 are rebuilt from grid_flags.
    // With entries 0 and 2 set, 0x140000 is added. Before AC21 these four bits stay zero.
    std::uint32_t status = v.status_flags.to_bits() & 0x3FFFFu;
    if (version >= DwgVersion::AC21)
        for (unsigned i = 0; i < 4; ++i)
            if (v.grid_flags[i]) status |= 1u << (18 + i);
    d.status_flags = static_cast<std::int32_t>(status);
    d.render_mode = v.render_mode;
    d.shade_plot_mode = v.shade_plot_mode;
    d.use_default_lights = v.default_lighting_on;
    d.default_lighting_type = static_cast<std::uint8_t>(v.default_lighting_type);
    d.brightness = v.brightness;
    d.contrast = v.contrast;
    d.ambient_color = v.ambient_color;
    // Comes before the explicit handle writes below, so anything the walk puts in the handle
    // stream precedes them. The record is moved from here and must not be used afterwards.
    entity_walk::write_walked(merged, std::move(d), version, dxf_version);
    if (version <= DwgVersion::AC12) {
        // Up to AC12 a single handle follows, that of the first VX table record naming this
        // viewport, or null when none does. The early return keeps the later handles out.
        Handle vx{};
        for (const VxTableRecord& r : document->vx_table)
            if (r.viewport_entity_handle == v.common.handle) {
                vx = r.handle;
                break;
            }
        h.write_handle(5, vx.value);
        return;
    }
    // Handles carry no names in the stream, so their order and number must stay fixed for each
    // version. Frozen layers are hard pointers (5) in AC15 and soft pointers (4) in the other
    // versions that get here.
    for (Handle layer : v.frozen_layers) h.write_handle(version == DwgVersion::AC15 ? 5 : 4, layer.value);
    h.write_handle(5, v.clip_boundary_handle.value);
    // AC15 alone has an extra null handle between the clip boundary and the named UCS; without it
    // the two UCS handles would move up one place.
    if (version == DwgVersion::AC15) h.write_handle(5, 0);
    h.write_handle(5, v.named_ucs_handle.value);
    h.write_handle(5, v.base_ucs_handle.value);
    if (version >= DwgVersion::AC21) {
        h.write_handle(4, v.background_handle.value);
        h.write_handle(5, v.visual_style_handle.value);
        h.write_handle(4, v.shade_plot_handle.value);
        h.write_handle(3, v.sun_handle.value);
    }
}

void DwgObjectWriter::write_section_symbol(const SectionSymbol& s) {
    write_common_entity_data(class_number_or("SECTIONLINE", 0), s.common);
    // Numbers, labels and references go to separate streams, and the order matters within each
    // one.
    DwgBitWriter& m = merged.main();
    m.write_bit_short(s.symbol_flags[0]);
    m.write_bit_double(s.scale);
    m.write_bit_short(s.symbol_flags[1]);
    m.write_bit_short(s.section_flags);
    m.write_bit_long(s.section_values[0]);
    m.write_bit_long(s.section_values[1]);
    // The third value is the entry count the record is read back with, so
    // it is written as the number of entries that follow.
    const std::size_t n = std::min<std::size_t>(s.points.size(), 1000000);
    // The count and the loop share n, so they agree even when the list is cut. Of 1000005 points,
    // 1000000 are counted and written.
    m.write_bit_long(static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const SectionSymbolPoint& p = s.points[i];
        m.write_3bit_double(p3(p.position));
        m.write_bit_double(p.value);
        merged.text_stream().write_variable_text(p.label);
        m.write_3bit_double(p3(p.second_point));
        m.write_byte(p.flags);
    }
    merged.handles().write_handle(5, s.hard_reference.value);
    merged.handles().write_handle(4, s.soft_reference.value);
}

void DwgObjectWriter::write_view_border(const ViewBorder& b) {
    write_common_entity_data(class_number_or("DRAWINGVIEW", 0), b.common);
    // The entity itself is handed to the walk, with no record filled in between as the image and
    // viewport writers do.
    entity_walk::write_walked(merged, b, version, dxf_version);
}

}  // namespace plotwerk::io::dwg
