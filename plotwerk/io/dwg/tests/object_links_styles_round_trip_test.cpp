// Objects carried between the formats, DXF -> DWG -> DXF and DWG -> DXF ->
// DWG: their values, extended data, reactors and extension dictionaries
// come back as they went.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/cell_style_groups.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/context_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/geodata_groups.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "plotwerk/io/dxf/reader/cell_style_map_reader.hpp"
#include "plotwerk/io/dxf/table_style_roundtrip.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

#include "plotwerk/io/dwg/tests/object_links_trips.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace object_links;
using testing::via_dxf;

PreservedPairs margined_cell_style(Handle line_type) {
    const std::string lt = fmt::format("{:X}", line_type.value);
    PreservedPairs g = {{300, "CELLSTYLE"}, {1, "TABLEFORMAT_BEGIN"}, {90, "5"}, {170, "1"}, {91, "0"}, {92, "32768"},
                        {62, "257"}, {93, "1"}, {300, "CONTENTFORMAT"}, {1, "CONTENTFORMAT_BEGIN"}, {90, "0"},
                        {91, "0"}, {92, "4"}, {93, "0"}, {300, ""}, {40, "0.0"}, {140, "1.0"}, {94, "5"},
                        {62, "0"}, {340, "0"}, {144, "0.25"}, {309, "CONTENTFORMAT_END"}, {171, "1"},
                        {301, "MARGIN"}, {1, "CELLMARGIN_BEGIN"}};
    for (int i = 0; i < 6; ++i) g.emplace_back(40, "0.06");
    g.insert(g.end(), {{309, "CELLMARGIN_END"}, {94, "6"}});
    for (int edge = 1; edge <= 32; edge <<= 1)
        g.insert(g.end(), {{95, std::to_string(edge)}, {302, "GRIDFORMAT"}, {1, "GRIDFORMAT_BEGIN"}, {90, "0"},
                           {91, "1"}, {62, "0"}, {92, "-2"}, {340, lt}, {93, "0"}, {40, "0.045"},
                           {309, "GRIDFORMAT_END"}});
    g.insert(g.end(), {{309, "TABLEFORMAT_END"}, {1, "CELLSTYLE_BEGIN"}, {90, "7"}, {91, "1"}, {300, "Banner"},
                       {309, "CELLSTYLE_END"}});
    return g;
}

// A cell style with margins, border line types and its own id keeps them
// all: in a table style's own record (AC1027) and in a cell style map
// through both formats.
TEST(ObjectLinksRoundTrip, CellStyleKeepsMarginsLineTypesAndId) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1021);
    f.doc.classes.add_or_update(DxfClass::make("TABLESTYLE", "AcDbTableStyle"));
    const Handle dashed = f.doc.line_types.get("Dashed")->handle;
    dxf::reader::CellStyleMapRules rules;
    for (const auto& [code, text] : margined_cell_style(dashed)) rules.take(DxfCodePair(code, text));
    std::vector<NamedTableCellStyle> read = rules.finish();
    ASSERT_EQ(read.size(), 1u);
    TableStyle style = TableStyle::make("Schedule");
    style.named_cell_styles = read;
    const Handle h = testing::add_test_object(f.doc, "STYLE", style);
    auto expect_whole = [&](const NamedTableCellStyle& c) {
        const auto kept = object_reader::objects::cell_style_record_for(c);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->margin_flags, 1);
        EXPECT_EQ(kept->margins, (std::array<double, 6>{0.06, 0.06, 0.06, 0.06, 0.06, 0.06}));
        EXPECT_EQ(kept->merge_flags, 32768);
        EXPECT_EQ(kept->id, 7);
        ASSERT_EQ(kept->borders.size(), 6u);
        for (const auto& b : kept->borders) {
            EXPECT_EQ(b.line_type, dashed);
            EXPECT_EQ(b.spacing, 0.045);
            EXPECT_EQ(b.visibility, 1);
        }
    };
    expect_whole(read[0]);
    // The table style's record.
    CadDocument later = f.doc;
    later.version = DxfVersion::AC1027;
    const CadDocument back = via_dwg(later);
    const TableStyle* written = object_as<TableStyle>(back, h);
    ASSERT_NE(written, nullptr);
    ASSERT_EQ(written->named_cell_styles.size(), 1u);
    expect_whole(written->named_cell_styles[0]);
    // The cell style map, through both formats.
    io::dxf::store_table_style_roundtrip(f.doc);
    f.doc.version = DxfVersion::AC1027;
    for (bool dxf_first : {true, false}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        const std::vector<CadDocument> all = trips(f.doc, dxf_first);
        for (std::size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(i);
            const CadDocument& d = all[i];
            const TableStyle* t = object_as<TableStyle>(d, h);
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(t->named_cell_styles.size(), 1u);
            expect_whole(t->named_cell_styles[0]);
        }
    }
}

// A version-1 GEODATA read from DWG keeps the values no DXF group holds
// (its point, its vector and two flags of its civil block) when it is
// written again at another version.
TEST(ObjectLinksRoundTrip, GeoDataVersionOneValuesSurviveADwgWriteAtAnotherVersion) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    f.doc.classes.add_or_update(DxfClass::make("GEODATA", "AcDbGeoData"));
    object_reader::GeoDataData body;
    body.object_version = 1;
    body.host_block = f.block;
    body.coordinate_type = 1;
    body.north_direction = {0, 1};
    body.coordinate_system_definition = "cs";
    body.third_point = {2, 3, 4};
    body.scale_vector = {0.5, 0.25, 2};
    body.trailing_flags = {true, false, true, true};
    body.trailing_longs = {9, 10};
    GeoData geo;
    geo.host_block = f.block;
    geo.data.pairs = object_reader::objects::geodata_groups(body, {}, std::nullopt);
    geo.version1_point = body.third_point;
    geo.version1_vector = body.scale_vector;
    geo.civil_flags = {true, true};
    const Handle h = testing::add_test_object(f.doc, "GEO", geo);
    const CadDocument read = via_dwg(f.doc);
    std::vector<CadDocument> written;
    for (DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1015}) {
        CadDocument other = read;
        other.version = v;
        written.push_back(via_dwg(other));
    }
    for (const CadDocument* d : std::initializer_list<const CadDocument*>{&read, &written[0], &written[1]}) {
        const GeoData* back = object_as<GeoData>(*d, h);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->version1_point, (Vector3{2, 3, 4}));
        EXPECT_EQ(back->version1_vector, (Vector3{0.5, 0.25, 2}));
        EXPECT_EQ(back->civil_flags, (std::array<bool, 2>{true, true}));
        const object_reader::GeoDataData values = object_reader::objects::geodata_from_groups(*back);
        EXPECT_EQ(values.object_version, 1);
        EXPECT_EQ(values.third_point, body.third_point);
        EXPECT_EQ(values.scale_vector, body.scale_vector);
        EXPECT_EQ(values.trailing_flags, body.trailing_flags);
        EXPECT_EQ(values.trailing_longs, body.trailing_longs);
    }
}

// A dictionary with a default keeps its hard-owner flag through both
// formats; a clear flag writes no 280, as the authoring application's
// files have none.
TEST(ObjectLinksRoundTrip, DictionaryWithDefaultKeepsItsHardOwnerFlag) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    f.doc.classes.add_or_update(DxfClass::make("ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault"));
    const Handle normal = testing::add_test_object(f.doc, "NORMAL", PlaceHolder{});
    std::vector<std::pair<Handle, std::uint8_t>> made;
    for (std::uint8_t flag : {std::uint8_t{1}, std::uint8_t{0}}) {
        DictionaryWithDefault d;
        d.entries = {{"Normal", normal}};
        d.default_entry = normal;
        d.hard_owner_flag = flag;
        made.emplace_back(testing::add_test_object(f.doc, fmt::format("DEFAULTS{}", flag), d), flag);
    }
    for (bool dxf_first : {true, false}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        for (const CadDocument& d : trips(f.doc, dxf_first)) {
            for (const auto& [h, flag] : made) {
                const DictionaryWithDefault* back = object_as<DictionaryWithDefault>(d, h);
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(back->hard_owner_flag, flag);
                EXPECT_EQ(back->default_entry, normal);
            }
        }
    }
    const std::string text = dxf_text(f.doc);
    for (const auto& [h, flag] : made) {
        const std::size_t at = text.find(fmt::format("ACDBDICTIONARYWDFLT\n  5\n{:X}\n", h.value));
        ASSERT_NE(at, std::string::npos);
        const std::string record = text.substr(at, text.find("\n  0\n", at) - at);
        EXPECT_EQ(record.find("280\n") != std::string::npos, flag != 0) << record;
    }
}

// The number a table style's DWG record lists each named cell style under
// is kept as read and written back; one without (made in memory or read
// from DXF, which has no group for it) is listed under its place.
TEST(ObjectLinksRoundTrip, TableStyleKeepsItsCellStyleListIds) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1027);
    f.doc.classes.add_or_update(DxfClass::make("TABLESTYLE", "AcDbTableStyle"));
    TableStyle style = TableStyle::make("Schedule");
    NamedTableCellStyle first{"Banner", {}, {7, 1, "Banner", {}}};
    first.list_id = 12;
    style.named_cell_styles = {first, NamedTableCellStyle{"Plain", {}, {8, 2, "Plain", {}}}};
    const Handle h = testing::add_test_object(f.doc, "STYLE", style);
    const CadDocument read = via_dwg(f.doc);
    CadDocument later = read;
    later.version = DxfVersion::AC1032;
    const CadDocument again = via_dwg(later);
    for (const CadDocument* d : {&read, &again}) {
        const TableStyle* back = object_as<TableStyle>(*d, h);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->named_cell_styles.size(), 2u);
        EXPECT_EQ(back->named_cell_styles[0].list_id, std::optional<std::int32_t>(12));
        EXPECT_EQ(back->named_cell_styles[1].list_id, std::optional<std::int32_t>(2));
        EXPECT_EQ(back->named_cell_styles[0].data.id, 7);
        EXPECT_EQ(back->named_cell_styles[1].data.name, "Plain");
    }
}

// The (code, text) groups of the record of that kind and handle in a DXF
// text, trimmed.
std::vector<std::pair<int, std::string>> record_groups(const std::string& text, std::string_view kind, Handle h) {
    std::vector<std::pair<int, std::string>> out;
    std::size_t at = text.find(fmt::format("\n{}\n  5\n{:X}\n", kind, h.value));
    if (at == std::string::npos) return out;
    const std::size_t end = text.find("\n  0\n", at + 1);
    std::istringstream lines(text.substr(at + 1, end - at - 1));
    std::string code, value;
    std::getline(lines, value);  // the kind
    while (std::getline(lines, code) && std::getline(lines, value)) {
        value.erase(0, value.find_first_not_of(' '));
        out.emplace_back(std::stoi(code), value);
    }
    return out;
}

// A table style keeps its flags word as it stands (real drawings hold 8
// there) in both DWG layouts, and one read from DWG writes the extended
// data its record holds to DXF.
TEST(ObjectLinksRoundTrip, TableStyleKeepsItsFlagsWordAndExtendedData) {
    for (DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        f.doc.classes.add_or_update(DxfClass::make("TABLESTYLE", "AcDbTableStyle"));
        TableStyle style = TableStyle::make("Schedule");
        style.flags = 8;
        const Handle h = testing::add_test_object(f.doc, "STYLE", style);
        ExtendedDataRecord names("ACAD");
        names.values = {XDataValue::string("AcRTDxfName"), XDataValue::string("TABLESTYLE")};
        f.doc.object_xdata[h].add_record(names);

        const CadDocument read = via_dwg(f.doc);
        const std::string text = dxf_text(read);
        const auto groups = record_groups(text, "TABLESTYLE", h);
        ASSERT_FALSE(groups.empty());
        EXPECT_NE(std::find(groups.begin(), groups.end(), std::pair<int, std::string>{71, "8"}), groups.end());
        const std::vector<std::pair<int, std::string>> xdata = {
            {1001, "ACAD"}, {1000, "AcRTDxfName"}, {1000, "TABLESTYLE"}};
        EXPECT_NE(std::search(groups.begin(), groups.end(), xdata.begin(), xdata.end()), groups.end());
        // That DXF, through DWG and back to DXF, keeps the extended data once.
        const auto again = record_groups(dxf_text(via_dwg(testing::read_dxf_text(text))), "TABLESTYLE", h);
        EXPECT_EQ(std::count(again.begin(), again.end(), std::pair<int, std::string>{1001, "ACAD"}), 1);
        EXPECT_NE(std::search(again.begin(), again.end(), xdata.begin(), xdata.end()), again.end());
        for (const CadDocument& d : trips(read, true)) {
            const TableStyle* back = object_as<TableStyle>(d, h);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->flags, 8);
        }
    }
}

// Underlay definitions of each kind name, in the DWG files our writer
// makes, the dictionary that lists them as their owner, and keep their
// reactors; read back and written again, they still do.
TEST(ObjectLinksRoundTrip, UnderlayDefinitionsKeepTheirOwnerAndReactorsInDwg) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    const char* const classes[][2] = {{"PDFDEFINITION", "AcDbPdfDefinition"},
                                      {"DWFDEFINITION", "AcDbDwfDefinition"},
                                      {"DGNDEFINITION", "AcDbDgnDefinition"}};
    std::vector<Handle> made;
    for (std::uint8_t kind = 0; kind < 3; ++kind) {
        f.doc.classes.add_or_update(DxfClass::make(classes[kind][0], classes[kind][1]));
        UnderlayDefinition u;
        u.kind = kind;
        u.file_path = fmt::format("sheet{}", kind);
        u.item_name = "1";
        u.reactors = {f.model_line};
        made.push_back(testing::add_test_object(f.doc, classes[kind][0], u));
    }
    // The model keeps no owner for them: the dictionary that lists them.
    const Handle folder =
        f.doc.objects.find(f.doc.header.named_objects_dictionary)->get_if<Dictionary>()->get("TEST").value();
    auto expect_record = [&](const CadDocument& doc, Handle h) {
        const testing::WrittenRecord r = testing::written_record(doc, h);
        DwgMergedReader record = r.record.reader;
        const NonEntityCommonData common = read_common_non_entity_data(r.reader, record, r.record.type_code);
        EXPECT_EQ(common.owner, folder);
        EXPECT_EQ(common.reactors, std::vector<Handle>{f.model_line});
    };
    const CadDocument back = via_dwg(f.doc);
    for (std::size_t kind = 0; kind < made.size(); ++kind) {
        SCOPED_TRACE(classes[kind][0]);
        const Handle h = made[kind];
        expect_record(f.doc, h);
        const UnderlayDefinition* read = object_as<UnderlayDefinition>(back, h);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->kind, kind);
        EXPECT_EQ(read->file_path, fmt::format("sheet{}", kind));
        const auto reactors = back.object_reactors.find(h);
        const std::vector<Handle> kept =
            !read->reactors.empty() ? read->reactors
                                    : (reactors != back.object_reactors.end() ? reactors->second : std::vector<Handle>{});
        EXPECT_EQ(kept, std::vector<Handle>{f.model_line});
        expect_record(back, h);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
