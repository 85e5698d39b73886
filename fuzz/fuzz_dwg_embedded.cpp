// Decodes arbitrary bits as an entity embedded in a surface, history or
// loft record (type code, version and bit length from the first bytes) and
// encodes what it decoded: no input may crash, hang or exhaust memory, a
// body kept raw encodes to exactly its bits, and a decoded region stays
// decoded only when it encodes back to the same bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plotwerk/io/dwg/embedded_entity.hpp"

using namespace plotwerk;
using namespace plotwerk::io::dwg;

namespace {

constexpr DxfVersion kVersions[] = {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1027};
constexpr std::uint32_t kCodes[] = {17, 18, 19, 27, 35, 36, 37, 40, 41, 77, 50};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint32_t code = kCodes[data[0] % std::size(kCodes)];
    const DxfVersion dxf = kVersions[data[1] % std::size(kVersions)];
    const DwgVersion dwg = dwg_version_from_dxf(dxf);
    std::vector<std::uint8_t> bytes(data + 3, data + size);
    if (bytes.empty()) return 0;
    const std::uint64_t bits = bytes.size() * 8 - (data[2] % 8);
    auto body = decode_embedded_entity(code, bits, bytes, dwg, dxf);
    if (!body) return 0;
    const EncodedEmbeddedEntity again = encode_embedded_entity(*body, dwg, dxf);
    if (const auto* raw = std::get_if<RawEmbeddedEntity>(&*body)) {
        if (again.bytes != raw->bytes || again.bit_length != raw->bit_length) std::abort();
    } else if (code == 37 && !preserves_embedded_body(again, code, bits, bytes)) {
        std::abort();
    }
    return 0;
}
