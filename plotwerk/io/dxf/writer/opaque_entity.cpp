/*
 * Hands the splitting of a DWG record to a function pointer set at run time, so this layer calls
 * the DWG layer without naming it; while the pointer is null, the call returns a not-implemented
 * error.
 */
#include "plotwerk/io/dxf/writer/opaque_entity.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// A function-local static that starts as null: one slot shared by the install and the split call.
OpaqueEntitySplitter& installed() noexcept {
    static OpaqueEntitySplitter splitter = nullptr;
    return splitter;
}

}  // namespace

void install_opaque_entity_splitter(OpaqueEntitySplitter splitter) noexcept { installed() = splitter; }

DxfResult<OpaqueEntityData> split_opaque_entity_record(std::span<const std::uint8_t> bytes,
                                                       std::uint64_t handle_stream_bits, DxfVersion version,
                                                       std::int16_t stored_type, Handle expected) {
    if (const OpaqueEntitySplitter f = installed()) return f(bytes, handle_stream_bits, version, stored_type, expected);
    return std::unexpected(DxfError::not_implemented("opaque DWG entity records need the DWG layer"));
}

}  // namespace plotwerk::io::dxf::writer
