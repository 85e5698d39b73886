// Ducts and pipes from their native curve records: the curve's line, its end
// connectors, taps and joins, its section or outer diameter, its type, and
// the geometry written when it agrees with the element's record box.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include <fmt/format.h>

#include "rvt/basic_file_info.hpp"
#include "rvt/field_names.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/native_duct_shapes.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/research/partition_pipe_axes.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/mep.hpp"
#include "rvt/research/system_families.hpp"

namespace rvt::research::partition_schema_mvp::mep {

namespace {

using graph_value::Fv;
using native_graph_reads::integer;
using native_graph_reads::member;
using native_graph_reads::unsigned_integer;

// The first value that no longer fits 32 bits. Ids from here on are refused, because cutting them
// down would make them name another element.
constexpr std::uint64_t kIndexLimit = std::uint64_t{1} << 32;

using native_connectors::connector_number;

// Gives none for a null member, an unreadable identifier, a negative id or one too large, so
// callers need no checks of their own before the cast.
std::optional<std::uint32_t> id32(const Fv* value) {
    const auto id = value ? native_graph_reads::identifier(value) : std::nullopt;
    if (!id || *id < 0 || static_cast<std::uint64_t>(*id) >= kIndexLimit) return std::nullopt;
    return static_cast<std::uint32_t>(*id);
}

std::optional<double> finite_number(const Fv* value) {
    const auto d = native_graph_reads::number(value);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

// One infinite or NaN coordinate rejects the whole point, which keeps such values out of the
// geometry sums further down.
std::optional<Point3> finite_point(const Fv* value) {
    const auto n = native_graph_reads::numbers<3>(value);
    if (!n || !std::all_of(n->begin(), n->end(), [](double d) { return std::isfinite(d); })) return std::nullopt;
    return n;
}

// The objects of one class.
std::vector<const GraphObject*> of_class(std::span<const GraphObject> objects, std::string_view cls) {
    // The pointers aim into the given objects and must not outlive the record that holds them.
    std::vector<const GraphObject*> out;
    for (const auto& o : objects)
        if (o.class_name == cls) out.push_back(&o);
    return out;
}

// Pointer token -> connector index of the "Connector" objects; later wins.
std::map<std::uint64_t, std::uint32_t> connector_numbers(std::span<const GraphObject> objects) {
    std::map<std::uint64_t, std::uint32_t> out;
    for (const auto& o : objects) {
        if (o.class_name != "Connector" || !o.value.as_obj()) continue;
        if (const auto n = connector_number(member(o, "m_nIndex"))) out.insert_or_assign(o.token, *n);
    }
    return out;
}

// Position and calculation objects carry no connector index themselves. They point to a
// "Connector" by token, which the caller then turns into an index.
std::optional<std::uint64_t> connector_token(const GraphObject& o) {
    return unsigned_integer(o.value.pointer("/m_pConnector/pointer_token"));
}

Box box_of(const RecordBox& b) { return {b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]}; }

// ---- Ducts -------------------------------------------------------------------

struct NativeDuct {
    // Each optional is filled whole or left empty, so a half-read line, section or offset pair
    // cannot reach the fields.
    std::optional<std::pair<Point3, Point3>> ends;
    std::optional<std::pair<double, double>> size;
    std::optional<Point3> normal;
    // Filled only when both offset kinds, horizontal and vertical, read as 0.
    std::optional<std::pair<double, double>> offsets;
    std::vector<std::pair<std::uint32_t, double>> taps;
    std::vector<Join> joins;
    std::optional<std::uint32_t> type_id, level_id;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> end_connectors;
    // Compares every member, including the order of taps and joins, so two copies of a record are
    // equal only when they read identically.
    bool operator==(const NativeDuct&) const = default;
};

struct DuctType {
    // To be tested before the name or shape is used. It stays false when the first copy of the
    // type has no name, and is cleared when a later copy disagrees.
    bool usable = false;
    std::string name;
    // 0 is rectangular, 1 circular, 2 oval; 255 means no profile or more than one.
    std::uint8_t shape = 255;
};

// The members to read for each record class. The list for a duct curve also covers the other
// objects in its graph: the line, the connectors and their positions. A member newly used by
// read_duct or its helpers belongs here too.
std::optional<std::vector<std::string>> duct_read_fields(std::string_view cls) {
    if (cls == "RbsDuctCurve")
        return std::vector<std::string>{
            field_names::id, "m_idType",     "m_assocLevelId", "m_idLevelStart", "m_dWidthOrDiameter",
            "m_dHeight",     "m_vNormal",    "m_dOffsetStart", "m_dOffsetEnd",   "m_eHorOffset",
            "m_eVertOffset", "m_origin",     "m_dirVec",       "m_endParams",    "m_nIndex",
            "m_arrRefs",     "m_pConnector", "m_paramOnCurve"};
    if (cls == "AbsDuctType") return std::vector<std::string>{field_names::id, field_names::name};
    return std::vector<std::string>{field_names::id};
}

NativeDuct read_duct(const native_graph_reads::Record& r) {
    const auto& objects = r.graph->objects;
    NativeDuct d;
    const auto curves = of_class(objects, "RbsDuctCurve");
    // With several curve objects it is unclear which one speaks for the duct, so type, section,
    // normal, level and offsets stay empty. The line, taps and joins below are still read.
    if (curves.size() == 1 && curves.front()->value.as_obj()) {
        const auto& c = *curves.front();
        // A missing kind does not compare equal to 0, so it blocks the offsets just as a non-zero
        // kind does.
        const bool zero_kinds = integer(member(c, "m_eHorOffset")) == 0 && integer(member(c, "m_eVertOffset")) == 0;
        if (const auto n = finite_point(member(c, "m_vNormal"))) {
            const double length = std::sqrt((*n)[0] * (*n)[0] + (*n)[1] * (*n)[1] + (*n)[2] * (*n)[2]);
            // Only a unit vector counts as a normal: a length of 1.00001 is already refused, and
            // so is the zero vector.
            if (std::abs(length - 1.0) <= 1e-6) d.normal = n;
        }
        d.type_id = id32(member(c, "m_idType"));
        const auto w = finite_number(member(c, "m_dWidthOrDiameter"));
        const auto h = finite_number(member(c, "m_dHeight"));
        // Both numbers must be positive, even for a round duct, whose box later uses the width
        // alone.
        if (w && h && *w > 0 && *h > 0) d.size = std::pair{*w, *h};
        d.level_id = id32(member(c, "m_assocLevelId"));
        // The start level stands in only when the associated level is absent or not a valid id.
        if (!d.level_id) d.level_id = id32(member(c, "m_idLevelStart"));
        const auto s = finite_number(member(c, "m_dOffsetStart"));
        const auto e = finite_number(member(c, "m_dOffsetEnd"));
        if (s && e && zero_kinds) d.offsets = std::pair{*s, *e};
    }
    d.ends = line_ends(objects);
    // Interior positions are allowed because taps sit between the ends of a duct; they are
    // gathered separately below.
    d.end_connectors = end_connectors(objects, true);
    const auto numbers = connector_numbers(objects);
    for (const auto& o : objects) {
        if (o.class_name != "SegmentConnectorPosition" || !o.value.as_obj()) continue;
        const auto t = native_graph_reads::number(member(o, "m_paramOnCurve"));
        const auto token = connector_token(o);
        // Parameters 0 and 1 are the duct's ends, not taps. The negated range test also turns away
        // NaN.
        if (!t || !(*t > 0 && *t < 1) || !token) continue;
        if (const auto it = numbers.find(*token); it != numbers.end()) d.taps.emplace_back(it->second, *t);
    }
    d.joins = segment_joins(objects, r.element_id);
    return d;
}

void read_duct_type(std::map<std::uint64_t, DuctType>& types, const native_graph_reads::Record& r) {
    std::optional<std::string> name;
    if (const auto info = native_graph_reads::first_of_class(*r.graph, "SymbolInfo")) {
        const auto* n = member(r.graph->objects[*info], "m_name");
        if (n && n->as_str() && !n->as_str()->empty()) name = *n->as_str();
    }
    std::uint8_t shape = 255;
    bool seen = false;
    for (const auto& o : r.graph->objects) {
        std::optional<std::uint8_t> s;
        if (o.class_name == "AbsSysRectSweepProfile") s = 0;
        else if (o.class_name == "AbsSysCircSweepProfile") s = 1;
        else if (o.class_name == "AbsSysOvalSweepProfile") s = 2;
        if (!s) continue;
        // A second profile resets the shape to 255, even if it is of the same kind as the first,
        // and the loop then stops.
        shape = seen ? 255 : *s;
        if (seen) break;
        seen = true;
    }
    // The first copy of a type creates the entry. If it has no name the entry stays unusable for
    // good, since later copies can only clear the flag and not set it.
    const auto [it, inserted] = types.try_emplace(r.element_id);
    if (inserted) {
        if (name) it->second = {true, *name, shape};
        return;
    }
    if (it->second.usable && (!name || *name != it->second.name || shape != it->second.shape)) it->second.usable = false;
}

// Every one of the six bounds must agree by itself. The negated comparison makes a NaN bound count
// as a mismatch.
bool within(const Box& a, const Box& b, double tolerance) {
    for (std::size_t k = 0; k < 6; ++k)
        if (!(std::abs(a[k] - b[k]) <= tolerance)) return false;
    return true;
}

// ---- Pipes -------------------------------------------------------------------

struct NativePipe {
    std::optional<std::pair<Point3, Point3>> axis;
    // Comes from the design property manager object in the record, not from the curve object.
    std::optional<double> outer_diameter;
    std::vector<Join> joins;
    std::optional<std::uint32_t> type_id;
    // Holds only the connectors that still have a direction once all their calculations are
    // merged.
    std::map<std::uint32_t, std::int64_t> flow_directions;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> end_connectors;
    bool operator==(const NativePipe&) const = default;
};

std::optional<std::vector<std::string>> pipe_read_fields(std::string_view cls) {
    if (cls == "RbsPipeCurve")
        return std::vector<std::string>{field_names::id, "m_idType",         "m_origin",    "m_dirVec",
                                        "m_endParams",   "m_dOuterDiameter", "m_nIndex",    "m_arrRefs",
                                        "m_pConnector",  "m_paramOnCurve",   "m_eDirection"};
    if (cls == "RbsPipeType") return std::vector<std::string>{field_names::id, field_names::name};
    return std::vector<std::string>{field_names::id};
}

NativePipe read_pipe(const native_graph_reads::Record& r) {
    const auto& objects = r.graph->objects;
    NativePipe p;
    if (const auto curves = of_class(objects, "RbsPipeCurve"); curves.size() == 1 && curves.front()->value.as_obj())
        p.type_id = id32(member(*curves.front(), "m_idType"));
    p.axis = line_ends(objects);
    // Exactly one manager is required; with none or several the diameter stays empty, and
    // attach_native_pipes then writes no axis or radius.
    if (const auto managers = of_class(objects, "PipeDomainDesignPropertyManager"); managers.size() == 1) {
        const auto d = native_graph_reads::number(member(*managers.front(), "m_dOuterDiameter"));
        if (d && *d > 0 && std::isfinite(*d)) p.outer_diameter = d;
    }
    // Unlike for ducts, a position strictly inside the pipe spoils the result, so such a pipe gets
    // no end keys.
    p.end_connectors = end_connectors(objects, false);
    const auto numbers = connector_numbers(objects);
    // Several calculations can refer to one connector. Merging may leave an entry without a value,
    // and the loop below passes over those.
    std::map<std::uint32_t, std::optional<std::int64_t>> directions;
    for (const auto& o : objects) {
        if (o.class_name != "SegmentConnectorCalculation" || !o.value.as_obj()) continue;
        const auto token = connector_token(o);
        // A missing token is mapped to end() as well, so the single test below covers both an
        // absent and an unknown connector.
        const auto it = token ? numbers.find(*token) : numbers.end();
        const auto direction = integer(member(o, "m_eDirection"));
        if (it == numbers.end() || !direction) continue;
        copy_agreement::merge(directions, it->second, *direction);
    }
    for (const auto& [index, direction] : directions)
        if (direction) p.flow_directions.emplace(index, *direction);
    p.joins = segment_joins(objects, r.element_id);
    return p;
}

}  // namespace

std::optional<std::pair<Point3, Point3>> line_ends(std::span<const GraphObject> objects) {
    const auto lines = of_class(objects, "GLine");
    // With two lines in the record nothing here tells which one is the axis, so neither is used.
    if (lines.size() != 1 || !lines.front()->value.as_obj()) return std::nullopt;
    const auto& line = *lines.front();
    const auto origin = finite_point(member(line, "m_origin"));
    const auto direction = finite_point(member(line, "m_dirVec"));
    const auto params = native_graph_reads::numbers<2>(member(line, "m_endParams"));
    if (!origin || !direction || !params) return std::nullopt;
    Point3 start{}, end{};
    for (std::size_t k = 0; k < 3; ++k) {
        // The direction is used as stored, without scaling to unit length. Origin (10, 0, 0),
        // direction (1, 0, 0) and parameters 0 and 5 give the ends (10, 0, 0) and (15, 0, 0).
        start[k] = (*origin)[k] + (*direction)[k] * (*params)[0];
        end[k] = (*origin)[k] + (*direction)[k] * (*params)[1];
        // The end parameters were not tested for being finite, and finite factors can still
        // overflow when multiplied, so the results are checked here.
        if (!std::isfinite(start[k]) || !std::isfinite(end[k])) return std::nullopt;
    }
    return std::pair{start, end};
}

// Strict by design of its returns: one unreadable position, token or connector rejects the whole
// result instead of being skipped, so a pair that does come back rests on every position in the
// record.
std::optional<std::pair<std::uint32_t, std::uint32_t>> end_connectors(std::span<const GraphObject> objects, bool allow_interior) {
    std::vector<std::uint32_t> starts, ends;
    for (const auto& o : objects) {
        if (o.class_name != "SegmentConnectorPosition") continue;
        if (!o.value.as_obj()) return std::nullopt;
        const auto p = native_graph_reads::number(member(o, "m_paramOnCurve"));
        if (!p) return std::nullopt;
        std::vector<std::uint32_t>* chosen = nullptr;
        // The comparison is exact. A parameter of 0.9999 counts as interior, not as the end.
        if (*p == 0) chosen = &starts;
        else if (*p == 1) chosen = &ends;
        else if (*p > 0 && *p < 1 && allow_interior) continue;
        else return std::nullopt;
        const auto token = connector_token(o);
        if (!token) return std::nullopt;
        const GraphObject* connector = nullptr;
        // The scan runs through all objects rather than stopping at the first match, because only
        // then does a token shared by two connectors show up.
        for (const auto& c : objects) {
            if (c.class_name != "Connector" || c.token != *token) continue;
            if (connector) return std::nullopt;  // two connectors carry the token
            connector = &c;
        }
        if (!connector || !connector->value.as_obj()) return std::nullopt;
        const auto index = connector_number(member(*connector, "m_nIndex"));
        if (!index) return std::nullopt;
        chosen->push_back(*index);
    }
    // Each end needs exactly one connector, and one connector cannot serve both ends.
    if (starts.size() != 1 || ends.size() != 1 || starts.front() == ends.front()) return std::nullopt;
    return std::pair{starts.front(), ends.front()};
}

// The element's own id is needed to tell real partners from references back to the element itself.
std::vector<Join> segment_joins(std::span<const GraphObject> objects, std::uint64_t element_id) {
    std::vector<Join> out;
    for (const auto& o : objects) {
        if (o.class_name != "Connector" || !o.value.as_obj()) continue;
        const auto own = connector_number(member(o, "m_nIndex"));
        const Fv* refs = member(o, "m_arrRefs");
        const auto* items = refs ? refs->as_list() : nullptr;
        if (!own || !items || items->empty()) continue;
        for (const auto& item : *items) {
            // Only references of connection type 1 qualify; one without a readable type is passed
            // over too.
            if (!item.as_obj() || unsigned_integer(item.get("m_connType")) != 1u) continue;
            const auto id = item.get("m_id") ? native_graph_reads::identifier(item.get("m_id")) : std::nullopt;
            const auto index = connector_number(item.get("m_nIndex"));
            // A reference that fails here does not end the search, so a later one in the same list
            // can still supply the join.
            if (!id || *id < 0 || !index || static_cast<std::uint64_t>(*id) >= kIndexLimit ||
                static_cast<std::uint64_t>(*id) == element_id)
                continue;
            out.emplace_back(*own, static_cast<std::uint32_t>(*id), *index);
            // One join per connector object. If two objects carry the same index both joins are
            // returned, and push_joins keeps the first.
            break;
        }
    }
    return out;
}

std::optional<Box> swept_duct_box(double w, double h, const Point3& start, const Point3& end, const std::optional<Point3>& normal) {
    const Point3 d{end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const double l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // A duct of zero length has no direction, and dividing by its length would give NaN. Squares
    // that overflow to infinity are refused as well.
    if (!(l2 > 0) || !std::isfinite(std::sqrt(l2))) return std::nullopt;
    const double l = std::sqrt(l2);
    const Point3 u{d[0] / l, d[1] / l, d[2] / l};
    Point3 e{};
    if (normal) {
        const auto& n = *normal;
        const double un = u[0] * n[0] + u[1] * n[1] + u[2] * n[2];
        // For unit vectors this is the cosine of the angle between axis and normal, so the normal
        // may lean at most about 0.06 degrees from square to the axis.
        if (!(std::abs(un) <= 0.001)) return std::nullopt;
        // Takes away the small part of the normal that runs along the axis, then rescales, so that
        // axis, height and width directions are truly perpendicular.
        Point3 v{n[0] - u[0] * un, n[1] - u[1] * un, n[2] - u[2] * un};
        const double vl = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (!(vl > 0)) return std::nullopt;
        for (auto& c : v) c /= vl;
        const Point3 c{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        // The half extents of a tilted rectangle add up per axis. For a duct along x with normal
        // z, w = 2 and h = 1, the height direction is (0, 0, 1) and the width direction (0, -1,
        // 0), giving (0, 1, 0.5).
        for (std::size_t k = 0; k < 3; ++k) e[k] = h / 2 * std::abs(v[k]) + w / 2 * std::abs(c[k]);
    } else {
        // A disc of radius w/2 square to the axis reaches w/2 × sqrt(1 - u²) along each
        // coordinate. Along x with w = 2 that is (0, 1, 1); at 45 degrees in plan, about (0.71,
        // 0.71, 1). The max stops rounding from putting a negative number under the root.
        for (std::size_t k = 0; k < 3; ++k) e[k] = w / 2 * std::sqrt(std::max(0.0, 1 - u[k] * u[k]));
    }
    Box out{};
    for (std::size_t k = 0; k < 3; ++k) {
        // The line may run either way along a coordinate, so lowest and highest are picked for
        // each one separately.
        out[k] = std::fmin(start[k], end[k]) - e[k];
        out[k + 3] = std::fmax(start[k], end[k]) + e[k];
    }
    return out;
}

// Gathers the ducts without a normal, reads their curves and the duct types in one walk, then
// gives each duct as much as its record supports: type and joins first, then the section, and last
// the geometry if it fits the record box. The normal is written only with that geometry and so
// marks a duct as done.
void attach_native_ducts(RevitFile& file, std::uint32_t release, ElementList& elements, const RecordWalk& walk) {
    if (release < 2015 || release > 2027) return;
    native_graph_reads::Ids wanted;
    for (const auto& e : elements)
        if (e.class_name == "Duct" && e.id && !has_field(e.fields, field_names::duct_normal_x))
            wanted.insert(*e.id);
    if (wanted.empty()) return;

    std::map<std::uint64_t, std::optional<NativeDuct>> ducts;
    std::map<std::uint64_t, DuctType> types;
    auto options = native_graph_reads::walk_options(wanted, {2015, 2027});
    // The type ids are known only once the curves have been read, so the types are asked for by
    // class in the same walk.
    options.classes = {"AbsDuctType"};
    options.source_label = "native_duct";
    options.selection = duct_read_fields;
    // Curves and types may arrive in either order; they are only collected here and matched after
    // the walk.
    const auto walked = walk(file, options, [&](native_graph_reads::Record r) {
        if (!r.class_name || !r.graph) return;
        if (*r.class_name == "RbsDuctCurve" && wanted.contains(r.element_id)) copy_agreement::merge(ducts, r.element_id, read_duct(r));
        else if (*r.class_name == "AbsDuctType") read_duct_type(types, r);
    });
    if (!walked) return;

    std::map<std::uint32_t, std::string> level_names;
    // Level names serve only the offsets, so the levels are not read unless some duct has offsets.
    // If that read fails the map stays empty and no offsets are written.
    if (std::any_of(ducts.begin(), ducts.end(), [](const auto& d) { return d.second && d.second->offsets; }))
        if (auto levels = recover_partition_levels(file, release))
            for (const auto& level : *levels) level_names.insert_or_assign(level.element_id, level.name);

    for (auto& e : elements) {
        if (e.class_name != "Duct" || !e.id || has_field(e.fields, field_names::duct_normal_x)) continue;
        const auto found = ducts.find(*e.id);
        // A duct without a curve record, or whose merged copies left no value, is passed over.
        if (found == ducts.end() || !found->second) continue;
        const NativeDuct& d = *found->second;
        const DuctType* type = nullptr;
        if (d.type_id)
            if (const auto t = types.find(*d.type_id); t != types.end() && t->second.usable) type = &t->second;
        if (!has_field(e.fields, field_names::type_name) && type) {
            push(e.fields, field_names::type_id, element_ref(*d.type_id));
            push(e.fields, field_names::type_name, InstanceField::text_value(type->name));
        }
        push_joins(e, d.joins);
        // Type and joins do not depend on the section, so they are already written when a duct
        // without one stops here.
        if (!d.size) continue;
        if (!has_field(e.fields, field_names::curve_width)) {
            push(e.fields, field_names::curve_width, float8(d.size->first));
            push(e.fields, field_names::curve_height, float8(d.size->second));
        }
        const auto record = element_record_bbox(e.fields);
        // swept_duct_box has formulas for rectangles and circles only, so oval and unknown shapes
        // stop here. The normal is required for round ducts too, since it is written out below.
        if (!type || type->shape > 1 || !d.ends || !d.normal || !record) continue;
        // Leaving out the normal makes the box that of a round duct with the width as its
        // diameter.
        const auto swept = swept_duct_box(d.size->first, d.size->second, d.ends->first, d.ends->second,
                                          type->shape == 0 ? d.normal : std::nullopt);
        // The native line and section are written only if the box they sweep matches the element's
        // own record box within 0.002 on every bound. On a mismatch the duct keeps just its type,
        // joins and size.
        if (!swept || !within(*swept, box_of(*record), 0.002)) continue;
        const auto& [start, end] = *d.ends;
        push_point_pair(e.fields, field_names::duct_prefix, start, end);
        push(e.fields, field_names::duct_normal_x, float8((*d.normal)[0]));
        push(e.fields, field_names::duct_normal_y, float8((*d.normal)[1]));
        push(e.fields, field_names::duct_normal_z, float8((*d.normal)[2]));
        file.attribute_value_source(*d.type_id, "native_duct", *e.id, "native_duct_type");
        const Point3 v{end[0] - start[0], end[1] - start[1], end[2] - start[2]};
        push(e.fields, field_names::duct_length, float8(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
        if (d.end_connectors) {
            // The keys name the duct itself with its own connector index, not the element joined
            // there.
            push(e.fields, field_names::duct_start_keys, end_keys_field({{*e.id, d.end_connectors->first}}));
            push(e.fields, field_names::duct_end_keys, end_keys_field({{*e.id, d.end_connectors->second}}));
        }
        if (!d.taps.empty()) {
            // Index first, then curve parameter: the layout duct_taps_from_fields expects.
            std::vector<InstanceField> taps;
            for (const auto& [index, t] : d.taps)
                taps.push_back(InstanceField::list_of({InstanceField::integer(index, 4, false), float8(t)}));
            push(e.fields, field_names::duct_taps, InstanceField::list_of(std::move(taps)));
        }
        // Offsets are written only when their level has a known name. A level parameter already
        // present is kept, and the offsets are added all the same.
        if (d.level_id && d.offsets)
            if (const auto name = level_names.find(*d.level_id); name != level_names.end()) {
                if (!has_field(e.fields, field_names::level_parameter))
                    push(e.fields, field_names::level_parameter, InstanceField::text_value(name->second));
                push(e.fields, field_names::duct_offset_start, float8(d.offsets->first));
                push(e.fields, field_names::duct_offset_end, float8(d.offsets->second));
            }
    }
    // Has to come last, because it picks its ducts by the type names and type ids written above.
    attach_duct_system_families(file, elements, walk);
}

void attach_duct_system_families(RevitFile& file, ElementList& elements, const RecordWalk& walk) {
    native_graph_reads::Ids types;
    for (const auto& e : elements)
        if (e.class_name == "Duct" && has_field(e.fields, field_names::type_name) &&
            !has_field(e.fields, field_names::family_name))
            if (const auto t = first_ref_id(e.fields, field_names::type_id)) types.insert(*t);
    if (types.empty()) return;
    const auto shapes = native_duct_shapes::duct_type_shapes(file, types, walk);
    if (!shapes) return;
    // Stays empty when the file information cannot be read; the family name is then looked up
    // without a locale.
    std::optional<std::string> locale;
    if (auto info = file.basic_file_info()) locale = info->locale;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kShapes{{
        {"Rectangular Duct", "RECTANGULAR"}, {"Round Duct", "ROUND"}, {"Oval Duct", "FLATOVAL"}}};
    for (auto& e : elements) {
        if (e.class_name != "Duct" || has_field(e.fields, field_names::family_name)) continue;
        const auto t = first_ref_id(e.fields, field_names::type_id);
        const auto shape = t ? shapes->find(*t) : shapes->end();
        if (shape == shapes->end()) continue;
        // The shape value serves directly as an index into kShapes, so the rows must stay in the
        // order of the shape enumeration.
        const auto& [family, text] = kShapes[static_cast<std::size_t>(shape->second)];
        push(
            e.fields, field_names::family_name,
            InstanceField::text_value(std::string(system_families::localized_system_family(family, locale))));
        push(e.fields, field_names::family_name_source,
             InstanceField::text_value("system_family_by_category"));
        push(e.fields, field_names::duct_shape, InstanceField::text_value(std::string(text)));
    }
}

void attach_native_pipes(RevitFile& file, std::uint32_t release, ElementList& elements, const RecordWalk& walk) {
    if (release < 2015 || release > 2027) return;
    // A pipe is finished only with both a type name and a radius. One that has just the radius is
    // still visited for its type, joins and flow directions.
    auto settled = [](const DecodedElement& e) {
        return has_field(e.fields, field_names::type_name) && has_field(e.fields, field_names::pipe_radius);
    };
    native_graph_reads::Ids wanted;
    bool names_needed = false;
    for (const auto& e : elements) {
        if (e.class_name != "Pipe") continue;
        if (e.id && !settled(e)) wanted.insert(*e.id);
        names_needed = names_needed || !has_field(e.fields, field_names::type_name);
    }
    if (wanted.empty()) return;

    std::map<std::uint64_t, std::optional<NativePipe>> pipes;
    std::map<std::uint64_t, std::optional<std::string>> names;
    auto options = native_graph_reads::walk_options(wanted, {2015, 2027});
    // Type records are read only when some pipe lacks a type name, which spares the walk work that
    // would go unused.
    if (names_needed) options.classes = {"RbsPipeType"};
    options.selection = pipe_read_fields;
    const auto walked = walk(file, options, [&](native_graph_reads::Record r) {
        if (!r.class_name || !r.graph) return;
        if (*r.class_name == "RbsPipeCurve" && wanted.contains(r.element_id)) {
            copy_agreement::merge(pipes, r.element_id, read_pipe(r));
        } else if (*r.class_name == "RbsPipeType") {
            std::optional<std::string> name;
            if (const auto info = native_graph_reads::first_of_class(*r.graph, "SymbolInfo")) {
                const auto* n = member(r.graph->objects[*info], "m_name");
                if (n && n->as_str() && !n->as_str()->empty()) name = *n->as_str();
            }
            // Copies of a type must agree on the name. One that differs, or has none, empties the
            // entry, and a later copy cannot restore it.
            const auto [it, inserted] = names.try_emplace(r.element_id, name);
            if (!inserted && it->second != name) it->second.reset();
        }
    });
    if (!walked) return;

    for (auto& e : elements) {
        if (e.class_name != "Pipe" || settled(e) || !e.id) continue;
        const auto found = pipes.find(*e.id);
        if (found == pipes.end() || !found->second) continue;
        const NativePipe& p = *found->second;
        if (!has_field(e.fields, field_names::type_name) && p.type_id)
            if (const auto n = names.find(*p.type_id); n != names.end() && n->second) {
                push(e.fields, field_names::type_id, element_ref(*p.type_id));
                push(e.fields, field_names::type_name, InstanceField::text_value(*n->second));
            }
        push_joins(e, p.joins);
        // Written before the geometry checks, so a pipe whose axis is turned down below still
        // keeps its flow directions.
        if (!p.flow_directions.empty() && !has_field(e.fields, field_names::pipe_flow_directions)) {
            std::vector<InstanceField> items;
            for (const auto& [index, direction] : p.flow_directions)
                items.push_back(InstanceField::list_of(
                    {InstanceField::integer(index, 4, false), InstanceField::integer(static_cast<std::uint64_t>(direction), 4, true)}));
            push(e.fields, field_names::pipe_flow_directions, InstanceField::list_of(std::move(items)));
        }
        if (has_field(e.fields, field_names::pipe_radius)) continue;
        const auto record = element_record_bbox(e.fields);
        if (!p.axis || !p.outer_diameter || !record) continue;
        // Works out a body from the record box and the native axis, which gives a radius
        // independent of the stored diameter.
        const auto body = partition_pipe_axes::pipe_body(box_of(*record), p.axis->first, p.axis->second);
        // The two radii must agree within 0.002. For an outer diameter of 0.5 the native radius is
        // 0.25, so 0.251 from the box passes and 0.253 does not.
        if (!body || !(std::abs(body->radius - *p.outer_diameter * 0.5) <= 0.002)) continue;
        push_point_pair(e.fields, field_names::pipe_axis_prefix, p.axis->first, p.axis->second);
        // The radius written is half the stored outer diameter; the one worked out from the box
        // served only as a check.
        push(e.fields, field_names::pipe_radius, float8(*p.outer_diameter * 0.5));
        // End keys are added only along with an accepted axis, so their start and end refer to the
        // points just written.
        if (p.end_connectors) {
            push(e.fields, field_names::pipe_start_keys, end_keys_field({{*e.id, p.end_connectors->first}}));
            push(e.fields, field_names::pipe_end_keys, end_keys_field({{*e.id, p.end_connectors->second}}));
        }
    }
}

}  // namespace rvt::research::partition_schema_mvp::mep
