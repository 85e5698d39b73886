#include <gtest/gtest.h>

#include "plotwerk/tables.hpp"

namespace plotwerk {
namespace {

Layer layer(std::string name, std::uint64_t handle = 0) {
    Layer l = Layer::make(std::move(name));
    l.handle = Handle(handle);
    return l;
}

TEST(Table, AddRefusesTakenKeyCaseBlind) {
    Table<Layer> t;
    ASSERT_TRUE(t.add(layer("Layer1", 1)).has_value());
    auto r = t.add(layer("layer1", 2));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(), "Entry 'layer1' already exists in table");
    ASSERT_NE(t.get("LAYER1"), nullptr);
    EXPECT_EQ(t.get("LAYER1")->handle.value, 1u);
    EXPECT_EQ(t.size(), 1u);
}

TEST(Table, UnicodeKeys) {
    EXPECT_EQ(table_key("straße"), "STRASSE");
    EXPECT_EQ(table_key("Ébène"), "ÉBÈNE");
    Table<Layer> t;
    ASSERT_TRUE(t.add(layer("straße")).has_value());
    EXPECT_NE(t.get("STRASSE"), nullptr);
}

TEST(Table, DerivedKeysOfDuplicates) {
    Table<Layer> t;
    t.add_allow_duplicate(layer("X", 0x2A));
    t.add_allow_duplicate(layer("X", 0x2A));
    t.add_allow_duplicate(layer("X", 0x2A));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t.keys()[0], "X");
    EXPECT_EQ(t.keys()[1], std::string("X\0" "2A", 4));
    EXPECT_EQ(t.keys()[2], std::string("X\0" "42-1", 6));
    EXPECT_FALSE(t.has_stale_keys());

    Table<Layer> five;
    for (const char* n : {"A", "B", "C", "D", "X"}) five.add_allow_duplicate(layer(n, 1));
    five.add_allow_duplicate(layer("X", 0));
    EXPECT_EQ(five.keys().back(), std::string("X\0" "5", 3));
}

TEST(Table, ReplaceAndRemoveKeepOrder) {
    Table<Layer> t;
    for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(t.add(layer(n)).has_value());
    t.add_or_replace(layer("B", 9));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t.at(1).name, "B");
    EXPECT_EQ(t.at(1).handle.value, 9u);
    auto removed = t.remove("A");
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->name, "a");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.at(0).name, "B");
    EXPECT_EQ(t.at(1).name, "c");
    EXPECT_EQ(t.get("c")->name, "c");
    EXPECT_FALSE(t.remove("zzz").has_value());
}

TEST(Table, StaleKeyAfterRename) {
    Table<Layer> t;
    ASSERT_TRUE(t.add(layer("Layer1")).has_value());
    EXPECT_FALSE(t.has_stale_keys());
    t.get_mut("layer1")->name = "Layer10";
    EXPECT_TRUE(t.has_stale_keys());
    EXPECT_TRUE(is_current_table_key(std::string("LAYER1\0" "2F", 9), "Layer1"));
    EXPECT_FALSE(is_current_table_key("LAYER", "Layer1"));
    EXPECT_FALSE(is_current_table_key("LAYER10", "Layer1"));
}

TEST(TableRecords, Defaults) {
    Layer l = Layer::make("0");
    EXPECT_EQ(l.color, Color::index(7));
    EXPECT_EQ(l.line_weight, LineWeight::default_weight());
    EXPECT_EQ(l.line_type, "Continuous");
    EXPECT_TRUE(l.plotting);
    EXPECT_EQ(l.transparency, Transparency::value(0));

    struct SpaceCase {
        const char* name;
        bool model, paper;
    };
    const SpaceCase spaces[] = {{"*Model_Space", true, false}, {"*MODEL_SPACE", true, false},
                                {"*Model_Space1", false, false}, {"*PAPER_SPACE", false, true},
                                {"*Paper_Space7", false, true}, {"*Paper_Spac", false, false}};
    for (const auto& c : spaces) {
        BlockRecord b = BlockRecord::make(c.name);
        EXPECT_EQ(b.is_model_space(), c.model) << c.name;
        EXPECT_EQ(b.is_paper_space(), c.paper) << c.name;
    }
    auto dc = BlockRecord::design_center_units_values(4);
    ASSERT_EQ(dc.size(), 5u);
    EXPECT_EQ(dc[3], XDataValue::integer16(4));
    EXPECT_EQ(dc[0].group_code(), 1000);
    EXPECT_EQ(dc[1].group_code(), 1002);

    DimStyle d = DimStyle::make("Standard");
    EXPECT_EQ(d.dimpost, "<>");
    EXPECT_EQ(d.dimasz, 0.18);
    EXPECT_EQ(d.dimexo, 0.625);
    EXPECT_EQ(d.dimdli, 3.75);
    EXPECT_EQ(d.dimjogang, 0.7853981633974483);
    EXPECT_EQ(d.dimtad, 1);
    EXPECT_EQ(d.dimzin, 8);
    EXPECT_EQ(d.dimdsep, 46);
    EXPECT_EQ(d.dimlwd, -2);
    EXPECT_TRUE(d.dimsah);
    EXPECT_EQ(d.dimclrd, Color::by_block());
}

}  // namespace
}  // namespace plotwerk
