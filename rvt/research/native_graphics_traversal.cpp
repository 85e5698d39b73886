/*
 * Walks a graphics graph from object 0 and collects the nodes that carry surfaces, each with its
 * accumulated transform, while it counts hidden, filtered and curve nodes. select_graphics_impl
 * sets up a Walker; its visit guards against loops and overlong walks, and visit_inner chooses by
 * class whether to record, count, descend, test filter conditions or place a symbol. A symbol from
 * another graph is walked by swapping the current graph and owner and putting them back
 * afterwards. A failure ends only its own branch and is stored as an issue, so siblings are still
 * walked.
 */
#include "rvt/research/native_graphics_traversal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/native_metadata.hpp"

namespace rvt::research::native_graphics_traversal {

namespace {

using native_graph_reads::integer;
using native_graph_reads::number;
using native_graph_reads::unsigned_integer;
using native_parameters::GraphObject;
using Fail = std::unexpected<std::string>;

constexpr std::uint64_t kVisitBudget = 100'000;
constexpr std::size_t kDepthLimit = 127;  // more entries than this end the branch
constexpr std::uint64_t kAmbiguous = std::numeric_limits<std::uint64_t>::max();

// (source position, offset, token) → edge position, or kAmbiguous.
using EdgeIndex = absl::flat_hash_map<std::tuple<std::uint64_t, std::uint64_t, std::uint32_t>, std::uint64_t>;

// Two edges with the same source, offset and token mark their key as ambiguous, even if they lead
// to the same target, so that a pointer using it fails in Walker::target instead of picking one by
// order.
EdgeIndex edge_index(const ObjectGraph& graph) {
    EdgeIndex index;
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        const auto& e = graph.edges[i];
        const auto [it, fresh] = index.try_emplace(std::tuple{e.source, e.offset, e.token}, i);
        if (!fresh) it->second = kAmbiguous;
    }
    return index;
}

bool is_u64(const Fv& v, std::uint64_t n) {
    const auto* p = v.as_u64();
    return p && *p == n;
}

std::optional<double> finite(const Fv& v) {
    const auto d = number(&v);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

// Keeps bits 5 to 8 of the flags, so flags of 0xA3 give 0xA0, one of the hidden values. Missing
// flags give 0, which counts as visible.
std::uint64_t visibility(const Fv& value) {
    const auto* flags = value["m_GInfo"]["m_flags"].as_u64();
    return flags ? (*flags & 0x1E0) : 0;
}

bool hidden_visibility(std::uint64_t v) { return v == 0x20 || v == 0xA0 || v == 0xE0 || v == 0x100 || v == 0x140; }

bool drawn_hidden_instance(std::string_view class_name, const Fv& value) {
    const auto v = visibility(value);
    return class_name == "GInstance" && (v == 0x20 || v == 0xA0 || v == 0x100 || v == 0x140) &&
           is_u64(value["m_forbiddenTarget"]["m_targets"], 53246);
}

// Reads the flags itself because visibility() returns 0 for missing flags too, and here the flags
// must be present.
bool drawn_visible_instance(std::string_view class_name, const Fv& value) {
    const auto* flags = value["m_GInfo"]["m_flags"].as_u64();
    return class_name == "GInstance" && flags && (*flags & 0x1E0) == 0 &&
           is_u64(value["m_forbiddenTarget"]["m_targets"], 10);
}

// An m_GRepId member decides alone. Without one, the value passes only in legacy mode and only
// with exactly the three expected members, in any order.
bool default_representation(const Fv& value, bool legacy_instances) {
    const auto* o = value.as_obj();
    if (!o) return false;
    if (const auto* rep = o->get("m_GRepId")) return is_u64(*rep, 0);
    if (!legacy_instances || !o->names || o->names->size() != 3) return false;
    std::vector<std::string> names(o->names->begin(), o->names->end());
    std::sort(names.begin(), names.end());
    return names == std::vector<std::string>{"m_Trf", "m_cda", "m_symbolId"};
}

bool current_graph_owner_matches(const GraphObject& root, std::uint64_t id) {
    if (root.class_name != "GElement") return false;
    if (const auto* element = root.value.get("m_elementId")) return is_u64(*element, id);
    return is_u64(root.value["m_GInfo"]["m_tag"], id);
}

// The info's "m_cda"."m_pDoc" names the current document.
bool current_document(const Fv& info) {
    const Fv& doc = info["m_cda"]["m_pDoc"];
    return is_u64(doc["pointer_token"], 1) && doc["class_tag"].is_null();
}

// Transforms are stored row by row with four entries per row, so the 3x3 part sits at 0-2, 4-6 and
// 8-10 and the translation at 3, 7 and 11.
double det3(const Transform& m) {
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) + m[2] * (m[4] * m[9] - m[5] * m[8]);
}

constexpr std::array<std::string_view, 8> kCurveClasses = {"GArc", "GLine", "GCurve", "GPoint", "GEllipse", "GPolyLine",
                                                           "GPolyline", "GNurbSpline"};
bool curve_class(std::string_view c) { return std::find(kCurveClasses.begin(), kCurveClasses.end(), c) != kCurveClasses.end(); }

// State of one walk. Positions mean something only relative to graph, the graph being walked at
// the moment, which instance changes together with owner. Edge indexes are kept by graph address,
// so graphs returned by graph_of must stay in place until the walk ends.
struct Walker {
    const ObjectGraph* graph;
    std::optional<std::uint64_t> owner;
    const GraphOf& graph_of;
    std::uint64_t detail_level;
    bool include_hidden, include_conditional, legacy_instances;

    // Open nodes of the current branch. The owner is part of the key because positions repeat from
    // graph to graph; a node reached twice from different branches is no cycle.
    std::vector<std::pair<std::optional<std::uint64_t>, std::uint64_t>> stack;
    GraphicsSelection out;
    // One budget for the walk: visits and every step of the curve scans.
    std::uint64_t visits = 0;
    std::uint64_t hidden_depth = 0;
    std::uint64_t conditional_depth = 0;
    absl::flat_hash_map<const ObjectGraph*, EdgeIndex> edges;

    const GraphObject& object(std::uint64_t position) const { return graph->objects[position]; }

    // Must run before a graph becomes the current one, because target() expects its edge index to
    // exist. A symbol placed many times is indexed once.
    void enter(const ObjectGraph& g) {
        if (!edges.contains(&g)) edges.emplace(&g, edge_index(g));
    }

    // Turns a pointer held by the object at source into a position in the current graph, or a
    // message why it can't. A returned position is within range, which is what lets object() index
    // without a check.
    std::expected<std::uint64_t, std::string> target(std::uint64_t source, const Fv& value) const {
        const auto offset = unsigned_integer(value.get("offset"));
        if (!offset) return Fail("missing pointer offset");
        const auto token = unsigned_integer(value.get("pointer_token"));
        if (!token) return Fail("missing pointer token");
        // Checked before the cast below, which would cut a wider token down to 32 bits and could
        // match a different edge: 4294967297 would become 1.
        if (*token > std::numeric_limits<std::uint32_t>::max()) return Fail("unresolved null/external graphics pointer");
        const auto& index = edges.at(graph);
        const auto it = index.find(std::tuple{source, *offset, static_cast<std::uint32_t>(*token)});
        if (it == index.end()) return Fail("unresolved null/external graphics pointer");
        if (it->second == kAmbiguous) return Fail("ambiguous graphics edge");
        const auto& edge = graph->edges[it->second];
        if (edge.target >= graph->objects.size()) return Fail("edge target out of bounds");
        const auto& t = graph->objects[edge.target];
        const auto tag = unsigned_integer(value.get("class_tag"));
        if (t.class_tag != edge.class_tag || (tag && *tag != t.class_tag)) return Fail("graphics edge class mismatch");
        return edge.target;
    }

    std::expected<std::vector<std::uint64_t>, std::string> children(std::uint64_t position) const {
        const auto* list = object(position).value["m_subNodes"].as_list();
        if (!list) return Fail("missing graphics children");
        std::vector<std::uint64_t> out;
        out.reserve(list->size());
        for (const auto& entry : *list) {
            auto t = target(position, entry);
            if (!t) return Fail(std::move(t.error()));
            out.push_back(*t);
        }
        return out;
    }

    // Tells whether the subtree consists of curves and plain containers only. A spent budget, too
    // deep a nesting, a loop, unreadable children or another class all give false, and an empty
    // container gives true.
    bool only_curves(std::uint64_t position, std::set<std::uint64_t>& scan) {
        ++visits;
        if (scan.size() > kDepthLimit || visits > kVisitBudget || scan.contains(position)) return false;
        const auto& cls = object(position).class_name;
        if (curve_class(cls)) return true;
        if (cls != "GGroup" && cls != "GFilter" && cls != "GElement") return false;
        scan.insert(position);
        bool all = false;
        if (auto kids = children(position)) {
            all = std::all_of(kids->begin(), kids->end(), [&](std::uint64_t k) { return only_curves(k, scan); });
        }
        // Only containers still open stay in the set, so one shared by two parents is scanned
        // twice and not taken for a loop, and the set is empty again when the outermost call
        // returns.
        scan.erase(position);
        return all;
    }

    // Accepts an instance flagged as scaled when its matrix is in fact a pure rotation: rows of
    // length 1, at right angles to each other, determinant 1. A row of length 2 gives a dot
    // product of 4 and is refused.
    bool unscaled_legacy_instance(std::uint64_t position, const Fv& value) const {
        const auto t = target(position, value["m_instanceInfo"]);
        if (!t || object(*t).class_name != "InstanceInfo") return false;
        const Fv& info = object(*t).value;
        if (!info.as_obj() || info.get("m_GRepId") || !default_representation(info, legacy_instances)) return false;
        const auto m = read_transform(info["m_Trf"]);
        if (!m) return false;
        constexpr double kTol = 1e-9;
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) {
                const double dot = (*m)[4 * i] * (*m)[4 * j] + (*m)[4 * i + 1] * (*m)[4 * j + 1] + (*m)[4 * i + 2] * (*m)[4 * j + 2];
                if (std::abs(dot - (i == j ? 1.0 : 0.0)) > kTol) return false;
            }
        // Excludes mirrored placements, which pass the row test: the diagonal 1, 1, -1 has
        // determinant -1 and misses by 2.
        return std::abs(det3(*m) - 1.0) <= kTol;
    }

    void issue(std::string message, std::uint64_t position) { out.issues.push_back({std::move(message), position}); }

    void visit(std::uint64_t position, const Transform& transform, std::vector<std::uint64_t>& path) {
        ++visits;
        if (visits > kVisitBudget || path.size() > kDepthLimit) return issue("graphics traversal resource limit", position);
        const std::pair key{owner, position};
        if (std::find(stack.begin(), stack.end(), key) != stack.end()) return issue("graphics reference cycle", position);
        path.push_back(position);
        stack.push_back(key);
        // Nodes below inherit the mark through the counter. With include_hidden off nothing is
        // marked, because visit_inner then drops hidden nodes, apart from the exempted instances.
        const bool hides = include_hidden && hidden_visibility(visibility(object(position).value));
        if (hides) ++hidden_depth;
        // Errors stop here: they become an issue at this position, and the caller goes on with the
        // next sibling.
        if (auto r = visit_inner(position, transform, path); !r) issue(std::move(r.error()), position);
        if (hides) --hidden_depth;
        path.pop_back();
        stack.pop_back();
    }

    std::expected<void, std::string> visit_all(const std::vector<std::uint64_t>& kids, const Transform& transform,
                                               std::vector<std::uint64_t>& path) {
        for (const auto k : kids) visit(k, transform, path);
        return {};
    }

    std::expected<void, std::string> visit_inner(std::uint64_t position, const Transform& transform,
                                                 std::vector<std::uint64_t>& path) {
        const auto& node = object(position);
        const auto& cls = node.class_name;
        if (!include_hidden && hidden_visibility(visibility(node.value)) && !drawn_hidden_instance(cls, node.value)) {
            ++out.hidden_nodes;
            return {};
        }
        if (cls == "Geometry" || cls == "GPolyMesh") {
            // The path lists positions from the start node down to this one. Below a symbol
            // fetched by id they refer to that symbol's graph, and the owner names only the
            // innermost such symbol.
            out.selected.push_back({owner, path, position, transform, hidden_depth > 0, conditional_depth > 0});
            return {};
        }
        if (cls == "GElement" || cls == "GGroup" || cls == "GGTag") {
            auto kids = children(position);
            if (!kids) return Fail(std::move(kids.error()));
            return visit_all(*kids, transform, path);
        }
        if (cls == "GFilter") return filter(position, transform, path);
        if (cls == "GInstance") return instance(position, transform, path);
        if (cls == "GComponentRef") return component(position);
        if (curve_class(cls) || cls == "GBiFlipControl") {
            ++out.curve_nodes;
            return {};
        }
        return Fail(fmt::format("unsupported reachable graphics class {}", cls));
    }

    // Cases that need no condition are settled first, so a filter over curves alone raises no
    // issue even if its conditions are unsupported.
    std::expected<void, std::string> filter(std::uint64_t position, const Transform& transform,
                                            std::vector<std::uint64_t>& path) {
        auto kids = children(position);
        if (!kids) return Fail(std::move(kids.error()));
        if (kids->empty()) return {};
        static constexpr std::array<std::string_view, 11> kImposterSiblings = {
            "GArc", "GLine", "GCurve", "GPoint", "Geometry", "GEllipse", "GImposter", "GPolyMesh", "GPolyLine", "GPolyline",
            "GNurbSpline"};
        const auto cls = [&](std::uint64_t k) -> const std::string& { return object(k).class_name; };
        // Needs at least one GImposter and no child outside the list. GImposter beside GPolyMesh
        // counts as one curve node and the mesh is not selected; GImposter beside GGroup goes on
        // to the conditions.
        const bool imposter = std::any_of(kids->begin(), kids->end(), [&](auto k) { return cls(k) == "GImposter"; }) &&
                              std::all_of(kids->begin(), kids->end(), [&](auto k) {
                                  return std::find(kImposterSiblings.begin(), kImposterSiblings.end(), cls(k)) !=
                                         kImposterSiblings.end();
                              });
        std::set<std::uint64_t> scan;
        if (imposter || std::all_of(kids->begin(), kids->end(), [&](auto k) { return only_curves(k, scan); })) {
            ++out.curve_nodes;
            return {};
        }
        const Fv& value = object(position).value;
        if (const auto* nested = value["m_bIsNestedDetailFamily"].as_bool(); nested && *nested)
            return Fail("nested detail-family filter requires view semantics");
        const auto* conditions = value["m_oConditions"].as_list();
        if (!conditions) return Fail("missing filter conditions");
        // An error is held back until all conditions are tested. With include_conditional off, a
        // later condition that plainly does not hold therefore wins: unsupported followed by false
        // counts as filtered and raises no issue.
        std::optional<std::string> error;
        bool excluded = false;
        for (const auto& pointer : *conditions) {
            const auto c = target(position, pointer);
            if (!c) return Fail(c.error());
            const auto& condition = object(*c);
            const Fv& cv = condition.value;
            if (condition.class_name == "GConditionInt" && integer(&cv["m_param"]) == 7 && integer(&cv["m_value"]) == 2 &&
                integer(&cv["m_comp"]) == 0) {
                static const std::string kNote =
                    "integer parameter7/value2/comparison0 accepted in native runtime; semantic meaning unqualified";
                if (std::find(out.notes.begin(), out.notes.end(), kNote) == out.notes.end()) out.notes.push_back(kNote);
            }
            const auto holds = (condition.class_name == "GConditionDir" || condition.class_name == "GConditionCut")
                                   ? direction_condition(cv, transform)
                                   : condition_at_detail(condition.class_name, cv, detail_level);
            if (!holds) {
                error = holds.error();
            } else if (!*holds) {
                if (!include_conditional) {
                    ++out.filtered_nodes;
                    return {};
                }
                excluded = true;
            }
        }
        if (error && !include_conditional) return Fail(std::move(*error));
        // True only with include_conditional on: the children are then walked despite the failed
        // or unsupported condition, and what is selected below them is marked conditional.
        const bool conditional = error.has_value() || excluded;
        if (conditional) ++conditional_depth;
        visit_all(*kids, transform, path);
        if (conditional) --conditional_depth;
        return {};
    }

    std::expected<void, std::string> instance(std::uint64_t position, const Transform& transform,
                                              std::vector<std::uint64_t>& path) {
        const auto& node = object(position);
        const Fv& value = node.value;
        const auto* scaled = value["m_bHasScale"].as_bool();
        // A missing scale flag is refused. A set one is accepted only for a legacy instance whose
        // matrix proves to be a rotation.
        if (!scaled || (*scaled && !(legacy_instances && unscaled_legacy_instance(position, value))))
            return Fail("scaled instance mode is not qualified");
        const auto* in_view = value["m_resolveSymInView"].as_bool();
        if (!in_view || *in_view) return Fail("view-resolved instance is unsupported");
        // Nonzero target values pass only for the two exempted kinds: 10 with the four visibility
        // bits clear, or 53246 with one of four hidden values.
        if (!is_u64(value["m_forbiddenTarget"]["m_targets"], 0) && !drawn_hidden_instance(node.class_name, value) &&
            !drawn_visible_instance(node.class_name, value))
            return Fail("instance target restrictions are unsupported");
        const auto info_at = target(position, value["m_instanceInfo"]);
        if (!info_at) return Fail(info_at.error());
        if (object(*info_at).class_name != "InstanceInfo") return Fail("unsupported instance-info class");
        const Fv& info = object(*info_at).value;
        const auto own = read_transform(info["m_Trf"]);
        if (!own) return Fail(own.error());
        // The parent goes on the left, so a point is first placed by the instance's own matrix and
        // then by everything above it. Swapping the two would misplace nested symbols.
        const Transform placed = multiply(transform, *own);

        const Fv& embedded = value["m_oEmbeddedSymbolGRep"];
        // Token 0 stands for no embedded symbol and leads to the lookup by id. A missing token
        // does not equal 0, so it ends in an error from target.
        if (!is_u64(embedded["pointer_token"], 0)) {
            const auto symbol = target(position, embedded);
            if (!symbol) return Fail(symbol.error());
            visit(*symbol, placed, path);
            return {};
        }
        if (!default_representation(info, legacy_instances) || !current_document(info))
            return Fail("external symbol has unsupported representation/document context");
        const auto id = native_metadata::identifier(info["m_symbolId"]);
        if (!id || *id < 1) return Fail("invalid external symbol id");
        const auto sid = static_cast<std::uint64_t>(*id);
        const ObjectGraph* symbol = graph_of(sid);
        if (!symbol) return Fail(fmt::format("missing current symbol graphics {}", sid));
        if (symbol->objects.empty()) return Fail("empty current symbol graphics");
        if (!current_graph_owner_matches(symbol->objects[0], sid)) return Fail("resolved symbol graphics owner mismatch");
        enter(*symbol);
        const auto* saved_graph = graph;
        const auto saved_owner = owner;
        graph = symbol;
        owner = sid;
        // The new owner must be set before this call, because the cycle test uses it: a symbol 5
        // that places itself arrives here again with owner 5 and position 0, already on the stack.
        visit(0, placed, path);
        // No return may slip in between the swap and this point, or the rest of the walk would
        // read positions against the wrong graph.
        graph = saved_graph;
        owner = saved_owner;
        return {};
    }

    // Accepts a component only if its whole graph is curves. Its matrix is read to reject a broken
    // one and then dropped, since nothing gets placed.
    std::expected<void, std::string> component(std::uint64_t position) {
        const auto info_at = target(position, object(position).value["m_instanceInfo"]);
        if (!info_at) return Fail(info_at.error());
        if (object(*info_at).class_name != "InstanceInfo") return Fail("unsupported component instance-info class");
        const Fv& info = object(*info_at).value;
        if (auto t = read_transform(info["m_Trf"]); !t) return Fail(std::move(t.error()));
        if (!default_representation(info, legacy_instances) || !current_document(info))
            return Fail("unsupported component representation/document context");
        const auto id = native_metadata::identifier(info["m_symbolId"]);
        if (!id || *id < 1) return Fail("invalid component owner ID");
        const auto sid = static_cast<std::uint64_t>(*id);
        const ObjectGraph* component = graph_of(sid);
        if (!component) return Fail("missing current component graphics");
        if (component->objects.empty() || !current_graph_owner_matches(component->objects[0], sid))
            return Fail("resolved component graphics owner mismatch");
        enter(*component);
        const auto* saved_graph = graph;
        graph = component;
        std::set<std::uint64_t> scan;
        const bool curves = only_curves(0, scan);
        graph = saved_graph;
        if (!curves) return Fail("surface-bearing component requires qualified owner/view visibility");
        ++out.curve_nodes;
        return {};
    }
};

}  // namespace

// Product for matrices stored row by row that act on column vectors: b is applied first. With a
// moving x by 5 and b moving it by 2, entry 3 becomes 1*2 + 5*1 = 7.
Transform multiply(const Transform& a, const Transform& b) {
    Transform r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    return r;
}

std::expected<Transform, std::string> read_transform(const Fv& value) {
    const auto* rows = value["m_3x3"].as_list();
    if (!rows || rows->size() != 3) return Fail("missing instance matrix");
    const auto* origin = value["m_or"].as_list();
    if (!origin || origin->size() != 3) return Fail("missing instance translation");
    Transform m = kIdentity;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* row = (*rows)[i].as_list();
        if (!row || row->size() != 3) return Fail("invalid instance matrix row");
        for (std::size_t j = 0; j < 3; ++j) {
            const auto c = finite((*row)[j]);
            if (!c) return Fail("invalid instance coefficient");
            m[4 * i + j] = *c;
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const auto t = finite((*origin)[i]);
        if (!t) return Fail("invalid instance translation");
        m[4 * i + 3] = *t;
    }
    // The negated form also refuses NaN, which huge but finite coefficients can produce by
    // overflow. A uniform scale of 0.00001 has determinant 1e-15 and counts as singular.
    if (!(std::abs(det3(m)) >= 1e-12)) return Fail("singular instance transform");
    return m;
}

std::expected<bool, std::string> condition_at_detail(std::string_view class_name, const Fv& value,
                                                     std::uint64_t detail_level) {
    if (class_name != "GConditionInt" && class_name != "GConditionViewType" && class_name != "GConditionVModeType" &&
        class_name != "GConditionViewDetailLevel")
        return Fail(fmt::format("unsupported solid-affecting condition {}", class_name));
    const auto param = integer(&value["m_param"]);
    if (!param) return Fail("missing integer condition parameter type");
    const auto v = integer(&value["m_value"]);
    if (!v) return Fail("missing integer condition value");
    const auto comp = integer(&value["m_comp"]);
    // Must precede the switch, which has no case for 7 and would return an error.
    if (*param == 7 && *v == 2 && comp == 0) return true;
    std::int64_t r = 0;
    switch (*param) {
        case 1: r = 4; break;
        case 3: r = static_cast<std::int64_t>(std::min<std::uint64_t>(detail_level, 3)); break;
        case 6: r = 0; break;
        default: return Fail(fmt::format("unsupported integer condition parameter type {}", *param));
    }
    if (!comp) return Fail("unsupported integer condition comparison");
    // The stored value stands on the left and code 0 means not equal. For parameter 3 with value 2
    // and code 0, detail level 2 gives false and level 3 gives true; with code 2, level 1 gives
    // true (2 >= 1) and level 3 false.
    switch (*comp) {
        case 0: return *v != r;
        case 1: return *v > r;
        case 2: return *v >= r;
        case 3:
        case -1: return *v == r;
        case 4: return *v <= r;
        case 5: return *v < r;
        default: return Fail("unsupported integer condition comparison");
    }
}

std::expected<bool, std::string> direction_condition(const Fv& value, const Transform& transform) {
    const auto* negate = value["m_negateDirCondition"].as_bool();
    if (!negate) return Fail("missing direction negation");
    const auto comp = integer(&value["m_comp"]);
    if (!comp) return Fail("missing direction comparison");
    // Same as a test that came out false, so only the negation counts; the direction isn't read
    // and may be missing.
    if (*comp == 6 || *comp == 7 || *comp == 8) return *negate;
    const auto* dir = value["m_dir"].as_list();
    if (!dir || dir->size() != 3) return Fail("missing filter direction");
    std::array<double, 3> raw{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto c = finite((*dir)[i]);
        if (!c) return Fail("invalid filter direction");
        raw[i] = *c;
    }
    std::array<double, 3> d{};
    // The translation at 3, 7 and 11 is left out, because a direction has no position.
    for (int i = 0; i < 3; ++i) d[i] = transform[4 * i] * raw[0] + transform[4 * i + 1] * raw[1] + transform[4 * i + 2] * raw[2];
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(len >= 1e-12)) return Fail("zero filter direction");
    const std::int64_t c = *comp;
    if (c != -1 && c != 0 && c != 3 && c != 10 && c != 11) return Fail(fmt::format("unsupported direction comparison {}", c));
    constexpr std::array<double, 3> kR = {-0.577350269189625, -0.577350269189627, 0.577350269189626};
    bool test = false;
    if (c == 10 || c == 11) {
        // kR has length 1 to within rounding, so dividing by len is enough. The clamp keeps a
        // cosine such as 1.0000000000000002 from turning acos into NaN.
        const double cosine = std::clamp((d[0] * kR[0] + d[1] * kR[1] + d[2] * kR[2]) / len, -1.0, 1.0);
        const double a = std::acos(cosine);
        // The limits lie 1e-10 on either side of a right angle. A direction of 1, -1, 0 is
        // perpendicular to kR and passes neither test, so both codes give false before negation.
        test = c == 10 ? a < 1.5707963266948965 : a > 1.5707963268948966;
    } else {
        const double e = std::sqrt((d[0] - kR[0]) * (d[0] - kR[0]) + (d[1] - kR[1]) * (d[1] - kR[1]) +
                                   (d[2] - kR[2]) * (d[2] - kR[2]));
        bool equal = false;
        // Between 1e-14 and 1e-6 the answer is left open as an error, which filter may report or,
        // with include_conditional, turn into a conditional mark.
        if (e < 1e-14)
            equal = true;
        else if (e > 1e-6)
            equal = false;
        else
            return Fail("direction equality inside unqualified native tolerance band");
        test = c == 0 ? !equal : equal;
    }
    return test != *negate;
}

GraphicsSelection select_graphics_impl(const ObjectGraph& graph, const GraphOf& graph_of, std::uint64_t detail_level,
                                       bool include_hidden, bool include_conditional, bool legacy_instances) {
    // The values follow the order of Walker's fields and must be changed along with it.
    Walker w{&graph, std::nullopt, graph_of, detail_level, include_hidden, include_conditional, legacy_instances, {}, {}, 0, 0, 0, {}};
    w.enter(graph);
    // A bad level or an empty graph gives a selection with one issue and no nodes.
    if (detail_level < 1 || detail_level > 3) {
        w.issue("detail level must be1,2,or3", 0);
    } else if (graph.objects.empty()) {
        w.issue("empty graphics graph", 0);
    } else {
        std::vector<std::uint64_t> path;
        w.visit(0, kIdentity, path);
    }
    return std::move(w.out);
}

}  // namespace rvt::research::native_graphics_traversal
