// The project's display units as IFC unit descriptions.

#include <gtest/gtest.h>

#include "rvt/ifc/project_units.hpp"

namespace {

using rvt::ProjectUnits;
using rvt::ProjectUnitsRead;
using namespace rvt::ifc;

ProjectUnitsResult of(ProjectUnits units) { return project_units_result(ProjectUnitsRead{std::move(units)}); }

std::vector<std::string> texts(const ProjectUnitsResult& r) {
    std::vector<std::string> out;
    for (const auto& a : r.assignments) out.push_back(a.ifc_unit.value_or("?"));
    return out;
}

TEST(ProjectUnits, DeclaredUnitsBecomeIfcUnits) {
    const struct {
        std::string spec;
        std::string unit;
        std::string text;  // empty: unsupported
    } cases[] = {
        {"autodesk.spec.aec:length-2.0.0", "autodesk.unit.unit:millimeters-1.0.1", "LENGTHUNIT:MILLI:METRE"},
        {"autodesk.spec.aec:length-2.0.0", "autodesk.unit.unit:feet-1.0.1", "LENGTHUNIT:FOOT:factor_to_METRE=0.3048"},
        {"autodesk.spec.aec:length", "autodesk.unit.unit:usSurveyFeet-1.0.0",
         "LENGTHUNIT:US SURVEY FOOT:factor_to_METRE=0.3048006096012192"},
        {"autodesk.spec.aec:area-2.0.0", "autodesk.unit.unit:hectares-1.0.0", "AREAUNIT:HECTARE:factor_to_SQUARE_METRE=10000"},
        {"autodesk.spec.aec:volume-2.0.0", "autodesk.unit.unit:cubicInches-1.0.0",
         "VOLUMEUNIT:CUBIC_INCH:factor_to_CUBIC_METRE=0.000016387064"},
        {"autodesk.spec.aec:angle-2.0.0", "autodesk.unit.unit:degrees-1.0.0",
         "PLANEANGLEUNIT:DEGREE:factor_to_RADIAN=0.017453292519943295"},
        {"autodesk.spec.aec.structural:mass-1.0.0", "autodesk.unit.unit:usTonnesMass-1.0.0",
         "MASSUNIT:SHORT TON:factor_to_GRAM=907184.74"},
        {"autodesk.spec.aec:time-1.0.0", "autodesk.unit.unit:minutes-1.0.0", "TIMEUNIT:MINUTE:factor_to_SECOND=60"},
        {"autodesk.spec.aec:length-2.0.0", "autodesk.unit.unit:squareMeters-1.0.1", ""},
        {"autodesk.spec.aec:length-2.0.0", "autodesk.unit.unit:furlongs-1.0.0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        const auto r = of({{c.spec, {c.unit}}});
        if (c.text.empty()) {
            EXPECT_TRUE(r.assignments.empty());
            EXPECT_EQ(r.unsupported, std::vector<std::string>{c.unit});
        } else {
            ASSERT_EQ(r.assignments.size(), 1u);
            EXPECT_EQ(r.assignments[0].unit_identifier, c.unit);
            EXPECT_EQ(r.assignments[0].ifc_unit, c.text);
            EXPECT_TRUE(r.unsupported.empty());
        }
        EXPECT_EQ(r.units_by_spec.at(c.spec), c.unit);
    }
}

TEST(ProjectUnits, SpecKeysAndTheirVersionSuffixes) {
    for (const std::string key : {"autodesk.spec.aec:length-2.a", "autodesk.spec.aec:length-", "autodesk.spec.aec:length-1..0",
                                  "autodesk.spec.aec:Length-1.0"}) {
        const auto r = of({{key, {"autodesk.unit.unit:meters-1.0.0"}}});
        EXPECT_TRUE(r.assignments.empty()) << key;
        EXPECT_TRUE(r.unsupported.empty()) << key;
        EXPECT_EQ(r.units_by_spec.size(), 1u);
    }
    // The first key byte-wise wins; kinds come in their own order.
    const auto r = of({{"autodesk.spec.aec:length-2.0.0", {"autodesk.unit.unit:meters-1.0.0"}},
                       {"autodesk.spec.aec:length-1.0.0", {"autodesk.unit.unit:feet-1.0.0"}},
                       {"autodesk.spec.aec:angle-1.0.0", {"autodesk.unit.unit:radians-1.0.0"}},
                       {"autodesk.spec.aec:slope-1.0.0", {"autodesk.unit.unit:percentage-1.0.0"}}});
    EXPECT_EQ(texts(r), (std::vector<std::string>{"LENGTHUNIT:FOOT:factor_to_METRE=0.3048", "PLANEANGLEUNIT:RADIAN"}));
    EXPECT_EQ(r.units_by_spec.size(), 4u);
    EXPECT_EQ(without_version_suffix("a-1.22.333"), "a");
}

TEST(ProjectUnits, UnreadOrUndeclaredUnitsGiveNothing) {
    const auto failed = project_units_result(ProjectUnitsRead{ProjectUnitsRead::Failed{"cannot"}});
    EXPECT_EQ(failed.read_error, "cannot");
    EXPECT_TRUE(failed.assignments.empty() && failed.unsupported.empty() && failed.units_by_spec.empty());
    const auto none = project_units_result(ProjectUnitsRead{ProjectUnitsRead::NoneDeclared{}});
    EXPECT_FALSE(none.read_error);
    EXPECT_TRUE(none.assignments.empty() && none.units_by_spec.empty());
}

}  // namespace
