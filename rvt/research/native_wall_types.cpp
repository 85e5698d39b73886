/*
 * Answers questions about a wall or wall type by searching the objects of its graph for named
 * fields. The per-record functions work on a span alone and keep no state, so they can be called
 * from within any record visitor. functions_of_types is such a use: it walks the given types and
 * applies wall_function to each graph.
 */
#include "rvt/research/native_wall_types.hpp"

namespace rvt::research::native_wall_types {

namespace {

using namespace native_graph_reads;

// An integer, or a Boolean counted as 0 or 1.
std::optional<std::int64_t> flag_or_integer(const Fv* v) {
    if (const auto* b = v ? v->as_bool() : nullptr) return *b ? 1 : 0;
    return integer(v);
}

}  // namespace

// A negative id does not end the search: -1 followed by 42 gives 42. Callers may therefore cast
// the result to unsigned.
std::optional<std::int64_t> wall_type_id(Objects objects) {
    for (const auto& o : objects) {
        const auto id = identifier(member(o, "m_WallAttributesId"));
        if (id && *id >= 0) return id;
    }
    return std::nullopt;
}

bool is_top_joined(Objects objects) {
    for (const auto& o : objects)
        if (o.class_name == "JoinToRoofGStep" && integer(member(o, "m_baseOrTop")) == 1) return true;
    return false;
}

// The order matters: a wall that is not significant is false even without a usage, while a
// significant one without a usage is unknown. Significant with usage 2 is false.
std::optional<bool> wall_load_bearing(Objects objects) {
    if (objects.empty()) return std::nullopt;
    const auto* own = objects.front().value.as_obj();
    if (!own || own->values.empty()) return std::nullopt;
    const auto significant = flag_or_integer(own->get("m_isStructuralSignificant"));
    if (!significant) return std::nullopt;
    if (*significant != 1) return false;
    const auto usage = flag_or_integer(own->get("m_wallStructuralUsage"));
    if (!usage) return std::nullopt;
    return *usage == 1;
}

// Zero and negative values count as found too, unlike in wall_type_id.
std::optional<std::int64_t> wall_function(Objects objects) {
    for (const auto& o : objects)
        if (const auto f = integer(member(o, "m_function"))) return f;
    return std::nullopt;
}

std::expected<std::map<std::uint64_t, std::int64_t>, rvt::error::Error> functions_of_types(RevitFile& file, const Ids& types,
                                                                                          const RecordWalk& walk) {
    std::map<std::uint64_t, std::int64_t> out;
    auto walked = walk(file, walk_options(types), [&](Record r) {
        if (!r.graph) return;
        if (const auto f = wall_function(r.graph->objects)) out[r.element_id] = *f;
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

}  // namespace rvt::research::native_wall_types
