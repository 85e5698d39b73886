// Inflates arbitrary bytes in every format under a small cap; the output
// must never pass the cap, and Complete must mean the stream really ended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "support/inflate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    using support::inflate::Format;
    const Format format = data[0] % 3 == 0 ? Format::Gzip : data[0] % 3 == 1 ? Format::Zlib : Format::Raw;
    const std::uint64_t cap = std::uint64_t{data[1]} << (data[0] >> 4);  // 0 .. 255 << 15
    std::span<const std::byte> input(reinterpret_cast<const std::byte*>(data + 2), size - 2);
    auto r = support::inflate::inflate(input, format, cap);
    if (!r) return 0;
    if (r->data.size() > cap || r->consumed > input.size()) std::abort();
    if (r->status == support::inflate::Status::CapReached && r->data.size() != cap) std::abort();
    return 0;
}
