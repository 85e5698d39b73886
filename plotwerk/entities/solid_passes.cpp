/*
 * Turns modeler regions and architectural entities of a drawing into plain curves and drops
 * architectural objects. The region pass copies the regions out, parses each one's ACIS data,
 * walks the edge records through an index of records to vertices, points and curves, and swaps the
 * region for the result. The architectural pass builds lines from preview polylines, removes the
 * entities in one go, adds the lines and then deletes the objects with what they own. Both passes
 * edit the document in place and share the helpers that choose the copied display properties and
 * add the curves.
 */
#include "plotwerk/entities/solid_passes.hpp"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/acis/parser.hpp"
#include "plotwerk/entities/acis/sab.hpp"
#include "plotwerk/entities/acis/types.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/objects/host.hpp"
#include "support/text.hpp"

namespace plotwerk {
std::optional<acis::SatDocument> solid_model(const AcisData& data) {
    const auto from_sab = [&]() -> std::optional<acis::SatDocument> {
        if (data.sab.empty()) return std::nullopt;
        auto read = acis::SabReader::read_with_consumed(data.sab);
        if (!read) return std::nullopt;
        return std::move(read->document);
    };
    if (data.is_binary) return from_sab();
    // Non-empty text settles the outcome: if it fails to parse, the result is nothing, and the SAB
    // bytes are not tried.
    if (!data.sat.empty()) {
        auto doc = acis::SatParser::parse(data.sat);
        if (!doc) return std::nullopt;
        return std::move(*doc);
    }
    return from_sab();
}

namespace {

bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The display properties a replacement curve takes over from the entity it
// replaces; everything else stays at the defaults of a new entity.
EntityCommon replacement_common(const EntityCommon& from) {
    // The handle is among the fields not copied. One entity can become many curves that all
    // receive this same data, so a copied handle would be repeated on each of them.
    EntityCommon c;
    c.layer = from.layer;
    c.linetype = from.linetype;
    c.linetype_scale = from.linetype_scale;
    c.owner_handle = from.owner_handle;
    c.line_weight = from.line_weight;
    c.color = from.color;
    c.invisible = from.invisible;
    return c;
}

// Adds the curves in order with the given common data; the first failing
// add ends the additions.
void add_all(CadDocument& doc, std::vector<EntityType> curves, const EntityCommon& common) {
    for (EntityType& e : curves) {
        e.common_mut() = common;
        if (!doc.add_entity(std::move(e))) return;
    }
}

}  // namespace

// ---- region outlines ----

namespace regions {
namespace {

using acis::SatDocument;
using acis::SatRecord;
using acis::SatToken;

// Kinds reached through pointers also count when the name merely ends in
// the kind ("straight-curve" is a curve).
bool pointed_kind(const SatRecord& r, std::string_view kind) {
    return r.is_kind(kind) || std::string_view(r.name).ends_with(kind);
}

// Index over one parsed document for following pointer tokens. It keeps a reference to the
// document and raw pointers into its record list, so the document must outlive the model and its
// records must not be changed meanwhile.
struct Model {
    const SatDocument& doc;
    acis::SatPlacement placement;
    absl::flat_hash_map<std::int32_t, const SatRecord*> by_index;

    explicit Model(const SatDocument& d) : doc(d), placement(d.placement()) {
        // When two records carry the same index, the first one wins.
        for (const SatRecord& r : d.records) by_index.try_emplace(r.index, &r);
    }
    // The records the pointer tokens of r name, in token order, of a kind.
    std::vector<const SatRecord*> targets(const SatRecord& r, std::string_view kind) const {
        std::vector<const SatRecord*> out;
        for (const SatToken& t : r.tokens) {
            if (t.kind != SatToken::Kind::Pointer) continue;
            auto it = by_index.find(t.pointer_index());
            if (it != by_index.end() && pointed_kind(*it->second, kind)) out.push_back(it->second);
        }
        return out;
    }
    const SatRecord* first_target(const SatRecord& r, std::string_view kind) const {
        auto all = targets(r, kind);
        return all.empty() ? nullptr : all.front();
    }
    // Each coordinate falls back separately: a record with only the first value present takes y
    // and z from the fallback.
    Vector3 numbers(const SatRecord& r, std::size_t first, Vector3 fallback) const {
        return {r.token_float(first).value_or(fallback.x), r.token_float(first + 1).value_or(fallback.y),
                r.token_float(first + 2).value_or(fallback.z)};
    }
    // A vertex's placed point: its first point record, named exactly so.
    std::optional<Vector3> vertex_point(const SatRecord& vertex) const {
        const SatRecord* p = first_target(vertex, "point");
        if (!p || p->name != "point") return std::nullopt;
        const Vector3 placed = placement.place(numbers(*p, 1, {}));
        if (!finite(placed)) return std::nullopt;
        return placed;
    }
};

bool is_reversed(const SatRecord& edge) {
    for (const SatToken& t : edge.tokens)
        if (acis::token_word(t) == std::optional<std::string_view>("reversed")) return true;
    return false;
}

// Builds the curve of an edge lying on an ellipse record: a circle or arc when it is round and its
// normal lies along z, otherwise an ellipse. Nothing is returned for degenerate or non-finite
// geometry.
std::optional<EntityType> elliptic_edge(const Model& model, const SatRecord& curve, Vector3 start, Vector3 end,
                                        bool reversed) {
    const Vector3 c = model.placement.place(model.numbers(curve, 1, {0, 0, 0}));
    Vector3 n = model.placement.apply_direction(model.numbers(curve, 4, {0, 0, 1}));
    const Vector3 m = model.placement.apply_direction(model.numbers(curve, 7, {1, 0, 0}));
    const double ratio = curve.token_float(10).value_or(1.0);
    if (n.length_squared() > 0) n = n * (1.0 / n.length());
    // The negated comparisons also reject NaN, for which every ordering test is false. A zero
    // normal skipped the scaling above and fails the 0.5 test, while a scaled one has length 1.
    if (!finite(c) || !finite(n) || !finite(m) || ratio > 1.000000001 || m.length() == 0 || !(ratio > 0) ||
        !(n.length() > 0.5))
        return std::nullopt;
    // The normal has unit length here, so for a major axis perpendicular to it the minor axis gets
    // the length radius times ratio.
    const Vector3 minor = n.cross(m) * ratio;
    const double radius = m.length();
    // Relative for large curves, absolute for small ones: radius 5000 gives 5e-6, radius 0.1 gives
    // 1e-9.
    const double tolerance = std::max(radius, 1.0) * 1e-9;
    const bool closed = (end - start).length() <= tolerance;
    const double a0 = round(start, c, m, minor);
    const double a1 = round(end, c, m, minor);

    // A round curve that is tilted out of the xy plane fails the normal test and is written as an
    // ellipse with its own normal.
    if (std::abs(n.z) > 0.999999999 && std::abs(ratio - 1) < 1e-9) {
        if (closed) {
            Circle circle = Circle::make();
            circle.center = c;
            circle.radius = radius;
            return EntityType(std::move(circle));
        }
        // The arc's angles run counterclockwise seen from +z, so the ends swap when exactly one of
        // these holds: the edge is reversed, or the normal points down. About the origin with the
        // normal up, an edge from (1,0) to (0,1) gives 0 to π/2; reversed, it gives π/2 to 2π, the
        // other three quarters.
        const bool swap = (reversed && n.z > 0) || (!reversed && !(n.z > 0));
        const Vector3 first = swap ? end : start;
        const Vector3 second = swap ? start : end;
        Arc arc = Arc::make();
        arc.center = c;
        arc.radius = radius;
        arc.start_angle = std::atan2(first.y - c.y, first.x - c.x);
        arc.end_angle = std::atan2(second.y - c.y, second.x - c.x);
        // atan2 stays within -π to π, so a span crossing that seam needs a full turn added: start
        // 3.0 and end -3.0 become 3.0 and about 3.283.
        if (!(arc.end_angle > arc.start_angle)) arc.end_angle += kTwoPi;
        return EntityType(std::move(arc));
    }
    Ellipse e = Ellipse::make();
    e.center = c;
    e.major_axis = m;
    e.normal = n;
    // The check above lets the ratio exceed 1 by rounding error; the excess is cut off here.
    e.minor_axis_ratio = std::min(ratio, 1.0);
    if (closed) {
        e.start_parameter = 0;
        e.end_parameter = kTwoPi;
    } else {
        // No test of the normal's sign is needed as for arcs, because the ellipse stores its
        // normal and the parameters are measured from axes built with it.
        e.start_parameter = reversed ? a1 : a0;
        e.end_parameter = reversed ? a0 : a1;
        if (!(e.end_parameter > e.start_parameter)) e.end_parameter += kTwoPi;
    }
    return EntityType(std::move(e));
}

}  // namespace

// Scales the offset from the centre by each axis, which gives the ellipse parameter and not the
// polar angle. With m = (2,0,0) and n = (0,1,0) about the origin, the point (1.414, 0.707, 0)
// yields atan2(0.707, 0.707) = π/4, though its polar angle is about 26.6 degrees. Both axes must
// have nonzero length.
double round(Vector3 p, Vector3 c, Vector3 m, Vector3 n) noexcept {
    const Vector3 d = p - c;
    return std::atan2(d.dot(n) / n.length_squared(), d.dot(m) / m.length_squared());
}

std::vector<EntityType> edges(const SatDocument& doc) {
    const Model model(doc);
    std::vector<EntityType> out;
    for (const SatRecord& edge : doc.records) {
        if (!edge.is_kind("edge")) continue;
        // Gives up with an empty list instead of a shortened one, so that outline keeps the region
        // and does not replace it by part of its edges.
        if (out.size() >= kMaxOutline) return {};
        const auto vertices = model.targets(edge, "vertex");
        if (vertices.empty()) continue;
        const std::optional<Vector3> start = model.vertex_point(*vertices[0]);
        if (!start) continue;
        std::optional<Vector3> end = vertices.size() > 1 ? model.vertex_point(*vertices[1]) : std::nullopt;
        // An edge without a usable second vertex is taken as closed: an elliptic one becomes a
        // full circle or ellipse, a straight one has no length and is skipped.
        if (!end) end = start;
        const SatRecord* curve = model.first_target(edge, "curve");
        if (!curve) continue;
        if (curve->name == "straight-curve") {
            if ((*end - *start).length_squared() > 0) out.emplace_back(Line::between(*start, *end));
        } else if (curve->name == "ellipse-curve") {
            if (auto e = elliptic_edge(model, *curve, *start, *end, is_reversed(edge))) out.push_back(std::move(*e));
        }
    }
    return out;
}

std::uint64_t outline(CadDocument& doc) {
    // Regions are copied first, since the loop below removes and adds entities, and the common
    // data is still needed after the region itself is gone.
    std::vector<Region> found;
    for (const SharedEntity& e : doc.entities)
        if (const Region* r = e->get_if<Region>()) found.push_back(*r);
    std::uint64_t replaced = 0;
    for (const Region& region : found) {
        const auto model = solid_model(region.acis_data);
        if (!model) continue;
        std::vector<EntityType> curves = edges(*model);
        // The curves are made before the removal, so a region that yields none stays in the
        // drawing. If the removal fails, nothing is added either.
        if (curves.empty() || !doc.remove_entity(region.common.handle)) continue;
        ++replaced;
        add_all(doc, std::move(curves), replacement_common(region.common));
    }
    return replaced;
}

}  // namespace regions

// ---- architectural strip ----

namespace arch {

bool is_architecture_class(std::string_view name) { return classes::arch::host::is_architecture_class_name(name); }

namespace {

// Entities that carry raw groups do not count as bare and are kept.
bool is_bare_arch_entity(const EntityType& e) {
    const ExtendedEntity* x = e.get_if<ExtendedEntity>();
    return x && x->data.variant == ExtendedEntityData::Variant::Named && is_architecture_class(x->data.class_name) &&
           x->data.pairs.empty();
}

// Lines between consecutive distinct finite points; nothing past the cap.
std::vector<EntityType> preview_lines(const std::vector<std::vector<Vector3>>& polylines) {
    std::vector<EntityType> out;
    for (const std::vector<Vector3>& polyline : polylines) {
        std::optional<Vector3> previous;
        for (const Vector3& p : polyline) {
            // A non-finite point is passed over without resetting the previous one, so its two
            // neighbours are joined by a line.
            if (!finite(p)) continue;
            if (previous && (p - *previous).length_squared() > 0) {
                // One line over the cap discards those already made for this entity as well,
                // leaving an empty list.
                if (out.size() >= kMaxSegments) return {};
                out.emplace_back(Line::between(*previous, p));
            }
            previous = p;
        }
    }
    return out;
}

}  // namespace

std::pair<std::uint64_t, std::uint64_t> strip(CadDocument& doc) {
    // All removed in one pass over the drawing, then each replaced in the
    // order found: removing them one by one would cost a pass each. The
    // lines are made first, as an entity anchored to another one found
    // goes with that one.
    std::vector<std::pair<std::vector<EntityType>, EntityCommon>> replacements;
    std::vector<Handle> found;
    for (const SharedEntity& e : doc.entities) {
        if (!is_bare_arch_entity(*e)) continue;
        found.push_back(e->handle());
        replacements.emplace_back(preview_lines(e->get_if<ExtendedEntity>()->data.arch_point_lists),
                                  replacement_common(e->common()));
    }
    // Taken before any removal, so that objects lost along with the entities are included in the
    // second count.
    const std::size_t entities = doc.entities.size(), objects = doc.objects.size();
    (void)doc.remove_entities(found);
    // Counted in full: the entities anchored to those found and the objects
    // they own went with them.
    const std::uint64_t removed = entities - doc.entities.size();
    for (std::size_t i = 0; i < found.size(); ++i)
        if (!doc.entity_index.contains(found[i]))
            add_all(doc, std::move(replacements[i].first), replacements[i].second);
    // An object goes with what it owns (its extension dictionary and the
    // records under it): no DXF could hold their link to it.
    HandleSet bare;
    for (const auto& [h, o] : doc.objects)
        if (const ArchObject* a = o.get_if<ArchObject>(); a && a->data.pairs.empty()) bare.insert(h);
    // Ownership is looked up while the owners are still in the document; the owned handles then
    // join the set, so one erase takes both.
    const std::vector<Handle> owned = classes::arch::host::objects_owned_by_any(doc, bare);
    bare.insert(owned.begin(), owned.end());
    doc.objects.erase_if([&](Handle h, const ObjectType&) { return bare.contains(h); });
    // The reactor lists are kept apart from the objects under the same handles, so they are erased
    // separately.
    for (Handle h : bare) doc.object_reactors.erase(h);
    return {removed, objects - doc.objects.size()};
}

}  // namespace arch
}  // namespace plotwerk
