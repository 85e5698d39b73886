#pragma once
// Parameter values that files of release 2024 and later store per element,
// written as instance fields: the "Serial Number" text, the phase each
// element was created in, the "Fire Rating" of doors and windows, and the
// values of parameters named like the properties of the standard IFC
// property sets.

#include <cstdint>
#include <expected>
#include <set>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/research/native_element_parameters.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::parameters {

using Groups = std::span<std::vector<DecodedElement>* const>;

// m_serial_number on every element whose "Serial Number" parameter is stored.
void attach_serial_numbers(RevitFile& file, std::uint32_t release, Groups groups);

// m_phase_created on every element whose record names exactly one phase.
void attach_phases_created(RevitFile& file, Groups groups);

// m_type_parameter:Fire Rating (releases 2024 to 2027) on the doors and
// windows without one, from the first non-empty "Fire Rating" text saved
// with the element or its type.
using SavedValuesRead = std::function<std::expected<native_element_parameters::ElementParameters, rvt::error::Error>(
    const std::set<std::uint64_t>& ids)>;
void attach_saved_fire_ratings(std::uint32_t release, Groups groups, const SavedValuesRead& read);
void attach_saved_fire_ratings(RevitFile& file, std::uint32_t release, Groups groups);

// What the named parameters need of the standard property set table: the
// kind code of a typed property of a set (0 Boolean, 1 Identifier, 2 Label,
// 3 Text, 4 Count, 5 Integer, 6 Length, 7 PositiveLength,
// 8 ThermalTransmittance), and the set names in table order. A table may
// also answer at once whether any of its sets has a typed property of a
// name, which a bare parameter name asks; without that answer each set is
// asked in turn.
struct StandardTable {
    std::function<std::optional<std::uint8_t>(std::string_view set, std::string_view property)> property_kind;
    std::function<std::vector<std::string>()> set_names;
    std::function<bool(std::string_view property)> typed_in_any_set;
};

// The table lives with the export, a layer above this one: the export hands
// it down before it runs a recovery, and every later recovery of the
// process reads it (none is given until then: no parameter is named).
void provide_standard_table(StandardTable table);
std::shared_ptr<const StandardTable> standard_table();

// Whether a stored parameter of that name is read at all: IsExternal (bare
// or after a set name), "<set>.<property>" naming a typed property of that
// standard set, or a bare name that some standard set has as a typed
// property. Compared exactly, case included.
bool names_a_property(std::string_view name);
// Whether the parameter of that name is also taken from the element's type.
bool takes_type_value(std::string_view name);

// "m_named_parameter:<set>.<property>" for the parameters whose definition
// names a standard property (qualified by its set or bare); IsExternal is
// left to the is-external step. A field of that name already on the element
// is kept.
void attach_named_parameters(RevitFile& file, std::uint32_t release, Groups groups, const StandardTable& table);

}  // namespace rvt::research::partition_schema_mvp::parameters
