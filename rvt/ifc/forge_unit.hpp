#pragma once
// Display units named by Forge unit identifiers
// ("autodesk.unit.unit:millimeters-1.0.1" or short names such as "mm").

#include <string>
#include <string_view>

namespace rvt::ifc::entities {

struct ForgeUnit {
    enum class Kind {
        Millimeters, Centimeters, Decimeters, Meters, Kilometers, Inches, Feet, UsSurveyFeet, Yards, Miles,
        SquareMillimeters, SquareCentimeters, SquareMeters, SquareFeet, SquareInches, SquareYards, Acres,
        Hectares, CubicMillimeters, CubicCentimeters, CubicMeters, CubicFeet, CubicInches, CubicYards, Liters,
        UsGallons, Radians, Degrees, Gradians, Kilograms, Grams, Tonnes, Pounds, UsTons, Milliseconds, Seconds,
        Minutes, Hours, Other,
    };
    Kind kind = Kind::Other;
    std::string other;  // the input text unchanged, for Kind::Other

    // Never fails: an unknown name gives Other holding the input.
    static ForgeUnit from_forge_identifier(std::string_view text);
    bool operator==(const ForgeUnit&) const = default;
};

}  // namespace rvt::ifc::entities
