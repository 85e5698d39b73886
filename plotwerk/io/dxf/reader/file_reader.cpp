#include "plotwerk/io/dxf/reader/file_reader.hpp"

namespace plotwerk::io::dxf::reader {

DxfResult<std::optional<DxfCodePair>> DxfFileReader::read_pair() {
    return read_through_slot([this] { return read_pair_internal(); });
}

DxfResult<std::optional<std::int32_t>> DxfFileReader::peek_code() {
    return peek_through_slot([this] { return read_pair_internal(); });
}

}  // namespace plotwerk::io::dxf::reader
