#pragma once
// The span and member quantities of curtain wall mullions.

#include <string_view>

#include "rvt/elements.hpp"
#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/psets/element_sets.hpp"

namespace rvt::ifc::export_content {

// A mullion's span (from its local axes and box, or the model axis it runs
// along) into "Pset_MemberCommon", and "Qto_MemberBaseQuantities" with its
// length and, for a sized mullion on a plain host, its volume and surface.
void add_mullion_span(SetList& sets, std::string_view ifc_class, const DecodedElement& e);

}  // namespace rvt::ifc::export_content
