// The quantities measured on saved meshes, written into the elements'
// quantity sets. Recorded quantities that a measurement shows wrong go
// first, so that the measured ones take their place; the others stay.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include <absl/container/flat_hash_map.h>

#include "rvt/budget.hpp"
#include "rvt/ifc/mesh_vectors.hpp"
#include "rvt/ifc/saved_mesh_pass.hpp"
#include "support/text.hpp"

namespace rvt::ifc::saved_meshes {

namespace {

using entities::Element;
using entities::ElementPropertySet;
using entities::IfcEntity;
using entities::Property;
using entities::PropertyValue;
using Kind = PropertyValue::Kind;
using Props = std::vector<Property>;

// The kind tags matter later: first_of matches on the kind, so a "Width" stored as LengthFeet
// isn't found by a search for PositiveLengthFeet.
PropertyValue volume(double v) { return PropertyValue::of_real(Kind::VolumeCubicFeet, v); }
PropertyValue area(double v) { return PropertyValue::of_real(Kind::AreaSquareFeet, v); }
PropertyValue positive_length(double v) { return PropertyValue::of_real(Kind::PositiveLengthFeet, v); }
PropertyValue length(double v) { return PropertyValue::of_real(Kind::LengthFeet, v); }

// Compares names alone, so a property of another kind still counts as present and keeps
// add_missing from adding a second one of that name.
bool has(const Props& props, std::string_view name) {
    return std::any_of(props.begin(), props.end(), [&](const Property& p) { return p.name == name; });
}

// The value of the first property of that name holding that kind.
std::optional<double> first_of(const Props& props, std::string_view name, Kind kind) {
    // A property of the right name but another kind is passed over and the search goes on behind
    // it.
    for (const auto& p : props)
        if (p.name == name && p.value.kind == kind) return p.value.real;
    return std::nullopt;
}

// Drops every property with one of the names, whatever its kind. Iterators into the list are
// invalid afterwards, while a pointer to the list itself stays good.
void remove(Props& props, std::initializer_list<std::string_view> names) {
    std::erase_if(props, [&](const Property& p) { return std::find(names.begin(), names.end(), p.name) != names.end(); });
}

// Appends the property unless one of its name is there.
void add_missing(Props& props, std::string name, PropertyValue value) {
    // What is already there wins, so a step that wants to replace a value has to remove it first.
    if (!has(props, name)) props.push_back({std::move(name), std::move(value)});
}

// Null for an index past the end and for an entity that is not an Element. The pointer leads into
// the entity vector, so it must not be used after QuantitySets::add has grown that vector.
const Element* element_of(const std::vector<IfcEntity>& entities, EntityIndex i) {
    return i < entities.size() ? entities[i].as<Element>() : nullptr;
}

// The first quantity set of each owner and name, and the sets a step adds.
class QuantitySets {
public:
    // The index is built once, here. Each step constructs its own, which is how it sees the sets
    // that earlier steps appended. try_emplace keeps the lowest entity index when an owner has two
    // sets of one name.
    explicit QuantitySets(std::vector<IfcEntity>& entities) : entities_(entities) {
        for (EntityIndex i = 0; i < entities.size(); ++i)
            if (const auto* q = entities[i].as<ElementPropertySet>(); q && q->set.is_quantity_set())
                first_.try_emplace({q->element, q->set.name}, i);
    }
    // The returned list lives inside the entity vector, so the pointer holds until the next add.
    // Null means the owner has no quantity set of that name.
    Props* find(EntityIndex owner, const std::string& name) {
        const auto it = first_.find({owner, name});
        return it == first_.end() ? nullptr : &std::get<ElementPropertySet>(entities_[it->second].value).set.properties;
    }
    void add(EntityIndex owner, std::string name, Props props) {
        // Must come before the push_back: the vector's size is at this point the index the new
        // entity is about to get.
        first_.try_emplace({owner, name}, entities_.size());
        entities_.push_back(IfcEntity{ElementPropertySet{entities::PropertySet{std::move(name), std::move(props)}, owner}});
    }

private:
    std::vector<IfcEntity>& entities_;
    // Holds indices rather than pointers, so the entries survive a reallocation of the entity
    // vector.
    std::map<std::pair<EntityIndex, std::string>, EntityIndex> first_;
};

// Compares the measured volume with the recorded net volume or, failing that, the gross one.
// Beyond 2 % the volumes go together with both areas: for a measured 10, a recorded 10.3 is off by
// 0.3 > 0.2 and all four are dropped, while 10.1 stays. With the three size values gone,
// add_column_quantities can fill them in as a group.
void check_column_volumes(SavedMeshPassState& state) {
    QuantitySets sets(state.entities);
    for (const auto& [e, v] : state.column_volumes) {
        auto* props = sets.find(e, "Qto_ColumnBaseQuantities");
        if (!props) continue;
        auto existing = first_of(*props, "NetVolume", Kind::VolumeCubicFeet);
        if (!existing) existing = first_of(*props, "GrossVolume", Kind::VolumeCubicFeet);
        if (existing && std::abs(*existing - v) > 0.02 * v)
            remove(*props, {"NetVolume", "GrossVolume", "CrossSectionArea", "OuterSurfaceArea"});
    }
}

// Replaces a recorded length just where it is the profile depth itself and the mesh is shorter by
// more than 0.001. With depth 12 and "Length" 12, a measured 11.5 is written but 11.9995 is not. A
// length that differs from the depth is left alone, and none is made longer.
void shorten_column_lengths(SavedMeshPassState& state) {
    QuantitySets sets(state.entities);
    for (const auto& [e, l] : state.column_lengths) {
        const auto* element = element_of(state.entities, e);
        if (!element || !element->profile) continue;
        // Relative for large depths, with a floor for small ones: a depth of 12 allows 1.2e-8, a
        // depth of 0.5 allows 1e-9.
        const double box = element->profile->depth, tolerance = 1e-9 * std::max(box, 1.0);
        auto* props = sets.find(e, "Qto_ColumnBaseQuantities");
        if (!props) continue;
        for (auto& p : *props)
            if (p.name == "Length" && p.value.kind == Kind::PositiveLengthFeet && l < p.value.real - 0.001 &&
                std::abs(p.value.real - box) <= tolerance)
                p.value.real = l;
    }
}

// Gives plates, proxies, members and columns a "NetVolume", creating the set where there is none.
// For members it also corrects a recorded volume that is off, and then the values that depend on
// it. The other three classes keep a volume they already have.
void add_mesh_volumes(SavedMeshPassState& state) {
    QuantitySets sets(state.entities);
    std::map<EntityIndex, double> member_lengths, changed;
    for (const auto& m : state.member_meshes) member_lengths[m.entity] = m.prism.length;
    for (const auto& [e, v] : state.mesh_volumes) {
        const auto* element = element_of(state.entities, e);
        if (!element) continue;
        const std::string cls = support::text::to_ascii_upper(element->class_name);
        std::string name;
        if (cls == "IFCPLATE") name = "Qto_PlateBaseQuantities";
        else if (cls == "IFCBUILDINGELEMENTPROXY") name = "Qto_BuildingElementProxyQuantities";
        else if (cls == "IFCMEMBER") name = "Qto_MemberBaseQuantities";
        else if (cls == "IFCCOLUMN") name = "Qto_ColumnBaseQuantities";
        else continue;
        auto* props = sets.find(e, name);
        if (!props) {
            // The append may move all entities, so nothing obtained from element_of or find is
            // used after it in this round.
            sets.add(e, std::move(name), {{"NetVolume", volume(v)}});
            continue;
        }
        add_missing(*props, "NetVolume", volume(v));
        // The relative tolerance below makes sense just for a positive, finite volume.
        if (cls != "IFCMEMBER" || !(v > 0) || !std::isfinite(v)) continue;
        const auto recorded = first_of(*props, "NetVolume", Kind::VolumeCubicFeet);
        // A volume added a moment ago equals v and leaves here. The negated comparison also sends
        // a recorded NaN this way.
        if (!recorded || !(std::abs(*recorded - v) > 0.001 * v)) continue;
        for (auto& p : *props)
            if (p.name == "NetVolume") p.value = volume(v);
        // This area belonged to the replaced volume. Removing it lets add_mullion_surface_areas,
        // which skips members that have one, write its own.
        remove(*props, {"NetSurfaceArea"});
        const auto len = std::find_if(props->begin(), props->end(), [](const Property& p) { return p.name == "Length"; });
        const auto measured = member_lengths.find(e);
        if (len == props->end() || len->value.kind != Kind::PositiveLengthFeet || measured == member_lengths.end()) continue;
        const double lq = len->value.real, l = measured->second;
        // The measured length is accepted for a moderate difference. With 10 recorded, 9 is
        // written because 1 <= 3.5, but 6 is refused because 4 > 3.5. Differences up to 1e-4 are
        // left as they are.
        if (std::abs(l - lq) > 1e-4 && std::abs(l - lq) <= 0.35 * lq) {
            len->value = positive_length(l);
            changed[e] = l;
        }
    }
    // The span follows each length changed above. QuantitySets indexes quantity sets and just the
    // first per name, so the entities are scanned directly and every matching set of the member is
    // updated.
    for (auto& entity : state.entities) {
        auto* set = std::get_if<ElementPropertySet>(&entity.value);
        if (!set || set->set.name != "Pset_MemberCommon") continue;
        const auto it = changed.find(set->element);
        if (it == changed.end()) continue;
        for (auto& p : set->set.properties)
            if (p.name == "Span") p.value = positive_length(it->second);
    }
}

// Adds up the side area and those caps that count as exposed according to the kept ends. Where the
// kept ends, the neighbours and the cap shapes don't settle the sum, no area is written.
void add_mullion_surface_areas(SavedMeshPassState& state) {
    const auto partners = partner_ends(state.member_meshes);
    QuantitySets sets(state.entities);
    for (std::size_t k = 0; k < state.member_meshes.size(); ++k) {
        const auto& m = state.member_meshes[k];
        auto* props = sets.find(m.entity, "Qto_MemberBaseQuantities");
        if (!props || !m.kept_ends || has(*props, "NetSurfaceArea")) continue;
        const bool f0 = m.kept_ends->start, f1 = m.kept_ends->end, p0 = partners[k][0], p1 = partners[k][1];
        const int n = m.kept_ends->count;
        // The sign tells how the mesh lies on its axis: positive when the first cap is on the
        // start side, negative when it is on the end side.
        const double s = mesh_vectors::dot(mesh_vectors::sub(m.second_end, m.first_end), m.axis);
        // Counts ends that have a partner although their kept flag is not set. The flags are
        // swapped for a reversed mesh; without a clear direction every partnered end counts.
        int u = 0;
        if (s > 1e-6) u = (p0 && !f0) + (p1 && !f1);
        else if (s < -1e-6) u = (p0 && !f1) + (p1 && !f0);
        else u = p0 + p1;
        // With n ends kept, at most 2 - n can be such ends. For n = 1 and two partnered ends
        // without a flag, u = 2 > 1 and the member is skipped.
        if (u > (n > 2 ? 0 : 2 - n)) continue;
        const double side = m.prism.side_area, c1 = m.prism.caps[0].area, c2 = m.prism.caps[1].area;
        const bool q1 = m.prism.caps[0].square, q2 = m.prism.caps[1].square;
        std::optional<double> total;
        // Two square caps of equal area are interchangeable, so it doesn't matter which one is
        // kept: side 20, caps 0.25 and n = 1 give 20.25.
        if (q1 && q2) {
            if (n <= 2 && std::abs(c1 - c2) <= 1e-4 * std::max(c1, c2)) total = side + n * c1;
        } else if (q1 || q2) {
            // With one square cap, the other cap is counted for n = 1 as well as n = 2, and the
            // square one joins it for n = 2.
            const double cs = q1 ? c1 : c2, co = q1 ? c2 : c1;
            if (n == 1 || n == 2) total = side + co + (n == 2 ? cs : 0.0);
        } else if (n == 2) {
            total = side + c1 + c2;
        }
        if (total) props->push_back({"NetSurfaceArea", area(*total)});
    }
}

// The list in entity order, equal entities in list order.
template <typename T>
Measured<T> by_entity(const Measured<T>& list) {
    // Sorting positions instead of entries needs no ordering on T, and the position as second key
    // keeps the first measurement of an entity ahead of later ones, which add_missing then
    // ignores.
    std::vector<std::size_t> order(list.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return std::pair{list[a].first, a} < std::pair{list[b].first, b}; });
    Measured<T> out;
    for (const auto k : order) out.push_back(list[k]);
    return out;
}

// Gross and net values come from the same mesh figure. In an existing set each quantity is filled
// in independently of the others.
void add_beam_quantities(SavedMeshPassState& state) {
    QuantitySets sets(state.entities);
    for (const auto& [e, q] : by_entity(state.beam_quantities)) {
        Props measured = {{"CrossSectionArea", area(q.cross_section_area)}, {"OuterSurfaceArea", area(q.outer_surface_area)},
                          {"GrossSurfaceArea", area(q.surface_area)},        {"NetSurfaceArea", area(q.surface_area)},
                          {"GrossVolume", volume(q.volume)},                 {"NetVolume", volume(q.volume)}};
        if (auto* props = sets.find(e, "Qto_BeamBaseQuantities"))
            for (auto& p : measured) add_missing(*props, std::move(p.name), std::move(p.value));
        else
            sets.add(e, "Qto_BeamBaseQuantities", std::move(measured));
    }
}

void add_column_quantities(SavedMeshPassState& state) {
    QuantitySets sets(state.entities);
    for (const auto& [e, q] : by_entity(state.column_quantities)) {
        // These three are treated as one group, so that a set doesn't mix recorded and measured
        // sizes.
        Props size = {{"CrossSectionArea", area(q.cross_section_area)},
                      {"OuterSurfaceArea", area(q.outer_surface_area)},
                      {"GrossVolume", volume(q.volume)}};
        Props lengths = {{"Length", positive_length(q.length)}, {"NetVolume", volume(q.volume)}};
        auto* props = sets.find(e, "Qto_ColumnBaseQuantities");
        if (!props) {
            size.insert(size.end(), lengths.begin(), lengths.end());
            sets.add(e, "Qto_ColumnBaseQuantities", std::move(size));
            continue;
        }
        // With one or two of the group present the column is left entirely alone, length and net
        // volume included. With none, all three are added; with all three, just the length and net
        // volume can still be filled in. A "NetVolume" written by add_mesh_volumes doesn't count
        // towards the group.
        const auto held = std::count_if(size.begin(), size.end(), [&](const Property& p) { return has(*props, p.name); });
        if (held == 1 || held == 2) continue;
        if (held == 0)
            for (auto& p : size) add_missing(*props, std::move(p.name), std::move(p.value));
        for (auto& p : lengths) add_missing(*props, std::move(p.name), std::move(p.value));
    }
}

// Works on walls that already have a quantity set; none is created here. A recorded volume off by
// more than 0.1 % takes the dependent areas with it, and the measured values then fill the gaps as
// far as the side areas were measured.
void add_wall_quantities(SavedMeshPassState& state) {
    using SideKind = mesh_wall_quantities::SideAreas::Kind;
    QuantitySets sets(state.entities);
    for (const auto& [w, q] : state.wall_quantities) {
        auto* props = sets.find(w, "Qto_WallBaseQuantities");
        if (!props) continue;
        // Stays Unknown unless the profile depth may be compared with the mesh, and then "Height"
        // is neither removed nor added.
        enum class Height { Same, Different, Unknown } state_of_height = Height::Unknown;
        const auto* wall = element_of(state.entities, w);
        double box = 0.0;
        if (wall && wall->profile) {
            const auto* source = [&]() -> const PropertyValue* {
                if (!wall->property_set) return nullptr;
                for (const auto& p : wall->property_set->properties)
                    if (p.name == "BodyHeightSource" && p.value.kind == Kind::Text) return &p.value;
                return nullptr;
            }();
            // The depth is compared for walls without a solid and for those whose noted height
            // source is the sloped roof cut. Heights within 0.0005 count as the same.
            if (!wall->solid || (source && source->text == "wall_top_cut_along_sloped_roof")) {
                box = wall->profile->depth;
                state_of_height = std::abs(q.height - box) <= 0.0005 ? Height::Same : Height::Different;
            }
        }
        const auto recorded = first_of(*props, "NetVolume", Kind::VolumeCubicFeet);
        // For a measured 100, a recorded 101 is off by 1 > 0.1 and is dropped; 100.05 stays. The
        // footprint survives when the height differs, since the height may then account for the
        // difference in volume.
        if (recorded && std::abs(*recorded - q.volume) > 0.001 * q.volume) {
            remove(*props, {"NetVolume", "NetSideArea", "GrossVolume", "GrossSideArea"});
            if (state_of_height != Height::Different) remove(*props, {"GrossFootprintArea"});
        }
        const bool measured = q.side_areas.kind != SideKind::NotMeasured;
        // A differing height is removed without a replacement. The value added in the other case
        // is the profile depth, not the mesh height.
        if (state_of_height == Height::Different) remove(*props, {"Height"});
        else if (state_of_height == Height::Same && measured) add_missing(*props, "Height", positive_length(box));
        const auto width = [&]() -> std::optional<double> {
            for (const auto& p : *props)
                if (p.name == "Width" && p.value.kind == Kind::PositiveLengthFeet) return p.value.real;
            return std::nullopt;
        }();
        add_missing(*props, "NetVolume", volume(q.volume));
        // From here each further value needs a better measurement: the net side area first, then
        // the gross one, and the gross volume needs a recorded width too. A width of 0.5 and a
        // gross side of 100 give 50.
        if (!measured) continue;
        add_missing(*props, "NetSideArea", area(q.side_areas.net));
        if (q.side_areas.kind != SideKind::NetAndGross) continue;
        add_missing(*props, "GrossSideArea", area(q.side_areas.gross));
        if (width) add_missing(*props, "GrossVolume", volume(*width * q.side_areas.gross));
    }
}

// Needs a set to exist already, which add_mesh_volumes may have created earlier in the same
// write-back.
void add_plate_widths(SavedMeshPassState& state) {
    QuantitySets sets(state.entities);
    for (const auto& [e, w] : state.plate_widths)
        if (auto* props = sets.find(e, "Qto_PlateBaseQuantities")) add_missing(*props, "Width", length(w));
}

void add_covering_areas(SavedMeshPassState& state) {
    QuantitySets sets(state.entities);
    for (const auto& [e, a] : state.covering_areas) {
        if (auto* props = sets.find(e, "Qto_CoveringBaseQuantities")) add_missing(*props, "GrossArea", area(a));
        else sets.add(e, "Qto_CoveringBaseQuantities", {{"GrossArea", area(a)}});
    }
}

using Cell = mesh_vectors::GridKey;

// Cells are 0.1 wide. Rounding down keeps them even across zero: 0.25 falls in cell 2, -0.05 in
// cell -1. The cast saturates for coordinates too large for the integer.
Cell cell_of(entities::Point3 p) {
    const auto f = [](double v) { return support::saturating_cast<std::int64_t>(std::floor(v / 0.1)); };
    return {f(p.x), f(p.y), f(p.z)};
}

// Stays put at the limits, which saturated cells can reach, instead of overflowing. A cell may
// then be looked up twice, which doesn't change the result.
std::int64_t step(std::int64_t v, int d) {
    if (d > 0 && v == std::numeric_limits<std::int64_t>::max()) return v;
    if (d < 0 && v == std::numeric_limits<std::int64_t>::min()) return v;
    return v + d;
}

}  // namespace

// Sorts all member ends into grid cells, then looks for each end's partner in its own and the
// adjoining cells instead of comparing all pairs. The result is parallel to the input.
std::vector<std::array<bool, 2>> partner_ends(std::span<const MemberMesh> members) {
    using namespace mesh_vectors;
    const auto end_of = [&](std::size_t m, int k) { return k == 0 ? members[m].first_end : members[m].second_end; };
    absl::flat_hash_map<Cell, std::vector<std::pair<std::size_t, int>>> cells;
    for (std::size_t m = 0; m < members.size(); ++m)
        for (int k = 0; k < 2; ++k) cells[cell_of(end_of(m, k))].emplace_back(m, k);
    // Cells with more than 64 ends are skipped in the search below, which bounds the work at 27 *
    // 64 = 1728 candidates per end. This is reported once, however many cells are affected.
    bool crowded = false;
    for (const auto& [cell, ends] : cells) crowded = crowded || ends.size() > 64;
    if (crowded) budget::stopped("mullion_end_cells");

    std::vector<std::array<bool, 2>> out(members.size(), {false, false});
    for (std::size_t m = 0; m < members.size(); ++m)
        for (int k = 0; k < 2; ++k) {
            const Point3 p = end_of(m, k), q = end_of(m, 1 - k);
            const double l = norm(sub(p, q));
            // Without a usable length there is no outward direction, and both flags stay false.
            if (!std::isfinite(l) || l == 0.0) continue;
            // Unit vector pointing out of the member through the end being tested.
            const Point3 d = scale(sub(p, q), 1.0 / l);
            const Cell at = cell_of(p);
            bool found = false;
            // One cell in each direction is enough, because a partner end lies within 0.033 and a
            // cell is 0.1 wide.
            for (int dx = -1; dx <= 1 && !found; ++dx)
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dz = -1; dz <= 1 && !found; ++dz) {
                        const auto it = cells.find(Cell{step(at[0], dx), step(at[1], dy), step(at[2], dz)});
                        if (it == cells.end() || it->second.size() > 64) continue;
                        for (const auto& [other, ko] : it->second) {
                            if (other == m) continue;
                            const double a = members[m].cap_areas[k], b = members[other].cap_areas[ko];
                            // Axes may run in opposite directions, hence the absolute value. The
                            // last condition requires the neighbour to lead away from this member:
                            // for one from 0 to 10, a neighbour from 10 to 18 lies 8 beyond the
                            // end and passes, while a duplicate from 0 to 10 gives -10 and fails.
                            if (std::abs(dot(members[m].axis, members[other].axis)) > 0.99999 &&
                                std::abs(a - b) <= 0.001 * std::max(a, b) && norm(sub(end_of(other, ko), p)) < 0.033 &&
                                dot(sub(end_of(other, 1 - ko), p), d) > 0.033) {
                                found = true;
                                break;
                            }
                        }
                    }
            out[m][k] = found;
        }
    return out;
}

// The order matters. Wrong column values must go before add_mesh_volumes and
// add_column_quantities, which keep what they find. add_mesh_volumes must precede the mullion
// areas, because it clears outdated ones, and the plate widths, because it may create their set.
void write_back(SavedMeshPassState& state) {
    check_column_volumes(state);
    shorten_column_lengths(state);
    add_mesh_volumes(state);
    add_mullion_surface_areas(state);
    add_beam_quantities(state);
    add_column_quantities(state);
    add_wall_quantities(state);
    add_plate_widths(state);
    add_covering_areas(state);
}

}  // namespace rvt::ifc::saved_meshes
