#include "rvt/object_graph.hpp"

#include <algorithm>

#include "rvt/reader.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::object_graph {

namespace {
using support::read_le_at;
constexpr std::size_t kBoundaryPad = 16;
constexpr std::size_t kBoundaryTake = 808;
}  // namespace

std::optional<RecordHit> record_at(std::span<const std::byte> b, std::size_t a) {
    if (a > b.size() || b.size() - a < 8) return std::nullopt;
    const std::uint32_t n = *read_le_at<std::uint32_t>(b, a + 4);
    if (n < 1 || n > 400 || b.size() - a - 8 < 2ull * n) return std::nullopt;
    std::string text;
    text.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto lo = std::to_integer<std::uint8_t>(b[a + 8 + 2 * i]);
        const auto hi = std::to_integer<std::uint8_t>(b[a + 9 + 2 * i]);
        if (hi != 0 || !((lo >= 0x21 && lo <= 0x7E) || lo == '\t' || lo == '\n' || lo == ' ')) return std::nullopt;
        text.push_back(static_cast<char>(lo));
    }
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
            const auto at = [&](std::size_t i) { return std::to_integer<std::uint8_t>(member[p + i]); };
            if ((at(5) == 0 || at(5) == 1) && at(6) == 0 && at(7) == 0 && at(8) != 0 && at(9) == 0) {
                if (auto hit = record_at(member, p)) {
                    out.push_back({std::move(hit->text), base + p, hit->prefix});
                    p = hit->end;
                    continue;
                }
            }
            ++p;
        }
        base += member.size();
    }
    return out;
}

}  // namespace rvt::object_graph
