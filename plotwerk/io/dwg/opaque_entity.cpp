// The DWG side of writing an entity kept only as its record to DXF: the
// record split into its streams, its common entity data read past, and
// what remains taken as proxy data.

#include <cstring>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/proxy.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/record_codecs.hpp"

namespace plotwerk::io::dwg::record_codecs {

namespace {

using dxf::writer::OpaqueEntityData;

// Turns one raw DWG record into the parts a DXF proxy needs. The steps share one merged reader and
// must keep their order, since the payload is whatever the common data read leaves behind. A
// failed step returns its error and no partial result.
DxfResult<OpaqueEntityData> split_record(std::span<const std::uint8_t> bytes, std::uint64_t handle_stream_bits,
                                         DxfVersion version, std::int16_t stored_type, Handle expected) {
    auto reader = DwgObjectReader::create({}, version, {});
    if (!reader) return std::unexpected(std::move(reader.error()));
    std::vector<std::byte> record(bytes.size());
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(record.data(), bytes.data(), bytes.size());
    auto framed = reader->read_raw_record(record, handle_stream_bits);
    if (!framed) return std::unexpected(std::move(framed.error()));
    const std::uint16_t type = framed->type_code;
    // A stored_type of zero or below skips the comparison, leaving type 0 as the one value
    // refused. With stored_type 500, a record framed as 501 fails.
    if (type < 1 || (stored_type > 0 && type != static_cast<std::uint16_t>(stored_type)))
        return std::unexpected(DxfError::parse("opaque DWG entity type does not match its record"));

    DwgMergedReader& r = framed->reader;
    const EntityCommonData common = read_common_entity_data(*reader, r, type);
    // Tested before the handle is compared, so a failed read is not reported as a handle mismatch.
    if (auto ok = r.check_error(); !ok) return std::unexpected(DxfError::parse(ok.error().text()));
    if (common.common.handle != expected)
        return std::unexpected(DxfError::parse(fmt::format("opaque DWG entity handle {} does not match expected handle {:X}",
                                                           common.common.handle.value, expected.value)));
    // Measured from the cursor, so text already consumed does not count: a remainder of 4294967295
    // passes, 4294967296 is refused.
    const bool text_too_long =
        r.has_text_stream && r.text && r.text->text_stream_end() - r.text->text_cursor() > std::int64_t{UINT32_MAX};
    if (r.main_remaining_bits() > std::int64_t{UINT32_MAX} || text_too_long)
        return std::unexpected(DxfError::not_implemented("opaque DWG payload exceeds proxy limits"));

    object_reader::entities::ProxyPayloadData payload =
        object_reader::entities::read_proxy_payload(r, expected.value);
    // The payload read reports failure through the reader, so its result must not be used before
    // this test.
    if (auto ok = r.check_error(); !ok) return std::unexpected(std::move(ok.error()));
    OpaqueEntityData out;
    out.object_type = type;
    out.entity_data = std::move(payload.main);
    out.string_data = std::move(payload.text);
    out.references = std::move(payload.references);
    out.has_text_stream = r.has_text_stream;
    return out;
}

}  // namespace

// split_record is local to this file, so this pointer is how other code reaches it; its signature
// must keep matching OpaqueEntitySplitter.
dxf::writer::OpaqueEntitySplitter opaque_entity_splitter() noexcept { return &split_record; }

}  // namespace plotwerk::io::dwg::record_codecs
