// Family documents found in the partition streams through the content keys
// of the project's family records.

#include "rvt/research/native_family_forms.hpp"

#include <fmt/format.h>

#include <cstring>
#include <span>
#include <limits>

#include "rvt/compression.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "support/byte_cursor.hpp"
#include "support/byte_search.hpp"

namespace rvt::research::native_family_forms {

using rvt::error::Error;

namespace {

// 256 MiB, the floor for the inflate budget in walk_stream_groups and the whole budget when no
// inflated partition is at hand.
constexpr std::uint64_t kMinGroupBudget = 268'435'456;
constexpr native_parameters::GraphBudgets kGraphBudgets{100'000, 100'000, 128};
constexpr std::size_t kWindowSearchAbove = 16;

// Both ends are included. Groups on other channels are passed over when records are read, though
// load still collects their content keys.
bool native_channel(std::uint64_t channel) noexcept { return channel >= 101 && channel <= 103; }

// The first two bytes of a record body, little-endian, hold its class tag. Reading them alone lets
// callers skip unwanted classes without decoding a graph; a shorter body has no tag and is
// skipped.
std::optional<std::uint16_t> class_tag(std::span<const std::byte> body) noexcept {
    if (body.size() < 2) return std::nullopt;
    return support::read_le_at<std::uint16_t>(body, 0);
}

// Object 0 is taken as the root of a decoded graph. An empty graph, a root that is not an object
// and a missing member all give null.
const Fv* root_member(std::span<const GraphObject> objects, std::string_view name) noexcept {
    if (objects.empty()) return nullptr;
    const auto* o = objects.front().value.as_obj();
    return o ? o->get(name) : nullptr;
}

// Negative identifiers become absent before the cast, which would otherwise turn -1 into
// 18446744073709551615.
std::optional<std::uint64_t> non_negative(std::optional<std::int64_t> id) noexcept {
    if (!id || *id < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*id);
}

// The first entry, over the objects of one class, of their "m_paramSet"
// lists whose "m_paramId" is the parameter.
const Fv* first_parameter_entry(std::span<const GraphObject> objects, std::string_view set_class, std::string_view list,
                                std::string_view id_field, std::int64_t parameter) {
    // The search goes on through later objects of the class when an earlier one has no matching
    // entry. An entry without a readable identifier compares unequal to the parameter. The
    // returned pointer refers into the caller's objects and lasts no longer than they do.
    for (const auto& o : objects) {
        if (o.class_name != set_class || !o.value.as_obj()) continue;
        const auto* l = o.value.get(list);
        const auto* entries = l ? l->as_list() : nullptr;
        if (!entries) continue;
        for (const auto& e : *entries)
            if (e.as_obj() && element_id_any(e.get(id_field)) == parameter) return &e;
    }
    return nullptr;
}

// Names the registry does not know are left out, so the set can be smaller than the list, or
// empty.
std::set<std::uint16_t> tags_of(const schema_registry::Registry& registry, std::initializer_list<std::string_view> names) {
    std::set<std::uint16_t> out;
    for (const auto name : names)
        if (const auto* c = registry.named(name)) out.insert(c->tag);
    return out;
}

std::expected<void, Error> check_release(RevitFile& file, Releases measured, std::uint32_t& release) {
    auto r = file.layout_release();
    if (!r) return std::unexpected(r.error());
    // Both ends of the measured range are accepted. The output parameter is written after this
    // test and keeps its old value on failure.
    if (*r < measured.first || *r > measured.second)
        return std::unexpected(Error::invalid_input(fmt::format("family forms are not measured on Revit {}", *r)));
    release = *r;
    return {};
}

// Class tags are looked up in the schema the file itself carries, so tags and record bodies come
// from the same file.
std::expected<schema_registry::Registry, Error> file_registry(RevitFile& file) {
    auto envelope = native_document::read_single_envelope(file, "Formats/Latest");
    if (!envelope) return std::unexpected(envelope.error());
    return schema_registry::parse(envelope->first);
}

ModelForm form_of(std::span<const GraphObject> objects) {
    ModelForm form;
    form.material = element_id_any(root_member(objects, "m_materialId"));
    const auto* cutting = root_member(objects, "m_cutting");
    // A missing member or one that is not a boolean reads as not cutting.
    form.cutting = cutting && cutting->as_bool() && *cutting->as_bool();
    form.visibility = stored_visible(objects);
    for (const auto& o : objects) {
        if (o.class_name != "FamilyParametrizedElemParamsCell" || !o.value.as_obj()) continue;
        const auto* data = o.value.get("m_paramDrivenData");
        const auto* entries = data ? data->as_list() : nullptr;
        if (!entries) continue;
        const auto entry = std::find_if(entries->begin(), entries->end(), [](const Fv& e) {
            return e.as_obj() && element_id_any(e.get("m_elemPropId")) == kVisibilityParameter;
        });
        if (entry == entries->end()) continue;
        // The first cell with a visibility entry decides. If its parameter identifier is negative
        // or unreadable, visibility_parameter stays empty and later cells are not tried.
        form.visibility_parameter = non_negative(element_id_any(entry->get("m_famParamId")));
        break;
    }
    return form;
}

}  // namespace

// Each pass over the partitions goes through here, and the stream is read again each time; the
// memoised inflated partition is reused when there is one. An error from the handler's caller side
// or the walk itself comes back as the result.
std::expected<void, Error> walk_stream_groups(RevitFile& file, const schema_registry::Registry& registry,
                                              std::string_view stream, const GroupHandler& handler) {
    auto read = file.read_stream(stream);
    if (!read) return std::unexpected(read.error());
    const Bytes bytes = compression::prepare_stream_owned(stream, std::move(*read));
    SharedInflated memo;
    // A failed or empty lookup is not an error: memo stays null and the walk is given no inflated
    // data.
    if (auto m = file.inflated_partition(stream); m && *m) memo = *m;
    const std::uint64_t limit = std::max(kMinGroupBudget, file.limits().max_inflate_bytes);
    // With a memo, the budget is its size, raised to the floor and capped by the limit. A 600 MiB
    // memo under a 512 MiB file limit gives 512 MiB; a 100 MiB memo gives 256 MiB.
    const std::uint64_t budget =
        memo ? std::min(std::max<std::uint64_t>(kMinGroupBudget, memo->data().size()), limit) : kMinGroupBudget;
    std::optional<Error> framing_fault;
    auto walked =
        native_segments::walk_inflated(bytes, 0, memo.get(), budget, registry, handler, &framing_fault);
    // Noted before the walk's result is tested, so the damage is recorded on the file whether or
    // not the walk succeeded.
    if (framing_fault) file.note_damaged(stream, *framing_fault);
    if (!walked) return std::unexpected(walked.error());
    return {};
}

// A family record owns a content key when the key's 16 bytes occur anywhere in its body. Records
// are taken in order and the first one to contain a key keeps it.
std::map<ContentKey, std::uint64_t> blocks_of(std::span<const std::pair<std::uint64_t, std::vector<std::byte>>> records,
                                              const std::set<std::uint64_t>& family_ids, const std::set<ContentKey>& keys) {
    std::map<ContentKey, std::uint64_t> owners;
    for (const auto& [id, body] : records) {
        // Owners holds nothing but members of keys, so equal sizes mean that each key has been
        // placed. An empty key set ends here at once.
        if (owners.size() == keys.size()) break;
        if (!family_ids.contains(id) || body.size() < 16) continue;
        // Both branches give the same owners and differ in cost. With many keys, each 16-byte
        // window is looked up in the set, so the body is scanned once: a body of 20 bytes has
        // windows at 0 to 4. With few keys, the body is searched once for each key still without
        // an owner.
        if (keys.size() > kWindowSearchAbove) {
            ContentKey window{};
            for (std::size_t at = 0; at + 16 <= body.size(); ++at) {
                std::memcpy(window.data(), body.data() + at, 16);
                // try_emplace leaves an earlier owner in place, as the contains test does in the
                // other branch.
                if (keys.contains(window)) owners.try_emplace(window, id);
            }
            continue;
        }
        for (const auto& key : keys)
            if (!owners.contains(key) && support::bytes::find(body, std::as_bytes(std::span(key)))) owners.emplace(key, id);
    }
    return owners;
}

std::vector<ParamValue> family_params(std::span<const GraphObject> objects) {
    std::vector<ParamValue> out;
    for (const auto& o : objects) {
        if (o.class_name != "FamilyParams" || !o.value.as_obj()) continue;
        const auto* params = o.value.get("m_params");
        const auto* entries = params ? params->as_list() : nullptr;
        if (!entries) continue;
        for (const auto& e : *entries) {
            if (!e.as_obj()) continue;
            const auto id = non_negative(element_id_any(e.get("m_paramId")));
            const auto value = native_graph_reads::integer(e.get("m_int"));
            // Entries with a negative identifier or no integer value are dropped. The rest keep
            // their stored order, and repeated identifiers are kept too.
            if (id && value) out.emplace_back(*id, *value);
        }
    }
    return out;
}

// Empty when there is no visibility entry, and also when the first one found holds no integer;
// callers decide what an absent value means.
std::optional<std::int64_t> stored_visible(std::span<const GraphObject> objects) {
    const auto* entry = first_parameter_entry(objects, "ParamValueSetInt", "m_paramSet", "m_paramId", kVisibilityParameter);
    return entry ? native_graph_reads::integer(entry->get("m_value")) : std::nullopt;
}

std::optional<std::int64_t> element_id_any(const Fv* value) {
    if (!value) return std::nullopt;
    const Fv* id = value->pointer("/m_id/m_id64");
    // The narrower spelling is the fallback, so identifiers are found whichever of the two members
    // the file uses. root_id accepts the 64-bit spelling alone.
    if (!id) id = value->pointer("/m_id/m_id");
    return native_graph_reads::integer(id);
}

// Looks at all objects in order, not just the root, and passes over captions that are not text.
std::optional<std::string> first_caption(std::span<const GraphObject> objects) {
    for (const auto& o : objects) {
        const auto* members = o.value.as_obj();
        const auto* caption = members ? members->get("m_caption") : nullptr;
        if (const auto* text = caption ? caption->as_str() : nullptr) return *text;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> root_id(std::span<const GraphObject> objects, std::string_view class_name,
                                     std::string_view member) {
    // The class test comes first, so a member of the same name on another root class is not taken
    // for the identifier.
    if (objects.empty() || objects.front().class_name != class_name) return std::nullopt;
    const auto* value = root_member(objects, member);
    const auto* id = value ? value->pointer("/m_id/m_id64") : nullptr;
    return non_negative(native_graph_reads::integer(id));
}

// Documents are keyed by the owning family's element identifier, so groups with different content
// keys but the same owner add to one Document. Problems inside a group are kept as flags on it; a
// failed walk ends the whole read.
std::expected<std::map<std::uint64_t, Document>, Error> read_documents(RevitFile& file,
                                                                       const schema_registry::Registry& registry,
                                                                       std::uint32_t release,
                                                                       const std::vector<std::string>& streams,
                                                                       const std::map<ContentKey, std::uint64_t>& blocks) {
    const auto forms = tags_of(registry, {"ExtrusionElem", "RevolutionElem", "SweepElem", "BlendElem", "SweptBlendElem",
                                          "FreeFormElement", "Text3dElem"});
    const auto families = tags_of(registry, {"FamilyInstance", "FamilySymbol", "ParamElemFamily", "Family"});
    const auto* instance_class = registry.named("FamilyInstance");
    std::map<std::uint64_t, Document> out;
    for (const auto& stream : streams) {
        auto walked = walk_stream_groups(
            file, registry, stream,
            [&](const native_segments::GroupHeader& header, std::span<const std::byte> bytes,
                std::optional<std::uint64_t>) -> std::expected<void, Error> {
                if (!header.content_key || !native_channel(header.channel)) return {};
                const auto owner = blocks.find(*header.content_key);
                if (owner == blocks.end()) return {};
                // The entry is created before the group is split, so a family whose records cannot
                // be separated still appears in the result, with ungrouped set.
                Document& doc = out[owner->second];
                const auto records = native_document::group_records(header, bytes, release);
                if (!records) {
                    doc.ungrouped = true;
                    return {};
                }
                for (const auto& r : *records) {
                    const auto body = bytes.subspan(r.body_start, r.body_end - r.body_start);
                    const auto tag = class_tag(body);
                    if (!tag) continue;
                    const bool form = forms.contains(*tag);
                    // Filters on the tag before the costly graph decoding.
                    if (!form && !families.contains(*tag)) continue;
                    auto graph = native_parameters::decode_graph_with_limits(body, registry, kGraphBudgets);
                    if (!graph) {
                        // A form or nested instance that fails to decode marks the document as
                        // incomplete. Failures in the other classes are skipped without a mark.
                        if (form || (instance_class && *tag == instance_class->tag)) doc.undecoded = true;
                        continue;
                    }
                    const auto& objects = graph->objects;
                    if (form) {
                        doc.forms.push_back(form_of(objects));
                        continue;
                    }
                    if (objects.empty()) continue;
                    const auto& root = objects.front().class_name;
                    if (root == "Family") {
                        // The body is copied so that it does not depend on how long the walk's
                        // span stays valid.
                        doc.families.emplace_back(r.element_id, std::vector<std::byte>(body.begin(), body.end()));
                    } else if (root == "FamilySymbol") {
                        // A symbol without a usable family identifier is dropped. A later record
                        // with the same element identifier replaces the earlier one, as with the
                        // parameter names below.
                        if (const auto family = non_negative(element_id_any(root_member(objects, "m_familyId"))))
                            doc.symbols.insert_or_assign(r.element_id, std::pair{*family, family_params(objects)});
                    } else if (root == "FamilyInstance") {
                        const auto symbol = non_negative(element_id_any(root_member(objects, "m_masterSymbolId")));
                        // An instance is of no use without its symbol, so this counts as undecoded
                        // too.
                        if (!symbol) {
                            doc.undecoded = true;
                            continue;
                        }
                        // An empty optional compares unequal to 0, so an instance with no stored
                        // value counts as visible; a stored 0 hides it.
                        doc.nested.push_back(Nested{family_params(objects), *symbol, stored_visible(objects) != 0});
                    } else if (root == "ParamElemFamily") {
                        if (auto caption = first_caption(objects))
                            doc.parameter_names.insert_or_assign(r.element_id, std::move(*caption));
                    }
                }
                return {};
            });
        if (!walked) return std::unexpected(walked.error());
    }
    return out;
}

// Two walks are needed because a keyed group can come before the family record that names its key.
// The first gathers keys and family bodies, blocks_of joins them, and read_documents walks again
// with the owners known. An empty optional means there was nothing to load, which is not an error.
std::expected<std::optional<Loaded>, Error> load(RevitFile& file, const std::set<std::uint64_t>& family_ids,
                                                Releases measured) {
    // Returns before the release test, so an unmeasured release is no error when there are no
    // families to look for.
    if (family_ids.empty()) return std::optional<Loaded>{};
    Loaded loaded;
    if (auto r = check_release(file, measured, loaded.release); !r) return std::unexpected(r.error());
    auto registry = file_registry(file);
    if (!registry) return std::unexpected(registry.error());
    loaded.registry = std::move(*registry);
    loaded.streams = file.partition_stream_names();
    std::vector<std::pair<std::uint64_t, std::vector<std::byte>>> records;
    for (const auto& stream : loaded.streams) {
        auto walked = walk_stream_groups(
            file, loaded.registry, stream,
            [&](const native_segments::GroupHeader& header, std::span<const std::byte> bytes,
                std::optional<std::uint64_t>) -> std::expected<void, Error> {
                // Tested before the channel, so keys are collected from groups on any channel.
                // Groups with a key are not searched for family records.
                if (header.content_key) {
                    loaded.keys.insert(*header.content_key);
                    return {};
                }
                if (!native_channel(header.channel)) return {};
                const auto split = native_document::group_records(header, bytes, loaded.release);
                // A group that cannot be split is skipped, and family records in it do not
                // contribute owners.
                if (!split) return {};
                for (const auto& r : *split)
                    if (family_ids.contains(r.element_id))
                        records.emplace_back(r.element_id, std::vector<std::byte>(bytes.begin() + static_cast<std::ptrdiff_t>(r.body_start),
                                                                                  bytes.begin() + static_cast<std::ptrdiff_t>(r.body_end)));
                return {};
            });
        if (!walked) return std::unexpected(walked.error());
    }
    loaded.blocks = blocks_of(records, family_ids, loaded.keys);
    if (loaded.blocks.empty()) return std::optional<Loaded>{};
    // Frees the copied bodies before the second walk; blocks holds identifiers and does not refer
    // to them.
    records.clear();
    auto documents = read_documents(file, loaded.registry, loaded.release, loaded.streams, loaded.blocks);
    if (!documents) return std::unexpected(documents.error());
    loaded.documents = std::move(*documents);
    return std::optional<Loaded>{std::move(loaded)};
}

// Runs load first, which does its own walks, then walks once more to keep the decoded graphs. An
// empty result stands for no matching family as well as for no matching class.
std::expected<FamilyRecords, Error> family_records_at(RevitFile& file, const std::set<std::uint64_t>& family_ids,
                                                     const std::set<std::string>& class_names, Releases measured,
                                                     bool with_sources) {
    FamilyRecords out;
    auto loaded = load(file, family_ids, measured);
    if (!loaded) return std::unexpected(loaded.error());
    if (!*loaded) return out;
    const Loaded& l = **loaded;
    std::set<std::uint16_t> filter;
    for (const auto& name : class_names)
        if (const auto* c = l.registry.named(name)) filter.insert(c->tag);
    // An empty filter lets all classes through below, so names that are all unknown to the
    // registry have to end here instead of selecting everything.
    if (!class_names.empty() && filter.empty()) return out;
    for (const auto& stream : l.streams) {
        auto walked = walk_stream_groups(
            file, l.registry, stream,
            [&](const native_segments::GroupHeader& header, std::span<const std::byte> bytes,
                std::optional<std::uint64_t> base) -> std::expected<void, Error> {
                if (!header.content_key || !native_channel(header.channel)) return {};
                const auto owner = l.blocks.find(*header.content_key);
                if (owner == l.blocks.end()) return {};
                const auto records = native_document::group_records(header, bytes, l.release);
                if (!records) return {};
                for (const auto& r : *records) {
                    const auto body = bytes.subspan(r.body_start, r.body_end - r.body_start);
                    const auto tag = class_tag(body);
                    if (!tag || (!filter.empty() && !filter.contains(*tag))) continue;
                    auto graph = native_parameters::decode_graph_with_limits(body, l.registry, kGraphBudgets);
                    // A record that fails to decode is left out, with no mark in the result; the
                    // same holds for groups that cannot be split.
                    if (!graph) continue;
                    // A position is known only for a group that is one member
                    // of the memoised inflated partition.
                    if (with_sources && base && header.segment_count == 1 &&
                        *base <= std::numeric_limits<std::uint64_t>::max() - r.record_offset)
                        out.sources.insert_or_assign(std::pair{owner->second, r.element_id},
                                                     std::pair{std::string(stream), *base + r.record_offset});
                    // A repeated element identifier adds another entry here, while sources keeps
                    // the last position recorded for it.
                    out.records[owner->second].emplace_back(r.element_id, std::move(*graph));
                }
                return {};
            });
        if (!walked) return std::unexpected(walked.error());
    }
    return out;
}

}  // namespace rvt::research::native_family_forms
