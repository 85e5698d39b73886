// Arbitrary bytes as exchange JSON: checked, then validated into a document.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "skelvane_dwg/exchange.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)skelvane_dwg::exchange::read_text(text);
    return 0;
}
