#pragma once
// The input shape of the partition scanner targets. The first byte picks a
// scanner: below 8 a per-stream reader, given the rest of the input; from 8
// on a file scan, given a file whose one partition stream is the rest after
// 16 bytes and whose element table declares the ids those 16 bytes name.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <set>
#include <span>
#include <vector>

#include "rvt/reader.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace fuzz_partitions {

using Bytes = std::span<const std::byte>;

// The k-th 64-bit float of the bytes, 0 past their end.
inline double f64_at(Bytes b, std::size_t k) {
    double v = 0;
    if (b.size() >= 8 * (k + 1)) std::memcpy(&v, b.data() + 8 * k, 8);
    return v;
}

// Up to eight small ids from the bytes' 32-bit words.
inline std::set<std::uint32_t> ids_from(Bytes b) {
    std::set<std::uint32_t> ids;
    for (std::size_t i = 0; i + 4 <= b.size() && ids.size() < 8; i += 4) {
        std::uint32_t v;
        std::memcpy(&v, b.data() + i, 4);
        ids.insert(v % 4096);
    }
    return ids;
}

// A file of one partition stream holding the bytes, with an element table
// that declares the ids, under small limits.
inline std::expected<rvt::RevitFile, rvt::error::Error> one_partition_file(const std::set<std::uint32_t>& ids, Bytes stream) {
    std::vector<std::byte> table = {std::byte{0}, std::byte{0}};
    rvt_test::put_le32(table, static_cast<std::uint32_t>(ids.size()));
    for (const auto id : ids) {
        rvt_test::put_le32(table, id);
        table.resize(table.size() + 20);
        rvt_test::put_le32(table, 0xFFFFFFFF);
    }
    table.resize(std::max<std::size_t>(table.size(), 100));
    const std::vector<std::byte> part(stream.begin(), stream.end());
    return rvt::RevitFile::open_bytes_with_limits(
        cfb_test::Writer(3).build({{"Partitions/1", rvt_test::gzip_member(part)}, {"Global/ElemTable", rvt_test::gzip_member(table)}}),
        {1u << 26, 1u << 24, 1u << 24});
}

// Runs readers(selector, rest) or, on the file of the rest,
// scans(group, release, declared ids, file) with the group (0 to 3) and the
// release (2008 to 2027) that the selector gives; the file notes value
// sources.
template <typename Readers, typename Scans>
int dispatch(const std::uint8_t* data, std::size_t size, Readers&& readers, Scans&& scans) {
    if (size < 1) return 0;
    const Bytes all(reinterpret_cast<const std::byte*>(data), size);
    const unsigned selector = std::to_integer<unsigned>(all[0]);
    const Bytes rest = all.subspan(1);
    if (selector < 8) {
        readers(selector, rest);
    } else if (rest.size() >= 16) {
        const unsigned which = (selector - 8) % 80;
        const auto ids = ids_from(rest.first(16));
        auto f = one_partition_file(ids, rest.subspan(16));
        if (!f) return 0;
        f->value_sources().emplace();
        scans(which / 20, 2008 + which % 20, ids, &*f);
    }
    return 0;
}

}  // namespace fuzz_partitions
