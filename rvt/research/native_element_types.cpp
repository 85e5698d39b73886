/*
 * Finds the type id and type name of wanted elements in a single walk. The walk fills two maps,
 * one from type records to names and one from wanted elements to type ids, and these are joined
 * only afterwards, since a type's record may come after the element that uses it. An id whose
 * records disagree loses its value, so such an element is left out of the result.
 */
#include "rvt/research/native_element_types.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace rvt::research::native_element_types {

namespace {

struct Row {
    std::string_view kind;
    std::string_view instance_class;
    std::string_view type_member;
    std::string_view type_class;
};

// The type class does double duty: it selects the type records to walk and later checks that a
// link leads to the right sort of type.
constexpr std::array<Row, 4> kRows{{
    {"Pipe", "RbsPipeCurve", "m_idType", "RbsPipeType"},
    {"WallSweep", "WallSweep", "m_typeId", "CorniceAttr"},
    {"Ramp", "Ramp", "m_rampAttrId", "RampAttributes"},
    {"Level", "Level", "m_attrId", "LevelAttributes"},
}};

// A value of an id that every record agrees on; none once two records
// disagree or one of them gives nothing.
template <typename T>
void merge(std::map<std::uint64_t, std::optional<T>>& into, std::uint64_t id, std::optional<T> value) {
    // An emptied entry stays empty: 7, 7 keeps 7, a following 8 clears it, and another 7 doesn't
    // bring it back.
    const auto [it, fresh] = into.try_emplace(id, value);
    if (!fresh && !(it->second && value && *it->second == *value)) it->second.reset();
}

// Gives the first usable id. An object without the member, or with a negative id, doesn't end the
// search.
std::optional<std::uint64_t> type_id(const native_graph_reads::ObjectGraph& graph, const Row& row) {
    for (const auto& o : graph.objects) {
        if (o.class_name != row.instance_class || !o.value.as_obj()) continue;
        const auto* link = o.value.get(row.type_member);
        if (!link) continue;
        const auto* id = link->pointer("/m_id/m_id64");
        if (!id) continue;
        if (const auto* u = id->as_u64()) return *u;
        if (const auto* i = id->as_i64(); i && *i >= 0) return static_cast<std::uint64_t>(*i);
    }
    return std::nullopt;
}

}  // namespace

std::expected<TypeNames, rvt::error::Error> system_type_names(RevitFile& file, const Wanted& wanted,
                                                              const native_graph_reads::RecordWalk& walk) {
    if (wanted.empty()) return TypeNames{};
    auto options = native_graph_reads::walk_options({}, {2023, 2027});
    for (const auto& [id, kind] : wanted) options.ids.insert(id);
    for (const auto& row : kRows) options.classes.emplace(row.type_class);
    options.remember_index = true;
    using Named = std::pair<std::string, std::string_view>;  // name, type class
    using Link = std::pair<std::uint64_t, std::string_view>;  // type id, type class
    std::map<std::uint64_t, std::optional<Named>> names;
    std::map<std::uint64_t, std::optional<Link>> links;
    auto walked = walk(file, options, [&](const native_graph_reads::Record& r) {
        if (!r.class_name || !r.graph) return;
        for (const auto& row : kRows) {
            if (*r.class_name != row.type_class) continue;
            std::optional<Named> named;
            if (const auto symbol = native_graph_reads::first_of_class(*r.graph, "SymbolInfo"))
                if (const auto* name = native_graph_reads::member(r.graph->objects[*symbol], "m_name"); name && name->as_str())
                    named = Named{*name->as_str(), row.type_class};
            // A type record without a readable name is merged too, as none, and so voids a name
            // found in another record of that id.
            merge(names, r.element_id, std::move(named));
        }
        const auto kind = wanted.find(r.element_id);
        if (kind == wanted.end()) return;
        for (const auto& row : kRows) {
            // Both kind and class must fit; a record of another class under a wanted id leaves the
            // link as it was.
            if (row.kind != kind->second || row.instance_class != *r.class_name) continue;
            const auto id = type_id(*r.graph, row);
            merge(links, r.element_id, id ? std::optional<Link>(Link{*id, row.type_class}) : std::nullopt);
        }
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    TypeNames out;
    for (const auto& [element, link] : links) {
        if (!link) continue;
        const auto named = names.find(link->first);
        // The classes are compared because an id alone could lead a pipe to, say, a RampAttributes
        // record.
        if (named == names.end() || !named->second || named->second->second != link->second) continue;
        out.emplace(element, std::pair{link->first, named->second->first});
    }
    return out;
}

}  // namespace rvt::research::native_element_types
