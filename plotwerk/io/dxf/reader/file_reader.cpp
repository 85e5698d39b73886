#include "plotwerk/io/dxf/reader/file_reader.hpp"

namespace plotwerk::io::dxf::reader {

DxfResult<std::optional<DxfCodePair>> DxfFileReader::read_pair() {
    if (slot_) {
        std::optional<DxfCodePair> pair = std::move(slot_);
        slot_.reset();
        return pair;
    }
    return read_pair_internal();
}

DxfResult<std::optional<std::int32_t>> DxfFileReader::peek_code() {
    if (slot_) return slot_->code;
    auto next = read_pair_internal();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return std::optional<std::int32_t>();
    std::int32_t code = (*next)->code;
    slot_ = std::move(*next);
    return code;
}

}  // namespace plotwerk::io::dxf::reader
