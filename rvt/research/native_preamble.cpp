// The document preamble: the class definitions, the element index and the
// increment table, read once per file and shared by every native walk; and
// the partition routing that picks an element's current copy from it.

#include <fmt/format.h>

#include "rvt/partition_number.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_es_catalog.hpp"

namespace rvt::research::native_document {

using rvt::error::Error;

namespace {

// What is kept per file: the preamble together with the number of inline history episodes met
// while building it, so that a later caller with the stricter contract can still be refused.
struct Memo {
    std::shared_ptr<const Preamble> preamble;
    // Stays 0 when the preamble was built without inline episodes being allowed.
    std::uint64_t inline_episodes = 0;
};
constexpr MemoKey<Memo> kPreamble;

// Reads one preamble stream and files its envelope under its name.
std::expected<std::vector<std::byte>, Error> read_filed(RevitFile& file, std::map<std::string, StreamEnvelope>& envelopes,
                                                        const std::string& name) {
    auto read = read_single_envelope(file, name);
    if (!read) return std::unexpected(read.error());
    // Reached only after a successful read, so a stream that failed has no envelope entry.
    envelopes[name] = std::move(read->second);
    return std::move(read->first);
}

}  // namespace

// Builds the preamble on the first successful call and hands out the same shared object
// afterwards. Errors return before anything is kept, so a failed build is tried again on the next
// call.
std::expected<std::shared_ptr<const Preamble>, Error> native_preamble(RevitFile& file, bool with_episodes) {
    if (auto held = file.memos().get(kPreamble)) {
        // Both kinds of caller share one memo. If a call with episodes stored a count of 3, a
        // later call without them gets this error, while another call with them gets the held
        // preamble. A count of 0 serves both.
        if (!with_episodes && held->inline_episodes != 0)
            return std::unexpected(Error::invalid_input("inline history episodes require a different contract"));
        return held->preamble;
    }
    auto out = std::make_shared<Preamble>();
    // The order of the reads matters: the class registry is needed to parse every later stream,
    // and the episode guids from the history are needed to read the element index.
    auto schema = read_filed(file, out->envelopes, "Formats/Latest");
    if (!schema) return std::unexpected(schema.error());
    auto registry = schema_registry::parse(*schema);
    if (!registry) return std::unexpected(registry.error());
    out->registry = std::move(*registry);
    auto history = read_filed(file, out->envelopes, "Global/History");
    if (!history) return std::unexpected(history.error());
    auto episodes = native_index::read_creation_episodes(*history, out->registry, with_episodes);
    if (!episodes) return std::unexpected(episodes.error());
    auto table = read_filed(file, out->envelopes, "Global/ElemTable");
    if (!table) return std::unexpected(table.error());
    auto index = native_index::read_element_index(*table, out->registry, episodes->guids);
    if (!index) return std::unexpected(index.error());
    out->index = std::move(*index);
    auto increments = read_filed(file, out->envelopes, "Global/DocumentIncrementTable");
    if (!increments) return std::unexpected(increments.error());
    auto rows = native_index::read_increments(*increments, out->registry);
    if (!rows) return std::unexpected(rows.error());
    out->increments = std::move(*rows);
    // A document without a readable catalogue still walks: the failure is
    // kept as text and reported by the walks.
    if (auto global = read_filed(file, out->envelopes, "Global/Latest"); !global) {
        out->es_catalog_error = global.error().text();
    } else if (auto catalog = native_es_catalog::read_global(out->registry, *global); !catalog) {
        out->es_catalog_error = catalog.error().text();
    } else {
        out->es_catalog = std::move(*catalog);
    }
    auto memo = std::make_shared<Memo>();
    memo->preamble = std::move(out);
    memo->inline_episodes = with_episodes ? episodes->inline_count : 0;
    // Copied before the memo is moved away on the next line, since the memo pointer cannot be used
    // after that.
    auto preamble = memo->preamble;
    file.memos().keep(kPreamble, std::move(memo));
    return preamble;
}

// Maps full stream names to their partition numbers. For "Partitions/12" the text "12" is parsed;
// "Partitions/12/x" lies a level deeper and is skipped, as is a name that yields no number.
std::map<std::string, std::uint32_t> partition_numbers(const RevitFile& file) {
    std::map<std::string, std::uint32_t> out;
    constexpr std::string_view kPrefix = "Partitions/";
    for (const auto& name : file.stream_names()) {
        if (!name.starts_with(kPrefix)) continue;
        const std::string_view rest = std::string_view(name).substr(kPrefix.size());
        if (rest.find('/') != std::string_view::npos) continue;
        if (const auto n = rvt::partition_number(rest)) out.emplace(name, *n);
    }
    return out;
}

// Picks the partition whose copy of an element counts, or nothing when an unread partition leaves
// that open. With routed 4 and holders {2, 6}, the answer is 6 if nothing is unread or only 3 is,
// but empty if 9 is unread, because 9 might hold a later copy. With routed 6 the answer is 6 even
// when 9 is unread.
std::optional<std::uint32_t> current_copy(std::uint32_t routed, const std::set<std::uint32_t>& holders,
                                          const std::set<std::uint32_t>& unread) {
    if (unread.contains(routed)) return std::nullopt;
    // With no known holder the routing stands alone. This test also guarantees that the set is not
    // empty when its last element is read below.
    if (holders.empty() || holders.contains(routed)) return routed;
    const std::uint32_t highest = *holders.rbegin();
    if (!unread.empty() && *unread.rbegin() > highest) return std::nullopt;
    return highest;
}

// Elements that cannot be decided are missing from the result, so absence means unknown. A
// preamble that fails, including one refused for inline episodes, gives an empty map.
std::map<std::uint32_t, std::uint32_t> current_partitions(RevitFile& file,
                                                          const std::map<std::uint32_t, std::set<std::uint32_t>>& holders) {
    std::map<std::uint32_t, std::uint32_t> out;
    if (holders.empty()) return out;
    auto preamble = native_preamble(file, false);
    if (!preamble) return out;
    std::set<std::uint32_t> present, unread;
    for (const auto& [name, n] : partition_numbers(file)) {
        present.insert(n);
        // A stream above the size limit counts as present for routing but unread for the choice of
        // copy. One whose size is not known is not marked unread.
        if (auto size = file.stream_size(name); size && *size > file.limits().max_stream_bytes) unread.insert(n);
    }
    const auto& identities = (*preamble)->index.identities;
    for (const auto& [id, held] : holders) {
        auto it = identities.find(id);
        if (it == identities.end()) continue;
        // Routing goes by the episode of the last modification, not of the creation, and is given
        // the partitions that exist in this file.
        auto routed = native_index::route_episode(it->second.modified_episode, (*preamble)->increments, present);
        if (!routed || held.empty()) continue;
        if (auto chosen = current_copy(*routed, held, unread)) out.emplace(id, *chosen);
    }
    return out;
}

}  // namespace rvt::research::native_document
