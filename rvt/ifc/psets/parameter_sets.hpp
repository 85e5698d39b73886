#pragma once
// Property sets made from what the recovery read of an element's parameters:
// the manufacturer serial number, the "Other" and "Phasing" sets that show
// the element's category, family, type and phase the way Revit groups them,
// the "Constraints" set of its levels, the values of parameters named like
// standard properties, and the copies of an element's sets on the further
// pieces of its body.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/ifc/entities.hpp"

namespace rvt::ifc::export_content {

// "Pset_ManufacturerOccurrence" with the element's serial number, when it
// has a non-empty one.
std::vector<entities::PropertySet> serial_number_property_sets(const DecodedElement& e);

// "Other" (category, family, type, type id) and "Phasing" (phase created),
// in that order; a set that would be empty is left out.
std::vector<entities::PropertySet> revit_parameter_property_sets(const DecodedElement& e);

// "Constraints": the element's level under the label Revit uses for its
// class, the top level of walls and stairs, and the end elevations of ducts.
std::optional<entities::PropertySet> level_parameter_property_set(const DecodedElement& e, std::string_view ifc_class);

// (standard set name, property) pairs from the element's named-parameter
// fields, plus its type's fire rating for every standard set that has a
// Label "FireRating". Values that do not fit the property's kind, and
// non-finite numbers, give nothing.
using NamedProperty = std::pair<std::string, entities::Property>;
std::vector<NamedProperty> named_parameter_properties(const DecodedElement& e);

// Puts each element's pairs into its set of that name, or a new set, where
// the standard set applies to the element's class and predefined type.
void add_named_parameter_sets(std::vector<entities::IfcEntity>& entities,
                              std::vector<std::pair<entities::EntityIndex, std::vector<NamedProperty>>> pending);

// Gives the recovery the standard property-set table, so that it reads the
// parameters named like standard properties, and the IFC class lookup of
// "Export to IFC As" values, so that it leaves out family instances
// exported as spaces without a body; called before a recovery runs.
void provide_standard_table_to_recovery();

// An element exported as several products: its own entity and the piece
// entities [first, end).
struct PieceRecord {
    entities::EntityIndex element = 0;
    entities::EntityIndex first = 0;
    entities::EntityIndex end = 0;
};

// Gives every piece entity a copy of each property set its element holds.
void add_piece_sets(std::vector<entities::IfcEntity>& entities, std::vector<PieceRecord> records);

}  // namespace rvt::ifc::export_content
