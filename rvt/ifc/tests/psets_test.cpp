// The standard property set table, the assembly of element property sets
// (Reference, IsExternal, LoadBearing), the base quantities of walls,
// columns, beams, slabs, ceilings, doors, windows, stair flights and
// railings with the stair and railing sets, the span and quantities of
// mullions, and leaving the quantities out again.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/ifc/export_passes.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/ifc/mapping/type_records.hpp"
#include "rvt/ifc/psets/element_assembly.hpp"
#include "rvt/ifc/psets/element_sets.hpp"
#include "rvt/ifc/psets/member_quantities.hpp"
#include "rvt/ifc/psets/quantities.hpp"
#include "rvt/ifc/psets/standard_property_sets.hpp"
#include "rvt/research/partition_schema_mvp/curtain_walls.hpp"

namespace ec = rvt::ifc::export_content;
namespace sps = rvt::ifc::standard_property_sets;
using rvt::DecodedElement;
using rvt::InstanceField;
using namespace rvt::ifc::entities;
using Kind = PropertyValue::Kind;

namespace {

using Field = std::pair<std::string, InstanceField>;
// A NaN never compares equal, even to itself, so the cases that feed one in expect the property to
// be absent instead of comparing its value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Together with kNaN this drives the cases in which a stored measure is not finite and has to be
// dropped while its finite neighbours stay.
constexpr double kInf = std::numeric_limits<double>::infinity();
// The field helpers return a name and value pair, so a test case reads as a literal list of stored
// fields. Measures are stored as 8-byte floating values.
Field num(std::string n, double v) { return {std::move(n), InstanceField::floating(v, 8)}; }
Field txt(std::string n, std::string v) { return {std::move(n), InstanceField::text_value(std::move(v))}; }
Field flag(std::string n, bool v) { return {std::move(n), InstanceField::boolean(v)}; }
// The value passes through an unsigned 64-bit cast, which wraps modulo 2^64: the -1 of a mullion
// case is handed over as 18446744073709551615 with a width of 8 bytes and must come back as -1 for
// that case to hold.
Field integer(std::string n, std::int64_t v) {
    return {std::move(n), InstanceField::integer(static_cast<std::uint64_t>(v), 8, true)};
}
// Builds a layer list in the nested form the quantity code reads: one inner list per layer,
// holding the width first, then an integer and a second float that stay zero here. The order
// inside the inner list matters, since the fields have no names.
Field bands(std::string n, std::vector<double> widths) {
    std::vector<InstanceField> items;
    for (double w : widths)
        items.push_back(InstanceField::list_of(
            {InstanceField::floating(w, 8), InstanceField::integer(0, 4, false), InstanceField::floating(0, 8)}));
    return {std::move(n), InstanceField::list_of(std::move(items))};
}

// The fields are kept in the order given and repeated names are not merged. The mullion cases
// depend on that, because they store the same field twice to show which entry counts.
DecodedElement element(std::string cls, std::vector<Field> fields) {
    DecodedElement e;
    e.class_name = std::move(cls);
    // The id is fixed; no expectation in these tests reads it.
    e.id = 7;
    e.fields = std::move(fields);
    return e;
}

// Returns the first set of that name, or null when there is none. The pointer refers into the
// list, so it must be used before the list is changed again.
const PropertySet* find_set(const ec::SetList& sets, std::string_view name) {
    for (const auto& s : sets)
        if (s.name == name) return &s;
    return nullptr;
}

// "Name=value" for each property, measures as numbers, booleans as T/F.
std::vector<std::string> shown(const PropertySet* set) {
    // The entries follow the stored order of the properties, so comparing against a literal list
    // also checks the order in which the passes added them.
    std::vector<std::string> out;
    // A missing set shows as an empty list, the same as a set without properties. An expected {}
    // therefore cannot tell the two apart; tests that care also check the size of the set list.
    if (!set) return out;
    for (const auto& p : set->properties) {
        const auto& v = p.value;
        std::string s;
        // The kind decides which member of the value is read. Kinds not named in this chain, such
        // as lengths, areas, volumes and angles, fall through to the real number.
        if (v.kind == Kind::Boolean) s = v.flag ? "T" : "F";
        else if (v.kind == Kind::Text || v.kind == Kind::Label || v.kind == Kind::Identifier) s = v.text;
        else if (v.kind == Kind::Integer || v.kind == Kind::Count) s = std::to_string(v.integer);
        else {
            char buf[32];
            // Six significant digits absorb rounding noise: a side of sqrt(200) squared still
            // prints as 200, and pi prints as 3.14159. The sign of a negative zero would survive
            // as "-0", which the beam roll case relies on.
            std::snprintf(buf, sizeof buf, "%.6g", v.real);
            s = buf;
        }
        out.push_back(p.name + "=" + s);
    }
    return out;
}
using Strings = std::vector<std::string>;

ProfileDef polygon(std::vector<Point2> pts) { return ProfileDef{ProfileDef::Polygon{std::move(pts)}}; }
// The corners run counterclockwise from the origin and the first is not repeated at the end, so
// the closing edge is implied.
ProfileDef square(double side) { return polygon({{0, 0}, {side, 0}, {side, side}, {0, side}}); }
// The same kind of outline as square, but as an indexed curve. Its closing edge is explicit: the
// last segment runs from point 3 back to point 0.
IndexedCurve square_curve(double x0, double y0, double x1, double y1) {
    return IndexedCurve{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}},
                        {CurveSegment::line(0, 1), CurveSegment::line(1, 2), CurveSegment::line(2, 3), CurveSegment::line(3, 0)}};
}

// Checks lookup by name, the applicability of a set to a class and predefined type, and the kind
// given to a property, on a few hand-picked rows.
TEST(StandardPropertySets, TableLookupsAndApplicability) {
    const auto all = sps::all_sets();
    ASSERT_EQ(all.size(), 278u);
    // Comparing addresses shows that the lookup returns the table's own row and not a copy. The
    // first and last rows are used because a search by halving goes wrong most easily at its ends.
    EXPECT_EQ(sps::standard_set("Pset_ZoneCommon"), &all.back());
    EXPECT_EQ(sps::standard_set("Pset_ActionRequest"), &all.front());
    // Names match exactly: another case or a trailing blank finds nothing, and the answer is then
    // a null pointer.
    EXPECT_EQ(sps::standard_set("pset_wallcommon"), nullptr);
    EXPECT_EQ(sps::standard_set("Pset_WallCommon "), nullptr);

    struct Case {
        const char* set;
        const char* cls;
        std::optional<std::string_view> type;
        bool applies;
    };
    // A set listed for a class also applies to its subtypes: IFCWALLSTANDARDCASE is reached
    // through IFCWALL, and IFCDOOR through IFCELEMENT, while IFCSPACE is no IFCELEMENT. A type
    // given for a row that names none is ignored, but a row that names one needs exactly that
    // type, so CEILING fails against FLOORING and against no type. Class names are compared in
    // upper case only.
    const Case cases[] = {
        {"Pset_WallCommon", "IFCWALL", std::nullopt, true},
        {"Pset_WallCommon", "IFCWALLSTANDARDCASE", "STANDARD", true},
        {"Pset_WallCommon", "IFCSLAB", std::nullopt, false},
        {"Pset_CoveringCeiling", "IFCCOVERING", "CEILING", true},
        {"Pset_CoveringCeiling", "IFCCOVERING", "FLOORING", false},
        {"Pset_CoveringCeiling", "IFCCOVERING", std::nullopt, false},
        {"Pset_ManufacturerTypeInformation", "IFCDOOR", std::nullopt, true},
        {"Pset_ManufacturerTypeInformation", "IFCFURNITURE", std::nullopt, true},
        {"Pset_ManufacturerTypeInformation", "IFCSPACE", std::nullopt, false},
        {"Pset_ManufacturerTypeInformation", "IfcDoor", std::nullopt, false},
        {"Pset_SanitaryTerminalTypeBath", "IFCSANITARYTERMINAL", "BATH", true},
        {"Pset_SanitaryTerminalTypeBath", "IFCSANITARYTERMINAL", std::nullopt, false},
    };
    // The result of the lookup is used without a null check, so each set named in the cases has to
    // exist in the table.
    for (const auto& c : cases)
        EXPECT_EQ(sps::standard_set(c.set)->applies_to(c.cls, c.type), c.applies) << c.set << " " << c.cls;

    const auto* wall = sps::standard_set("Pset_WallCommon");
    EXPECT_EQ(wall->property_kind("Reference"), sps::StandardPropertyKind::Identifier);
    EXPECT_EQ(wall->property_kind("ThermalTransmittance"), sps::StandardPropertyKind::ThermalTransmittance);
    // Status is listed in the row without a kind, so it gives no kind, the same answer as for a
    // name the row lacks.
    EXPECT_EQ(wall->property_kind("Status"), std::nullopt);
    EXPECT_EQ(sps::standard_set("Pset_StairFlightCommon")->property_kind("NosingLength"), sps::StandardPropertyKind::Length);
    // The kind belongs to the row and not to the property name: Reference is an Identifier in
    // Pset_WallCommon but a Label here.
    EXPECT_EQ(sps::standard_set("Pset_ReinforcementBarPitchOfWall")->property_kind("Reference"),
              sps::StandardPropertyKind::Label);
}

// A row written out as three texts: the applicable classes ("CLASS" or
// "CLASS/TYPE", comma-separated), the typed properties ("Name:Kind") and the
// other names.
struct RowText {
    std::string applicable, typed, other;
    // Member by member equality lets EXPECT_EQ compare a whole row at once, so an added, dropped
    // or reordered entry fails.
    bool operator==(const RowText&) const = default;
};
// With this operator a failed comparison prints the three texts readably; without it GoogleTest
// would fall back to its own rendering of the struct.
std::ostream& operator<<(std::ostream& os, const RowText& r) {
    return os << "[" << r.applicable << "] [" << r.typed << "] [" << r.other << "]";
}
// Turns a table row into text by walking its classes, typed properties and remaining names in
// table order. Nothing is sorted on the way, so the expected texts must follow the order of the
// row.
RowText row_text(const sps::StandardPropertySet& set) {
    // Indexed by the numeric value of StandardPropertyKind, so the names must stand in the order
    // of its enumerators and there must be one for each kind that occurs in the table.
    static constexpr const char* kinds[] = {"Boolean", "Identifier", "Label", "Text", "Count",
                                            "Integer", "Length", "PositiveLength", "ThermalTransmittance"};
    RowText r;
    // Puts the separator in front of every word but the first, so no text ends in a stray blank or
    // comma and an empty walk leaves an empty string.
    const auto add = [](std::string& to, std::string_view word, std::string_view separator) {
        if (!to.empty()) to += separator;
        to += word;
    };
    set.for_each_applicable([&](const sps::Applicable& a) {
        add(r.applicable, a.ifc_class, ",");
        // The type joins the class just added, after a slash and without a separator, as in
        // "IFCFOOTING/PAD" for a class with a type.
        if (a.predefined_type) r.applicable += "/" + std::string(*a.predefined_type);
    });
    set.for_each_property([&](const sps::TypedProperty& p) {
        add(r.typed, p.name, " ");
        // The kind is appended straight to the name, so one property stays one blank-separated
        // word, for example "Reference:Identifier".
        r.typed += ":" + std::string(kinds[static_cast<std::size_t>(p.kind)]);
    });
    set.for_each_other([&](std::string_view n) { add(r.other, n, " "); });
    return r;
}

// Pins whole rows, so a change to the table that alters a class, a kind, the order or an untyped
// name shows up here with both versions printed.
TEST(StandardPropertySets, TheRowsTheExportReliesOnHoldExactlyTheirDefinitions) {
    struct Row {
        const char* set;
        RowText text;
    };
    // The beam and member rows share these typed properties in this order, so the text is written
    // once and used for both.
    const char* beam_typed = "Reference:Identifier Span:PositiveLength IsExternal:Boolean "
                             "ThermalTransmittance:ThermalTransmittance LoadBearing:Boolean FireRating:Label";
    const Row rows[] = {
        {"Pset_WallCommon",
         {"IFCWALL",
          "Reference:Identifier AcousticRating:Label FireRating:Label Combustible:Boolean SurfaceSpreadOfFlame:Label "
          "ThermalTransmittance:ThermalTransmittance IsExternal:Boolean LoadBearing:Boolean ExtendToStructure:Boolean "
          "Compartmentation:Boolean",
          "Status"}},
        {"Pset_SpaceCommon",
         {"IFCSPACE", "Reference:Identifier IsExternal:Boolean PubliclyAccessible:Boolean HandicapAccessible:Boolean",
          "GrossPlannedArea NetPlannedArea"}},
        {"Pset_StairCommon",
         {"IFCSTAIR",
          "Reference:Identifier NumberOfRiser:Count NumberOfTreads:Count RiserHeight:PositiveLength "
          "TreadLength:PositiveLength NosingLength:Length WalkingLineOffset:PositiveLength "
          "TreadLengthAtOffset:PositiveLength TreadLengthAtInnerSide:PositiveLength WaistThickness:PositiveLength "
          "RequiredHeadroom:PositiveLength HandicapAccessible:Boolean HasNonSkidSurface:Boolean IsExternal:Boolean "
          "ThermalTransmittance:ThermalTransmittance LoadBearing:Boolean FireRating:Label FireExit:Boolean",
          "Status"}},
        {"Pset_StairFlightCommon",
         {"IFCSTAIRFLIGHT",
          "Reference:Identifier NumberOfRiser:Count NumberOfTreads:Count RiserHeight:PositiveLength "
          "TreadLength:PositiveLength NosingLength:Length WalkingLineOffset:PositiveLength "
          "TreadLengthAtOffset:PositiveLength TreadLengthAtInnerSide:PositiveLength Headroom:PositiveLength "
          "WaistThickness:PositiveLength",
          "Status"}},
        {"Pset_BeamCommon", {"IFCBEAM", beam_typed, "Status Slope Roll"}},
        {"Pset_MemberCommon", {"IFCMEMBER", beam_typed, "Status Slope Roll"}},
        {"Pset_ManufacturerTypeInformation",
         {"IFCELEMENT",
          "GlobalTradeItemNumber:Identifier ArticleNumber:Identifier ModelReference:Label ModelLabel:Label "
          "Manufacturer:Label ProductionYear:Label",
          "AssemblyPlace"}},
        {"Pset_EnvironmentalImpactIndicators",
         {"IFCELEMENT", "Reference:Identifier FunctionalUnitReference:Label Unit:Text",
          "LifeCyclePhase ExpectedServiceLife TotalPrimaryEnergyConsumptionPerUnit WaterConsumptionPerUnit "
          "HazardousWastePerUnit NonHazardousWastePerUnit ClimateChangePerUnit AtmosphericAcidificationPerUnit "
          "RenewableEnergyConsumptionPerUnit NonRenewableEnergyConsumptionPerUnit ResourceDepletionPerUnit "
          "InertWastePerUnit RadioactiveWastePerUnit StratosphericOzoneLayerDestructionPerUnit "
          "PhotochemicalOzoneFormationPerUnit EutrophicationPerUnit"}},
        {"Pset_ReinforcementBarPitchOfBeam",
         {"IFCBEAM", "Description:Text Reference:Label StirrupBarPitch:PositiveLength SpacingBarPitch:PositiveLength",
          ""}},
        {"Pset_SanitaryTerminalTypeBath",
         {"IFCSANITARYTERMINAL/BATH", "DrainSize:PositiveLength HasGrabHandles:Boolean", "BathType"}},
        {"Pset_AnnotationContourLine", {"IFCANNOTATION/ContourLine", "ContourValue:Length", ""}},
        {"Pset_AirSideSystemInformation",
         {"IFCSPACE,IFCSPATIALZONE,IFCZONE", "Name:Label Description:Label",
          "AirSideSystemType AirSideSystemDistributionType TotalAirflow EnergyGainTotal AirflowSensible "
          "EnergyGainSensible EnergyLoss LightingDiversity InfiltrationDiversitySummer InfiltrationDiversityWinter "
          "ApplianceDiversity LoadSafetyFactor HeatingTemperatureDelta CoolingTemperatureDelta Ventilation FanPower"}},
        // The stair, ramp, roof and furniture sets type the properties the
        // definitions leave without a data type.
        {"Pset_RoofCommon",
         {"IFCROOF",
          "Reference:Identifier AcousticRating:Label IsExternal:Boolean ThermalTransmittance:ThermalTransmittance "
          "LoadBearing:Boolean FireRating:Label",
          "Status"}},
        {"Pset_FurnitureTypeCommon",
         {"IFCFURNITURE",
          "Reference:Identifier Style:Label NominalHeight:PositiveLength NominalLength:PositiveLength "
          "NominalDepth:PositiveLength MainColor:Label IsBuiltIn:Boolean",
          "Status"}},
        // Rows as their definitions give them: measures of other kinds and
        // enumerations by name, integers apart from counts, a predefined
        // type with blanks.
        {"Pset_DistributionSystemTypeVentilation",
         {"IFCDISTRIBUTIONSYSTEM/VENTILATION", "DesignName:Label MinimumHeight:PositiveLength MinimumWidth:PositiveLength",
          "DuctSizingMethod PressureClass LeakageClass FrictionLoss ScrapFactor DuctSealant MaximumVelocity AspectRatio"}},
        {"Pset_CooledBeamTypeCommon",
         {"IFCCOOLEDBEAM",
          "Reference:Identifier IsFreeHanging:Boolean FinishColor:Label CoilLength:PositiveLength CoilWidth:PositiveLength",
          "Status PipeConnection WaterFlowControlSystemType WaterPressureRange NominalCoolingCapacity "
          "NominalSurroundingTemperatureCooling NominalSurroundingHumidityCooling NominalSupplyWaterTemperatureCooling "
          "NominalReturnWaterTemperatureCooling NominalWaterFlowCooling NominalHeatingCapacity "
          "NominalSurroundingTemperatureHeating NominalSupplyWaterTemperatureHeating "
          "NominalReturnWaterTemperatureHeating NominalWaterFlowHeating IntegratedLightingType"}},
        {"Pset_CooledBeamTypeActive",
         {"IFCCOOLEDBEAM/ACTIVE", "ConnectionSize:Length", "AirFlowConfiguration AirflowRateRange SupplyAirConnectionType"}},
        {"Pset_ReinforcementBarCountOfIndependentFooting",
         {"IFCFOOTING",
          "Description:Text Reference:Label XDirectionLowerBarCount:Integer YDirectionLowerBarCount:Integer "
          "XDirectionUpperBarCount:Integer YDirectionUpperBarCount:Integer",
          ""}},
        {"Pset_DiscreteAccessoryCornerFixingPlate",
         {"IFCDISCRETEACCESSORY/Corner fixing plate",
          "CornerFixingPlateLength:PositiveLength CornerFixingPlateThickness:PositiveLength "
          "CornerFixingPlateFlangeWidthInPlaneZ:PositiveLength CornerFixingPlateFlangeWidthInPlaneX:PositiveLength",
          ""}},
    };
    for (const auto& row : rows) {
        const auto* set = sps::standard_set(row.set);
        // The assertion ends the test before the null pointer could be dereferenced, and names the
        // set that is absent.
        ASSERT_NE(set, nullptr) << row.set;
        EXPECT_EQ(row_text(*set), row.text) << row.set;
    }

    // These sets share the Label kind of their beam and wall counterparts. Only the kind of
    // Reference is checked for them here, not the full row.
    for (const char* set : {"Pset_ReinforcementBarPitchOfColumn", "Pset_ReinforcementBarPitchOfSlab"})
        EXPECT_EQ(sps::standard_set(set)->property_kind("Reference"), sps::StandardPropertyKind::Label) << set;
    // For the three remaining reinforcement pitch sets only the class text is compared. It has to
    // equal the single class, so a further class or a predefined type in the row would fail.
    for (const auto& [set, cls] : {std::pair{"Pset_ReinforcementBarPitchOfColumn", "IFCCOLUMN"},
                                   std::pair{"Pset_ReinforcementBarPitchOfSlab", "IFCSLAB"},
                                   std::pair{"Pset_ReinforcementBarPitchOfWall", "IFCWALL"}})
        EXPECT_EQ(row_text(*sps::standard_set(set)).applicable, cls) << set;
}

// Builds the expected answers from the row's own walks and then asks property_kind for each name,
// which ties the lookup to the walks for the whole table instead of a few samples.
TEST(StandardPropertySets, PropertyKindIsTheFirstTypedTokenOfThatName) {
    // Every row, every name among its tokens, and names it lacks; a row
    // copied out of the table answers the same.
    for (const auto& row : sps::all_sets()) {
        // Pairs of a name and the kind expected for it; no value means that the lookup must find
        // no kind.
        std::vector<std::pair<std::string_view, std::optional<sps::StandardPropertyKind>>> asked;
        row.for_each_property([&](const sps::TypedProperty& p) {
            // Only the first occurrence of a name is recorded. If a name were typed twice in a
            // row, the lookup would have to answer with the first kind.
            const bool seen = std::any_of(asked.begin(), asked.end(), [&](const auto& a) { return a.first == p.name; });
            if (!seen) asked.emplace_back(p.name, p.kind);
        });
        row.for_each_other([&](std::string_view name) {
            // An untyped name is expected to give no kind only if it was not typed before, so a
            // typed entry takes precedence over a listing by name.
            if (std::none_of(asked.begin(), asked.end(), [&](const auto& a) { return a.first == name; }))
                asked.emplace_back(name, std::nullopt);
        });
        // Names no row is expected to type. The lower-case "reference" would be found by a lookup
        // that ignored case, and "Pset_" by one that strayed into the set names.
        for (const auto name : {"", "Pset_", "reference", "Zz"}) asked.emplace_back(name, std::nullopt);
        // The copy lives at another address, so a lookup that worked from the row's position in
        // the table would answer differently for it.
        const sps::StandardPropertySet copy = row;
        for (const auto& [name, kind] : asked) {
            EXPECT_EQ(row.property_kind(name), kind) << row.name << " " << name;
            EXPECT_EQ(copy.property_kind(name), kind) << row.name << " " << name;
        }
    }
}

// Checks the invariants of both tables over all their entries, then pins their totals, so an
// accidental loss or addition is noticed even where no row is compared in full.
TEST(StandardPropertySets, TableHoldsEverySetAndTheWholeHierarchy) {
    const auto sets = sps::all_sets();
    const auto pairs = sps::ifc4_supertypes();
    // The counts are asserted first, so a table of the wrong size stops the test before the loops
    // report many follow-on failures.
    ASSERT_EQ(sets.size(), 278u);
    ASSERT_EQ(pairs.size(), 717u);
    // Both tables are searched by halving: sorted, no repeats.
    for (std::size_t i = 1; i < sets.size(); ++i) EXPECT_LT(sets[i - 1].name, sets[i].name);
    // Strictly less covers both rules at once: a pair out of order fails and so does a repeated
    // key, which would make the result of the search ambiguous.
    for (std::size_t i = 1; i < pairs.size(); ++i) EXPECT_LT(pairs[i - 1].first, pairs[i].first);

    // Every supertype chain ends at a root within the depth of the schema.
    std::set<std::string_view> entities;
    // Collects the entities that have a supertype of their own. Roots appear in the pairs only as
    // a supertype and are gathered separately below.
    for (const auto& [entity, super] : pairs) entities.insert(entity);
    std::set<std::string_view> roots;
    for (const auto& [entity, super] : pairs) {
        std::optional<std::string_view> c = entity;
        int depth = 0;
        // Climbs one supertype per step and stops at the class that has none. The limit of 16
        // keeps a circular chain from looping forever; such a chain reaches the limit and fails
        // the check after the loop.
        for (; c && sps::supertype_of(*c) && depth < 16; ++depth) c = sps::supertype_of(*c);
        EXPECT_LT(depth, 16) << entity;
        if (c) roots.insert(*c);
    }
    EXPECT_TRUE(roots.contains("IFCROOT"));
    // The hierarchy has more than one root: profile definitions do not descend from IFCROOT, so
    // both ends must be present.
    EXPECT_TRUE(roots.contains("IFCPROFILEDEF"));
    // A root has no entry as an entity, since an entry would give it a supertype. This is why the
    // class check further down accepts either an entity or a root.
    EXPECT_FALSE(entities.contains("IFCROOT"));

    std::set<std::string_view> multi_class, on_element;
    std::size_t with_type = 0, typed_properties = 0, other_properties = 0;
    for (const auto& set : sets) {
        std::size_t classes = 0;
        bool typed_row = false;
        set.for_each_applicable([&](const sps::Applicable& a) {
            ++classes;
            // The flag is accumulated over the row's classes, so a row with several typed classes
            // still counts once in the total of rows with a type.
            typed_row = typed_row || a.predefined_type.has_value();
            // Applicable classes are IFC4 entity names.
            EXPECT_TRUE(entities.contains(a.ifc_class) || roots.contains(a.ifc_class)) << set.name << " " << a.ifc_class;
            // Gathers the sets listed for IFCELEMENT itself. Through inheritance these reach every
            // kind of element, so each addition widens what many products can carry.
            if (a.ifc_class == "IFCELEMENT") on_element.insert(set.name);
        });
        // A row without a class could never apply to anything, so at least one is required.
        EXPECT_GE(classes, 1u) << set.name;
        if (classes > 1) multi_class.insert(set.name);
        with_type += typed_row ? 1 : 0;
        // A property is either typed or listed by name, never both, never twice.
        std::set<std::string_view> names;
        set.for_each_property([&](const sps::TypedProperty& p) {
            ++typed_properties;
            // The same name set is filled by the typed walk and by the walk over the other names,
            // so a repeat within one group or across the two makes the insert fail.
            EXPECT_TRUE(names.insert(p.name).second) << set.name << " " << p.name;
        });
        set.for_each_other([&](std::string_view n) {
            ++other_properties;
            EXPECT_TRUE(names.insert(n).second) << set.name << " " << n;
        });
    }
    // Together with the totals below, this pins the shape of the table: 9 rows with several
    // classes, 113 with a predefined type, and 1008 typed plus 908 untyped properties, 1916 in
    // all. A deliberate change to the table has to update these numbers.
    EXPECT_EQ(multi_class.size(), 9u);
    EXPECT_TRUE(multi_class.contains("Pset_AirSideSystemInformation"));
    EXPECT_EQ(on_element, (std::set<std::string_view>{"Pset_Condition", "Pset_EnvironmentalImpactIndicators",
                                                       "Pset_ManufacturerOccurrence", "Pset_ManufacturerTypeInformation",
                                                       "Pset_Warranty"}));
    EXPECT_EQ(with_type, 113u);
    EXPECT_EQ(typed_properties, 1008u);
    EXPECT_EQ(other_properties, 908u);

    // The stair properties the stair builders rely on, and a row with a
    // mixed-case predefined type.
    struct Kind {
        const char* set;
        const char* property;
        sps::StandardPropertyKind kind;
    };
    using K = sps::StandardPropertyKind;
    for (const auto& k : {Kind{"Pset_StairCommon", "NumberOfRiser", K::Count}, Kind{"Pset_StairCommon", "FireExit", K::Boolean},
                          Kind{"Pset_StairFlightCommon", "Headroom", K::PositiveLength},
                          Kind{"Pset_BuildingElementProxyCommon", "Reference", K::Identifier},
                          Kind{"Pset_DoorWindowGlazingType", "ThermalTransmittanceWinter", K::ThermalTransmittance},
                          Kind{"Pset_ProfileArbitraryHollowCore", "NumberOfCores", K::Count}})
        EXPECT_EQ(sps::standard_set(k.set)->property_kind(k.property), k.kind) << k.set << " " << k.property;
    EXPECT_TRUE(sps::standard_set("Pset_AnnotationContourLine")->applies_to("IFCANNOTATION", "ContourLine"));
    // Predefined types are compared with their case, unlike a match that first folds both sides to
    // capitals.
    EXPECT_FALSE(sps::standard_set("Pset_AnnotationContourLine")->applies_to("IFCANNOTATION", "CONTOURLINE"));
    EXPECT_TRUE(sps::standard_set("Pset_DiscreteAccessoryWireLoop")->applies_to("IFCDISCRETEACCESSORY", "Wire loop"));
    // A type may contain a blank and is matched as a whole; its first word alone is not enough.
    EXPECT_FALSE(sps::standard_set("Pset_DiscreteAccessoryWireLoop")->applies_to("IFCDISCRETEACCESSORY", "Wire"));
    EXPECT_TRUE(sps::standard_set("Pset_ConcreteElementGeneral")->applies_to("IFCWALLSTANDARDCASE", std::nullopt));
    // This row covers walls, including the IFCWALLSTANDARDCASE subtype above, but does not extend
    // to doors, which shows that it is not listed for IFCELEMENT.
    EXPECT_FALSE(sps::standard_set("Pset_ConcreteElementGeneral")->applies_to("IFCDOOR", std::nullopt));
    EXPECT_TRUE(sps::standard_set("Pset_ElectricalDeviceCommon")->applies_to("IFCLIGHTFIXTURE", std::nullopt));
}

// Shows the two levels of merging: set_property merges within one set by property name, and
// add_element_set merges into the set of the same name that already hangs on the same element.
TEST(ElementSets, SetPropertyAndAttachMergeByName) {
    PropertySet set{"Pset_WallCommon", {{"IsExternal", PropertyValue::Boolean(true)}}};
    ec::set_property(set, {"LoadBearing", PropertyValue::Boolean(false)});
    // A repeated name replaces the value where it stands: IsExternal keeps its first position and
    // turns to F, while the new LoadBearing goes to the end.
    ec::set_property(set, {"IsExternal", PropertyValue::Boolean(false)});
    EXPECT_EQ(shown(&set), (Strings{"IsExternal=F", "LoadBearing=F"}));

    std::vector<IfcEntity> entities{IfcEntity{Element{}}, IfcEntity{Element{}}};
    // The set becomes an entity of its own at index 2, after the two elements, and refers to its
    // element by index.
    ec::add_element_set(entities, 0, {"Qto_WallBaseQuantities", {{"Width", PropertyValue::of_real(Kind::PositiveLengthFeet, 1)}}});
    ec::add_element_set(entities, 0,
                        {"Qto_WallBaseQuantities",
                         {{"Width", PropertyValue::of_real(Kind::PositiveLengthFeet, 2)},
                          {"Length", PropertyValue::of_real(Kind::PositiveLengthFeet, 3)}}});
    // The same set name on another element is not merged: it gets its own entity, even though it
    // has no properties yet.
    ec::add_element_set(entities, 1, {"Qto_WallBaseQuantities", {}});
    // The element index is stored as given and not checked against the list, so 99 is accepted
    // with only four entities present. Code that follows the index has to check its range.
    ec::add_element_set(entities, 99, {"Qto_WallBaseQuantities", {}});
    // Two elements and three sets. The second call for element 0 changed the set at index 2
    // instead of adding one.
    ASSERT_EQ(entities.size(), 5u);
    EXPECT_EQ(shown(&entities[2].as<ElementPropertySet>()->set), (Strings{"Width=2", "Length=3"}));
    EXPECT_EQ(entities[3].as<ElementPropertySet>()->element, 1u);
    EXPECT_EQ(entities[4].as<ElementPropertySet>()->element, 99u);
}

// Covers the way to a Reference property in three steps: which sets of a class type a Reference
// and as what kind, the sets built from that list, and the text taken from the element.
TEST(ElementSets, ReferenceSetKinds) {
    using K = sps::StandardPropertyKind;
    const auto wall = ec::reference_set_kinds("IFCWALL", std::nullopt);
    // The pairs come in the name order of the table, and each keeps the kind of its own row. An
    // inherited set such as the IFCELEMENT one stands beside those listed for the wall itself.
    const std::vector<std::pair<std::string_view, K>> expected{
        {"Pset_EnvironmentalImpactIndicators", K::Identifier},
        {"Pset_ReinforcementBarPitchOfWall", K::Label},
        {"Pset_WallCommon", K::Identifier}};
    EXPECT_EQ(wall, expected);
    // Being applicable is not sufficient. Both classes give no sets, although
    // IFCSYSTEMFURNITUREELEMENT is a subtype of IFCELEMENT and Pset_SpaceCommon types a Reference
    // for IFCSPACE.
    EXPECT_TRUE(ec::reference_set_kinds("IFCSYSTEMFURNITUREELEMENT", std::nullopt).empty());
    EXPECT_TRUE(ec::reference_set_kinds("IFCSPACE", std::nullopt).empty());

    // Builds one set for each pair, in the same order, each with the text as its Reference. The
    // kind travels with the pair, so the second set holds a Label and the third an Identifier.
    const auto sets = ec::reference_property_sets(wall, "Basic Wall 200");
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[1].properties[0].value.kind, Kind::Label);
    EXPECT_EQ(sets[2].name, "Pset_WallCommon");
    EXPECT_EQ(shown(&sets[2]), (Strings{"Reference=Basic Wall 200"}));

    // The reference names the type of the family and type pair.
    struct Case {
        const char* cls;
        std::vector<Field> fields;
        bool type_without_geometry;
        std::optional<std::string> reference;
    };
    const Field family = txt("m_family_name", "Basic Wall"), type = txt("m_type_name", "Generic 200");
    // A wall needs both names and then gives the type name alone, whereas the stair, landing and
    // duct cases manage with the type name. A sweep gets no reference even with both names and one
    // of its own, and a window gets none when its type has no geometry.
    const Case cases[] = {
        {"Wall", {family, type}, false, "Generic 200"},
        {"Wall", {type}, false, std::nullopt},
        {"Wall", {family}, false, std::nullopt},
        {"WallSweep", {family, type, txt("m_element_name", "Sweep 5")}, false, std::nullopt},
        {"Window", {family, type}, true, std::nullopt},
        {"Window", {family, type}, false, "Generic 200"},
        {"Stair", {type}, false, "Generic 200"},
        {"StairsLanding", {type}, false, "Generic 200"},
        {"Duct", {type}, false, "Generic 200"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ec::reference_text(element(c.cls, c.fields), c.type_without_geometry), c.reference) << c.cls;
}

// Runs both passes over each case, so it also shows that one leaves the other's property alone.
TEST(ElementSets, IsExternalAndLoadBearing) {
    struct Case {
        const char* what;
        const char* cls;
        std::vector<Field> fields;
        bool skip;
        ec::SetList start;
        const char* set;
        Strings expected;
    };
    // The set's own named parameter outranks the general flag, so true and false give F. A stored
    // false is written as F, while an absent flag writes nothing. An integer 1 does not count as a
    // flag. Spaces, furniture and skipped products get no property, and a door never takes
    // LoadBearing because its common set does not receive one.
    const std::vector<Case> cases = {
        {"own parameter wins", "IFCWALL",
         {flag("m_is_external", true), flag("m_named_parameter:Pset_WallCommon.IsExternal", false)}, false,
         {{"Pset_WallCommon", {{"Reference", PropertyValue::Identifier("W")}}}}, "Pset_WallCommon",
         {"Reference=W", "IsExternal=F"}},
        {"new member set", "IFCMEMBER", {flag("m_is_external", true)}, false, {}, "Pset_MemberCommon", {"IsExternal=T"}},
        {"space gets nothing", "IFCSPACE", {flag("m_is_external", true)}, false, {}, "Pset_SpaceCommon", {}},
        {"skipped door", "IFCDOOR", {flag("m_is_external", true), flag("m_load_bearing", true)}, true, {}, "Pset_DoorCommon", {}},
        {"door has no LoadBearing", "IFCDOOR", {flag("m_load_bearing", true)}, false, {}, "Pset_DoorCommon", {}},
        {"slab load bearing false", "IFCSLAB", {flag("m_load_bearing", false)}, false, {}, "Pset_SlabCommon", {"LoadBearing=F"}},
        {"integer ignored", "IFCWALL", {integer("m_is_external", 1)}, false, {}, "Pset_WallCommon", {}},
        {"no common set", "IFCFURNITURE", {flag("m_is_external", true)}, false, {}, "Pset_FurnitureTypeCommon", {}},
    };
    for (const auto& c : cases) {
        // The passes change the list they are given, so each case works on a copy of its starting
        // sets.
        auto sets = c.start;
        // The class name of the element is a dummy: the decisions tested here rest on the IFC
        // class, the stored fields and the skip flag.
        const auto e = element("X", c.fields);
        ec::add_is_external(sets, c.cls, e, c.skip);
        ec::add_load_bearing(sets, c.cls, e, c.skip);
        EXPECT_EQ(shown(find_set(sets, c.set)), c.expected) << c.what;
    }
}

// Members of one type are recorded one after another, and only what they share becomes property
// sets of the type. The cases cover agreement, disagreement, and the rules for each class.
TEST(TypeCommon, SharedValuesBecomeTheTypeSets) {
    namespace mp = rvt::ifc::mapping;
    struct Member {
        const char* category;
        const char* ifc_class;
        std::vector<Field> fields;
    };
    const auto typed = [](std::vector<Field> f) {
        // The type id sits in the upper 32 bits of the reference: 17 shifted left by 32 is
        // 73014444032, and the map key is 17 again. An element without this field is not recorded
        // at all.
        f.insert(f.begin(), {"m_type_id", InstanceField::reference(std::uint64_t{17} << 32)});
        return f;
    };
    const Field fire = txt("m_type_parameter:Fire Rating", "60 min");
    const Field maker = txt("m_type_parameter:Manufacturer", "Acme");
    struct Case {
        const char* what;
        std::vector<Member> members;
        const char* type_class;
        Strings expected;  // "Set: Name=value, ..." per set
    };
    // Classes are folded, so IFCWALL and IfcWall land on the same type. One member without the
    // fire rating empties the whole entry, even the manufacturer that all three walls share.
    // Framing is load bearing as a beam but not as a member. For ramps, railings and stair runs
    // the fire rating is dropped, and a stair's riser count of 12 is not carried over to its type,
    // which shows 0.
    const std::vector<Case> cases = {
        {"walls agree", {{"Wall", "IFCWALL", typed({fire})}, {"Wall", "IfcWall", typed({fire})}}, "IFCWALLTYPE",
         {"Pset_WallCommon: FireRating=60 min"}},
        {"a third wall disagrees",
         {{"Wall", "IFCWALL", typed({fire, maker})}, {"Wall", "IFCWALL", typed({fire, maker})}, {"Wall", "IFCWALL", typed({maker})}},
         "IFCWALLTYPE", {}},
        {"no type id", {{"Wall", "IFCWALL", {maker}}}, "IFCWALLTYPE", {}},
        {"framing as beam", {{"StructuralFraming", "IFCBEAM", typed({})}}, "IFCBEAMTYPE", {"Pset_BeamCommon: LoadBearing=T"}},
        {"framing as member", {{"StructuralFraming", "IFCMEMBER", typed({})}}, "IFCMEMBERTYPE", {}},
        {"member with a maker", {{"StructuralFraming", "IFCMEMBER", typed({maker})}}, "IFCMEMBERTYPE",
         {"Pset_ManufacturerTypeInformation: Manufacturer=Acme"}},
        {"ramp fire rating only", {{"Ramp", "IFCRAMP", typed({fire})}}, "IFCRAMPTYPE", {}},
        {"ramp with a maker", {{"Ramp", "IFCRAMP", typed({fire, maker})}}, "IFCRAMPTYPE",
         {"Pset_ManufacturerTypeInformation: Manufacturer=Acme"}},
        {"stair risers", {{"Stair", "IFCSTAIR", typed({fire, integer("m_stair_riser_count", 12)})}}, "IFCSTAIRTYPE",
         {"Pset_StairCommon: FireRating=60 min, NosingLength=0, NumberOfRiser=0, NumberOfTreads=0"}},
        {"stair run nosing", {{"StairsRun", "IFCSTAIRFLIGHT", typed({fire, num("m_stair_nosing_length", 0.1)})}},
         "IFCSTAIRFLIGHTTYPE", {"Pset_StairFlightCommon: NosingLength=0.1"}},
        {"railing has no fire rating", {{"Railing", "IFCRAILING", typed({fire, maker})}}, "IFCRAILINGTYPE",
         {"Pset_ManufacturerTypeInformation: Manufacturer=Acme"}},
        {"space is no element", {{"Room", "IFCSPACE", typed({maker})}}, "IFCSPACETYPE", {}},
    };
    for (const auto& c : cases) {
        // A fresh map for each case keeps members of one case from agreeing or disagreeing with
        // those of another.
        mp::TypeCommonMap map;
        for (const auto& m : c.members) mp::record_type_common(map, m.ifc_class, element(m.category, m.fields));
        Strings got;
        // The entries are not const, because into_sets is called on a moved value and uses the
        // entry up.
        for (auto& [key, common] : map) {
            // An entry may exist without a value, which is what remains after a disagreement. The
            // key joins the type id with the type class, so a result recorded under another class
            // is passed over and shows as missing.
            if (!common || key != std::pair<std::uint32_t, std::string>{17, c.type_class}) continue;
            for (const auto& set : std::move(*common).into_sets(key.second)) {
                std::string line = set.name + ":";
                const auto props = shown(&set);
                // Joins the properties as in the expected texts: a blank after the colon for the
                // first, then a comma and a blank before each further one.
                for (std::size_t i = 0; i < props.size(); ++i) line += (i ? ", " : " ") + props[i];
                got.push_back(line);
            }
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // A type class without the "TYPE" ending gets no sets.
    mp::TypeCommon t;
    t.fire_rating = "60 min";
    EXPECT_TRUE(std::move(t).into_sets("IFCWALL").empty());
}

// Runs the four wall passes in a fixed order, since the expected lists follow the order in which
// properties are appended: length and width, then height, then areas and volumes.
TEST(Quantities, WallLengthWidthHeightAreas) {
    // Names the source of the wall's body. Each case hands it to the area pass, so the differences
    // between the cases come from the fields and the box alone.
    const auto trimmed = PropertySet{"RvtElementRecordGeometry",
                                     {{"BodySource", PropertyValue::Text("partition_element_record_join_trimmed")}}};
    // A straight axis of length 10 along x. The cases add the thickness and the stored length
    // separately, so either can be missing.
    const std::vector<Field> axis = {num("m_wall_axis_start_x", 0), num("m_wall_axis_start_y", 0), num("m_wall_axis_end_x", 10),
                                     num("m_wall_axis_end_y", 0)};
    const auto with = [](std::vector<Field> a, std::vector<Field> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A box without a profile: 10 along, 0.5 across and 8 high. Its depth of 0.5 deliberately
    // differs from the wall thicknesses in the cases, which makes visible which quantity uses
    // which measure.
    const ec::RecordBox box{std::nullopt, 10, 0.5, 8, {}};
    // The same extents with a profile present, which is enough to withhold the areas and volumes.
    const ec::RecordBox profiled{square(1), 10, 0.5, 8, {}};
    struct Case {
        const char* what;
        std::vector<Field> fields;
        const ec::RecordBox* box;
        Strings qto;
        Strings common;
    };
    // For the full case the side area is 10 x 8 = 80 and the gross volume 80 x 1 = 80, while the
    // net volume comes from the box: 10 x 0.5 x 8 = 40. The wall of width 4 has gross 80 x 4 = 320
    // and the same net 40. A zero thickness on a wall with an axis does not fall back to its
    // layers; without an axis the layers add up, 0.5 + 0.25 = 0.75.
    const std::vector<Case> cases = {
        {"axis thickness zero: no set", with(axis, {num("m_wall_type_thickness", 0), bands("m_wall_layers", {0.5})}), &box, {}, {}},
        {"length NaN: width only", with(axis, {num("m_wall_type_thickness", 1), num("m_wall_length", NAN)}), nullptr, {"Width=1"}, {}},
        {"layers give the width, layered: no areas",
         {bands("m_wall_layers", {0.5, 0.25}), num("m_wall_length", 10), flag("m_wall_uncut", true), flag("m_wall_whole", true)},
         &box, {"Length=10", "Width=0.75", "Height=8"}, {}},
        {"uncut false: no height or areas",
         with(axis, {num("m_wall_type_thickness", 1), num("m_wall_length", 10), flag("m_wall_whole", true),
                     flag("m_wall_top_joined", false)}),
         &box, {"Length=10", "Width=1"}, {"ExtendToStructure=F"}},
        {"box quantities and footprint",
         with(axis, {num("m_wall_type_thickness", 1), num("m_wall_length", 10), flag("m_wall_uncut", true), flag("m_wall_whole", true)}),
         &box,
         {"Length=10", "Width=1", "Height=8", "GrossSideArea=80", "NetSideArea=80", "GrossVolume=80", "NetVolume=40",
          "GrossFootprintArea=10"},
         {}},
        {"wide wall: no footprint",
         with(axis, {num("m_wall_type_thickness", 4), flag("m_wall_uncut", true), flag("m_wall_whole", true)}), &box,
         {"Width=4", "Height=8", "GrossSideArea=80", "NetSideArea=80", "GrossVolume=320", "NetVolume=40"}, {}},
        {"box with a profile: no areas",
         with(axis, {num("m_wall_type_thickness", 1), flag("m_wall_uncut", true), flag("m_wall_whole", true)}), &profiled,
         {"Width=1", "Height=8"}, {}},
    };
    for (const auto& c : cases) {
        ec::SetList sets;
        const auto e = element("Wall", c.fields);
        ec::add_wall_quantities(sets, "IFCWALL", e);
        ec::add_wall_height(sets, "IFCWALL", e, c.box);
        ec::add_wall_areas_and_volumes(sets, "IFCWALL", e, c.box, &trimmed);
        ec::add_extend_to_structure(sets, "IFCWALL", e);
        EXPECT_EQ(shown(find_set(sets, "Qto_WallBaseQuantities")), c.qto) << c.what;
        EXPECT_EQ(shown(find_set(sets, "Pset_WallCommon")), c.common) << c.what;
    }

    ec::SetList sets;
    // The length is copied as stored, so a negative one passes. The other two calls add nothing,
    // one because of its element class and one because its length is NaN, which leaves a single
    // set.
    ec::add_curtain_wall_length(sets, "IFCCURTAINWALL", element("CurtainWall", {num("m_wall_length", -2)}));
    ec::add_curtain_wall_length(sets, "IFCCURTAINWALL", element("CurtainPanelWall", {num("m_wall_length", 3)}));
    ec::add_curtain_wall_length(sets, "IFCCURTAINWALL", element("CurtainWall", {num("m_wall_length", kNaN)}));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(shown(&sets[0]), (Strings{"Length=-2"}));
}

// Measures curves exactly, then follows those measures into the quantities of columns and tubular
// beams.
TEST(Quantities, CurveMeasuresAndColumnsAndTubes) {
    // A unit circle drawn as two arcs through four points.
    const IndexedCurve circle{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {CurveSegment::arc(0, 1, 2), CurveSegment::arc(2, 3, 0)}};
    // The pair holds the area first and the length second. The arcs must be measured as arcs:
    // straight lines between the four points would give an area of 2 and a length of about 5.66
    // instead of pi and 2 pi.
    const auto m = ec::curve_area_length(circle);
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->first, std::numbers::pi, 1e-12);
    EXPECT_NEAR(m->second, 2 * std::numbers::pi, 1e-12);
    // Three points on a line define no circle, so the arc has no measure and the whole curve gives
    // none.
    EXPECT_FALSE(ec::curve_area_length({{{0, 0}, {1, 0}, {2, 0}}, {CurveSegment::arc(0, 1, 2)}}));

    // A unit square with a centred hole of side 0.5, so the area is 1 - 0.25 = 0.75 and the two
    // boundaries measure 4 + 2 = 6.
    const auto hollow = ProfileDef{ProfileDef::IndexedPolyCurveWithVoids{square_curve(0, 0, 1, 1), {square_curve(0.25, 0.25, 0.75, 0.75)}}};
    const ec::RecordBox column_box{hollow, 1, 1, 10, {}};
    // Both flags are needed for the full set below; the same box with a column that lacks them
    // adds nothing.
    const auto column = element("Column", {flag("m_column_unjoined", true), flag("m_column_hollow_quantities", true)});
    ec::SetList sets;
    // With a height of 10 the hollow section gives a surface of 6 x 10 = 60, which includes the
    // inner boundary, and both volumes are 0.75 x 10 = 7.5.
    ec::add_body_quantities(sets, "IFCCOLUMN", column, &column_box, nullptr);
    EXPECT_EQ(shown(find_set(sets, "Qto_ColumnBaseQuantities")),
              (Strings{"Length=10", "CrossSectionArea=0.75", "OuterSurfaceArea=60", "GrossVolume=7.5", "NetVolume=7.5"}));

    // Here the net volume is that of the box, 2 x 2 x 10 = 40, and so exceeds the gross volume of
    // pi x 10. Only the gross value follows the round section.
    const ec::RecordBox round_box{ProfileDef{ProfileDef::IndexedPolyCurve{circle}}, 2, 2, 10, {}};
    sets.clear();
    ec::add_body_quantities(sets, "IFCCOLUMN", column, &round_box, nullptr);
    EXPECT_EQ(shown(find_set(sets, "Qto_ColumnBaseQuantities")),
              (Strings{"Length=10", "CrossSectionArea=3.14159", "OuterSurfaceArea=62.8319", "GrossVolume=31.4159", "NetVolume=40"}));

    // An extruded body gives the length only; a joined column nothing.
    const SolidShape body{SolidShape::Extruded{Extrusion{hollow, 0, 0, 12}}};
    sets.clear();
    // The length comes from the extrusion, 12, and not from the box height of 10, so the body
    // takes precedence when both are given.
    ec::add_body_quantities(sets, "IFCCOLUMN", column, &column_box, &body);
    ec::add_body_quantities(sets, "IFCCOLUMN", element("Column", {}), &column_box, nullptr);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(shown(&sets[0]), (Strings{"Length=12"}));

    // An outer 4 x 2 rectangle around a 3 x 1 hole: the section is 8 - 3 = 5, the outer boundary
    // 12 and the inner one 8, extruded over 10.
    const SolidShape tube{SolidShape::Extruded{
        Extrusion{ProfileDef{ProfileDef::IndexedPolyCurveWithVoids{square_curve(0, 0, 4, 2), {square_curve(0.5, 0.5, 3.5, 1.5)}}}, 0, 0, 10}}};
    // The tube quantities extend a set that already has its length. The outer surface is 12 x 10 =
    // 120, the gross surface adds two end faces, 120 + 2 x 5 = 130, and the net surface also the
    // inside, 130 + 8 x 10 = 210.
    sets = {{"Qto_BeamBaseQuantities", {{"Length", PropertyValue::of_real(Kind::PositiveLengthFeet, 10)}}}};
    ec::add_tube_beam_quantities(sets, "IFCBEAM", &tube);
    EXPECT_EQ(shown(&sets[0]), (Strings{"Length=10", "CrossSectionArea=5", "OuterSurfaceArea=120", "GrossSurfaceArea=130",
                                        "NetSurfaceArea=210", "GrossVolume=50", "NetVolume=50"}));
    ec::add_tube_beam_quantities(sets, "IFCBEAM", &tube);  // already has a CrossSectionArea
    EXPECT_EQ(sets[0].properties.size(), 7u);
}

// Rectangles, polylines and polylines with voids are measured, and a box
// without a profile by its extents; every other kind gives no area.
TEST(Quantities, ProfileAreaOfTheKindsItMeasures) {
    using P = ProfileDef;
    const IndexedCurve circle{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {CurveSegment::arc(0, 1, 2), CurveSegment::arc(2, 3, 0)}};
    // A missing profile makes the function measure the box, and a missing area means that no
    // answer is expected.
    const struct {
        const char* what;
        std::optional<P> profile;
        std::optional<double> area;
    } cases[] = {
        {"box of 2 by 5", std::nullopt, 10},
        {"rectangle", P{P::Rectangle{4, 3}}, 12},
        {"clockwise triangle", polygon({{0, 0}, {0, 4}, {3, 0}}), 6},
        {"two points", polygon({{0, 0}, {4, 0}}), std::nullopt},
        {"polyline with a void", P{P::PolygonWithVoids{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{1, 1}, {5, 1}, {5, 6}, {1, 6}}}}}, 80},
        {"circle", P{P::Circle{1}}, std::nullopt},
        {"hollow rectangle", P{P::RectangleHollow{4, 3, 0.5}}, std::nullopt},
        {"hollow circle", P{P::CircleHollow{2, 0.5}}, std::nullopt},
        {"I-shape", P{P::IShape{1, 2, 0.1, 0.1}}, std::nullopt},
        {"indexed curve", P{P::IndexedPolyCurve{circle}}, std::nullopt},
        {"indexed curve with voids", P{P::IndexedPolyCurveWithVoids{square_curve(0, 0, 4, 4), {square_curve(1, 1, 2, 2)}}},
         std::nullopt},
    };
    // The extents stay 2 by 5 for each case. A profile that cannot be measured must give no area
    // and not fall back to the 10 of the box. The areas are compared exactly, and the clockwise
    // triangle shows that direction does not make an area negative.
    for (const auto& c : cases) {
        const ec::RecordBox box{c.profile, 2, 5, 1, {}};
        EXPECT_EQ(ec::profile_area(box), c.area) << c.what;
    }
    // A box with a zero extent has no area at all, as opposed to an area of zero.
    EXPECT_FALSE(ec::profile_area(ec::RecordBox{std::nullopt, 0, 5, 1, {}}));
}

// Follows floors, roofs and ceilings through their area rules, which differ in what they demand of
// the layers, the outline and the source of the profile.
TEST(Quantities, SlabsAndCeilings) {
    // A square of area 200, the same as the 20 by 10 extents of the boxes below. The square root
    // is not exact, but the rounding disappears in the six printed digits.
    const auto area200 = square(std::sqrt(200.0));
    struct Case {
        const char* what;
        std::vector<Field> fields;
        double extent_z;
        bool shape_edit;
        Strings expected;
    };
    // A single layer may differ slightly from the box: 0.5 against 0.5004 passes and the box value
    // is used, 200 x 0.5004 = 100.08, while 0.502 is too far off and leaves the area alone. For
    // the sloped case the thickness of 1 is divided by the length of the slope vector, sqrt(1 +
    // 0.75 x 0.75) = 1.25, which gives a depth of 0.8 and a volume of 160.
    const std::vector<Case> cases = {
        {"one layer matching the box", {bands("m_slab_layers", {0.5})}, 0.5004, false,
         {"GrossArea=200", "Depth=0.5004", "GrossVolume=100.08"}},
        {"two layers: area and net volume",
         {bands("m_slab_layers", {0.25, 0.25}), flag("m_slab_uncut", true), num("m_slab_type_thickness", 0.5)}, 0.5, false,
         {"GrossArea=200", "NetVolume=100"}},
        {"layers off the box", {bands("m_slab_layers", {0.5})}, 0.502, false, {"GrossArea=200"}},
        {"sloped shape edit",
         {flag("m_sloped_floor_quantities", true), num("m_slab_type_thickness", 1.0), {"m_slab_top_plane", InstanceField::list_of({InstanceField::floating(0.75, 8), InstanceField::floating(0, 8),
                                                       InstanceField::floating(3, 8)})}},
         0.5, true, {"GrossArea=200", "Depth=0.8", "GrossVolume=160"}},
    };
    for (const auto& c : cases) {
        ec::SetList sets;
        const ec::RecordBox box{area200, 20, 10, c.extent_z, {}};
        ec::add_slab_gross_area(sets, "IFCSLAB", element("Floor", c.fields), &box, true, c.shape_edit);
        EXPECT_EQ(shown(find_set(sets, "Qto_SlabBaseQuantities")), c.expected) << c.what;
    }
    // Without layers and with the first switch off, not even the area is written and no empty set
    // is left behind.
    ec::SetList none;
    const ec::RecordBox box{area200, 20, 10, 0.5, {}};
    ec::add_slab_gross_area(none, "IFCSLAB", element("Floor", {}), &box, false, false);
    EXPECT_TRUE(none.empty());

    // A floor drawn from its record box alone measures the box.
    {
        ec::SetList sets;
        const ec::RecordBox bare{std::nullopt, 20, 10, 0.5, {}};
        ec::add_slab_gross_area(sets, "IFCSLAB",
                                element("Floor", {bands("m_slab_layers", {0.5}), flag("m_slab_uncut", true),
                                                  num("m_slab_type_thickness", 0.5)}),
                                &bare, true, false);
        EXPECT_EQ(shown(find_set(sets, "Qto_SlabBaseQuantities")),
                  (Strings{"GrossArea=200", "Depth=0.5", "GrossVolume=100", "NetVolume=100"}));
    }

    // Flat roofs drawn from sketch lines: the outline's area is the gross
    // area, the net profile area gives the net volume.
    const ProfileDef with_void{ProfileDef::PolygonWithVoids{{{0, 0}, {12, 0}, {12, 10}, {0, 10}},
                                                            {{{1, 1}, {5, 1}, {5, 6}, {1, 6}}}}};
    // The outline of with_void without its hole: 12 x 10 = 120 with a perimeter of 44. The hole
    // there takes 4 x 5 = 20 away.
    const ProfileDef rectangle = polygon({{0, 0}, {12, 0}, {12, 10}, {0, 10}});
    // Roofs and ceilings are measured only when their outline is marked as coming from sketch
    // lines; the case with another source gets no quantities.
    const Field sketched = txt("m_plan_profile_source", "partition_element_record_sketch_lines");
    // An eave edge along x together with an angle describes a sloped roof, which must lose its
    // quantities even though outline and layers would fit.
    const std::vector<Field> slope = {num("m_roof_type_thickness", 0.5),     num("m_roof_slope_edge_start_x", 0),
                                      num("m_roof_slope_edge_start_y", 0),   num("m_roof_slope_edge_end_x", 12),
                                      num("m_roof_slope_edge_end_y", 0),     num("m_roof_slope_angle", 0.3)};
    struct RoofCase {
        const char* what;
        ProfileDef profile;
        std::vector<Field> fields;
        Strings expected;
    };
    const auto with = [](std::vector<Field> a, std::vector<Field> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The gross values ignore the hole, 120 x 0.5 = 60, and the net volume subtracts it, 100 x 0.5
    // = 50. Layers are summed before the comparison with the box, so 0.25 + 0.25 matches 0.5.
    // Unlike a floor, a roof whose layers miss the box loses its area too.
    const std::vector<RoofCase> roofs = {
        {"outline and net area", with_void, {sketched, bands("m_slab_layers", {0.5}), flag("m_slab_uncut", true)},
         {"GrossArea=120", "Depth=0.5", "GrossVolume=60", "NetVolume=50"}},
        {"rectangular outline has a perimeter", rectangle, {sketched, bands("m_slab_layers", {0.25, 0.25})},
         {"GrossArea=120", "Perimeter=44", "Depth=0.5", "GrossVolume=60"}},
        {"layers off the box", rectangle, {sketched, bands("m_slab_layers", {0.4})}, {}},
        {"no layers", rectangle, {sketched}, {}},
        {"not from sketch lines", rectangle, {txt("m_plan_profile_source", "other"), bands("m_slab_layers", {0.5})}, {}},
        {"sloped", rectangle, with(slope, {sketched, bands("m_slab_layers", {0.5})}), {}},
    };
    for (const auto& c : roofs) {
        ec::SetList sets;
        const ec::RecordBox roof_box{c.profile, 12, 10, 0.5, {}};
        ec::add_slab_gross_area(sets, "IFCSLAB", element("Roof", c.fields), &roof_box, true, false);
        EXPECT_EQ(shown(find_set(sets, "Qto_SlabBaseQuantities")), c.expected) << c.what;
    }

    // The position of the last field matters: the loop below replaces the entry at index 2 to
    // switch the uncut flag off.
    const std::vector<Field> ceiling_ok = {bands("m_slab_layers", {0.1}), txt("m_plan_profile_source", "partition_element_record_sketch_lines"),
                                           flag("m_slab_uncut", true)};
    // A main outline of area 100 with two further pieces of areas 4 and 9, distinct so that the
    // result shows which one was chosen.
    const ec::RecordBox pieces{square(10), 10, 10, 0.1, {square(2), square(3)}};
    struct CeilingCase {
        std::optional<std::int64_t> first_piece;
        bool uncut;
        Strings expected;
    };
    // The stored index counts the main outline as 0 and the pieces after it, so 2 picks the square
    // of side 3 with area 9, and 3 lies past the end and gives nothing. When a box has pieces but
    // the element has no index, there is no area either.
    const CeilingCase ceilings[] = {
        {2, true, {"GrossArea=9"}}, {3, true, {}}, {0, true, {"GrossArea=100"}}, {2, false, {}}, {std::nullopt, true, {}}};
    for (const auto& c : ceilings) {
        auto fields = ceiling_ok;
        if (!c.uncut) fields[2] = flag("m_slab_uncut", false);
        if (c.first_piece) fields.push_back(integer("m_plan_profile_first_piece", *c.first_piece));
        ec::SetList sets;
        ec::add_ceiling_quantities(sets, "IFCCOVERING", element("Ceiling", fields), &pieces, true);
        EXPECT_EQ(shown(find_set(sets, "Qto_CoveringBaseQuantities")), c.expected) << c.first_piece.value_or(-1);
    }

    {
        ec::SetList sets;
        // A box without profile and pieces needs no index: its area is simply 4 x 5 = 20.
        const ec::RecordBox bare{std::nullopt, 4, 5, 0.1, {}};
        ec::add_ceiling_quantities(sets, "IFCCOVERING", element("Ceiling", ceiling_ok), &bare, true);
        EXPECT_EQ(shown(find_set(sets, "Qto_CoveringBaseQuantities")), (Strings{"GrossArea=20"}));
    }

    ec::SetList sets;
    // The finish does not create a covering set by itself. It is added only where
    // Pset_CoveringCommon already exists, as in the assembled ceiling further down.
    ec::add_covering_finish(sets, "IFCCOVERING", element("Ceiling", {txt("m_covering_finish", "Paint")}));
    EXPECT_TRUE(sets.empty());
    // The pitch is appended without looking for an earlier one, so a second call gives a second
    // PitchAngle. A caller must call it once per slab. Zero is a valid pitch and is written.
    ec::add_slab_pitch(sets, 0.5);
    ec::add_slab_pitch(sets, 0.0);
    EXPECT_EQ(shown(find_set(sets, "Pset_SlabCommon")), (Strings{"PitchAngle=0.5", "PitchAngle=0"}));
}

// Encodes each point as an inner list of x and y, the form in which a stair run stores its
// profile.
InstanceField points(std::vector<Point2> pts) {
    std::vector<InstanceField> items;
    for (const auto& p : pts) items.push_back(InstanceField::list_of({InstanceField::floating(p.x, 8), InstanceField::floating(p.y, 8)}));
    return InstanceField::list_of(std::move(items));
}

// Sends each case through the door, stair and railing passes together, then checks the property
// sets built for stairs.
TEST(Quantities, DoorsWindowsStairsAndRailings) {
    struct Case {
        const char* what;
        const char* ifc_class;
        std::vector<Field> fields;
        const char* set;
        Strings expected;
    };
    // The profile is a triangle of area 10 x 7 / 2 = 35 in the plane of climb and height, and the
    // across direction is perpendicular to it. With a width of 4 the volume is 35 x 4 = 140.
    auto run_of = [](double width) {
        return std::vector<Field>{{"m_stair_run_profile", points({{0, 0}, {10, 0}, {10, 7}})},
                                  num("m_stair_run_origin_x", 0), num("m_stair_run_origin_y", 0), num("m_stair_run_origin_z", 0),
                                  num("m_stair_run_climb_x", 1), num("m_stair_run_climb_y", 0), num("m_stair_run_across_x", 0),
                                  num("m_stair_run_across_y", 1), num("m_stair_run_width", width)};
    };
    const auto run = run_of(4);
    auto with = [](std::vector<Field> a, std::vector<Field> b) {
        for (auto& f : b) a.push_back(std::move(f));
        return a;
    };
    // A window keeps a negative width as stored, so its area is -1 x 7 = -7. A missing height
    // drops the whole set, while an infinite width drops only itself and the area and leaves the
    // height. A run length of zero is left out without affecting the volume, but a width of zero
    // leaves no volume.
    const std::vector<Case> cases = {
        {"door", "IFCDOOR", {num("m_drawn_symbol_width", 3), num("m_drawn_symbol_height", 7)}, "Qto_DoorBaseQuantities",
         {"Width=3", "Height=7", "Area=21"}},
        {"door without area", "IFCDOOR",
         {num("m_drawn_symbol_width", 3), num("m_drawn_symbol_height", 7), flag("m_drawn_area_left_out", true)},
         "Qto_DoorBaseQuantities", {"Width=3", "Height=7"}},
        {"window as stored", "IFCWINDOW", {num("m_drawn_symbol_width", -1), num("m_drawn_symbol_height", 7)},
         "Qto_WindowBaseQuantities", {"Width=-1", "Height=7", "Area=-7"}},
        {"window without height", "IFCWINDOW", {num("m_drawn_symbol_width", 3)}, "Qto_WindowBaseQuantities", {}},
        {"stair flight", "IFCSTAIRFLIGHT", with(run, {num("m_stair_run_length", 12)}), "Qto_StairFlightBaseQuantities",
         {"Length=12", "NetVolume=140"}},
        {"stair flight of zero length", "IFCSTAIRFLIGHT", with(run, {num("m_stair_run_length", 0)}),
         "Qto_StairFlightBaseQuantities", {"NetVolume=140"}},
        {"stair flight of zero width", "IFCSTAIRFLIGHT", run_of(0), "Qto_StairFlightBaseQuantities", {}},
        {"railing", "IFCRAILING", {num("m_railing_height", 3.5), num("m_railing_length", 20)}, "Pset_RailingCommon",
         {"Height=3.5"}},
        {"railing length", "IFCRAILING", {num("m_railing_length", 20)}, "Qto_RailingBaseQuantities", {"Length=20"}},
        // A value that is no finite number is left out, and a set left
        // without properties is not made.
        {"window of infinite width", "IFCWINDOW", {num("m_drawn_symbol_width", kInf), num("m_drawn_symbol_height", 7)},
         "Qto_WindowBaseQuantities", {"Height=7"}},
        {"door of unknown size", "IFCDOOR", {num("m_drawn_symbol_width", kNaN), num("m_drawn_symbol_height", kNaN)},
         "Qto_DoorBaseQuantities", {}},
        {"railing of unknown height", "IFCRAILING", {num("m_railing_height", kNaN), num("m_railing_length", kInf)},
         "Pset_RailingCommon", {}},
        {"railing of unknown length", "IFCRAILING", {num("m_railing_length", kNaN)}, "Qto_RailingBaseQuantities", {}},
    };
    for (const auto& c : cases) {
        ec::SetList sets;
        // Flights need the element class StairsRun, whereas doors, windows and railings are
        // recognised by their IFC class alone. The string_view compares the text; comparing the
        // two pointers would not.
        const auto e = element(std::string_view(c.ifc_class) == "IFCSTAIRFLIGHT" ? "StairsRun" : "Other", c.fields);
        ec::add_door_window_quantities(sets, c.ifc_class, e);
        ec::add_stair_flight_quantities(sets, c.ifc_class, e);
        ec::add_railing_height(sets, c.ifc_class, e);
        ec::add_railing_length(sets, c.ifc_class, e);
        EXPECT_EQ(shown(find_set(sets, c.set)), c.expected) << c.what;
    }
    ec::SetList none;
    // Two points enclose no area, so there is no volume and no set.
    ec::add_stair_flight_quantities(none, "IFCSTAIRFLIGHT", element("StairsRun", {{"m_stair_run_profile", points({{0, 0}, {1, 0}})}}));
    // Reuses the fields of the first case, which must stay a door with valid measures: the point
    // is that a slab ignores them.
    ec::add_door_window_quantities(none, "IFCSLAB", element("Floor", cases[0].fields));
    EXPECT_TRUE(none.empty());

    const std::vector<Field> stair = {num("m_stair_tread_depth", 0.92), integer("m_stair_tread_count", 12),
                                      integer("m_stair_riser_count", 13), num("m_stair_riser_height", 0.6),
                                      num("m_stair_nosing_length", 0.1)};
    const auto flight = ec::stair_property_set(element("StairsRun", stair));
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->name, "Pset_StairFlightCommon");
    // One stored tread depth fills three tread lengths, so five stored fields become seven
    // properties in a fixed order.
    EXPECT_EQ(shown(&*flight), (Strings{"TreadLengthAtOffset=0.92", "TreadLengthAtInnerSide=0.92", "TreadLength=0.92",
                                        "NumberOfTreads=12", "NumberOfRiser=13", "RiserHeight=0.6", "NosingLength=0.1"}));
    const auto whole = ec::stair_property_set(element("Stair", stair));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->name, "Pset_StairCommon");
    EXPECT_EQ(whole->properties.size(), 6u);  // no tread count on a whole stair
    // A whole stair does not take the tread count, so an element that has nothing else ends up
    // without a set instead of with an empty one.
    EXPECT_FALSE(ec::stair_property_set(element("Stair", {integer("m_stair_tread_count", 12)})));
    // Values that are not finite are dropped one by one, and the remaining riser count still makes
    // a set.
    const auto unknown = ec::stair_property_set(element("StairsRun", {num("m_stair_nosing_length", kNaN), num("m_stair_riser_height", kInf),
                                                                     integer("m_stair_riser_count", 13)}));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(shown(&*unknown), Strings{"NumberOfRiser=13"});
    EXPECT_FALSE(ec::stair_property_set(element("Stair", {num("m_stair_tread_depth", kNaN)})));
    EXPECT_FALSE(ec::stair_property_set(element("Railing", stair)));
}

// The passes build on each other: the length comes from the axis or the location line, and the
// span is then read back from the quantity set.
TEST(Quantities, BeamLengthSpanSlopeRoll) {
    // A rise of 3 over a run of 4 gives a length of 5 and a slope of atan(3 / 4) = 0.643501
    // radians.
    const std::vector<Field> line = {num("m_beam_line_start_x", 0), num("m_beam_line_start_y", 0), num("m_beam_line_start_z", 0),
                                     num("m_beam_line_end_x", 4),   num("m_beam_line_end_y", 0),   num("m_beam_line_end_z", 3)};
    const std::vector<Field> axis = {num("m_beam_axis_start_x", 0), num("m_beam_axis_start_y", 0), num("m_beam_axis_start_z", 0),
                                     num("m_beam_axis_end_x", 10),  num("m_beam_axis_end_y", 0),   num("m_beam_axis_end_z", 0)};
    // The length of a recovered axis is read from this geometry set. When it is absent, as in the
    // set below, the location line is used instead.
    const PropertySet on_axis{"RvtElementRecordGeometry",
                              {{"BodySource", PropertyValue::Text("partition_beam_axis")},
                               {"AxisLength", PropertyValue::of_real(Kind::LengthFeet, 10)}}};
    const PropertySet axis_without_length{"RvtElementRecordGeometry", {{"BodySource", PropertyValue::Text("partition_beam_axis")}}};
    auto with = [](std::vector<Field> a, std::vector<Field> b) {
        for (auto& f : b) a.push_back(std::move(f));
        return a;
    };
    struct Case {
        const char* what;
        std::vector<Field> fields;
        const PropertySet* geometry;
        Strings length, common;
    };
    // A rotation of -0.0 must come out as a plain 0, since it would otherwise print as "-0". The
    // beam on a recovered axis gets no roll despite its stored rotation of 0.2. Axis points count
    // only if the geometry set says that the body was built on them.
    const std::vector<Case> cases = {
        {"location line rising 3 over 4", with(line, {num("m_beam_cross_section_rotation", -0.0)}), nullptr, {"Length=5"},
         {"Span=5", "Slope=0.643501", "Roll=0"}},
        {"recovered axis", with(axis, {num("m_beam_cross_section_rotation", 0.2)}), &on_axis, {"Length=10"},
         {"Span=10", "Slope=0"}},
        {"axis body without its length", line, &axis_without_length, {"Length=5"}, {"Span=5", "Slope=0.643501"}},
        {"axis points only", axis, nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        ec::SetList sets;
        const auto e = element("StructuralFraming", c.fields);
        // The length has to be added before the span, which takes its value from the set made
        // here.
        ec::add_beam_length(sets, "IFCBEAM", c.geometry, e);
        ec::add_beam_span(sets, "IFCBEAM");
        ec::add_beam_slope(sets, "IFCBEAM", e);
        ec::add_beam_roll(sets, "IFCBEAM", e);
        EXPECT_EQ(shown(find_set(sets, "Qto_BeamBaseQuantities")), c.length) << c.what;
        EXPECT_EQ(shown(find_set(sets, "Pset_BeamCommon")), c.common) << c.what;
    }
    // A member is not a beam; a second length set is appended, and span
    // reads only the first.
    ec::SetList sets;
    ec::add_beam_length(sets, "IFCMEMBER", nullptr, element("StructuralFraming", line));
    EXPECT_TRUE(sets.empty());
    // An empty set of the same name comes first. The length pass does not merge into it but
    // appends its own, and the span pass finds no length in the first, so no Pset_BeamCommon
    // appears and two sets remain.
    sets.push_back(PropertySet{"Qto_BeamBaseQuantities", {}});
    ec::add_beam_length(sets, "IFCBEAM", nullptr, element("StructuralFraming", line));
    ec::add_beam_span(sets, "IFCBEAM");
    EXPECT_EQ(sets.size(), 2u);
}

// Covers how a mullion's direction is chosen: from a stored axis number if there is one, otherwise
// from its local axes, and finally which measures that direction allows.
TEST(Quantities, MullionSpanAndMemberQuantities) {
    // Width, depth and height belong to the model axes x, y and z, and all three differ, so the
    // span shows which axis was taken.
    const std::vector<Field> box = {num("m_bboxWidth", 10), num("m_bboxDepth", 0.5), num("m_bboxHeight", 0.25)};
    auto with = [&](std::vector<Field> extra) {
        std::vector<Field> f = box;
        for (auto& x : extra) f.push_back(std::move(x));
        return f;
    };
    // Local axes as model components: x, y, then z.
    auto axes = [](std::array<double, 9> a) {
        // The nine components are stored under the names of the curtain wall code, so the order of
        // the array has to match CURTAIN_AXIS_FIELDS.
        std::vector<Field> f;
        for (std::size_t i = 0; i < 9; ++i)
            f.push_back(num(std::string(rvt::research::partition_schema_mvp::curtain::CURTAIN_AXIS_FIELDS[i]), a[i]));
        return f;
    };
    auto joined = [](std::vector<Field> a, std::vector<Field> b) {
        for (auto& x : b) a.push_back(std::move(x));
        return a;
    };
    struct Case {
        const char* what;
        std::vector<Field> fields;
        Strings common, quantities;
    };
    // The first usable entry of a repeated field counts: 3 kept ends before 2, while -1 is passed
    // over in favour of 1. On a plain host the volume is 10 x 0.5 x 0.25 = 1.25, and the surface
    // is four sides of 15 in all plus two ends of 0.125, 15.25. Axes with x and y parallel cannot
    // be solved; then a z axis close to a model axis still gives the span, but no volume.
    const std::vector<Case> cases = {
        {"sized on a plain host, both ends kept",
         with({integer("m_curtain_mullion_along", 0), flag("m_mullion_plain_host", true), integer("m_mullion_kept_ends", 3),
               integer("m_mullion_kept_ends", 2)}),
         {"Span=10"}, {"Length=10", "NetVolume=1.25", "NetSurfaceArea=15.25"}},
        {"along the depth", with({integer("m_curtain_mullion_along", -1), integer("m_curtain_mullion_along", 1)}), {"Span=0.5"},
         {"Length=0.5"}},
        {"along no axis", with({integer("m_curtain_mullion_along", 3)}), {}, {}},
        {"turned axes solve the box",
         joined(with({flag("m_mullion_plain_host", true)}), axes({0, 1, 0, 0, 0, 1, 1, 0, 0})), {"Span=10"},
         {"Length=10", "NetVolume=1.25"}},
        {"unsolvable axes, z nearly vertical",
         joined(with({flag("m_mullion_plain_host", true)}), axes({1, 0, 0, 1, 0, 0, 0, 0.00005, 1})), {"Span=0.25"},
         {"Length=0.25"}},
        {"unsolvable axes off every model axis", joined(box, axes({1, 0, 0, 1, 0, 0, 0, 0.7, 0.7})), {}, {}},
        {"no box", {integer("m_curtain_mullion_along", 0)}, {}, {}},
    };
    for (const auto& c : cases) {
        ec::SetList sets;
        ec::add_mullion_span(sets, "IFCMEMBER", element("CurtainWallMullion", c.fields));
        EXPECT_EQ(shown(find_set(sets, "Pset_MemberCommon")), c.common) << c.what;
        EXPECT_EQ(shown(find_set(sets, "Qto_MemberBaseQuantities")), c.quantities) << c.what;
    }
    ec::SetList sets;
    // Both conditions are needed: framing exported as a member and a mullion exported as a beam
    // get nothing.
    ec::add_mullion_span(sets, "IFCMEMBER", element("StructuralFraming", with({integer("m_curtain_mullion_along", 0)})));
    ec::add_mullion_span(sets, "IFCBEAM", element("CurtainWallMullion", with({integer("m_curtain_mullion_along", 0)})));
    EXPECT_TRUE(sets.empty());
}

// Runs the whole assembly for one element at a time and checks that the single passes combine in
// the right order.
TEST(ElementAssembly, WallCeilingColumnWithAndWithoutFacts) {
    // One memo serves wall, column and covering, so sets remembered for one class must not turn up
    // for the next.
    ec::ReferenceSetMemo memo;
    const std::string wall_class = "IFCWALL";
    const auto wall = element("Wall", {txt("m_family_name", "Basic Wall"), txt("m_type_name", "Generic 200"), num("m_wall_axis_start_x", 0), num("m_wall_axis_start_y", 0),
                                       num("m_wall_axis_end_x", 10), num("m_wall_axis_end_y", 0), num("m_wall_type_thickness", 0.5),
                                       num("m_wall_length", 10), flag("m_is_external", true), flag("m_wall_top_joined", true)});
    // The facts hold pointers to the class, type and box, so those objects have to outlive the
    // call; that is why the class names are named variables and not temporaries.
    ec::ElementFacts facts{&wall_class};
    auto sets = ec::element_standard_sets(wall, facts, memo);
    EXPECT_EQ(shown(find_set(sets, "Pset_WallCommon")), (Strings{"Reference=Generic 200", "IsExternal=T", "ExtendToStructure=T"}));
    // Without a record box there is no height and no area, only what the stored fields give.
    EXPECT_EQ(shown(find_set(sets, "Qto_WallBaseQuantities")), (Strings{"Length=10", "Width=0.5"}));

    // Without a family and type or recovered facts a column gets no sets at all.
    const std::string column_class = "IFCCOLUMN";
    EXPECT_TRUE(ec::element_standard_sets(element("Column", {}), ec::ElementFacts{&column_class}, memo).empty());
    const auto column = element("Column", {txt("m_family_name", "Round"), txt("m_type_name", "C1"), flag("m_load_bearing", true)});
    sets = ec::element_standard_sets(column, ec::ElementFacts{&column_class}, memo);
    EXPECT_EQ(shown(find_set(sets, "Pset_ColumnCommon")), (Strings{"Reference=C1", "LoadBearing=T"}));

    const std::string covering = "IFCCOVERING";
    const std::optional<std::string> ceiling_type = "CEILING";
    const ec::RecordBox box{square(10), 10, 10, 0.1, {}};
    const auto ceiling = element("Ceiling", {txt("m_family_name", "Compound Ceiling"), txt("m_type_name", "Tile"), txt("m_covering_finish", "Paint"), bands("m_slab_layers", {0.1}),
                                             txt("m_plan_profile_source", "partition_element_record_sketch_lines"),
                                             flag("m_slab_uncut", true)});
    // The facts are filled by position: the class, then the predefined type, then the box.
    sets = ec::element_standard_sets(ceiling, ec::ElementFacts{&covering, &ceiling_type, &box}, memo);
    // The reference is added first and creates the set that the finish needs; the finish alone
    // would be dropped.
    EXPECT_EQ(shown(find_set(sets, "Pset_CoveringCommon")), (Strings{"Reference=Tile", "Finish=Paint"}));
    EXPECT_EQ(shown(find_set(sets, "Qto_CoveringBaseQuantities")), (Strings{"GrossArea=100"}));
}

// The model mixes sets attached as entities, a set held by an element and sets of a type, because
// the removal has to reach each of these places.
TEST(LeaveOutBaseQuantities, EmptiesQuantitySetsOnly) {
    rvt::ifc::IfcModel model;
    const auto q = [](const char* name, int n) {
        PropertySet s{name, {}};
        for (int i = 0; i < n; ++i) s.properties.push_back({"P", PropertyValue::Count(i)});
        return s;
    };
    for (EntityIndex w = 0; w < 2; ++w) {
        // The index is taken before the element is pushed, so both sets refer to the element right
        // in front of them. Two rounds fill the indexes 0 to 5.
        const EntityIndex at = model.entities.size();
        model.entities.push_back(IfcEntity{Element{}});
        model.entities.push_back(IfcEntity{ElementPropertySet{q("Qto_WallBaseQuantities", 5), at}});
        model.entities.push_back(IfcEntity{ElementPropertySet{q("Pset_WallCommon", 2), at}});
    }
    Element own;
    own.property_set = q("Qto_ColumnBaseQuantities", 1);
    model.entities.push_back(IfcEntity{std::move(own)});
    // Near misses of the prefix: "Qto" lacks the underscore and "qto_Lower" has the wrong case, so
    // both must keep their property.
    model.entities.push_back(IfcEntity{ElementPropertySet{q("Qto", 1), 0}});
    model.entities.push_back(IfcEntity{ElementPropertySet{q("qto_Lower", 1), 0}});
    model.type_property_sets[3] = {q("Pset_DoorCommon", 1), q("Qto_DoorBaseQuantities", 2)};

    // The result counts properties and not sets: 5 from each of two walls, 1 from the column and 2
    // from the door type, 13 in all.
    EXPECT_EQ(rvt::ifc::leave_out_base_quantities(model), 2u * 5 + 1 + 2);
    // Sets among the entities are emptied but stay in place, since removing them would shift the
    // indexes by which other entities are referred to.
    EXPECT_TRUE(model.entities[1].as<ElementPropertySet>()->set.properties.empty());
    EXPECT_EQ(model.entities[2].as<ElementPropertySet>()->set.properties.size(), 2u);
    EXPECT_TRUE(model.entities[6].as<Element>()->property_set->properties.empty());
    EXPECT_EQ(model.entities[7].as<ElementPropertySet>()->set.properties.size(), 1u);
    EXPECT_EQ(model.entities[8].as<ElementPropertySet>()->set.properties.size(), 1u);
    // Nothing refers to type sets by an entity index, and here the quantity set is removed from
    // the list altogether.
    ASSERT_EQ(model.type_property_sets[3].size(), 1u);
    EXPECT_EQ(model.type_property_sets[3][0].name, "Pset_DoorCommon");
    // A second run finds nothing left to remove, so the pass may be repeated without effect.
    EXPECT_EQ(rvt::ifc::leave_out_base_quantities(model), 0u);
}

}  // namespace
