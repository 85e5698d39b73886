/*
 * Reads the faces of a solid out of raw bytes at fixed offsets and turns curved walls into short
 * plan segments. solid_faces steps over the solid's header, finds the first face record within a
 * window, then hops from record to record while the gaps stay small. Each candidate position goes
 * through face_at, the one test of what counts as a face, so a chance match of the marker bytes is
 * skipped. No state is kept between calls, and input that does not read gives an empty result.
 */
#include "rvt/research/partition_room_boundaries.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "rvt/research/partition_element_records.hpp"
#include "support/byte_cursor.hpp"
#include "support/saturating_cast.hpp"

namespace rvt::research::partition_room_boundaries {

namespace {

using Bytes = std::span<const std::byte>;

constexpr std::uint32_t kFaceMark = 0x00080004u;
constexpr std::uint32_t kSolidMark = 0x00089004u;
// Bytes from the marker to the end of the y axis (134 + 24). The cylinder's 32 bytes after them
// are not counted, so a plane at the very end of the buffer still reads.
constexpr std::uint64_t kFaceBytes = 158;
constexpr std::uint64_t kSearchWindow = 65536;
constexpr std::uint64_t kSolidGap = 512;
constexpr std::uint64_t kMaxSolidFaces = 512;

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

std::optional<double> f64(Bytes b, std::uint64_t pos) {
    // The negated comparison also turns away NaN, so callers go on with finite values.
    const auto v = support::read_le_at<double>(b, pos);
    if (!v || !(std::abs(*v) <= 1e30)) return std::nullopt;
    return v;
}

// kFaceMark in little-endian byte order. The two must change together, or the search offers
// positions that face_at refuses.
constexpr std::array<std::byte, 4> kFaceNeedle{std::byte{0x04}, std::byte{0x00}, std::byte{0x08}, std::byte{0x00}};

// The first face record that reads in [from, end).
std::optional<std::uint64_t> face_in(Bytes b, std::uint64_t from, std::uint64_t end) {
    end = std::min<std::uint64_t>(end, b.size());
    if (from >= end) return std::nullopt;
    const Bytes window = b.first(static_cast<std::size_t>(end));
    // The window limits only where the marker may lie; face_at gets the whole buffer, so a record
    // may run past end. Skipping 4 bytes loses no hit, as the marker cannot overlap itself.
    while (const auto h = partition_element_records::find_subslice_from(window, kFaceNeedle, from)) {
        if (face_at(b, *h)) return *h;
        from = *h + 4;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Vec3> read_f64s(Bytes b, std::uint64_t pos) {
    Vec3 out{};
    for (std::uint64_t k = 0; k < 3; ++k) {
        const auto v = f64(b, pos + 8 * k);
        if (!v) return std::nullopt;
        out[k] = *v;
    }
    return out;
}

// The axis must be a unit vector square to both x and y. Any failure, running out of bytes
// included, means no cylinder, and face_at then returns the face as a plane.
std::optional<Cylinder> cylinder_at(Bytes b, std::uint64_t p, const Vec3& x, const Vec3& y) {
    const auto axis = read_f64s(b, p + 158);
    const auto radius = f64(b, p + 182);
    if (!axis || !radius) return std::nullopt;
    if (!(std::abs(dot(*axis, x)) < 1e-6) || !(*radius > 1e-4 && *radius < 10000) || !(std::abs(dot(*axis, *axis) - 1) < 1e-6) ||
        !(std::abs(dot(*axis, y)) < 1e-6))
        return std::nullopt;
    return Cylinder{*axis, *radius};
}

std::optional<RoomFace> face_at(Bytes b, std::uint64_t p) {
    if (p > b.size() || b.size() - p < kFaceBytes) return std::nullopt;
    if (support::read_le_at<std::uint32_t>(b, p) != kFaceMark || support::read_le_at<std::uint8_t>(b, p + 85) != 1u)
        return std::nullopt;
    RoomFace f;
    const auto u0 = f64(b, p + 20), v0 = f64(b, p + 28), u1 = f64(b, p + 36), v1 = f64(b, p + 44);
    const auto origin = read_f64s(b, p + 86), x = read_f64s(b, p + 110), y = read_f64s(b, p + 134);
    if (!u0 || !v0 || !u1 || !v1 || !origin || !x || !y) return std::nullopt;
    if (!(std::abs(dot(*x, *x) - 1) < 1e-6) || !(std::abs(dot(*y, *y) - 1) < 1e-6)) return std::nullopt;
    // Ranges of zero length pass; reversed ones are refused.
    if (!(*u0 <= *u1) || !(*v0 <= *v1)) return std::nullopt;
    f.u_start = *u0;
    f.v_start = *v0;
    f.u_end = *u1;
    f.v_end = *v1;
    f.origin = *origin;
    f.x_axis = *x;
    f.y_axis = *y;
    f.cylinder = cylinder_at(b, p, *x, *y);
    return f;
}

std::optional<std::uint64_t> first_face_at(Bytes b, std::uint64_t p) {
    if (p > b.size()) return std::nullopt;
    return face_in(b, p, p + std::min<std::uint64_t>(kSearchWindow, b.size() - p));
}

std::vector<RoomFace> follow_faces(Bytes b, std::uint64_t p, std::uint64_t gap, std::uint64_t max) {
    std::vector<RoomFace> out;
    // Each face lies at least 4 bytes after the last, so the walk ends.
    while (true) {
        const auto face = face_at(b, p);
        if (!face) break;
        out.push_back(*face);
        if (out.size() >= std::max<std::uint64_t>(max, 1)) break;
        // The gap counts from the start of this face, not from its end. Comparing it with the
        // bytes left avoids an overflow in p + gap.
        const std::uint64_t end = gap > b.size() - p ? b.size() : p + gap;
        const auto next = face_in(b, p + 4, end);
        if (!next) break;
        p = *next;
    }
    return out;
}

std::optional<std::uint64_t> solid_faces_start(Bytes b, std::uint64_t s) {
    if (s > std::numeric_limits<std::uint64_t>::max() - 16) return std::nullopt;
    if (support::read_le_at<std::uint32_t>(b, s + 8) == kSolidMark && s + 12 <= b.size()) return s + 12;
    // In this form a word of all ones sits at s + 8 and pushes the marker to s + 12, so the faces
    // start 4 bytes later.
    if (support::read_le_at<std::uint64_t>(b, s + 8) == (std::uint64_t{kSolidMark} << 32 | 0xFFFFFFFFu) && s + 16 <= b.size())
        return s + 16;
    return std::nullopt;
}

std::vector<RoomFace> solid_faces(Bytes b, std::uint64_t s) {
    const auto start = solid_faces_start(b, s);
    if (!start) return {};
    const auto first = first_face_at(b, *start);
    if (!first) return {};
    // One face more than the limit is asked for, to tell a solid of exactly 512 faces, which is
    // kept, from a larger one, which is refused whole.
    auto faces = follow_faces(b, *first, kSolidGap, kMaxSolidFaces + 1);
    if (faces.size() > kMaxSolidFaces) return {};
    return faces;
}

std::optional<std::vector<PlanEdge>> RoomFace::arc_segments() const {
    if (!cylinder) return std::nullopt;
    const auto& axis = cylinder->axis;
    const double sweep = u_end - u_start;
    if (!(std::abs(std::abs(axis[2]) - 1) < 1e-9) || !(std::abs(x_axis[2]) < 1e-9) || !(std::abs(y_axis[2]) < 1e-9) ||
        !(sweep > 0 && sweep <= 6.283186307179586))
        return std::nullopt;
    const double r = cylinder->radius;
    // A chord over the angle a strays r (1 - cos(a / 2)) from its arc; solving that for 0.0005
    // gives the step. For r = 1 the step is about 0.0632, so a full turn takes ceil(99.3) = 100
    // chords. The clamp keeps acos in its domain for tiny radii: r = 0.0002 would give -1.5.
    const double e = std::clamp(1 - 0.0005 / r, -1.0, 1.0);
    const double step = std::max(2 * std::acos(e), 0.001);
    const auto count = std::clamp<std::uint64_t>(support::saturating_cast<std::uint64_t>(std::ceil(sweep / step)), 1, 1024);
    std::vector<double> t(count + 1);
    for (std::uint64_t i = 0; i <= count; ++i) t[i] = u_start + sweep * static_cast<double>(i) / static_cast<double>(count);
    // When x turns counter-clockwise to y, rising angles do too, so the order is reversed to get
    // clockwise segments.
    if (x_axis[0] * y_axis[1] > x_axis[1] * y_axis[0]) std::reverse(t.begin(), t.end());
    auto at = [&](double a) {
        return std::array<double, 2>{origin[0] + r * (x_axis[0] * std::cos(a) + y_axis[0] * std::sin(a)),
                                     origin[1] + r * (x_axis[1] * std::cos(a) + y_axis[1] * std::sin(a))};
    };
    std::vector<PlanEdge> out;
    out.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto p = at(t[i]);
        const auto q = at(t[i + 1]);
        out.push_back({p[0], p[1], q[0], q[1]});
    }
    return out;
}

}  // namespace rvt::research::partition_room_boundaries
