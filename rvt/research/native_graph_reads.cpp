/*
 * Gives the graph readers one shared way to walk records, read member values and follow pointers
 * between the objects of a graph. The value readers answer with an empty optional for a missing or
 * unfit value, so they can be called directly on the result of member. Pointers go through the
 * graph's own lookup in resolve_pointer or through a PointerIndex in followed_pointer;
 * cut_geometry_points uses the latter to go from pointer to geometry to face before it hands the
 * face to a mesher.
 */
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/native_walk_notes.hpp"

#include <limits>

#include "rvt/research/native_json.hpp"
#include "rvt/research/native_saved_mesh_faces.hpp"

namespace rvt::research::native_graph_reads {

const RecordWalk& extract_graphs() {
    // Built once, on the first call, so the returned reference stays valid for callers that keep
    // it.
    static const RecordWalk walk = [](RevitFile& file, const Options& options, const Visitor& visit) {
        return native_document::extract_graphs(file, options, visit);
    };
    return walk;
}

Options walk_options(Ids ids, std::pair<std::uint32_t, std::uint32_t> releases) {
    Options o;
    o.ids = std::move(ids);
    o.channels = {102};
    o.group_bytes = 268'435'456;
    o.value_budget = 100'000;
    o.object_budget = 100'000;
    o.releases = releases;
    // The walks of a run share one record index: the first walk builds it,
    // the later ones read only the partitions that hold their records.
    o.remember_index = true;
    return o;
}

const Fv* member(const GraphObject& object, std::string_view name) noexcept {
    const auto* o = object.value.as_obj();
    return o ? o->get(name) : nullptr;
}

std::optional<std::int64_t> integer(const Fv* value) noexcept {
    if (!value) return std::nullopt;
    if (const auto* i = value->as_i64()) return *i;
    // A value above the signed maximum gives none instead of wrapping to a negative number:
    // 9223372036854775808 is refused, 9223372036854775807 passes.
    if (const auto* u = value->as_u64(); u && *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(*u);
    return std::nullopt;
}

std::optional<std::uint64_t> unsigned_integer(const Fv* value) noexcept {
    if (!value) return std::nullopt;
    if (const auto* u = value->as_u64()) return *u;
    return std::nullopt;
}

std::optional<double> number(const Fv* value) noexcept { return value ? value->as_f64() : std::nullopt; }

std::optional<std::int64_t> identifier(const Fv* value) noexcept {
    return value ? native_json::identifier_i64(*value) : std::nullopt;
}

bool has_class(const ObjectGraph& graph, std::string_view class_name) noexcept {
    return first_of_class(graph, class_name).has_value();
}

std::optional<std::size_t> first_of_class(const ObjectGraph& graph, std::string_view class_name) noexcept {
    for (std::size_t i = 0; i < graph.objects.size(); ++i)
        if (graph.objects[i].class_name == class_name) return i;
    return std::nullopt;
}

std::optional<std::size_t> resolve_pointer(const ObjectGraph& graph, std::size_t source, const Fv& pointer) {
    const auto offset = unsigned_integer(pointer.get("offset"));
    if (!offset) return std::nullopt;
    const auto& by_edge = graph.lookup().by_edge;
    const auto it = by_edge.find({source, *offset});
    if (it == by_edge.end() || it->second.empty()) return std::nullopt;
    // Edges are looked up by source and offset alone, so when several share both, the first one
    // listed wins; the pointer's token is not compared.
    const std::uint64_t target = graph.edges[it->second.front()].target;
    if (target >= graph.objects.size()) return std::nullopt;
    return static_cast<std::size_t>(target);
}

std::optional<std::size_t> followed_pointer(const native_saved_mesh::PointerIndex& index, std::size_t source,
                                            const Fv& pointer) {
    auto at = index.resolve(source, pointer);
    // Two layers can be empty: the outer one when the pointer fails to resolve, the inner one when
    // it is null. The range check lets callers index the graph's objects with the result directly.
    if (!at || !*at || **at >= index.graph().objects.size()) return std::nullopt;
    return **at;
}

std::optional<std::vector<std::vector<Point3>>> cut_geometry_points(const ObjectGraph& graph, const Fv& pointers,
                                                                    const FaceMesher& mesher) {
    const auto* list = pointers.as_list();
    if (!list || graph.objects.empty()) return std::nullopt;
    // The same pointers the face mesher follows.
    const native_saved_mesh::PointerIndex index(graph);
    auto target = [&](std::size_t source, const Fv& pointer) { return followed_pointer(index, source, pointer); };
    std::vector<std::vector<Point3>> out;
    for (const auto& entry : *list) {
        const auto g = target(0, entry);
        if (!g || graph.objects[*g].class_name != "Geometry" || !graph.objects[*g].value.as_obj()) return std::nullopt;
        const auto* faces = member(graph.objects[*g], "m_pFaces");
        if (!faces) return std::nullopt;
        // The slot is added before any face is meshed, so a geometry without points keeps an empty
        // entry and entry i of the result belongs to pointer i of the list.
        auto& points = out.emplace_back();
        // A faces member that is not a list leaves the entry empty, while a missing one ended the
        // call above.
        if (const auto* l = faces->as_list())
            for (const auto& face : *l) {
                const auto f = target(*g, face);
                if (!f) return std::nullopt;
                auto mesh = mesher(graph, *f);
                // An error from the mesher discards all points gathered so far; an empty optional
                // only skips this face.
                if (!mesh) return std::nullopt;
                if (*mesh) points.insert(points.end(), (*mesh)->begin(), (*mesh)->end());
            }
    }
    return out;
}

const FaceMesher& saved_face_points() {
    static const FaceMesher mesher = [](const ObjectGraph& graph, std::size_t face)
        -> std::expected<std::optional<std::vector<Point3>>, rvt::error::Error> {
        auto mesh = native_saved_mesh::face_indexed(graph, native_saved_mesh::PointerIndex(graph), face);
        if (!mesh) return std::unexpected(std::move(mesh.error()));
        if (!*mesh) return std::nullopt;
        return std::move((*mesh)->points);
    };
    return mesher;
}

}  // namespace rvt::research::native_graph_reads
