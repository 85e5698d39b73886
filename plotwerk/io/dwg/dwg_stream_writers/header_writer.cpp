#include "plotwerk/io/dwg/dwg_stream_writers/header_writer.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/section_envelope_writer.hpp"

namespace plotwerk::io::dwg::dwg_stream_writers::header_writer {

std::vector<std::byte> wrap_with_sentinels_and_crc(DxfVersion version, std::uint8_t maintenance_version,
                                                   std::span<const std::byte> data) {
    using namespace dwg_stream_readers::header_reader;
    return wrap_section(kHeaderStartSentinel, kHeaderEndSentinel, version, maintenance_version, data);
}

}  // namespace plotwerk::io::dwg::dwg_stream_writers::header_writer
