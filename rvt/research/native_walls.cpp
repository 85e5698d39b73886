// The wall memo of a recovery run and the curtain wall types.

#include "rvt/field_names.hpp"
#include "rvt/research/native_walls.hpp"

#include "rvt/research/native_wall_types.hpp"

namespace rvt::research::native_walls {

namespace {

using namespace native_graph_reads;

// A record without a class name does not count as a wall.
bool is_wall_class(const std::optional<std::string>& c) { return c && (*c == "SWall" || *c == "ArcWall"); }

Ids minus(const Ids& a, const Ids& b) {
    Ids out;
    for (const auto id : a)
        if (!b.contains(id)) out.insert(id);
    return out;
}

}  // namespace

// Beside the id field, these are the fields that wall_type_id, is_top_joined and wall_load_bearing
// look up in wall records. Keep the list in step with those functions.
std::optional<std::vector<std::string>> wall_read_fields(std::string_view class_name) {
    if (class_name != "SWall" && class_name != "ArcWall") return std::nullopt;
    return std::vector<std::string>{field_names::id, "m_WallAttributesId", "m_baseOrTop",
                                    "m_isStructuralSignificant", "m_wallStructuralUsage"};
}

// Answers three kinds of question with at most one walk, over the ids not yet asked about in their
// kind. If types were asked for 1 and 2, a request for the types of 2 and 3 and the top join of 3
// walks for 3 alone.
std::expected<void, Error> WallReads::read_with(RevitFile& file, const Ids& types_and_panels, const Ids& top_joins,
                                                const Ids& load_bearing_ids) {
    const Ids new_types = minus(types_and_panels, asked_types);
    const Ids new_tops = minus(top_joins, asked_top_joins);
    const Ids new_bearing = minus(load_bearing_ids, asked_load_bearing);
    Ids wanted = new_types;
    wanted.insert(new_tops.begin(), new_tops.end());
    wanted.insert(new_bearing.begin(), new_bearing.end());
    if (wanted.empty()) return {};

    // Results gather in locals first, so a failed walk leaves the members as they were and the
    // same ids can be asked again.
    std::map<std::uint64_t, std::int64_t> types;
    Ids panels;
    std::map<std::uint64_t, bool> tops, bearing;
    auto options = walk_options(std::move(wanted));
    options.source_label = "native_wall";
    options.selection = wall_read_fields;
    auto walked = walk_(file, options, [&](Record r) {
        if (!r.graph) return;
        const auto& objects = r.graph->objects;
        const auto type = native_wall_types::wall_type_id(objects);
        const bool wall = is_wall_class(r.class_name);
        // The walk covers the union of the three sets, so each answer is stored only if this id
        // was newly asked for that kind.
        if (new_types.contains(r.element_id)) {
            if (type) types[r.element_id] = *type;
            if (wall && has_class(*r.graph, "HostPanelInfo")) panels.insert(r.element_id);
        }
        // A top join is recorded as true or false, but load bearing only when it could be
        // determined.
        if (wall && new_tops.contains(r.element_id)) tops[r.element_id] = native_wall_types::is_top_joined(objects);
        if (wall && new_bearing.contains(r.element_id))
            if (const auto b = native_wall_types::wall_load_bearing(objects)) bearing[r.element_id] = *b;
    });
    if (!walked) return std::unexpected(std::move(walked.error()));

    for (const auto& [id, t] : types) wall_types[id] = t;
    // All ids asked for are marked, even those without a record or an answer, so they do not cause
    // another walk.
    asked_types.insert(new_types.begin(), new_types.end());
    host_panel_walls.insert(panels.begin(), panels.end());
    for (const auto& [id, t] : tops) top_joined[id] = t;
    asked_top_joins.insert(new_tops.begin(), new_tops.end());
    for (const auto& [id, b] : bearing) load_bearing[id] = b;
    asked_load_bearing.insert(new_bearing.begin(), new_bearing.end());
    return {};
}

// Shares its asked set with host_panels: whichever is called first for a wall reads both facts,
// and the other then needs no walk.
std::expected<std::map<std::uint64_t, std::int64_t>, Error> WallReads::type_ids(RevitFile& file, const Ids& walls) {
    if (auto r = read_with(file, walls, {}, {}); !r) return std::unexpected(std::move(r.error()));
    std::map<std::uint64_t, std::int64_t> out;
    for (const auto id : walls)
        if (const auto it = wall_types.find(id); it != wall_types.end()) out.emplace(id, it->second);
    return out;
}

std::expected<Ids, Error> WallReads::host_panels(RevitFile& file, const Ids& walls) {
    if (auto r = read_with(file, walls, {}, {}); !r) return std::unexpected(std::move(r.error()));
    Ids out;
    for (const auto id : walls)
        if (host_panel_walls.contains(id)) out.insert(id);
    return out;
}

// Goes from wall to type to function, with a memo at each stage. If walls 10 and 11 both have type
// 7 with function 3, only type 7 is walked for and the result is 3 for both. Walls whose type or
// function is unknown are left out.
std::expected<std::map<std::uint64_t, std::int64_t>, Error> WallReads::type_functions(RevitFile& file, const Ids& walls) {
    auto types = type_ids(file, walls);
    if (!types) return std::unexpected(std::move(types.error()));
    Ids ask;
    // The cast keeps the value, since wall_type_id gives no negative ids.
    for (const auto& [wall, type] : *types)
        if (!asked_type_functions.contains(static_cast<std::uint64_t>(type))) ask.insert(static_cast<std::uint64_t>(type));
    if (!ask.empty()) {
        auto found = native_wall_types::functions_of_types(file, ask, walk_);
        if (!found) return std::unexpected(std::move(found.error()));
        for (const auto& [type, f] : *found) functions[type] = f;
        // Marks types without a function too, but only after the walk succeeded.
        asked_type_functions.insert(ask.begin(), ask.end());
    }
    std::map<std::uint64_t, std::int64_t> out;
    for (const auto& [wall, type] : *types)
        if (const auto it = functions.find(static_cast<std::uint64_t>(type)); it != functions.end()) out.emplace(wall, it->second);
    return out;
}

// An entry without a name is a curtain wall type whose name could not be read; an id with no entry
// had no record of that class.
std::expected<std::map<std::uint64_t, std::optional<std::string>>, Error> curtain_wall_types(
    RevitFile& file, const Ids& type_ids, std::pair<std::uint32_t, std::uint32_t> releases, const RecordWalk& walk) {
    std::map<std::uint64_t, std::optional<std::string>> out;
    if (type_ids.empty()) return out;
    auto walked = walk(file, walk_options(type_ids, releases), [&](Record r) {
        if (r.class_name != "NewCurtainWallType") return;
        std::optional<std::string> name;
        if (r.graph)
            if (const auto symbol = first_of_class(*r.graph, "SymbolInfo"))
                if (const auto* text = member(r.graph->objects[*symbol], "m_name"); text && text->as_str())
                    name = *text->as_str();
        // Set outside the name lookup, so a record without a graph still counts as a curtain wall
        // type.
        out[r.element_id] = std::move(name);
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

}  // namespace rvt::research::native_walls
