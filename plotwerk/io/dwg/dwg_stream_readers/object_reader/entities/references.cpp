#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/references.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;
using detail::read_cmc;
using detail::read_h;
using detail::read_tv;

namespace {

void read_3bd_list(DwgMergedReader& r, std::vector<DwgPoint3>& out) {
    const std::int64_t count = r.read_count();
    for (std::int64_t i = 0; i < count && more(r); ++i) out.push_back(r.main().read_3bit_double());
}

}  // namespace

RasterImageData read_raster_image(DwgMergedReader& r, DwgVersion dwg) {
    return entity_walk::read_walked<RasterImageData>(r, dwg);
}

UnderlayData read_underlay(DwgMergedReader& r) { return entity_walk::read_walked<UnderlayData>(r); }

Ole2FrameData read_ole2frame(DwgMergedReader& r, DwgVersion dwg) {
    Ole2FrameData d = entity_walk::read_walked<Ole2FrameData>(r, dwg);
    d.payload = Ole2Frame::decode_payload(d.data);
    return d;
}

OleFrameData read_ole_frame(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    OleFrameData d;
    d.flags = m.read_bit_short();
    if (dwg >= DwgVersion::AC15) d.mode = m.read_bit_short();
    const std::int64_t length = r.read_count();
    const auto bytes = detail::to_octets(m.read_bytes(static_cast<std::uint64_t>(length)));
    d.payload = compound::StructuredStoragePayload::decode(bytes);
    return d;
}

SectionObjectData read_section_object(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    SectionObjectData d;
    d.state = m.read_bit_long();
    d.flags = m.read_bit_long();
    d.name = read_tv(r);
    d.vertical_direction = m.read_3bit_double();
    d.top_height = m.read_bit_double();
    d.bottom_height = m.read_bit_double();
    d.indicator_transparency = m.read_bit_short();
    d.indicator_color = read_cmc(r);
    read_3bd_list(r, d.vertices);
    read_3bd_list(r, d.back_line_vertices);
    d.settings = read_h(r);
    return d;
}

GeoPositionMarkerData read_geo_position_marker(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    GeoPositionMarkerData d;
    d.marker_type = m.read_bit_long();
    d.position = m.read_3bit_double();
    d.radius = m.read_bit_double();
    d.notes = read_tv(r);
    d.landing_gap = m.read_bit_double();
    d.text_visible = m.read_bit();
    d.text_alignment = m.read_byte();
    d.has_text = m.read_bit();
    if (d.has_text) d.mtext = read_embedded_mtext(r, dxf);
    return d;
}

CoordinationModelData read_coordination_model(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    CoordinationModelData d;
    d.version = m.read_bit_short();
    d.definition = read_h(r);
    for (double& v : d.transform) v = m.read_bit_double();
    d.unit_scale_factor = m.read_bit_double();
    return d;
}

LayoutPrintConfigData read_layout_print_config(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    LayoutPrintConfigData d;
    d.class_version = m.read_bit_short();
    d.flags = m.read_bit_short();
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
