// Arbitrary bytes as exchange JSON: parse, then validate into a document.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "skelvane_dwg/exchange.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = skelvane_dwg::exchange::parse(text);
    if (value) (void)skelvane_dwg::exchange::from_value(std::move(*value));
    return 0;
}
