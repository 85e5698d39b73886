/*
 * Turns a file's declared project units into IFC unit texts by way of two tables: one gives the
 * spec key of each of six measure kinds, the other says how a known unit is written in IFC. The
 * kind number ties them together, as it is both the position in the first table and a column of
 * the second. A read result is walked kind by kind; the declared unit is looked up by its spec,
 * then either gets a text or is listed as unsupported. A failed read passes on its message and
 * nothing else.
 */
#include "rvt/ifc/project_units.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <numbers>

#include <fmt/format.h>

#include "rvt/ifc/forge_unit.hpp"

namespace rvt::ifc {

namespace {

using Forge = entities::ForgeUnit::Kind;

// Ties one measure kind to the key under which a project declares its unit. The row's position is
// the kind number used throughout this code.
struct SpecRow {
    std::string_view unit_type;
    std::string_view spec;
};

// The order matters: UnitRow::kind holds these positions and the assignments come out in this
// sequence, so moving a row means renumbering the unit table. The keys carry no version suffix,
// since they are matched after the suffix is cut.
constexpr std::array<SpecRow, 6> kSpecs = {{
    {"LENGTHUNIT", "autodesk.spec.aec:length"},
    {"AREAUNIT", "autodesk.spec.aec:area"},
    {"VOLUMEUNIT", "autodesk.spec.aec:volume"},
    {"PLANEANGLEUNIT", "autodesk.spec.aec:angle"},
    {"MASSUNIT", "autodesk.spec.aec.structural:mass"},
    {"TIMEUNIT", "autodesk.spec.aec:time"},
}};

// An SI unit when factor is absent (with an optional prefix), else a
// conversion-based unit named name over the SI unit si.
struct UnitRow {
    Forge unit;
    // Position in kSpecs, so 0 is length and 5 is time; it must stay below the size of that table.
    std::size_t kind;
    std::string_view prefix;  // SI units only; empty for none
    std::string_view name;    // conversion-based units only
    std::string_view si;
    // How many of the si unit make one of this unit: 0.0254 for an inch over METRE. Masses count
    // in GRAM, not kilograms, so a pound has 453.59237.
    std::optional<double> factor;
};

// The array size must equal the number of rows: a missing row would compile and leave a
// value-initialized one at the end. Each unit stands in one row, which lets the lookup stop at its
// first match.
const std::array<UnitRow, 38>& unit_rows() {
    static const std::array<UnitRow, 38> rows = {{
        {Forge::Millimeters, 0, "MILLI", {}, "METRE", {}},
        {Forge::Centimeters, 0, "CENTI", {}, "METRE", {}},
        {Forge::Decimeters, 0, "DECI", {}, "METRE", {}},
        {Forge::Meters, 0, {}, {}, "METRE", {}},
        {Forge::Kilometers, 0, "KILO", {}, "METRE", {}},
        {Forge::Inches, 0, {}, "INCH", "METRE", 0.0254},
        {Forge::Feet, 0, {}, "FOOT", "METRE", 0.3048},
        {Forge::UsSurveyFeet, 0, {}, "US SURVEY FOOT", "METRE", 1200.0 / 3937.0},
        {Forge::Yards, 0, {}, "YARD", "METRE", 0.9144},
        {Forge::Miles, 0, {}, "MILE", "METRE", 1609.344},
        {Forge::SquareMillimeters, 1, "MILLI", {}, "SQUARE_METRE", {}},
        {Forge::SquareCentimeters, 1, "CENTI", {}, "SQUARE_METRE", {}},
        {Forge::SquareMeters, 1, {}, {}, "SQUARE_METRE", {}},
        {Forge::SquareFeet, 1, {}, "SQUARE_FOOT", "SQUARE_METRE", 0.09290304},
        {Forge::SquareInches, 1, {}, "SQUARE_INCH", "SQUARE_METRE", 0.00064516},
        {Forge::SquareYards, 1, {}, "SQUARE_YARD", "SQUARE_METRE", 0.83612736},
        {Forge::Acres, 1, {}, "ACRE", "SQUARE_METRE", 4046.8564224},
        {Forge::Hectares, 1, {}, "HECTARE", "SQUARE_METRE", 10000.0},
        {Forge::CubicMillimeters, 2, "MILLI", {}, "CUBIC_METRE", {}},
        {Forge::CubicCentimeters, 2, "CENTI", {}, "CUBIC_METRE", {}},
        {Forge::CubicMeters, 2, {}, {}, "CUBIC_METRE", {}},
        {Forge::CubicFeet, 2, {}, "CUBIC_FOOT", "CUBIC_METRE", 0.028316846592},
        {Forge::CubicInches, 2, {}, "CUBIC_INCH", "CUBIC_METRE", 0.000016387064},
        {Forge::CubicYards, 2, {}, "CUBIC_YARD", "CUBIC_METRE", 0.764554857984},
        {Forge::Liters, 2, {}, "LITRE", "CUBIC_METRE", 0.001},
        {Forge::UsGallons, 2, {}, "US_GALLON", "CUBIC_METRE", 0.003785411784},
        {Forge::Radians, 3, {}, {}, "RADIAN", {}},
        {Forge::Degrees, 3, {}, "DEGREE", "RADIAN", std::numbers::pi / 180.0},
        {Forge::Gradians, 3, {}, "GRAD", "RADIAN", std::numbers::pi / 200.0},
        {Forge::Kilograms, 4, "KILO", {}, "GRAM", {}},
        {Forge::Grams, 4, {}, {}, "GRAM", {}},
        {Forge::Tonnes, 4, "MEGA", {}, "GRAM", {}},
        {Forge::Pounds, 4, {}, "POUND", "GRAM", 453.59237},
        {Forge::UsTons, 4, {}, "SHORT TON", "GRAM", 907184.74},
        {Forge::Milliseconds, 5, "MILLI", {}, "SECOND", {}},
        {Forge::Seconds, 5, {}, {}, "SECOND", {}},
        {Forge::Minutes, 5, {}, "MINUTE", "SECOND", 60.0},
        {Forge::Hours, 5, {}, "HOUR", "SECOND", 3600.0},
    }};
    return rows;
}

namespace {

// The shortest decimal that reads back as the same double, in positional
// notation, without a fractional part for whole numbers.
std::string unit_factor_text(double factor) {
    // Fixed notation without a precision is the shortest round-trip text
    // that uses no exponent.
    std::array<char, 400> buffer{};
    // 400 characters hold any finite double in this notation, even the smallest ones with over 300
    // zeros after the point. A factor of 10000.0 gives "10000" and 0.0254 gives "0.0254".
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), factor, std::chars_format::fixed);
    return std::string(buffer.data(), r.ptr);
}

}  // namespace

// Inches asked for as kind 0 give "LENGTHUNIT:INCH:factor_to_METRE=0.0254", millimeters give
// "LENGTHUNIT:MILLI:METRE" and meters "LENGTHUNIT:METRE". The result is empty when the unit has no
// row.
std::optional<std::string> ifc_unit_text(std::size_t kind, std::string_view identifier) {
    const auto forge = entities::ForgeUnit::from_forge_identifier(identifier);
    for (const auto& row : unit_rows()) {
        if (row.unit != forge.kind) continue;
        // A known unit declared under the wrong kind, such as feet for an area, has no text
        // either; without this test it would be labelled with the other kind's unit type.
        if (row.kind != kind) return std::nullopt;
        const std::string_view type = kSpecs[kind].unit_type;
        if (row.factor) return fmt::format("{}:{}:factor_to_{}={}", type, row.name, row.si, unit_factor_text(*row.factor));
        if (!row.prefix.empty()) return fmt::format("{}:{}:{}", type, row.prefix, row.si);
        return fmt::format("{}:{}", type, row.si);
    }
    return std::nullopt;
}

// digit_seen tells whether the current group has a digit yet, and each point resets it. So "2.0.0"
// passes, while "2.", ".5" and "2..0" fail.
bool digit_groups(std::string_view s) {
    if (s.empty()) return false;
    bool digit_seen = false;
    for (const char c : s) {
        if (c >= '0' && c <= '9') {
            digit_seen = true;
        } else if (c == '.' && digit_seen) {
            digit_seen = false;
        } else {
            return false;
        }
    }
    return digit_seen;
}

}  // namespace

// A key ending in "length-2.0.0" loses "-2.0.0"; one ending in "-beta" or in a bare "-" comes back
// whole. The result views the caller's characters, so the key must outlive it.
std::string_view without_version_suffix(std::string_view key) {
    const auto dash = key.rfind('-');
    if (dash == std::string_view::npos || !digit_groups(key.substr(dash + 1))) return key;
    return key.substr(0, dash);
}

ProjectUnitsResult project_units_result(const ProjectUnitsRead& read) {
    ProjectUnitsResult out;
    if (const auto* failed = std::get_if<ProjectUnitsRead::Failed>(&read.value)) {
        out.read_error = failed->message;
        return out;
    }
    const auto* units = std::get_if<ProjectUnits>(&read.value);
    if (!units) return out;
    for (std::size_t kind = 0; kind < kSpecs.size(); ++kind) {
        const std::string_view spec = without_version_suffix(kSpecs[kind].spec);
        // Both sides are cut to the bare key, so a declared spec matches whatever its version. If
        // two versions of one spec are declared, the first in iteration order is taken.
        const auto entry = std::find_if(units->begin(), units->end(),
                                        [&](const auto& e) { return without_version_suffix(e.first) == spec; });
        if (entry == units->end()) continue;
        const std::string& identifier = entry->second.unit_identifier;
        if (auto text = ifc_unit_text(kind, identifier)) {
            out.assignments.push_back({identifier, std::move(*text)});
        } else {
            out.unsupported.push_back(identifier);
        }
    }
    // Keeps the keys as declared, version included, and covers specs outside the six kinds as
    // well.
    for (const auto& [spec, unit] : *units) out.units_by_spec.emplace(spec, unit.unit_identifier);
    return out;
}

// With no units object from the file the result is empty and read_error stays unset, unlike after
// a failed read.
ProjectUnitsResult recover_project_units(RevitFile& file) {
    const SharedProjectUnits units = file.project_units();
    if (!units) return {};
    return project_units_result(*units);
}

}  // namespace rvt::ifc
