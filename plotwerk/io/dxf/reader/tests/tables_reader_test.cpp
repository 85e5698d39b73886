/*
 * Builds small drawings from group code and value pairs, reads them, and checks the table records
 * that come out. Tests of sound input go through read_tables_strict, which wraps table pairs in a
 * file, reads it with the strict setting and hands back the document. Records are then looked up
 * by name or position, while extended data, reactors and extension dictionaries are looked up by
 * the owning record's handle. The tests of damaged files and of binary input call read_drawing
 * directly, because they need the error, the diagnostics or a second encoding. Each test builds
 * its own documents, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::fixtures;

// The tables, then the entities (when given) in an ENTITIES section.
CadDocument read_tables_strict(const Pairs& body, const Pairs& entities = {}) {
    // Entities are needed by tests whose records refer to them by handle, such as the block
    // references of Door.
    Pairs file = tables_file(body);
    if (!entities.empty()) {
        Pairs section{{0, "SECTION"}, {2, "ENTITIES"}};
        section.insert(section.end(), entities.begin(), entities.end());
        section.push_back({0, "ENDSEC"});
        // Inserting before the last pair keeps that pair last, so the new section comes after the
        // tables and still inside the file.
        file.insert(file.end() - 1, section.begin(), section.end());
    }
    // The second argument chooses how damage is treated: false makes the read fail at the first
    // error, true skips the damaged part and records a diagnostic, as the DamagedTables test
    // shows.
    auto o = read_drawing(text_dxf(file), false);
    // The error is streamed only when the expectation fails, so error() is not called on a
    // successful read. A function that returns a value cannot use ASSERT_TRUE, hence the empty
    // document below, on which the caller's own checks then run.
    EXPECT_TRUE(o.has_value()) << o.error().to_string();
    return o ? std::move(o->document) : CadDocument{};
}

// Returns null when nothing is stored under the handle. The pointer points into the document, so
// the document must outlive it; callers keep it in a local variable.
const ExtendedData* stored_xdata(const CadDocument& doc, Handle h) {
    auto it = doc.object_xdata.find(h);
    return it == doc.object_xdata.end() ? nullptr : &it->second;
}

// Reads four layers that mix flags, colours and application data in one table, so that a value
// leaking from one record into the next would show. The table head carries its own handle and
// dictionary group ahead of the first record.
TEST(LayerTable, RecordsColoursFlagsAndExtendedData) {
    const CadDocument doc = read_tables_strict(table(
        "LAYER", {{5, " 2 "}, {102, "{ACAD_XDICTIONARY"}, {360, "A0"}, {102, "}"}, {100, "AcDbSymbolTable"}, {70, "9"},
                  {0, "LAYER"}, {5, "10"}, {2, "0"}, {62, "-5"}, {70, "5"}, {6, "Dashed"},
                  {0, "LAYER"}, {5, "11"}, {2, "Walls"}, {62, "0"}, {70, "112"}, {290, "0"}, {370, "-3"},
                  {0, "LAYER"}, {5, "12"}, {2, "OUTER"}, {102, "{ACAD_REACTORS"}, {330, "99"}, {102, "}"},
                  {102, "{ACAD_XDICTIONARY"}, {360, "B0"}, {102, "}"},
                  {62, "-5"}, {420, "16711680"}, {370, "9999"}, {430, "RAL$RAL 1000"},
                  {1001, "AcCmTransparency"}, {1071, "33554432"},
                  {1001, "AcAecLayerStandard"}, {1000, ""}, {1000, "Outer walls"},
                  {0, "LAYER"}, {5, "13"}, {2, "Hidden"}, {62, "300"}, {1001, "AcCmTransparency"}, {1071, "16777216"},
                  {1001, "AcAecLayerStandard"}, {1000, ""}}));
    // Keys are the names in upper case, in file order. The positions used below depend on that
    // order.
    ASSERT_EQ(doc.layers.keys(), (std::vector<std::string>{"0", "WALLS", "OUTER", "HIDDEN"}));
    // The head's handle is written as " 2 " with blanks, and must reach both the table and the
    // header variable that points to it.
    EXPECT_EQ(doc.layers.handle(), Handle(2));
    EXPECT_EQ(doc.header.layers_control, Handle(2));
    EXPECT_EQ(doc.extension_dictionaries.at(Handle(2)), Handle(0xA0));

    // Colour -5 means two things: the sign turns the layer off and the magnitude gives index 5.
    // Flags 5 are 1 + 4, frozen and locked, with bit 2 for new viewports left clear.
    const Layer& zero = doc.layers.at(0);
    EXPECT_EQ(zero.handle, Handle(0x10));
    EXPECT_TRUE(zero.off);
    EXPECT_EQ(zero.color, Color::index(5));
    EXPECT_TRUE(zero.frozen && zero.locked && !zero.frozen_in_new_viewports);
    EXPECT_EQ(zero.line_type, "Dashed");

    // Despite the variable's name this is the OUTER record, not Walls. The lower case lookup shows
    // that get ignores letter case, while the name keeps the spelling of the file.
    const Layer& walls = *doc.layers.get("outer");
    EXPECT_EQ(walls.name, "OUTER");
    EXPECT_EQ(walls.handle, Handle(0x12));
    EXPECT_TRUE(walls.off);
    // 16711680 is 0xFF0000, so the 420 value gives red and replaces index 5 from the earlier 62.
    // The layer still stays off, because the sign of the 62 value is kept apart from the colour.
    EXPECT_EQ(walls.color, Color::rgb(255, 0, 0));
    EXPECT_EQ(walls.line_weight, LineWeight::value(9999));
    // The 430 value is split at the dollar sign: "RAL$RAL 1000" gives the book "RAL" and the name
    // "RAL 1000".
    EXPECT_EQ(walls.color_book_name, std::optional<std::string>("RAL"));
    EXPECT_EQ(walls.color_name, std::optional<std::string>("RAL 1000"));
    // 33554432 is 0x02000000. The top byte 2 says that a value follows, and the low byte is
    // counted down from 255, so 0 gives 255 - 0 = 255.
    EXPECT_EQ(walls.transparency, Transparency::value(255));
    // The description is the second string under AcAecLayerStandard; the first one is empty here.
    EXPECT_EQ(walls.description, std::optional<std::string>("Outer walls"));
    EXPECT_TRUE(walls.plotting);
    EXPECT_EQ(doc.extension_dictionaries.at(Handle(0x12)), Handle(0xB0));
    const ExtendedData* xdata = stored_xdata(doc, Handle(0x12));
    ASSERT_NE(xdata, nullptr);
    // Both application groups stay in the stored extended data, in file order, even though
    // transparency and description were already taken from them.
    ASSERT_EQ(xdata->records().size(), 2u);
    EXPECT_EQ(xdata->records()[1].application_name, "AcAecLayerStandard");

    const Layer& hidden = *doc.layers.get("Hidden");
    EXPECT_FALSE(hidden.off);
    // 300 is outside the colour index range and falls back to index 7, with the layer left on
    // because the number is not negative.
    EXPECT_EQ(hidden.color, Color::index(7));
    // 16777216 is 0x01000000; a top byte of 1 selects the by-block setting instead of a number.
    EXPECT_EQ(hidden.transparency, Transparency::by_block());
    // With a single empty string in the group the description is present but empty, which differs
    // from a layer without any description.
    EXPECT_EQ(hidden.description, std::optional<std::string>(""));
}

// Each case adds a few pairs to a minimal layer named L and reads it in a document of its own, so
// a failure points to one rule.
TEST(LayerTable, SingleFieldRules) {
    struct Case {
        const char* name;
        Pairs pairs;
        std::function<void(const Layer&)> check;
    };
    // The order of pairs matters in "colour then number": the later 62 replaces the earlier 420.
    // In "clear", 33554687 is 0x020000FF, which gives 255 - 255 = 0. In "unknown top byte",
    // 83886080 is 0x05000000, and a top byte of 5 falls back to 0. A plot style handle of 0 counts
    // as no handle, and "BOOK$" with nothing after the dollar sign leaves the colour name unset.
    const Case cases[] = {
        {"by block, on", {{62, "0"}}, [](const Layer& l) { EXPECT_EQ(l.color, Color::by_block()); EXPECT_FALSE(l.off); }},
        {"most negative number", {{62, "-32768"}}, [](const Layer& l) { EXPECT_EQ(l.color, Color::index(255)); EXPECT_TRUE(l.off); }},
        {"colour then number", {{420, "255"}, {62, "3"}}, [](const Layer& l) { EXPECT_EQ(l.color, Color::index(3)); }},
        {"xref bits only", {{70, "112"}}, [](const Layer& l) { EXPECT_TRUE(l.xref_dependent && l.xref_resolved && l.referenced); EXPECT_FALSE(l.frozen || l.locked); }},
        {"boolean plot flag", {{290, "0"}}, [](const Layer& l) { EXPECT_FALSE(l.plotting); }},
        {"line weights", {{370, "-3"}}, [](const Layer& l) { EXPECT_EQ(l.line_weight, LineWeight::default_weight()); }},
        {"opaque", {{1001, "AcCmTransparency"}, {1071, "0"}}, [](const Layer& l) { EXPECT_EQ(l.transparency, Transparency::value(0)); }},
        {"clear", {{1001, "AcCmTransparency"}, {1071, "33554687"}}, [](const Layer& l) { EXPECT_EQ(l.transparency, Transparency::value(0)); }},
        {"unknown top byte", {{1001, "AcCmTransparency"}, {1071, "83886080"}}, [](const Layer& l) { EXPECT_EQ(l.transparency, Transparency::value(0)); }},
        {"plot style", {{390, "1A"}}, [](const Layer& l) { EXPECT_EQ(l.plot_style_handle, std::optional<Handle>(Handle(0x1A))); }},
        {"no plot style", {{390, "0"}}, [](const Layer& l) { EXPECT_FALSE(l.plot_style_handle); }},
        {"book only", {{430, "BOOK$"}}, [](const Layer& l) { EXPECT_EQ(l.color_book_name, std::optional<std::string>("BOOK")); EXPECT_FALSE(l.color_name); }},
        // Blanks around a handle are trimmed as around every value.
        {"padded handle", {{5, " 1F "}}, [](const Layer& l) { EXPECT_EQ(l.handle, Handle(0x1F)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pairs record{{0, "LAYER"}, {2, "L"}};
        record.insert(record.end(), c.pairs.begin(), c.pairs.end());
        const CadDocument doc = read_tables_strict(table("LAYER", record));
        // Guards the dereference in the next line. A failed ASSERT leaves the whole test, so the
        // cases after it do not run.
        ASSERT_NE(doc.layers.get("L"), nullptr);
        c.check(*doc.layers.get("L"));
    }
}

// The first record has no name pair, and the test expects it to become *MODEL_SPACE, merged into
// the record a new document already has. What pointed at the old handle must then follow to 1F.
TEST(BlockRecordTable, MergesSpacesAndMovesLayouts) {
    CadDocument fresh;
    // Taken from an untouched document so that the last check of this group can prove that 1F is
    // not the default handle; otherwise the move could pass without happening.
    const Handle old_model = fresh.header.model_space_block_record;
    const CadDocument doc = read_tables_strict(table(
        "BLOCK_RECORD",
        {{5, "1"}, {0, "BLOCK_RECORD"}, {5, "1F"}, {340, "22"}, {102, "{ACAD_REACTORS"}, {330, "5A"}, {330, "zz"}, {102, "}"},
         {310, "0AFFz1B"}, {280, "0"}, {281, "1"},
         {0, "BLOCK_RECORD"}, {5, "30"}, {2, "Door"}, {102, "{BLKREFS"}, {331, "40"}, {331, "41"}, {102, "}"},
         {330, "1"}, {281, "1"}, {310, "0A"}, {310, "0B"},
         {1001, "ACAD"}, {1000, "DesignCenter Data"}, {1002, "{"}, {1070, "1"}, {1070, "4"}, {1002, "}"},
         {0, "BLOCK_RECORD"}, {2, "Window"}, {70, "6"}, {1001, "ACAD"}, {1000, "DesignCenter Data"}, {1070, "1"}, {1070, "4"},
         {0, "BLOCK_RECORD"}, {2, "Stair"}, {102, "{ACAD_REACTORS"}, {330, "5B"}, {102, "}"}}),
        {{0, "INSERT"}, {5, "40"}, {2, "Door"}, {0, "INSERT"}, {5, "41"}, {2, "Door"}});
    const BlockRecord& model = *doc.block_records.get("*MODEL_SPACE");
    EXPECT_EQ(model.handle, Handle(0x1F));
    // 0x22 names no layout: the model layout pass after reading points the
    // record at the drawing's Model layout.
    const ObjectType* layout = doc.get_object(model.layout_handle);
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(layout->get_if<Layout>(), nullptr);
    EXPECT_EQ(layout->get_if<Layout>()->name, "Model");
    // A merged record keeps its own preview and explodability, and takes
    // the file's scaling.
    EXPECT_TRUE(model.preview.empty());
    EXPECT_TRUE(model.explodable);
    EXPECT_TRUE(model.scale_uniformly);
    // The header variable has to follow the new handle, or it would still name the handle that the
    // merged record gave up.
    EXPECT_EQ(doc.header.model_space_block_record, Handle(0x1F));
    // The reactor group also holds "zz", which is no handle and is dropped without failing the
    // strict read.
    EXPECT_EQ(doc.object_reactors.at(Handle(0x1F)), std::vector<Handle>{Handle(0x5A)});
    // Walks the objects to find the layout named Model and checks the link back from layout to
    // block record. The check above covers the opposite direction, and both must agree after the
    // merge.
    bool moved = false;
    for (const auto& [h, object] : doc.objects)
        if (const Layout* l = object.get_if<Layout>(); l && l->name == "Model") moved = l->block_record_handle == Handle(0x1F);
    EXPECT_TRUE(moved);
    EXPECT_NE(old_model, Handle(0x1F));

    const BlockRecord& door = *doc.block_records.get("Door");
    // The ENTITIES section holds inserts with handles 40 and 41, so the references listed in the
    // BLKREFS group name entities that exist.
    EXPECT_EQ(door.block_references, (std::vector<Handle>{Handle(0x40), Handle(0x41)}));
    // Several 310 lines form one preview: their bytes are appended in file order.
    EXPECT_EQ(door.preview, (std::vector<std::uint8_t>{0x0A, 0x0B}));
    EXPECT_TRUE(door.scale_uniformly);
    // Door has no 70 value, so its units come from the second number of the DesignCenter data, 4.
    EXPECT_EQ(door.insertion_units, 4);
    // Window carries both sources: its own 70 value 6 wins over the 4 in the extended data,
    // although the extended data comes later. Its DesignCenter numbers also stand without the
    // braces that Door has.
    EXPECT_EQ(doc.block_records.get("Window")->insertion_units, 6);
    // A record without a handle is given one after reading, and keeps its
    // reactors under it.
    const Handle stair = doc.block_records.get("Stair")->handle;
    EXPECT_FALSE(stair.is_null());
    EXPECT_EQ(doc.object_reactors.at(stair), std::vector<Handle>{Handle(0x5B)});
    // Stair's reactors were read before it had a handle, so nothing may be left behind under the
    // null handle.
    EXPECT_EQ(doc.object_reactors.count(Handle{}), 0u);

    // The preview walk: pairs of hexadecimal digits, others skipped.
    const CadDocument previews = read_tables_strict(table("BLOCK_RECORD", {{0, "BLOCK_RECORD"}, {2, "P"}, {310, "0AFFz1B"}}));
    // "0AFFz1B" is cut into 0A, FF, z1 and a lone B. The pair z1 is skipped as a whole and the B
    // has no partner, so 1B is not picked up as a byte.
    EXPECT_EQ(previews.block_records.get("P")->preview, (std::vector<std::uint8_t>{0x0A, 0xFF}));
}

// The extension dictionaries of table heads and block records (the data of
// dynamic blocks lives there) are kept, a merged space record's under the
// handle it takes.
TEST(BlockRecordTable, ExtensionDictionariesAreKept) {
    // In these records the dictionary group stands before the name, so the reader cannot yet know
    // which record it is merging when it meets the 360 value.
    const CadDocument doc = read_tables_strict(table(
        "BLOCK_RECORD",
        {{5, "1"}, {102, "{ACAD_XDICTIONARY"}, {360, "70"}, {102, "}"},
         {0, "BLOCK_RECORD"}, {5, "1F"}, {102, "{ACAD_XDICTIONARY"}, {360, "71"}, {102, "}"}, {2, "*MODEL_SPACE"},
         {0, "BLOCK_RECORD"}, {5, "30"}, {102, "{ACAD_XDICTIONARY"}, {360, "72"}, {102, "}"}, {2, "Door"},
         {0, "BLOCK_RECORD"}, {5, "31"}, {102, "{ACAD_REACTORS"}, {360, "73"}, {102, "}"}, {2, "Plain"}}));
    EXPECT_EQ(doc.extension_dictionaries.at(Handle(1)), Handle(0x70));
    EXPECT_EQ(doc.extension_dictionaries.at(Handle(0x1F)), Handle(0x71));
    EXPECT_EQ(doc.extension_dictionaries.at(Handle(0x30)), Handle(0x72));
    EXPECT_FALSE(doc.extension_dictionaries.contains(Handle(0x31))) << "a 360 outside its group";
    const CadDocument styles =
        read_tables_strict(table("STYLE", {{5, "3"}, {102, "{ACAD_XDICTIONARY"}, {360, "74"}, {102, "}"}}));
    // This table has a head and no records, and its dictionary is still kept under the head's
    // handle.
    EXPECT_EQ(styles.extension_dictionaries.at(Handle(3)), Handle(0x74));
}

// In this table code 5 of a record carries an arrow block name and code 105 the handle, unlike the
// other tables. The head still uses code 5 for its handle. Standard checks the defaults, Arch the
// fields, and ARCH2 a text style handle that leads nowhere.
TEST(DimStyleTable, DefaultsFieldsAndHandle) {
    const CadDocument doc = read_tables_strict(concat(
        {table("STYLE", {{0, "STYLE"}, {5, "70"}, {2, "Notes"}}),
         table("DIMSTYLE",
               {{5, "A"}, {100, "AcDbDimStyleTable"}, {71, "1"},
                {0, "DIMSTYLE"}, {5, "_ArchTick"}, {105, "1A"}, {2, "Standard"}, {1001, "APP"}, {1000, "kept"},
                {0, "DIMSTYLE"}, {105, "2B"}, {2, "Arch"}, {70, "16"}, {70, "5"}, {50, "30"}, {90, "65538"},
                {73, "0"}, {74, "1.5"}, {176, "256"}, {371, "-3"}, {340, "70"}, {294, "1"}, {295, "0"},
                {342, "+3C"}, {1001, "AcadAnnotative"}, {1000, "AnnotativeData"}, {1002, "{"}, {1070, "1"},
                {1070, "1"}, {1002, "}"}, {278, "44"},
                {0, "DIMSTYLE"}, {105, "2C"}, {2, "ARCH2"}, {340, "71"}})}));
    EXPECT_EQ(doc.header.dim_styles_control, Handle(0xA));
    const DimStyle& s = *doc.dim_styles.get("Standard");
    EXPECT_EQ(doc.dim_styles.keys().front(), "STANDARD");
    EXPECT_EQ(s.handle, Handle(0x1A));
    EXPECT_EQ(s.dimblk, "_ArchTick");
    // The Standard record gives no dimension variables besides its arrow name, so the values from
    // here on are the ones a field has when the file is silent.
    EXPECT_EQ(s.dimdli, 0.38);
    EXPECT_EQ(s.dimgap, 0.09);
    EXPECT_EQ(s.dimexe, 0.18);
    EXPECT_EQ(s.dimexo, 0.0625);
    EXPECT_EQ(s.dimtad, 0);
    EXPECT_EQ(s.dimzin, 0);
    EXPECT_EQ(s.dimdec, 4);
    EXPECT_EQ(s.dimtdec, 4);
    EXPECT_EQ(s.dimaltd, 2);
    EXPECT_EQ(s.dimalttd, 2);
    EXPECT_EQ(s.dimtolj, 1);
    EXPECT_EQ(s.dimtzin, 0);
    EXPECT_TRUE(s.dimtih && s.dimtoh);
    EXPECT_FALSE(s.dimsah);
    EXPECT_EQ(s.dimpost, "<>");
    // The default jog angle is 45 degrees held in radians, a quarter of pi.
    EXPECT_EQ(s.dimjogang, 0.7853981633974483);
    EXPECT_EQ(s.text_style_name, "Standard");
    // The extended data goes under the 105 handle, never under the arrow
    // name that code 5 carries.
    ASSERT_NE(stored_xdata(doc, Handle(0x1A)), nullptr);
    EXPECT_EQ(stored_xdata(doc, Handle(0x1A))->records()[0].application_name, "APP");

    const DimStyle& a = *doc.dim_styles.get("ARCH");
    // Code 70 appears twice in Arch with two meanings: the first value, 16, is the record's flags,
    // and the second, 5, is the fill colour checked next.
    EXPECT_TRUE(a.xref_dependent);
    EXPECT_EQ(a.dimtfillclr, Color::index(5));
    // Angles are degrees in the file and radians in the record: 30 degrees is pi / 6, about
    // 0.5236.
    EXPECT_EQ(a.dimjogang, 0.5235987755982988);
    // 65538 is 65536 + 2, and 2 is what remains when the low 16 bits are taken.
    EXPECT_EQ(a.dimarcsym, 2);
    EXPECT_FALSE(a.dimtih);
    // "1.5" is not a whole number, so the field keeps its default of true, whereas the valid 0 for
    // code 73 turned dimtih off.
    EXPECT_TRUE(a.dimtoh);
    EXPECT_EQ(a.dimclrd, Color::by_layer());
    EXPECT_EQ(a.dimlwd, -3);
    EXPECT_EQ(a.dimtxsty_handle, std::optional<Handle>(Handle(0x70)));
    // The name is looked up from handle 70, which the STYLE table in the same file gives to Notes.
    EXPECT_EQ(a.text_style_name, "Notes");
    EXPECT_FALSE(a.dimtxtdirection);
    // A leading plus sign is accepted in a handle, so "+3C" reads as 3C.
    EXPECT_EQ(a.dimblk_handle, std::optional<Handle>(Handle(0x3C)));
    EXPECT_TRUE(a.annotative);
    EXPECT_EQ(a.dimdsep, 44);  // the record goes on after its annotative data
    // Handle 71 belongs to no text style, so the name falls back to Standard.
    EXPECT_EQ(doc.dim_styles.get("arch2")->text_style_name, "Standard");
}

// Checks when a point is taken over and when the default stays, and what happens to records
// without a name.
TEST(UcsAndViewTables, WholePointsAndFields) {
    const CadDocument doc = read_tables_strict(concat(
        {table("UCS", {{5, "7"}, {0, "UCS"}, {2, "A"}, {10, "5"}, {20, "6"}, {11, "0"}, {21, "1"}, {31, "0"}, {71, "2"},
                       {79, "1"}, {345, "3"},
                       {0, "UCS"}, {2, "B"}, {10, "5"}, {30, "7"}, {12, "x"}, {22, "1"},
                       {0, "UCS"}, {10, "1"}}),
         table("VIEW", {{0, "VIEW"}, {2, "v"}, {11, "0"}, {21, "0"}, {50, "90"}, {281, "7"}, {63, "-3"}, {70, "1"},
                        {71, "13"}, {40, "tall"}, {10, "2"}, {20, "3"}, {30, "4"}, {112, "1"}, {122, "0"},
                        {0, "VIEW"}, {2, "W"}, {281, "4"}, {63, "5"}, {421, "65280"}, {41, "2"}, {0, "VIEW"}})}));
    const Ucs& a = *doc.ucss.get("A");
    // Only x and y are given; a missing z counts as 0.
    EXPECT_EQ(a.origin, (Vector3{5, 6, 0}));
    EXPECT_EQ(a.x_axis, (Vector3{0, 1, 0}));
    // A gives no y axis, so this is the default, even though it now equals the x axis from the
    // file. The reader does not adjust one axis to fit the other.
    EXPECT_EQ(a.y_axis, (Vector3{0, 1, 0}));
    EXPECT_EQ(a.ortho_type, 2);
    EXPECT_EQ(a.value79, 1);
    EXPECT_EQ(a.named_ucs_handle, Handle(3));
    const Ucs& b = *doc.ucss.get("B");
    // B gives x and z but no y, so the point is incomplete and the whole origin stays at its
    // default instead of becoming (5, 0, 7).
    EXPECT_EQ(b.origin, (Vector3{0, 0, 0}));
    // "x" is not a number, so the point is dropped and the default axis stays.
    EXPECT_EQ(b.y_axis, (Vector3{0, 1, 0}));
    EXPECT_NE(doc.ucss.get("WORLD"), nullptr);
    EXPECT_EQ(doc.header.ucss_control, Handle(7));

    // The third VIEW record has no name and ends up under *ACTIVE.
    ASSERT_EQ(doc.views.keys(), (std::vector<std::string>{"V", "W", "*ACTIVE"}));
    const View& v = doc.views.at(1);
    EXPECT_EQ(v.name, "W");
    EXPECT_EQ(v.render_mode, 4);
    // 65280 is 0x00FF00, pure green; the 421 value replaces index 5 from the 63 before it.
    EXPECT_EQ(v.ambient_color, Color::rgb(0, 255, 0));
    EXPECT_EQ(v.width, 2.0);
    EXPECT_EQ(v.direction, (Vector3{0, 0, 1}));
    const View& active = doc.views.at(2);
    EXPECT_EQ(active.ambient_color, Color::index(250));
    // The first, "v", read alone for its fields.
    const CadDocument one = read_tables_strict(table(
        "VIEW", {{0, "VIEW"}, {2, "v"}, {11, "0"}, {21, "0"}, {50, "90"}, {281, "7"}, {63, "-3"}, {70, "1"},
                 {71, "13"}, {40, "tall"}, {10, "2"}, {20, "3"}, {30, "4"}, {112, "1"}, {122, "0"}}));
    const View& w = *one.views.get("V");
    // Codes 11 and 21 are both there with 0, so the point is taken with z as 0. That is why this
    // is not (0, 0, 1), the default that W shows above.
    EXPECT_EQ(w.direction, (Vector3{0, 0, 0}));
    EXPECT_EQ(w.twist_angle, 1.5707963267948966);
    // 281 holds 7, which is out of range and reads as 0, while the 4 in W is accepted.
    EXPECT_EQ(w.render_mode, 0);
    EXPECT_EQ(w.ambient_color, Color::index(3));
    EXPECT_TRUE(w.in_paper_space);
    // 13 is 1 + 4 + 8. The bits 1 and 4 set entries 0 and 2, but bit 8 does not set entry 3 of a
    // view, unlike in the viewport test below.
    EXPECT_TRUE(w.view_mode[0] && !w.view_mode[1] && w.view_mode[2] && !w.view_mode[3]);
    // "tall" is not a number, so the height keeps its default.
    EXPECT_EQ(w.height, 1.0);
    EXPECT_EQ(w.center, (Vector2{2, 3}));
    EXPECT_EQ(w.ucs_y_axis, (Vector3{1, 0, 0}));
}

// Covers names that collide: a nameless application id merges into ACAD, while viewports that
// share the name *Active are all kept.
TEST(AppIdAndVportTables, KeysAndFields) {
    const CadDocument doc = read_tables_strict(concat(
        {table("APPID", {{5, "9"}, {0, "APPID"}, {5, "12"}, {0, "APPID"}, {2, "MyApp"}, {5, "-13"}, {0, "appid"}, {2, "Lost"}}),
         table("VPORT", {{0, "VPORT"}, {2, "*Active"}, {5, "20"}, {281, "7"}, {50, "90"}, {63, "-3"}, {12, "4"}, {36, "2"},
                         {60, "3"}, {71, "9"}, {74, "2"}, {112, "0"}, {122, "0"}, {132, "1"},
                         {0, "VPORT"}, {2, "*Active"}, {5, "21"}, {63, "300"},
                         {0, "VPORT"}, {2, "*ACTIVE"}, {421, "16711680"}})}));
    const CadDocument fresh;
    // Three records are read but the count grows by two, because the nameless one lands on the
    // ACAD entry that a new document already has.
    ASSERT_EQ(doc.app_ids.size(), fresh.app_ids.size() + 2);
    EXPECT_EQ(doc.app_ids.keys().front(), fresh.app_ids.keys().front());
    EXPECT_EQ(doc.app_ids.get("ACAD")->handle, Handle(0x12));
    // "-13" is no handle; the record is given one after reading.
    EXPECT_NE(doc.app_ids.get("MYAPP")->handle, Handle(0x13));
    EXPECT_FALSE(doc.app_ids.get("MYAPP")->handle.is_null());
    EXPECT_NE(doc.app_ids.get("LOST"), nullptr);  // "appid" is APPID in another letter case

    ASSERT_EQ(doc.vports.size(), 3u);
    // Repeated names get a key made unique by a zero byte and a suffix: the second viewport's
    // handle 21, and for the third, which has no handle, its position 2. The literals are split so
    // that the digits do not become part of the octal escape, and the lengths are given because a
    // plain C string would end at the zero byte.
    EXPECT_EQ(doc.vports.keys(), (std::vector<std::string>{"*ACTIVE", std::string("*ACTIVE\0" "21", 10),
                                                             std::string("*ACTIVE\0" "2", 9)}));
    const VPort& v = doc.vports.at(0);
    EXPECT_EQ(v.render_mode, 0);
    EXPECT_EQ(v.snap_angle, 1.5707963267948966);
    EXPECT_EQ(v.ambient_color, Color::index(3));
    // Viewport points are filled coordinate by coordinate, unlike the UCS points: x alone gives
    // (4, 0), and below it z alone gives (0, 0, 2).
    EXPECT_EQ(v.view_center, (Vector2{4, 0}));
    EXPECT_EQ(v.view_direction, (Vector3{0, 0, 2}));
    // Flag words are spread over arrays by bit: 3 sets grid entries 0 and 1, 9 sets view mode
    // entries 0 and 3, and 2 sets the second icon entry alone.
    EXPECT_TRUE(v.grid_flags[0] && v.grid_flags[1] && !v.grid_flags[2]);
    EXPECT_TRUE(v.view_mode[0] && v.view_mode[3] && !v.view_mode[1]);
    EXPECT_TRUE(!v.ucs_icon[0] && v.ucs_icon[1]);
    EXPECT_EQ(v.ucs_y_axis, (Vector3{0, 0, 1}));
    EXPECT_EQ(v.grid_major, 5);
    EXPECT_TRUE(v.fast_zoom && v.ucs_per_viewport);
    EXPECT_EQ(doc.vports.at(1).ambient_color, Color::index(7));
    EXPECT_EQ(doc.vports.at(2).ambient_color, Color::rgb(255, 0, 0));

    // A table with a head but no records leaves the list empty and still hands over its handle.
    const CadDocument empty = read_tables_strict(table("VPORT", {{5, "8"}}));
    EXPECT_TRUE(empty.vports.empty());
    EXPECT_EQ(empty.vports.handle(), Handle(8));
}

// A 49 value opens a new dash, and the values up to the next 49 describe it. The two long records
// differ in one pair only, a 75 after the text.
TEST(LineTypeTable, DashLists) {
    const Pairs complex{{49, "0.5"}, {74, "0"}, {49, "-0.25"}, {74, "2"}, {75, "0"}, {340, "11"}, {46, "0.1"},
                        {50, "0"}, {44, "-0.1"}, {45, "-0.05"}, {9, "GAS"}};
    Pairs with_shape = complex;
    with_shape.push_back({75, "0"});
    // The count in code 73 claims 30000 dashes while each record holds two; the element list must
    // follow the 49 values and not this count.
    auto record = [](std::string name, const Pairs& dashes) {
        Pairs r{{0, "LTYPE"}, {2, std::move(name)}, {73, "30000"}};
        r.insert(r.end(), dashes.begin(), dashes.end());
        return r;
    };
    const CadDocument doc = read_tables_strict(table(
        "LTYPE", concat({record("Gas", complex), record("Shape", with_shape),
                         record("Odd", {{46, "1"}, {49, "1"}, {74, "4"}, {46, "x"}, {50, " 5"}, {49, "2"}, {74, "1"}}),
                         record("gas", complex)})));
    const LineType& gas = *doc.line_types.get("GAS");
    EXPECT_EQ(gas.name, "Gas");  // the first record; the later "gas" is left out
    ASSERT_EQ(gas.elements.size(), 2u);
    EXPECT_EQ(gas.elements[0].length, 0.5);
    EXPECT_EQ(gas.elements[0].embedded, LineTypeElement::Embedded::None);
    const LineTypeElement& text = gas.elements[1];
    EXPECT_EQ(text.length, -0.25);
    // Code 75 stands before code 9 here, so the dash stays a text in spite of the shape number.
    EXPECT_EQ(text.embedded, LineTypeElement::Embedded::Text);
    EXPECT_EQ(text.text, "GAS");
    EXPECT_EQ(text.style_handle, std::optional<Handle>(Handle(0x11)));
    EXPECT_EQ(text.scale, 0.1);
    EXPECT_EQ(text.rotation, 0.0);
    EXPECT_EQ(text.offset_x, -0.1);
    EXPECT_EQ(text.offset_y, -0.05);

    const LineTypeElement& shape = doc.line_types.get("Shape")->elements[1];
    // With a second 75 after the text, the later pair decides: the dash becomes a shape and its
    // text is cleared.
    EXPECT_EQ(shape.embedded, LineTypeElement::Embedded::Shape);
    EXPECT_EQ(shape.shape_number, 0);
    EXPECT_TRUE(shape.text.empty());

    const LineType& odd = *doc.line_types.get("Odd");
    // The 46 ahead of the first 49 belongs to no dash and must not open one.
    ASSERT_EQ(odd.elements.size(), 2u);
    EXPECT_EQ(odd.elements[0].embedded, LineTypeElement::Embedded::Shape);
    // The scale "x" is not a number, so the dash keeps a scale of 1.
    EXPECT_EQ(odd.elements[0].scale, 1.0);
    EXPECT_EQ(odd.elements[0].rotation, 0.0);
    // Type value 1 makes the rotation absolute, and without the text bit 2 the dash is taken for a
    // shape.
    EXPECT_TRUE(odd.elements[1].rotation_absolute);
    EXPECT_EQ(odd.elements[1].embedded, LineTypeElement::Embedded::Shape);
}

// Puts the width factor after the extended data, to show that ordinary values are still read
// there, and uses two records with empty names.
TEST(TextStyleTable, NamesAndExtendedData) {
    const CadDocument doc = read_tables_strict(table(
        "STYLE", {{0, "STYLE"}, {2, "Standard"}, {5, "+30"}, {3, "arial.ttf"}, {50, "15"}, {70, "4"}, {71, "6"},
                  {1001, "ACAD"}, {1000, "Arial"}, {1071, "34"}, {1001, "AcadAnnotative"}, {1000, "AnnotativeData"},
                  {1002, "{"}, {1070, "1"}, {1070, "1"}, {1002, "}"}, {41, "0.8"},
                  {0, "STYLE"}, {2, ""}, {5, "31"}, {70, "1"}, {3, "ltypeshp.shx"},
                  {0, "STYLE"}, {2, ""}, {5, "32"}, {70, "1"},
                  {0, "STYLE"}, {2, "Plain"}, {1001, "AcadAnnotative"}, {1070, "1"}, {1070, "0"}}));
    // The two records with empty names do not replace each other; they are reached by position, as
    // the empty name cannot tell them apart.
    ASSERT_EQ(doc.text_styles.size(), 4u);
    const TextStyle& s = *doc.text_styles.get("STANDARD");
    EXPECT_EQ(s.handle, Handle(0x30));
    EXPECT_EQ(s.font_file, "arial.ttf");
    EXPECT_EQ(s.font_family, "Arial");
    EXPECT_EQ(s.font_flags, 34);
    EXPECT_TRUE(s.annotative);
    // Flag 4 in code 70 is vertical, and 6 in code 71 is 2 + 4, backwards and upside down.
    EXPECT_TRUE(s.is_vertical && s.backwards && s.upside_down);
    EXPECT_EQ(s.width_factor, 0.8);
    EXPECT_EQ(doc.text_styles.at(1).handle, Handle(0x31));
    EXPECT_TRUE(doc.text_styles.at(1).is_shape_file);
    EXPECT_EQ(doc.text_styles.at(2).handle, Handle(0x32));
    const TextStyle& plain = doc.text_styles.at(3);
    EXPECT_FALSE(plain.annotative);
    // Plain names no font file and has no font data, so these are the defaults.
    EXPECT_EQ(plain.font_file, "txt");
    EXPECT_EQ(plain.font_flags, 34);
}

// Damage must cost as little as possible: layer A before the bad line and the table after it
// survive.
TEST(TablesSection, DamagedTables) {
    const Pairs third{{0, "LAYER"}, {2, "C"}};
    // A bad value line in the second of three layers.
    const std::string damaged = text_dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"},
                                          {0, "LAYER"}, {2, "A"}, {0, "LAYER"}, {2, "B"}}) +
                                "62\nnot a number line\nxx\n" +
                                text_dxf(concat({third, {{0, "ENDTAB"}},
                                                 table("STYLE", {{0, "STYLE"}, {2, "After"}}),
                                                 {{0, "ENDSEC"}, {0, "EOF"}}}));
    auto strict = read_drawing(damaged, false);
    ASSERT_FALSE(strict.has_value());
    EXPECT_EQ(strict.error().to_string(), "Parse error: Invalid DXF code at line 19: 'xx'");
    auto safe = read_drawing(damaged, true);
    ASSERT_TRUE(safe.has_value()) << safe.error().to_string();
    const CadDocument& doc = safe->document;
    EXPECT_NE(doc.layers.get("A"), nullptr);
    EXPECT_EQ(doc.layers.get("B"), nullptr);
    // C is lost too: reading resumes at the next table, not at the next record.
    EXPECT_EQ(doc.layers.get("C"), nullptr);
    EXPECT_NE(doc.text_styles.get("After"), nullptr);
    // The value not of its group's type is noted as well.
    ASSERT_EQ(safe->stats.diagnostics.size(), 2u);
    EXPECT_EQ(safe->stats.diagnostics[1].code, "value-type-mismatch");
    // The skipped record is listed ahead of the type mismatch, although the mismatching value
    // stands one line earlier in the file.
    const ReadDiagnostic& d = safe->stats.diagnostics[0];
    EXPECT_EQ(d.code, "record-read-failed");
    EXPECT_EQ(d.section, std::optional<std::string>("TABLES"));
    // The tolerant read wraps the very text the strict read fails with, so the two results are
    // compared with each other.
    EXPECT_EQ(d.message, "Error reading TABLES record: " + strict.error().to_string());
    // One skip is counted for the failure, even though both B and C are missing.
    EXPECT_EQ(safe->stats.reader_counts[kRecordsSkipped], 1u);

    // A TABLE pair at the very end ends the section; only the missing EOF
    // marker is reported.
    auto cut = read_drawing(text_dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}}), true);
    ASSERT_TRUE(cut.has_value());
    ASSERT_EQ(cut->stats.diagnostics.size(), 1u);
    EXPECT_EQ(cut->stats.diagnostics[0].code, "stream-ended-early");

    struct Case {
        const char* name;
        Pairs body;
        std::function<void(const CadDocument&)> check;
    };
    // None of these is an error for the strict read. A new TABLE closes one that lacks its ENDTAB,
    // and records in an unknown table are passed over even when their type is known elsewhere.
    const Case cases[] = {
        {"name in lower case", concat({table("layer", {{0, "LAYER"}, {2, "Read"}}), table("LAYER", {{0, "LAYER"}, {2, "Kept"}})}),
         [](const CadDocument& d) { EXPECT_NE(d.layers.get("Read"), nullptr); EXPECT_NE(d.layers.get("Kept"), nullptr); }},
        {"record name in lower case", table("LAYER", {{0, "layer"}, {2, "Read"}, {5, "77"}}),
         [](const CadDocument& d) {
             // This ASSERT leaves the lambda and not the test; it protects the dereference below
             // while the other cases still run.
             ASSERT_NE(d.layers.get("Read"), nullptr);
             EXPECT_EQ(d.layers.get("Read")->handle, Handle(0x77));
         }},
        {"missing ENDTAB",
         {{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "A"}, {0, "TABLE"}, {2, "STYLE"}, {5, "33"}, {0, "STYLE"},
          {2, "Kept"}, {0, "ENDSEC"}},
         [](const CadDocument& d) {
             EXPECT_NE(d.layers.get("A"), nullptr);
             EXPECT_EQ(d.text_styles.handle(), Handle(0x33));
             EXPECT_NE(d.text_styles.get("Kept"), nullptr);
         }},
        {"unknown table", concat({table("MYTABLE", {{0, "LAYER"}, {2, "Lost"}}), table("APPID", {{0, "APPID"}, {2, "X"}})}),
         [](const CadDocument& d) { EXPECT_EQ(d.layers.get("Lost"), nullptr); EXPECT_NE(d.app_ids.get("X"), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(read_tables_strict(c.body));
    }
}

// Encodes one list of pairs twice, so a difference between the documents can only come from the
// two ways of reading.
TEST(TablesSection, TextAndBinaryReadAlike) {
    const Pairs file = tables_file(concat(
        {table("LAYER", {{0, "LAYER"}, {5, "10"}, {2, "Walls"}, {62, "-5"}, {70, "5"}, {290, "0"}, {370, "25"},
                         {1001, "AcCmTransparency"}, {1071, "33554560"}}),
         table("LTYPE", {{0, "LTYPE"}, {5, "14"}, {2, "Dash"}, {73, "2"}, {40, "1.5"}, {49, "1"}, {74, "0"},
                         {49, "-0.5"}, {74, "0"}}),
         table("VPORT", {{0, "VPORT"}, {2, "*Active"}, {10, "1.5"}, {40, "20"}, {71, "3"}, {292, "0"}}),
         table("DIMSTYLE", {{0, "DIMSTYLE"}, {105, "2B"}, {2, "D"}, {40, "2"}, {173, "1"}, {271, "3"}})}));
    auto text = read_drawing(text_dxf(file), false);
    auto binary = read_drawing(binary_dxf(file), false);
    ASSERT_TRUE(text.has_value() && binary.has_value());
    const CadDocument& a = text->document;
    const CadDocument& b = binary->document;
    // Records of a new document come first, one layer and three line types, so the records from
    // the file are at positions 1 and 3.
    EXPECT_EQ(a.layers.at(1), b.layers.at(1));
    EXPECT_EQ(a.line_types.at(3), b.line_types.at(3));
    EXPECT_EQ(a.vports.at(0), b.vports.at(0));
    EXPECT_EQ(*a.dim_styles.get("D"), *b.dim_styles.get("D"));
    EXPECT_EQ(a.object_xdata.at(Handle(0x10)), b.object_xdata.at(Handle(0x10)));
    // Equal records could both be wrong, so a few values are checked outright: 33554560 is
    // 0x02000080, and 255 - 128 = 127.
    EXPECT_EQ(b.layers.at(1).transparency, Transparency::value(127));
    EXPECT_FALSE(b.vports.at(0).default_lighting_on);
    EXPECT_EQ(b.line_types.at(3).elements.size(), 2u);
}

}  // namespace
