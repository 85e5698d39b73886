// Reads arbitrary bytes as a whole DWG file through the reader front end,
// strictly and in failsafe mode, as to-dxf does; a failsafe drawing is
// then written as DXF.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

using plotwerk::io::dwg::dwg_reader::DwgReader;
using plotwerk::io::dwg::dwg_reader::DwgReadOptions;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* first = reinterpret_cast<const std::byte*>(data);
    const std::vector<std::byte> bytes(first, first + size);
    DwgReadOptions options;
    // Small budgets so a MESH record reaches its limits.
    options.max_mesh_faces = 64;
    options.max_mesh_face_indices = 256;
    if (DwgReader::from_bytes(bytes, options).read_drawing()) return 0;
    options.failsafe = true;
    auto outcome = DwgReader::from_bytes(bytes, options).read_drawing();
    if (!outcome) return 0;
    plotwerk::io::dxf::writer::DxfWriter writer{outcome->document};
    (void)writer.write_to_vec();
    return 0;
}
