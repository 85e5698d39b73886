/*
 * Decides the one relation that places each element in the model, and writes the local placement
 * of ports. Body folding and the aggregate map are worked out first, and placements() then tests
 * them in a fixed order of precedence. Its result has one slot per entity, empty for entities that
 * are not Elements, so the entity index serves as key throughout. The storey check reuses that
 * result instead of reading the storey fields itself.
 */
#include "rvt/ifc/step_writer/placements.hpp"

#include <cmath>

#include "rvt/ifc/step_writer/property_sets.hpp"
#include "support/text.hpp"

namespace rvt::ifc::step_writer {

using entities::Element;
using entities::EntityIndex;
using support::text::equals_ignore_ascii_case;

namespace {

const Element* element_at(const std::vector<entities::IfcEntity>& list, EntityIndex i) {
    return i < list.size() ? list[i].as<Element>() : nullptr;
}

// A null element gives false, so callers skip bad indexes without a test of their own. A profile
// does not count as a body here.
bool bodyless(const Element* e) { return e && !e->solid && !e->representation_map; }

}  // namespace

FoldedBodies fold_body_pieces(const IfcModel& model) {
    FoldedBodies out;
    for (const auto& [whole, pieces] : model.body_pieces) {
        const Element* w = element_at(model.entities, whole);
        if (!bodyless(w) || pieces.empty()) continue;
        for (const EntityIndex p : pieces) {
            const Element* e = element_at(model.entities, p);
            if (!bodyless(e)) continue;
            // A whole with a profile takes over the extrusions of pieces that have one. A whole
            // without a profile absorbs just the pieces that have none either, and no geometry is
            // recorded for them.
            if (w->profile) {
                if (!e->profile) continue;
                out.pieces[whole].push_back(*e->profile);
                out.folded.insert(p);
            } else if (!e->profile) {
                out.folded.insert(p);
            }
        }
    }
    return out;
}

std::map<EntityIndex, EntityIndex> aggregate_wholes(const std::vector<entities::IfcEntity>& list) {
    std::map<EntityIndex, EntityIndex> out;
    for (const auto& entity : list) {
        const auto* a = entity.as<entities::Aggregate>();
        if (!a || !element_at(list, a->whole)) continue;
        for (const EntityIndex p : a->parts) {
            // The first aggregate to name a part wins, and a whole listed among its own parts is
            // skipped.
            if (p != a->whole && element_at(list, p)) out.try_emplace(p, a->whole);
        }
    }
    return out;
}

std::set<EntityIndex> aggregate_parts_of_elements(const std::vector<entities::IfcEntity>& list) {
    std::set<EntityIndex> out;
    for (const auto& [part, whole] : aggregate_wholes(list)) out.insert(part);
    return out;
}

std::vector<std::optional<PlacementRelation>> placements(const IfcModel& model) {
    using K = PlacementRelation::Kind;
    const FoldedBodies folded = fold_body_pieces(model);
    std::map<EntityIndex, EntityIndex> space_of;
    for (const auto& entity : model.entities) {
        if (const auto* c = entity.as<entities::SpaceContainment>()) {
            // Here the last containment wins, unlike the aggregates, where the first does.
            for (const EntityIndex e : c->elements) space_of[e] = c->space;
        }
    }
    const auto wholes = aggregate_wholes(model.entities);
    std::vector<std::optional<PlacementRelation>> out(model.entities.size());
    for (std::size_t k = 0; k < model.entities.size(); ++k) {
        const Element* e = model.entities[k].as<Element>();
        if (!e) continue;
        // The order of these tests is the precedence: an opening with a host stays InHost even
        // when a space also lists it, and a storey counts only when nothing before it applied.
        if (folded.folded.contains(k)) {
            out[k] = PlacementRelation{K::Folded, 0};
        } else if (equals_ignore_ascii_case(e->class_name, "IFCOPENINGELEMENT") && e->host) {
            out[k] = PlacementRelation{K::InHost, *e->host};
        } else if (const auto s = space_of.find(k); s != space_of.end()) {
            out[k] = PlacementRelation{K::InSpace, s->second};
        } else if (const auto w = wholes.find(k);
                   !equals_ignore_ascii_case(e->class_name, "IFCSPACE") && w != wholes.end()) {
            out[k] = PlacementRelation{K::PartOf, w->second};
        } else if (e->storey && *e->storey < model.storeys.size()) {
            // A storey position past the end of the list falls through to the building, so an
            // OnStorey index can be used on model.storeys unchecked.
            out[k] = PlacementRelation{K::OnStorey, *e->storey};
        } else {
            out[k] = PlacementRelation{K::InBuilding, 0};
        }
    }
    return out;
}

bool every_storey_holds_an_element(const IfcModel& model) {
    std::vector<bool> held(model.storeys.size(), false);
    const auto relations = placements(model);
    for (std::size_t k = 0; k < relations.size(); ++k) {
        const auto& r = relations[k];
        if (!r || r->kind != PlacementRelation::Kind::OnStorey) continue;
        // The cast cannot be null, since a relation is set for Elements alone. Spaces do not count
        // as holding a storey.
        if (equals_ignore_ascii_case(model.entities[k].as<Element>()->class_name, "IFCSPACE")) continue;
        held[r->index] = true;
    }
    for (const bool h : held) {
        if (!h) return false;
    }
    return true;
}

std::map<EntityIndex, std::string> host_references(const std::vector<entities::IfcEntity>& list) {
    using Kind = entities::PropertyValue::Kind;
    std::map<EntityIndex, std::string> out;
    for (const auto& entity : list) {
        const auto* ps = entity.as<entities::ElementPropertySet>();
        // The first usable Reference wins; a Pset_ set without one leaves the element open to a
        // later set.
        if (!ps || !ps->set.name.starts_with("Pset_") || out.contains(ps->element)) continue;
        for (const auto& p : ps->set.properties) {
            if (p.name == "Reference" && (p.value.kind == Kind::Label || p.value.kind == Kind::Identifier) &&
                !p.value.text.empty()) {
                out.emplace(ps->element, p.value.text);
                break;
            }
        }
    }
    return out;
}

std::uint64_t port_placement(StepWriter& w, std::uint64_t parent, const std::optional<entities::Point3>& host_origin,
                             std::optional<double> host_rotation, const entities::Point3& location,
                             const std::optional<entities::Vector3>& direction) {
    const entities::Point3 o = host_origin.value_or(entities::Point3{});
    const double dx = location.x - o.x;
    const double dy = location.y - o.y;
    const double dz = location.z - o.z;
    const double theta = host_rotation.value_or(0.0);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Turns the offset by minus the host's rotation into the host's axes. With a quarter turn and
    // an offset of (0, 10, 0) feet this gives (3.048, 0, 0) metres.
    const auto point = w.emit(FMT_COMPILE("IFCCARTESIANPOINT(({},{},{}))"), R6{(c * dx + s * dy) * kFeetToMetres},
                              R6{(c * dy - s * dx) * kFeetToMetres}, R6{dz * kFeetToMetres});
    std::uint64_t axes = 0;
    if (direction) {
        const auto& u = *direction;
        // The direction is turned but neither shifted nor scaled, as it has no position or unit.
        const auto dir = w.emit(FMT_COMPILE("IFCDIRECTION(({},{},{}))"), R6{c * u.x + s * u.y}, R6{c * u.y - s * u.x}, R6{u.z});
        // The reference direction must not be parallel to the axis, so a steep axis (z of 0.9 or
        // more either way) takes X instead of Z.
        const auto ref = std::abs(u.z) < 0.9 ? w.emit(FMT_COMPILE("IFCDIRECTION((0.,0.,1.))")) : w.emit(FMT_COMPILE("IFCDIRECTION((1.,0.,0.))"));
        axes = w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT3D(#{},#{},#{})"), point, dir, ref);
    } else {
        axes = w.emit(FMT_COMPILE("IFCAXIS2PLACEMENT3D(#{},$,$)"), point);
    }
    return w.emit(FMT_COMPILE("IFCLOCALPLACEMENT(#{},#{})"), parent, axes);
}

}  // namespace rvt::ifc::step_writer
