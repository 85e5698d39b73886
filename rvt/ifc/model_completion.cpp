/*
 * Works on the handoff properties kept per entity index once the products exist: it tallies their
 * texts for the diagnostics and re-anchors doors without an opening cut on their stored origin.
 * The re-anchoring edits the entity list in place, so indices must still match those of the
 * handoffs and the cuts must already be worked out.
 */
#include "rvt/ifc/model_completion.hpp"

#include <cmath>
#include <optional>

#include "support/text.hpp"

namespace rvt::ifc {

using entities::Element;
using entities::Property;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;

namespace {

// A property of the right name but another kind is passed over and the search goes on.
std::optional<double> first_length(const std::vector<Property>& properties, std::string_view name) {
    for (const auto& p : properties)
        if (p.name == name && (p.value.kind == Kind::LengthFeet || p.value.kind == Kind::PositiveLengthFeet)) return p.value.real;
    return std::nullopt;
}

}  // namespace

std::map<std::string, std::uint64_t> handoff_text_tally(const HandoffProperties& handoffs, std::string_view name) {
    std::map<std::string, std::uint64_t> tally;
    for (const auto& [index, properties] : handoffs)
        for (const auto& p : properties)
            if (p.name == name && p.value.kind == Kind::Text) ++tally[p.value.text];
    return tally;
}

std::uint64_t move_doors_to_stored_origins(std::vector<entities::IfcEntity>& entities, const HandoffProperties& handoffs,
                                           const std::map<entities::EntityIndex, entities::OpeningCut>& opening_cuts) {
    std::uint64_t moved = 0;
    for (const auto& [i, properties] : handoffs) {
        const auto x = first_length(properties, "PlacementOriginX");
        const auto y = first_length(properties, "PlacementOriginY");
        const auto z = first_length(properties, "PlacementOriginZ");
        // All three coordinates must be there; the size check guards the index access below.
        if (!x || !y || !z || opening_cuts.contains(i) || i >= entities.size()) continue;
        auto* e = std::get_if<Element>(&entities[i].value);
        // A door given a solid here fails this test on a second pass, so it is not moved twice.
        if (!e || !e->location || !e->profile || e->profile->profile || e->host || e->representation_map ||
            !e->property_set || e->solid || !support::text::equals_ignore_ascii_case(e->class_name, "IfcDoor"))
            continue;
        const auto [ox, oy, oz] = *e->location;
        const double a = e->rotation.value_or(0.0);
        const double dx = ox - *x;
        const double dy = oy - *y;
        entities::SolidShape::PlacedExtrusion body;
        // Turns the plan offset by -a into the door's own axes, so the body stays put while the
        // placement moves: with a at 90 degrees and an offset of (0, 3), the local origin is (3,
        // 0).
        body.origin = {dx * std::cos(a) + dy * std::sin(a), dy * std::cos(a) - dx * std::sin(a), oz - *z};
        body.axis = {0, 0, 1};
        body.reference_direction = {1, 0, 0};
        body.depth = e->profile->depth;
        body.profile = entities::ProfileDef{entities::ProfileDef::Rectangle{e->profile->length, e->profile->width}};
        e->solid = entities::SolidShape{std::move(body)};
        e->location = entities::Point3{*x, *y, *z};
        e->property_set->properties.push_back({"PlacementOriginSource", PropertyValue::Text("stored_origin_no_opening")});
        ++moved;
    }
    return moved;
}

}  // namespace rvt::ifc
