// The heads of objects carried between the formats, DXF -> DWG -> DXF and
// DWG -> DXF -> DWG: the kinds whose records otherwise carry only their
// owner keep their reactors and extension dictionary; objects kept as
// their groups, and fields, write those groups before their owner; a table
// style keeps its version and, without a fill, its fill colour.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dwg/tests/object_links_trips.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace object_links;

// The lines of the record that begins "0 NAME 5 H" in a DXF text, up to
// its first subclass marker.
std::string record_head(const std::string& text, std::string_view name, Handle h) {
    const std::size_t at = text.find(fmt::format("\n{}\n  5\n{:X}\n", name, h.value));
    if (at == std::string::npos) return {};
    const std::size_t from = at + name.size() + 2;
    return text.substr(from, text.find("\n100\n", from) - from);
}

std::string head_groups(Handle h, std::vector<Handle> reactors, Handle dictionary, Handle owner) {
    std::string out = fmt::format("  5\n{:X}\n102\n{{ACAD_REACTORS\n", h.value);
    for (Handle r : reactors) out += fmt::format("330\n{:X}\n", r.value);
    out += fmt::format("102\n}}\n102\n{{ACAD_XDICTIONARY\n360\n{:X}\n102\n}}\n330\n{:X}", dictionary.value, owner.value);
    return out;
}

// Each kind is given an extension dictionary holding a note, and as
// reactors that dictionary and its owner: in the drawing's maps, as the
// readers of both formats leave them, or in the record itself.
TEST(ObjectHeadsRoundTrip, OwnerOnlyKindsKeepTheirReactorsAndExtensionDictionaries) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    const char* const classes[][2] = {
        {"SCALE", "AcDbScale"}, {"IMAGEDEF", "AcDbRasterImageDef"}, {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor"},
        {"RASTERVARIABLES", "AcDbRasterVariables"}, {"WIPEOUTVARIABLES", "AcDbWipeoutVariables"},
        {"SORTENTSTABLE", "AcDbSortentsTable"}, {"FIELDLIST", "AcDbFieldList"}, {"SPATIAL_FILTER", "AcDbSpatialFilter"},
        {"DICTIONARYVAR", "AcDbDictionaryVar"}, {"ACDBPLACEHOLDER", "AcDbPlaceHolder"}};
    for (const auto& c : classes) f.doc.classes.add_or_update(DxfClass::make(c[0], c[1]));
    ImageDefinition image;
    image.file_name = "site.png";
    SortEntitiesTable order = SortEntitiesTable::make();
    order.block_handle = f.doc.block_records.get("*Model_Space")->handle;
    order.add_entry(f.model_line, f.arc);
    FieldList fields;
    fields.fields = {f.point};
    struct Kind {
        std::string name;
        ObjectType object;
        bool in_record;  // the links in the record rather than the maps
    };
    const std::vector<Kind> kinds = {
        {"SCALE", Scale::make("1:50", 1, 50), false},
        {"IMAGEDEF", image, false},
        {"IMAGEDEF_REACTOR", ImageDefinitionReactor{}, false},
        {"RASTERVARIABLES", RasterVariables{}, true},
        {"WIPEOUTVARIABLES", WipeoutVariables{}, false},
        {"SORTENTSTABLE", order, false},
        {"FIELDLIST", fields, false},
        {"SPATIAL_FILTER", SpatialFilter{}, true},
        {"DICTIONARYVAR", DictionaryVariable::make("LIGHTINGUNITS", "2"), false},
        {"ACDBPLACEHOLDER", PlaceHolder{}, false},
    };
    struct Linked {
        std::string name;
        Handle object, owner, dictionary, note;
    };
    std::vector<Linked> linked;
    for (const Kind& k : kinds) {
        const Handle h = testing::add_test_object(f.doc, k.name, k.object);
        const auto [dh, xh] = add_extension_record(f.doc, h, "NOTE", {{1, XRecordText("kept")}});
        const Handle owner = f.doc.objects.find(h)->owner_handle();
        const std::vector<Handle> reactors = {dh, owner};
        if (k.in_record) {
            f.doc.objects.find_mut(h)->visit([&](auto& r) {
                if constexpr (requires { r.reactors; }) r.reactors = reactors, r.xdictionary_handle = dh;
            });
        } else {
            f.doc.extension_dictionaries.insert_or_assign(h, dh);
            f.doc.object_reactors.insert_or_assign(h, reactors);
        }
        linked.push_back({k.name, h, owner, dh, xh});
    }
    for (bool dxf_first : {true, false}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        for (const CadDocument& d : trips(f.doc, dxf_first)) {
            for (const Linked& l : linked) {
                SCOPED_TRACE(l.name);
                const ObjectType* o = d.objects.find(l.object);
                ASSERT_NE(o, nullptr);
                EXPECT_EQ(o->owner_handle(), l.owner);
                EXPECT_EQ(d.extension_dictionary_handle(l.object), std::optional(l.dictionary));
                EXPECT_EQ(reactors_of(d, l.object), (std::vector<Handle>{l.dictionary, l.owner}));
                const Dictionary* xd = object_as<Dictionary>(d, l.dictionary);
                ASSERT_NE(xd, nullptr);
                EXPECT_EQ(xd->owner_handle, l.object);
                EXPECT_EQ(xd->get("NOTE"), std::optional(l.note));
            }
        }
    }
    // In DXF, as in every other object's head: the reactors, the extension
    // dictionary, then the owner.
    const std::string text = dxf_text(f.doc);
    for (const Linked& l : linked) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(record_head(text, l.name, l.object).find(head_groups(l.object, {l.dictionary, l.owner}, l.dictionary,
                                                                        l.owner)),
                  0u)
            << record_head(text, l.name, l.object);
    }
}

// A dictionary variable and a placeholder read without reactors still name
// their owner as their one reactor.
TEST(ObjectHeadsRoundTrip, OwnerStandsAsTheReactorOfRecordsWithoutAny) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    const Handle variable = testing::add_test_object(f.doc, "LIGHTINGUNITS", DictionaryVariable::make("LIGHTINGUNITS", "2"));
    const Handle holder = testing::add_test_object(f.doc, "HOLDER", PlaceHolder{});
    const Handle owner = f.doc.objects.find(variable)->owner_handle();
    const std::string text = dxf_text(f.doc);
    for (auto [name, h] : {std::pair{"DICTIONARYVAR", variable}, std::pair{"ACDBPLACEHOLDER", holder}}) {
        SCOPED_TRACE(name);
        EXPECT_NE(text.find(fmt::format("{}\n  5\n{:X}\n102\n{{ACAD_REACTORS\n330\n{:X}\n102\n}}\n330\n{:X}\n", name,
                                        h.value, owner.value, owner.value)),
                  std::string::npos);
        for (const CadDocument& d : trips(f.doc, true)) EXPECT_EQ(reactors_of(d, h), std::vector<Handle>{owner});
    }
}

// A field and an object kept as its groups write the reactor and
// extension-dictionary groups they hold before their owner, and a DXF
// read takes the owner from the 330 after them.
TEST(ObjectHeadsRoundTrip, FieldsAndKeptObjectsWriteTheirGroupsBeforeTheOwner) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    f.doc.classes.add_or_update(DxfClass::make("FIELD", "AcDbField"));
    Field field;
    field.evaluator_id = "AcVar";
    field.field_code = "\\AcVar Date";
    const Handle fh = testing::add_test_object(f.doc, "FIELD", field);
    UnsupportedObject kept;
    kept.type_name = "SURVEYNOTE";
    const Handle kh = testing::add_test_object(f.doc, "SURVEYNOTE", kept);
    const Handle owner = f.doc.objects.find(fh)->owner_handle();
    const auto [fd, fx] = add_extension_record(f.doc, fh, "NOTE", {{1, XRecordText("field")}});
    const auto [kd, kx] = add_extension_record(f.doc, kh, "NOTE", {{1, XRecordText("kept")}});
    const auto head = [&](Handle dictionary) {
        return PreservedPairs{{102, "{ACAD_REACTORS"},    {330, fmt::format("{:X}", dictionary.value)},
                              {330, fmt::format("{:X}", owner.value)}, {102, "}"},
                              {102, "{ACAD_XDICTIONARY"}, {360, fmt::format("{:X}", dictionary.value)},
                              {102, "}"}};
    };
    // As a DXF read keeps them: the head groups first among the kept ones.
    Field& f_read = *f.doc.objects.find_mut(fh)->get_if_mut<Field>();
    f_read.reactors = {fd, owner};
    f_read.xdictionary_handle = fd;
    f_read.data.pairs = head(fd);
    f_read.data.pairs.insert(f_read.data.pairs.end(),
                             {{100, "AcDbField"}, {1, "AcVar"}, {2, "\\AcVar Date"}, {90, "0"}, {97, "0"}, {91, "0"},
                              {92, "0"}, {94, "0"}, {95, "0"}, {96, "0"}, {300, ""}, {93, "0"}, {7, "ACFD_FIELD_VALUE"},
                              {90, "0"}, {91, "0"}, {301, ""}, {98, "0"}});
    PreservedPairs groups = head(kd);
    groups.insert(groups.end(), {{100, "AcDbSurveyNote"}, {1, "benchmark"}});
    f.doc.objects.find_mut(kh)->get_if_mut<UnsupportedObject>()->pairs = groups;
    const std::string text = dxf_text(f.doc);
    for (auto [name, h, dictionary] : {std::tuple{"FIELD", fh, fd}, std::tuple{"SURVEYNOTE", kh, kd}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(record_head(text, name, h).find(head_groups(h, {dictionary, owner}, dictionary, owner)), 0u)
            << record_head(text, name, h);
        const CadDocument back = testing::read_dxf_text(text);
        ASSERT_NE(back.objects.find(h), nullptr);
        EXPECT_EQ(back.objects.find(h)->owner_handle(), owner);
        EXPECT_EQ(back.extension_dictionary_handle(h), std::optional(dictionary));
    }
    // Through DWG the field keeps its owner, reactors and dictionary.
    f.doc.objects.erase(kh);
    for (bool dxf_first : {true, false}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        for (const CadDocument& d : trips(f.doc, dxf_first)) {
            ASSERT_NE(d.objects.find(fh), nullptr);
            EXPECT_EQ(d.objects.find(fh)->owner_handle(), owner);
            EXPECT_EQ(reactors_of(d, fh), (std::vector<Handle>{fd, owner}));
            EXPECT_EQ(d.extension_dictionary_handle(fh), std::optional(fd));
        }
    }
}

// The version a table style's record leads with (280 before 3 in DXF)
// comes back from DWG, and is left out when it is 0.
TEST(ObjectHeadsRoundTrip, TableStyleKeepsItsLeadingVersion) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    f.doc.classes.add_or_update(DxfClass::make("TABLESTYLE", "AcDbTableStyle"));
    TableStyle versioned = TableStyle::make("Schedule");
    versioned.style_version = 3;
    versioned.description = "Doors";
    const Handle vh = testing::add_test_object(f.doc, "SCHEDULE", versioned);
    TableStyle plain = TableStyle::make("Plain");
    plain.description = "Plain";
    const Handle ph = testing::add_test_object(f.doc, "PLAIN", plain);
    const std::string text = dxf_text(f.doc);
    EXPECT_NE(text.find("AcDbTableStyle\n280\n3\n  3\nDoors\n"), std::string::npos);
    EXPECT_NE(text.find("AcDbTableStyle\n  3\nPlain\n"), std::string::npos);
    for (bool dxf_first : {true, false}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        for (const CadDocument& d : trips(f.doc, dxf_first)) {
            ASSERT_NE(object_as<TableStyle>(d, vh), nullptr);
            ASSERT_NE(object_as<TableStyle>(d, ph), nullptr);
            EXPECT_EQ(object_as<TableStyle>(d, vh)->style_version, 3);
            EXPECT_EQ(object_as<TableStyle>(d, vh)->description, "Doors");
            EXPECT_EQ(object_as<TableStyle>(d, ph)->style_version, 0);
        }
    }
}

// A DWG record of AC1024 or later marks a row without a fill by the
// special colour of its cell style: the row's fill is off and its fill
// colour stays the one a row starts with, rather than becoming that mark.
TEST(ObjectHeadsRoundTrip, TableStyleRowWithoutFillLeavesItsFillColour) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    f.doc.classes.add_or_update(DxfClass::make("TABLESTYLE", "AcDbTableStyle"));
    TableStyle style = TableStyle::make("Schedule");
    style.data_row.background_fill = false;
    style.header_row.background_fill = true;
    style.header_row.fill_color = Color::index(3);
    const Handle h = testing::add_test_object(f.doc, "SCHEDULE", style);
    const CadDocument back = via_dwg(f.doc);
    const TableStyle* read = object_as<TableStyle>(back, h);
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->data_row.background_fill);
    EXPECT_EQ(read->data_row.fill_color, RowCellStyle{}.fill_color);
    EXPECT_TRUE(read->header_row.background_fill);
    EXPECT_EQ(read->header_row.fill_color, Color::index(3));
    // Written to DXF, the row's 63 is that colour, with 283 0.
    const std::string text = dxf_text(back);
    const std::size_t at = text.find(fmt::format("TABLESTYLE\n  5\n{:X}\n", h.value));
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(text.find(" 63\n     7\n283\n0\n", at), std::string::npos);
    EXPECT_EQ(text.substr(at, text.find("\n  0\n", at) - at).find(" 63\n   257\n"), std::string::npos);
}

}  // namespace
}  // namespace plotwerk::io::dwg
