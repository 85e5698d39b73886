// HEADER, TABLES and handle-seed rules, each checked on a written file.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "dxf_checker.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::check_dxf;
using testing::header_variable;
using testing::Pair;
using testing::read_pairs;

CadDocument bare() { return CadDocument{}; }

// Writes the drawing as text and gives back its groups. Each file made here also goes through
// check_dxf, so a test that looks at one value still fails when the file as a whole breaks a rule
// of the checker.
std::vector<Pair> write(const CadDocument& doc, DxfVersion v) {
    std::vector<std::uint8_t> out;
    DxfSink sink(out);
    DxfTextWriter w(sink, std::nullopt);
    auto r = write_prepared_dxf(w, doc, v);
    EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
    auto pairs = read_pairs(out);
    EXPECT_EQ(check_dxf(pairs), std::vector<std::string>{});
    return pairs;
}

// The first value of a header variable. The "<absent>" marker keeps a variable that was not
// written apart from one written with an empty value; several tests below rest on that difference.
std::string value_of(const std::vector<Pair>& pairs, std::string_view variable) {
    auto v = header_variable(pairs, variable);
    return v.empty() ? std::string("<absent>") : v.front().second;
}

// The groups of the first record of a type whose group 2 is the name.
std::vector<Pair> record(const std::vector<Pair>& pairs, std::string_view type, std::string_view name) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // The type is compared together with code 0, so a group of another code that holds the
        // same text does not start a record.
        if (pairs[i] != Pair{0, std::string(type)}) continue;
        std::vector<Pair> out;
        // A record runs up to the next group of code 0, which belongs to what follows and is left
        // out.
        for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j) out.push_back(pairs[j]);
        if (std::find(out.begin(), out.end(), Pair{2, std::string(name)}) != out.end()) return out;
    }
    // No such record gives an empty list, in which has() finds nothing.
    return {};
}

bool has(const std::vector<Pair>& r, Pair p) { return std::find(r.begin(), r.end(), p) != r.end(); }

TEST(HeaderSection, ValueRules) {
    // Each case sets one field of a new drawing's header and states the exact text written for one
    // variable. Integers are padded to six characters, so 211 reads "   211". Values out of range
    // fall back or are clamped: a weight of 212 becomes -1, while a jog angle of 0 is raised to
    // 0.0873 radians (5 degrees) and one of 2.0 is lowered to 1.5708 (90 degrees). The angle base
    // is kept in radians but written in degrees.
    struct Case {
        const char* name;
        std::function<void(HeaderVariables&)> set;
        const char* variable;
        const char* written;
    } cases[] = {
        {"valid weight", [](auto& h) { h.celweight = 211; }, "$CELWEIGHT", "   211"},
        {"invalid weight", [](auto& h) { h.celweight = 212; }, "$CELWEIGHT", "    -1"},
        {"special weight", [](auto& h) { h.celweight = -3; }, "$CELWEIGHT", "    -3"},
        {"below the special weights", [](auto& h) { h.celweight = -4; }, "$CELWEIGHT", "    -1"},
        {"jog angle low", [](auto& h) { h.dimjogang = 0; }, "$DIMJOGANG", "0.08726646259971647"},
        {"jog angle high", [](auto& h) { h.dimjogang = 2.0; }, "$DIMJOGANG", "1.5707963267948966"},
        {"dwf precision", [](auto& h) { h.v3ddwfprec = 0; }, "$3DDWFPREC", "1.0"},
        {"polysolid width", [](auto& h) { h.psolwidth = 0; }, "$PSOLWIDTH", "0.25"},
        {"polysolid height", [](auto& h) { h.psolheight = -1; }, "$PSOLHEIGHT", "4.0"},
        {"universal date", [](auto& h) { h.tdcreate = 2451545.5, h.tducreate = 0; }, "$TDUCREATE", "2451545.5"},
        {"standard table style", [](auto& h) { h.ctablestyle = "STANDARD"; }, "$CTABLESTYLE", "<absent>"},
        {"empty leader style", [](auto& h) { h.cmleaderstyle = ""; }, "$CMLEADERSTYLE", "<absent>"},
        {"other table style", [](auto& h) { h.ctablestyle = "Mine"; }, "$CTABLESTYLE", "Mine"},
        {"true colour", [](auto& h) { h.cecolor = Color::rgb(255, 0, 0); }, "$CECOLOR", "     1"},
        {"skpoly clamped", [](auto& h) { h.skpoly = 9; }, "$SKPOLY", "     2"},
        {"new drawing's unit mode", [](auto&) {}, "$UNITMODE", "     0"},
        {"unit mode", [](auto& h) { h.unitmode = 3; }, "$UNITMODE", "     3"},
        {"arrow by name", [](auto& h) { h.dimblk = " _Dot "; }, "$DIMBLK", "_Dot"},
        {"arrow without block", [](auto& h) { h.dimblk = "."; h.dimblk_handle = Handle(0xFFFF); }, "$DIMBLK", ""},
        {"angle base in degrees", [](auto& h) { h.angbase = 1.5707963267948966; }, "$ANGBASE", "90.0"},
    };
    for (const Case& c : cases) {
        // A new drawing for each case, so that no setting carries over into the next one.
        CadDocument doc = bare();
        c.set(doc.header);
        EXPECT_EQ(value_of(write(doc, DxfVersion::AC1021), c.variable), c.written) << c.name;
    }
}

// Covers the arrow named through a block handle and the precedence of the summary over the header,
// both of which need more than one field set.
TEST(HeaderSection, ArrowFromBlockRecordAndSummary) {
    CadDocument doc = bare();
    BlockRecord arrow = BlockRecord::make("_ArchTick");
    arrow.handle = Handle(0x500);
    arrow.block_entity_handle = Handle(0x501);
    arrow.block_end_handle = Handle(0x502);
    (void)doc.block_records.add(arrow);
    // The name "." names no block, so the handle decides: 0x500 leads to the record "_ArchTick",
    // which is written without its underscore. An arrow given by name, as "_Dot" in the cases
    // above, keeps it.
    doc.header.dimblk = ".";
    doc.header.dimblk_handle = Handle(0x500);
    // Both places hold a hyperlink base, and the summary's is the one written.
    doc.header.hyperlinkbase = "header";
    doc.summary_info.hyperlink_base = "summary";
    doc.summary_info.author = "me";
    // The first property has no name and is dropped; the second has a name and an empty value and
    // is kept. That leaves one $CUSTOMPROPERTYTAG in the file.
    doc.summary_info.custom_properties = {{"", "dropped"}, {"key", ""}};
    auto pairs = write(doc, DxfVersion::AC1018);
    EXPECT_EQ(value_of(pairs, "$DIMBLK"), "ArchTick");
    EXPECT_EQ(value_of(pairs, "$HYPERLINKBASE"), "summary");
    EXPECT_EQ(value_of(pairs, "$AUTHOR"), "me");
    // An unset title is left out, but the unset last saver is written empty, because a named
    // custom property follows it.
    EXPECT_EQ(value_of(pairs, "$TITLE"), "<absent>");
    EXPECT_EQ(value_of(pairs, "$LASTSAVEDBY"), "");
    EXPECT_EQ(value_of(pairs, "$CUSTOMPROPERTYTAG"), "key");
    EXPECT_EQ(value_of(pairs, "$CUSTOMPROPERTY"), "");
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), Pair{9, "$CUSTOMPROPERTYTAG"}), 1);
    // AC1012 has no summary, no hyperlink base and no universal dates.
    auto old = write(doc, DxfVersion::AC1012);
    for (const char* v : {"$AUTHOR", "$HYPERLINKBASE", "$TDUCREATE", "$XCLIPFRAME", "$ACADMAINTVER"})
        EXPECT_EQ(value_of(old, v), "<absent>") << v;
}

// The variables whose versions or codes vary: the current material from
// AC1021, the clip frame a boolean before AC1024 and a byte from then, the
// last saver with every summary, AC1032 included.
TEST(HeaderSection, VariablesOfTheirVersions) {
    CadDocument doc = bare();
    // The handle of an object the new drawing already holds, so that it refers to something in the
    // file.
    const Handle material = doc.objects.begin()->first;
    doc.header.current_material_handle = material;
    // The value 2 tells the two forms apart: as a boolean under 290 it is written as 1, as a byte
    // under 280 it stays 2.
    doc.header.xclipframe = 2;
    doc.summary_info.last_saved_by = "drafter";
    const std::string material_text = fmt::format("{:X}", material.value);
    struct Case {
        DxfVersion version;
        bool material;
        std::vector<Pair> clip_frame;
        bool saver;
    } cases[] = {
        {DxfVersion::AC1015, false, {}, false},
        {DxfVersion::AC1018, false, {{290, "     1"}}, true},
        {DxfVersion::AC1021, true, {{290, "     1"}}, true},
        {DxfVersion::AC1024, true, {{280, "2"}}, true},
        {DxfVersion::AC1027, true, {{280, "2"}}, true},
        {DxfVersion::AC1032, true, {{280, "2"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dxf_version_name(c.version));
        const auto pairs = write(doc, c.version);
        // The whole group list is compared, so a right value under a wrong code fails as well. The
        // handle is written as upper-case hex.
        EXPECT_EQ(header_variable(pairs, "$CMATERIAL"),
                  (c.material ? std::vector<Pair>{{347, material_text}} : std::vector<Pair>{}));
        EXPECT_EQ(header_variable(pairs, "$XCLIPFRAME"), c.clip_frame);
        EXPECT_EQ(value_of(pairs, "$LASTSAVEDBY"), c.saver ? "drafter" : "<absent>");
    }
    // A clip frame of 0 is a clear boolean.
    doc.header.xclipframe = 0;
    EXPECT_EQ(header_variable(write(doc, DxfVersion::AC1018), "$XCLIPFRAME"), (std::vector<Pair>{{290, "     0"}}));
}

// AC1027 files state the required versions ahead of the summary, AC1032
// files behind it.
TEST(HeaderSection, SummaryAndRequiredVersionsInTheOrderOfTheirVersion) {
    CadDocument doc = bare();
    // The saver needs a text here; an empty one without custom properties would not be written and
    // would drop out of the order.
    doc.summary_info.last_saved_by = "drafter";
    // Keeps four names in file order. The code page and the handle seed frame the two that change
    // places between the versions.
    auto names_in_order = [&](DxfVersion v) {
        std::vector<std::string> names;
        for (const auto& [name, values] : testing::header_variables(write(doc, v)))
            if (name == "$DWGCODEPAGE" || name == "$REQUIREDVERSIONS" || name == "$LASTSAVEDBY" || name == "$HANDSEED")
                names.push_back(name);
        return names;
    };
    EXPECT_EQ(names_in_order(DxfVersion::AC1027),
              (std::vector<std::string>{"$DWGCODEPAGE", "$REQUIREDVERSIONS", "$LASTSAVEDBY", "$HANDSEED"}));
    EXPECT_EQ(names_in_order(DxfVersion::AC1032),
              (std::vector<std::string>{"$DWGCODEPAGE", "$LASTSAVEDBY", "$REQUIREDVERSIONS", "$HANDSEED"}));
}

// An empty last saver is written only ahead of custom properties, and a
// property without a name is none.
TEST(HeaderSection, EmptyLastSaverOnlyBeforeProperties) {
    // The expected text is either "<absent>" or empty, so value_of() must tell a missing variable
    // from an empty one.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> properties;
        const char* written;
    } cases[] = {
        {"no properties", {}, "<absent>"},
        {"a property without a name", {{"", "value"}}, "<absent>"},
        {"a named property", {{"key", "value"}}, ""},
    };
    for (const Case& c : cases) {
        CadDocument doc = bare();
        doc.summary_info.custom_properties = c.properties;
        for (DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1027, DxfVersion::AC1032})
            EXPECT_EQ(value_of(write(doc, v), "$LASTSAVEDBY"), c.written) << c.name << " " << dxf_version_name(v);
    }
}

// An off layer and a fully described one, each with a handle of its own set by hand, are checked
// next to the default layer "0".
TEST(TablesSection, LayerRecords) {
    CadDocument doc = bare();
    Layer off = Layer::make("OFF");
    off.handle = Handle(0x600);
    off.color = Color::index(1);
    off.off = true;
    Layer rgb = Layer::make("RGB");
    rgb.handle = Handle(0x601);
    rgb.color = Color::rgb(255, 128, 0);
    rgb.color_book_name = "BOOK";
    rgb.color_name = "RED";
    rgb.transparency = Transparency::value(50);
    rgb.description = "described";
    (void)doc.layers.add(off);
    (void)doc.layers.add(rgb);
    auto pairs = write(doc, DxfVersion::AC1018);
    auto o = record(pairs, "LAYER", "OFF");
    // A layer that is off has its colour number negated: index 1 becomes -1.
    EXPECT_TRUE(has(o, {62, "    -1"}));
    EXPECT_FALSE(has(o, {1001, "AcCmTransparency"}));
    auto r = record(pairs, "LAYER", "RGB");
    // The true colour is packed as red, green, blue: 255 * 65536 + 128 * 256 + 0 = 16744448.
    EXPECT_TRUE(has(r, {420, "16744448"}));
    EXPECT_TRUE(has(r, {430, "BOOK$RED"}));
    EXPECT_TRUE(has(r, {1001, "AcCmTransparency"}));
    // 33554637 is 0x020000CD: the low byte 205 is 255 - 50, the layer's transparency of 50 turned
    // into an opacity, under a high byte of 2.
    EXPECT_TRUE(has(r, {1071, "33554637"}));
    EXPECT_TRUE(has(r, {1001, "AcAecLayerStandard"}));
    EXPECT_TRUE(has(r, {1000, "described"}));
    // The book colour is written for AC1018 but not for AC1015.
    EXPECT_FALSE(has(record(write(doc, DxfVersion::AC1015), "LAYER", "RGB"), {430, "BOOK$RED"}));
    // The default layer is opaque and undescribed: no modelled xdata.
    EXPECT_FALSE(has(record(pairs, "LAYER", "0"), {1001, "AcCmTransparency"}));
}

TEST(TablesSection, AppIdsStylesBlocksAndDimStyles) {
    CadDocument doc = bare();
    // Differs from the "ACAD" in the expected list only by case, so it must not give a second
    // record. It goes in through add_allow_duplicate for that reason.
    AppId lower = AppId::make("acad");
    lower.handle = Handle(0x700);
    // Each character of this name is one that sanitize_symbol_name removes. Nothing is left to
    // write, and the record is skipped.
    AppId bad = AppId::make("*<>|");
    bad.handle = Handle(0x701);
    (void)doc.app_ids.add_allow_duplicate(lower);
    (void)doc.app_ids.add(bad);
    // A last height of 0 is written as 2.5.
    doc.text_styles.get_mut("Standard")->last_height = 0;
    BlockRecord* model = doc.block_records.get_mut("*Model_Space");
    // The 300 bytes of preview are split over three groups of code 310.
    model->preview.assign(300, 0xAB);
    // No object has this handle. A reference that leads nowhere is not written, and with no other
    // left the whole {BLKREFS group is missing.
    model->block_references = {Handle(0xDEAD)};
    DimStyle* dim = doc.dim_styles.get_mut("Standard");
    // 0.05 radians is about 2.9 degrees, under the lower limit, so group 50 holds 5.0.
    dim->dimjogang = 0.05;
    // A bare "<>" adds nothing around the measured value and is treated as no text, so group 3 is
    // left out.
    dim->dimpost = "<>";
    auto pairs = write(doc, DxfVersion::AC1015);
    std::vector<std::string> apps;
    // record() looks up one known name, so the names of all APPID records are gathered here by
    // hand, in file order.
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i)
        if (pairs[i] == Pair{0, "APPID"})
            for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j)
                if (pairs[j].first == 2) apps.push_back(pairs[j].second);
    EXPECT_EQ(apps, (std::vector<std::string>{"ACAD", "AcadAnnotative", "AcCmTransparency", "AcAecLayerStandard"}));
    // The table header counts the records written.
    auto header = record(pairs, "TABLE", "APPID");
    EXPECT_TRUE(has(header, {70, "     4"}));
    EXPECT_TRUE(has(record(pairs, "STYLE", "Standard"), {42, "2.5"}));
    auto block = record(pairs, "BLOCK_RECORD", "*Model_Space");
    EXPECT_EQ(std::count_if(block.begin(), block.end(), [](const Pair& p) { return p.first == 310; }), 3);
    EXPECT_FALSE(has(block, {102, "{BLKREFS"}));
    auto d = record(pairs, "DIMSTYLE", "Standard");
    EXPECT_TRUE(has(d, {50, "5.0"}));
    // The groups of a DIMSTYLE change with the version: AC1015 has 289 and neither 270 nor 287,
    // while AC1012 has 270 and neither 289 nor 371.
    EXPECT_FALSE(std::any_of(d.begin(), d.end(), [](const Pair& p) { return p.first == 3; }));
    EXPECT_TRUE(has(d, {289, "     3"}));
    EXPECT_FALSE(std::any_of(d.begin(), d.end(), [](const Pair& p) { return p.first == 270 || p.first == 287; }));
    auto old = record(write(doc, DxfVersion::AC1012), "DIMSTYLE", "Standard");
    EXPECT_TRUE(std::any_of(old.begin(), old.end(), [](const Pair& p) { return p.first == 270; }));
    EXPECT_FALSE(std::any_of(old.begin(), old.end(), [](const Pair& p) { return p.first == 289 || p.first == 371; }));
}

TEST(TablesSection, StyleFlagsTheModelKeeps) {
    CadDocument doc = bare();
    doc.text_styles.get_mut("Standard")->annotative = true;
    DimStyle* dim = doc.dim_styles.get_mut("Standard");
    dim->dimfxlon = true;
    dim->dimtxtdirection = true;
    // Only the presence of a group matters for the two dimension style flags, so the values are
    // dropped.
    auto codes = [](const std::vector<Pair>& r) {
        std::vector<int> out;
        for (const Pair& p : r) out.push_back(p.first);
        return out;
    };
    auto contains = [](const std::vector<int>& v, int code) { return std::find(v.begin(), v.end(), code) != v.end(); };
    // Each row gives a version and whether groups 290 and 295 are expected: 290 starts with
    // AC1021, 295 with AC1024. The text style's annotative mark is extended data and appears in
    // all three versions.
    for (auto [version, fxlon, direction] : {std::tuple{DxfVersion::AC1018, false, false},
                                             std::tuple{DxfVersion::AC1021, true, false},
                                             std::tuple{DxfVersion::AC1024, true, true}}) {
        auto pairs = write(doc, version);
        auto d = codes(record(pairs, "DIMSTYLE", "Standard"));
        EXPECT_EQ(contains(d, 290), fxlon) << static_cast<int>(version);
        EXPECT_EQ(contains(d, 295), direction) << static_cast<int>(version);
        auto style = record(pairs, "STYLE", "Standard");
        EXPECT_TRUE(has(style, {1001, "AcadAnnotative"}));
        EXPECT_TRUE(has(style, {1000, "AnnotativeData"}));
    }
}

// Checks how many handles the writer will need for records that have none in the model, such as
// vertices, and the seed that has to lie above every handle in use. A count too low would let two
// records share a handle.
TEST(HandleSeed, CountsEveryNewHandle) {
    Polyline2D plain;
    // Four vertices and the closing SEQEND take five handles when written as a POLYLINE; as an
    // LWPOLYLINE the vertices are no records and take none.
    plain.vertices.resize(4);
    Polyline2D splined = plain;
    // The flag keeps this polyline from being written as an LWPOLYLINE, so it needs its five
    // handles at AC1015 too.
    splined.flags = 4;
    Polyline3D three;
    three.vertices.resize(3);
    // One of the three vertices already has a handle, so two vertices and the SEQEND are left to
    // count: 3.
    three.vertices[0].record.handle = Handle(0x900);
    Insert with_handles = Insert::make("B", {});
    with_handles.attributes = {AttributeEntity::make("A", ""), AttributeEntity::make("B", "")};
    // Both attributes have handles, which leaves the SEQEND alone to count.
    with_handles.attributes[0].common.handle = Handle(0x901);
    with_handles.attributes[1].common.handle = Handle(0x902);
    // Past its 16-bit counts a polyface keeps its first 32,767 vertices and
    // faces: only those written take handles.
    PolyfaceMesh long_mesh;
    // Both lists are longer than 32,767, the faces by just one. The count is 32,767 vertices, as
    // many faces and the SEQEND: 65,535.
    long_mesh.vertices.resize(40000);
    long_mesh.faces.resize(32768);
    struct Case {
        const char* name;
        EntityType entity;
        DxfVersion version;
        std::uint64_t extra;
    } cases[] = {
        {"polyface past its counts", long_mesh, DxfVersion::AC1015, 2 * 32767 + 1},
        {"plain 2D polyline as LWPOLYLINE", plain, DxfVersion::AC1015, 0},
        {"plain 2D polyline before AC1015", plain, DxfVersion::AC1014, 5},
        {"spline-fit 2D polyline", splined, DxfVersion::AC1015, 5},
        {"3D polyline", three, DxfVersion::AC1015, 3},
        {"insert with handled attributes", with_handles, DxfVersion::AC1015, 1},
        {"line", Line::between({}, {1, 1, 1}), DxfVersion::AC1015, 0},
    };
    for (const Case& c : cases) {
        CadDocument doc = bare();
        (void)doc.add_entity(c.entity);
        EXPECT_EQ(count_extra_handles(doc, c.version), c.extra) << c.name;
    }
    CadDocument sorted = bare();
    SortEntitiesTable table;
    // Ten full entries count ten handles. The entry with a null handle added after them must not
    // raise the count.
    for (std::uint64_t i = 1; i <= 10; ++i) table.add_entry(Handle(0x1000 + i), Handle(0x2000 + i));
    table.add_entry(Handle(), Handle(0x2000));  // written to no file
    table.handle = Handle(0x3000);
    sorted.objects.insert_or_assign(table.handle, table);
    EXPECT_EQ(count_extra_handles(sorted, DxfVersion::AC1015), 10u);

    CadDocument doc = bare();
    const std::uint64_t next = doc.next_handle();
    // In a new drawing the allocator is already past every handle, so its next one is the seed.
    EXPECT_EQ(compute_max_handle(doc), Handle(next));
    EXPECT_EQ(count_extra_handles(doc, DxfVersion::AC1015), 0u);
    Line high = Line::between({}, {1, 0, 0});
    high.common.handle = Handle(0x1F0);
    (void)doc.add_entity(high);
    // Sets the allocator back below the line's 0x1F0. The seed must then come from the entities
    // themselves, one past the highest: 0x1F1.
    doc.handle_allocator().restart_at(0x100);
    EXPECT_EQ(compute_max_handle(doc), Handle(0x1F1));
}

TEST(SectionWriterHelpers, NamesAndTests) {
    // Spaces and control characters go along with the reserved signs. The bytes C2 85 are one
    // control character in UTF-8 and are removed together.
    EXPECT_EQ(sanitize_symbol_name("a*b,c/d:e;f<g=h>i?j\\k`l|m n\x01\xC2\x85o"), "abcdefghijklmno");
    // Letters outside ASCII stay whole, so the name cannot be filtered byte by byte.
    EXPECT_EQ(sanitize_symbol_name("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(is_unrestorable_assoc_object("AcDbDynamicBlockPurgePreventer"));
    // Case, underscores and spaces do not count, and further text may follow the name. The next
    // check is one letter short and does not match.
    EXPECT_TRUE(is_unrestorable_assoc_object("ACDB_DYNAMIC block_purge preventer extra"));
    EXPECT_FALSE(is_unrestorable_assoc_object("AcDbDynamicBlockPurgePrevente"));
}

TEST(SectionWriterHelpers, MTextPiecesNeverSplitACharacter) {
    // Writes one text and gives the code and byte length of each piece. Every piece but the last
    // has code 3 and the last has code 1.
    auto pieces = [](std::string text) {
        CadDocument doc = bare();
        std::vector<std::uint8_t> out;
        DxfSink sink(out);
        DxfTextWriter w(sink, std::nullopt);
        SectionWriter s(w, doc, DxfVersion::AC1021);
        EXPECT_TRUE(s.write_mtext_value(text));
        std::vector<std::pair<int, std::size_t>> sizes;
        for (const Pair& p : read_pairs(out)) sizes.emplace_back(p.first, p.second.size());
        return sizes;
    };
    using V = std::vector<std::pair<int, std::size_t>>;
    EXPECT_EQ(pieces(std::string(250, 'a')), (V{{1, 250}}));
    // One byte past the limit of 250 opens a second piece, while exactly 500 bytes fill two and
    // leave no empty third.
    EXPECT_EQ(pieces(std::string(251, 'a')), (V{{3, 250}, {1, 1}}));
    EXPECT_EQ(pieces(std::string(500, 'a')), (V{{3, 250}, {1, 250}}));
    // The two-byte character takes bytes 250 and 251, so a cut at 250 would split it. The first
    // piece ends at 249 and the other 3 bytes follow.
    EXPECT_EQ(pieces(std::string(249, 'a') + "\xC3\xA9" + "b"), (V{{3, 249}, {1, 3}}));
    // A run of stray continuation bytes still advances.
    EXPECT_EQ(pieces(std::string(600, '\x80')).size(), 3u);
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
