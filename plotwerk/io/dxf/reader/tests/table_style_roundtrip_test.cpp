/*
 * Exercises storing a table style's cell styles and row formats in side objects for drawing
 * versions that need them, and restoring them from there. Each test starts from a drawing with one
 * style at kStyle; storing hangs a cell style map and, for the earliest versions, an xrecord from
 * that style's extension dictionary. The helpers follow the same path of handles, from style to
 * dictionary to object. The tests check what is stored for each version, then a second store over
 * the first, then a restore into a blanked style.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/cell_style_map_reader.hpp"
#include "plotwerk/io/dxf/table_style_roundtrip.hpp"

namespace plotwerk::io::dxf {
namespace {

constexpr Handle kStyle{0x900};
constexpr std::string_view kMapKey = "ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP";

// Also called afresh as the expected value, so it must give the same styles each time. The name is
// set both on the style and in its data because expect_same_styles compares the two separately.
TableStyle style_with_cells() {
    TableStyle s = TableStyle::make("Standard");
    s.handle = kStyle;
    NamedTableCellStyle title;
    title.name = title.data.name = "_TITLE";
    title.data.id = 1;
    title.style.text_height = 0.25;
    s.named_cell_styles = {title};
    s.data_row.data_type = 4, s.data_row.unit_type = 2, s.data_row.format_string = "%lu2";
    s.title_row.data_type = 2;
    s.header_row.format_string = "%pr3";
    return s;
}

// The style must already carry its handle, which becomes its key in the objects.
CadDocument drawing(DxfVersion version, TableStyle style) {
    CadDocument doc;
    doc.version = version;
    doc.objects.insert_or_assign(style.handle, std::move(style));
    return doc;
}

const Dictionary* xdict(const CadDocument& doc) {
    const auto h = doc.extension_dictionary_handle(kStyle);
    const ObjectType* o = h ? doc.get_object(*h) : nullptr;
    return o ? o->get_if<Dictionary>() : nullptr;
}

// Any broken link gives null: no extension dictionary, no entry under the key, no object at the
// handle, or an object of another kind. The first test relies on this to see that no map was
// stored.
const DataObject* map_of(const CadDocument& doc) {
    const Dictionary* d = xdict(doc);
    const auto h = d ? d->get(kMapKey) : std::nullopt;
    const ObjectType* o = h ? doc.get_object(*h) : nullptr;
    return o ? o->get_if<DataObject>() : nullptr;
}

// The styles' values, the groups they were read from aside.
void expect_same_styles(const std::vector<NamedTableCellStyle>& a, const std::vector<NamedTableCellStyle>& b) {
    // Keeps b[i] in range below. A failed ASSERT leaves only this helper, so the calling test
    // carries on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].style, b[i].style);
        EXPECT_EQ(a[i].data.id, b[i].data.id);
        EXPECT_EQ(a[i].data.class_id, b[i].data.class_id);
        EXPECT_EQ(a[i].data.name, b[i].data.name);
    }
}

// Only the marker and the data row's three entries, so a stored block that replaces it differs in
// length as well as in values.
std::vector<XRecordEntry> block(std::int32_t a, std::int32_t b, std::string c) {
    return {{102, std::string("ACAD_ROUNDTRIP_PRE2007_TABLESTYLE")}, {90, a}, {91, b}, {1, std::move(c)}};
}

TEST(TableStyleRoundtrip, StoresWhatEachVersionLacks) {
    struct Case {
        DxfVersion version;
        bool map, rows;
    };
    // The map is stored up to AC1021 but the row block only up to AC1018, so AC1021 is the one
    // case here with a map and no xrecord.
    for (const Case c : {Case{DxfVersion::AC1015, true, true}, Case{DxfVersion::AC1018, true, true},
                         Case{DxfVersion::AC1021, true, false}, Case{DxfVersion::AC1024, false, false},
                         Case{DxfVersion::AC1032, false, false}}) {
        SCOPED_TRACE(dxf_version_name(c.version));
        CadDocument doc = drawing(c.version, style_with_cells());
        EXPECT_EQ(needs_table_style_roundtrip(doc), c.map);
        store_table_style_roundtrip(doc);
        const DataObject* map = map_of(doc);
        ASSERT_EQ(map != nullptr, c.map);
        EXPECT_EQ(doc.xrecord(kStyle, "ACAD_XREC_ROUNDTRIP") != nullptr, c.rows);
        if (!map) continue;
        // Safe to dereference, since the map was just found through this dictionary.
        const Handle d = *doc.extension_dictionary_handle(kStyle);
        EXPECT_EQ(map->owner_handle, d);
        EXPECT_EQ(map->reactors, std::vector<Handle>{d});
        expect_same_styles(reader::cell_styles_of(map->data.pairs), style_with_cells().named_cell_styles);
        EXPECT_TRUE(doc.classes.contains("CELLSTYLEMAP"));
        if (!c.rows) continue;
        const auto& entries = doc.xrecord(kStyle, "ACAD_XREC_ROUNDTRIP")->entries;
        // Each row gives two integers and a format string: 90, 91 and 1 for the data row, 92, 93
        // and 2 for the title row, 94, 95 and 3 for the header row. Values that style_with_cells
        // leaves alone are written as well, such as the header's 512.
        const std::vector<XRecordEntry> expected{{102, std::string("ACAD_ROUNDTRIP_PRE2007_TABLESTYLE")},
                                                 {90, std::int32_t{4}},
                                                 {91, std::int32_t{2}},
                                                 {1, std::string("%lu2")},
                                                 {92, std::int32_t{2}},
                                                 {93, std::int32_t{0}},
                                                 {2, std::string()},
                                                 {94, std::int32_t{512}},
                                                 {95, std::int32_t{0}},
                                                 {3, std::string("%pr3")}};
        EXPECT_EQ(entries, expected);
    }
}

TEST(TableStyleRoundtrip, StoringAgainReplacesInPlace) {
    CadDocument doc = drawing(DxfVersion::AC1018, style_with_cells());
    // Another block before and after the style's own, and the map's key in
    // lower case.
    const Handle x = doc.ensure_xrecord(kStyle, "ACAD_XREC_ROUNDTRIP");
    auto& entries = doc.get_object_mut(x)->get_if_mut<XRecord>()->entries;
    entries = {{102, std::string("OTHER")}, {70, std::int16_t{1}}};
    for (auto& e : block(1, 1, "old")) entries.push_back(e);
    entries.push_back({102, std::string("LAST")});
    store_table_style_roundtrip(doc);
    // Counted after the first store, so the second one may not add an object.
    const std::size_t objects = doc.objects.size();
    const Handle map = map_of(doc)->handle;
    auto& dict = *doc.get_object_mut(*doc.extension_dictionary_handle(kStyle))->get_if_mut<Dictionary>();
    // The second store has to find the entry whatever its case; otherwise it would add a second
    // map and the object count would grow.
    for (DictionaryEntry& e : dict.entries)
        if (e.name == kMapKey) e.name = "acad_roundtrip_2008_tablestyle_cellstylemap";
    NamedTableCellStyle& renamed = doc.get_object_mut(kStyle)->get_if_mut<TableStyle>()->named_cell_styles[0];
    renamed.name = renamed.data.name = "Renamed";
    store_table_style_roundtrip(doc);
    EXPECT_EQ(doc.objects.size(), objects);
    // Fetched by the handle saved before the second store, which shows that the same object was
    // rewritten.
    const DataObject& kept = *doc.get_object(map)->get_if<DataObject>();
    EXPECT_EQ(reader::cell_styles_of(kept.data.pairs)[0].name, "Renamed");
    // Its reactor group stays in front.
    EXPECT_EQ(kept.data.pairs.front(), (std::pair<std::int32_t, std::string>{102, "{ACAD_REACTORS"}));
    const auto& after = doc.xrecord(kStyle, "ACAD_XREC_ROUNDTRIP")->entries;
    // Two entries of the other block, ten of the style's own and the last marker make 13. The old
    // four-entry block is gone, and index 3 is the new block's 90.
    ASSERT_EQ(after.size(), 13u);
    EXPECT_EQ(after[0].value, XRecordValue(std::string("OTHER")));
    EXPECT_EQ(after[3].value, XRecordValue(std::int32_t{4}));
    EXPECT_EQ(after[12].value, XRecordValue(std::string("LAST")));
}

TEST(TableStyleRoundtrip, RestoresFromTheObjectsAfterARead) {
    CadDocument written = drawing(DxfVersion::AC1018, style_with_cells());
    store_table_style_roundtrip(written);
    // The drawing as an older reader leaves it: no cell styles, rows at
    // their defaults; the title row's block entries are damaged.
    CadDocument doc = written;
    TableStyle& s = *doc.get_object_mut(kStyle)->get_if_mut<TableStyle>();
    // The list has to be empty for the restore to fill it, as the last part of this test shows.
    s.named_cell_styles.clear();
    s.data_row = s.title_row = s.header_row = RowCellStyle{};
    const Handle x = *doc.extension_dictionary_handle(kStyle);
    const Handle xr = *doc.get_object(x)->get_if<Dictionary>()->get("ACAD_XREC_ROUNDTRIP");
    auto& entries = doc.get_object_mut(xr)->get_if_mut<XRecord>()->entries;
    // Entry 5 is the title row's 93. Its number stays 0 but its type is now 16-bit where the store
    // writes 32-bit.
    entries[5].value = std::int16_t{0};
    restore_table_style_roundtrip(doc);
    const TableStyle& back = *doc.get_object(kStyle)->get_if<TableStyle>();
    expect_same_styles(back.named_cell_styles, style_with_cells().named_cell_styles);
    EXPECT_EQ(back.data_row.data_type, 4);
    EXPECT_EQ(back.data_row.format_string, "%lu2");
    // One bad entry drops the whole title row: its 92 still holds 2, yet the default stays. The
    // data and header rows are restored regardless.
    EXPECT_EQ(back.title_row.data_type, RowCellStyle{}.data_type);
    EXPECT_EQ(back.header_row.format_string, "%pr3");

    // A style that has its cell styles keeps them.
    CadDocument other = written;
    TableStyle& own = *other.get_object_mut(kStyle)->get_if_mut<TableStyle>();
    own.named_cell_styles[0].name = "Own";
    // The stored block still says 4, so a restore that looked only at the rows would overwrite
    // this 8.
    own.data_row.data_type = 8;
    restore_table_style_roundtrip(other);
    EXPECT_EQ(other.get_object(kStyle)->get_if<TableStyle>()->named_cell_styles[0].name, "Own");
    EXPECT_EQ(other.get_object(kStyle)->get_if<TableStyle>()->data_row.data_type, 8);
}

}  // namespace
}  // namespace plotwerk::io::dxf
