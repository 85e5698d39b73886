// The full read of straight walls and wall types from their object graphs.

#include <algorithm>
#include <cmath>

#include "rvt/reader.hpp"
#include "rvt/research/native_wall_cuts.hpp"
#include "rvt/research/native_wall_types.hpp"
#include "rvt/research/native_walls.hpp"

namespace rvt::research::native_walls {

namespace {

using namespace native_graph_reads;

// The step kinds that keep a wall in plain_step_walls. The match is by whole name, so a step class
// not listed here makes the wall not plain.
constexpr std::array<std::string_view, 6> kPlainSteps{"JoinEndGStep",       "BaseWallGStep",      "VCWSplitFaceGStep",
                                                      "WallRefPlanesGStep", "WallJoinTweakGStep", "VerticalExtensionOfLayersGStep"};

bool is_wall_class(const std::optional<std::string>& c) { return c && (*c == "SWall" || *c == "ArcWall"); }

bool is_step(std::string_view c) { return c.size() > 3 && c.ends_with("Step"); }

bool plain_step(std::string_view c) {
    for (const auto s : kPlainSteps)
        if (c == s) return true;
    return false;
}

// The ids at "/m_id/m_id64" of every element of a list member; none when
// the member is not a list or an element holds no integer there.
std::optional<std::vector<std::int64_t>> listed_ids(const Fv* list) {
    const auto* l = list ? list->as_list() : nullptr;
    if (!l) return std::nullopt;
    std::vector<std::int64_t> out;
    // One unreadable element voids the whole list, so callers never work with part of it; an empty
    // list is a valid answer and gives an empty vector, not none.
    for (const auto& e : *l) {
        const auto id = integer(e.pointer("/m_id/m_id64"));
        if (!id) return std::nullopt;
        out.push_back(*id);
    }
    return out;
}

// Zero and negative ids are dropped before the cast, since a negative one would wrap to a huge
// unsigned id: {12, -1, 0} adds 12 alone.
void add_positive(Ids& into, const std::vector<std::int64_t>& ids) {
    for (const auto id : ids)
        if (id > 0) into.insert(static_cast<std::uint64_t>(id));
}

// Roofs joined at the top (R) and cut-pair partners (P); none when a step
// does not read.
std::optional<std::pair<Ids, Ids>> top_cutters_of(const ObjectGraph& g) {
    Ids roofs, partners;
    for (const auto& o : g.objects) {
        if (o.class_name == "CutPairGStep") {
            const auto* other = member(o, "m_otherId");
            if (!other) return std::nullopt;
            const auto id = integer(other->pointer("/m_id/m_id64"));
            if (!id) return std::nullopt;
            if (*id > 0) partners.insert(static_cast<std::uint64_t>(*id));
        } else if (o.class_name == "JoinToRoofGStep" && integer(member(o, "m_baseOrTop")) == 1) {
            // A step whose m_baseOrTop does not read is passed over, but an unreadable id list
            // voids the whole answer, partners found so far included.
            const auto ids = listed_ids(member(o, "m_ids"));
            if (!ids) return std::nullopt;
            add_positive(roofs, *ids);
        }
    }
    return std::pair{std::move(roofs), std::move(partners)};
}

std::optional<Ids> base_roofs_of(const ObjectGraph& g) {
    Ids out;
    for (const auto& o : g.objects) {
        if (o.class_name != "JoinToRoofGStep" || integer(member(o, "m_baseOrTop")) != 0) continue;
        const auto ids = listed_ids(member(o, "m_ids"));
        if (!ids) return std::nullopt;
        add_positive(out, *ids);
    }
    return out;
}

std::optional<Ids> roof_joins_of(const ObjectGraph& g) {
    Ids out;
    for (const auto& o : g.objects) {
        if (o.class_name != "JoinToRoofGStep") continue;
        if (!o.value.as_obj()) return std::nullopt;
        const auto ids = listed_ids(member(o, "m_ids"));
        if (!ids) return std::nullopt;
        add_positive(out, *ids);
    }
    return out;
}

std::vector<std::uint64_t> as_list(const Ids& ids) { return {ids.begin(), ids.end()}; }

// Turns a negative id into none, so later casts to unsigned cannot wrap. Zero passes here, unlike
// in add_positive.
std::optional<std::int64_t> non_negative(std::optional<std::int64_t> id) {
    return id && *id >= 0 ? id : std::nullopt;
}

// The end (0 or 1) of a "JoinEndGStep" object.
std::optional<int> step_end(const GraphObject& o) {
    if (o.class_name != "JoinEndGStep" || !o.value.as_obj()) return std::nullopt;
    const auto end = unsigned_integer(member(o, "m_end"));
    if (!end || *end > 1) return std::nullopt;
    return static_cast<int>(*end);
}

namespace {

// Builds the full record from one graph. The line has to come from record_line, whose line_ends
// refuses a line of no length, because face_offsets divides by the length. type_id and
// shell_widths stay empty here and are filled in after the walk.
NativeWall native_wall(const ObjectGraph& graph, std::uint64_t wall, const Line& line) {
    NativeWall w;
    w.line = line;
    std::vector<const Fv*> controls;
    if (const auto driver = first_of_class(graph, "VWallDriver"))
        if (const auto* set = member(graph.objects[*driver], "m_controlJoinsSet"); set && set->as_list())
            for (const auto& c : *set->as_list()) controls.push_back(&c);
    w.face_offset_range = face_offsets(graph, line);
    std::array<bool, 2> seen{};
    const auto self = static_cast<std::int64_t>(wall);
    for (const auto& o : graph.objects) {
        // The first JoinEndGStep of an end supplies its exposed faces and omitted target, and
        // later ones for that end are ignored. real_joined is stricter: there a second step makes
        // the end's answer none.
        if (const auto end = step_end(o); end && !seen[*end]) {
            seen[*end] = true;
            if (const auto* map = member(o, "m_exposedFaceMap"); map && map->as_list())
                for (const auto& e : *map->as_list())
                    if (const auto id = non_negative(identifier(e.pointer("/second/m_elemId")))) w.exposed_faces[*end].push_back(*id);
            if (const auto* target = member(o, "m_omittedTarget"); target && target->as_obj())
                w.omitted_targets[*end] = non_negative(identifier(target->get("m_elemId")));
        }
        if (o.class_name == "CDJoinInfo" && o.value.as_obj()) {
            if (const auto* info = member(o, "m_info"); info && info->as_list())
                for (const auto& e : *info->as_list()) {
                    if (!e.as_obj()) continue;
                    const auto id = non_negative(identifier(e.get("m_elemId")));
                    const auto end = unsigned_integer(e.get("m_joinedEnd"));
                    // The wall's own entry is left out here. join_members keeps it, since
                    // end_controls finds a control by the wall's own entry in it.
                    if (id && *id != self && end && *end <= 1) w.joined_walls.emplace_back(*id, static_cast<std::uint32_t>(*end));
                }
        }
        const bool pair = o.class_name == "CutPairGStep" || o.class_name == "CleanPairGStep";
        // An unreadable partner is stored as -1 instead of being skipped, so step_partners is
        // non-empty whenever such a step exists; trimmed_end relies on that when it has neither
        // joined walls nor a reach to go by.
        if (pair || o.class_name == "WallEmbedWallGStep")
            w.step_partners.push_back(non_negative(identifier(member(o, pair ? "m_otherId" : "m_instId"))).value_or(-1));
        if (o.class_name == "JoinToRoofGStep") w.has_roof_join = true;
    }
    if (!graph.objects.empty()) {
        if (const auto* f = member(graph.objects.front(), "m_isFlipped"); f && f->as_bool()) w.flipped = *f->as_bool();
        w.cross_section = integer(member(graph.objects.front(), "m_wallCrossSection"));
    }
    // A single control at an end gives its members and join type. With no control the member list
    // is present but empty, meaning nothing joined; with two or more it is none, as nothing tells
    // which applies. The join type is none in both of those cases.
    for (std::uint32_t end = 0; end < 2; ++end) {
        std::optional<std::vector<JoinMember>> members;
        std::optional<std::int64_t> type;
        const auto at_end = end_controls(controls, self, end);
        if (at_end.size() == 1) {
            members = join_members(*at_end.front());
            type = integer(at_end.front()->pointer("/m_JoinInfo/m_wallJoinType"));
        } else if (at_end.empty()) {
            members.emplace();
        }
        (end == 0 ? w.start_members : w.end_members) = std::move(members);
        (end == 0 ? w.start_join_type : w.end_join_type) = type;
    }
    return w;
}

}  // namespace

// The walk's callback, run for each delivered record. It gathers results in its own maps and
// leaves the memo alone, so a walk that fails halfway changes nothing in WallReads. read and extra
// are references and must outlive it.
struct Visit {
    const Ids& read;
    const Ids& extra;
    NativeWalls out;
    std::map<std::uint64_t, std::int64_t> wall_types;
    Ids host_panels;
    Ids types_seen;
    std::map<std::uint64_t, std::int64_t> type_functions;
    std::map<std::uint64_t, std::pair<double, double>> shells;
    std::map<std::uint64_t, bool> bearing, extra_tops, extra_bearing;
    std::map<std::uint64_t, std::pair<NativeWall, std::optional<std::int64_t>>> walls;

    void operator()(const Record& r) {
        if (!r.graph) return;
        const auto& g = *r.graph;
        const std::uint64_t id = r.element_id;
        if (read.contains(id) || extra.contains(id)) {
            if (const auto t = native_wall_types::wall_type_id(g.objects)) wall_types[id] = *t;
            if (has_class(g, "HostPanelInfo")) host_panels.insert(id);
        }
        if (!r.class_name) return;
        if (*r.class_name == "BasicWallType") {
            wall_type(id, g);
            return;
        }
        if (!is_wall_class(r.class_name)) return;
        if (extra.contains(id)) {
            extra_tops[id] = native_wall_types::is_top_joined(g.objects);
            if (const auto b = native_wall_types::wall_load_bearing(g.objects)) extra_bearing[id] = *b;
            return;
        }
        if (read.contains(id)) read_wall(id, *r.class_name == "SWall", g);
    }

    void wall_type(std::uint64_t id, const ObjectGraph& g) {
        types_seen.insert(id);
        if (const auto f = native_wall_types::wall_function(g.objects)) type_functions[id] = *f;
        if (const auto cs = first_of_class(g, "CompoundStructure"))
            if (const auto s = shell_widths(g.objects[*cs])) shells[id] = *s;
    }

    void read_wall(std::uint64_t id, bool straight, const ObjectGraph& g) {
        out.top_joined[id] = native_wall_types::is_top_joined(g.objects);
        if (const auto b = native_wall_types::wall_load_bearing(g.objects)) bearing[id] = *b;
        if (!has_class(g, "CutPairGStep") && !has_class(g, "JoinToRoofGStep") && !has_class(g, "WallCutoutGStep"))
            out.uncut_walls.insert(id);
        // cut_partners leaves out a partner that is also a roof: roofs {7} and partners {7, 9}
        // give 9 alone there, while top_cutters takes both sets. When a step does not read, the
        // wall gets no entry in either map.
        if (const auto tops = top_cutters_of(g)) {
            const auto& [roofs, partners] = *tops;
            if (!roofs.empty() || !partners.empty()) {
                auto list = as_list(roofs);
                list.insert(list.end(), partners.begin(), partners.end());
                out.top_cutters[id] = std::move(list);
            }
            std::vector<std::uint64_t> only_partners;
            for (const auto p : partners)
                if (!roofs.contains(p)) only_partners.push_back(p);
            if (!only_partners.empty()) out.cut_partners[id] = std::move(only_partners);
        }
        if (const auto base = base_roofs_of(g); base && !base->empty()) out.base_roofs[id] = as_list(*base);
        // Both flags start true, so a wall without steps passes both tests. A JoinToRoofGStep or
        // CleanPairGStep clears plain but not joins; a CutPairGStep clears both.
        bool plain = true, joins = true;
        for (const auto& o : g.objects) {
            if (!is_step(o.class_name)) continue;
            const bool p = plain_step(o.class_name);
            plain = plain && p;
            joins = joins && (p || o.class_name == "CleanPairGStep" || o.class_name == "JoinToRoofGStep");
        }
        if (plain) out.plain_step_walls.insert(id);
        // An empty list is stored as well: it says that no roof was found, whereas a missing entry
        // says that the wall's steps leave the question open.
        if (joins)
            if (const auto roofs = roof_joins_of(g)) out.roof_joins[id] = as_list(*roofs);
        if (!straight) return;
        const auto location = location_curve(g);
        if (location) {
            auto joined = real_joined(g, id);
            if (joined[0] || joined[1]) out.end_joins[id] = EndJoins{std::move(joined), *location};
        }
        // The full record needs record_line, which also checks the other curves of the graph. A
        // wall that has a location curve but fails that check is kept by its location line alone.
        if (const auto line = record_line(g)) {
            std::optional<std::int64_t> own_type;
            if (!g.objects.empty()) own_type = non_negative(identifier(member(g.objects.front(), "m_WallAttributesId")));
            walls[id] = {native_wall(g, id, *line), own_type};
        } else if (location) {
            out.location_lines[id] = *location;
        }
    }
};

void note_joined_sources(RevitFile& file, const NativeWalls& result) {
    if (!file.value_sources()) return;
    for (const auto& [wall, joins] : result.end_joins) {
        if (wall > 0xFFFFFFFFull) continue;
        std::set<std::uint32_t> ids;
        for (const auto& end : joins.joined)
            if (end)
                for (const auto id : *end)
                    if (id <= 0xFFFFFFFFull) ids.insert(static_cast<std::uint32_t>(id));
        if (!ids.empty())
            file.attribute_value_sources(std::move(ids), "native_wall", static_cast<std::uint32_t>(wall), "native_wall_joined");
    }
}

}  // namespace

// Follows the pointer token of the driver's m_pCrv to the object carrying the same token. The
// whole graph is scanned to make sure that one object alone carries it: two matches give none, as
// does a match that is not a GLine, such as an arc.
std::optional<std::size_t> location_curve_index(const ObjectGraph& graph) {
    const auto driver = first_of_class(graph, "VWallDriver");
    if (!driver) return std::nullopt;
    const auto token = unsigned_integer(graph.objects[*driver].value.pointer("/m_pCrv/pointer_token"));
    if (!token) return std::nullopt;
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < graph.objects.size(); ++i) {
        if (graph.objects[i].token != *token) continue;
        if (found) return std::nullopt;
        found = i;
    }
    if (!found || graph.objects[*found].class_name != "GLine") return std::nullopt;
    return found;
}

std::optional<Line> line_ends(const Fv& value) {
    if (!value.as_obj()) return std::nullopt;
    const auto o = numbers<3>(value.get("m_origin"));
    const auto d = numbers<3>(value.get("m_dirVec"));
    const auto t = numbers<2>(value.get("m_endParams"));
    // The negated comparison also turns away a NaN, which would slip through a plain "greater
    // than" test. Sloping curves are refused because a Line holds no heights.
    if (!o || !d || !t || !(std::abs((*d)[2]) <= 1e-9)) return std::nullopt;
    // Each end is the origin plus the direction times an end parameter: origin (10, 5), direction
    // (0, 1) and parameters 2 and 7 give the line from (10, 7) to (10, 12).
    const Line line{(*o)[0] + (*d)[0] * (*t)[0], (*o)[1] + (*d)[1] * (*t)[0], (*o)[0] + (*d)[0] * (*t)[1],
                    (*o)[1] + (*d)[1] * (*t)[1]};
    for (const double v : line)
        if (!std::isfinite(v)) return std::nullopt;
    // Refusing lines of no length here lets face_offsets and trimmed_end divide by the length.
    if (!(std::hypot(line[2] - line[0], line[3] - line[1]) > 1e-9)) return std::nullopt;
    return line;
}

std::optional<Line> location_curve(const ObjectGraph& graph) {
    const auto i = location_curve_index(graph);
    return i ? line_ends(graph.objects[*i].value) : std::nullopt;
}

// Accepts a single curve if it is a GLine, or two if one is the location curve and the other the
// previous location line held by WallRunTimeData. Any other number of curves gives none, since
// nothing then tells which one is the wall's.
std::optional<Line> record_line(const ObjectGraph& graph) {
    std::vector<std::size_t> curves;
    for (std::size_t i = 0; i < graph.objects.size(); ++i)
        if (graph.objects[i].class_name == "GArc" || graph.objects[i].class_name == "GLine") curves.push_back(i);
    if (curves.size() == 1) {
        if (graph.objects[curves[0]].class_name != "GLine") return std::nullopt;
        return line_ends(graph.objects[curves[0]].value);
    }
    if (curves.size() != 2) return std::nullopt;
    const auto location = location_curve_index(graph);
    if (!location || (*location != curves[0] && *location != curves[1])) return std::nullopt;
    const std::size_t other = *location == curves[0] ? curves[1] : curves[0];
    if (graph.objects[other].class_name != "GLine") return std::nullopt;
    bool referenced = false;
    // Every edge to the second curve has to start at the m_prevLocLine member of a WallRunTimeData
    // object. One reference from elsewhere, or no reference at all, rejects the record. The source
    // index is checked before it is used to look up the object.
    for (const auto& e : graph.edges) {
        if (e.target != other) continue;
        referenced = true;
        if (e.source >= graph.objects.size()) return std::nullopt;
        const auto& from = graph.objects[e.source];
        if (from.class_name != "WallRunTimeData" || unsigned_integer(from.value.pointer("/m_prevLocLine/offset")) != e.offset)
            return std::nullopt;
    }
    if (!referenced) return std::nullopt;
    return line_ends(graph.objects[*location].value);
}

// Reads the joined ids from the JoinEndGStep of each end. None means not known; an empty list
// means that the step names no other wall.
std::array<std::optional<std::vector<std::uint64_t>>, 2> real_joined(const ObjectGraph& graph, std::uint64_t wall) {
    std::array<std::optional<std::vector<std::uint64_t>>, 2> out;
    std::array<int, 2> steps{};
    for (const auto& o : graph.objects) {
        const auto end = step_end(o);
        if (!end) continue;
        ++steps[*end];
        std::optional<std::vector<std::uint64_t>> ids;
        if (const auto* l = member(o, "m_realJoined") ? member(o, "m_realJoined")->as_list() : nullptr) {
            ids.emplace();
            for (const auto& e : *l) {
                const auto id = e.as_obj() ? non_negative(identifier(e.get("m_elemId"))) : std::nullopt;
                if (!id) {
                    ids.reset();
                    break;
                }
                const auto u = static_cast<std::uint64_t>(*id);
                // The wall itself and repeats are left out, with the order kept: for wall 5, the
                // list 5, 8, 8, 3 becomes 8, 3.
                if (u != wall && std::find(ids->begin(), ids->end(), u) == ids->end()) ids->push_back(u);
            }
        }
        out[*end] = std::move(ids);
    }
    // Runs after the scan because the count must be complete: with two steps for one end, out
    // holds the last one's list, and neither can be preferred.
    for (int e = 0; e < 2; ++e)
        if (steps[e] != 1) out[e].reset();
    return out;
}

std::vector<JoinMember> join_members(const Fv& control) {
    std::vector<JoinMember> out;
    const auto* l = control.pointer("/m_JoinInfo/m_info") ? control.pointer("/m_JoinInfo/m_info")->as_list() : nullptr;
    if (!l) return out;
    for (const auto& e : *l) {
        if (!e.as_obj()) continue;
        const auto id = non_negative(identifier(e.get("m_elemId")));
        const auto end = unsigned_integer(e.get("m_joinedEnd"));
        if (id && end && *end <= 0xFFFFFFFFull) out.emplace_back(*id, static_cast<std::uint32_t>(*end));
    }
    return out;
}

// A control belongs to an end when its members include the wall itself joined at that end: for
// wall 5 and end 1 it must list the pair (5, 1). The returned pointers are those passed in, so
// they live no longer than the graph.
std::vector<const Fv*> end_controls(const std::vector<const Fv*>& controls, std::int64_t wall, std::uint32_t end) {
    std::vector<const Fv*> out;
    for (const auto* c : controls) {
        const auto members = join_members(*c);
        if (std::find(members.begin(), members.end(), JoinMember{wall, end}) != members.end()) out.push_back(c);
    }
    return out;
}

std::optional<std::pair<double, double>> shell_widths(const GraphObject& compound_structure) {
    const auto* layers = member(compound_structure, "m_layers");
    const auto* l = layers ? layers->as_list() : nullptr;
    if (!l) return std::nullopt;
    std::vector<double> widths;
    for (const auto& layer : *l) {
        const auto w = layer.as_obj() ? number(layer.get("m_layerWidth")) : std::nullopt;
        if (!w || !std::isfinite(*w)) return std::nullopt;
        widths.push_back(*w);
    }
    const auto ext = unsigned_integer(member(compound_structure, "m_numShellLayersExt"));
    const auto in = unsigned_integer(member(compound_structure, "m_numShellLayersInt"));
    // The interior count is compared with what the exterior one leaves, not by adding the two, as
    // the sum of large unsigned counts could wrap. It also keeps the two shells from sharing a
    // layer.
    if (!ext || !in || *ext > widths.size() || *in > widths.size() - *ext) return std::nullopt;
    // The exterior shell is counted from the front of the list and the interior one from its back:
    // widths 4, 2, 6, 1 with counts 1 and 2 give 4 and 1 + 6 = 7.
    double e = 0, i = 0;
    for (std::uint64_t k = 0; k < *ext; ++k) e += widths[k];
    for (std::uint64_t k = 0; k < *in; ++k) i += widths[widths.size() - 1 - k];
    return std::pair{e, i};
}

std::optional<std::pair<double, double>> face_offsets(const ObjectGraph& graph, const Line& line) {
    const double len = std::hypot(line[2] - line[0], line[3] - line[1]);
    const double dx = (line[2] - line[0]) / len, dy = (line[3] - line[1]) / len;
    std::optional<std::pair<double, double>> range;
    for (const auto& o : graph.objects) {
        if (o.class_name != "Plane" || !o.value.as_obj()) continue;
        const auto origin = numbers<3>(o.value.get("m_origin"));
        const auto x = numbers<3>(o.value.get("m_xVec"));
        const auto y = numbers<3>(o.value.get("m_yVec"));
        if (!origin || !x || !y) continue;
        // Keeps upright planes that run along the wall: x level, y vertical, and the cross product
        // of x with the wall's direction near zero, which holds whichever way x points.
        if (!(std::abs((*x)[2]) <= 1e-6) || !(std::abs(std::abs((*y)[2]) - 1) <= 1e-6) ||
            !(std::abs((*x)[1] * dx - (*x)[0] * dy) <= 1e-6))
            continue;
        // Signed distance from the line, positive to the left of its direction. For a line from
        // (0, 0) to (10, 0), planes through y = 0.5 and y = -0.3 give the range (-0.3, 0.5).
        const double offset = dx * ((*origin)[1] - line[1]) - dy * ((*origin)[0] - line[0]);
        if (!std::isfinite(offset)) continue;
        if (!range) range = std::pair{offset, offset};
        range->first = std::min(range->first, offset);
        range->second = std::max(range->second, offset);
    }
    return range;
}

std::expected<NativeWalls, Error> native_walls_and_top_joins_into(RevitFile& file, const Ids& read, const Ids& further,
                                                                  WallReads& reads) {
    if (read.empty()) return NativeWalls{};
    Ids extra;
    // Keeps extra free of ids in read. The visitor tests extra first, so a wall present in both
    // would otherwise miss its full read.
    for (const auto id : further)
        if (!read.contains(id)) extra.insert(id);
    Ids wanted = read;
    wanted.insert(extra.begin(), extra.end());
    auto options = walk_options(std::move(wanted));
    options.classes = {"BasicWallType"};
    options.source_label = "native_wall";
    Visit visit{read, extra, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    // The wall cuts read the same wall records later: what they need is
    // taken from this walk, whose options differ from theirs only by the
    // wall types it also delivers and by noting value sources.
    native_wall_cuts::WallRecordReader cuts;
    auto walked = reads.walk()(file, options, [&](Record r) {
        // Wall types arrive too, so the cut reader is given the wanted ids alone. They are looked
        // up in options because wanted was moved from.
        if (options.ids.contains(r.element_id)) cuts(r);
        visit(r);
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    native_wall_cuts::keep_walked_walls(file, options.ids, std::move(cuts));

    auto& out = visit.out;
    note_joined_sources(file, out);
    for (const auto& [id, t] : visit.wall_types) reads.wall_types[id] = t;
    // Every id of read is marked as asked, even one whose record gave no type, so that a missing
    // answer can be told from a question not yet put. The load-bearing answers below follow the
    // same rule.
    reads.asked_types.insert(read.begin(), read.end());
    reads.host_panel_walls.insert(visit.host_panels.begin(), visit.host_panels.end());
    for (const auto& [id, f] : visit.type_functions) reads.functions[id] = f;
    reads.asked_type_functions.insert(visit.types_seen.begin(), visit.types_seen.end());
    for (const auto& [id, b] : visit.bearing) reads.load_bearing[id] = b;
    reads.asked_load_bearing.insert(read.begin(), read.end());
    for (const auto& [id, t] : out.top_joined) {
        reads.top_joined[id] = t;
        reads.asked_top_joins.insert(id);
    }
    // An id of extra counts as asked once its wall record has been visited. The keys of extra_tops
    // serve as that list, since the visitor sets one for each such wall.
    for (const auto& [id, t] : visit.extra_tops) reads.asked_types.insert(id);
    for (const auto& [id, b] : visit.extra_bearing) reads.load_bearing[id] = b;
    for (const auto& [id, t] : visit.extra_tops) reads.asked_load_bearing.insert(id);
    for (const auto& [id, t] : visit.extra_tops) {
        reads.top_joined[id] = t;
        reads.asked_top_joins.insert(id);
    }
    // Types are matched to walls after the walk, so it does not matter which record came first. A
    // wall whose type has no readable widths still gets its type_id.
    for (auto& [id, wall] : visit.walls) {
        auto& [record, type] = wall;
        if (type) {
            record.type_id = static_cast<std::uint64_t>(*type);
            if (const auto it = visit.shells.find(record.type_id.value()); it != visit.shells.end()) record.shell_widths = it->second;
        }
        out.native_walls[id] = std::move(record);
    }
    return std::move(out);
}

}  // namespace rvt::research::native_walls
