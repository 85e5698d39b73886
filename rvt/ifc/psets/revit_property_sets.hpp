#pragma once
// The parameters a Revit model saves on its elements and their types,
// written as property sets named by their parameter group ("Identity
// Data", "Dimensions", "Other" ...): an element's own parameters on the
// element, its type's on the type object, or on the element as "<group>
// (Type)" sets where it has no type object.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/research/native_element_parameters.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::ifc::revit_property_sets {

using research::native_element_parameters::ElementParameter;
using research::native_element_parameters::ElementParameters;

struct Counts {
    std::uint64_t elements = 0;       // elements that received sets of their own parameters
    std::uint64_t types = 0;          // types that received sets
    std::uint64_t type_elements = 0;  // elements that received "(Type)" sets
    std::uint64_t properties = 0;     // properties offered to sets
    std::uint64_t not_written = 0;    // parameters not written
    bool operator==(const Counts&) const = default;
};

// The English label of a parameter group id, with or without its
// "autodesk.parameter.group:" prefix and version; "Other" without one.
std::optional<std::string_view> group_label(const std::optional<std::string>& group);

// The property a saved parameter gives, by its storage and unit spec;
// none for a built-in parameter or a value that does not convert.
std::optional<entities::Property> revit_property(const ElementParameter& p);

// (element entity, set name) -> the entity of that set.
using SetIndex = std::map<std::pair<entities::EntityIndex, std::string>, entities::EntityIndex>;
// Adds the properties the element's set of that name does not hold yet, or
// a new set.
void merge_element_set(IfcModel& model, SetIndex& index, entities::EntityIndex element, const std::string& name,
                       const std::vector<entities::Property>& properties);

// The sets of the parameters read for the model's elements (by the element
// ids their tags hold).
Counts attach_parameters(IfcModel& model, const ElementParameters& parameters);
// The saved parameters of the model's elements (by the ids their tags
// hold), their own and those of their types.
std::expected<ElementParameters, rvt::error::Error> read_model_parameters(RevitFile& file, const IfcModel& model);
// Reads the parameters of the model's elements, then attaches them; the
// reader's error leaves the model as it was.
std::expected<Counts, rvt::error::Error> attach_counted(RevitFile& file, IfcModel& model);

// The element ids the model's element tags hold, each with its entities.
std::map<std::uint64_t, std::vector<entities::EntityIndex>> tagged_elements(const IfcModel& model);

}  // namespace rvt::ifc::revit_property_sets
