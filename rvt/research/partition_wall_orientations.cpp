/*
 * Reads wall orientations and wall type face angles out of element data windows. Each scan
 * function looks up the header for the release and lets scan_and_settle run a window decoder,
 * orientation_in or face_angles_in, over the wanted ids. The decoders look for a fixed byte
 * pattern, then check the range of every field after it, because the pattern alone could occur by
 * chance. A release without a header or an empty wanted set gives an empty map.
 */
#include "rvt/research/partition_wall_orientations.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include "rvt/research/element_data_header.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_wall_orientations {

namespace {

namespace edh = element_data_header;

constexpr std::uint64_t kWindowCap = 8192;
// A 32-bit -1 followed by a 32-bit 1, both little-endian.
constexpr std::array<std::byte, 8> kOrientationMarker{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF},
                                                      std::byte{1},    std::byte{0},    std::byte{0},    std::byte{0}};

// u32 2, `zeros` zero bytes, f64 0.7, u32 3.
std::vector<std::byte> face_angle_frame(std::size_t zeros) {
    // Built at its final size: appending to a just-sized vector makes g++ 12
    // warn falsely at -O3.
    std::vector<std::byte> out(4 + zeros + 8 + 4, std::byte{0});
    // The vector is already zero, so the gap is stepped over and not written. With 8 zeros, 0.7
    // starts at byte 12, the 3 at byte 20, and the frame is 24 bytes long.
    const auto two = partition_needles::le_bytes_of<std::uint32_t>(2);
    const auto seven = partition_needles::le_bytes_of(std::bit_cast<std::uint64_t>(0.7));
    const auto three = partition_needles::le_bytes_of<std::uint32_t>(3);
    auto at = std::copy(two.begin(), two.end(), out.begin()) + static_cast<std::ptrdiff_t>(zeros);
    at = std::copy(seven.begin(), seven.end(), at);
    std::copy(three.begin(), three.end(), at);
    return out;
}

// Accepts exactly zero, or a size from 1e-9 up to but not including a right angle. NaN and
// infinity fail the first test; tiny nonzero values are taken as stray bytes, not angles.
bool usable_angle(double v) noexcept {
    if (!(std::abs(v) <= 1e30)) return false;
    return v == 0.0 || (std::abs(v) >= 1e-9 && std::abs(v) < std::numbers::pi / 2);
}

}  // namespace

// Only the first marker in the window is tried; if the fields after it fail a check, there is no
// result. Reads past the end of the window come back empty and end the same way.
std::optional<WallOrientation> orientation_in(std::span<const std::byte> window, std::uint32_t release) noexcept {
    const auto m = partition_element_records::find_subslice_from(window, kOrientationMarker, 0);
    if (!m) return std::nullopt;
    std::uint64_t at = *m + kOrientationMarker.size();
    WallOrientation o;
    const auto line = support::read_le_at<std::uint32_t>(window, at);
    if (!line || *line > 5) return std::nullopt;
    o.location_line = *line;
    at += 4;
    // The extra word moves the flip byte: it is 12 bytes after the marker's start before 2021 and
    // 16 from 2021 on.
    if (release >= 2021) {
        const auto word = support::read_le_at<std::uint32_t>(window, at);
        if (!word || *word > 2) return std::nullopt;
        o.word = *word;
        at += 4;
    }
    const auto flip = support::read_le_at<std::uint8_t>(window, at);
    const auto marker = support::read_le_at<std::uint8_t>(window, at + 1);
    const auto tail = support::read_le_at<std::uint16_t>(window, at + 2);
    if (!flip || !marker || !tail || *flip > 1) return std::nullopt;
    // The byte and the 16-bit value after the flip byte are accepted in two pairings only, 1 with
    // 0xFFFF or 0 with 0.
    if (!((*marker == 1 && *tail == 0xFFFF) || (*marker == 0 && *tail == 0))) return std::nullopt;
    o.flipped = *flip == 1;
    return o;
}

std::optional<FaceAngles> face_angles_in(std::span<const std::byte> window, std::uint32_t release) noexcept {
    if (release != 2024 && release != 2025) return std::nullopt;
    // The two layouts differ only in the length of the zero gap. Each frame is built once, on the
    // first call that gets here.
    static const auto frame_2024 = face_angle_frame(8);
    static const auto frame_2025 = face_angle_frame(12);
    const auto& frame = release == 2024 ? frame_2024 : frame_2025;
    const auto first = partition_element_records::find_subslice_from(window, frame, 0);
    if (!first) return std::nullopt;
    // A second frame makes it unclear which angles count, so the window is turned down. The search
    // restarts one byte on to catch overlapping frames as well.
    if (partition_element_records::find_subslice_from(window, frame, *first + 1)) return std::nullopt;
    FaceAngles out{};
    for (std::size_t k = 0; k < 3; ++k) {
        // The angles follow the frame directly: for 2024 at 24, 32 and 40 bytes from its start.
        // One unusable angle rejects all three.
        const auto v = support::read_le_at<double>(window, *first + frame.size() + 8 * k);
        if (!v || !usable_angle(*v)) return std::nullopt;
        out[k] = *v;
    }
    return out;
}

std::map<std::uint32_t, WallOrientation> scan_wall_orientations(RevitFile& file, std::uint32_t release,
                                                                const std::set<std::uint32_t>& wanted) {
    const auto header = edh::element_data_header(release);
    if (!header || wanted.empty()) return {};
    const edh::WindowRule window{.start = 18, .cap = kWindowCap};
    auto settled = edh::scan_and_settle<WallOrientation>(
        file, *header, wanted, window, edh::Copies::Agreeing, "wall_orientation",
        [release](std::span<const std::byte> w) { return orientation_in(w, release); });
    return std::move(settled.values);
}

std::map<std::uint32_t, FaceAngles> scan_wall_type_face_angles(RevitFile& file, std::uint32_t release,
                                                               const std::set<std::uint32_t>& wanted) {
    if (release != 2024 && release != 2025) return {};
    const auto header = edh::element_data_header(release);
    if (!header || wanted.empty()) return {};
    const edh::WindowRule window{.start = 18, .cap = kWindowCap};
    auto settled = edh::scan_and_settle<FaceAngles>(
        file, *header, wanted, window, edh::Copies::Agreeing, "type_face_angles",
        [release](std::span<const std::byte> w) { return face_angles_in(w, release); });
    return std::move(settled.values);
}

}  // namespace rvt::research::partition_wall_orientations
