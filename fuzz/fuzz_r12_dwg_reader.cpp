// Reads arbitrary bytes as an AC1009 (R12) DWG file, and the same bytes as
// the record section of a file with a valid header and sentinels (the first
// byte chooses the entity or the block section), so that the record
// decoding, the ownership walk, the handle scheme and the intermediate DXF
// are reached. Every read must end with a drawing or an error.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plotwerk/io/dwg/r12_header.hpp"
#include "plotwerk/io/dwg/r12_reader.hpp"

namespace {

std::vector<std::uint8_t> framed(const std::uint8_t* data, std::size_t size) {
    using namespace plotwerk::io::dwg;
    const bool blocks = size > 0 && (data[0] & 1);
    const std::size_t n = size > 0 ? size - 1 : 0;
    const std::uint8_t* body = size > 0 ? data + 1 : data;
    SectionLayout layout;
    layout.entities_start = 1743;
    layout.entities_end = static_cast<std::uint32_t>(1743 + (blocks ? 0 : n));
    layout.blocks_start = layout.entities_end + 32;
    layout.blocks_size = static_cast<std::uint32_t>(blocks ? n : 0);
    layout.extras_start = layout.blocks_start + layout.blocks_size + 32;
    auto header = write_header(plotwerk::HeaderVariables{}, layout, {}, HeaderReferences{}, 0, nullptr);
    if (!header) return {};
    std::vector<std::uint8_t> out = std::move(*header);
    auto sentinel = [&out](const r12::Sentinel& s) { out.insert(out.end(), s.begin(), s.end()); };
    if (!blocks) out.insert(out.end(), body, body + n);
    sentinel(r12::end_sentinel(r12::kEntitiesSentinel));
    sentinel(r12::begin_sentinel(r12::kBlocksSentinel));
    if (blocks) out.insert(out.end(), body, body + n);
    sentinel(r12::end_sentinel(r12::kBlocksSentinel));
    sentinel(r12::begin_sentinel(r12::kExtrasSentinel));
    sentinel(r12::end_sentinel(r12::kExtrasSentinel));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using plotwerk::io::dwg::r12::read_document;
    auto raw = read_document(std::span(reinterpret_cast<const std::byte*>(data), size));
    (void)raw;
    const auto file = framed(data, size);
    auto doc = read_document(std::as_bytes(std::span(file)));
    (void)doc;
    return 0;
}
