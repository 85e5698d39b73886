/*
 * Finds the number and name texts of wanted rooms and areas by searching raw partition bytes for
 * fixed patterns. After an anchor followed by a wanted id, the scan looks a short way ahead for
 * the number parameter id, reads a counted text, and requires the name parameter id and a second
 * counted text directly behind it. Pairs go to LatestCopy with their stream's partition number,
 * which settles copies that disagree.
 */
#include "rvt/research/partition_room_parameters.hpp"

#include "rvt/research/element_data_header.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::partition_room_parameters {

namespace {

constexpr std::int64_t kRoomNumber = -1006901;
constexpr std::int64_t kRoomName = -1006900;
constexpr std::uint64_t kGap = 1024;

}  // namespace

std::optional<std::pair<std::string, std::uint64_t>> counted_text_at(std::span<const std::byte> bytes, std::uint64_t offset,
                                                                    std::uint32_t cap) {
    const auto n = support::read_le_at<std::uint32_t>(bytes, offset);
    if (!n || *n > cap) return std::nullopt;
    const std::uint64_t start = offset + 4;
    // The successful read puts start within the buffer, so the subtraction cannot wrap, and
    // halving the rest avoids doubling an untested count. At offset 10 a count of 3 gives start 14
    // and end 20.
    if ((bytes.size() - start) / 2 < *n) return std::nullopt;
    const std::uint64_t end = start + 2ull * *n;
    auto text = research::partition_data_objects::decode_units_without_controls(
        bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(2ull * *n)));
    if (!text) return std::nullopt;
    return std::pair{std::move(*text), end};
}

std::map<std::uint32_t, RoomNumberName> scan_room_parameter_entries(RevitFile& file, std::uint32_t release,
                                                                    const std::set<std::uint32_t>& ids) {
    namespace pn = research::partition_needles;
    if (release < 2008 || release > 2027) return {};
    // Element and parameter ids take 8 bytes from release 2024 and 4 before, so the needles and
    // the offsets below follow this width.
    const std::uint64_t width = release >= 2024 ? 8 : 4;
    std::vector<std::byte> number_id, name_id;
    if (width == 8) {
        const auto a = pn::le_bytes_of(kRoomNumber), b = pn::le_bytes_of(kRoomName);
        number_id.assign(a.begin(), a.end());
        name_id.assign(b.begin(), b.end());
    } else {
        const auto a = pn::le_bytes_of(static_cast<std::int32_t>(kRoomNumber)), b = pn::le_bytes_of(static_cast<std::int32_t>(kRoomName));
        number_id.assign(a.begin(), a.end());
        name_id.assign(b.begin(), b.end());
    }
    static constexpr std::array<std::byte, 4> kAnchor{std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};
    LatestCopy<RoomNumberName> latest;
    if (ids.empty()) return {};
    research::element_data_header::for_each_inflated(file, [&](std::string_view stream, std::span<const std::byte> b) {
        const std::uint32_t generation = partition_number_or_zero(stream);
        pn::for_each_hit(b, kAnchor, 4, [&](std::uint64_t h) {
            std::optional<std::uint32_t> id;
            if (width == 8) {
                const auto v = support::read_le_at<std::uint64_t>(b, h + 4);
                // An id with a high bit set cannot be one of the wanted 32-bit ids; without the
                // test the cast could turn it into one.
                if (v && !(*v >> 32)) id = static_cast<std::uint32_t>(*v);
            } else {
                id = support::read_le_at<std::uint32_t>(b, h + 4);
            }
            if (!id || !ids.contains(*id)) return true;
            const std::uint64_t a = h + 4 + width;
            // The window bounds where a number id may lie; the texts are read from b and may run
            // past it.
            const std::uint64_t e = std::min<std::uint64_t>(b.size(), a + kGap);
            if (a >= e) return true;
            const auto window = b.first(static_cast<std::size_t>(e));
            std::optional<RoomNumberName> found;
            pn::for_each_hit(window.subspan(static_cast<std::size_t>(a)), number_id, width, [&](std::uint64_t rel) {
                const std::uint64_t q = a + rel;
                const auto number = counted_text_at(b, q + width, 64);
                if (!number) return true;
                const std::uint64_t t = number->second;
                // The bounds test comes first because std::equal reads width bytes from t
                // unchecked.
                if (t > b.size() || b.size() - t < width ||
                    !std::equal(name_id.begin(), name_id.end(), b.begin() + static_cast<std::ptrdiff_t>(t)))
                    return true;
                const auto name = counted_text_at(b, t + width, 256);
                if (!name) return true;
                found = RoomNumberName{number->first, name->first};
                // Returning false ends the inner search, so the first complete pair after the
                // anchor is used.
                return false;
            });
            if (found) latest.offer(*id, generation, std::move(*found));
            return true;
        });
    });
    return std::move(latest).into_values();
}

}  // namespace rvt::partition_room_parameters
