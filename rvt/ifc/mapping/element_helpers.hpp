#pragma once
// Small decisions the element mapping takes about one element: distribution
// classes, whether a slab is level, the storey a Level makes, and the
// "Export to IFC As" override it carries.

#include <cstdint>
#include <optional>
#include <vector>
#include <string_view>

#include "rvt/elements.hpp"
#include "rvt/ifc/category_map.hpp"
#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/research/system_families.hpp"

namespace rvt::ifc::mapping {

bool is_distribution_element(std::string_view ifc_class);

bool level_slab(std::string_view ifc_class, const DecodedElement& e, const entities::Extrusion* extrusion, bool has_solid,
                const entities::PropertySet* geometry_set);

std::optional<Storey> storey_from_level(const DecodedElement& e);

std::optional<category_map::CategoryEntry> ifc_export_override(const DecodedElement& e);

}  // namespace rvt::ifc::mapping

namespace rvt::ifc::mapping {

// The family of a system family by class name ("Basic Wall" for a layered
// "Wall"); none for other classes.
using research::system_families::system_family;

// The record-geometry set with only its identity properties kept (the
// properties that name the element rather than describe its body).
entities::PropertySet identity_property_set(const entities::PropertySet& set, const DecodedElement& e);

// Outlines stored as point lists named prefix_0, prefix_1, ... each with the
// element id of its "_tag" field, in order up to the first missing one.
struct TaggedOutline {
    std::uint32_t tag = 0;
    std::vector<entities::Point3> points;
};
std::vector<TaggedOutline> indexed_outlines(const DecodedElement& e, std::string_view prefix);

}  // namespace rvt::ifc::mapping
