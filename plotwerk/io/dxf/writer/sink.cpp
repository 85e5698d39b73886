#include "plotwerk/io/dxf/writer/sink.hpp"

namespace plotwerk::io::dxf::writer {

DxfResult<void> DxfSink::append_file(std::string_view data) {
    if (data.empty()) return {};
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data.data()), data.size());
    if (auto r = file_->write(bytes); !r) return std::unexpected(DxfError::io(std::move(r.error())));
    return {};
}

}  // namespace plotwerk::io::dxf::writer
