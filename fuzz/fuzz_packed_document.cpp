// The preview reader over arbitrary bytes: packed or plain documents, member
// scanning, data URL and base64 decoding, picture header checks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "quicklook/orrin_io/document.hpp"
#include "quicklook/orrin_io/packing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)orrin::io::readPreview(bytes);
    (void)orrin::io::previewEnd(text);
    (void)orrin::io::decodePreview(text);
    // Unpacking everything stays under its limit, whatever the frames declare.
    (void)orrin::io::unpack(bytes, 4 * orrin::io::kReadLimit);
    return 0;
}
