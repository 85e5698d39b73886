/*
 * Walks the object graphs of a file's records and turns them into material ids. Each of the two
 * walks hands its records to a rule function, which decides from the graph's first object whether
 * the record matters. Both rules accept a material only if it is in the caller's set of named ids.
 * The render styles are keyed by type id, while the category materials form a list that also keeps
 * entries without a material.
 */
#include "rvt/research/partition_curtain_materials.hpp"

#include "rvt/research/native_json.hpp"
#include "rvt/research/native_walks.hpp"

namespace rvt::research::partition_curtain_materials {

namespace {

// A stored element identifier that names a known material.
std::optional<std::uint32_t> named_material(const graph_value::Obj& o, std::string_view member, const std::set<std::uint32_t>& named) {
    const auto* v = o.get(member);
    if (!v) return std::nullopt;
    const auto id = native_json::identifier_i64(*v);
    // The range is tested before the cast, since -1 would otherwise turn into 4294967295 and be
    // looked up as a real id.
    if (!id || *id < 0 || *id > 0xFFFFFFFF || !named.contains(static_cast<std::uint32_t>(*id))) return std::nullopt;
    return static_cast<std::uint32_t>(*id);
}

native_walks::WalkRequest graph_walk(std::set<std::string> classes) {
    native_walks::WalkRequest request;
    request.classes = std::move(classes);
    request.releases = {2015, 2027};
    request.build_index = true;
    return request;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> render_style_of(const native_document::Record& record,
                                                                       const std::set<std::uint32_t>& named) {
    // The result is keyed by a 32-bit id, so a record whose element id does not fit is passed over
    // instead of being cut down to another element's id.
    if (!record.graph || record.graph->objects.empty() || record.element_id >> 32) return std::nullopt;
    const auto& first = record.graph->objects.front();
    if (first.class_name != "SysPanelFamSym" && first.class_name != "SysMullionFamSym") return std::nullopt;
    const auto* o = first.value.as_obj();
    if (!o) return std::nullopt;
    const auto material = named_material(*o, "m_renderStyleId", named);
    if (!material) return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(record.element_id), *material};
}

// The two levels of optional mean different things: an empty outer value says the record is not a
// style of this category, an empty inner one says it is but has no named material.
std::optional<std::optional<std::uint32_t>> style_entry_of(const native_document::Record& record, std::int64_t category,
                                                           const std::set<std::uint32_t>& named) {
    if (!record.graph || record.graph->objects.empty()) return std::nullopt;
    const auto& first = record.graph->objects.front();
    const auto* o = first.value.as_obj();
    const auto* cat = o ? o->get("m_categoryId") : nullptr;
    if (!cat || native_json::identifier_i64(*cat) != category || first.class_name != "GStyleElem") return std::nullopt;
    for (const auto& object : record.graph->objects) {
        if (object.class_name != "GStyle") continue;
        const auto* style = object.value.as_obj();
        // The first GStyle object decides, even if its material is missing or not named; later
        // ones are not tried. The result is wrapped as an entry in either case.
        return style ? named_material(*style, "m_materialElemId", named) : std::nullopt;
    }
    // Spelled out as an empty inner value because std::nullopt would make the outer one empty and
    // so drop the record.
    return std::optional<std::uint32_t>{};
}

std::expected<RenderStyles, rvt::error::Error> native_render_styles(RevitFile& file, const std::set<std::uint32_t>& named) {
    RenderStyles out;
    auto walked = native_walks::walk(file, graph_walk({"SysMullionFamSym", "SysPanelFamSym"}), [&](const native_document::Record& r) {
        // If a type id occurs in several records, the last one with a named material in walk order
        // wins.
        if (const auto s = render_style_of(r, named)) out.insert_or_assign(s->first, s->second);
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

std::vector<std::optional<std::uint32_t>> category_material(RevitFile& file, std::int64_t category, const std::set<std::uint32_t>& named) {
    std::vector<std::optional<std::uint32_t>> out;
    native_walks::walk(file, graph_walk({"GStyleElem"}), [&](const native_document::Record& r) {
        // Entries without a material are appended too, so the positions follow the matching
        // records.
        if (auto entry = style_entry_of(r, category, named)) out.push_back(*entry);
    });
    return out;
}

}  // namespace rvt::research::partition_curtain_materials
