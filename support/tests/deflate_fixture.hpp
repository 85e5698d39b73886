#pragma once
// Compressed fixtures for the inflate tests and fuzz target: zlib's own
// deflate, in the wrapper that the format names.

#include <zlib.h>

#include <cstddef>
#include <cstdlib>
#include <span>
#include <vector>

#include "support/inflate.hpp"

namespace support::fixture {

inline std::vector<std::byte> deflate_as(support::inflate::Format format, std::span<const std::byte> in) {
    using support::inflate::Format;
    const int bits = format == Format::Gzip ? 16 + MAX_WBITS : format == Format::Zlib ? MAX_WBITS : -MAX_WBITS;
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::vector<std::byte> out(deflateBound(&z, in.size()) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace support::fixture
