// The one walk over the element records of the partition streams: a
// locating pass finds the partitions that hold each wanted element, a
// delivering pass hands out exactly one current copy per element and channel.

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include <absl/container/flat_hash_set.h>

#include "rvt/compression.hpp"
#include "rvt/field_names.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_json.hpp"
#include "rvt/research/native_metadata.hpp"
#include "support/hash.hpp"

namespace rvt::research::native_document {

using rvt::error::Error;

namespace {

// Also serves as the mark for a group budget the caller left alone: open_summary raises a budget
// equal to this value to the file's inflate limit, and locate_holders uses the remembered index
// only with it.
constexpr std::uint64_t kDefaultGroupBytes = 268'435'456;

using ChannelId = std::pair<std::uint64_t, std::uint64_t>;  // (channel, element id)

struct Partition {
    std::string name;
    std::uint32_t number = 0;
};

// What one walk keeps between its passes.
struct Walk {
    // The three references are borrowed, so the file, the options and the preamble must outlive
    // the walk.
    RevitFile& file;
    const Options& options;
    const Preamble& preamble;
    std::vector<Partition> partitions;
    // Numbers of all listed partitions, the unread ones included. Routing an episode to its
    // partition needs the full list.
    std::set<std::uint32_t> present;
    // Partitions over the stream limit. walk_partition passes over them, and the choice of the
    // current copy has to know that their contents were not seen.
    std::set<std::uint32_t> unread;
    // The elements asked for by id, or every indexed element (`every`):
    // most walks ask for all, and each copied the index's ids into a set.
    std::set<std::uint64_t> candidates;
    // Filled by the locating pass and read by the delivering pass, which needs to know all
    // partitions holding an element before it can pick one copy.
    std::map<ChannelId, std::set<std::uint32_t>> holders;
    // Pairs of partition number and group offset. It is set only when a remembered index did the
    // locating; without a value the delivering pass takes every group.
    std::optional<std::set<std::pair<std::uint32_t, std::uint64_t>>> group_selection;
    std::uint64_t byte_budget = 0;
    bool every = false;

    // Both branches accept indexed ids only, since open_summary puts no id into `candidates` that
    // the index lacks.
    bool candidate(std::uint64_t id) const {
        return every ? preamble.index.identities.contains(id) : candidates.contains(id);
    }
    std::uint64_t candidate_count() const { return every ? preamble.index.identities.size() : candidates.size(); }

    // The class is named by the little-endian 16-bit word that opens the body. A body shorter than
    // two bytes has no class and gives null.
    const schema_registry::Class* class_of(std::span<const std::byte> body) const {
        auto word = support::read_le_at<std::uint16_t>(body, 0);
        return word ? preamble.registry.by_tag(*word) : nullptr;
    }

    // Ids and classes add up rather than narrow each other: a record passes if its id was asked
    // for or if its class was. The class path checks the index as well, so a true result means
    // that the id is indexed, and Delivery::record relies on this.
    bool wanted(std::uint64_t id, const schema_registry::Class* cls) const {
        if (candidate(id)) return true;
        if (options.classes.empty() || !preamble.index.identities.contains(id)) return false;
        return cls && options.classes.contains(cls->name);
    }
};

// Stored partitions are kept without their page checksums for the rest of
// the run, up to this many bytes in all: every walk passes over each
// partition twice, and several walks run.
constexpr std::uint64_t kKeptStrippedBytes = 268'435'456;
constexpr MemoKey<std::vector<std::byte>, std::string> kStripped;
constexpr MemoKey<std::uint64_t> kStrippedBytes;

// Gives the partition without its page checksums, from the file's memos if an earlier pass kept it
// there. The shared pointer keeps the bytes alive for the caller whether or not they were kept.
std::expected<std::shared_ptr<const std::vector<std::byte>>, Error> stripped_partition(RevitFile& file, const std::string& name) {
    if (auto kept = file.memos().get(kStripped, name)) return kept;
    auto read = file.read_stream(name);
    if (!read) return std::unexpected(read.error());
    auto stripped = std::make_shared<const std::vector<std::byte>>(compression::strip_revit_page_checksums(*read));
    const auto total = file.memos().get(kStrippedBytes);
    const std::uint64_t held = total ? *total : 0;
    // The room left is worked out by subtraction, with `held` clamped so that the unsigned result
    // can't wrap. With 200,000,000 bytes held, a partition of 68,435,456 bytes still fits and one
    // a byte longer does not.
    if (stripped->size() <= kKeptStrippedBytes - std::min(held, kKeptStrippedBytes)) {
        file.memos().keep(kStripped, name, stripped);
        file.memos().keep(kStrippedBytes, std::make_shared<const std::uint64_t>(held + stripped->size()));
    }
    // A partition that found no room is still returned; a later pass then reads and strips it
    // again.
    return stripped;
}

// A group whose records do not split as its marker declares them (their
// count, their body bytes, its channel): the marker or the group is damaged,
// as both are what the writer made them, and the stream is noted so.
std::unexpected<Error> damaged_group(RevitFile& file, const Partition& p, const Error& error) {
    file.note_damaged(p.name, error);
    return std::unexpected(error);
}

// Walks one partition's groups; a stream over the read limit is skipped.
std::expected<std::optional<native_segments::Statistics>, Error> walk_partition(Walk& w, const Partition& p, bool deliver,
                                                                                const native_segments::GroupHandler& handler) {
    // An empty optional means skipped, which callers must tell apart from an error and from
    // statistics.
    if (w.unread.contains(p.number)) return std::nullopt;
    auto held = stripped_partition(w.file, p.name);
    if (!held) return std::unexpected(held.error());
    const auto& stripped = **held;
    // Declared at this level so that the shared bytes live until the walk below, which gets only a
    // plain pointer to them, has ended.
    SharedInflated memo;
    // A selective walk starts with the full budget, any other with the group budget from the
    // options.
    std::uint64_t budget = w.options.selective ? w.byte_budget : w.options.group_bytes;
    if (!w.options.selective) {
        if (auto m = w.file.inflated_partition(p.name); m && *m) {
            memo = *m;
            // Bytes that are already inflated may exceed the group budget, so it grows to their
            // size but not past the walk's own limit. With a group budget of 256 MiB, a walk limit
            // of 1 GiB and 400 MiB inflated, the budget becomes 400 MiB. With a group budget set
            // by the caller both limits are equal and nothing grows.
            budget = std::min(w.byte_budget, std::max<std::uint64_t>(w.options.group_bytes, memo->data().size()));
        }
    }
    // By default every group is taken. The locating pass must keep it so, because it can't know
    // yet which groups matter.
    native_segments::Selection select = [](std::uint64_t, bool) { return true; };
    if (deliver && w.options.selective && w.group_selection)
        select = [&w, &p](std::uint64_t offset, bool keyed) {
            return !keyed && w.group_selection->contains({p.number, offset});
        };
    std::optional<Error> framing_fault;
    auto stats = native_segments::walk_selected(stripped, p.number, memo.get(), budget, w.preamble.registry,
                                                select, handler, &framing_fault);
    // The partition's framing cannot be what the writer puts there: what
    // the walk would have read from it is lost, so the stream is damaged
    // whatever reading falls back to.
    if (framing_fault) w.file.note_damaged(p.name, *framing_fault);
    // This comes after the damage note, so a framing fault is on record even when the walk itself
    // fails.
    if (!stats) return std::unexpected(stats.error());
    return std::move(*stats);
}

// Whether a class (or one of its ancestors) can own a parameter definition.
bool definition_candidate(const schema_registry::Registry& registry, const schema_registry::Class* cls) {
    // A class the registry doesn't know can't be searched for fields, so it counts as no
    // candidate.
    if (!cls) return false;
    // These four names are compared with the class itself only; the climb below looks at fields,
    // not at the names of ancestors.
    if (cls->name == "Family" || cls->name == "UnitsElem" || cls->name == "ParamBinding" || cls->name == "FamilySymbol")
        return true;
    // The step limit ends the climb even if the parent tags of a damaged registry form a loop.
    for (int k = 0; cls && k < 128; ++k) {
        for (const auto& f : cls->fields)
            if (f.name == field_names::pParamDef) return true;
        // A parent tag below 12 ends the climb without a look-up, as does a tag that the registry
        // can't resolve.
        cls = cls->parent.tag >= 12 ? registry.by_tag(cls->parent.tag) : nullptr;
    }
    return false;
}

}  // namespace

// Without needles and without the definition filter, each wanted record is decoded and delivered.
std::expected<Summary, Error> extract_records(RevitFile& file, const Options& options, const Visitor& visit) {
    return extract_records(file, options, nullptr, false, visit);
}

std::expected<Summary, Error> extract_records(RevitFile& file, const Options& options, const IdNeedles* needles,
                                              bool definition_candidates, const Visitor& visit) {
    // Static because the walk keeps a reference to the definitions; the one empty registry serves
    // all calls that bring none.
    static const native_parameter_definitions::Registry kNoDefinitions;
    return extract_records(file, options, kNoDefinitions, needles, definition_candidates, visit);
}

namespace {

// The partition streams of the file by number; a stream over the read
// limit is left unread.
std::expected<void, Error> list_partitions(RevitFile& file, Walk& w) {
    // Fills `partitions`, `present` and `unread`. It has to run before open_summary and
    // locate_holders, which both read `unread`.
    const auto numbers = partition_numbers(file);
    for (const auto& name : file.stream_names()) {
        if (!name.starts_with("Partitions/")) continue;
        auto it = numbers.find(name);
        // One partition name without a number fails the whole extraction, since its records could
        // not be routed or compared with other copies.
        if (it == numbers.end()) return std::unexpected(Error::invalid_input(fmt::format("invalid partition number in {}", name)));
        w.partitions.push_back({name, it->second});
        w.present.insert(it->second);
        // An oversized stream stays in `partitions` and `present` and is only marked. A stream
        // whose size can't be told is not marked.
        if (auto size = file.stream_size(name); size && *size > file.limits().max_stream_bytes) w.unread.insert(it->second);
    }
    return {};
}

// The candidate elements, the group budget and the summary's opening
// figures.
Summary open_summary(RevitFile& file, const Options& options, const Preamble& pre, Walk& w, std::uint32_t release) {
    Summary summary;
    // Naming neither ids nor classes asks for everything. With classes alone, `every` stays false
    // and `candidates` stays empty, so Walk::wanted decides by class.
    if (options.ids.empty() && options.classes.empty()) {
        w.every = true;
    } else {
        for (auto id : options.ids) {
            // An id the index doesn't hold is reported as absent instead of failing the walk.
            if (pre.index.identities.contains(id)) w.candidates.insert(id);
            else summary.absent_ids.push_back(id);
        }
    }
    // The default is raised if the file allows more and is never lowered; a budget the caller
    // chose is taken as it is.
    w.byte_budget = options.group_bytes == kDefaultGroupBytes ? std::max(kDefaultGroupBytes, file.limits().max_inflate_bytes)
                                                              : options.group_bytes;
    if (pre.es_catalog) {
        summary.es_schemas = pre.es_catalog->first;
        summary.catalogue = pre.es_catalog->second;
    }
    summary.catalogue_error = pre.es_catalog_error;
    summary.envelopes = pre.envelopes;
    summary.schema_digest = pre.registry.digest;
    summary.stream_limit = file.limits().max_stream_bytes;
    summary.byte_budget = w.byte_budget;
    summary.value_budget = options.value_budget;
    summary.object_budget = options.object_budget;
    summary.indexed = pre.index.identities.size();
    summary.graveyard = pre.index.graveyard.size();
    // Counts ids only. A walk by class alone reports 0 here, because its matches are not known
    // until the records are read.
    summary.candidates = w.candidate_count();
    summary.unread_partitions.assign(w.unread.begin(), w.unread.end());
    summary.release = release;
    return summary;
}

// Locating: the partitions that hold each wanted element, from the
// remembered index or by a pass over every partition; gives back the
// partitions the delivering pass walks.
std::expected<std::set<std::uint32_t>, Error> locate_holders(RevitFile& file, const Options& options, const Preamble& pre,
                                                             Walk& w, std::uint32_t release) {
    // The remembered index is filed under the channel alone, so it may be used or built only when
    // nothing else could change its contents: one channel, the default group budget and no skipped
    // partition.
    const bool single = options.channels.size() == 1 && options.group_bytes == kDefaultGroupBytes && w.unread.empty();
    // The 0 is a filler that is not used as a key, as both uses of the key depend on `single`.
    const std::uint64_t channel_key = single ? *options.channels.begin() : 0;
    auto remembered = single ? remembered_record_index(file, channel_key) : nullptr;
    std::set<std::uint32_t> walked;
    if (remembered) {
        // Set even if no entry matches. The selection is then empty, and so is the returned set,
        // which means that no partition is walked again.
        w.group_selection.emplace();
        for (const auto& e : remembered->entries) {
            if (!options.channels.contains(e.channel)) continue;
            const auto* cls = e.class_word ? pre.registry.by_tag(*e.class_word) : nullptr;
            // The index holds every record of its channel, so this walk's own ids and classes are
            // applied here, with the class found from the saved class word.
            if (!w.wanted(e.element_id, cls)) continue;
            w.holders[{e.channel, e.element_id}].insert(e.partition);
            // Remembers the very group, so that a selective delivering pass can leave out the
            // other groups of the partition.
            w.group_selection->insert({e.partition, e.group_offset});
            walked.insert(e.partition);
        }
        return walked;
    }
    std::optional<RecordIndex> building;
    // An index is built only on request, and only under the conditions that let a later walk use
    // it.
    if (options.remember_index && single) building.emplace();
    for (const auto& p : w.partitions) {
        auto located = walk_partition(
            w, p, false,
            [&](const native_segments::GroupHeader& header, std::span<const std::byte> bytes,
                std::optional<std::uint64_t> base) -> std::expected<void, Error> {
                // Keyed groups and other channels are left out before their records are split, so
                // a damaged group among them does not stop this pass.
                if (header.content_key || !options.channels.contains(header.channel)) return {};
                auto records = group_records(header, bytes, release);
                if (!records) return damaged_group(w.file, p, records.error());
                for (const auto& r : *records) {
                    const auto body = bytes.subspan(r.body_start, r.body_end - r.body_start);
                    const auto word = support::read_le_at<std::uint16_t>(body, 0);
                    // Entries are added before the wanted test. The index must cover every record
                    // of the channel, because a later walk may ask for other elements.
                    if (building)
                        building->entries.push_back({header.channel, r.element_id, p.number, word,
                                                     base ? std::optional(*base + r.record_offset) : std::nullopt,
                                                     header.first_marker_offset});
                    // A set of partitions is kept for each element, so two records of one element
                    // in the same partition count once here. Delivery::record is what notices such
                    // a pair.
                    if (w.wanted(r.element_id, word ? pre.registry.by_tag(*word) : nullptr))
                        w.holders[{header.channel, r.element_id}].insert(p.number);
                }
                return {};
            });
        if (!located) return std::unexpected(located.error());
    }
    // Reached only after all partitions were walked without an error, so a partial index is not
    // remembered.
    if (building) remember_record_index(file, channel_key, std::move(*building));
    // Without an index the delivering pass visits every partition, even those that hold no wanted
    // element.
    for (const auto& p : w.partitions) walked.insert(p.number);
    return walked;
}

// Delivering: exactly one current copy of each wanted element and channel,
// decoded and handed to the visitor.
class Delivery {
public:
    // The object only borrows what it is given, so the walk, the summary and the visitor must
    // outlive it. Decoding plans are shared between walks with the same schema digest if a shared
    // cache exists, and otherwise belong to this object.
    Delivery(RevitFile& file, const Options& options, const native_parameter_definitions::Registry& definitions,
             const IdNeedles* needles, bool definition_candidates, const Visitor& visit, Walk& w, Summary& summary,
             std::uint32_t release)
        : file_(file),
          options_(options),
          definitions_(definitions),
          needles_(needles),
          definition_candidates_(definition_candidates),
          visit_(visit),
          pre_(w.preamble),
          w_(w),
          summary_(summary),
          release_(release),
          shared_plans_(native_parameters::PlanCache::shared_for(pre_.registry.digest)),
          plans_(shared_plans_ ? *shared_plans_ : local_plans_),
          budgets_{options.value_budget, options.object_budget, 128} {}

    // The records of one group of partition p.
    std::expected<void, Error> group(const Partition& p, const native_segments::GroupHeader& header,
                                     std::span<const std::byte> bytes, std::optional<std::uint64_t> base);

    // The value sources noted, then the candidates that no copy delivered.
    void finish();

private:
    std::expected<void, Error> record(const Partition& p, const native_segments::GroupHeader& header,
                                      std::span<const std::byte> bytes, std::optional<std::uint64_t> base,
                                      const RecordEntry& r);
    std::expected<bool, Error> is_definition_candidate(std::span<const std::byte> body, const schema_registry::Class* cls);
    void decode_base(Record& record, std::span<const std::byte> body);
    void decode_graph(Record& record, std::span<const std::byte> body, const schema_registry::Class* cls,
                      const native_segments::GroupHeader& header, std::optional<std::vector<std::string>>& selected);
    void derive_identifiers(Record& record, std::span<const std::byte> body);

    RevitFile& file_;
    const Options& options_;
    const native_parameter_definitions::Registry& definitions_;
    const IdNeedles* needles_;
    const bool definition_candidates_;
    const Visitor& visit_;
    const Preamble& pre_;
    Walk& w_;
    Summary& summary_;
    const std::uint32_t release_;
    // Looked up for every record a walk delivers; its ids are sorted where
    // an order matters (finish).
    absl::flat_hash_set<ChannelId> delivered_;
    // Gathered during the walk and handed to the file in finish, so a walk that fails part way
    // notes no sources.
    std::vector<std::pair<std::uint32_t, ValueSource>> sources_;
    std::unordered_map<std::uint16_t, bool> candidate_classes_;
    // Members are set up in the order they are declared. `plans_` binds to one of the two caches
    // above it, so it has to stay below both.
    native_parameters::PlanCache local_plans_;
    native_parameters::PlanCache* shared_plans_;
    native_parameters::PlanCache& plans_;
    const native_parameters::GraphBudgets budgets_;
};

std::expected<void, Error> Delivery::group(const Partition& p, const native_segments::GroupHeader& header,
                                           std::span<const std::byte> bytes, std::optional<std::uint64_t> base) {
    // Keyed groups are counted and left out before any attempt to split them.
    if (header.content_key) {
        ++summary_.keyed_skipped;
        return {};
    }
    // The split comes before the channel test, so a damaged group ends the delivering pass even
    // when its channel was not asked for.
    auto records = group_records(header, bytes, release_);
    if (!records) return damaged_group(file_, p, records.error());
    if (!options_.channels.contains(header.channel)) return {};
    for (const auto& r : *records)
        if (auto done = record(p, header, bytes, base, r); !done) return done;
    return {};
}

// Whether a record's class (or an ancestor) can own a parameter definition,
// by its class word, once per word.
std::expected<bool, Error> Delivery::is_definition_candidate(std::span<const std::byte> body,
                                                             const schema_registry::Class* cls) {
    auto word = support::read_le_at<std::uint16_t>(body, 0);
    if (!word) return std::unexpected(Error::invalid_input("truncated definition candidate tag"));
    // Inserts a false placeholder and replaces it only for a new word, so the parent chain is
    // climbed once for each class word and not for each record.
    auto [it, fresh] = candidate_classes_.try_emplace(*word, false);
    if (fresh) it->second = definition_candidate(pre_.registry, cls);
    return it->second;
}

// The element base alone, for a class outside the graph classes.
void Delivery::decode_base(Record& record, std::span<const std::byte> body) {
    // A base that can't be decoded doesn't stop the walk: the record is still delivered, with the
    // reason in `refusal`.
    auto decoded = native_element::decode_base(body, pre_.registry);
    if (decoded) {
        record.status = "element_base";
        record.base = std::move(*decoded);
    } else {
        record.status = "unsupported_element_base";
        record.refusal = decoded.error().text();
    }
}

// The bounded object graph of the record, its metadata and its class's
// coverage; an owner graph must name the indexed element.
void Delivery::decode_graph(Record& record, std::span<const std::byte> body, const schema_registry::Class* cls,
                            const native_segments::GroupHeader& header, std::optional<std::vector<std::string>>& selected) {
    // Without a selection the decoder gets a null pointer in its place. The plan cache is passed
    // along so that records can share the work of planning.
    auto graph = native_parameters::decode_graph_in(body, pre_.registry, budgets_,
                                                    pre_.es_catalog ? &pre_.es_catalog->first : nullptr,
                                                    selected ? &*selected : nullptr, plans_);
    std::optional<std::string> refusal;
    // The tests run from the least to the most specific: there is an object, it has an m_id, and
    // that id equals the indexed one. Negative ids are refused before the cast, which would turn
    // -1 into 18446744073709551615.
    if (graph && header.channel == 102) {
        if (graph->objects.empty()) refusal = "empty owner graph";
        else if (const auto* id = graph->objects.front().value.get("m_id"); !id)
            refusal = "unsupported saved identifier shape";
        else if (auto owner = native_metadata::identifier(*id);
                 !owner || *owner < 0 || static_cast<std::uint64_t>(*owner) != record.element_id)
            refusal = fmt::format("serialized owner identity disagrees with indexed record {}", record.element_id);
    }
    // A decoding failure sets the reason here. The owner tests above run only on a decoded graph,
    // so at most one of the two sets it.
    if (!graph) refusal = graph.error().text();
    // Records without a registered class share one entry. In each entry `records` equals
    // `complete` plus `unsupported`.
    auto& coverage = summary_.coverage[cls ? cls->name : "<unregistered>"];
    ++coverage.records;
    coverage.bytes += body.size();
    if (!refusal) {
        record.status = "complete_bounded_graph";
        ++summary_.complete_graphs;
        summary_.largest_values = std::max(summary_.largest_values, graph->values_read);
        summary_.largest_objects = std::max(summary_.largest_objects, graph->object_count());
        ++coverage.complete;
        coverage.complete_bytes += body.size();
        record.graph = std::move(*graph);
        // A graph decoded with a field selection gets no metadata, and derive_identifiers then
        // leaves out the IFC parameter too.
        if (!selected) {
            if (auto m = native_metadata::project_with_definitions(*record.graph, definitions_)) {
                record.metadata = std::move(*m);
                ++summary_.metadata_projected;
            } else {
                // Failed metadata doesn't undo the graph: the status stays complete and the record
                // carries the message.
                record.metadata_error = m.error().text();
                ++summary_.metadata_failed;
            }
        }
    } else {
        record.status = "unsupported_graph";
        ++summary_.unsupported_graphs;
        summary_.unsupported_graph_ids.push_back(record.element_id);
        if (cls) ++summary_.unsupported_by_class[cls->name];
        ++coverage.unsupported;
        ++coverage.failures[*refusal];
        // The text is moved out last, because the failure count above still reads it.
        record.refusal = std::move(refusal);
    }
}

// The default IFC GUID from the UniqueId, the IFC parameter that takes
// effect, and the body's digest.
void Delivery::derive_identifiers(Record& record, std::span<const std::byte> body) {
    // A UniqueId that gives no GUID leaves an error text, and the record goes on without one.
    if (auto g = native_metadata::derive_default_ifc_guid(record.identity.unique_id))
        record.default_ifc_guid = std::move(*g);
    else
        record.default_ifc_guid_error = g.error().text();
    // The choice of parameter needs all four. A record with a refused graph, or one without
    // metadata, ends up with just the GUID and the digest.
    if (record.default_ifc_guid && record.graph && record.class_name && record.metadata) {
        auto chosen = native_metadata::effective_ifc_parameter(*record.class_name, record.metadata->parameter_sets,
                                                               *record.default_ifc_guid,
                                                               definitions_.extra_value.has_value());
        // There are three outcomes: an error is kept as text, no parameter in effect leaves the
        // field empty, and a parameter is moved into the record.
        if (!chosen) record.ifc_parameter_error = chosen.error().text();
        else if (*chosen) record.ifc_parameter = std::move(**chosen);
    }
    record.source.body_sha256 = support::hash::to_hex(support::hash::sha256(body));
}

// Decides whether this copy is the one to deliver, then decodes it and hands it on. The cheap
// tests come first, so that stale or unwanted copies are dropped before any decoding.
std::expected<void, Error> Delivery::record(const Partition& p, const native_segments::GroupHeader& header,
                                            std::span<const std::byte> bytes, std::optional<std::uint64_t> base,
                                            const RecordEntry& r) {
    const auto body = bytes.subspan(r.body_start, r.body_end - r.body_start);
    const auto* cls = w_.class_of(body);
    if (!w_.wanted(r.element_id, cls)) return {};
    // `at` can't miss: Walk::wanted has just returned true, and it does so for indexed ids only.
    const auto& identity = pre_.index.identities.at(r.element_id);
    // Gives the partition in which the element's last modification should have been saved. An
    // episode that can't be routed fails the whole extraction.
    auto routed = native_index::route_episode(identity.modified_episode, pre_.increments, w_.present);
    if (!routed) return std::unexpected(routed.error());
    const auto held = w_.holders.find({header.channel, r.element_id});
    static const std::set<std::uint32_t> kNone;
    // Picks one partition from the routed one, those known to hold the element and those not read.
    // `kNone` stands in when the locating pass recorded no holder.
    const auto current = current_copy(*routed, held != w_.holders.end() ? held->second : kNone, w_.unread);
    if (!current) {
        // No current copy can be named, so the id is reported instead of handing out a copy that
        // may be out of date.
        summary_.unread_current.push_back(r.element_id);
        return {};
    }
    const std::uint32_t chosen = *current;
    // Another partition holds the current copy. If 7 is chosen and the element also lies in 3, the
    // record in 3 is counted as stale and the one in 7 is delivered when its turn comes.
    if (chosen != p.number) {
        ++summary_.stale_skipped;
        return {};
    }
    if (chosen != *routed) ++summary_.fallback_delivered;
    // A second arrival here means two records for one element and channel in the chosen partition.
    // Nothing tells which one counts, so the walk fails. The mark is set before the filters below,
    // so an element they drop is not listed as undelivered.
    if (!delivered_.insert({header.channel, r.element_id}).second)
        return std::unexpected(Error::invalid_input(
            fmt::format("ambiguous current record for {} in channel{}", r.element_id, header.channel)));
    // Sources are noted under a 32-bit id, hence the range test; a larger id would be cut to that
    // of another element.
    if (options_.source_label && file_.value_sources() && r.element_id <= 0xFFFFFFFFu) {
        ValueSource source;
        source.field = *options_.source_label;
        source.stream = fmt::format("Partitions/{}", p.number);
        if (base) source.held_at = *base + r.record_offset;
        if (held != w_.holders.end()) source.partitions.assign(held->second.begin(), held->second.end());
        else source.partitions.push_back(p.number);
        sources_.emplace_back(static_cast<std::uint32_t>(r.element_id), std::move(source));
    }
    // This filter applies to base-only and graph records alike, whereas the needles further down
    // are tried only on graph records.
    if (definition_candidates_) {
        auto candidate = is_definition_candidate(body, cls);
        if (!candidate) return std::unexpected(candidate.error());
        if (!*candidate) return {};
    }
    Record record;
    record.source.stream = p.name;
    record.source.group = header;
    record.source.group_record_offset = r.record_offset;
    record.source.body_bytes = body.size();
    record.identity = identity;
    record.element_id = r.element_id;
    record.channel = header.channel;
    if (cls) record.class_name = cls->name;
    // With a list of graph classes, any other class gets only its element base, as does a record
    // whose class is unknown.
    if (options_.graph_classes && (!cls || !options_.graph_classes->contains(cls->name))) {
        decode_base(record, body);
    } else {
        // Searching the raw bytes first saves decoding a graph that holds none of the ids looked
        // for.
        if (needles_ && !needles_->occur_in(body)) return {};
        // No value means that all fields are decoded; this is also the case for a record without a
        // class, as there is no name to ask the selection for.
        std::optional<std::vector<std::string>> selected;
        if (options_.selection && cls) selected = options_.selection(cls->name);
        decode_graph(record, body, cls, header, selected);
        if (options_.identifiers) derive_identifiers(record, body);
    }
    ++summary_.delivered;
    // `body` is only a view into the group's bytes, so a record that is to keep them needs its own
    // copy.
    if (options_.keep_body) record.body.emplace(body.begin(), body.end());
    visit_(std::move(record));
    return {};
}

// Meant to run once, after the last partition: it moves the sources away, and an element counts as
// undelivered only when all partitions have been seen.
void Delivery::finish() {
    for (auto& [id, source] : sources_) file_.note_value_source(id, std::move(source));
    // The ids delivered in any channel, sorted once for the look-ups.
    std::vector<std::uint64_t> delivered_ids;
    delivered_ids.reserve(delivered_.size());
    // The channel is dropped, so an element delivered in two channels appears twice. The binary
    // search isn't affected by that.
    for (const auto& [channel, id] : delivered_) delivered_ids.push_back(id);
    std::sort(delivered_ids.begin(), delivered_ids.end());
    const auto undelivered = [&](std::uint64_t id) {
        if (!std::binary_search(delivered_ids.begin(), delivered_ids.end(), id)) summary_.undelivered_ids.push_back(id);
    };
    // Matches by class are not in `candidates`, so a class that delivered nothing leaves no trace
    // in this list.
    if (w_.every)
        for (const auto& [id, identity] : pre_.index.identities) undelivered(id);
    else
        for (auto id : w_.candidates) undelivered(id);
}

}  // namespace

// The other overloads end here. The steps depend on each other: the partitions are listed, the
// summary opened, the holders located, and only then are records delivered, since the current copy
// can't be chosen before all holders are known.
std::expected<Summary, Error> extract_records(RevitFile& file, const Options& options,
                                              const native_parameter_definitions::Registry& definitions,
                                              const IdNeedles* needles, bool definition_candidates, const Visitor& visit) {
    auto release = file.layout_release();
    if (!release) return std::unexpected(release.error());
    if (*release < 2015 || *release > 2027)
        return std::unexpected(Error::invalid_input(fmt::format("native record framing is unvalidated for Revit {}", *release)));
    // The caller's own range is inclusive at both ends and can only narrow the general one tested
    // above.
    if (*release < options.releases.first || *release > options.releases.second)
        return std::unexpected(Error::invalid_input(fmt::format("this native reader is not measured on Revit {}", *release)));
    auto preamble = native_preamble(file, options.with_episodes);
    if (!preamble) return std::unexpected(preamble.error());
    // `preamble` must stay in scope for the whole function, because the walk and the delivery
    // refer to what it points to.
    const Preamble& pre = **preamble;

    // The values are matched to the members by position, so a member added in the middle of Walk
    // has to be added here too. `every` keeps its default of false until open_summary decides.
    Walk w{file, options, pre, {}, {}, {}, {}, {}, {}, 0};
    if (auto listed = list_partitions(file, w); !listed) return std::unexpected(listed.error());
    Summary summary = open_summary(file, options, pre, w, *release);

    auto walked = locate_holders(file, options, pre, w, *release);
    if (!walked) return std::unexpected(walked.error());

    Delivery delivery(file, options, definitions, needles, definition_candidates, visit, w, summary, *release);
    for (const auto& p : w.partitions) {
        // With a remembered index this leaves out the partitions that hold no wanted element.
        if (!walked->contains(p.number)) continue;
        auto stats = walk_partition(
            w, p, true,
            [&](const native_segments::GroupHeader& header, std::span<const std::byte> bytes,
                std::optional<std::uint64_t> base) { return delivery.group(p, header, bytes, base); });
        if (!stats) return std::unexpected(stats.error());
        // A partition skipped as unread has no statistics and therefore no entry under `streams`.
        if (*stats) summary.streams[p.name] = std::move(**stats);
    }
    delivery.finish();
    return summary;
}

}  // namespace rvt::research::native_document
