/*
 * Routes reads and look-aheads through the one-pair slot, calling the concrete reader's
 * read_pair_internal when the slot is empty, and collects mistyped values.
 */
#include "plotwerk/io/dxf/reader/file_reader.hpp"

#include "plotwerk/read_diagnostics.hpp"

namespace plotwerk::io::dxf::reader {

DxfResult<std::optional<DxfCodePair>> DxfFileReader::read_pair() {
    return read_through_slot([this] { return read_pair_internal(); });
}

DxfResult<std::optional<std::int32_t>> DxfFileReader::peek_code() {
    return peek_through_slot([this] { return read_pair_internal(); });
}

void DxfFileReader::note_mistyped(std::int32_t code, std::string_view value, std::optional<std::uint64_t> line,
                                  std::uint64_t byte_offset) {
    // Once kMaxReadDiagnostics values are stored, no further BadValue is built, yet the count
    // still rises.
    if (mistyped_.first.size() < kMaxReadDiagnostics) mistyped_.first.push_back(BadValue::of(code, value, line, byte_offset));
    ++mistyped_.count;
}

}  // namespace plotwerk::io::dxf::reader
