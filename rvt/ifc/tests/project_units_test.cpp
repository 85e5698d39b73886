// The project's display units as IFC unit descriptions.

#include <gtest/gtest.h>

#include "rvt/ifc/project_units.hpp"

namespace {

using rvt::ProjectUnits;
using rvt::ProjectUnitsRead;
using namespace rvt::ifc;

// Skips the reading of a project and wraps the given units as if they had been read successfully.
ProjectUnitsResult of(ProjectUnits units) { return project_units_result(ProjectUnitsRead{std::move(units)}); }

// Shows an assignment without a text as "?", so that a missing text fails the comparison instead
// of throwing.
std::vector<std::string> texts(const ProjectUnitsResult& r) {
    std::vector<std::string> out;
    for (const auto& a : r.assignments) out.push_back(a.ifc_unit.value_or("?"));
    return out;
}

TEST(ProjectUnits, DeclaredUnitsBecomeIfcUnits) {
    const struct {
        // The suffix with the version is optional: the row with the plain length key resolves like
        // those ending in -2.0.0.
        std::string spec;
        // The unit has to fit the kind of the spec. Square metres for a length are refused just
        // like a name that is not known.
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
            // An unsupported unit is reported under its full identifier, including the version.
            EXPECT_EQ(r.unsupported, std::vector<std::string>{c.unit});
        } else {
            ASSERT_EQ(r.assignments.size(), 1u);
            EXPECT_EQ(r.assignments[0].unit_identifier, c.unit);
            EXPECT_EQ(r.assignments[0].ifc_unit, c.text);
            EXPECT_TRUE(r.unsupported.empty());
        }
        // The map keeps the spec and the unit as declared, whether or not an IFC text was found
        // for them.
        EXPECT_EQ(r.units_by_spec.at(c.spec), c.unit);
    }
}

TEST(ProjectUnits, SpecKeysAndTheirVersionSuffixes) {
    // The first three end in something other than a dash and dot-separated numbers, so nothing is
    // cut off and the key matches no kind. The last has a proper suffix but a capital letter, and
    // the comparison minds case.
    for (const std::string key : {"autodesk.spec.aec:length-2.a", "autodesk.spec.aec:length-", "autodesk.spec.aec:length-1..0",
                                  "autodesk.spec.aec:Length-1.0"}) {
        const auto r = of({{key, {"autodesk.unit.unit:meters-1.0.0"}}});
        EXPECT_TRUE(r.assignments.empty()) << key;
        // Unsupported is kept for units of a recognised kind; an unrecognised spec is not reported
        // there.
        EXPECT_TRUE(r.unsupported.empty()) << key;
        EXPECT_EQ(r.units_by_spec.size(), 1u);
    }
    // The first key byte-wise wins; kinds come in their own order.
    const auto r = of({{"autodesk.spec.aec:length-2.0.0", {"autodesk.unit.unit:meters-1.0.0"}},
                       {"autodesk.spec.aec:length-1.0.0", {"autodesk.unit.unit:feet-1.0.0"}},
                       {"autodesk.spec.aec:angle-1.0.0", {"autodesk.unit.unit:radians-1.0.0"}},
                       {"autodesk.spec.aec:slope-1.0.0", {"autodesk.unit.unit:percentage-1.0.0"}}});
    // length-1.0.0 sorts before length-2.0.0, so feet win over metres although listed second. The
    // length comes before the angle despite the byte order of their keys, and the slope gives no
    // assignment.
    EXPECT_EQ(texts(r), (std::vector<std::string>{"LENGTHUNIT:FOOT:factor_to_METRE=0.3048", "PLANEANGLEUNIT:RADIAN"}));
    // The losing length and the slope are left out of the assignments but kept here.
    EXPECT_EQ(r.units_by_spec.size(), 4u);
    EXPECT_EQ(without_version_suffix("a-1.22.333"), "a");
}

// A failed read and a project without declared units both give empty lists; the error text is what
// tells them apart.
TEST(ProjectUnits, UnreadOrUndeclaredUnitsGiveNothing) {
    const auto failed = project_units_result(ProjectUnitsRead{ProjectUnitsRead::Failed{"cannot"}});
    EXPECT_EQ(failed.read_error, "cannot");
    EXPECT_TRUE(failed.assignments.empty() && failed.unsupported.empty() && failed.units_by_spec.empty());
    const auto none = project_units_result(ProjectUnitsRead{ProjectUnitsRead::NoneDeclared{}});
    EXPECT_FALSE(none.read_error);
    EXPECT_TRUE(none.assignments.empty() && none.units_by_spec.empty());
}

TEST(ProjectUnits, StringRecordsGiveTheUnitMaps) {
    // The names sort as area, length, volume. The cases rely on that order, since a run of pairs
    // counts as one map while its specs rise.
    const std::string a = "autodesk.spec.aec:area-2.0.0", l = "autodesk.spec.aec:length-2.0.0";
    const std::string v = "autodesk.spec.aec:volume-2.0.0";
    const std::string ft = "autodesk.unit.unit:feet-1.0.1", m = "autodesk.unit.unit:meters-1.0.1";
    const std::string sf = "autodesk.unit.unit:squareFeet-1.0.1";
    using Units = std::map<std::string, std::string>;
    const struct {
        std::vector<std::string> texts;
        // Also none in the row with a failure text, so the loop has to look at the failure first.
        std::optional<Units> units;  // none: nothing declared
        std::string failure;
    } cases[] = {
        {{}, std::nullopt, ""},
        {{l, ft}, std::nullopt, ""},                                     // one pair is no map
        {{"x", a, sf, l, ft, "y"}, Units{{a, sf}, {l, ft}}, ""},
        {{a, sf, l, ft, a, sf}, Units{{a, sf}, {l, ft}}, ""},            // the third spec does not rise
        {{a, sf, l, ft, "-", a, sf, l, ft}, Units{{a, sf}, {l, ft}}, ""},  // two maps that agree
        {{a, sf, l, ft, "-", a, sf, l, m}, std::nullopt, "its UnitsElem holds no spec names, and the partition's 2 unit maps disagree"},
        {{l, ft, v}, std::nullopt, ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The views point into the strings of the case, which outlive the call.
        std::vector<std::string_view> texts(c.texts.begin(), c.texts.end());
        const auto read = rvt::project_units_from_strings(texts, std::nullopt);
        if (!c.failure.empty()) {
            const auto* failed = std::get_if<ProjectUnitsRead::Failed>(&read.value);
            // Stops here when the alternative is another one, because the pointer is null then and
            // the next line reads through it.
            ASSERT_TRUE(failed) << i;
            EXPECT_EQ(failed->message, c.failure);
        } else if (!c.units) {
            EXPECT_TRUE(std::holds_alternative<ProjectUnitsRead::NoneDeclared>(read.value)) << i;
        } else {
            const auto* units = std::get_if<ProjectUnits>(&read.value);
            ASSERT_TRUE(units) << i;
            Units got;
            // Reduces each entry to its unit identifier, the one part the table states.
            for (const auto& [spec, unit] : *units) got[spec] = unit.unit_identifier;
            EXPECT_EQ(got, *c.units) << i;
        }
    }
    // Both maps give square feet for the area but differ on the length, feet against metres.
    const std::vector<std::string_view> disagree = {a, sf, l, ft, "-", a, sf, l, m};
    // With a reason passed in, the message says that the element did not read and quotes the
    // reason in brackets; without one, as in the table, it says that the element holds no spec
    // names.
    const auto read = rvt::project_units_from_strings(disagree, std::string("no graphs"));
    EXPECT_EQ(std::get<ProjectUnitsRead::Failed>(read.value).message,
              "its UnitsElem did not read (no graphs), and the partition's 2 unit maps disagree");
}

}  // namespace
