/*
 * Turns what the Revit file knows about its own identifiers into the GlobalIds of the model. The
 * work has two halves: one reads the file once into a plain struct of sources, the other combines
 * those sources with the entities, storeys and side tables without touching the file again. Where
 * several sources can give the same GlobalId they are tried in a fixed order, with a value stored
 * in the file first. A source that is missing stays empty and leaves the slots that depend on it
 * unset instead of raising an error.
 */
#include "rvt/ifc/model_global_ids.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "rvt/basic_file_info.hpp"
#include "rvt/partition_content.hpp"
#include "rvt/ifc/step_writer/type_objects.hpp"
#include "support/hash.hpp"

namespace rvt::ifc {

namespace gids = rvt::research::revit_global_ids;
using entities::Element;

namespace {

// An element listed with this value gets a type GlobalId made from its own; an element absent from
// symbol_ids gets no entry in type_by_occurrence.
constexpr std::uint32_t kNoSymbol = 0xFFFFFFFFu;

std::optional<BasicFileInfo> basic_file_info(RevitFile& file) {
    auto bytes = file.read_stream("BasicFileInfo");
    if (!bytes) return std::nullopt;
    auto info = BasicFileInfo::from_bytes(*bytes);
    if (!info) return std::nullopt;
    return std::move(*info);
}

// Both ends are included. Callers pass 0 for an unknown release, which lies outside each range
// used here and so switches the release-bound steps off.
bool within(std::uint32_t release, std::uint32_t first, std::uint32_t last) {
    return release >= first && release <= last;
}

// Negative ids wrap to 32 bits before they are mixed in: -16 becomes 0xFFFFFFF0. Without an
// episode nothing can be derived.
std::optional<std::string> derived(const std::optional<std::array<std::uint8_t, 16>>& episode, std::int32_t id) {
    if (!episode) return std::nullopt;
    return gids::revit_ifc_global_id(*episode, static_cast<std::uint32_t>(id));
}

template <typename T>
std::optional<T> first_of(std::optional<T> a, std::optional<T> b) {
    return a ? a : b;
}

// The type object of an element without a family symbol: its own GlobalId
// with bit 43 of the 128-bit value inverted.
std::optional<std::string> with_bit_43_inverted(const std::string& global_id) {
    // 43 / 8 is 5 and 43 % 8 is 3, so mask 0x08 is flipped in byte 10. Flipping one bit keeps
    // different inputs different, and the result differs from the element's own GlobalId.
    auto bytes = gids::expand_ifc_guid(global_id);
    if (!bytes) return std::nullopt;
    // Bit 43 from the least significant end lies in byte 15 - 43 / 8.
    (*bytes)[15 - 43 / 8] ^= static_cast<std::uint8_t>(1u << (43 % 8));
    return gids::compress_ifc_guid(*bytes);
}

}  // namespace

std::optional<std::array<std::uint8_t, 16>> episode_guid(std::span<const std::byte> history,
                                                         std::optional<std::uint32_t> release) {
    // 102 is 86 + 16, the end of the last repeat compared below, so no read leaves the buffer. An
    // unknown release counts as 0 and is refused.
    if (!within(release.value_or(0), 2017, 2027) || history.size() < 102) return std::nullopt;
    const auto guid = history.subspan(22, 16);
    if (std::all_of(guid.begin(), guid.end(), [](std::byte b) { return b == std::byte{0}; })) return std::nullopt;
    // All three repeats must equal the bytes at 22; one mismatch means the bytes are not taken as
    // a GUID.
    for (const std::size_t at : {38u, 54u, 86u})
        if (!std::equal(guid.begin(), guid.end(), history.begin() + static_cast<std::ptrdiff_t>(at))) return std::nullopt;
    std::array<std::uint8_t, 16> out{};
    for (std::size_t k = 0; k < 16; ++k) out[k] = std::to_integer<std::uint8_t>(guid[k]);
    return out;
}

GlobalIdSources read_global_id_sources(RevitFile& file) {
    GlobalIdSources s;
    if (const auto info = basic_file_info(file)) {
        for (const auto& p : info->properties) {
            // The first property with this key decides. If its value is empty the GUID stays unset
            // and the digest below becomes the seed.
            if (p.key != "Unique Document GUID") continue;
            if (!p.value.empty()) s.document_guid = p.value;
            break;
        }
    }
    if (!s.document_guid) {
        // What the partitions decode to, so that bytes the conversion never
        // uses leave the GlobalIds alone; a file whose partitions give
        // nothing falls back to the digest of its bytes.
        const auto decoded = partition_content_digest(file);
        s.content_seed = "sha256:" + support::hash::to_hex(decoded ? *decoded : support::hash::sha256(file.container().bytes()));
    }
    // The release is read again on its own, as the derivations depend on it.
    if (const auto info = basic_file_info(file)) s.release = info->release_year;
    // Levels need a known layout release. If either step fails the list stays empty, and no storey
    // can be matched to a level later.
    if (auto layout = file.layout_release()) {
        if (auto levels = recover_partition_levels(file, *layout)) s.levels = std::move(*levels);
    }
    // The level ids must be collected before the stored GlobalIds are read, because that call
    // takes them as input.
    std::set<std::uint32_t> level_ids;
    for (const auto& level : s.levels) level_ids.insert(level.element_id);
    s.stored = gids::stored_global_ids(file, level_ids);
    // Needs s.release, so it has to stay after the line that sets it; with no release the episode
    // would be refused.
    if (auto history = gids::inflate_history(file)) s.episode = episode_guid(*history, s.release);
    if (auto table = gids::revit_global_ids(file)) s.element_table = std::move(*table);
    return s;
}

RevitGlobalIds global_ids_from_sources(const GlobalIdSources& s, const std::vector<entities::IfcEntity>& entities,
                                       const std::vector<Storey>& storeys, const TypedSideTables& tables) {
    RevitGlobalIds ids;
    ids.seed = s.document_guid ? s.document_guid : s.content_seed;
    ids.release_year = s.release;
    const std::uint32_t release = s.release.value_or(0);

    // The project, site and building take the fixed ids -16, -14 and -15 when the file stores no
    // GlobalId for them.
    ids.project = first_of(s.stored.project, derived(s.episode, -16));
    ids.site = first_of(s.stored.site, derived(s.episode, -14));
    ids.building = first_of(s.stored.building, derived(s.episode, -15));

    const bool derive_storeys = s.episode && within(release, 2017, 2022);
    for (std::size_t i = 0; i < storeys.size(); ++i) {
        const PartitionLevel* level = nullptr;
        std::size_t matches = 0;
        // Storeys are tied to levels by name alone, so the matches are counted. Two levels with
        // the same name give 2 and the storey is skipped, as it could otherwise take the GlobalId
        // of the wrong level.
        for (const auto& l : s.levels) {
            if (l.name != storeys[i].name) continue;
            level = &l;
            ++matches;
        }
        if (matches != 1) continue;
        std::optional<std::string> g;
        // Order of preference: the stored value, then the derived one up to release 2022, then the
        // element table from 2023 on.
        if (const auto stored = s.stored.by_element.find(level->element_id); stored != s.stored.by_element.end()) g = stored->second;
        if (!g && derive_storeys) g = derived(s.episode, static_cast<std::int32_t>(level->element_id));
        if (!g && within(release, 2023, 2027)) {
            if (const auto t = s.element_table.find(level->element_id); t != s.element_table.end()) g = t->second;
        }
        if (g) ids.storeys[i] = std::move(*g);
    }

    // Everything below looks ids up in the element table, so an empty one ends the work here with
    // the project and storey results kept.
    if (s.element_table.empty()) return ids;

    std::set<std::uint32_t> seen;
    std::set<std::uint32_t> fillers;
    std::set<std::uint32_t> hosted_fillers;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Element* e = entities[i].as<Element>();
        if (!e) continue;
        const auto id = step_writer::element_id_of(e->tag);
        if (!id) continue;
        // Only the first entity with a given element id gets its GlobalId. A second entity with
        // the same tag gets none, which keeps the value from appearing twice in ids.elements.
        if (seen.insert(*id).second) {
            if (const auto t = s.element_table.find(*id); t != s.element_table.end()) ids.elements[i] = t->second;
        }
        // Runs for repeated ids too, so an id counts as hosted as soon as one of its door or
        // window entities has a host.
        if (e->class_name == "IFCWINDOW" || e->class_name == "IFCDOOR") {
            fillers.insert(*id);
            if (e->host) hosted_fillers.insert(*id);
        }
    }

    for (const auto& [element, type] : tables.type_ids) {
        if (const auto t = s.element_table.find(type); t != s.element_table.end()) ids.stored_types[type] = t->second;
    }

    // From release 2025 on the hashed text has this extra ending. An unknown release is 0 and gets
    // none.
    const std::string_view suffix = release > 2024 ? " InAssembly: False" : "";
    for (const auto& [element, symbol] : tables.symbol_ids) {
        std::optional<std::string> g;
        if (symbol != kNoSymbol) {
            const auto t = s.element_table.find(symbol);
            if (t == s.element_table.end()) continue;
            if (fillers.contains(element)) {
                std::string_view flag = "False";
                // A known flip decides the flag. A hosted filler with no entry has an unknown flip
                // and is left out rather than given a guess; one without a host counts as not
                // flipped.
                if (const auto flip = tables.facing_flips.find(element); flip != tables.facing_flips.end()) {
                    flag = flip->second ? "True" : "False";
                } else if (hosted_fillers.contains(element)) {
                    continue;
                }
                // The text is hashed, so each character and space matters: a flipped door in 2025
                // hashes its symbol's GlobalId followed by "Sub-element:Flipped: True InAssembly:
                // False".
                g = gids::hashed_global_id(fmt::format("{}Sub-element:Flipped: {}{}", t->second, flag, suffix));
            } else {
                // When the symbol is also the element's type element, its GlobalId is already in
                // stored_types and needs no entry per occurrence.
                if (const auto type = tables.type_ids.find(element); type != tables.type_ids.end() && type->second == symbol)
                    continue;
                g = t->second;
            }
        } else {
            const auto t = s.element_table.find(element);
            if (t == s.element_table.end()) continue;
            g = with_bit_43_inverted(t->second);
        }
        if (g) ids.type_by_occurrence[element] = std::move(*g);
    }
    return ids;
}

RevitGlobalIds model_global_ids(RevitFile& file, const std::vector<entities::IfcEntity>& entities,
                                const std::vector<Storey>& storeys, const TypedSideTables& tables) {
    return global_ids_from_sources(read_global_id_sources(file), entities, storeys, tables);
}

}  // namespace rvt::ifc
