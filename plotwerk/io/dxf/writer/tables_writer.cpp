// The TABLES section: VPORT, LTYPE, LAYER, STYLE, VIEW, UCS, APPID,
// DIMSTYLE and BLOCK_RECORD, each from its header to ENDTAB, and the
// extended-data writers of table records and objects.

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <span>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dxf/dimstyle_fields.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/names_apart.hpp"
#include "plotwerk/table_key.hpp"
#include "plotwerk/record_tags.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// One dimension variable of a DIMSTYLE record.
void write_dimstyle_field(StickyWriter& w, const dimstyle_fields::Field& f, const DimStyle& d) {
    using K = dimstyle_fields::Kind;
    using dimstyle_fields::value;
    // The caller has already asked `is_written` whether the field belongs in this version. Three
    // kinds may still write nothing here: an empty text, an on-flag that is off, and a missing or
    // null handle. The numeric, switch and colour kinds write their group whatever the value, zero
    // included.
    switch (f.kind) {
    case K::Text:
        if (const std::string& v = value<std::string>(d, f.member); !v.empty()) w.write_string(f.code, v);
        return;
    case K::Real: w.write_double(f.code, value<double>(d, f.member)); return;
    // Radians become degrees, then are held to 5 to 90. A stored 1.2 gives 68.75 and passes
    // through, while 0 is written as 5 and 2.0 (114.59 degrees) as 90, so values outside that
    // range do not read back as they were.
    case K::Angle: w.write_double(f.code, std::clamp(value<double>(d, f.member) * 57.29577951308232, 5.0, 90.0)); return;
    case K::Short: w.write_i16(f.code, value<std::int16_t>(d, f.member)); return;
    // The member is a 16-bit integer like that of `Short`; only the group written is 32 bits wide.
    // Reading it from the style as a 32-bit value would name the wrong member type.
    case K::Long: w.write_i32(f.code, value<std::int16_t>(d, f.member)); return;
    case K::Switch: w.write_i16(f.code, value<bool>(d, f.member) ? 1 : 0); return;
    case K::OnFlag:
        if (value<bool>(d, f.member)) w.write_bool(f.code, true);
        return;
    case K::Color:
        // This group holds a colour index, so a true colour is reduced to its approximate index
        // here and its exact value is not kept by this group.
        w.write_i16(f.code, static_cast<std::int16_t>(value<Color>(d, f.member).approximate_index()));
        return;
    case K::Handle:
        if (const auto& h = value<std::optional<Handle>>(d, f.member); h && !h->is_null()) w.write_handle(f.code, *h);
        return;
    }
}

// Returns a pointer into the document's map, or null when the handle has no entry. The caller owns
// nothing and must not keep the pointer past a change to `object_xdata`.
const ExtendedData* stored_xdata(const CadDocument& doc, Handle h) {
    auto it = doc.object_xdata.find(h);
    return it == doc.object_xdata.end() ? nullptr : &it->second;
}

}  // namespace

// ---- extended data of table records and objects ----

DxfResult<void> SectionWriter::write_table_entry_xdictionary(Handle entry) {
    auto it = doc_.extension_dictionaries.find(entry);
    // A dictionary that is null or will not itself be written is passed over, since the 360 group
    // would otherwise point at an object the file does not contain. Leaving early returns the
    // writer's current status, so an earlier failure is still reported.
    if (it == doc_.extension_dictionaries.end() || it->second.is_null() || !is_written(it->second)) return w_.status();
    w_.write_string(102, "{ACAD_XDICTIONARY");
    w_.write_handle(360, it->second);
    return w_.write_string(102, "}");
}

// Joins two sources of extended data for one record: what the document stores under its handle,
// and `modelled`, which the caller builds from typed fields such as a layer's transparency. With
// no modelled records the stored ones go out directly, and with neither nothing is written.
DxfResult<void> SectionWriter::write_table_xdata(Handle entry, std::span<const ExtendedDataRecord> modelled) {
    const ExtendedData* stored = stored_xdata(doc_, entry);
    if (modelled.empty()) {
        if (!stored) return w_.status();
        return write_xdata(w_, stored->records());
    }
    // The merge works on a copy because the document is only being read; merging into the stored
    // data would change the drawing as a side effect of saving it.
    ExtendedData merged = stored ? *stored : ExtendedData{};
    for (const ExtendedDataRecord& r : modelled) merged.merge_modeled_record(r);
    return write_xdata(w_, merged.records());
}

// Writes the annotative flag along with the record's other stored data. A set flag is written in
// any case. A cleared one is written only if a stored record for that application exists;
// otherwise the old record would go out unchanged and the style would read back as annotative.
DxfResult<void> SectionWriter::write_table_annotative_xdata(Handle entry, bool annotative) {
    const ExtendedData* stored = stored_xdata(doc_, entry);
    // A cleared flag is written over a stored record, so that it reads back.
    if (!annotative && !(stored && stored->get_record(kAnnotativeApplication)))
        return write_table_xdata(entry, {});
    const ExtendedDataRecord rec = annotative_record(annotative);
    // The span views the local `rec`, which is sound because `write_table_xdata` finishes with it
    // before this function returns.
    return write_table_xdata(entry, std::span(&rec, 1));
}

// Writes the stored extended data of a non-table object, unless its type is one that must get none
// from here. For the four types returned on at once, and for some fields, this call adds nothing
// to the output even if the map has an entry.
DxfResult<void> SectionWriter::write_object_xdata(Handle handle, const ObjectType& object) {
    switch (object.tag()) {
    case object_tag<XRecord>():
    case object_tag<UnderlayDefinition>():
    case object_tag<TableStyle>():
    case object_tag<UnsupportedObject>():
        return w_.status();
    case object_tag<Field>(): {
        // A field read from DXF writes the extended data it keeps among its
        // groups; one read from DWG keeps it in the drawing's map.
        const PreservedPairs& kept = object.get_if<Field>()->data.pairs;
        // Group 1001 names the application that opens a run of extended data, so a single such
        // pair shows that the field's own groups already carry it. Writing the map's entry as well
        // would put that data in the file twice.
        if (std::ranges::any_of(kept, [](const auto& p) { return p.first == 1001; })) return w_.status();
        break;
    }
    default: break;
    }
    const ExtendedData* stored = stored_xdata(doc_, handle);
    if (!stored) return w_.status();
    return write_xdata(w_, stored->records());
}

// ---- shared record pieces ----

DxfResult<void> SectionWriter::write_table_header(std::string_view name, std::size_t count, Handle table_handle,
                                                  bool ends) {
    // The caller passes the number of records it is going to write and must close the table with
    // ENDTAB itself. The groups have a fixed order: handle, extension dictionary, owner, subclass
    // marker, count, then extended data.
    w_.write_string(0, "TABLE");
    w_.write_string(2, name);
    w_.write_handle(5, table_handle);
    if (auto it = doc_.extension_dictionaries.find(table_handle); it != doc_.extension_dictionaries.end()) {
        w_.write_string(102, "{ACAD_XDICTIONARY");
        w_.write_handle(360, it->second);
        w_.write_string(102, "}");
    }
    // The tables are written with a null owner handle, whereas their records name the table's
    // handle as owner.
    w_.write_handle(330, Handle{});
    w_.write_string(100, "AcDbSymbolTable");
    w_.write_i16(70, static_cast<std::int16_t>(bs_list_size(count)));
    // With `ends` false the header stops before its extended data, so that the caller can add
    // groups of its own first. That caller must then write the table's extended data itself, as
    // `write_dimstyle_table` does.
    return ends ? write_table_xdata(table_handle, {}) : w_.status();
}

// Writes the groups that follow a record's type: its handle, reactors, extension dictionary and
// owner, in that order. `write_record_head` calls it before the subclass markers, since these
// groups belong to the object as a whole and not to a subclass.
DxfResult<void> SectionWriter::write_common_table_data(Handle record, Handle owner) {
    w_.write_handle(5, record);
    if (auto it = doc_.object_reactors.find(record); it != doc_.object_reactors.end()) {
        // Reactors are filtered before the opening brace is written. Null handles and objects that
        // will not be written are dropped, and if none remain the whole group is left out instead
        // of appearing as an empty pair of braces.
        std::vector<Handle> kept;
        for (Handle h : it->second)
            if (!h.is_null() && is_written(h)) kept.push_back(h);
        if (!kept.empty()) {
            w_.write_string(102, "{ACAD_REACTORS");
            for (Handle h : kept) w_.write_handle(330, h);
            w_.write_string(102, "}");
        }
    }
    write_table_entry_xdictionary(record);
    return w_.write_handle(330, owner);
}

// Opens a table record up to and including its name; the caller goes on with group 70 or whatever
// comes next for its type. DIMSTYLE records do not pass through here because their handle has a
// different group code.
DxfResult<void> SectionWriter::write_record_head(std::string_view type, Handle record, Handle owner,
                                                 std::string_view subclass, std::string_view name) {
    w_.write_string(0, type);
    write_common_table_data(record, owner);
    w_.write_string(100, "AcDbSymbolTableRecord");
    w_.write_string(100, subclass);
    return w_.write_string(2, name);
}

// ---- the section ----

DxfResult<void> SectionWriter::write_tables() {
    // The results of the nine table calls are dropped on purpose: they share the writer `w_`,
    // which holds the failure state, and the status of the final write is what the caller
    // receives.
    StickyWriter& w = w_;
    w.write_string(0, "SECTION");
    w.write_string(2, "TABLES");
    write_vport_table();
    write_linetype_table();
    write_layer_table();
    write_style_table();
    write_view_table();
    write_ucs_table();
    write_appid_table();
    write_dimstyle_table();
    write_block_record_table();
    return w.write_string(0, "ENDSEC");
}

DxfResult<void> SectionWriter::write_vport_table() {
    StickyWriter& w = w_;
    const CadDocument& doc = doc_;
    // Leaves the group out for a null handle, so an unset reference is absent from the record and
    // not written as handle 0.
    auto optional_handle = [&](std::int32_t code, Handle h) {
        if (!h.is_null()) w.write_handle(code, h);
    };
    const bool r15 = at_least(DxfVersion::AC1015);
    const bool r21 = at_least(DxfVersion::AC1021);
    write_table_header("VPORT", doc.vports.size(), doc.vports.handle());
    for (const VPort& v : doc.vports) {
        write_record_head("VPORT", v.handle, doc.vports.handle(), "AcDbViewportTableRecord", v.name);
        w.write_i16(70, standard_flags(v));
        w.write_point2d(10, v.lower_left.x, v.lower_left.y);
        w.write_point2d(11, v.upper_right.x, v.upper_right.y);
        write_view_points(w, v.view_center, v.snap_base_point, v.snap_spacing, v.grid_spacing, v.view_direction,
                              v.view_target);
        w.write_double(40, v.view_height);
        w.write_double(41, v.aspect_ratio);
        w.write_double(42, v.lens_length);
        w.write_double(43, v.front_clip);
        w.write_double(44, v.back_clip);
        w.write_double(50, degrees(v.snap_angle));
        w.write_double(51, degrees(v.twist_angle));
        // Packs five switches into one integer, switch i at bit i. Switches 0 and 2 on give 1 + 4
        // = 5, and all five give 31. The view table packs its four switches differently, so the
        // two loops cannot be shared.
        std::int16_t mode = 0;
        for (int i = 0; i < 5; ++i)
            if (v.view_mode[i]) mode = static_cast<std::int16_t>(mode | (1 << i));
        w.write_i16(71, mode);
        w.write_i16(72, v.circle_zoom_percent);
        w.write_i16(73, v.fast_zoom ? 1 : 0);
        w.write_i16(74, static_cast<std::int16_t>((v.ucs_icon[0] ? 1 : 0) | (v.ucs_icon[1] ? 2 : 0)));
        w.write_i16(75, v.snap_on ? 1 : 0);
        w.write_i16(76, v.grid_on ? 1 : 0);
        w.write_i16(77, v.snap_style ? 1 : 0);
        w.write_i16(78, v.snap_isopair);
        // These groups are held back from files older than AC1015, and the next block from those
        // older than AC1021. A new field must go in the block of the version that introduced it.
        if (r15) {
            w.write_byte(281, v.render_mode);
            w.write_i16(65, v.ucs_per_viewport ? 1 : 0);
            w.write_point3d(110, v.ucs_origin);
            w.write_point3d(111, v.ucs_x_axis);
            w.write_point3d(112, v.ucs_y_axis);
            w.write_i16(79, v.ucs_ortho_type);
            w.write_double(146, v.elevation);
            optional_handle(345, v.named_ucs_handle);
            optional_handle(346, v.base_ucs_handle);
        }
        if (r21) {
            // The same packing for the four grid switches, bits 1, 2, 4 and 8: the first and last
            // on give 9.
            std::int16_t grid = 0;
            for (int i = 0; i < 4; ++i)
                if (v.grid_flags[i]) grid = static_cast<std::int16_t>(grid | (1 << i));
            w.write_i16(60, grid);
            w.write_i16(61, v.grid_major);
            optional_handle(332, v.background_handle);
            optional_handle(348, v.visual_style_handle);
            optional_handle(361, v.sun_handle);
            write_lighting(w, v);
        }
        write_table_xdata(v.handle, {});
        // Stops visiting records once the writer has failed. The ENDTAB call after the loop still
        // runs and hands the failure back to the caller. The other record loops of this section
        // that test `failed()` follow the same pattern.
        if (w.failed()) break;
    }
    return w.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_linetype_table() {
    StickyWriter& w = w_;
    const CadDocument& doc = doc_;
    write_table_header("LTYPE", doc.line_types.size(), doc.line_types.handle());
    // Text and shape elements need a style handle, and this one stands in for those that lack it.
    // "Standard" is taken if it has a handle, otherwise the first style in table order that has
    // one. With no such style it stays null and is written as null.
    Handle fallback_style{};
    if (const TextStyle* s = doc.text_styles.get("Standard"); s && !s->handle.is_null()) {
        fallback_style = s->handle;
    } else {
        for (const TextStyle& s2 : doc.text_styles)
            if (!s2.handle.is_null()) {
                fallback_style = s2.handle;
                break;
            }
    }
    for (const LineType& t : doc.line_types) {
        write_record_head("LTYPE", t.handle, doc.line_types.handle(), "AcDbLinetypeTableRecord", t.name);
        w.write_i16(70, standard_flags(t));
        w.write_string(3, t.description);
        w.write_i16(72, 65);
        // `dashes` is the number of elements that go out, which may be less than the pattern
        // holds. The count in group 73, the pattern length in group 40 and the loop below all use
        // it; if one used `elements.size()` instead, the record could contradict itself.
        const std::size_t dashes = w.counted("LTYPE", t.handle, "dashes", t.elements.size(), false);
        w.write_i16(73, static_cast<std::int16_t>(dashes));
        w.write_double(40, t.pattern_length_of_first(dashes));
        for (const LineTypeElement& e : std::span(t.elements).first(dashes)) {
            w.write_double(49, e.length);
            // A plain dash ends with type 0. The style, scale, rotation and offset groups belong
            // to elements with embedded text or a shape, so they are skipped.
            if (e.embedded == LineTypeElement::Embedded::None) {
                w.write_i16(74, 0);
                continue;
            }
            bool is_text = e.embedded == LineTypeElement::Embedded::Text;
            // Bit 1 marks absolute rotation, 2 text, 4 a shape and 8 upright text; the upper four
            // bits of `further_type_bits` are carried through. Upright text with absolute rotation
            // is 1 + 2 + 8 = 11 from AC1027 on, and 3 in earlier versions, where bit 8 is left
            // out.
            std::int16_t type = static_cast<std::int16_t>((e.further_type_bits & 0xF0) | (e.rotation_absolute ? 1 : 0) |
                                                          (at_least(DxfVersion::AC1027) && e.upright ? 8 : 0) |
                                                          (is_text ? 2 : 4));
            w.write_i16(74, type);
            // An element is either text or a shape: text puts 0 here and adds its string in group
            // 9 at the end, while a shape is identified by its number.
            w.write_i16(75, is_text ? 0 : e.shape_number);
            w.write_handle(340, e.style_handle && !e.style_handle->is_null() ? *e.style_handle : fallback_style);
            w.write_double(46, e.scale);
            w.write_double(50, degrees(e.rotation));
            w.write_double(44, e.offset_x);
            w.write_double(45, e.offset_y);
            if (is_text && !e.text.empty()) w.write_string(9, e.text);
        }
        write_table_xdata(t.handle, {});
        if (w.failed()) break;
    }
    return w.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_layer_table() {
    StickyWriter& w = w_;
    const CadDocument& doc = doc_;
    const bool r15 = at_least(DxfVersion::AC1015);
    write_table_header("LAYER", doc.layers.size(), doc.layers.handle());
    for (const Layer& l : doc.layers) {
        // A layer without a handle gets a fresh one here. From this point on use `handle`, not
        // `l.handle`, or the record and its extended data would go under different handles.
        Handle handle = l.handle.is_null() ? take_handle() : l.handle;
        write_record_head("LAYER", handle, doc.layers.handle(), "AcDbLayerTableRecord", l.name);
        w.write_i16(70, static_cast<std::int16_t>((l.frozen ? 1 : 0) | (l.frozen_in_new_viewports ? 2 : 0) |
                                                      (l.locked ? 4 : 0) | standard_flags(l)));
        // Group 62 needs a concrete index, and a layer has no layer to inherit from, so ByLayer
        // and ByEntity become 7. ByBlock becomes 0, and other colours their approximate index.
        std::int16_t color = 7;
        switch (l.color.kind()) {
        case Color::Kind::ByLayer:
        case Color::Kind::ByEntity: color = 7; break;
        case Color::Kind::ByBlock: color = 0; break;
        default: color = static_cast<std::int16_t>(l.color.approximate_index());
        }
        // The sign carries the on or off state: a layer of colour 7 is written as 7 when on and -7
        // when off. Frozen and locked are separate and sit in the flags of group 70.
        w.write_i16(62, l.off ? static_cast<std::int16_t>(-color) : color);
        // Group 62 has just written a true colour as its approximate index; this group adds the
        // exact value.
        if (l.color.kind() == Color::Kind::Rgb) w.write_i32(420, static_cast<std::int32_t>(l.color.rgb_value()));
        if (at_least(DxfVersion::AC1018))
            if (const auto book = join_color_book_name(l.color_book_name, l.color_name)) w.write_string(430, *book);
        w.write_string(6, l.line_type);
        w.write_i16(370, l.line_weight.to_dxf());
        if (r15) {
            // The layer's own plot style wins, then the writer's default. If both are null the
            // group is left out.
            Handle plot = l.plot_style_handle.value_or(Handle{});
            if (plot.is_null()) plot = default_plot_style_;
            if (!plot.is_null()) w.write_handle(390, plot);
        }
        // Materials came with AC1021; the layer names its own.
        if (at_least(DxfVersion::AC1021) && l.material_handle && !l.material_handle->is_null() &&
            is_written(*l.material_handle))
            w.write_handle(347, *l.material_handle);
        w.write_bool(290, l.plotting);
        const ExtendedData* stored = stored_xdata(doc, handle);
        std::vector<ExtendedDataRecord> modelled;
        // Full opacity is the normal case and needs no record. It is written all the same when the
        // document stores one, because the stored value would otherwise be written unchanged and
        // bring back a transparency that has since been removed.
        bool opaque = l.transparency.kind() == Transparency::Kind::Value && l.transparency.level() == 0;
        if (!opaque || (stored && stored->get_record("AcCmTransparency"))) {
            // A level is stored inverted in the low byte below the marker 0x02000000: level 0
            // gives 0x020000FF, and level 100 gives 255 - 100 = 155, so 0x0200009B. ByBlock has a
            // marker of its own, and the remaining kinds leave 0.
            std::int32_t v = 0;
            if (l.transparency.kind() == Transparency::Kind::ByBlock) v = 0x01000000;
            else if (l.transparency.kind() == Transparency::Kind::Value) v = 0x02000000 + (255 - l.transparency.level());
            ExtendedDataRecord rec("AcCmTransparency");
            rec.values.push_back(XDataValue::integer32(v));
            modelled.push_back(std::move(rec));
        }
        std::string description = l.description.value_or(std::string{});
        // The same rule as for transparency: an empty description is written only to replace a
        // stored one, so that clearing a layer's description lasts through a save.
        if (!description.empty() || (stored && stored->get_record("AcAecLayerStandard"))) {
            ExtendedDataRecord rec("AcAecLayerStandard");
            rec.values = {XDataValue::string(""), XDataValue::string(description)};
            modelled.push_back(std::move(rec));
        }
        write_table_xdata(handle, modelled);
        if (w.failed()) break;
    }
    return w.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_style_table() {
    StickyWriter& w = w_;
    const auto& table = doc_.text_styles;
    write_table_header("STYLE", table.size(), table.handle());
    for (const TextStyle& s : table) {
        // A style that merely loads a shape file is written with an empty name; bit 1 of the flags
        // below tells it from an ordinary text style.
        write_record_head("STYLE", s.handle, table.handle(), "AcDbTextStyleTableRecord",
                              s.is_shape_file ? std::string_view() : std::string_view(s.name));
        w.write_i16(70, static_cast<std::int16_t>((s.is_shape_file ? 1 : 0) | (s.is_vertical ? 4 : 0) |
                                                      standard_flags(s)));
        w.write_double(40, s.fixed_height);
        w.write_double(41, s.width_factor);
        w.write_double(50, degrees(s.oblique_angle));
        w.write_i16(71, static_cast<std::int16_t>((s.backwards ? 2 : 0) | (s.upside_down ? 4 : 0)));
        // A last height of zero or less is replaced by 2.5, so the group holds a positive height.
        w.write_double(42, s.last_height > 0 ? s.last_height : 2.5);
        w.write_string(3, s.font_file);
        w.write_string(4, s.big_font_file);
        // The name is trimmed first, so a family made up of blanks counts as none. The font flags
        // depend on the family: without one, `font_flags` is not written at all.
        std::string_view family = support::text::trim(s.font_family);
        if (!family.empty()) {
            w.write_string(1001, "ACAD");
            w.write_string(1000, family);
            w.write_i32(1071, s.font_flags);
        }
        // Extended data closes a record, so this call has to stay behind the ordinary groups and
        // the font data above.
        write_table_annotative_xdata(s.handle, s.annotative);
        if (w.failed()) break;
    }
    return w.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_view_table() {
    StickyWriter& w = w_;
    const auto& table = doc_.views;
    write_table_header("VIEW", table.size(), table.handle());
    for (const View& v : table) {
        write_record_head("VIEW", v.handle, table.handle(), "AcDbViewTableRecord", v.name);
        w.write_i16(70, static_cast<std::int16_t>((v.in_paper_space ? 1 : 0) |
                                                      standard_flags(v)));
        w.write_double(40, v.height);
        w.write_point2d(10, v.center.x, v.center.y);
        w.write_double(41, v.width);
        w.write_point3d(11, v.direction);
        w.write_point3d(12, v.target);
        w.write_double(42, v.lens_length);
        w.write_double(43, v.front_clip);
        w.write_double(44, v.back_clip);
        w.write_double(50, degrees(v.twist_angle));
        // The model's four view-mode switches are bits 1, 2, 4 and 16.
        w.write_i16(71, static_cast<std::int16_t>((v.view_mode[0] ? 1 : 0) | (v.view_mode[1] ? 2 : 0) |
                                                      (v.view_mode[2] ? 4 : 0) | (v.view_mode[3] ? 16 : 0)));
        if (at_least(DxfVersion::AC1015)) {
            w.write_i16(72, v.ucs_associated ? 1 : 0);
            w.write_byte(281, v.render_mode);
            // Group 72 says whether a UCS belongs to the view, and the UCS groups follow only if
            // it does. A viewport record, by contrast, writes its UCS from AC1015 on without such
            // a condition.
            if (v.ucs_associated) {
                w.write_point3d(110, v.ucs_origin);
                w.write_point3d(111, v.ucs_x_axis);
                w.write_point3d(112, v.ucs_y_axis);
                w.write_double(146, v.elevation);
                w.write_i16(79, v.ucs_ortho_type);
                if (!v.named_ucs_handle.is_null()) w.write_handle(345, v.named_ucs_handle);
                if (!v.base_ucs_handle.is_null()) w.write_handle(346, v.base_ucs_handle);
            }
        }
        if (at_least(DxfVersion::AC1021)) {
            w.write_i16(73, v.camera_plottable ? 1 : 0);
            // Pairs each optional reference with its group code and skips the null ones, so
            // another reference needs only another pair.
            for (auto [code, h] : {std::pair{332, v.background_handle}, std::pair{334, v.live_section_handle},
                                   std::pair{348, v.visual_style_handle}, std::pair{361, v.sun_handle}})
                if (!h.is_null()) w.write_handle(code, h);
            write_lighting(w, v);
        }
        write_table_xdata(v.handle, {});
        if (w.failed()) break;
    }
    return w.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_ucs_table() {
    StickyWriter& w = w_;
    const auto& table = doc_.ucss;
    write_table_header("UCS", table.size(), table.handle());
    for (const Ucs& u : table) {
        write_record_head("UCS", u.handle, table.handle(), "AcDbUCSTableRecord", u.name);
        w.write_i16(70, standard_flags(u));
        w.write_point3d(10, u.origin);
        w.write_point3d(11, u.x_axis);
        w.write_point3d(12, u.y_axis);
        // Files older than AC1015 get the origin and the two axes only; the orthographic type,
        // elevation and base UCS are left out of them.
        if (at_least(DxfVersion::AC1015)) {
            w.write_i16(71, u.ortho_type);
            w.write_i16(79, u.value79);
            w.write_double(146, u.elevation);
            if (!u.base_ucs_handle.is_null()) w.write_handle(346, u.base_ucs_handle);
        }
        write_table_xdata(u.handle, {});
        if (w.failed()) break;
    }
    return w.write_string(0, "ENDTAB");
}

namespace {

bool is_acad(std::string_view name) { return support::text::equals_ignore_ascii_case(name, "ACAD"); }

// The applications in the order they are written: the first "ACAD" (in
// any letter case) first, then every one not named "ACAD", in table order;
// an application whose cleaned name is empty is left out.
std::vector<const AppId*> written_applications(const CadDocument& doc) {
    const auto& table = doc.app_ids;
    // Two passes over the table put ACAD first and keep the others in their order. Foo, acad,
    // ACAD, Bar comes out as acad, Foo, Bar: the second ACAD matches neither pass. The pointers
    // refer into the document's own table and are good only while it stays unchanged.
    const AppId* acad = nullptr;
    std::vector<const AppId*> order;
    for (const AppId& a : table)
        if (is_acad(a.name) && !acad) acad = &a;
    if (acad) order.push_back(acad);
    for (const AppId& a : table)
        if (!is_acad(a.name)) order.push_back(&a);
    // Both `dxf_application_names` and `write_appid_table` start from this list, so an application
    // dropped here gets neither a name nor a record, nor a place in the count.
    std::erase_if(order, [](const AppId* a) { return sanitize_symbol_name(a->name).empty(); });
    return order;
}

}  // namespace

// Works out the names under which applications go into a DXF file. `records` maps a record's
// handle to its written name, `xdata` maps the key of the original name to the name its extended
// data is written under, and `notes` explains each change to the user. `write_appid_entry` reads
// the first.
ApplicationNames dxf_application_names(const CadDocument& doc) {
    ApplicationNames out;
    const std::vector<const AppId*> order = written_applications(doc);
    std::vector<std::string> cleaned;
    cleaned.reserve(order.size());
    bool any = false;
    for (const AppId* a : order) {
        cleaned.push_back(sanitize_symbol_name(a->name));
        any = any || cleaned.back() != a->name;
    }
    // If cleaning alters no name, the result stays empty and the search for clashes is skipped.
    // Clashes matter here because two different names can become equal once characters are
    // removed.
    if (!any) return out;
    std::vector<NamedRecord> records;
    records.reserve(order.size());
    for (const AppId* a : order) records.push_back({a->handle, a->name});
    NamesApart apart;
    // A DXF name has no field to fit: the counter goes after the whole name.
    const NameField field{[](std::string_view name, std::size_t units) { return std::min(name.size(), units); },
                          std::numeric_limits<std::size_t>::max() / 2};
    find_table_names_apart(
        records,
        [](std::string_view name) {
            std::string c = sanitize_symbol_name(name);
            const NameApart::Why why = c != name ? NameApart::Why::Cleaned : NameApart::Why::Cut;
            return WrittenName{std::move(c), why};
        },
        field, apart);
    // Each record's written name, then the name its data goes under.
    HandleHashMap<std::string> written;
    // A record found in `apart` takes the name settled there, and one that is absent keeps its
    // cleaned name. `cleaned` runs parallel to `order`, so both must be indexed by the same i.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto it = apart.find(order[i]->handle);
        written[order[i]->handle] = it != apart.end() ? it->second.written : cleaned[i];
    }
    // This has to be a second loop: a record whose data has moved looks up the written name of the
    // record it clashed with, and that one may come later in the order.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const AppId& a = *order[i];
        const std::string& name = written[a.handle];
        if (name == a.name) continue;
        out.records[a.handle] = name;
        const auto it = apart.find(a.handle);
        const bool moved = it != apart.end() && it->second.data_moved;
        // The name of the record and the name of its data can differ. When the data has moved, the
        // record still gets its own distinct name, but the data goes under the name of the
        // `same_as` record.
        out.xdata[table_key(a.name)] = moved ? written[it->second.same_as] : name;
        // With no entry in `apart` the name merely lost characters, and the short note covers it.
        // The longer note below also names the application it clashed with.
        if (it == apart.end()) {
            out.notes.push_back(fmt::format("APPID {:X}: the name {} is written as {}, without the characters a DXF "
                                            "name cannot hold",
                                            a.handle.value, support::text::quoted(a.name), support::text::quoted(name)));
            continue;
        }
        out.notes.push_back(fmt::format("APPID {:X}: the name {} is written as {}, since without the characters a DXF "
                                        "name cannot hold it is {}, the name of APPID {:X}{}",
                                        a.handle.value, support::text::quoted(a.name), support::text::quoted(name),
                                        support::text::quoted(it->second.taken), it->second.same_as.value,
                                        moved ? ", under which its extended data is written" : ""));
    }
    return out;
}

DxfResult<void> SectionWriter::write_appid_entry(const AppId& app, Handle table_handle) {
    // `application_names_` must be set before this runs. A handle missing from it means the name
    // was not changed there, so cleaning the name again gives the one to write; the added loft
    // application also takes this way.
    const auto renamed = application_names_->records.find(app.handle);
    const std::string name = renamed != application_names_->records.end() ? renamed->second : sanitize_symbol_name(app.name);
    // Writing nothing for an empty name would upset the count in the header, but
    // `written_applications` has already removed such entries.
    if (name.empty()) return w_.status();
    write_record_head("APPID", app.handle, table_handle, "AcDbRegAppTableRecord", name);
    w_.write_i16(70, standard_flags(app));
    return write_table_xdata(app.handle, {});
}

DxfResult<void> SectionWriter::write_appid_table() {
    const auto& table = doc_.app_ids;
    // Only the records that will be written are counted, so the count in
    // the header always matches the records that follow it.
    const std::vector<const AppId*> order = written_applications(doc_);
    // `loft_app_` holds the handle for one more application, which is not taken from the
    // document's table. It adds one to the count and its record is written last, so the two tests
    // of `loft_app_` must agree.
    std::size_t count = order.size() + (loft_app_ ? 1 : 0);
    write_table_header("APPID", count, table.handle());
    for (const AppId* a : order) write_appid_entry(*a, table.handle());
    if (loft_app_) {
        AppId loft = AppId::make("VORMALEX_LOFT_REFERENCES");
        loft.handle = *loft_app_;
        write_appid_entry(loft, table.handle());
    }
    return w_.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_block_record_table() {
    StickyWriter& w = w_;
    const auto& table = doc_.block_records;
    write_table_header("BLOCK_RECORD", table.size(), table.handle());
    for (const BlockRecord& b : table) {
        write_record_head("BLOCK_RECORD", b.handle, table.handle(), "AcDbBlockTableRecord", b.name);
        w.write_handle(340, b.layout_handle);
        // Block references that will not be written are dropped before the braces open, as with
        // reactors, and an empty list leaves the group out.
        std::vector<Handle> refs;
        for (Handle h : b.block_references)
            if (is_written(h)) refs.push_back(h);
        if (!refs.empty()) {
            w.write_string(102, "{BLKREFS");
            for (Handle h : refs) w.write_handle(331, h);
            w.write_string(102, "}");
        }
        write_binary_chunks(w, 310, b.preview);
        // From AC1021 the insertion units have a group of their own. Earlier versions carry them
        // in extended data under ACAD, and have no place here for the explodable and scaling
        // settings.
        if (at_least(DxfVersion::AC1021)) {
            w.write_i16(70, b.insertion_units);
            w.write_byte(280, b.explodable ? 1 : 0);
            w.write_i16(281, b.scale_uniformly ? 1 : 0);
            write_table_xdata(b.handle, {});
        } else {
            const ExtendedData* stored = stored_xdata(doc_, b.handle);
            // Looks for units data already stored under ACAD. The kind is tested before `as_text`
            // is dereferenced, since the values of the record may be of other kinds.
            bool design_center = false;
            if (stored)
                if (const ExtendedDataRecord* acad = stored->get_record("ACAD"))
                    for (const XDataValue& v : acad->values)
                        if (v.kind() == XDataValue::Kind::String && *v.as_text() == "DesignCenter Data") design_center = true;
            // Units of 4 give the values "DesignCenter Data", {, 1, 4, }. Units of 0 are written
            // only over stored data, which would otherwise bring the old units back; with nothing
            // stored the record is not needed.
            if (b.insertion_units != 0 || design_center) {
                ExtendedDataRecord rec("ACAD");
                rec.values = {XDataValue::string("DesignCenter Data"), XDataValue::control_string("{"),
                              XDataValue::integer16(1), XDataValue::integer16(b.insertion_units),
                              XDataValue::control_string("}")};
                write_table_xdata(b.handle, std::span(&rec, 1));
            } else {
                write_table_xdata(b.handle, {});
            }
        }
        if (w.failed()) break;
    }
    return w.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_dimstyle_table() {
    StickyWriter& w = w_;
    const auto& table = doc_.dim_styles;
    // Passing false holds back the table's extended data, because this table has a subclass marker
    // and a second count to write first. The call after that block then supplies it, for older
    // versions too.
    write_table_header("DIMSTYLE", table.size(), table.handle(), false);
    if (at_least(DxfVersion::AC1015)) {
        w.write_string(100, "AcDbDimStyleTable");
        w.write_i16(71, static_cast<std::int16_t>(bs_list_size(table.size())));
    }
    write_table_xdata(table.handle(), {});
    for (const DimStyle& d : table) {
        w.write_string(0, "DIMSTYLE");
        // A dimension style has its handle in group 105 and not 5, which is why the head of the
        // record is spelled out here instead of going through `write_record_head`.
        w.write_handle(105, d.handle);
        write_table_entry_xdictionary(d.handle);
        w.write_handle(330, table.handle());
        w.write_string(100, "AcDbSymbolTableRecord");
        w.write_string(100, "AcDbDimStyleTableRecord");
        w.write_string(2, d.name);
        w.write_i16(70, standard_flags(d));
        // The order of the groups is that of the shared field list, and `is_written` decides from
        // the version and the style whether a field goes out. A new dimension variable is
        // therefore added to that list and not here, unless it needs a new kind.
        for (const dimstyle_fields::Field& f : dimstyle_fields::fields())
            if (dimstyle_fields::is_written(f, version_, d)) write_dimstyle_field(w, f, d);
        write_table_annotative_xdata(d.handle, d.annotative);
        if (w.failed()) break;
    }
    return w.write_string(0, "ENDTAB");
}

}  // namespace plotwerk::io::dxf::writer
