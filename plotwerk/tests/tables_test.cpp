/*
 * Checks the named tables of a drawing and the way a document repairs them after renames. A table
 * keeps its records in order and finds them by a key folded from the name, or by handle; records
 * are lent out for change, so a rename leaves the old key in place until resync_table_keys runs.
 * That call gives renamed records new keys and carries the new names into the header, entities and
 * layers that refer to them. The handle lookup is held against a plain walk after a chain of
 * changes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/document.hpp"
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
    // The message quotes the name as it was given, not its folded key, and the refused record
    // leaves the first one as it was.
    EXPECT_EQ(r.error().to_string(), "Entry 'layer1' already exists in table");
    ASSERT_NE(t.get("LAYER1"), nullptr);
    EXPECT_EQ(t.get("LAYER1")->handle.value, 1u);
    EXPECT_EQ(t.size(), 1u);
}

TEST(Table, UnicodeKeys) {
    // Folding is more than an ASCII upper case: ß becomes two letters, so a key can be longer than
    // its name, and both spellings reach the same record.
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
    // A duplicate's key is the name, a NUL and the handle in hexadecimal. The explicit length of 4
    // keeps the NUL from ending the string, and splitting the literal stops \0 from taking the
    // digit 2 into its octal escape.
    EXPECT_EQ(t.keys()[1], std::string("X\0" "2A", 4));
    // With "2A" taken as well, the suffix becomes the handle in decimal, 0x2A = 42, and a counter.
    EXPECT_EQ(t.keys()[2], std::string("X\0" "42-1", 6));
    EXPECT_FALSE(t.has_stale_keys());

    Table<Layer> five;
    for (const char* n : {"A", "B", "C", "D", "X"}) five.add_allow_duplicate(layer(n, 1));
    five.add_allow_duplicate(layer("X", 0));
    // Without a handle to tell it apart, the sixth record gets the number of records already
    // present, 5, as its suffix.
    EXPECT_EQ(five.keys().back(), std::string("X\0" "5", 3));
}

TEST(Table, ReplaceAndRemoveKeepOrder) {
    Table<Layer> t;
    for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(t.add(layer(n)).has_value());
    t.add_or_replace(layer("B", 9));
    ASSERT_EQ(t.size(), 3u);
    // Replacing keeps the position of the old record but takes the new spelling of the name.
    EXPECT_EQ(t.at(1).name, "B");
    EXPECT_EQ(t.at(1).handle.value, 9u);
    auto removed = t.remove("A");
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->name, "a");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.at(0).name, "B");
    EXPECT_EQ(t.at(1).name, "c");
    // Removing "a" moves the later records down by one, so the lookup by key must follow them to
    // their new positions.
    EXPECT_EQ(t.get("c")->name, "c");
    EXPECT_FALSE(t.remove("zzz").has_value());
}

TEST(Table, StaleKeyAfterRename) {
    Table<Layer> t;
    ASSERT_TRUE(t.add(layer("Layer1")).has_value());
    EXPECT_FALSE(t.has_stale_keys());
    // The record is changed through the pointer, unseen by the table, which still files it under
    // LAYER1.
    t.get_mut("layer1")->name = "Layer10";
    EXPECT_TRUE(t.has_stale_keys());
    // The key is compared up to its NUL, so a suffixed key stays current for its plain name. A
    // mere common beginning is not enough, whichever of the two is longer.
    EXPECT_TRUE(is_current_table_key(std::string("LAYER1\0" "2F", 9), "Layer1"));
    EXPECT_FALSE(is_current_table_key("LAYER", "Layer1"));
    EXPECT_FALSE(is_current_table_key("LAYER10", "Layer1"));
}

// A large table finds records by handle through an index: whatever the
// callers change in place or in the table's order, a lookup gives the first
// record that holds the handle, as a walk over the records would.
TEST(Table, FindsTheFirstRecordOfAHandleAfterEveryChange) {
    Table<Layer> t;
    for (std::uint64_t i = 0; i < 100; ++i) t.add(layer(fmt::format("L{}", i), 0x100 + i));
    // The reference answer. It walks the table as const, so that the check itself lends no record
    // out for change, and it matches nothing for a null handle.
    auto walk = [&](Handle h) -> const Layer* {
        for (const Layer& l : std::as_const(t))
            if (!h.is_null() && l.handle == h) return &l;
        return nullptr;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other and must stay in this order. L30 first shares 0x105 with L5,
    // then becomes its only holder when L5 moves to 0x200, and the next step finds L5 by that
    // 0x200.
    const Step steps[] = {
        {"nothing", [] {}},
        {"a record found by name takes another's handle", [&] { t.get_mut("L30")->handle = Handle(0x105); }},
        {"the first holder gives it up", [&] { t.get_mut("L5")->handle = Handle(0x200); }},
        {"a record found by handle takes a new one", [&] { t.with_handle(Handle(0x200))->handle = Handle(0x201); }},
        {"a record by position takes the null handle", [&] { t.at(7).handle = Handle{}; }},
        {"a walk for change", [&] {
             // This creates shared handles: 0x102 is 258, a multiple of 3, so L2 moves to 0x103,
             // which L3 already holds. Removing L2 later makes L3 the first holder.
             for (Layer& l : t)
                 if (l.handle.value % 3 == 0) l.handle = Handle(l.handle.value + 1);
         }},
        {"a record added with a handle held", [&] { t.add_allow_duplicate(layer("L1", 0x110)); }},
        {"a record replaced", [&] { t.add_or_replace(layer("L12", 0x300)); }},
        {"a record removed", [&] { t.remove("L2"); }},
        {"a new order", [&] {
             std::vector<std::size_t> order(t.size());
             // Reversing the records turns the last holder of a shared handle into the first.
             for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
             t.reorder(order);
         }},
        {"a copy", [&] { t = Table<Layer>(t); }},
        {"many records lent out", [&] {
             // Neighbours get the same handle, records 0 and 1 both 0x400, and the lookup must
             // give the earlier one.
             for (std::size_t i = 0; i < t.size(); ++i) t.at(i).handle = Handle(0x400 + i / 2);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The range takes in the handles used above, unused ones and zero. Pointers are compared,
        // so an equal record at another position would fail.
        for (std::uint64_t h = 0; h < 0x600; ++h) ASSERT_EQ(std::as_const(t).with_handle(Handle(h)), walk(Handle(h))) << h;
    }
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
    // The model space name must match as a whole, while a paper space name may go on after the
    // prefix; letter case counts in neither.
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
    // The units passed in stand at position 3 of the five values.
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
    // 46 is the character code of the full stop.
    EXPECT_EQ(d.dimdsep, 46);
    EXPECT_EQ(d.dimlwd, -2);
    EXPECT_TRUE(d.dimsah);
    EXPECT_EQ(d.dimclrd, Color::by_block());
}

}  // namespace
}  // namespace plotwerk

namespace plotwerk {
namespace {

TEST(TableKeyResync, CurrentKeysChangeNothing) {
    CadDocument doc;
    const CadDocument before = doc;
    EXPECT_FALSE(doc.has_stale_table_keys());
    EXPECT_EQ(doc.resync_table_keys(), 0u);
    EXPECT_EQ(doc.layers.keys(), before.layers.keys());
    // A change of letter case only keeps the key current.
    doc.layers.get_mut("0")->name = "0";
    doc.line_types.get_mut("continuous")->name = "CONTINUOUS";
    EXPECT_FALSE(doc.has_stale_table_keys());
}

TEST(TableKeyResync, LayerRenameFollowsReferences) {
    CadDocument doc;
    Layer walls = Layer::make("Walls");
    walls.handle = Handle(0x60);
    ASSERT_TRUE(doc.layers.add(walls).has_value());
    ASSERT_TRUE(doc.layers.add(Layer::make("Other")).has_value());
    // The references are spelled in other letter cases than the layer, since they are matched
    // without regard to case.
    doc.header.clayer = "walls";
    Line on_walls = Line::make();
    on_walls.common.layer = "WALLS";
    on_walls.common.raw_record = std::make_shared<const std::vector<std::byte>>(4);
    Line elsewhere = Line::make();
    elsewhere.common.raw_record = on_walls.common.raw_record;
    const Handle a = *doc.add_loaded_entity(on_walls), b = *doc.add_loaded_entity(elsewhere);
    const CadDocument caller = doc;  // shares the entity values

    doc.layers.get_mut("Walls")->name = "Doors";
    EXPECT_TRUE(doc.has_stale_table_keys());
    EXPECT_EQ(doc.resync_table_keys(), 1u);
    // The renamed record keeps its position between the others; only its key changes.
    EXPECT_EQ(doc.layers.keys(), (std::vector<std::string>{"0", "DOORS", "OTHER"}));
    EXPECT_EQ(doc.layers.get("doors")->handle.value, 0x60u);
    EXPECT_EQ(doc.header.clayer, "Doors");
    EXPECT_EQ(doc.get_entity(a)->layer(), "Doors");
    // The cached bytes still describe the old layer, so the rewritten entity drops them. The
    // entity on another layer keeps its own pointer to the same bytes.
    EXPECT_EQ(doc.get_entity(a)->common().raw_record, nullptr);
    EXPECT_NE(doc.get_entity(b)->common().raw_record, nullptr);
    // The copy shares entity values with the document, so the rename must reach a separate value
    // and leave the copy's alone.
    EXPECT_EQ(caller.get_entity(a)->layer(), "WALLS");
    EXPECT_EQ(doc.resync_table_keys(), 0u);
}

TEST(TableKeyResync, CollisionsGetSuffixedKeys) {
    CadDocument doc;
    for (auto [name, h] : {std::pair{"X", 0x2A}, std::pair{"Y", 0x2B}, std::pair{"Z", 0x2C}}) {
        Layer l = Layer::make(name);
        l.handle = Handle(h);
        ASSERT_TRUE(doc.layers.add(l).has_value());
    }
    // X and Y swap names; Z takes the name "0" of an existing layer.
    doc.header.clayer = "x";
    Line on_y = Line::make();
    on_y.common.layer = "Y";
    const Handle line = *doc.add_loaded_entity(on_y);
    // Lookups still go by the old keys here. The record at position 2 is the former Y, reached by
    // position.
    doc.layers.get_mut("X")->name = "Y";
    doc.layers.at(2).name = "X";
    doc.layers.get_mut("Z")->name = "0";
    EXPECT_EQ(doc.resync_table_keys(), 3u);
    using namespace std::string_literals;
    // The keys come out as if the records were taken in order: "Y" is still held by the next
    // record when the first asks for it, so that one gets a suffix, and "X" is free by the time
    // the second needs it.
    EXPECT_EQ(doc.layers.keys(), (std::vector<std::string>{"0", "Y\0"s "2A", "X", "0\0"s "2C"}));
    // References follow their records through the swap; those to "0"
    // still mean the layer that kept that name.
    EXPECT_EQ(doc.header.clayer, "Y");
    // Names are mapped once from old to new. Renaming X to Y and then Y to X in turn would have
    // brought the current layer back to "X".
    EXPECT_EQ(doc.get_entity(line)->layer(), "X");
    EXPECT_EQ(doc.layers.get("0")->handle, CadDocument().layers.get("0")->handle);

    // A taken suffixed key moves on to the counter form.
    Layer w = Layer::make("W");
    w.handle = Handle(0x2C);
    ASSERT_TRUE(doc.layers.add(w).has_value());
    doc.layers.get_mut("W")->name = "0";
    // Only W counts as changed: the suffixed key that Z received is already current for the name
    // "0".
    EXPECT_EQ(doc.resync_table_keys(), 1u);
    EXPECT_EQ(doc.layers.keys().back(), "0\0"s "2C-1");
}

TEST(TableKeyResync, LineTypeAndTextStyleRenames) {
    CadDocument doc;
    Line l = Line::make();
    l.common.linetype = "continuous";
    const Handle h = *doc.add_loaded_entity(l);
    doc.header.celtype = "Continuous";
    doc.line_types.get_mut("Continuous")->name = "Solid";
    doc.text_styles.get_mut("Standard")->name = "Body";
    doc.dim_styles.get_mut("Standard")->name = "Dims";
    doc.header.dimstyle = "Standard";
    EXPECT_EQ(doc.resync_table_keys(), 3u);
    EXPECT_EQ(doc.header.celtype, "Solid");
    EXPECT_EQ(doc.header.textstyle, "Body");
    // The dimension style gets its new key, but this header name is left as it was.
    EXPECT_EQ(doc.header.dimstyle, "Standard");
    EXPECT_EQ(doc.get_entity(h)->common().linetype, "Solid");
    // Layers refer to line types too, so the default layer follows the rename.
    EXPECT_EQ(doc.layers.get("0")->line_type, "Solid");
    EXPECT_NE(doc.dim_styles.get("DIMS"), nullptr);
}

}  // namespace
}  // namespace plotwerk
