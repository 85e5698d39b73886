// Reads arbitrary bytes as a whole DXF file, strictly and in failsafe mode.
// Every read must end with a drawing or an error: never a crash, a hang or a
// sanitizer report. Inputs that start with a few section pairs reach the
// section readers more often.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plotwerk/io/dxf/reader/dxf_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using plotwerk::io::dxf::reader::DxfReader;
    const auto bytes = std::span<const std::byte>(reinterpret_cast<const std::byte*>(data), size);
    for (bool failsafe : {false, true}) {
        auto reader = DxfReader::from_bytes(bytes);
        if (!reader) continue;
        reader->set_failsafe(failsafe);
        auto outcome = std::move(*reader).read_with_stats();
        (void)outcome;
    }
    // The same bytes behind a HEADER section opening.
    std::string framed = "0\nSECTION\n2\nHEADER\n";
    framed.append(reinterpret_cast<const char*>(data), size);
    auto reader = DxfReader::from_bytes(std::as_bytes(std::span(framed.data(), framed.size())));
    if (reader) {
        reader->set_failsafe(true);
        auto outcome = std::move(*reader).read_with_stats();
        (void)outcome;
    }
    return 0;
}
