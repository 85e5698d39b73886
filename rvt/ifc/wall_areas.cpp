/*
 * Gives a wall a further set of base quantities once its box is shown not to share height with the
 * elements that bound it. The vertical ranges of footings, slabs and roofs are gathered by element
 * id, then each listed wall is tested against them and its thickness taken from a Width already in
 * the entity list. Those Width sets must therefore be written before this runs. A wall that fails
 * a test is skipped without a report.
 */
#include "rvt/ifc/wall_areas.hpp"

#include <cmath>
#include <map>

#include "rvt/ifc/psets/quantities.hpp"
#include "rvt/ifc/step_writer/type_objects.hpp"

namespace rvt::ifc::wall_areas {

using entities::Element;
using entities::PropertyValue;

namespace {

struct Range {
    double bottom = 0.0, top = 0.0;
};

bool finite(const entities::Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Element id -> the vertical range of the footings, slabs and roofs tagged
// with it; one entity without a range leaves the id without one.
std::map<std::uint32_t, std::optional<Range>> cover_ranges(const std::vector<entities::IfcEntity>& entities) {
    std::map<std::uint32_t, std::optional<Range>> out;
    for (const auto& entity : entities) {
        const auto* e = entity.as<Element>();
        if (!e || !e->tag) continue;
        if (e->class_name != "IFCFOOTING" && e->class_name != "IFCSLAB" && e->class_name != "IFCROOF") continue;
        const auto id = step_writer::element_id_of(e->tag);
        if (!id) continue;
        std::optional<Range> own;
        // Only a plain extrusion counts: location z is its bottom and the depth is measured
        // upwards from there.
        if (e->profile && !e->solid && !e->representation_map && e->location && e->profile->depth > 0.0 &&
            std::isfinite(e->profile->depth) && finite(*e->location))
            own = Range{e->location->z, e->location->z + e->profile->depth};
        const auto [it, fresh] = out.try_emplace(*id, own);
        if (fresh) continue;
        // Ranges 0 to 1 and 3 to 4 under one id become 0 to 4, so the gap counts as covered. Once
        // reset, the id stays without a range, because the first test then fails for each later
        // entity.
        if (it->second && own) it->second = Range{std::min(it->second->bottom, own->bottom), std::max(it->second->top, own->top)};
        else it->second.reset();
    }
    return out;
}

const std::string* body_source(const Element& e) {
    return e.property_set ? step_writer::first_text(&*e.property_set, "BodySource") : nullptr;
}

}  // namespace

std::optional<double> written_width(const std::vector<entities::IfcEntity>& entities, entities::EntityIndex element) {
    // The scan starts at the element itself, so a set stored before its element is not found.
    for (entities::EntityIndex i = element; i < entities.size(); ++i) {
        const auto* ps = entities[i].as<entities::ElementPropertySet>();
        if (!ps || ps->element != element || ps->set.name != "Qto_WallBaseQuantities") continue;
        for (const auto& p : ps->set.properties)
            if (p.name == "Width" && (p.value.kind == PropertyValue::Kind::LengthFeet ||
                                      p.value.kind == PropertyValue::Kind::PositiveLengthFeet))
                return p.value.real;
    }
    return std::nullopt;
}

void add_bounded_wall_quantities(std::vector<entities::IfcEntity>& entities, const std::vector<BoundedWall>& items) {
    if (items.empty()) return;
    const auto ranges = cover_ranges(entities);
    std::vector<std::pair<entities::EntityIndex, entities::PropertySet>> queued;
    for (const auto& item : items) {
        if (item.index >= entities.size()) continue;
        const auto* e = entities[item.index].as<Element>();
        if (!e || !e->profile || !e->location || e->solid || e->representation_map || e->profile->profile) continue;
        if (e->class_name != "IFCWALLSTANDARDCASE" && e->class_name != "IFCWALL") continue;
        const auto* source = body_source(*e);
        if (!source || *source != "partition_element_record_join_trimmed" || !finite(*e->location)) continue;
        const double dim_x = e->profile->length, dim_y = e->profile->width, depth = e->profile->depth;
        if (!item.cutback_length && !item.has_wall_length) continue;
        // Without a wall length, the cutback length has to match the longer plan side. The negated
        // test also turns away NaN.
        if (item.cutback_length && !item.has_wall_length &&
            !(std::abs(*item.cutback_length - std::max(dim_x, dim_y)) <= 1e-4))
            continue;
        const double base = e->location->z, top = base + depth;
        bool clear = true;
        // For a wall from 0 to 10, a slab from 10 to 10.5 is clear, while one from 9.5 to 10 is
        // not. An id with no known range blocks the wall; an empty list blocks nothing.
        for (const std::uint32_t id : item.bounding) {
            const auto it = ranges.find(id);
            clear = clear && it != ranges.end() && it->second &&
                    (it->second->bottom >= top - 0.001 || it->second->top <= base + 0.001);
        }
        if (!clear) continue;
        const auto width = written_width(entities, item.index);
        if (!width) continue;
        auto quantities = export_content::prism_quantities({std::nullopt, dim_x, dim_y, depth, {}}, *width);
        if (!quantities) continue;
        quantities->push_back({"Height", PropertyValue::of_real(PropertyValue::Kind::PositiveLengthFeet, depth)});
        queued.emplace_back(item.index, entities::PropertySet{"Qto_WallBaseQuantities", std::move(*quantities)});
    }
    // Added after the loop because e and source point into entities, which may move its storage
    // when it grows.
    for (auto& [index, set] : queued) export_content::add_element_set(entities, index, std::move(set));
}

}  // namespace rvt::ifc::wall_areas
