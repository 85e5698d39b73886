/*
 * Finds phase names by byte pattern in the inflated partition streams. phase_names first gathers
 * the two proofs that mark a phase record, the class tag from the schema and the ids of the type
 * records in the phase category. It then runs phase_records_in over each readable stream and
 * merges the results. Merging has to span all streams before anything is settled, since a name
 * holds only if no record of the same id contradicts it.
 */
#include "rvt/research/partition_phases.hpp"

#include <array>

#include "rvt/elem_table.hpp"
#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_type_records.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_phases {

namespace {

constexpr std::size_t kAnchor = 56;
constexpr std::uint32_t kMaxUnits = 256;
constexpr std::int64_t kPhaseCategory = -2000112;
constexpr std::array<std::uint8_t, 10> kTypeRecordBytes{0xFF, 0xFF, 0xFF, 0xFF, 0xD3, 0x02, 0x01, 0x00, 0x00, 0x00};

// A name a user gave a phase: not blank, and no control or replacement
// characters (those mark bytes that only look like a name).
bool plausible_name(std::string_view name) {
    if (support::text::trim(name).empty()) return false;
    for (const auto cp : support::text::code_points(name)) {
        if (!cp.valid) return false;
        const char32_t c = cp.value;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xFFFD && c <= 0xFFFF)) return false;
    }
    return true;
}

}  // namespace

// Each hit of the anchor at a is checked outwards: u32 1 at a - 12, the 64-bit id at a - 8, three
// zero bytes at a + 56, the u32 length at a + 59 and the text at a + 63.
std::vector<std::pair<std::uint32_t, std::string>> phase_records_in(std::span<const std::byte> bytes,
                                                                    std::optional<std::uint16_t> phase_tag,
                                                                    const std::set<std::uint32_t>& type_record_ids) {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    static const std::array<std::byte, kAnchor> anchor = [] {
        std::array<std::byte, kAnchor> a{};
        a.fill(std::byte{0xFF});
        return a;
    }();
    std::uint64_t from = 0;
    while (const auto hit = partition_element_records::find_subslice_from(bytes, anchor, from)) {
        const std::uint64_t a = *hit;
        // Resuming past the whole run means a run of 60 FF bytes is tried once, at its start,
        // where the zero check at a + 56 rejects it.
        from = a + kAnchor;
        if (a < 12 || a + 63 > bytes.size()) continue;
        if (bytes[a + 56] != std::byte{0} || bytes[a + 57] != std::byte{0} || bytes[a + 58] != std::byte{0}) continue;
        if (support::read_le_at<std::uint32_t>(bytes, a - 12) != 1u) continue;
        const auto id64 = support::read_le_at<std::uint64_t>(bytes, a - 8);
        // An id wider than 32 bits is refused, as cutting it down could turn it into another
        // element's id.
        if (!id64 || *id64 > 0xFFFFFFFFull) continue;
        const auto id = static_cast<std::uint32_t>(*id64);

        bool accepted = false;
        if (phase_tag && a >= 46) accepted = support::read_le_at<std::uint16_t>(bytes, a - 46) == *phase_tag;
        // Without a matching tag, the id must be a known type record and ten fixed bytes must
        // stand at a - 18. Their last four are the u32 1 already checked at a - 12.
        if (!accepted && type_record_ids.contains(id) && a >= 18) {
            accepted = true;
            for (std::size_t k = 0; k < kTypeRecordBytes.size(); ++k)
                accepted = accepted && bytes[a - 18 + k] == std::byte{kTypeRecordBytes[k]};
        }
        if (!accepted) continue;

        // The length counts UTF-16 units, so a name of 5 units takes 10 bytes and the stream must
        // reach a + 73.
        const auto n = support::read_le_at<std::uint32_t>(bytes, a + 59);
        if (!n || *n < 1 || *n > kMaxUnits || a + 63 + 2ull * *n > bytes.size()) continue;
        auto name = support::text::utf16le_strict(bytes.subspan(a + 63, 2ull * *n));
        if (!name || !plausible_name(*name)) continue;
        out.emplace_back(id, std::move(*name));
    }
    return out;
}

std::map<std::uint32_t, std::string> phase_names(RevitFile& file) {
    const auto release = file.layout_release();
    if (!release || *release != 2024) return {};
    std::optional<std::uint16_t> tag;
    // With no schema or no such class the tag stays empty, and records can then pass by their type
    // id alone.
    if (auto classes = file.memoised_schema_classes())
        if (const auto* c = (*classes)->find("ProjectPhase")) tag = c->tag;
    std::set<std::uint32_t> declared;
    if (auto records = elem_table::parse_records(file)) declared = elem_table::declared_ids(*records);
    std::set<std::uint32_t> type_ids;
    if (auto types = partition_type_records::scan_type_records(file, 2024, kPhaseCategory, declared))
        for (const auto& t : *types) type_ids.insert(t.element_id);

    // Any disagreement between records leaves the phase undecided.
    std::map<std::uint32_t, std::optional<std::string>> working;
    for (const auto& stream : file.partition_stream_names()) {
        const auto inflated = file.inflated_partition(stream);
        if (!inflated) continue;
        for (auto& [id, name] : phase_records_in((*inflated)->data(), tag, type_ids))
            copy_agreement::merge(working, id, std::move(name));
    }
    return copy_agreement::settled(std::move(working));
}

}  // namespace rvt::research::partition_phases
