#include "rvt/object_graph.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "rvt/reader.hpp"
#include "support/byte_cursor.hpp"
#include "support/byte_lanes.hpp"

namespace rvt::object_graph {

namespace {
using support::read_le_at;
constexpr std::size_t kBoundaryPad = 16;
constexpr std::size_t kBoundaryTake = 808;

// A record's header as the scan first sees it: a count below 512 (its
// bytes 4..7 read "nn 00|01 00 00") and a first unit of one byte ("xx 00",
// xx not zero), at offsets 5..9 from the start.
bool header_shaped_at(const std::byte* b) {
    const auto at = [b](std::size_t i) { return std::to_integer<std::uint8_t>(b[i]); };
    return (at(5) == 0 || at(5) == 1) && at(6) == 0 && at(7) == 0 && at(8) != 0 && at(9) == 0;
}

// The same test on kScreenBlock starts at once, one bit per start (bit i
// for b + i); the bytes read reach b + kScreenBlock + 9. A start passes
// only when its first unit is also one that record_at accepts (printable,
// a tab, a line feed or a space), which it checks first anyway.
constexpr std::size_t kScreenBlock = support::bytes::kLanes;
std::uint32_t header_shaped_starts(const std::byte* b) {
    using support::bytes::load_lanes;
    // Zero bytes around a nonzero one rule out most starts of most streams
    // (zero fill, UTF-16 text), so the rest of the shape is tested only
    // where that passed.
    const auto unit = load_lanes(b + 8);
    if (support::bytes::passing_lanes((load_lanes(b + 6) == 0) & (load_lanes(b + 7) == 0) & (unit != 0) &
                                      (load_lanes(b + 9) == 0)) == 0)
        return 0;
    const auto text_unit = ((unit >= 0x21) & (unit <= 0x7E)) | (unit == '\t') | (unit == '\n') | (unit == ' ');
    return support::bytes::passing_lanes((load_lanes(b + 5) <= 1) & (load_lanes(b + 6) == 0) & (load_lanes(b + 7) == 0) &
                                         text_unit & (load_lanes(b + 9) == 0));
}
}  // namespace

std::optional<RecordHit> record_at(std::span<const std::byte> b, std::size_t a) {
    if (a > b.size() || b.size() - a < 8) return std::nullopt;
    const std::uint32_t n = *read_le_at<std::uint32_t>(b, a + 4);
    if (n < 1 || n > 400 || b.size() - a - 8 < 2ull * n) return std::nullopt;
    // The units are checked before any text is made: most starts tried
    // are not records.
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto lo = std::to_integer<std::uint8_t>(b[a + 8 + 2 * i]);
        const auto hi = std::to_integer<std::uint8_t>(b[a + 9 + 2 * i]);
        if (hi != 0 || !((lo >= 0x21 && lo <= 0x7E) || lo == '\t' || lo == '\n' || lo == ' ')) return std::nullopt;
    }
    std::string text(n, '\0');
    for (std::uint32_t i = 0; i < n; ++i) text[i] = static_cast<char>(b[a + 8 + 2 * i]);
    while (!text.empty() && (text.back() == '\0' || text.back() == '\t' || text.back() == ' ' || text.back() == '/')) text.pop_back();
    return RecordHit{std::move(text), a, *read_le_at<std::uint32_t>(b, a), a + 8 + 2 * static_cast<std::size_t>(n)};
}

std::expected<std::vector<StringRecord>, rvt::error::Error> extract_partition_string_records(RevitFile& file) {
    const auto name = file.partition_stream_name();
    if (!name) return std::unexpected(rvt::error::Error::stream_not_found("no Partitions/NN stream"));
    auto inflated = file.inflated_partition(*name);
    if (!inflated) return std::unexpected(std::move(inflated.error()));
    const auto& s = **inflated;
    std::vector<StringRecord> out;
    std::uint64_t base = 0;
    for (std::size_t k = 0; k < s.member_ends().size(); ++k) {
        if (k > 0) base += 16;
        const auto member = *s.members_span(k, k);
        std::size_t start = 0;
        if (k > 0) {
            std::vector<std::byte> buf(kBoundaryPad, std::byte{0xFF});
            buf.insert(buf.end(), member.begin(), member.begin() + static_cast<std::ptrdiff_t>(std::min(member.size(), kBoundaryTake)));
            for (std::size_t pos = 11; pos <= 15; ++pos) {
                if (auto hit = record_at(buf, pos)) {
                    out.push_back({std::move(hit->text), base + pos - kBoundaryPad, hit->prefix});
                    start = hit->end - kBoundaryPad;
                    break;
                }
            }
        }
        for (std::size_t p = start; p + 9 < member.size();) {
            // Whole blocks of starts are screened at once; the starts that
            // pass are tried in order, and a record found moves the scan
            // past its end.
            std::uint32_t passing = 0;
            if (p + 9 + kScreenBlock <= member.size()) {
                passing = header_shaped_starts(member.data() + p);
                if (passing == 0) {
                    p += kScreenBlock;
                    continue;
                }
            } else {
                passing = header_shaped_at(member.data() + p) ? 1 : 0;
            }
            const std::size_t block = p;
            bool found = false;
            for (; passing != 0; passing &= passing - 1) {
                const std::size_t q = block + static_cast<std::size_t>(std::countr_zero(passing));
                if (auto hit = record_at(member, q)) {
                    out.push_back({std::move(hit->text), base + q, hit->prefix});
                    p = hit->end;
                    found = true;
                    break;
                }
            }
            if (!found) p = block + (block + 9 + kScreenBlock <= member.size() ? kScreenBlock : 1);
        }
        base += member.size();
    }
    return out;
}

}  // namespace rvt::object_graph
