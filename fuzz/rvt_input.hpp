#pragma once
// Small synthesised Revit files for the fuzz targets. The input is a list
// of records, each a stream kind byte, a 16-bit little-endian length and
// that many bytes; the harness deflates the bytes of compressed streams
// itself, so the fuzzer mutates what the readers parse rather than breaking
// the compression, and writes every stream into a compound file with the
// test writer. Records of one partition add gzip members to it.
//
// Kind (mod 9): 0 BasicFileInfo, 1 PartAtom (both stored as given),
// 2 Formats/Latest, 3 Global/Latest, 4 Global/ElemTable,
// 5 to 8 Partitions/0 to Partitions/3 (gzip members).
// fuzz/seeds/make_seeds.cpp writes such records from the corpus files.

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "support/tests/compound_file_writer.hpp"

namespace fuzz_rvt {

inline constexpr std::array<const char*, 9> kStreams = {
    "BasicFileInfo",  "PartAtom",     "Formats/Latest", "Global/Latest", "Global/ElemTable",
    "Partitions/0", "Partitions/1", "Partitions/2",   "Partitions/3",
};

inline bool compressed(std::size_t kind) { return kind >= 2; }

// One gzip member of the bytes (header, raw DEFLATE, CRC-32 and length).
inline std::vector<std::byte> gzip_member(std::span<const std::byte> data) {
    std::vector<std::byte> out(data.size() + data.size() / 500 + 64);
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::vector<std::byte>{};
}

// The compound file the records describe.
inline std::vector<std::byte> synthesise(std::span<const std::uint8_t> input) {
    std::map<std::size_t, std::vector<std::byte>> streams;
    std::size_t pos = 0;
    while (pos + 3 <= input.size()) {
        const std::size_t kind = input[pos] % kStreams.size();
        const std::size_t len = std::min<std::size_t>(input[pos + 1] | std::size_t{input[pos + 2]} << 8, input.size() - pos - 3);
        const auto body = std::as_bytes(input.subspan(pos + 3, len));
        auto& stream = streams[kind];
        if (compressed(kind)) {
            const auto member = gzip_member(body);
            stream.insert(stream.end(), member.begin(), member.end());
        } else {
            stream.insert(stream.end(), body.begin(), body.end());
        }
        pos += 3 + len;
    }
    std::vector<cfb_test::StreamSpec> specs;
    for (auto& [kind, bytes] : streams) specs.push_back({kStreams[kind], std::move(bytes)});
    return cfb_test::Writer(3).build(specs);
}

// Appends one record; bytes past 65535 are left out.
inline void append_record(std::vector<std::uint8_t>& out, std::size_t kind, std::span<const std::byte> bytes) {
    const std::size_t len = std::min<std::size_t>(bytes.size(), 65535);
    out.push_back(static_cast<std::uint8_t>(kind));
    out.push_back(static_cast<std::uint8_t>(len & 0xFF));
    out.push_back(static_cast<std::uint8_t>(len >> 8));
    for (std::size_t i = 0; i < len; ++i) out.push_back(std::to_integer<std::uint8_t>(bytes[i]));
}

}  // namespace fuzz_rvt
