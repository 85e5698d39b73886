#pragma once
// The native records of the partition streams: a complete segment group of
// one channel splits into records of element id, channel header, body and
// trailing length.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/native_element.hpp"
#include "rvt/research/native_extensible_storage.hpp"
#include "rvt/research/native_index.hpp"
#include "rvt/research/native_metadata.hpp"
#include "rvt/research/native_parameter_definitions.hpp"
#include "rvt/research/native_parameters.hpp"
#include "rvt/research/native_project_units.hpp"
#include "rvt/research/native_segments.hpp"
#include "rvt/research/schema_registry.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::native_document {

struct RecordEntry {
    std::uint64_t element_id = 0;
    std::uint64_t record_offset = 0;
    std::uint64_t body_start = 0;
    std::uint64_t body_end = 0;
};

// Splits a channel group into its records and checks them against the
// group's declared words. `release` is the file's release year.
std::expected<std::vector<RecordEntry>, rvt::error::Error> group_records(const native_segments::GroupHeader& header,
                                                                         std::span<const std::byte> bytes,
                                                                         std::uint32_t release);

// A prefiltered set of element ids: a bit per low 16 bits before the lookup.
class IdNeedles {
public:
    IdNeedles() = default;
    explicit IdNeedles(const std::set<std::uint32_t>& ids);
    void insert(std::uint32_t id);
    const std::set<std::uint32_t>& ids() const noexcept { return ids_; }
    // True when some 4-byte little-endian window of the body is one of the ids.
    bool occur_in(std::span<const std::byte> body) const noexcept;

private:
    std::array<std::uint64_t, 1024> prefilter_{};
    std::set<std::uint32_t> ids_;
};

// The fields to decode of records of a class, or none for all of them.
using FieldSelection = std::function<std::optional<std::vector<std::string>>(std::string_view class_name)>;

// What a caller asks of a record walk.
struct Options {
    std::optional<std::set<std::string>> graph_classes;
    std::set<std::uint64_t> ids;
    std::set<std::string> classes;
    std::set<std::uint64_t> channels;
    std::uint64_t group_bytes = 268'435'456;
    std::uint64_t value_budget = 100'000;
    std::uint64_t object_budget = 100'000;
    std::optional<std::string> source_label;
    FieldSelection selection;
    std::pair<std::uint32_t, std::uint32_t> releases{2023, 2027};  // inclusive
    bool identifiers = false;
    bool keep_body = false;
    bool with_episodes = false;
    bool selective = false;
    bool remember_index = false;
};

struct RecordSource {
    std::string stream;
    native_segments::GroupHeader group;
    std::uint64_t group_record_offset = 0;
    std::uint64_t body_bytes = 0;
    std::string body_sha256;
};

// One delivered element record.
struct Record {
    RecordSource source;
    native_index::Identity identity;  // the element's row of the element index
    std::uint64_t element_id = 0;
    std::string status;
    std::optional<std::string> class_name;
    std::optional<std::string> refusal;
    std::optional<std::string> default_ifc_guid;        // from the UniqueId, when identifiers are asked for
    std::optional<std::string> default_ifc_guid_error;
    std::optional<native_metadata::EffectiveIfcParameter> ifc_parameter;
    std::optional<std::string> ifc_parameter_error;
    // The saved metadata of a complete graph decoded with every field.
    std::optional<native_metadata::SavedMetadata> metadata;
    std::optional<std::string> metadata_error;
    std::optional<native_element::ElementBase> base;  // on the base-only path
    std::optional<std::vector<std::byte>> body;
    std::uint64_t channel = 0;
    // The decoded object graph, present only when it decoded completely.
    std::optional<native_parameters::ObjectGraph> graph;
};

// The records of one class that went to the graph decoder.
struct ClassCoverage {
    std::uint64_t records = 0;
    std::uint64_t complete = 0;
    std::uint64_t unsupported = 0;
    std::uint64_t bytes = 0;
    std::uint64_t complete_bytes = 0;
    std::map<std::string, std::uint64_t> failures;
};

// How one document-wide native stream is stored: prefix, one gzip member,
// opaque suffix.
struct StreamEnvelope {
    std::string suffix_digest;
    std::uint64_t stored_bytes = 0;
    std::uint64_t prefix_bytes = 0;
    std::uint64_t gzip_bytes = 0;
    std::uint64_t suffix_bytes = 0;
    bool suffix_empty = true;
};

// What a walk reports.
struct Summary {
    // The document's extensible-storage schemas and the catalogue's report,
    // when the catalogue was read; else why it was not.
    std::optional<native_extensible_storage::Catalog> es_schemas;
    std::optional<nlohmann::json> catalogue;
    std::optional<std::string> catalogue_error;
    std::string schema_digest;
    std::vector<std::uint64_t> unsupported_graph_ids;
    std::vector<std::uint64_t> absent_ids;
    std::vector<std::uint64_t> undelivered_ids;
    std::uint64_t stream_limit = 0;
    std::uint64_t byte_budget = 0;
    std::uint64_t value_budget = 0;
    std::uint64_t object_budget = 0;
    std::map<std::string, StreamEnvelope> envelopes;  // of the streams the preamble read
    std::map<std::string, ClassCoverage> coverage;
    std::uint64_t indexed = 0;
    std::uint64_t graveyard = 0;
    std::uint64_t candidates = 0;
    std::uint64_t delivered = 0;
    std::uint64_t complete_graphs = 0;
    std::uint64_t unsupported_graphs = 0;
    std::uint64_t metadata_projected = 0;
    std::uint64_t metadata_failed = 0;
    std::map<std::string, std::uint64_t> unsupported_by_class;
    std::uint64_t largest_values = 0;
    std::uint64_t largest_objects = 0;
    std::uint64_t keyed_skipped = 0;
    std::uint64_t stale_skipped = 0;
    std::uint64_t fallback_delivered = 0;
    std::vector<std::uint32_t> unread_partitions;
    std::vector<std::uint64_t> unread_current;
    std::map<std::string, native_segments::Statistics> streams;
    std::uint32_t release = 0;
};

using Visitor = std::function<void(Record)>;

// Reads "Formats/Latest", "Global/History" and the like: the inflated body
// of the stream's one gzip member and its envelope.
std::expected<std::pair<std::vector<std::byte>, StreamEnvelope>, rvt::error::Error> read_single_envelope(
    RevitFile& file, std::string_view path);

// Where the records of one channel start, as a walk that builds an index
// leaves it on the file.
struct RecordIndexEntry {
    std::uint64_t channel = 0;
    std::uint64_t element_id = 0;
    std::uint32_t partition = 0;
    std::optional<std::uint16_t> class_word;
    std::optional<std::uint64_t> start;  // offset in the partition's inflated stream, when known
    std::uint64_t group_offset = 0;      // first marker offset of the record's group
};
struct RecordIndex {
    std::vector<RecordIndexEntry> entries;
};
// The record index kept on the file under a key, or null before a walk built one.
std::shared_ptr<const RecordIndex> remembered_record_index(const RevitFile& file, std::uint64_t key);
void remember_record_index(RevitFile& file, std::uint64_t key, RecordIndex index);

// What every native walk of a document shares: the document's class
// definitions, the framing of the streams read for them, the element index
// and the increment table. Built once per file and kept on it.
struct Preamble {
    schema_registry::Registry registry;
    std::map<std::string, StreamEnvelope> envelopes;
    native_index::ProjectIndex index;
    std::vector<native_index::Increment> increments;
    // The extensible-storage catalogue with its report, or why it could not
    // be read (which does not fail the preamble).
    std::optional<std::pair<native_extensible_storage::Catalog, nlohmann::json>> es_catalog;
    std::optional<std::string> es_catalog_error;
};

// The file's preamble, read on first use and shared afterwards.
// `with_episodes` accepts history episodes listed inline in the history.
std::expected<std::shared_ptr<const Preamble>, rvt::error::Error> native_preamble(RevitFile& file, bool with_episodes);

// The partition numbers of the file's partition streams, by stream name;
// names whose rest is not a number are left out.
std::map<std::string, std::uint32_t> partition_numbers(const RevitFile& file);

// The one rule that picks an element's current copy: the partition its last
// change routes to when that partition holds a copy (or nothing is known of
// the holders), else the newest holder; none when the copy may lie in an
// unread partition.
std::optional<std::uint32_t> current_copy(std::uint32_t routed, const std::set<std::uint32_t>& holders,
                                          const std::set<std::uint32_t>& unread);

// For each element id, of the partitions that hold a copy of its record, the
// one that holds its current copy; ids that cannot be placed are absent.
std::map<std::uint32_t, std::uint32_t> current_partitions(RevitFile& file,
                                                          const std::map<std::uint32_t, std::set<std::uint32_t>>& holders);

// The one walk over the element records of the partition streams. It gates
// on the file's layout release first: record framing is validated for
// releases 2015 to 2027 only, and each reader names the releases it is
// measured on.
std::expected<Summary, rvt::error::Error> extract_records(RevitFile& file, const Options& options, const Visitor& visit);
// The same walk, delivering only records whose body holds one of the needles
// (when given) and, with `definition_candidates`, only records of classes
// that can own parameter definitions or bind them.
std::expected<Summary, rvt::error::Error> extract_records(RevitFile& file, const Options& options, const IdNeedles* needles,
                                                          bool definition_candidates, const Visitor& visit);
// The same with the document's parameter definitions, which complete the
// records' metadata and let the walk choose stored IFC identifiers.
std::expected<Summary, rvt::error::Error> extract_records(RevitFile& file, const Options& options,
                                                          const native_parameter_definitions::Registry& definitions,
                                                          const IdNeedles* needles, bool definition_candidates,
                                                          const Visitor& visit);

// What the parameter-definition pass collects once per file: the registry
// (with its binding matches), the units of every "UnitsElem" record, and the
// per-record failures by element id.
struct DefinitionPass {
    native_parameter_definitions::Registry registry;
    std::vector<std::variant<native_project_units::UnitsOf, std::string>> units;
    std::map<std::uint64_t, std::string> failures;
};

// Walks the definition owners, bindings, families, family types and units
// records once and keeps the result on the file for callers with the same
// walk options.
std::expected<std::shared_ptr<const DefinitionPass>, rvt::error::Error> definition_pass(
    RevitFile& file, const Options& options, std::string_view label = "definition_pass");

}  // namespace rvt::research::native_document
