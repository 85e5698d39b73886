// The symbol table records, written table by table after their control
// objects: layers, text styles, line types, views, UCSs, viewports,
// applications, dimension styles and (R13 to R2000) viewport entity
// headers.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/output_cursor.hpp"
#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dwg/table_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace tables = object_reader::tables;

namespace {

// A line type's element count is one byte, so at most this many elements
// are written and the count always matches them.
constexpr std::size_t kMaxLineTypeElements = 255;

void put_byte(std::vector<std::byte>& out, std::uint8_t b) { out.push_back(std::byte(b)); }

// Ignores ASCII case, so "acad" counts too. The search for clashing names and the writing of the
// table both use this test, which keeps their orders alike.
bool is_acad(std::string_view name) { return support::text::equals_ignore_ascii_case(name, "ACAD"); }

// The name without control characters and the characters names may not
// hold.
std::string clean_application_name(std::string_view name) {
    std::string out;
    std::size_t i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // The lead byte gives the length of the UTF-8 sequence, and the next line shortens it when
        // the name ends too soon, so neither name[i + 1] nor substr reads past the end.
        std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        n = std::min(n, name.size() - i);
        std::uint32_t cp = lead;
        // Two-byte sequences are decoded because U+0080 to U+009F take that form: the bytes C2 85
        // give (2 << 6) | 5 = 0x85, a control character, and are dropped. For longer sequences cp
        // stays the lead byte, 0xE0 or more, which passes the control test.
        if (n == 2) cp = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3F);
        const bool control = cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
        const bool refused = n == 1 && std::string_view("\"*,/:;<=>?\\`|").find(static_cast<char>(cp)) !=
                                           std::string_view::npos;
        if (!control && !refused) out.append(name.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

// Looks for clashes one table at a time, so equal names in different tables do not matter here.
// All results go into one map keyed by record handle, which record_name, xdata_application and
// write_table_record_start consult while writing.
NamesApart DwgObjectWriter::find_names_apart() const {
    const CadDocument& doc = *document;
    const LegacyEncoding encoding = encoding_from_dwg_code_page(code_page);
    constexpr std::size_t kField = DwgBitWriter::kMaxTextLength;
    // Names are compared as their field will hold them: two long names that differ only past the
    // cut count as the same written name.
    const auto cut = [&](std::string_view name) {
        return WrittenName{std::string(name.substr(0, name_field_prefix(name, version, encoding, kField)))};
    };
    NamesApart out;
    std::vector<NamedRecord> records;
    const auto table = [&](const auto& t) {
        records.clear();
        for (const auto& r : t) records.push_back({r.handle, r.name});
        find_table_names_apart(records, cut, version, encoding, out);
    };
    table(doc.layers);
    table(doc.text_styles);
    table(doc.line_types);
    table(doc.views);
    table(doc.ucss);
    table(doc.dim_styles);
    // A block record under the name the file gives it.
    std::vector<std::string> block_names;
    block_names.reserve(doc.block_records.size());
    records.clear();
    // All names are made before the first record is, and they live until the function returns, so
    // the records can refer to them during the search.
    for (const BlockRecord& b : doc.block_records) block_names.push_back(held_block_name(b));
    std::size_t i = 0;
    for (const BlockRecord& b : doc.block_records) records.push_back({b.handle, block_names[i++]});
    find_table_names_apart(records, cut, version, encoding, out);
    // The applications in the order they are written, "ACAD" first.
    records.clear();
    // Two passes over the same table: the first takes the names equal to "ACAD", the second the
    // rest. write_table_records uses the same two passes, and the two must stay in step.
    for (const bool acad : {true, false})
        for (const AppId& a : doc.app_ids)
            if (is_acad(a.name) == acad) records.push_back({a.handle, a.name});
    // Cleaning comes before cutting, so dropped characters use up no room in the field. With "A*B"
    // and "AB" in the table, both come out as "AB", and the first is marked Cleaned so that the
    // note can tell the cause.
    find_table_names_apart(
        records,
        [&](std::string_view name) {
            const std::string cleaned = clean_application_name(name);
            WrittenName w = cut(cleaned);
            if (cleaned != name) w.why = NameApart::Why::Cleaned;
            return w;
        },
        version, encoding, out);
    return out;
}

// Returns as_written unless the search gave this handle another name. In that case it also notes
// the change, so it should be called once for each record written. The result is a view of text
// held by the caller or by the names_apart entry and must not outlive them.
std::string_view DwgObjectWriter::record_name(Handle handle, std::string_view name, std::string_view as_written) {
    const auto it = names_apart->find(handle);
    if (it == names_apart->end()) return as_written;
    const NameApart& n = it->second;
    // Names the other record by its kind and its handle in upper-case hexadecimal, so a handle
    // value of 47 reads as 2F.
    const std::string other = fmt::format("{} {:X}", record_kind(n.same_as, std::nullopt).first, n.same_as.value);
    if (n.why == NameApart::Why::Cut)
        note_cut({RecordCutKind::NameCut,
                  fmt::format("a name of {} characters is cut to its first {} and {} put after them, since as much "
                              "as its DWG field holds is the name of {}",
                              n.characters, n.kept, support::text::quoted(n.counter), other)});
    else
        note_cut({RecordCutKind::NameCleaned,
                  fmt::format("the name {} is written as {}, since without the characters a DWG name cannot hold it "
                              "is {}, the name of {}{}",
                              support::text::quoted(name), support::text::quoted(n.written),
                              support::text::quoted(n.taken), other,
                              n.data_moved ? ", under which its extended data is written" : "")});
    return n.written;
}

// An application whose data was moved is replaced by the one whose name it shares, and any other
// handle comes back unchanged. Extended data must go through this mapping to agree with the note
// made in record_name.
Handle DwgObjectWriter::xdata_application(Handle application) const {
    const auto it = names_apart->find(application);
    return it != names_apart->end() && it->second.data_moved ? it->second.same_as : application;
}

void DwgObjectWriter::write_xref_table_flags(bool record_flag, bool resolved, bool dependent) {
    table_walk::Writing io{merged, version};
    table_walk::xref_flags(io, record_flag, resolved, dependent);
}

// Writes the part that table records share, in a fixed order: common object data, name, xref
// flags. The caller writes the body straight after and then registers the handle. The extra blocks
// are part of the common data, so they must be complete before this call.
void DwgObjectWriter::write_table_record_start(std::int16_t type, Handle handle, Handle table,
                                               std::string_view name, std::vector<EedBlock> extra,
                                               bool record_flag, bool resolved, bool dependent) {
    NonEntityOptions options;
    options.extra_blocks = std::move(extra);
    write_common_non_entity_data(type, handle, table, {}, std::nullopt, options);
    // An application's name without the characters a DWG name cannot hold.
    const std::string cleaned = type == tc::kAppId ? clean_application_name(name) : std::string();
    // Cleaned, and then no other application's: the name changes all the
    // same, and is said.
    if (type == tc::kAppId && cleaned != name && !names_apart->contains(handle))
        note_cut({RecordCutKind::NameCleanedAlone,
                  fmt::format("the name {} is written as {}, without the characters a DWG name cannot hold",
                              support::text::quoted(name), support::text::quoted(cleaned))});
    // For an application the cleaned name is passed on, and it lives in this function until the
    // text is written. Other types pass their name as it is, and cutting it to the field is left
    // to the text writer.
    merged.text_stream().write_variable_text(record_name(handle, name, type == tc::kAppId ? cleaned : name));
    write_xref_table_flags(record_flag, resolved, dependent);
}

// Transparency and description travel as extended data, so both blocks are built before the head
// is written. Each is made only when its application is in the document's table, since the block
// needs that entry.
void DwgObjectWriter::write_layer(const Layer& layer) {
    const CadDocument& doc = *document;
    std::vector<EedBlock> extra;
    if (const AppId* app = doc.app_ids.get("AcCmTransparency")) {
        bool make = true;
        // Level 0 is left out unless the layer already carries an integer under this application.
        // That way a value that was there is written again, and a layer without one gains none.
        if (layer.transparency.kind() == Transparency::Kind::Value && layer.transparency.level() == 0) {
            make = false;
            if (auto existing = existing_xdata_values(doc, dxf_version, layer.handle, "AcCmTransparency"))
                for (const XDataValue& v : *existing)
                    if (v.kind() == XDataValue::Kind::Integer32) make = true;
        }
        if (make) {
            std::uint32_t value = 0;
            if (layer.transparency.kind() == Transparency::Kind::ByBlock) value = 0x01000000u;
            // The level is stored inverted in the low byte: level 0 gives 0x020000FF and level 127
            // gives 0x02000080. A kind that is neither ByBlock nor Value leaves the word at 0.
            if (layer.transparency.kind() == Transparency::Kind::Value)
                value = 0x02000000u + (255u - layer.transparency.level());
            std::vector<std::byte> bytes;
            put_byte(bytes, 71);
            put_le(bytes, value);
            extra.emplace_back(app->handle.value, std::move(bytes));
        }
    }
    if (const AppId* app = doc.app_ids.get("AcAecLayerStandard")) {
        const std::string description = layer.description.value_or(std::string{});
        bool make = !description.empty();
        // An empty description is still written when the existing data holds two strings or more,
        // the shape made below, so an entry with an empty description is kept.
        if (!make)
            if (auto existing = existing_xdata_values(doc, dxf_version, layer.handle, "AcAecLayerStandard"))
                make = std::count_if(existing->begin(), existing->end(), [](const XDataValue& v) {
                           return v.kind() == XDataValue::Kind::String;
                       }) >= 2;
        if (make) {
            ExtendedDataRecord r(app->name);
            // The description is the second string, and the empty first one holds its position.
            r.values = {XDataValue::string(""), XDataValue::string(description)};
            // Encoding can give no block, and the layer is then written without this data.
            if (auto block = encode_xdata_record(r)) extra.push_back(std::move(*block));
        }
    }
    write_table_record_start(tc::kLayer, layer.handle, doc.layers.handle(), layer.name, std::move(extra),
                             tables::kRecordFlagBit, layer.xref_resolved, layer.xref_dependent);
    tables::LayerData d;
    d.frozen = layer.frozen, d.on = !layer.off, d.frozen_in_new_viewports = layer.frozen_in_new_viewports;
    d.locked = layer.locked, d.plot = layer.plotting;
    d.line_weight = tables::line_weight_from_index(layer.line_weight.to_dwg_index());
    d.color = layer.color, d.color_name = layer.color_name, d.book_name = layer.color_book_name;
    d.plot_style = layer.plot_style_handle;
    // The handle is passed on only if is_writable_object accepts it, and otherwise the record
    // keeps its default material.
    if (layer.material_handle && is_writable_object(*layer.material_handle)) d.material = layer.material_handle;
    // The layer names its line type, while the record needs a handle. A name the table does not
    // know leaves the record's default.
    if (const LineType* lt = doc.line_types.get(layer.line_type)) d.line_type = lt->handle;
    table_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(layer.handle);
}

void DwgObjectWriter::write_text_style(const TextStyle& style) {
    const CadDocument& doc = *document;
    std::vector<EedBlock> extra;
    if (auto block = annotative_eed_block_for_handle(style.handle, style.annotative)) extra.push_back(std::move(*block));
    const std::string family(support::text::trim(style.font_family));
    // The font family goes into extended data of "ACAD", so it is skipped when the trimmed name is
    // empty or that application is not in the table.
    if (!family.empty())
        if (const AppId* acad = doc.app_ids.get("ACAD")) {
            std::vector<std::byte> bytes;
            put_byte(bytes, 0);
            // The two layouts differ. From AC21 there is a 16-bit count and then UTF-16 units;
            // before that, a one-byte count, two zero bytes and then single bytes. Each cap is the
            // largest number its count can hold, so the count always matches what follows.
            if (version >= DwgVersion::AC21) {
                const std::u16string units = support::text::to_utf16(family);
                const std::size_t n = std::min<std::size_t>(units.size(), 0xFFFF);
                put_le(bytes, static_cast<std::uint16_t>(n));
                for (std::size_t i = 0; i < n; ++i) put_le(bytes, static_cast<std::uint16_t>(units[i]));
            } else {
                const std::size_t n = std::min<std::size_t>(family.size(), 255);
                put_byte(bytes, static_cast<std::uint8_t>(n));
                put_byte(bytes, 0);
                put_byte(bytes, 0);
                for (std::size_t i = 0; i < n; ++i) put_byte(bytes, static_cast<std::uint8_t>(family[i]));
            }
            put_byte(bytes, 71);
            put_le(bytes, style.font_flags);
            extra.emplace_back(acad->handle.value, std::move(bytes));
        }
    write_table_record_start(tc::kStyle, style.handle, doc.text_styles.handle(), style.name, std::move(extra),
                             tables::kRecordFlagBit, style.xref_resolved, style.xref_dependent);
    tables::TextStyleData d;
    d.vertical = style.is_vertical, d.shape_file = style.is_shape_file;
    d.fixed_height = style.fixed_height, d.width_factor = style.width_factor, d.oblique_angle = style.oblique_angle;
    // Backwards is bit 2 and upside down is bit 4, so a style with both gives 6.
    d.generation_flags = static_cast<std::uint8_t>((style.backwards ? 2 : 0) | (style.upside_down ? 4 : 0));
    // A height of zero or less is replaced by 2.5, so the record always gets a positive last
    // height.
    d.last_height = style.last_height > 0 ? style.last_height : 2.5;
    d.font_name = style.font_file, d.big_font_name = style.big_font_file;
    table_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(style.handle);
}

// Works in two passes over the same first count elements. The first packs the dash texts into one
// area and finds each offset, the second makes the segments from those offsets. The head is
// written between them, and the body, with the area, comes last.
void DwgObjectWriter::write_line_type(const LineType& lt) {
    const CadDocument& doc = *document;
    const std::size_t count = std::min(lt.elements.size(), kMaxLineTypeElements);
    note_list_cut("dashes", lt.elements.size(), count);
    const std::span<const LineTypeElement> elements(lt.elements.data(), count);
    const bool unicode = version >= DwgVersion::AC21;
    bool has_text = false;
    for (const LineTypeElement& e : elements) has_text |= e.embedded == LineTypeElement::Embedded::Text;
    // From AC21 the area exists only when a dash has text, and is then 512 bytes. Earlier versions
    // have 256 bytes whether or not there is text.
    const std::size_t area_size = unicode ? (has_text ? 512 : 0) : 256;
    std::vector<std::byte> area(area_size);
    // Up to AC1014 the first text starts at byte 1, so offset 0 always points at a zero byte
    // there. Later versions start at 0, which is why dashes without a place need the extra step
    // after the loop.
    std::size_t cursor = dxf_version <= DxfVersion::AC1014 ? 1 : 0;
    // One value for each dash, with a meaning set by its kind: the shape number for a shape, a
    // byte offset into the area for a text, and 0 for a plain dash.
    std::vector<std::int16_t> offsets(count, 0);
    const LegacyEncoding encoding = encoding_from_dwg_code_page(code_page);
    const std::size_t terminator = unicode ? 2 : 1;
    const std::size_t first_text = cursor;
    std::vector<std::size_t> without_place;
    for (std::size_t i = 0; i < count; ++i) {
        const LineTypeElement& e = elements[i];
        if (e.embedded == LineTypeElement::Embedded::Shape) offsets[i] = e.shape_number;
        if (e.embedded != LineTypeElement::Embedded::Text || area_size == 0) continue;
        if (e.text.empty()) {
            without_place.push_back(i);
            continue;
        }
        std::vector<std::byte> bytes;
        if (unicode) {
            for (char16_t u : support::text::to_utf16(e.text)) put_le(bytes, static_cast<std::uint16_t>(u));
        } else {
            for (std::uint8_t b : encode_legacy_string(e.text, encoding)) put_byte(bytes, b);
        }
        // The terminator counts towards the size but is never copied, because the area starts
        // filled with zeros. In UTF-16 "ABC" takes 6 bytes plus 2, so a text placed at 0 puts the
        // next one at 8.
        if (cursor + bytes.size() + terminator > area_size) {
            without_place.push_back(i);
            note_cut({RecordCutKind::TextArea,
                      fmt::format("the text of dash {} ({} characters) is left out: it passes the {} bytes of the "
                                  "text area",
                                  i + 1, support::text::count_code_points(e.text), area_size)});
            // The cursor has not moved, so a later and shorter text can still find room.
            continue;
        }
        std::copy(bytes.begin(), bytes.end(), area.begin() + static_cast<std::ptrdiff_t>(cursor));
        offsets[i] = static_cast<std::int16_t>(cursor);
        cursor += bytes.size() + terminator;
    }
    // A text without a place in the area points at an empty one, never at
    // another dash's text: offset 0 while no text starts there, else the
    // zeros past the last text (or its terminator when the area is full).
    if (first_text == 0 && cursor != 0)
        for (const std::size_t i : without_place)
            offsets[i] = static_cast<std::int16_t>(std::min(cursor, area_size - terminator));

    write_table_record_start(tc::kLType, lt.handle, doc.line_types.handle(), lt.name, {}, lt.referenced,
                             lt.xref_resolved, lt.xref_dependent);
    tables::LinetypeData d;
    d.description = lt.description;
    // Measured over the elements written, so the length agrees with the segments even when the
    // list was cut.
    d.pattern_length = lt.pattern_length_of_first(count);
    d.alignment = 65;  // 'A'
    for (std::size_t i = 0; i < count; ++i) {
        const LineTypeElement& e = elements[i];
        const bool plain = e.embedded == LineTypeElement::Embedded::None;
        tables::LinetypeSegment& s = d.segments.emplace_back();
        s.length = e.length;
        s.shape_number = offsets[i];
        if (!plain) {
            s.x_offset = e.offset_x, s.y_offset = e.offset_y, s.scale = e.scale, s.rotation = e.rotation;
            // The low four bits are built here: 2 for text or 4 for a shape, plus 1 for absolute
            // rotation and 8 for upright. An upright text with absolute rotation gives 11. The
            // mask keeps the further bits from changing these four.
            s.flags = static_cast<std::int16_t>((e.embedded == LineTypeElement::Embedded::Shape ? 4 : 2) |
                                                (e.rotation_absolute ? 1 : 0) | (e.upright ? 8 : 0) |
                                                (e.further_type_bits & 0xF0));
        } else {
            s.scale = 1.0;
        }
        // Gets one entry for every segment, with an empty handle for a plain dash, so that both
        // lists keep the same length and order.
        d.shape_styles.push_back(plain ? Handle{} : e.style_handle.value_or(Handle{}));
    }
    table_walk::Writing io{merged, version, dxf_version};
    table_walk::walk(io, d, area);
    (void)register_object(lt.handle);
}

// The body record keeps its defaults, as what is particular to an application is its name and xref
// flags, both written with the head. The name is cleaned there too.
void DwgObjectWriter::write_appid(const AppId& app) {
    write_table_record_start(tc::kAppId, app.handle, document->app_ids.handle(), app.name, {}, tables::kRecordFlagBit,
                             app.xref_resolved, app.xref_dependent);
    tables::AppIdData d;
    table_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(app.handle);
}

// Does not use write_table_record_start: the name is written here directly, so it is neither
// cleaned nor looked up in names_apart, and the xref flags are left to the record walk.
void DwgObjectWriter::write_vx_record(const VxTableRecord& vx) {
    NonEntityOptions options;
    write_common_non_entity_data(tc::kVxTableRecord, vx.handle, document->vx_table.handle(), {}, std::nullopt, options);
    // The flags word holds the record's first flag bit as 64, xref-resolved
    // as 32 and xref-dependent as 16, as the DXF flags do.
    tables::VxTableRecordData d;
    d.name = vx.name;
    // A flags value of 80 is 64 + 16, so it sets the record flag and xref-dependent but not
    // xref-resolved.
    d.record_flag = (vx.flags & 64) != 0, d.xref_resolved = (vx.flags & 32) != 0;
    d.xref_dependent = (vx.flags & 16) != 0, d.on = vx.on;
    d.viewport_entity = vx.viewport_entity_handle, d.previous_record = vx.prev_entry_handle;
    table_walk::Writing io{merged, version, dxf_version};
    // The name must go out after the common data and before the walk.
    io.t(d.name);
    table_walk::walk(io, d);
    (void)register_object(vx.handle);
}

// Needs names_apart to be filled beforehand, since the head of each named record looks its handle
// up there.
void DwgObjectWriter::write_table_records() {
    const CadDocument& doc = *document;
    for (const Layer& l : doc.layers) write_layer(l);
    for (const TextStyle& s : doc.text_styles) write_text_style(s);
    for (const LineType& lt : doc.line_types) write_line_type(lt);
    for (const View& v : doc.views) write_view(v);
    for (const Ucs& u : doc.ucss) write_ucs(u);
    for (const VPort& v : doc.vports) write_vport(v);
    for (const AppId& a : doc.app_ids)
        if (is_acad(a.name)) write_appid(a);
    for (const AppId& a : doc.app_ids)
        if (!is_acad(a.name)) write_appid(a);
    for (const DimStyle& d : doc.dim_styles) write_dimstyle(d);
    // AC12 and AC15 together cover R13 to R2000, and for other versions these records are skipped.
    if (version == DwgVersion::AC12 || version == DwgVersion::AC15)
        for (const VxTableRecord& vx : doc.vx_table) write_vx_record(vx);
}

}  // namespace plotwerk::io::dwg
