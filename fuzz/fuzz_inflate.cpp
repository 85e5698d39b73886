// Inflates arbitrary bytes in every format under a small cap. Half of the
// inputs are first compressed by zlib and then damaged at one place, so that
// the inflater sees nearly valid streams too. The output must never pass the
// cap, CapReached must give exactly cap bytes, and an undamaged stream must
// come back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "support/inflate.hpp"
#include "support/tests/deflate_fixture.hpp"

using support::inflate::Format;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const Format format = data[0] % 3 == 0 ? Format::Gzip : data[0] % 3 == 1 ? Format::Zlib : Format::Raw;
    const std::uint64_t cap = std::uint64_t{data[1]} << (data[0] >> 4);  // 0 .. 255 << 15
    std::vector<std::byte> input;
    bool intact = false;
    std::span<const std::uint8_t> payload(data + 5, size - 5);
    if (data[0] & 0x04) {
        input = support::fixture::deflate_as(format, std::as_bytes(payload));
        const std::size_t at = (std::size_t{data[2]} << 8 | data[3]) % input.size();
        if (data[0] & 0x08) {
            input.resize(at);
        } else {
            input[at] ^= std::byte{data[4]};
        }
        intact = data[4] == 0 && !(data[0] & 0x08);
    } else {
        input.assign(reinterpret_cast<const std::byte*>(data + 2), reinterpret_cast<const std::byte*>(data + size));
    }
    auto r = support::inflate::inflate(input, format, cap);
    if (intact) {
        if (!r) std::abort();
        if (cap >= payload.size()) {
            if (r->status != support::inflate::Status::Complete || r->data.size() != payload.size()) std::abort();
            if (!payload.empty() && std::memcmp(r->data.data(), payload.data(), payload.size()) != 0) std::abort();
        }
    }
    if (!r) return 0;
    if (r->data.size() > cap || r->consumed > input.size()) std::abort();
    if (r->status == support::inflate::Status::CapReached && r->data.size() != cap) std::abort();
    return 0;
}
