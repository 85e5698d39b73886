// System type names of pipes, wall sweeps, ramps and levels, from records
// built in the test.

#include "rvt/research/native_element_types.hpp"

#include <gtest/gtest.h>

#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

namespace types = rvt::research::native_element_types;
using namespace native_graph_fixture;

Record type_record(std::uint64_t id, std::string type_class, std::string name) {
    return record(id, type_class, {object(type_class, {}), object("SymbolInfo", {{"m_name", Fv::str(std::move(name))}})});
}

Record instance(std::uint64_t id, std::string cls, std::string_view member, std::int64_t type) {
    return record(id, cls, {object("Element", {}), object(cls, {{member, native_graph_fixture::id(type)}})});
}

TEST(NativeElementTypes, SystemTypeNamesThroughTheKindsTypeMember) {
    FakeWalk fake;
    fake.records = {
        instance(10, "Level", "m_attrId", 100),
        type_record(100, "LevelAttributes", "Storey Level"),
        instance(11, "Ramp", "m_rampAttrId", 200),  // wanted as a level
        instance(12, "RbsPipeCurve", "m_idType", 100),  // names a level type
        instance(13, "Ramp", "m_rampAttrId", 200),
        type_record(200, "RampAttributes", "Ramp A"),
        type_record(200, "RampAttributes", "Ramp B"),  // the copies disagree
        instance(14, "WallSweep", "m_typeId", 300),
        type_record(300, "CorniceAttr", "Sweep"),
        instance(15, "RbsPipeCurve", "m_idType", 400),  // a type without record
        instance(16, "Level", "m_attrId", 100),
        instance(16, "Level", "m_attrId", 101),  // the copies disagree
    };
    auto file = small_file();
    const types::Wanted wanted{{10, "Level"}, {11, "Level"}, {12, "Pipe"}, {13, "Ramp"},
                               {14, "WallSweep"}, {15, "Pipe"}, {16, "Level"}, {17, "Door"}};
    auto named = types::system_type_names(file, wanted, fake.walk());
    ASSERT_TRUE(named) << named.error().text();
    const types::TypeNames expected{{10, {100, "Storey Level"}}, {14, {300, "Sweep"}}};
    EXPECT_EQ(*named, expected);
    ASSERT_EQ(fake.walks, 1);
    EXPECT_EQ(fake.asked[0].size(), wanted.size());

    // Nothing wanted reads nothing; a failed walk is the error.
    EXPECT_TRUE(types::system_type_names(file, {}, fake.walk())->empty());
    EXPECT_EQ(fake.walks, 1);
    fake.fail = true;
    EXPECT_FALSE(types::system_type_names(file, wanted, fake.walk()));
}

}  // namespace
