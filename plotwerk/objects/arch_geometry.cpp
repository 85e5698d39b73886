/*
 * Edits bit-packed doubles inside a record and turns an entity's graphics into outlines and
 * preview records. The bit helpers at the top do no bounds checks, so the geometry functions check
 * the range before they call them. Updating doubles relies on the reader to learn how a value is
 * encoded, because a value that outgrows its 2-bit code lengthens the record and moves what
 * follows. Building entity data decodes the same graphics twice, once for outlines and once for
 * the preview, and both go through one polyline parser.
 */
#include "plotwerk/objects/arch_geometry.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "plotwerk/entities/proxy_graphics.hpp"
#include "support/byte_cursor.hpp"

namespace plotwerk::classes::arch {
namespace {

// Positions with this bit set are refused, so sums such as p + 66 cannot wrap past zero and pass a
// range check.
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
constexpr std::uint32_t kPolylineRecord = 6;
constexpr std::uint32_t kMostPolylinePoints = 100000;
// Wall lengths and widths at or below this count as zero.
constexpr double kTiny = 0x1p-52;

// For p = 10 this takes byte 1 and shifts it right by 5. The caller guarantees that p lies inside
// the bytes.
bool bit_at(std::span<const std::uint8_t> bytes, std::uint64_t p) {
    return (bytes[static_cast<std::size_t>(p / 8)] >> (7 - p % 8)) & 1;
}

void set_bit(std::vector<std::uint8_t>& bytes, std::uint64_t p, bool b) {
    std::uint8_t& byte = bytes[static_cast<std::size_t>(p / 8)];
    const auto mask = static_cast<std::uint8_t>(0x80 >> (p % 8));
    byte = static_cast<std::uint8_t>(b ? byte | mask : byte & ~mask);
}

// The 64 bits of a value as the bit double stores them: its least
// significant byte first, each byte most significant bit first.
void put_value_bits(std::vector<std::uint8_t>& bytes, std::uint64_t p, double v) {
    // For 2.0 (0x4000000000000000) the single set bit is in the last byte written, at p + 57. All
    // 64 bits must already exist in the record.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int k = 0; k < 8; ++k) {
        const auto byte = static_cast<std::uint8_t>(bits >> (8 * k));
        for (int i = 0; i < 8; ++i) set_bit(bytes, p + 8 * k + i, (byte >> (7 - i)) & 1);
    }
}

void put_code(std::vector<std::uint8_t>& bytes, std::uint64_t p, unsigned code) {
    set_bit(bytes, p, (code >> 1) & 1);
    set_bit(bytes, p + 1, code & 1);
}

// Inserts 64 zero bits at the position; the record grows by 8 bytes.
void insert_64_bits(std::vector<std::uint8_t>& record, std::uint64_t p) {
    // The bits are unpacked because p need not fall on a byte boundary. p may equal the old bit
    // count, which appends the zeros.
    std::vector<bool> bits;
    bits.reserve(record.size() * 8 + 64);
    for (std::uint64_t i = 0; i < record.size() * 8; ++i) bits.push_back(bit_at(record, i));
    bits.insert(bits.begin() + static_cast<std::ptrdiff_t>(p), 64, false);
    record.assign(record.size() + 8, 0);
    for (std::uint64_t i = 0; i < bits.size(); ++i) set_bit(record, i, bits[static_cast<std::size_t>(i)]);
}

}  // namespace

namespace geometry {

std::optional<std::pair<double, std::uint64_t>> read_encoded_double(std::span<const std::uint8_t> bytes,
                                                                    std::uint64_t p) {
    const std::uint64_t bits = std::uint64_t{bytes.size()} * 8;
    if ((p & kSignBit) != 0 || p + 2 > bits) return std::nullopt;
    const unsigned code = (bit_at(bytes, p) ? 2u : 0u) | (bit_at(bytes, p + 1) ? 1u : 0u);
    if (code == 1) return std::pair{1.0, p + 2};
    if (code == 2) return std::pair{0.0, p + 2};
    // Only code 0 gets past this line, and it needs its 2 code bits and 64 value bits inside the
    // data.
    if (code == 3 || p + 66 > bits) return std::nullopt;
    std::uint64_t value = 0;
    for (int k = 0; k < 8; ++k) {
        std::uint64_t byte = 0;
        for (int i = 0; i < 8; ++i) byte = (byte << 1) | (bit_at(bytes, p + 2 + 8 * k + i) ? 1 : 0);
        value |= byte << (8 * k);
    }
    const double v = std::bit_cast<double>(value);
    if (!std::isfinite(v)) return std::nullopt;
    return std::pair{v, p + 66};
}

std::optional<double> read_bit_double_at(std::span<const std::uint8_t> bytes, std::uint64_t position) {
    const auto read = read_encoded_double(bytes, position);
    // A 2-bit code ends at position + 2, so the end position alone tells the two encodings apart.
    if (!read || read->second != position + 66) return std::nullopt;
    return read->first;
}

bool write_bytes_at_bit(std::vector<std::uint8_t>& bytes, std::uint64_t p, std::span<const std::uint8_t> data) {
    const std::uint64_t bits = std::uint64_t{bytes.size()} * 8;
    const std::uint64_t width = std::uint64_t{data.size()} * 8;
    // The width is compared first because bits - width would wrap if it were larger. With 4 record
    // bytes and 2 data bytes, p may be 0 to 16.
    if ((p & kSignBit) != 0 || width > bits || p > bits - width) return false;
    for (std::size_t k = 0; k < data.size(); ++k)
        for (int i = 0; i < 8; ++i) set_bit(bytes, p + 8 * k + i, (data[k] >> (7 - i)) & 1);
    return true;
}

bool write_bit_doubles_at(std::vector<std::uint8_t>& record, std::span<const DoubleUpdate> updates) {
    if (updates.size() > kMostDoubleUpdates) return false;
    // In ascending position order, updates at one position in the order
    // given.
    std::vector<std::pair<DoubleUpdate, std::size_t>> order;
    for (std::size_t i = 0; i < updates.size(); ++i) order.emplace_back(updates[i], i);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        // Compared as signed, a position with its top bit set sorts first, so the reader refuses
        // it before any update is applied.
        const auto pa = static_cast<std::int64_t>(a.first.position), pb = static_cast<std::int64_t>(b.first.position);
        return pa != pb ? pa < pb : a.second < b.second;
    });
    std::vector<DoubleUpdate> sorted;
    for (const auto& [u, i] : order) sorted.push_back(u);
    // Bits inserted so far. Positions are given for the record as it was on entry: if the update
    // at 10 grows, the one given at 100 is applied at 164.
    std::uint64_t shift = 0;
    for (const DoubleUpdate& u : sorted) {
        if (!std::isfinite(u.value) || u.position > std::numeric_limits<std::uint64_t>::max() - shift) return false;
        const std::uint64_t p = u.position + shift;
        const auto old = read_encoded_double(record, p);
        if (!old) return false;
        if (old->second == p + 66) {
            put_value_bits(record, p + 2, u.value);
        } else if (std::fabs(u.value - old->first) <= 1e-12) {
            // The 2-bit encoding already holds the value.
        } else if (u.value == 0.0) {
            put_code(record, p, 2);
        } else if (u.value == 1.0) {
            put_code(record, p, 1);
        } else {
            // Reached for a value that is not exactly 0 or 1, so 1e-13 replacing a coded 1.0 also
            // grows. The code is changed in place and the value goes right behind it.
            put_code(record, p, 0);
            insert_64_bits(record, p + 2);
            put_value_bits(record, p + 2, u.value);
            shift += 64;
        }
    }
    return true;
}

std::optional<std::vector<Vector3>> polyline_from_type6(std::span<const std::uint8_t> data) {
    support::ByteCursor c(std::as_bytes(data));
    const auto n = c.u32();
    // This check makes the unchecked reads below valid: 2 points need 4 + 48 = 52 bytes. Extra
    // bytes are ignored, and the 64-bit product cannot overflow.
    if (!n || *n < 2 || *n > kMostPolylinePoints || data.size() < 4 + std::uint64_t{24} * *n) return std::nullopt;
    std::vector<Vector3> points;
    points.reserve(*n);
    for (std::uint32_t i = 0; i < *n; ++i) {
        // Braces fix the evaluation order left to right, which keeps the three reads in x, y, z
        // order; parentheses would not.
        const Vector3 p{*c.f64(), *c.f64(), *c.f64()};
        if (!p.is_finite()) return std::nullopt;
        points.push_back(p);
    }
    return points;
}

std::vector<std::vector<Vector3>> decode_profiles(std::optional<std::span<const std::uint8_t>> graphics) {
    std::vector<std::vector<Vector3>> out;
    if (!graphics) return out;
    const auto decoded = ProxyGraphics::decode(*graphics);
    if (!decoded) return out;
    // A type-6 record that does not parse is skipped, so an index in the result is not a record
    // index.
    for (const ProxyGraphicRecord& r : decoded->records)
        if (const auto* raw = std::get_if<ProxyGraphicRaw>(&r); raw && raw->type == kPolylineRecord)
            if (auto points = polyline_from_type6(raw->data)) out.push_back(std::move(*points));
    return out;
}

}  // namespace geometry

namespace fields {

std::vector<PreviewRecord> decode_preview(std::optional<std::span<const std::uint8_t>> graphics) {
    std::vector<PreviewRecord> out;
    if (!graphics) return out;
    const auto decoded = ProxyGraphics::decode(*graphics);
    if (!decoded) return out;
    for (const ProxyGraphicRecord& r : decoded->records) {
        PreviewRecord p;
        if (const auto* t = std::get_if<ProxyGraphicText>(&r)) {
            p.kind = PreviewRecord::Kind::Text;
            p.text = t->text;
        } else if (const auto* raw = std::get_if<ProxyGraphicRaw>(&r)) {
            // A type-6 record that fails to parse falls through to Raw with its type and bytes, so
            // it stays in the preview although it gives no outline.
            auto points = raw->type == kPolylineRecord ? geometry::polyline_from_type6(raw->data) : std::nullopt;
            if (points) {
                p.kind = PreviewRecord::Kind::Polyline;
                p.points = std::move(*points);
            } else {
                p.kind = PreviewRecord::Kind::Raw;
                p.type_code = raw->type;
                p.bytes = raw->data;
            }
        }
        // Pushed for every record, which keeps preview indexes equal to record indexes.
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace fields

namespace entity {

std::optional<std::vector<Vector3>> centered_wall_profile(Vector3 start, Vector3 end, double width) {
    if (!start.is_finite() || !end.is_finite()) return std::nullopt;
    const double length = (end - start).length();
    // Finite points can still give an infinite length, hence the test on it. The negated
    // comparisons also refuse NaN.
    if (!std::isfinite(length) || !(length > kTiny) || !std::isfinite(width) || !(width > kTiny) ||
        !(std::fabs(start.z - end.z) <= 1e-12))
        return std::nullopt;
    const Vector3 d = (end - start) / length;
    const double half = width / 2;
    // The axis direction turned right by 90 degrees, half a width long. From (0, 0) to (10, 0)
    // with width 2, r is (0, -1) and the outline runs (0, -1), (10, -1), (10, 1), (0, 1), (0, -1).
    const Vector3 r{half * d.y, -half * d.x, 0.0};
    // Adding 0.0 turns a z of -0.0 into 0.0, as adding r does on the other side.
    const auto left = [&](Vector3 p) { return Vector3{p.x - r.x, p.y - r.y, p.z + 0.0}; };
    return std::vector<Vector3>{start + r, end + r, left(end), left(start), start + r};
}

}  // namespace entity

ArchEntityData ArchEntityData::from_parts(std::string dxf_name, std::string class_name,
                                          std::optional<std::span<const std::uint8_t>> graphics) {
    ArchEntityData d;
    d.kind = kind_of(dxf_name).value_or(ArchKind::Other);
    // A given class name wins over the looked-up one; if the lookup finds nothing either, it stays
    // empty.
    d.class_name = !class_name.empty() ? std::move(class_name)
                                       : std::string(cpp_class_name(dxf_name).value_or(std::string_view()));
    // Moved only now, since both lookups above read dxf_name.
    d.dxf_name = std::move(dxf_name);
    d.profiles = geometry::decode_profiles(graphics);
    d.preview = fields::decode_preview(graphics);
    return d;
}

}  // namespace plotwerk::classes::arch
