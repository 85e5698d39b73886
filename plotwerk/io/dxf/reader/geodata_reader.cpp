// GEODATA: the drawing's geographic location. Its groups are kept as read
// for writing back; the reader takes the common data and the host block
// (every 330 after the owner names it).

#include "plotwerk/io/dxf/reader/object_groups.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"

namespace plotwerk::io::dxf::reader {

DxfResult<GeoData> read_geodata(DxfStreamReader& stream) {
    GeoData g;
    auto common = collect_object_groups(stream, [&](const std::string&, DxfCodePair&& pair) {
        if (pair.code == 330) g.host_block = parse_dxf_handle(pair.value);
    });
    if (!common) return std::unexpected(std::move(common.error()));
    set_common(g, *common);
    return g;
}

}  // namespace plotwerk::io::dxf::reader
