#include "rvt/research/partition_names.hpp"

#include <array>

#include "rvt/reader.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_names {

namespace {

using Bytes = std::span<const std::byte>;
using partition_element_records::find_subslice_from;

constexpr std::uint64_t kFramedWindow = 1536;

bool entry_name_ok(std::string_view name) {
    const auto chars = support::text::to_utf32(name);
    for (const char32_t c : chars)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xFFF0) return false;
    return !(chars.size() == 1 && chars[0] > 0x7F);
}

// A name text: something besides white space, no control character and,
// for the framed readers, no replacement or non-character at the end of
// the plane.
bool name_text_ok(std::string_view name) {
    bool visible = false;
    for (const char32_t c : support::text::to_utf32(name)) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xFFFD && c <= 0xFFFF)) return false;
        if (!support::text::is_white_space(c)) visible = true;
    }
    return visible;
}

// The element-data record class tag of each release of the 32-bit layouts.
std::optional<std::uint16_t> element_data_tag(std::uint32_t release) {
    constexpr std::array<std::uint16_t, 16> tags{377, 419, 433, 469, 535, 592, 593, 591,
                                                 597, 605, 611, 612, 620, 637, 653, 704};
    if (release < 2008 || release > 2023) return std::nullopt;
    return tags[release - 2008];
}

}  // namespace

void NameVotes::note(std::uint32_t id, std::string name) {
    auto [it, fresh] = names_.try_emplace(id, name);
    if (!fresh && it->second && *it->second != name) it->second.reset();
}

std::map<std::uint32_t, std::string> NameVotes::decided() && {
    std::map<std::uint32_t, std::string> out;
    for (auto& [id, name] : names_)
        if (name) out.emplace(id, std::move(*name));
    return out;
}

void note_name_entries(Bytes b, const std::set<std::uint32_t>& declared, NameVotes& votes) {
    if (declared.empty()) return;
    constexpr std::array<std::byte, 4> one{std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};
    std::uint64_t from = 0;
    while (const auto h = find_subslice_from(b, one, from)) {
        from = *h + 4;
        const auto id = support::read_le_at<std::uint32_t>(b, *h + 4);
        const auto n = support::read_le_at<std::uint32_t>(b, *h + 8);
        if (!id || !n || *n < 1 || *n > 128 || !declared.contains(*id)) continue;
        if (b.size() - (*h + 12) < 2ull * *n) continue;
        auto name = support::text::utf16le_strict(b.subspan(static_cast<std::size_t>(*h + 12), 2ull * *n));
        if (!name || !entry_name_ok(*name)) continue;
        votes.note(*id, std::move(*name));
    }
}

std::map<std::uint32_t, std::string> name_entries_2023(RevitFile& file, const std::set<std::uint32_t>& declared) {
    NameVotes votes;
    if (declared.empty()) return {};
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        note_name_entries((*inflated)->data(), declared, votes);
    }
    return std::move(votes).decided();
}

std::optional<std::string> first_framed_name(Bytes b, std::uint64_t start, std::span<const std::byte, 10> stop,
                                             bool strict) {
    if (start > b.size()) return std::nullopt;
    const std::uint64_t end = std::min<std::uint64_t>(b.size(), start + kFramedWindow);
    const Bytes window = b.first(static_cast<std::size_t>(end));
    constexpr std::array<std::byte, 4> ff{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}};
    std::uint64_t from = start;
    while (const auto h = find_subslice_from(window, ff, from)) {
        from = *h + 4;
        if (b.size() - *h < 10) continue;
        if (std::equal(stop.begin(), stop.end(), b.begin() + static_cast<std::ptrdiff_t>(*h))) {
            if (strict) return std::nullopt;
            continue;
        }
        if (support::read_le_at<std::uint16_t>(b, *h + 4) == 0xFFFFu) continue;
        const auto n = *support::read_le_at<std::uint32_t>(b, *h + 6);
        if (n < 1 || n > 256 || (strict && n == 1)) continue;
        if (b.size() - (*h + 10) < 2ull * n) continue;
        auto name = support::text::utf16le_strict(b.subspan(static_cast<std::size_t>(*h + 10), 2ull * n));
        if (!name || !name_text_ok(*name)) continue;
        return std::move(*name);
    }
    return std::nullopt;
}

std::map<std::uint32_t, std::string> find_element_data_names_32(Bytes b, std::uint32_t release,
                                                                const std::set<std::uint32_t>& wanted) {
    const auto tag = element_data_tag(release);
    if (!tag || wanted.empty()) return {};
    const std::array<std::byte, 10> frame{std::byte{0xFF},        std::byte{0xFF},      std::byte{0xFF}, std::byte{0xFF},
                                          std::byte(*tag & 0xFF), std::byte(*tag >> 8), std::byte{1},    std::byte{0},
                                          std::byte{0},           std::byte{0}};
    NameVotes votes;
    std::uint64_t from = 0;
    while (const auto u = find_subslice_from(b, frame, from)) {
        from = *u + 10;
        const auto id = support::read_le_at<std::uint32_t>(b, *u + 10);
        if (!id || !wanted.contains(*id)) continue;
        if (auto name = first_framed_name(b, *u + 18, frame, release < 2019)) votes.note(*id, std::move(*name));
    }
    return std::move(votes).decided();
}

}  // namespace rvt::research::partition_names
