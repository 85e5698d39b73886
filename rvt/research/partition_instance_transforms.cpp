/*
 * Looks for the placement of instances by trying byte offsets in an element data window until
 * twelve doubles form a rotation followed by an origin. scan_transforms_in_layout supplies the
 * window limits and hands first_transform to the shared element data scan, which settles the
 * copies to one value per instance.
 */
#include "rvt/research/partition_instance_transforms.hpp"

#include <cmath>

#include "rvt/research/element_data_header.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_instance_transforms {

namespace {

constexpr std::uint64_t kWindowCap = 4114;  // 4096 bytes after the 18 that hold the header and id
constexpr std::uint64_t kRecordBytes = 96;
constexpr double kTolerance = 1e-9;

bool in_range(double v) noexcept { return std::isfinite(v) && std::abs(v) <= 1e30; }

double dot(const double* a, const double* b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Nothing marks the transform in the data, so the numbers themselves must prove it: the rows must
// be unit length and mutually perpendicular.
std::optional<InstanceTransform> transform_at(std::span<const std::byte> w, std::size_t p) noexcept {
    InstanceTransform t;
    for (std::size_t k = 0; k < 9; ++k) {
        const auto v = support::read_le_at<double>(w, p + 8 * k);
        if (!v || !in_range(*v) || std::abs(*v) > 1.000000001) return std::nullopt;
        t.rotation[k] = *v;
    }
    const double* a = &t.rotation[0];
    const double* b = &t.rotation[3];
    const double* c = &t.rotation[6];
    const double det = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0]);
    // The determinant test rejects mirrored axes. Rows (1,0,0), (0,1,0), (0,0,-1) pass the six dot
    // products, but their determinant is -1, which misses by 2.
    const double tests[] = {dot(a, a) - 1, dot(a, b), dot(a, c), dot(b, b) - 1, dot(b, c), dot(c, c) - 1, det - 1};
    // Written as a negated comparison so that a NaN would fail too.
    for (double d : tests)
        if (!(std::abs(d) <= kTolerance)) return std::nullopt;
    for (std::size_t k = 0; k < 3; ++k) {
        const auto v = support::read_le_at<double>(w, p + 72 + 8 * k);
        if (!v || !in_range(*v)) return std::nullopt;
        t.origin[k] = *v;
    }
    return t;
}

}  // namespace

std::optional<InstanceTransform> first_transform(std::span<const std::byte> window) noexcept {
    if (window.size() <= kRecordBytes) return std::nullopt;
    // Offsets advance by one byte because no alignment is assumed. The lowest matching offset
    // wins, and a window of 97 bytes tries offset 0 alone.
    for (std::size_t p = 0; p + kRecordBytes < window.size(); ++p)
        if (auto t = transform_at(window, p)) return t;
    return std::nullopt;
}

std::expected<std::map<std::uint32_t, InstanceTransform>, rvt::error::Error> scan_transforms_in_layout(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    namespace edh = element_data_header;
    const auto header = edh::element_data_header(release);
    if (!header) return std::map<std::uint32_t, InstanceTransform>{};
    // The minimum of 97 bytes matches the size check in first_transform; change both together.
    const edh::WindowRule window{.start = 18, .cap = kWindowCap, .min_length = kRecordBytes + 1};
    auto settled = edh::scan_and_settle<InstanceTransform>(file, *header, wanted, window, edh::Copies::Current,
                                                           "instance_transform", first_transform);
    return std::move(settled.values);
}

}  // namespace rvt::research::partition_instance_transforms
