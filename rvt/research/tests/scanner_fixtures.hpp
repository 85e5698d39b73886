#pragma once
// Small partition streams for the scanner tests: a byte builder that writes
// little-endian values at chosen offsets, element data headers, and files
// made of named partition streams.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/reader.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

#include <zlib.h>

namespace scanner_fixtures {

using Bytes = std::vector<std::byte>;

// Writes values at absolute offsets, growing the buffer with a filler byte.
class Stream {
public:
    explicit Stream(std::byte fill = std::byte{0x5A}) : fill_(fill) {}
    template <typename T>
    Stream& put(std::size_t at, T v) {
        grow(at + sizeof(T));
        std::memcpy(bytes_.data() + at, &v, sizeof(T));
        return *this;
    }
    Stream& put_bytes(std::size_t at, const Bytes& b) {
        grow(at + b.size());
        std::copy(b.begin(), b.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
        return *this;
    }
    Stream& fill(std::size_t at, std::size_t n, std::byte v) {
        grow(at + n);
        std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), n, v);
        return *this;
    }
    Stream& f64s(std::size_t at, std::initializer_list<double> values) {
        for (double v : values) {
            put(at, v);
            at += 8;
        }
        return *this;
    }
    // A u32 count and the UTF-16LE units of an ASCII text.
    Stream& counted_text(std::size_t at, std::string_view text) {
        put<std::uint32_t>(at, static_cast<std::uint32_t>(text.size()));
        for (std::size_t i = 0; i < text.size(); ++i) put<std::uint16_t>(at + 4 + 2 * i, static_cast<unsigned char>(text[i]));
        return *this;
    }
    // The element data header of a release with the id after it.
    Stream& header(std::size_t at, std::uint32_t release, std::uint64_t id) {
        const auto h = *rvt::research::element_data_header::element_data_header(release);
        put_bytes(at, Bytes(h.needle.begin(), h.needle.end()));
        if (h.id_width == 8)
            put<std::uint64_t>(at + 10, id);
        else
            put<std::uint32_t>(at + 10, static_cast<std::uint32_t>(id));
        return *this;
    }
    Stream& resize(std::size_t n) {
        bytes_.resize(n, fill_);
        return *this;
    }
    std::size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }

private:
    void grow(std::size_t n) {
        if (bytes_.size() < n) bytes_.resize(n, fill_);
    }
    Bytes bytes_;
    std::byte fill_;
};

inline std::uint32_t adler(std::span<const std::byte> b) {
    return static_cast<std::uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size())));
}

// A checksummed data object owned by the element id, holding the payload.
inline Bytes data_object(std::uint32_t id, const Bytes& payload) {
    Stream s;
    s.put<std::uint32_t>(0, id).put<std::uint32_t>(4, 0).put<std::uint32_t>(8, adler(payload));
    s.put<std::uint32_t>(12, static_cast<std::uint32_t>(payload.size())).put_bytes(16, payload);
    s.put<std::uint32_t>(16 + payload.size(), static_cast<std::uint32_t>(payload.size()));
    return s.bytes();
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Global/ElemTable declaring the ids (ascending), in the 28-byte layout.
inline Bytes elem_table(const std::vector<std::uint32_t>& ids) {
    Stream t(std::byte{0});
    t.put<std::uint16_t>(0, 0).put<std::uint32_t>(2, static_cast<std::uint32_t>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        t.put<std::uint32_t>(6 + 28 * i, ids[i]);
        t.put<std::uint32_t>(6 + 28 * i + 24, 0xFFFFFFFF);
    }
    return t.resize(std::max<std::size_t>(t.size(), 100)).bytes();
}

// An anchor, the id, a gap, then the number and name entries.
inline Bytes room_entries(std::uint32_t release, std::uint32_t id, std::string_view number, std::string_view name, std::size_t gap = 5) {
    const std::size_t w = release >= 2024 ? 8 : 4;
    Stream s;
    s.put<std::uint32_t>(0, 1);
    if (w == 8) s.put<std::uint64_t>(4, id); else s.put<std::uint32_t>(4, id);
    std::size_t q = 4 + w + gap;
    if (w == 8) s.put<std::int64_t>(q, -1006901); else s.put<std::int32_t>(q, -1006901);
    s.counted_text(q + w, number);
    const std::size_t t = q + w + 4 + 2 * number.size();
    if (w == 8) s.put<std::int64_t>(t, -1006900); else s.put<std::int32_t>(t, -1006900);
    s.counted_text(t + w, name);
    return s.bytes();
}

// A file of streams (partitions and others), each stored as one gzip member.
inline rvt::RevitFile file_of(const std::vector<std::pair<std::string, Bytes>>& streams, bool notes = false) {
    std::vector<cfb_test::StreamSpec> specs;
    for (const auto& [name, data] : streams) specs.push_back({name, rvt_test::gzip_member(data)});
    auto f = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build(specs), {});
    if (notes) f->value_sources().emplace();
    return std::move(*f);
}

inline const rvt::ValueSource* source_of(rvt::RevitFile& f, std::uint32_t id, std::string_view name) {
    if (!f.value_sources()) return nullptr;
    const auto it = f.value_sources()->find(id);
    if (it == f.value_sources()->end()) return nullptr;
    for (const auto& s : it->second)
        if (s.field == name) return &s;
    return nullptr;
}

}  // namespace scanner_fixtures
