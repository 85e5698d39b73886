/*
 * Checks lookups of dynamic block names and two helpers for small objects against tables of
 * expected results. The name tests go from a DXF name to a numbered entity kind and from there to
 * a class name, with an empty optional for a miss at either step. The material and history node
 * tests start from default objects and change fields, so each expectation shows what one change
 * does.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "plotwerk/objects/dynamic_block_names.hpp"
#include "plotwerk/objects/small_objects.hpp"

namespace plotwerk::objects {
namespace {

TEST(DynamicBlockNames, ObjectNamesAndEntities) {
    // Upper, lower and mixed case are all accepted, so the comparison must ignore case.
    for (std::string_view name : {"blockxygrip", "BLOCKVISIBILITYGRIP", "acad_evaluation_graph",
                                  "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "BlockHorizontalConstraintParameter"})
        EXPECT_TRUE(is_dynamic_block_object_name(name)) << name;
    // The whole name has to match: a leading space is enough to refuse BLOCKXYGRIP, and an entity
    // name such as XYGRIPENTITY is not an object name.
    for (std::string_view name : {"BLOCKVISIBILITYPARAMETER", "", " BLOCKXYGRIP", "BLOCKREPRESENTATION_DATA",
                                  "XYGRIPENTITY"})
        EXPECT_FALSE(is_dynamic_block_object_name(name)) << name;

    struct Case {
        std::string_view dxf;
        std::optional<std::string_view> class_name;
    };
    for (const Case& c : std::vector<Case>{{"xygripentity", "AcDbBlockXYGripEntity"},
                                           {"BASEPOINTPARAMETERENTITY", "AcDbBlockBasepointParameterEntity"},
                                           {"AlignmentParameterEntity", "AcDbBlockAlignmentParameterEntity"},
                                           {"ANGULARCONSTRAINTPARAMETERENTITY", std::nullopt},
                                           {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", std::nullopt},
                                           {"", std::nullopt}}) {
        const auto kind = dynamic_block_entity_from_dxf_name(c.dxf);
        // A DXF name without a kind is turned into an empty class name, so one comparison covers
        // both hits and misses.
        EXPECT_EQ(kind ? dynamic_block_entity_class_name(*kind) : std::nullopt, c.class_name) << c.dxf;
    }
    // The angular constraint entity has a class name but no DXF name.
    EXPECT_EQ(dynamic_block_entity_class_name(8), "AcDbBlockAngularConstraintParameterEntity");
    EXPECT_EQ(dynamic_block_entity_class_name(15), std::nullopt);
}

TEST(SmallObjects, MaterialAdvancedData) {
    struct Case {
        const char* name;
        // Lambdas that capture nothing convert to this plain function pointer.
        void (*change)(Material&);
        bool advanced;
    };
    const std::vector<Case> cases = {
        {"defaults", [](Material&) {}, false},
        {"advanced values came", [](Material& m) { m.advanced = true; }, true},
        {"two-sided", [](Material& m) { m.two_sided = 1; }, true},
        {"group 293", [](Material& m) { m.flag_293 = 1; }, true},
        {"colour bleed", [](Material& m) { m.advanced_scales[0] = 0.5; }, true},
        {"luminance", [](Material& m) { m.advanced_scales[4] = 1; }, true},
        {"normal map strength", [](Material& m) { m.advanced_scales[5] = 2; }, true},
        {"final gather mode", [](Material& m) { m.advanced_modes[3] = 1; }, true},
        {"normal map", [](Material& m) { m.normal_map.file_name = "n.png"; }, true},
        {"diffuse map only", [](Material& m) { m.diffuse_map.file_name = "d.png"; }, false},
    };
    for (const Case& c : cases) {
        // A new material for each case keeps one change from leaking into the next; "diffuse map
        // only" would otherwise inherit the advanced flag and fail.
        Material m;
        c.change(m);
        EXPECT_EQ(has_advanced_data(m), c.advanced) << c.name;
    }
}

TEST(SmallObjects, SavedEvaluationOfAHistoryNode) {
    SolidHistoryNodeBase node;
    node.expression.second_long = 3;
    node.expression.third_long = 4;
    node.expression.id = 9;
    // With no value in the expression, the result gets -1 and -9999 for the first long and the
    // value code, while the other numbers are carried over from the node.
    BlockEvalExpression e = saved_eval(node);
    EXPECT_EQ(e.first_long, -1);
    EXPECT_EQ(e.value_code, -9999);
    EXPECT_EQ(std::make_tuple(e.second_long, e.third_long, e.id), std::make_tuple(3, 4, 9));

    node.expression.value = 2.5;
    node.expression.first_long = 7;
    // Once a value is present the node's own first long and value code are used: 7, and 0 for the
    // code, which has not been set yet.
    e = saved_eval(node);
    EXPECT_EQ(e.value_code, 0);
    EXPECT_EQ(e.first_long, 7);
    EXPECT_EQ(e.value, BlockEvalValue(2.5));

    node.expression.value_code = 40;
    EXPECT_EQ(saved_eval(node).value_code, 40);
}

}  // namespace
}  // namespace plotwerk::objects
