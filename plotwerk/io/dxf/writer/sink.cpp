#include "plotwerk/io/dxf/writer/sink.hpp"

namespace plotwerk::io::dxf::writer {

DxfResult<void> DxfSink::io_failure(support::file::IoError error) {
    return std::unexpected(DxfError::io(std::move(error)));
}

}  // namespace plotwerk::io::dxf::writer
