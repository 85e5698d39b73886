// Reads arbitrary bytes as an objects section: the first byte picks the
// drawing version, the rest is framed record by record from offset 0, and
// each record that frames has its common data and, for the kinds decoded
// here, its body read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/polylines.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"

using namespace plotwerk;
using namespace plotwerk::io::dwg;
using namespace plotwerk::io::dwg::object_reader::entities;

namespace {

void decode(const DwgObjectReader& reader, FramedRecord& f) {
    DwgMergedReader& r = f.reader;
    const DwgVersion dwg = reader.dwg_version();
    (void)read_common_entity_data(reader, r, f.type_code);
    switch (f.type_code) {
    case 7: (void)read_insert(r, dwg); break;
    case 8: (void)read_minsert(r, dwg); break;
    case 10: (void)read_vertex2d(r, dwg); break;
    case 11:
    case 12:
    case 13: (void)read_vertex3d(r); break;
    case 14: (void)read_pface_face(r); break;
    case 15: (void)read_polyline2d(r, dwg); break;
    case 16: (void)read_polyline3d(r, dwg); break;
    case 17: (void)read_arc(r); break;
    case 18: (void)read_circle(r); break;
    case 19: (void)read_line(r, dwg); break;
    case 27: (void)read_point(r); break;
    case 28: (void)read_face3d(r, dwg); break;
    case 29: (void)read_polyface_mesh(r, dwg); break;
    case 30: (void)read_polygon_mesh(r, dwg); break;
    case 31:
    case 32: (void)read_solid(r); break;
    case 33: (void)read_shape(r); break;
    case 35: (void)read_ellipse(r); break;
    case 36: (void)read_spline(r, reader.dxf_version()); break;
    case 77: {
        LwPolylineData out;
        read_lwpolyline_impl(r, dwg, false, out);
        break;
    }
    default: {
        MeshData out;
        read_mesh_with_budget(r, 1000, 4000, out);
        break;
    }
    }
    (void)r.check_error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const auto version = static_cast<DxfVersion>(2 + data[0] % 8);
    std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(data) + 1,
                                 reinterpret_cast<const std::byte*>(data) + size);
    auto reader = DwgObjectReader::create(std::move(bytes), version, {});
    if (!reader) return 0;
    const std::uint64_t len = reader->data().size();
    std::uint64_t offset = 0;
    for (int i = 0; i < 4096 && offset < len; ++i) {
        (void)reader->type_code_at(offset);
        auto f = reader->read_record_at(offset);
        if (!f) {
            ++offset;
            continue;
        }
        decode(*reader, *f);
        // The next record follows this one's bytes; step at least one byte.
        offset += 2 + std::max<std::uint64_t>(1, f->reader.main().length());
    }
    return 0;
}
