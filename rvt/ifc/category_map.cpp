/*
 * Finds the IFC entity and predefined type for an exported element by scanning small constant
 * tables in order. lookup_for_record starts from the element's category and tries two special
 * cases before the category table, while lookup_export_override_for starts from a user's export
 * value and also checks it against the category. The predefined-type functions turn a user's text
 * into the spelling held in the value lists. Categories and entity names are compared exactly;
 * user values are trimmed first and compared without regard to ASCII case. An empty optional means
 * that no row applies.
 */
#include "rvt/ifc/category_map.hpp"

#include <array>
#include <initializer_list>

#include "support/text.hpp"

namespace rvt::ifc::category_map {

namespace {

using support::text::equals_ignore_ascii_case;
using support::text::trim;
using L = std::initializer_list<std::string_view>;
// A row with this value carries no predefined type at all, which differs from a row that carries
// the explicit text NOTDEFINED.
constexpr std::nullopt_t kNone = std::nullopt;

// The first match wins, so a repeated category would hide the later row. The array size has to
// equal the number of rows: too small does not compile, and too large leaves default rows whose
// empty category an empty lookup would match.
constexpr std::array<CategoryEntry, 66> kCategories{{
    {"Level", "IFCBUILDINGSTOREY", kNone},
    {"Grid", "IFCGRID", kNone},
    {"Wall", "IFCWALL", "NOTDEFINED"},
    {"ArcWall", "IFCWALL", "NOTDEFINED"},
    {"CurtainWall", "IFCCURTAINWALL", "NOTDEFINED"},
    {"CurtainPanelWall", "IFCCURTAINWALL", "NOTDEFINED"},
    {"Door", "IFCDOOR", "DOOR"},
    {"Window", "IFCWINDOW", "WINDOW"},
    {"Floor", "IFCSLAB", "FLOOR"},
    {"BuildingPad", "IFCSLAB", "FLOOR"},
    {"Roof", "IFCROOF", kNone},
    {"Ceiling", "IFCCOVERING", "CEILING"},
    {"Stair", "IFCSTAIR", kNone},
    {"Railing", "IFCRAILING", kNone},
    {"CurtainWallMullion", "IFCMEMBER", "MULLION"},
    {"CurtainWallPanel", "IFCPLATE", "CURTAIN_PANEL"},
    {"WallSweep", "IFCBUILDINGELEMENTPROXY", "NOTDEFINED"},
    {"Ramp", "IFCRAMP", kNone},
    {"Column", "IFCCOLUMN", "COLUMN"},
    {"StructuralColumn", "IFCCOLUMN", "COLUMN"},
    {"StructuralFraming", "IFCBEAM", "BEAM"},
    {"StructuralFoundation", "IFCFOOTING", kNone},
    {"Rebar", "IFCREINFORCINGBAR", kNone},
    {"Brace", "IFCMEMBER", "BRACE"},
    {"StructuralTruss", "IFCMEMBER", "CHORD"},
    {"Purlin", "IFCMEMBER", "PURLIN"},
    {"Post", "IFCMEMBER", "POST"},
    {"Stud", "IFCMEMBER", "STUD"},
    {"Strut", "IFCMEMBER", "STRUT"},
    {"Girt", "IFCMEMBER", "MEMBER"},
    {"Rafter", "IFCMEMBER", "RAFTER"},
    {"Room", "IFCSPACE", "SPACE"},
    {"Area", "IFCSPACE", "SPACE"},
    {"Space", "IFCSPACE", kNone},
    {"Furniture", "IFCFURNITURE", kNone},
    {"FurnitureSystem", "IFCSYSTEMFURNITUREELEMENT", kNone},
    {"Casework", "IFCFURNITURE", kNone},
    {"LightingFixture", "IFCLIGHTFIXTURE", kNone},
    {"ElectricalEquipment", "IFCBUILDINGELEMENTPROXY", kNone},
    {"ElectricalFixture", "IFCBUILDINGELEMENTPROXY", kNone},
    {"MechanicalEquipment", "IFCBUILDINGELEMENTPROXY", kNone},
    {"LightingDevice", "IFCBUILDINGELEMENTPROXY", kNone},
    {"FireAlarmDevice", "IFCALARM", kNone},
    {"DataDevice", "IFCELECTRICAPPLIANCE", kNone},
    {"PlumbingFixture", "IFCSANITARYTERMINAL", kNone},
    {"SpecialtyEquipment", "IFCBUILDINGELEMENTPROXY", kNone},
    {"Duct", "IFCDUCTSEGMENT", kNone},
    {"DuctFitting", "IFCDUCTFITTING", kNone},
    {"Pipe", "IFCPIPESEGMENT", kNone},
    {"PipeFitting", "IFCPIPEFITTING", kNone},
    {"Conduit", "IFCCABLECARRIERSEGMENT", kNone},
    {"ConduitFitting", "IFCCABLECARRIERFITTING", kNone},
    {"Gutter", "IFCFLOWSEGMENT", kNone},
    {"Mass", "IFCBUILDINGELEMENTPROXY", kNone},
    {"GenericModel", "IFCBUILDINGELEMENTPROXY", kNone},
    {"DuctTerminal", "IFCAIRTERMINAL", kNone},
    {"FoodServiceEquipment", "IFCELECTRICAPPLIANCE", kNone},
    {"Planting", "IFCBUILDINGELEMENTPROXY", kNone},
    {"Parking", "IFCBUILDINGELEMENTPROXY", kNone},
    {"Entourage", "IFCBUILDINGELEMENTPROXY", kNone},
    {"Hardscape", "IFCBUILDINGELEMENTPROXY", kNone},
    {"VerticalCirculation", "IFCTRANSPORTELEMENT", kNone},
    {"SlabEdge", "IFCBUILDINGELEMENTPROXY", kNone},
    {"StairsRun", "IFCSTAIRFLIGHT", kNone},
    {"StairsLanding", "IFCSLAB", "LANDING"},
    {"StairsStringer", "IFCMEMBER", "STRINGER"},
}};

// The category field holds the user's export value here, not a Revit category. Two values may
// share an entity: IfcSpace and IfcSpaceType both give IFCSPACE, but just IfcSpaceType is tied to
// a category by the table below.
constexpr std::array<CategoryEntry, 17> kExportAsOverrides{{
    {"IfcShadingDevice", "IFCSHADINGDEVICE", "NOTDEFINED"},
    {"IfcSlab", "IFCSLAB", "FLOOR"},
    {"IfcCovering", "IFCCOVERING", "NOTDEFINED"},
    {"IfcWasteTerminal", "IFCWASTETERMINAL", "NOTDEFINED"},
    {"IfcElectricAppliance", "IFCELECTRICAPPLIANCE", "NOTDEFINED"},
    {"IfcFireSuppressionTerminal", "IFCFIRESUPPRESSIONTERMINAL", "NOTDEFINED"},
    {"IfcSanitaryTerminal", "IFCSANITARYTERMINAL", "NOTDEFINED"},
    {"IfcAirTerminal", "IFCAIRTERMINAL", "NOTDEFINED"},
    {"IfcStair", "IFCSTAIR", "NOTDEFINED"},
    {"IfcDoor", "IFCDOOR", "DOOR"},
    {"IfcSpace", "IFCSPACE", "NOTDEFINED"},
    {"IfcSpaceType", "IFCSPACE", "NOTDEFINED"},
    {"IfcFurniture", "IFCFURNITURE", "NOTDEFINED"},
    {"IfcSolarDevice", "IFCSOLARDEVICE", "NOTDEFINED"},
    {"IfcTransportElement", "IFCTRANSPORTELEMENT", "NOTDEFINED"},
    {"IfcGeographicElement", "IFCGEOGRAPHICELEMENT", kNone},
    {"IfcPipeSegment", "IFCPIPESEGMENT", kNone},
}};

// Ties an export value to the categories it may be used on. A value without a row of this kind is
// not limited by category here.
struct Restriction {
    std::string_view value;
    // An initializer_list does not own its elements. The array behind it lives as long as the
    // table because the list is braced in place; a list copied from a local one would dangle.
    L categories;
};
// Keep one row per value, because the lookup stops at the first row that matches it. Further
// categories belong in that row's list.
const std::array<Restriction, 6> kOverrideCategories{{
    {"IfcSpaceType", {"GenericModel"}},
    {"IfcFurniture", {"GenericModel"}},
    {"IfcSolarDevice", {"Roof"}},
    {"IfcTransportElement", {"SpecialtyEquipment"}},
    {"IfcGeographicElement", {"Floor", "Furniture", "Planting", "SpecialtyEquipment"}},
    {"IfcPipeSegment", {"Gutter"}},
}};

// Pairs one entity with its accepted values. The class must be written in upper case, since
// predefined_in compares it exactly.
struct ValueList {
    std::string_view ifc_class;
    L values;
};
// The IFC4 enumerations of the classes whose predefined type a user may set.
const std::array<ValueList, 17> kPredefinedTypes{{
    {"IFCSLAB", {"FLOOR", "ROOF", "LANDING", "BASESLAB", "USERDEFINED", "NOTDEFINED"}},
    {"IFCCOVERING", {"CEILING", "FLOORING", "CLADDING", "ROOFING", "MOLDING", "SKIRTINGBOARD", "INSULATION", "MEMBRANE",
                     "SLEEVING", "WRAPPING", "USERDEFINED", "NOTDEFINED"}},
    {"IFCSHADINGDEVICE", {"JALOUSIE", "SHUTTER", "AWNING", "USERDEFINED", "NOTDEFINED"}},
    {"IFCROOF", {"FLAT_ROOF", "SHED_ROOF", "GABLE_ROOF", "HIP_ROOF", "HIPPED_GABLE_ROOF", "GAMBREL_ROOF", "MANSARD_ROOF",
                 "BARREL_ROOF", "RAINBOW_ROOF", "BUTTERFLY_ROOF", "PAVILION_ROOF", "DOME_ROOF", "FREEFORM", "USERDEFINED",
                 "NOTDEFINED"}},
    {"IFCWASTETERMINAL", {"FLOORTRAP", "FLOORWASTE", "GULLYSUMP", "GULLYTRAP", "ROOFDRAIN", "WASTEDISPOSALUNIT",
                          "WASTETRAP", "USERDEFINED", "NOTDEFINED"}},
    {"IFCELECTRICAPPLIANCE", {"DISHWASHER", "ELECTRICCOOKER", "FREESTANDINGELECTRICHEATER", "FREESTANDINGFAN",
                              "FREESTANDINGWATERHEATER", "FREESTANDINGWATERCOOLER", "FREEZER", "FRIDGE_FREEZER",
                              "HANDDRYER", "KITCHENMACHINE", "MICROWAVE", "PHOTOCOPIER", "REFRIGERATOR", "TUMBLEDRYER",
                              "VENDINGMACHINE", "WASHINGMACHINE", "USERDEFINED", "NOTDEFINED"}},
    {"IFCFIRESUPPRESSIONTERMINAL",
     {"BREECHINGINLET", "FIREHYDRANT", "HOSEREEL", "SPRINKLER", "SPRINKLERDEFLECTOR", "USERDEFINED", "NOTDEFINED"}},
    {"IFCSANITARYTERMINAL", {"BATH", "BIDET", "CISTERN", "SHOWER", "SINK", "SANITARYFOUNTAIN", "TOILETPAN", "URINAL",
                             "WASHHANDBASIN", "WCSEAT", "USERDEFINED", "NOTDEFINED"}},
    {"IFCAIRTERMINAL", {"DIFFUSER", "GRILLE", "LOUVRE", "REGISTER", "USERDEFINED", "NOTDEFINED"}},
    {"IFCWALL", {"MOVABLE", "PARAPET", "PARTITIONING", "PLUMBINGWALL", "SHEAR", "SOLIDWALL", "STANDARD", "POLYGONAL",
                 "ELEMENTEDWALL", "USERDEFINED", "NOTDEFINED"}},
    {"IFCRAMP", {"STRAIGHT_RUN_RAMP", "TWO_STRAIGHT_RUN_RAMP", "QUARTER_TURN_RAMP", "TWO_QUARTER_TURN_RAMP",
                 "HALF_TURN_RAMP", "SPIRAL_RAMP", "USERDEFINED", "NOTDEFINED"}},
    {"IFCLIGHTFIXTURE", {"POINTSOURCE", "DIRECTIONSOURCE", "SECURITYLIGHTING", "USERDEFINED", "NOTDEFINED"}},
    {"IFCPIPESEGMENT", {"CULVERT", "FLEXIBLESEGMENT", "RIGIDSEGMENT", "GUTTER", "SPOOL", "USERDEFINED", "NOTDEFINED"}},
    {"IFCFURNITURE", {"CHAIR", "TABLE", "DESK", "BED", "FILECABINET", "SHELF", "SOFA", "USERDEFINED", "NOTDEFINED"}},
    {"IFCRAILING", {"HANDRAIL", "GUARDRAIL", "BALUSTRADE", "USERDEFINED", "NOTDEFINED"}},
    {"IFCDOOR", {"DOOR", "GATE", "TRAPDOOR", "USERDEFINED", "NOTDEFINED"}},
    {"IFCBUILDINGELEMENTPROXY",
     {"COMPLEX", "ELEMENT", "PARTIAL", "PROVISIONFORVOID", "PROVISIONFORSPACE", "USERDEFINED", "NOTDEFINED"}},
}};

// Kept apart from kPredefinedTypes so that these classes are answered by
// override_predefined_type_for alone: SOLARPANEL for IFCSOLARDEVICE is found there, while
// predefined_type_for returns nothing for it.
const std::array<ValueList, 3> kOverridePredefinedTypes{{
    {"IFCSOLARDEVICE", {"SOLARCOLLECTOR", "SOLARPANEL", "USERDEFINED", "NOTDEFINED"}},
    {"IFCTRANSPORTELEMENT",
     {"ELEVATOR", "ESCALATOR", "MOVINGWALKWAY", "CRANEWAY", "LIFTINGGEAR", "USERDEFINED", "NOTDEFINED"}},
    {"IFCGEOGRAPHICELEMENT", {"TERRAIN", "USERDEFINED", "NOTDEFINED"}},
}};

// IFCSPACE is in neither of the tables above, so its values are reached through
// space_predefined_type_for and not by class name.
const L kSpaceTypes{"SPACE", "PARKING", "GFA", "INTERNAL", "EXTERNAL", "USERDEFINED", "NOTDEFINED"};

// Returns the candidate from the list, not the caller's text. The result therefore has the table's
// spelling, so "roofdrain" becomes "ROOFDRAIN", and it stays valid after the caller's string is
// gone.
std::optional<std::string_view> match_in(L values, std::string_view value) {
    const std::string_view v = trim(value);
    for (const std::string_view candidate : values)
        if (equals_ignore_ascii_case(candidate, v)) return candidate;
    return std::nullopt;
}

// The first list for the class decides. A class without a list and a value missing from its list
// both give an empty result, so the caller can't tell the two apart.
template <std::size_t N>
std::optional<std::string_view> predefined_in(const std::array<ValueList, N>& lists, std::string_view ifc_class,
                                              std::string_view value) {
    for (const auto& list : lists)
        if (list.ifc_class == ifc_class) return match_in(list.values, value);
    return std::nullopt;
}

// Expects text that is already trimmed. The pointer leads into a constant table with static
// lifetime, so it may be kept; null means that the value is no known override.
const CategoryEntry* override_row(std::string_view trimmed) {
    for (const auto& row : kExportAsOverrides)
        if (equals_ignore_ascii_case(row.category, trimmed)) return &row;
    return nullptr;
}

// Pairs where the user's value has no effect and the element keeps its ordinary mapping. The value
// is compared without regard to case, the category exactly.
bool ignored_pair(std::string_view trimmed, std::string_view category) {
    return (equals_ignore_ascii_case(trimmed, "IfcCovering") && category == "Gutter") ||
           (equals_ignore_ascii_case(trimmed, "IfcSlab") && category == "Ceiling");
}

}  // namespace

// Does no trimming or case folding: "Door" finds a row and "door" does not. The row is returned as
// a copy.
std::optional<CategoryEntry> category_row(std::string_view category) {
    for (const auto& row : kCategories)
        if (row.category == category) return row;
    return std::nullopt;
}

// The special cases have to run before the table, which has plain rows for both categories and
// would otherwise answer first. An empty optional never equals a value, so a record without class
// or usage falls through to the table.
std::optional<CategoryEntry> lookup_for_record(std::string_view category, std::optional<std::string_view> revit_class,
                                               std::optional<std::uint64_t> structural_usage) {
    // Gives IFCMEMBER without a predefined type in place of the table's IFCBEAM with BEAM.
    if (category == "StructuralFraming" && structural_usage == 8u) return kHorizontalBracingMember;
    // A foundation whose class is Floor becomes IFCSLAB with BASESLAB; other foundations get
    // IFCFOOTING from the table.
    if (category == "StructuralFoundation" && revit_class == "Floor") return kFoundationSlab;
    return category_row(category);
}

// An empty result means that no override applies, whether the value is unknown, is ignored for
// this category or is not allowed on it.
std::optional<CategoryEntry> lookup_export_override_for(std::string_view value, std::string_view category) {
    const std::string_view trimmed = trim(value);
    const CategoryEntry* row = override_row(trimmed);
    if (!row || ignored_pair(trimmed, category)) return std::nullopt;
    // IfcPipeSegment on Gutter passes this loop and yields IFCPIPESEGMENT, whereas on Pipe it
    // reaches the empty return. IfcDoor has no restriction row, so it leaves the loop and is
    // accepted for any category.
    for (const auto& r : kOverrideCategories) {
        if (!equals_ignore_ascii_case(r.value, trimmed)) continue;
        for (const std::string_view c : r.categories)
            if (c == category) return *row;
        return std::nullopt;
    }
    return *row;
}

// Separates one cause of an empty override from the others: true for an ignored pair, false for an
// unknown value or one refused by the category restriction.
bool export_value_ignored(std::string_view value, std::string_view category) {
    const std::string_view trimmed = trim(value);
    return override_row(trimmed) != nullptr && ignored_pair(trimmed, category);
}

// The class must come in upper case, as the category rows hold it; the value may have any ASCII
// case.
std::optional<std::string_view> predefined_type_for(std::string_view ifc_class, std::string_view value) {
    return predefined_in(kPredefinedTypes, ifc_class, value);
}

std::optional<std::string_view> override_predefined_type_for(std::string_view ifc_class, std::string_view value) {
    return predefined_in(kOverridePredefinedTypes, ifc_class, value);
}

// Follows the same matching as the other value lists, so "gfa" gives "GFA" and unlisted text gives
// nothing.
std::optional<std::string_view> space_predefined_type_for(std::string_view value) { return match_in(kSpaceTypes, value); }

}  // namespace rvt::ifc::category_map
