#include "plotwerk/io/dwg/r12_header.hpp"

namespace plotwerk::io::dwg {

DxfResult<Ac1009Header> read_header_with_code_page(std::span<const std::byte>, std::optional<std::uint16_t>) {
    return std::unexpected(DxfError::not_implemented("AC1009 DWG header reading"));
}

}  // namespace plotwerk::io::dwg
