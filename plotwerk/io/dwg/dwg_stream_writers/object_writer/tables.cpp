// The symbol table records, written table by table after their control
// objects: layers, text styles, line types, views, UCSs, viewports,
// applications, dimension styles and (R13 to R2000) viewport entity
// headers.

#include <algorithm>
#include <cmath>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/output_cursor.hpp"
#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;

namespace {

// A line type's element count is one byte, so at most this many elements
// are written and the count always matches them.
constexpr std::size_t kMaxLineTypeElements = 255;

void put_byte(std::vector<std::byte>& out, std::uint8_t b) { out.push_back(std::byte(b)); }

bool is_acad(std::string_view name) { return support::text::equals_ignore_ascii_case(name, "ACAD"); }

// The name without control characters and the characters names may not
// hold.
std::string clean_application_name(std::string_view name) {
    // Walks the UTF-8 text one character at a time, so that a character is kept or dropped whole.
    // "A|B*1" becomes "AB1".
    std::string out;
    std::size_t i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name[i]);
        std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut off at the end of the name is shortened to the bytes left, which keeps
        // the read of the second byte inside the text.
        n = std::min(n, name.size() - i);
        std::uint32_t cp = lead;
        // Two-byte characters are the ones that need decoding, as the controls 0x80 to 0x9F are
        // written that way: the bytes C2 85 give 0x85 and are dropped. Longer characters keep
        // their lead byte here, which lies above the control range.
        if (n == 2) cp = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3F);
        const bool control = cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
        // The test for a single byte matters: U+012A narrowed to a char would be 0x2A, the
        // asterisk, and a valid letter would be refused.
        const bool refused = n == 1 && std::string_view("\"*,/:;<=>?\\`|").find(static_cast<char>(cp)) !=
                                           std::string_view::npos;
        if (!control && !refused) out.append(name.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

// Up to AC18 the record has three separate fields. Later versions have one short, which is 256
// when the entry is resolved or dependent, and the referenced flag is not written.
void DwgObjectWriter::write_xref_table_flags(bool referenced, bool resolved, bool dependent) {
    DwgBitWriter& m = merged.main();
    if (version <= DwgVersion::AC18) {
        m.write_bit(referenced);
        m.write_bit_short(resolved ? 256 : 0);
        m.write_bit(dependent);
    } else {
        m.write_bit_short(resolved || dependent ? 256 : 0);
    }
}

// The common opening of a table record: header with extended data, name, then the xref flags. The
// caller goes on with its own fields and registers the object last. The extended data sits in the
// header, so callers must have built it before this call.
void DwgObjectWriter::write_table_record_start(std::int16_t type, Handle handle, Handle table,
                                               std::string_view name, std::vector<EedBlock> extra,
                                               bool referenced, bool resolved, bool dependent) {
    NonEntityOptions options;
    options.extra_blocks = std::move(extra);
    write_common_non_entity_data(type, handle, table, {}, std::nullopt, options);
    merged.text_stream().write_variable_text(name);
    write_xref_table_flags(referenced, resolved, dependent);
}

// Transparency and description have no field of their own here; they travel as extended data, and
// each only if its application is in the drawing's table.
void DwgObjectWriter::write_layer(const Layer& layer) {
    const CadDocument& doc = *document;
    std::vector<EedBlock> extra;
    if (const AppId* app = doc.app_ids.get("AcCmTransparency")) {
        // A block is made unless the transparency is the value 0. Even then it is made if the
        // layer's existing data holds a 32-bit value, so that the old entry is replaced by the
        // present one.
        bool make = true;
        if (layer.transparency.kind() == Transparency::Kind::Value && layer.transparency.level() == 0) {
            make = false;
            if (auto existing = existing_xdata_values(doc, dxf_version, layer.handle, "AcCmTransparency"))
                for (const XDataValue& v : *existing)
                    if (v.kind() == XDataValue::Kind::Integer32) make = true;
        }
        if (make) {
            // The top byte tells the kind and the low byte holds 255 less the level: level 128
            // gives 0x0200007F. ByBlock gives 0x01000000, and a transparency of neither kind stays
            // 0.
            std::uint32_t value = 0;
            if (layer.transparency.kind() == Transparency::Kind::ByBlock) value = 0x01000000u;
            if (layer.transparency.kind() == Transparency::Kind::Value)
                value = 0x02000000u + (255u - layer.transparency.level());
            std::vector<std::byte> bytes;
            // Extended data names its value types by the DXF group less 1000, so 71 is group 1071,
            // a 32-bit integer.
            put_byte(bytes, 71);
            put_le(bytes, value);
            extra.emplace_back(app->handle.value, std::move(bytes));
        }
    }
    if (const AppId* app = doc.app_ids.get("AcAecLayerStandard")) {
        const std::string description = layer.description.value_or(std::string{});
        // An empty description still gets a block when the existing data has two or more strings,
        // so a description that was cleared is written as empty.
        bool make = !description.empty();
        if (!make)
            if (auto existing = existing_xdata_values(doc, dxf_version, layer.handle, "AcAecLayerStandard"))
                make = std::count_if(existing->begin(), existing->end(), [](const XDataValue& v) {
                           return v.kind() == XDataValue::Kind::String;
                       }) >= 2;
        if (make) {
            ExtendedDataRecord r(app->name);
            // The description is the second string; the empty first one keeps it in that place.
            r.values = {XDataValue::string(""), XDataValue::string(description)};
            if (auto block = encode_xdata_record(r)) extra.push_back(std::move(*block));
        }
    }
    write_table_record_start(tc::kLayer, layer.handle, doc.layers.handle(), layer.name, std::move(extra), false, false,
                             layer.xref_dependent);
    DwgBitWriter& m = merged.main();
    DwgBitWriter& h = merged.handles();
    if (version >= DwgVersion::AC15) {
        // From AC15 the states share one short, with the line weight index from bit 5 up. A
        // frozen, plotting layer with index 5 gives 1 + 16 + 160 = 177. Earlier versions have four
        // single bits, with neither plotting nor line weight.
        const int flags = (layer.frozen ? 1 : 0) | (layer.off ? 2 : 0) | (layer.frozen_in_new_viewports ? 4 : 0) |
                          (layer.locked ? 8 : 0) | (layer.plotting ? 16 : 0) |
                          (layer.line_weight.to_dwg_index() << 5);
        m.write_bit_short(static_cast<std::int16_t>(flags));
    } else {
        m.write_bit(layer.frozen);
        m.write_bit(layer.off);
        m.write_bit(layer.frozen_in_new_viewports);
        m.write_bit(layer.locked);
    }
    merged.write_cm_color_with_names(layer.color, layer.color_name, layer.color_book_name);
    // Null handles hold their places in the handle stream. Leaving one out would make a reader
    // take the next handle for it.
    h.write_handle(5, 0);
    if (version >= DwgVersion::AC15) h.write_handle(5, layer.plot_style_handle ? layer.plot_style_handle->value : 0);
    if (version >= DwgVersion::AC21) {
        // A material that is not writable is replaced by the null handle, so the layer does not
        // refer to an object the file will not hold.
        const bool material = layer.material_handle && is_writable_object(*layer.material_handle);
        h.write_handle(5, material ? layer.material_handle->value : 0);
    }
    // The layer names its line type by text, so it is looked up here; a name not in the table
    // gives the null handle.
    const LineType* lt = doc.line_types.get(layer.line_type);
    h.write_handle(5, lt ? lt->handle.value : 0);
    if (dxf_version >= DxfVersion::AC1027) h.write_handle(5, 0);
    (void)register_object(layer.handle);
}

// The font family is kept as extended data of ACAD, so it is written only when the trimmed name is
// not empty and that application exists. The font files have fields of their own further down.
void DwgObjectWriter::write_text_style(const TextStyle& style) {
    const CadDocument& doc = *document;
    std::vector<EedBlock> extra;
    if (auto block = annotative_eed_block_for_handle(style.handle, style.annotative)) extra.push_back(std::move(*block));
    const std::string family(support::text::trim(style.font_family));
    if (!family.empty())
        if (const AppId* acad = doc.app_ids.get("ACAD")) {
            std::vector<std::byte> bytes;
            put_byte(bytes, 0);
            // From R2007 the string has a 16-bit count of UTF-16 units; before that, a one-byte
            // count and two zero bytes. "Arial" is 0, 5, 0 and ten bytes in the first form, and 0,
            // 5, 0, 0 and five bytes in the second. Each cap is the largest value its count can
            // hold.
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
    write_table_record_start(tc::kStyle, style.handle, doc.text_styles.handle(), style.name,
                             std::move(extra), false, false,
                             style.xref_dependent);
    DwgBitWriter& m = merged.main();
    m.write_bit(style.is_vertical);
    m.write_bit(style.is_shape_file);
    m.write_bit_double(style.fixed_height);
    m.write_bit_double(style.width_factor);
    m.write_bit_double(style.oblique_angle);
    // Backwards is 2 and upside down is 4, so a style with both gives 6.
    m.write_byte(static_cast<std::uint8_t>((style.backwards ? 2 : 0) | (style.upside_down ? 4 : 0)));
    // A last height of zero or less is replaced by 2.5.
    m.write_bit_double(style.last_height > 0 ? style.last_height : 2.5);
    merged.text_stream().write_variable_text(style.font_file);
    merged.text_stream().write_variable_text(style.big_font_file);
    merged.handles().write_handle(5, 0);
    (void)register_object(style.handle);
}

// Works in two passes. The first places the embedded texts in the string area and finds their
// offsets; the second writes the elements. The offsets are needed first because the elements stand
// before the area in the record.
void DwgObjectWriter::write_line_type(const LineType& lt) {
    const CadDocument& doc = *document;
    const std::size_t count = std::min(lt.elements.size(), kMaxLineTypeElements);
    const std::span<const LineTypeElement> elements(lt.elements.data(), count);
    const bool unicode = version >= DwgVersion::AC21;
    bool has_text = false;
    for (const LineTypeElement& e : elements) has_text |= e.embedded == LineTypeElement::Embedded::Text;
    // Before R2007 the area is always 256 bytes, used or not. From R2007 it is 512 bytes when an
    // element has text and absent otherwise.
    const std::size_t area_size = unicode ? (has_text ? 512 : 0) : 256;
    std::vector<std::byte> area(area_size);
    // Up to AC1014 the first text starts at 1, which leaves byte 0 of the area zero.
    std::size_t cursor = dxf_version <= DxfVersion::AC1014 ? 1 : 0;
    std::vector<std::int16_t> offsets(count, 0);
    const LegacyEncoding encoding = encoding_from_dwg_code_page(code_page);
    for (std::size_t i = 0; i < count; ++i) {
        const LineTypeElement& e = elements[i];
        // The same short serves both kinds: a shape stores its number there and a text its byte
        // offset into the area.
        if (e.embedded == LineTypeElement::Embedded::Shape) offsets[i] = e.shape_number;
        if (e.embedded != LineTypeElement::Embedded::Text || e.text.empty() || area_size == 0) continue;
        std::vector<std::byte> bytes;
        if (unicode) {
            for (char16_t u : support::text::to_utf16(e.text)) put_le(bytes, static_cast<std::uint16_t>(u));
        } else {
            for (std::uint8_t b : encode_legacy_string(e.text, encoding)) put_byte(bytes, b);
        }
        const std::size_t terminator = unicode ? 2 : 1;
        // The area starts zeroed, so moving past the terminator is enough to write it. A text that
        // does not fit is left out and its offset stays 0, while a shorter one after it may still
        // be placed.
        if (cursor + bytes.size() + terminator > area_size) continue;
        std::copy(bytes.begin(), bytes.end(), area.begin() + static_cast<std::ptrdiff_t>(cursor));
        // Offsets count bytes, not characters. For "GAS" then "HW" in R2004 they are 0 and 4; from
        // R2007, with two bytes a unit, 0 and 8.
        offsets[i] = static_cast<std::int16_t>(cursor);
        cursor += bytes.size() + terminator;
    }

    write_table_record_start(tc::kLType, lt.handle, doc.line_types.handle(), lt.name, {}, false, false,
                             lt.xref_dependent);
    DwgBitWriter& m = merged.main();
    merged.text_stream().write_variable_text(lt.description);
    m.write_bit_double(lt.pattern_length);
    m.write_byte(65);
    m.write_byte(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const LineTypeElement& e = elements[i];
        // An element without shape or text gets neutral values (no offset, scale 1, no rotation)
        // whatever the model holds for it.
        const bool plain = e.embedded == LineTypeElement::Embedded::None;
        m.write_bit_double(e.length);
        m.write_bit_short(offsets[i]);
        m.write_raw_double(plain ? 0.0 : e.offset_x);
        m.write_raw_double(plain ? 0.0 : e.offset_y);
        m.write_bit_double(plain ? 1.0 : e.scale);
        m.write_bit_double(plain ? 0.0 : e.rotation);
        // Text is 2 and shape 4, with 1 added for absolute rotation and 8 for upright: an upright
        // text gives 10. The upper four bits of the low byte are carried over from the model.
        int flags = 0;
        if (!plain)
            flags = (e.embedded == LineTypeElement::Embedded::Shape ? 4 : 2) | (e.rotation_absolute ? 1 : 0) |
                    (e.upright ? 8 : 0) | (e.further_type_bits & 0xF0);
        m.write_bit_short(static_cast<std::int16_t>(flags));
    }
    // The size of the area is not written, so it must be exactly what the version and the presence
    // of text call for.
    m.write_bytes(area);
    DwgBitWriter& h = merged.handles();
    h.write_handle(5, 0);
    // Each written element has one handle, null for a plain one, so that handles and elements pair
    // up by position. The capped span keeps their number equal to the count byte.
    for (const LineTypeElement& e : elements)
        h.write_handle(5, e.embedded == LineTypeElement::Embedded::None ? 0 : e.style_handle.value_or(Handle{}).value);
    (void)register_object(lt.handle);
}

// The name is cleaned here, unlike those of the other tables in this code, so the written name can
// differ from the one in the drawing.
void DwgObjectWriter::write_appid(const AppId& app) {
    write_table_record_start(tc::kAppId, app.handle, document->app_ids.handle(),
                             clean_application_name(app.name), {}, false,
                             false, false);
    merged.main().write_byte(0);
    merged.handles().write_handle(5, 0);
    (void)register_object(app.handle);
}

// Writes its header and name directly and takes the three xref states from the flags word. They
// have the layout write_xref_table_flags uses up to AC18, which suits the versions this record is
// written for.
void DwgObjectWriter::write_vx_record(const VxTableRecord& vx) {
    NonEntityOptions options;
    write_common_non_entity_data(tc::kVxTableRecord, vx.handle, document->vx_table.handle(), {}, std::nullopt, options);
    DwgBitWriter& m = merged.main();
    merged.text_stream().write_variable_text(vx.name);
    // The flags word holds referenced (64), xref-resolved (32) and
    // xref-dependent (16) as the DXF flags do.
    m.write_bit((vx.flags & 64) != 0);
    m.write_bit_short((vx.flags & 32) ? 256 : 0);
    m.write_bit((vx.flags & 16) != 0);
    m.write_bit(vx.on);
    DwgBitWriter& h = merged.handles();
    h.write_handle(5, 0);
    // The viewport entity is a soft pointer (4) and the previous entry a hard one (5). Both are
    // written even when null.
    h.write_handle(4, vx.viewport_entity_handle.value);
    h.write_handle(5, vx.prev_entry_handle.value);
    (void)register_object(vx.handle);
}

void DwgObjectWriter::write_table_records() {
    const CadDocument& doc = *document;
    for (const Layer& l : doc.layers) write_layer(l);
    for (const TextStyle& s : doc.text_styles) write_text_style(s);
    for (const LineType& lt : doc.line_types) write_line_type(lt);
    for (const View& v : doc.views) write_view(v);
    for (const Ucs& u : doc.ucss) write_ucs(u);
    for (const VPort& v : doc.vports) write_vport(v);
    // Two passes over the same table put ACAD ahead of the other applications, which keep their
    // table order. The two conditions are opposites, so no entry is written twice or missed.
    for (const AppId& a : doc.app_ids)
        if (is_acad(a.name)) write_appid(a);
    for (const AppId& a : doc.app_ids)
        if (!is_acad(a.name)) write_appid(a);
    for (const DimStyle& d : doc.dim_styles) write_dimstyle(d);
    // Viewport entity headers are written for these two versions alone; for others the entries in
    // the model are passed over.
    if (version == DwgVersion::AC12 || version == DwgVersion::AC15)
        for (const VxTableRecord& vx : doc.vx_table) write_vx_record(vx);
}

}  // namespace plotwerk::io::dwg
