/*
 * Turns a decoded global object graph into a map from GUID text to schema, with a JSON report on
 * where it was found. read_global tests the size and the last four bytes, decodes the rest and
 * hands the graph and the whole stream to from_graph. From object 0, from_graph uses owned twice,
 * to reach the manager and then the storage, and runs schema_of and check_fields on each stored
 * entry. Errors are returned up the call chain as they occur, so a caller gets a whole catalogue
 * or an error, not a part of one.
 */
#include "rvt/research/native_es_catalog.hpp"

#include <fmt/format.h>

#include <set>

#include "rvt/research/native_metadata_graph.hpp"
#include "support/byte_cursor.hpp"
#include "support/hash.hpp"

namespace rvt::research::native_es_catalog {

using rvt::error::Error;

namespace {

std::unexpected<Error> fail(std::string message) { return std::unexpected(Error::invalid_input(std::move(message))); }

// Compared with the text guid returns, so it has to keep that form, hyphens included.
constexpr std::string_view kZeroGuid = "00000000-0000-0000-0000-000000000000";
// 32 MiB (32 * 1024 * 1024); a stream of exactly this size still passes.
constexpr std::uint64_t kMaxGlobalBytes = 33'554'432;

// A value that is not an object gives null before get is reached, so callers cover a wrong type
// and a missing member with one test.
const Fv* member(const Fv& value, std::string_view name) { return value.as_obj() ? value.get(name) : nullptr; }

std::expected<std::int32_t, Error> container_type(const Fv& v) {
    if (const auto* i = v.as_i64()) {
        if (*i < INT32_MIN || *i > INT32_MAX) return fail("out of range integral type conversion attempted");
        return static_cast<std::int32_t>(*i);
    }
    if (const auto* u = v.as_u64()) {
        // Has to come before the INT32_MAX test, which these values would fail too, with the other
        // message. For example 3,000,000,000 is out of range, while 2^63 is an invalid type.
        if (*u >= (std::uint64_t{1} << 63)) return fail("invalid ES container type");
        if (*u > INT32_MAX) return fail("out of range integral type conversion attempted");
        return static_cast<std::int32_t>(*u);
    }
    return fail("invalid ES container type");
}

// The field's spec text. Files of 2021 and later save it as a type-id
// object around the text; earlier files save a unit type instead and no
// spec at all, which reads as the empty spec.
std::expected<std::string, Error> spec_type(const Fv& f) {
    const Fv* m = member(f, "m_specTypeId");
    if (!m) return std::string();
    // The wrapped text is tried first. A member that is present but holds text in neither form
    // ends in the error from string, unlike an absent member, which is accepted as empty.
    if (const Fv* wrapped = member(*m, "m_typeId"); wrapped && wrapped->as_str()) return *wrapped->as_str();
    return string(f, "m_specTypeId");
}

std::expected<native_extensible_storage::Field, Error> field_of(const Fv& f) {
    native_extensible_storage::Field out;
    const Fv* sub = member(f, "m_subSchemaGUID");
    // A missing member goes to guid as a null value, so the error for it is made there.
    auto sub_guid = guid(sub ? *sub : Fv::null());
    if (!sub_guid) return std::unexpected(sub_guid.error());
    if (*sub_guid != kZeroGuid) out.subschema_guid = std::move(*sub_guid);
    auto spec = spec_type(f);
    if (!spec) return std::unexpected(spec.error());
    if (!spec->empty()) out.spec_type_id = std::move(*spec);
    const Fv* index = member(f, "m_entryIndex");
    if (!index || !index->as_u64()) return fail("invalid ES field index");
    // Without this test the cast would wrap: 4294967296 would become index 0 and could pass as the
    // first field.
    if (*index->as_u64() > UINT32_MAX) return fail("out of range integral type conversion attempted");
    out.index = static_cast<std::uint32_t>(*index->as_u64());
    auto name = string(f, "m_fieldName");
    if (!name) return std::unexpected(name.error());
    out.name = std::move(*name);
    auto type = string(f, "m_fieldTypeName");
    if (!type) return std::unexpected(type.error());
    out.type_name = std::move(*type);
    const Fv* container = member(f, "m_containerType");
    auto kind = container_type(container ? *container : Fv::null());
    if (!kind) return std::unexpected(kind.error());
    out.container_type = *kind;
    out.raw = f.to_json();
    return out;
}

std::expected<native_extensible_storage::Schema, Error> schema_of(const Fv& entry, bool map_layout) {
    const Fv& second = entry["second"];
    // In the map layout the schema lies one level deeper, with its usage data beside it; in the
    // other layout the second half of the entry is the schema itself.
    const Fv& schema = map_layout ? second["m_schema"] : second;
    auto key = guid(entry["first"]);
    if (!key) return std::unexpected(key.error());
    auto own = guid(schema["m_guid"]);
    if (!own) return std::unexpected(own.error());
    // The GUID is stored twice, as the map key and inside the schema. Once the two agree, the
    // schema's own copy can serve as the catalogue key.
    if (*key != *own) return fail("ES map key and schema GUID disagree");
    const auto* fields = schema["m_fields"].as_list();
    if (!fields) return fail("ES schema fields absent");
    native_extensible_storage::Schema out;
    out.guid = std::move(*own);
    for (const auto& f : *fields) {
        auto field = field_of(f);
        if (!field) return std::unexpected(field.error());
        out.fields.push_back(std::move(*field));
    }
    auto name = string(schema, "m_schemaName");
    if (!name) return std::unexpected(name.error());
    out.name = std::move(*name);
    out.raw = schema.to_json();
    // Indexing by name throws on JSON that is neither an object nor null, hence the test. All of
    // the second half is kept, so the schema appears inside it again.
    if (map_layout && out.raw.is_object()) out.raw["_storage_usage"] = second.to_json();
    return out;
}

// Names and indices must be unique and the indices must run from 0 without a gap. A schema without
// fields passes.
std::expected<void, Error> check_fields(const native_extensible_storage::Schema& schema) {
    std::set<std::string> names;
    std::set<std::uint32_t> indices;
    for (const auto& f : schema.fields) {
        if (!names.insert(f.name).second) return fail("duplicate ES field name");
        if (!indices.insert(f.index).second) return fail("duplicate ES field index");
    }
    // The set yields indices in ascending order, so the stored order of the fields does not
    // matter: 2, 0, 1 passes. With 0, 1, 3 the third step expects 2, meets 3 and fails.
    std::uint32_t expected = 0;
    for (auto i : indices)
        if (i != expected++) return fail("noncontiguous ES field indices");
    return {};
}

}  // namespace

std::expected<std::string, Error> guid(const Fv& value) {
    const Fv* bytes = member(value, "guid_bytes");
    // The nested form is consulted when the value has no bytes of its own.
    if (!bytes)
        if (const Fv* g = member(value, "m_guid")) bytes = member(*g, "guid_bytes");
    constexpr native_metadata::detail::GuidErrors kErrors{"ES GUID bytes absent", "ES GUID width", "ES GUID byte invalid",
                                                          "out of range integral type conversion attempted"};
    return native_metadata::detail::guid_of_bytes(bytes, kErrors);
}

// An edge belongs to the pointer when both its source object and its offset match. The result is
// below graph.objects.size(), so callers index the objects with it directly.
std::expected<std::uint64_t, Error> owned(const native_parameters::ObjectGraph& graph, std::uint64_t owner, const Fv& pointer) {
    const Fv* offset = member(pointer, "offset");
    if (!offset || !offset->as_u64()) return fail("ES ownership pointer absent");
    const native_parameters::Edge* found = nullptr;
    std::size_t matches = 0;
    // The scan runs to the end instead of stopping at the first hit, because a second match has to
    // be noticed and refused.
    for (const auto& e : graph.edges)
        if (e.source == owner && e.offset == *offset->as_u64()) {
            found = &e;
            ++matches;
        }
    if (matches != 1) return fail("ES owned pointer ambiguous or unresolved");
    if (found->target >= graph.objects.size()) return fail("ES target outside graph");
    return found->target;
}

std::expected<std::string, Error> string(const Fv& value, std::string_view name) {
    const Fv* m = member(value, name);
    if (!m || !m->as_str()) return fail(fmt::format("ES string {} absent", name));
    return *m->as_str();
}

std::expected<std::pair<Catalog, nlohmann::json>, Error> from_graph(const native_parameters::ObjectGraph& graph,
                                                                    std::span<const std::byte> stream) {
    // Guards the front() calls below.
    if (graph.objects.empty()) return fail("empty global graph");
    if (graph.objects.front().class_name != "ADocument") return fail("ES catalog requires ADocument root");
    const Fv* manager_pointer = member(graph.objects.front().value, "m_pAppInfoManager");
    if (!manager_pointer) return fail("ES ownership pointer absent");
    auto manager = owned(graph, 0, *manager_pointer);
    if (!manager) return std::unexpected(manager.error());
    if (graph.objects[*manager].class_name != "AppInfoManager") return fail("ES manager class mismatch");
    const auto* infos = graph.objects[*manager].value["m_appInfoArr"].as_list();
    if (!infos) return fail("ES app info array absent");
    std::vector<std::uint64_t> storages;
    for (const auto& info : *infos) {
        // A token of unsigned 0 is a null slot and is passed over. The other entries must resolve
        // through owned, or the whole catalogue fails.
        if (const auto* token = info["pointer_token"].as_u64(); info.as_obj() && token && *token == 0) continue;
        auto target = owned(graph, *manager, info);
        if (!target) return std::unexpected(target.error());
        // Objects of other classes in the array are legitimate and ignored, but their pointers
        // have still been resolved.
        if (graph.objects[*target].class_name == "ESSchemaStorage") storages.push_back(*target);
    }
    if (storages.size() != 1) return fail("ES schema storage missing or ambiguous");
    const auto& storage = graph.objects[storages.front()];
    const Fv* stored = member(storage.value, "m_storedSchemas");
    const Fv* usage = member(storage.value, "m_schemaUsageMap");
    // The two layouts exclude each other: the test fails when both members are present and when
    // both are absent.
    if ((stored != nullptr) == (usage != nullptr)) return fail("ES schema storage layout missing or ambiguous");
    const bool map_layout = usage != nullptr;
    const auto* entries = (map_layout ? usage : stored)->as_list();
    if (!entries) return fail("ES schema entries absent");
    Catalog catalog;
    for (const auto& entry : *entries) {
        auto schema = schema_of(entry, map_layout);
        if (!schema) return std::unexpected(schema.error());
        // Tested explicitly because emplace would keep the first schema and silently drop the
        // second.
        if (catalog.contains(schema->guid)) return fail("duplicate ES schema GUID");
        if (auto checked = check_fields(*schema); !checked) return std::unexpected(checked.error());
        // The key is a copy, since the schema is moved in the same call and both the map key and
        // Schema::guid must keep the text.
        auto key = schema->guid;
        catalog.emplace(std::move(key), std::move(*schema));
    }
    const auto digest = support::hash::sha256(stream);
    // The digest covers the stream with its footer, while graph_bytes leaves out the last four
    // bytes: 1000 stream bytes give 996. The size test keeps the subtraction from wrapping on
    // shorter input. The footer is written as a literal 0, relying on the caller to have tested it
    // as read_global does.
    nlohmann::json report = {
        {"stream", "Global/Latest"},
        {"inflated_sha256", support::hash::to_hex(digest)},
        {"graph_bytes", stream.size() >= 4 ? stream.size() - 4 : 0},
        {"stream_bytes", stream.size()},
        {"fixed_footer", 0},
        {"root_class", "ADocument"},
        {"app_info_object_index", *manager},
        {"storage_object_index", storages.front()},
        {"storage_start", storage.start},
        {"storage_end", storage.end},
        {"complete_global_graph", true},
        {"scope", "Owned file-local schemas; general nonzero fixed footers remain unqualified"},
    };
    return std::pair{std::move(catalog), std::move(report)};
}

std::expected<std::pair<Catalog, nlohmann::json>, Error> read_global(const schema_registry::Registry& registry,
                                                                     std::span<const std::byte> body) {
    // Six bytes leave two for the graph once the four footer bytes are taken off.
    if (body.size() < 6 || body.size() > kMaxGlobalBytes) return fail("ES global stream size unqualified");
    // A failed read counts as 1, so it is refused like a nonzero footer.
    if (support::read_le_at<std::uint32_t>(body, body.size() - 4).value_or(1) != 0)
        return fail("ES global fixed footer is not the qualified zero value");
    native_parameters::PlanCache local_plans;
    native_parameters::PlanCache* shared_plans = native_parameters::PlanCache::shared_for(registry.digest);
    // With no shared cache for this registry digest, the plans live in the local cache for this
    // one call.
    native_parameters::PlanCache& plans = shared_plans ? *shared_plans : local_plans;
    // These are the members through which from_graph goes from the root to the schemas; the two
    // have to be changed together.
    const std::vector<std::string> selection{"m_pAppInfoManager", "m_appInfoArr", "m_storedSchemas", "m_schemaUsageMap"};
    auto graph = native_parameters::decode_graph_in(body.first(body.size() - 4), registry, {2'000'000, 100'000, 128},
                                                    nullptr, &selection, plans);
    if (!graph) return std::unexpected(graph.error());
    return from_graph(*graph, body);
}

}  // namespace rvt::research::native_es_catalog
