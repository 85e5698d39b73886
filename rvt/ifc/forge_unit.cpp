/*
 * Turns the text of a unit identifier into a ForgeUnit by reducing it to a bare lower-case name
 * and looking that up in a fixed table. Text that matches no row is kept as it came, so the lookup
 * has a result for every input.
 */
#include "rvt/ifc/forge_unit.hpp"

#include <array>
#include <utility>

#include "support/text.hpp"

namespace rvt::ifc::entities {

namespace {

using K = ForgeUnit::Kind;

// Keys must be lower case and free of dashes, because the input is lowered and cut at its first
// dash before the comparison. Combined display formats share their leading unit, so
// "feetfractionalinches" gives Feet.
constexpr std::pair<std::string_view, K> kNames[] = {
    {"millimeters", K::Millimeters}, {"mm", K::Millimeters},
    {"centimeters", K::Centimeters}, {"cm", K::Centimeters},
    {"decimeters", K::Decimeters}, {"dm", K::Decimeters},
    {"meters", K::Meters}, {"m", K::Meters}, {"meterscentimeters", K::Meters},
    {"kilometers", K::Kilometers}, {"km", K::Kilometers},
    {"inches", K::Inches}, {"in", K::Inches}, {"fractionalinches", K::Inches},
    {"feet", K::Feet}, {"ft", K::Feet}, {"feetfractionalinches", K::Feet}, {"feetandfractionalinches", K::Feet},
    {"ussurveyfeet", K::UsSurveyFeet},
    {"yards", K::Yards}, {"yd", K::Yards},
    {"miles", K::Miles}, {"mi", K::Miles},
    {"squaremillimeters", K::SquareMillimeters},
    {"squarecentimeters", K::SquareCentimeters},
    {"squaremeters", K::SquareMeters},
    {"squarefeet", K::SquareFeet},
    {"squareinches", K::SquareInches},
    {"squareyards", K::SquareYards},
    {"acres", K::Acres},
    {"hectares", K::Hectares},
    {"cubicmillimeters", K::CubicMillimeters},
    {"cubiccentimeters", K::CubicCentimeters},
    {"cubicmeters", K::CubicMeters},
    {"cubicfeet", K::CubicFeet},
    {"cubicinches", K::CubicInches},
    {"cubicyards", K::CubicYards},
    {"liters", K::Liters}, {"litres", K::Liters},
    {"gallons", K::UsGallons}, {"usgallons", K::UsGallons},
    {"radians", K::Radians}, {"rad", K::Radians},
    {"degrees", K::Degrees}, {"deg", K::Degrees}, {"degreesminutes", K::Degrees},
    {"gradians", K::Gradians}, {"grads", K::Gradians},
    {"kilograms", K::Kilograms}, {"kg", K::Kilograms},
    {"grams", K::Grams}, {"g", K::Grams},
    {"tonnes", K::Tonnes},
    {"pounds", K::Pounds}, {"lb", K::Pounds}, {"lbs", K::Pounds}, {"poundsmass", K::Pounds},
    {"ustonnesmass", K::UsTons},
    {"milliseconds", K::Milliseconds}, {"ms", K::Milliseconds},
    {"seconds", K::Seconds}, {"s", K::Seconds},
    {"minutes", K::Minutes}, {"min", K::Minutes},
    {"hours", K::Hours}, {"hr", K::Hours}, {"h", K::Hours},
};

}  // namespace

ForgeUnit ForgeUnit::from_forge_identifier(std::string_view text) {
    std::string name = support::text::to_ascii_lower(support::text::trim(text));
    constexpr std::string_view kPrefix = "autodesk.unit.unit:";
    std::string_view rest = name;
    // "autodesk.unit.unit:millimeters-1.0.1" loses its prefix here and its version below, leaving
    // "millimeters". The prefix alone leaves an empty name, which matches no row.
    if (rest.size() > 18 && rest.starts_with(kPrefix)) rest.remove_prefix(kPrefix.size());
    // The cut does not depend on the prefix, so "mm-1.0.1" also gives Millimeters.
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) rest = rest.substr(0, dash);
    for (const auto& [n, k] : kNames) {
        if (n == rest) return ForgeUnit{k, {}};
    }
    // Stores the caller's text, not the lowered name. Equality compares this text too, so two
    // unknown names that differ only in case are unequal.
    return ForgeUnit{K::Other, std::string(text)};
}

}  // namespace rvt::ifc::entities
