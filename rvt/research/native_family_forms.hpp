#pragma once
// The family documents that a project keeps in its partition streams: found
// through the content keys that the project's family records hold, and
// summarised as their forms, nested instances, types and parameter names.
// Also the decoded form records of the families the export rebuilds, and
// the family instances and types that draw no body.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_parameters.hpp"
#include "rvt/research/native_segments.hpp"
#include "rvt/research/schema_registry.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::native_family_forms {

using graph_value::Fv;
using native_parameters::GraphObject;
using native_parameters::ObjectGraph;
using ContentKey = std::array<std::uint8_t, 16>;
using Releases = std::pair<std::uint32_t, std::uint32_t>;  // inclusive
// A family parameter value: (parameter element id, stored integer).
using ParamValue = std::pair<std::uint64_t, std::int64_t>;

// The parameter that switches a form or an instance off when it stores 0.
inline constexpr std::int64_t kVisibilityParameter = -1006205;

struct ModelForm {
    std::optional<std::int64_t> material;
    std::optional<std::int64_t> visibility;
    std::optional<std::uint64_t> visibility_parameter;
    bool cutting = false;
};

struct Nested {
    std::vector<ParamValue> parameters;
    std::uint64_t symbol = 0;
    bool visible = true;
};

struct Document {
    std::vector<ModelForm> forms;
    std::vector<Nested> nested;
    std::vector<std::pair<std::uint64_t, std::vector<std::byte>>> families;
    std::map<std::uint64_t, std::pair<std::uint64_t, std::vector<ParamValue>>> symbols;
    std::map<std::uint64_t, std::string> parameter_names;
    bool undecoded = false;
    bool ungrouped = false;
};

struct Loaded {
    schema_registry::Registry registry;
    std::vector<std::string> streams;
    std::set<ContentKey> keys;
    std::map<ContentKey, std::uint64_t> blocks;
    std::map<std::uint64_t, Document> documents;
    std::uint32_t release = 0;
};

// Each complete segment group of one partition stream, in stream order: the
// stream's bytes without page checksums, from its memoised inflated
// partition where one matches, under the group budget. A handler error
// stops the walk.
using GroupHandler = native_segments::GroupHandler;
std::expected<void, rvt::error::Error> walk_stream_groups(RevitFile& file, const schema_registry::Registry& registry,
                                                          std::string_view stream, const GroupHandler& handler);

// Nothing for no family ids or when no content key belongs to a wanted
// family.
std::expected<std::optional<Loaded>, rvt::error::Error> load(RevitFile& file, const std::set<std::uint64_t>& family_ids,
                                                            Releases measured);
std::expected<std::map<std::uint64_t, Document>, rvt::error::Error> read_documents(
    RevitFile& file, const schema_registry::Registry& registry, std::uint32_t release,
    const std::vector<std::string>& streams, const std::map<ContentKey, std::uint64_t>& blocks);
// Which family record holds which content key: the first in list order.
std::map<ContentKey, std::uint64_t> blocks_of(
    std::span<const std::pair<std::uint64_t, std::vector<std::byte>>> records, const std::set<std::uint64_t>& family_ids,
    const std::set<ContentKey>& keys);

std::vector<ParamValue> family_params(std::span<const GraphObject> objects);
std::optional<std::int64_t> stored_visible(std::span<const GraphObject> objects);
// "/m_id/m_id64", else "/m_id/m_id", as a signed id.
std::optional<std::int64_t> element_id_any(const Fv* value);
// The non-negative "/m_id/m_id64" of a member of the root, when the root has
// that class.
std::optional<std::uint64_t> root_id(std::span<const GraphObject> objects, std::string_view class_name,
                                     std::string_view member);

// The text "m_caption" of the first object that holds one.
std::optional<std::string> first_caption(std::span<const GraphObject> objects);

// The decoded records of the wanted families' documents, by family, and
// where each lies (stream, offset in its inflated bytes) when asked for.
struct FamilyRecords {
    std::map<std::uint64_t, std::vector<std::pair<std::uint64_t, ObjectGraph>>> records;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::pair<std::string, std::uint64_t>> sources;
};
// An empty set of class names takes every class.
std::expected<FamilyRecords, rvt::error::Error> family_records_at(RevitFile& file, const std::set<std::uint64_t>& family_ids,
                                                                 const std::set<std::string>& class_names, Releases measured,
                                                                 bool with_sources);

// The instances among the given ones whose family has forms of which none
// shows for the instance.
std::expected<std::set<std::uint64_t>, rvt::error::Error> instances_without_body(RevitFile& file,
                                                                                const std::set<std::uint64_t>& instance_ids);
// The same judgement over a caller's record walk and family loader.
using RecordWalk = std::function<std::expected<native_document::Summary, rvt::error::Error>(
    RevitFile&, const native_document::Options&, const native_document::Visitor&)>;
using FamilyLoader =
    std::function<std::expected<std::optional<Loaded>, rvt::error::Error>(RevitFile&, const std::set<std::uint64_t>&, Releases)>;
std::expected<std::set<std::uint64_t>, rvt::error::Error> instances_without_body(RevitFile& file,
                                                                                const std::set<std::uint64_t>& instance_ids,
                                                                                const RecordWalk& walk,
                                                                                const FamilyLoader& load_families);
// The record walk of those judgements (channel 102, every class, the wanted
// ids, releases 2023 to 2027, keeping the record index).
std::expected<void, rvt::error::Error> read_graphs(RevitFile& file, const std::set<std::uint64_t>& ids,
                                                   const native_document::Visitor& visit);

// The pieces of the test for types whose saved graphics draw nothing
// visible: a visitor that keeps each record's graph, and the lookup of a
// kept graph by element id.
namespace types_without_visible_body {
using Graphs = std::vector<std::pair<std::uint64_t, ObjectGraph>>;
native_document::Visitor keep_graphs(Graphs& graphs);
const ObjectGraph* graph_of(const std::map<std::uint64_t, ObjectGraph>& graphs, std::uint64_t id);
}  // namespace types_without_visible_body

}  // namespace rvt::research::native_family_forms
