#pragma once
// The standard property sets and base quantities of one exported element,
// built in their fixed order (reference sets, IsExternal and LoadBearing,
// covering finish, door and window, wall, column, beam, slab, ceiling, stair
// flight and railing quantities, the wall's ExtendToStructure last) and
// attached to the element's entity.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/psets/quantities.hpp"

namespace rvt::ifc::export_content {

// reference_set_kinds, asked once per (class, predefined type) in a run.
class ReferenceSetMemo {
public:
    const std::vector<std::pair<std::string_view, standard_property_sets::StandardPropertyKind>>& kinds(
        std::string_view ifc_class, const std::optional<std::string>& predefined_type);

private:
    std::map<std::pair<std::string, std::optional<std::string>>,
             std::vector<std::pair<std::string_view, standard_property_sets::StandardPropertyKind>>>
        memo_;
};

// What a slab's body tells of its pitch: a level slab (pitch 0) and a
// shape-edited one (pitch from its top plane).
struct SlabFacts {
    bool level = false;
    bool shape_edit = false;
};

// Judged on the body the mapping made, before a run without bodies drops it.
SlabFacts slab_facts(std::string_view ifc_class, const DecodedElement& e, const entities::Extrusion* extrusion,
                     bool has_solid, const entities::PropertySet* geometry_set);

struct ElementFacts {
    const std::string* ifc_class = nullptr;                  // upper case
    const std::optional<std::string>* predefined_type = nullptr;
    const RecordBox* record_box = nullptr;                   // the element's record geometry
    const entities::SolidShape* body = nullptr;              // its separate body shape
    const entities::PropertySet* geometry_set = nullptr;     // its "RvtElementRecordGeometry" set
    const entities::Extrusion* extrusion = nullptr;          // its extruded body, for the level-slab test
    std::optional<SlabFacts> slab;                           // judged earlier; else from the facts above
};

// The type an element's reference sets name: the type of its family and
// type pair, unless it is named by its own id or is a door or window of a
// type without geometry; for ducts, stairs, stair runs and landings the type
// name alone will do.
std::optional<std::string> reference_text(const DecodedElement& e, bool type_without_geometry);

// The element's sets, in the order they are built.
SetList element_standard_sets(const DecodedElement& e, const ElementFacts& facts, ReferenceSetMemo& memo);

}  // namespace rvt::ifc::export_content
