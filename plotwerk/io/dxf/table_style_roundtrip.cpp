/*
 * Moves table style data that older drawing versions cannot hold into objects of each style's
 * extension dictionary, and back again. The store side collects style handles first, then per
 * style writes a cell style map and, depending on the version, a block of row values in an
 * xrecord. The restore side finds both by the same keys and fills styles that have no named cell
 * styles. Both sides look objects up by handle each time, because adding an object can invalidate
 * earlier pointers. The block layout is shared by row_block and restore_rows, which must change
 * together.
 */
#include "plotwerk/io/dxf/table_style_roundtrip.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/cell_style_map_reader.hpp"
#include "plotwerk/io/dxf/writer/table_groups.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf {

namespace {

constexpr std::string_view kMapKey = "ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP";
constexpr std::string_view kXRecordKey = "ACAD_XREC_ROUNDTRIP";
constexpr std::string_view kBlock = "ACAD_ROUNDTRIP_PRE2007_TABLESTYLE";

// Compares the enum's underlying number, so renumbering DxfVersion would move the cut-off.
bool stores_for(DxfVersion v) { return static_cast<std::uint8_t>(v) <= 6; }

const Dictionary* dictionary(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.get_object(h);
    return o ? o->get_if<Dictionary>() : nullptr;
}

// The handle of the first entry of that name, ASCII case ignored.
std::optional<Handle> entry(const Dictionary& d, std::string_view key) {
    for (const DictionaryEntry& e : d.entries)
        if (support::text::equals_ignore_ascii_case(e.name, key)) return e.handle;
    return std::nullopt;
}

// Null for a missing handle, an absent object or an object of another kind or class; store_map
// then makes a new map, and the restore leaves the names alone.
DataObject* cell_style_map(CadDocument& doc, std::optional<Handle> h) {
    ObjectType* o = h ? doc.get_object_mut(*h) : nullptr;
    DataObject* d = o ? o->get_if_mut<DataObject>() : nullptr;
    return d && d->kind == 2 && d->data.class_name == "CELLSTYLEMAP" ? d : nullptr;
}

bool is_block_start(const XRecordEntry& e) {
    const XRecordText* s = std::get_if<XRecordText>(&e.value);
    return s && *s == kBlock;
}

// Data, title and header rows, each as type, unit and format.
std::vector<XRecordEntry> row_block(const TableStyle& s) {
    std::vector<XRecordEntry> out{{102, std::string(kBlock)}};
    std::int32_t code = 90;
    std::int32_t text_code = 1;
    // Codes run on across the rows: 90, 91, 1 for data, 92, 93, 2 for title, 94, 95, 3 for header.
    // restore_rows goes by position, so the row order here must match its own.
    for (const RowCellStyle* row : {&s.data_row, &s.title_row, &s.header_row}) {
        out.push_back({code++, row->data_type});
        out.push_back({code++, row->unit_type});
        out.push_back({text_code++, row->format_string});
    }
    return out;
}

void store_rows(CadDocument& doc, Handle style_handle, const TableStyle& style) {
    const Handle x = doc.ensure_xrecord(style_handle, kXRecordKey);
    ObjectType* xo = doc.get_object_mut(x);
    XRecord* record = xo ? xo->get_if_mut<XRecord>() : nullptr;
    if (!record) return;
    std::vector<XRecordEntry> block = row_block(style);
    auto& entries = record->entries;
    const auto start = std::find_if(entries.begin(), entries.end(), is_block_start);
    if (start == entries.end()) {
        entries.insert(entries.end(), block.begin(), block.end());
        return;
    }
    // The block runs up to the next 102 group, which opens another block and must stay, or to the
    // end of the list. The search starts one past the opening entry, since that is itself a 102.
    // With the opening at index 0 and another 102 at index 10, entries 0 to 9 go.
    const auto end = std::find_if(start + 1, entries.end(), [](const XRecordEntry& e) { return e.code == 102; });
    // Erasing invalidates start and end; only the returned position can be used for the insert.
    const auto at = entries.erase(start, end);
    entries.insert(at, block.begin(), block.end());
}

void store_map(CadDocument& doc, Handle style_handle, const std::vector<NamedTableCellStyle>& styles) {
    const Handle dict_handle = doc.ensure_extension_dictionary(style_handle);
    const Dictionary* dict = dictionary(doc, dict_handle);
    if (!dict) return;
    PreservedPairs groups = writer::cell_style_map_groups(styles);
    if (DataObject* map = cell_style_map(doc, entry(*dict, kMapKey))) {
        // The reactor and dictionary groups in front stay.
        auto& pairs = map->data.pairs;
        // With no 100 group nothing is erased and the new groups are appended.
        const auto body = std::find_if(pairs.begin(), pairs.end(), [](const auto& p) { return p.first == 100; });
        pairs.erase(body, pairs.end());
        pairs.insert(pairs.end(), groups.begin(), groups.end());
        return;
    }
    if (!doc.classes.contains("CELLSTYLEMAP"))
        for (const DxfClass& c : default_classes())
            if (c.dxf_name == "CELLSTYLEMAP") {
                doc.classes.add_or_update(c);
                break;
            }
    // Without a handle the function ends before the dictionary is touched, so no entry names an
    // object that was not made.
    const auto h = doc.allocate_handle();
    if (!h) return;
    DataObject map;
    map.handle = *h;
    map.owner_handle = dict_handle;
    map.reactors = {dict_handle};
    map.kind = 2;
    map.data.class_name = "CELLSTYLEMAP";
    // The reactor is also written out as raw groups, its handle in upper-case hex without prefix:
    // 0x2A becomes "2A".
    map.data.pairs = {{102, "{ACAD_REACTORS"}, {330, fmt::format("{:X}", dict_handle.value)}, {102, "}"}};
    map.data.pairs.insert(map.data.pairs.end(), groups.begin(), groups.end());
    doc.objects.insert_or_assign(*h, ObjectType(std::move(map)));
    // Looked up anew, since inserting the map may have moved the dictionary that dict points to.
    Dictionary* d = doc.get_object_mut(dict_handle)->get_if_mut<Dictionary>();
    // An entry spelled like the key can still be here, pointing at something that is no cell style
    // map; entry() would return it ahead of the new one.
    std::erase_if(d->entries, [](const DictionaryEntry& e) { return e.name == kMapKey; });
    d->entries.push_back({std::string(kMapKey), *h});
}

// The three rows' values of a block, where the block gives them.
void restore_rows(const XRecord& x, TableStyle& style) {
    const auto& entries = x.entries;
    auto i = std::find_if(entries.begin(), entries.end(), is_block_start);
    if (i == entries.end()) return;
    ++i;
    for (RowCellStyle* row : {&style.data_row, &style.title_row, &style.header_row}) {
        if (entries.end() - i < 3) return;
        const XRecordEntry &a = i[0], &b = i[1], &c = i[2];
        // A 102 among the three means the block ended early; rows already read keep their values,
        // the rest are left as they were.
        if (a.code == 102 || b.code == 102 || c.code == 102) return;
        // Advances before the type check, so a row skipped for a non-integer type or unit does not
        // shift the rows after it.
        i += 3;
        const auto* type = std::get_if<std::int32_t>(&a.value);
        const auto* unit = std::get_if<std::int32_t>(&b.value);
        if (!type || !unit) continue;
        row->data_type = *type;
        row->unit_type = *unit;
        const XRecordText* text = std::get_if<XRecordText>(&c.value);
        row->format_string = text ? text->str() : std::string();
    }
}

}  // namespace

bool needs_table_style_roundtrip(const CadDocument& doc) {
    if (!stores_for(doc.version)) return false;
    // The same test as in store_table_style_roundtrip; change both together.
    for (const auto& [key, object] : doc.objects)
        if (const TableStyle* s = object.get_if<TableStyle>(); s && !s->named_cell_styles.empty()) return true;
    return false;
}

void store_table_style_roundtrip(CadDocument& doc) {
    if (!stores_for(doc.version)) return;
    std::vector<Handle> styles;
    for (const auto& [key, object] : doc.objects)
        if (const TableStyle* s = object.get_if<TableStyle>(); s && !s->named_cell_styles.empty())
            styles.push_back(key);
    // New maps take their handles in this order, so the result does not depend on the order of
    // doc.objects.
    std::sort(styles.begin(), styles.end());
    for (const Handle h : styles) {
        // A copy: the steps below add objects, which may move the style.
        const TableStyle style = *doc.get_object(h)->get_if<TableStyle>();
        store_map(doc, h, style.named_cell_styles);
        if (doc.version != DxfVersion::AC1021) store_rows(doc, h, style);
    }
}

void restore_table_style_roundtrip(CadDocument& doc) {
    std::vector<Handle> styles;
    for (const auto& [key, object] : doc.objects)
        if (const TableStyle* s = object.get_if<TableStyle>(); s && s->named_cell_styles.empty()) styles.push_back(key);
    for (const Handle h : styles) {
        const std::optional<Handle> dict_handle = doc.extension_dictionary_handle(h);
        const Dictionary* dict = dict_handle ? dictionary(doc, *dict_handle) : nullptr;
        if (!dict) continue;
        std::optional<std::vector<NamedTableCellStyle>> named;
        // The map and the row block are independent: either can be restored without the other.
        if (const DataObject* map = cell_style_map(doc, entry(*dict, kMapKey)))
            named = reader::cell_styles_of(map->data.pairs);
        const std::optional<Handle> xh = entry(*dict, kXRecordKey);
        const ObjectType* xo = xh ? doc.get_object(*xh) : nullptr;
        const XRecord* x = xo ? xo->get_if<XRecord>() : nullptr;
        TableStyle& style = *doc.get_object_mut(h)->get_if_mut<TableStyle>();
        if (named) style.named_cell_styles = std::move(*named);
        if (x) restore_rows(*x, style);
    }
}

}  // namespace plotwerk::io::dxf
