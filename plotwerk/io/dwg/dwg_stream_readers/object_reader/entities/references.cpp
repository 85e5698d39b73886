/*
 * Decodes entities that point to outside content, mostly by letting entity_walk fill the result
 * struct in record order. The OLE readers add a decode of the stored bytes, read_ole_frame reads
 * its fields by hand, and the position marker supplies a callback for its embedded text.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/references.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

RasterImageData read_raster_image(DwgMergedReader& r, DwgVersion dwg) {
    return entity_walk::read_walked<RasterImageData>(r, dwg);
}

UnderlayData read_underlay(DwgMergedReader& r) { return entity_walk::read_walked<UnderlayData>(r); }

Ole2FrameData read_ole2frame(DwgMergedReader& r, DwgVersion dwg) {
    Ole2FrameData d = entity_walk::read_walked<Ole2FrameData>(r, dwg);
    // Decoded from d.data, which stays in the result, so the stored bytes remain next to the
    // decoded form.
    d.payload = Ole2Frame::decode_payload(d.data);
    return d;
}

OleFrameData read_ole_frame(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    OleFrameData d;
    d.flags = m.read_bit_short();
    // Records before AC15 have no mode word; reading one there would shift the length that
    // follows.
    if (dwg >= DwgVersion::AC15) d.mode = m.read_bit_short();
    const std::int64_t length = r.read_count();
    const auto bytes = detail::to_octets(m.read_bytes(static_cast<std::uint64_t>(length)));
    d.payload = compound::StructuredStoragePayload::decode(bytes);
    return d;
}

SectionObjectData read_section_object(DwgMergedReader& r) { return entity_walk::read_walked<SectionObjectData>(r); }

GeoPositionMarkerData read_geo_position_marker(DwgMergedReader& r, DxfVersion dxf) {
    GeoPositionMarkerData d;
    record_walk::Reading io{r};
    // The callback exists because read_embedded_mtext needs dxf, which this io is not given. It
    // reads from r itself, at the point where the walk calls it.
    entity_walk::walk(io, d, [&](record_walk::Reading&, GeoPositionMarkerData& m) {
        m.mtext = read_embedded_mtext(r, dxf);
    });
    return d;
}

CoordinationModelData read_coordination_model(DwgMergedReader& r) {
    return entity_walk::read_walked<CoordinationModelData>(r);
}

LayoutPrintConfigData read_layout_print_config(DwgMergedReader& r) {
    return entity_walk::read_walked<LayoutPrintConfigData>(r);
}

}  // namespace plotwerk::io::dwg::object_reader::entities
