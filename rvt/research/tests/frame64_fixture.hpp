#pragma once
// Element frames and chain records of the 2024 to 2027 partition layouts
// (64-bit ids), written the way the partition streams lay them out.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "rvt/research/partition_element_records.hpp"

namespace frame64_fixture {

using Bytes = std::vector<std::byte>;
namespace per = rvt::research::partition_element_records;

template <typename T>
inline void put_at(Bytes& b, std::size_t at, T v) {
    if (b.size() < at + sizeof(T)) b.resize(at + sizeof(T), std::byte{0});
    std::memcpy(b.data() + at, &v, sizeof(T));
}

inline const per::Marker kMarker = *per::bbox_marker(2024);
constexpr std::uint16_t kPrologue = 0x05AB - 12;

struct Frame64 {
    std::uint64_t id = 500;
    std::uint16_t zero = 0;
    std::int64_t category = -2000011;
    std::uint64_t container = ~std::uint64_t{0};
    std::uint32_t kind = 0xFFFFEF7F;
    double box[6] = {0, 0, 0, 2, 4, 3};
    int marker_byte = -1;  // index of a marker byte to change
    std::vector<std::uint64_t> refs = {355, 500};
    std::uint64_t owner = 1234;  // the second list's one entry
};

inline Bytes frame64(const Frame64& f) {
    Bytes b(136, std::byte{0});
    put_at(b, 0, f.id);
    put_at<std::uint16_t>(b, 12, kPrologue);
    put_at(b, 16, f.zero);
    put_at(b, 18, f.category);
    put_at<std::uint64_t>(b, 42, 77);
    put_at(b, 50, f.container);
    put_at(b, 66, f.kind);
    put_at<std::uint16_t>(b, 74, 9);
    std::memcpy(b.data() + 80, kMarker.data(), 8);
    if (f.marker_byte >= 0) b[80 + static_cast<std::size_t>(f.marker_byte)] ^= std::byte{1};
    for (int k = 0; k < 6; ++k) put_at(b, 88 + 8 * static_cast<std::size_t>(k), f.box[k]);
    put_at<std::uint32_t>(b, 136, static_cast<std::uint32_t>(f.refs.size()));
    for (std::size_t k = 0; k < f.refs.size(); ++k) put_at(b, 140 + 8 * k, f.refs[k]);
    const std::size_t second = 140 + 8 * f.refs.size();
    put_at<std::uint32_t>(b, second, 1);
    put_at<std::uint64_t>(b, second + 4, f.owner);
    return b;
}

// A chain record of the 64-bit layout around body.
inline Bytes chain64(std::uint64_t id, const Bytes& body) {
    // Sized up front (g++ 12 warns falsely about inserting into a vector it
    // has just sized).
    Bytes b(16 + body.size(), std::byte{0});
    const auto len = static_cast<std::uint32_t>(16 + body.size());
    put_at(b, 0, id);
    put_at(b, 8, len);
    put_at(b, 12, kPrologue);
    std::copy(body.begin(), body.end(), b.begin() + 16);
    put_at<std::uint32_t>(b, len + 8, 0);
    put_at(b, len + 12, len);
    return b;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    out.resize(out.size() + 32, std::byte{0});
    return out;
}

}  // namespace frame64_fixture
