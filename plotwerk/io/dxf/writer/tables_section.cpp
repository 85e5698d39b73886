// The TABLES section: VPORT, LTYPE, LAYER, STYLE, VIEW, UCS, APPID,
// DIMSTYLE and BLOCK_RECORD, each from its header to ENDTAB, and the
// extended-data writers of table records and objects.

#include <cmath>

#include "plotwerk/io/dxf/code_page.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/try.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// Packs the three xref states into the high bits of group 70, leaving the low bits free for each
// table's own flags. A dependent and resolved record gives 16 + 32 = 48; VIEW then adds its
// paper-space bit 1 to make 49.
std::int16_t standard_flags(bool dependent, bool resolved, bool referenced) {
    return static_cast<std::int16_t>((dependent ? 16 : 0) | (resolved ? 32 : 0) | (referenced ? 64 : 0));
}

// Looks the handle up without inserting and returns null when nothing is stored, so callers must
// test the pointer. It points into the document's map, so nothing is copied here.
const ExtendedData* stored_xdata(const CadDocument& doc, Handle h) {
    auto it = doc.object_xdata.find(h);
    return it == doc.object_xdata.end() ? nullptr : &it->second;
}

}  // namespace

// ---- extended data of table records and objects ----

DxfResult<void> SectionWriter::write_table_entry_xdictionary(Handle entry) {
    // Writes nothing when the entry has no dictionary, a null one, or one that is_written rejects,
    // since the 360 group would then name an object the file does not hold.
    auto it = doc_.extension_dictionaries.find(entry);
    if (it == doc_.extension_dictionaries.end() || it->second.is_null() || !is_written(it->second)) return {};
    TRY(w_.write_string(102, "{ACAD_XDICTIONARY"));
    TRY(w_.write_handle(360, it->second));
    return w_.write_string(102, "}");
}

// Writes the extended data that closes a record, combining what the document stored under the
// handle with records derived from the model's own fields. Call it after the record's ordinary
// groups, because extended data comes last in a DXF record.
DxfResult<void> SectionWriter::write_table_xdata(Handle entry, std::span<const ExtendedDataRecord> modelled) {
    const ExtendedData* stored = stored_xdata(doc_, entry);
    // With nothing modelled, the stored records go out as they are; with nothing stored either, no
    // group is written.
    if (modelled.empty()) {
        if (!stored) return {};
        return write_xdata(w_, stored->records());
    }
    // The merge works on a copy, because the document is only read while writing. Records of other
    // applications in the stored data are carried along with the modelled ones.
    ExtendedData merged = stored ? *stored : ExtendedData{};
    for (const ExtendedDataRecord& r : modelled) merged.merge_modeled_record(r);
    return write_xdata(w_, merged.records());
}

// Shared by STYLE and DIMSTYLE. It builds the annotative record from the flag and hands it to
// write_table_xdata as a modelled record.
DxfResult<void> SectionWriter::write_table_annotative_xdata(Handle entry, bool annotative) {
    const ExtendedData* stored = stored_xdata(doc_, entry);
    // A style that is not annotative needs the record only if one is already stored. In that case
    // it is still built, with 0 as its last integer, so that the stored record does not go on
    // saying the style is annotative.
    if (!annotative && !(stored && stored->get_record("AcadAnnotative"))) return write_table_xdata(entry, {});
    ExtendedDataRecord rec("AcadAnnotative");
    rec.values = {XDataValue::string("AnnotativeData"), XDataValue::control_string("{"), XDataValue::integer16(1),
                  XDataValue::integer16(annotative ? 1 : 0), XDataValue::control_string("}")};
    return write_table_xdata(entry, std::span(&rec, 1));
}

// Writes the stored extended data of an object, except for the kinds sorted out below, for which
// this method writes nothing and still reports success.
DxfResult<void> SectionWriter::write_object_xdata(Handle handle, const ObjectType& object) {
    // The cases are bare numbers, so they have to stay in step with what tag() returns for each
    // object type. If the types are renumbered, the wrong objects lose or gain their extended data
    // here.
    switch (object.tag()) {
    case 2:   // xrecord
    case 6:   // underlay definition
    case 9:   // table style
    case 30:  // field
    case 36:  // unknown object
        return {};
    default: break;
    }
    // A sort table that holds preserved pairs gets no extended data from here; one without them
    // goes on to the stored lookup like other objects.
    if (const SortEntitiesTable* t = object.get_if<SortEntitiesTable>(); t && t->preserved_pairs) return {};
    const ExtendedData* stored = stored_xdata(doc_, handle);
    if (!stored) return {};
    return write_xdata(w_, stored->records());
}

// ---- shared record pieces ----

DxfResult<void> SectionWriter::write_table_header(std::string_view name, std::size_t count, Handle table_handle) {
    // Opens a table; each caller must write its records next and then ENDTAB. The order is fixed:
    // name, handle, optional dictionary, owner, subclass marker, count.
    TRY(w_.write_string(0, "TABLE"));
    TRY(w_.write_string(2, name));
    TRY(w_.write_handle(5, table_handle));
    if (auto it = doc_.extension_dictionaries.find(table_handle); it != doc_.extension_dictionaries.end()) {
        TRY(w_.write_string(102, "{ACAD_XDICTIONARY"));
        TRY(w_.write_handle(360, it->second));
        TRY(w_.write_string(102, "}"));
    }
    // The table's owner is written as the null handle, while the records inside name the table's
    // handle as their owner.
    TRY(w_.write_handle(330, Handle{}));
    TRY(w_.write_string(100, "AcDbSymbolTable"));
    // Group 70 is a signed 16-bit value, so the count is capped at 32767 before the cast. Without
    // the cap, 40000 records would come out as -25536.
    return w_.write_i16(70, static_cast<std::int16_t>(std::min<std::size_t>(count, 32767)));
}

// Writes the groups that follow the record type: handle, reactors, extension dictionary, then
// owner. DIMSTYLE does not come through here, because its handle goes under 105 instead of 5.
DxfResult<void> SectionWriter::write_common_table_data(Handle record, Handle owner) {
    TRY(w_.write_handle(5, record));
    if (auto it = doc_.object_reactors.find(record); it != doc_.object_reactors.end()) {
        // The reactors are filtered before the group is opened, so a record whose reactors are all
        // null or unwritten gets no empty ACAD_REACTORS group.
        std::vector<Handle> kept;
        for (Handle h : it->second)
            if (!h.is_null() && is_written(h)) kept.push_back(h);
        if (!kept.empty()) {
            TRY(w_.write_string(102, "{ACAD_REACTORS"));
            for (Handle h : kept) TRY(w_.write_handle(330, h));
            TRY(w_.write_string(102, "}"));
        }
    }
    TRY(write_table_entry_xdictionary(record));
    return w_.write_handle(330, owner);
}

// Common start of the table records other than DIMSTYLE, up to and including the name. Callers go
// on with the flags in group 70 and the fields of their subclass.
DxfResult<void> SectionWriter::write_record_head(std::string_view type, Handle record, Handle owner,
                                                 std::string_view subclass, std::string_view name) {
    TRY(w_.write_string(0, type));
    TRY(write_common_table_data(record, owner));
    TRY(w_.write_string(100, "AcDbSymbolTableRecord"));
    TRY(w_.write_string(100, subclass));
    return w_.write_string(2, name);
}

// ---- the section ----

DxfResult<void> SectionWriter::write_tables() {
    // VPORT, LTYPE and LAYER are written in this method; the remaining tables have methods of
    // their own, called at the end before ENDSEC. Each table is a header, its records and ENDTAB,
    // and an empty table still gets its header and ENDTAB.
    DxfStreamWriter& w = w_;
    const CadDocument& doc = doc_;
    // For handles that may be absent: a null handle leaves the whole group out instead of writing
    // a zero handle.
    auto optional_handle = [&](std::int32_t code, Handle h) -> DxfResult<void> {
        if (h.is_null()) return {};
        return w.write_handle(code, h);
    };
    // These two switches gate the groups that older file versions do not have. AC1015 is the
    // format of release 2000 and AC1021 that of release 2007.
    const bool r15 = at_least(DxfVersion::AC1015);
    const bool r21 = at_least(DxfVersion::AC1021);

    TRY(w.write_string(0, "SECTION"));
    TRY(w.write_string(2, "TABLES"));

    // VPORT
    TRY(write_table_header("VPORT", doc.vports.size(), doc.vports.handle()));
    // The records go out in the table's own order, and names may repeat: in DXF, several VPORT
    // records named *Active together describe a tiled screen layout.
    for (const VPort& v : doc.vports) {
        TRY(write_record_head("VPORT", v.handle, doc.vports.handle(), "AcDbViewportTableRecord", v.name));
        TRY(w.write_i16(70, standard_flags(v.xref_dependent, v.xref_resolved, v.referenced)));
        TRY(w.write_point2d(10, v.lower_left.x, v.lower_left.y));
        TRY(w.write_point2d(11, v.upper_right.x, v.upper_right.y));
        TRY(write_view_points(w, v.view_center, v.snap_base_point, v.snap_spacing, v.grid_spacing, v.view_direction,
                              v.view_target));
        TRY(w.write_double(40, v.view_height));
        TRY(w.write_double(41, v.aspect_ratio));
        TRY(w.write_double(42, v.lens_length));
        TRY(w.write_double(43, v.front_clip));
        TRY(w.write_double(44, v.back_clip));
        // The model keeps angles in radians and group 50 takes degrees, here as in the other
        // tables.
        TRY(w.write_double(50, degrees(v.snap_angle)));
        TRY(w.write_double(51, degrees(v.twist_angle)));
        // Switch i becomes bit i, so switches 0 and 2 give 1 + 4 = 5 and switch 4 gives 16. VIEW
        // has only four switches and maps its last one to 16, so the two packings cannot be
        // shared.
        std::int16_t mode = 0;
        for (int i = 0; i < 5; ++i)
            if (v.view_mode[i]) mode = static_cast<std::int16_t>(mode | (1 << i));
        TRY(w.write_i16(71, mode));
        TRY(w.write_i16(72, v.circle_zoom_percent));
        TRY(w.write_i16(73, v.fast_zoom ? 1 : 0));
        // Two switches in one group: the first is bit 1 and the second bit 2, so both on gives 3.
        TRY(w.write_i16(74, static_cast<std::int16_t>((v.ucs_icon[0] ? 1 : 0) | (v.ucs_icon[1] ? 2 : 0))));
        TRY(w.write_i16(75, v.snap_on ? 1 : 0));
        TRY(w.write_i16(76, v.grid_on ? 1 : 0));
        TRY(w.write_i16(77, v.snap_style ? 1 : 0));
        TRY(w.write_i16(78, v.snap_isopair));
        if (r15) {
            TRY(w.write_byte(281, v.render_mode));
            // Unlike VIEW, which writes its UCS groups only when one is associated, a viewport
            // writes origin, axes and elevation whatever this flag says.
            TRY(w.write_i16(65, v.ucs_per_viewport ? 1 : 0));
            TRY(w.write_point3d(110, v.ucs_origin));
            TRY(w.write_point3d(111, v.ucs_x_axis));
            TRY(w.write_point3d(112, v.ucs_y_axis));
            TRY(w.write_i16(79, v.ucs_ortho_type));
            TRY(w.write_double(146, v.elevation));
            TRY(optional_handle(345, v.named_ucs_handle));
            TRY(optional_handle(346, v.base_ucs_handle));
        }
        if (r21) {
            // The four grid switches are packed by position as bits 1, 2, 4 and 8; all four on
            // gives 15.
            std::int16_t grid = 0;
            for (int i = 0; i < 4; ++i)
                if (v.grid_flags[i]) grid = static_cast<std::int16_t>(grid | (1 << i));
            TRY(w.write_i16(60, grid));
            TRY(w.write_i16(61, v.grid_major));
            TRY(optional_handle(332, v.background_handle));
            TRY(optional_handle(348, v.visual_style_handle));
            TRY(optional_handle(361, v.sun_handle));
            TRY(w.write_bool(292, v.default_lighting_on));
            TRY(w.write_byte(282, static_cast<std::uint8_t>(v.default_lighting_type)));
            TRY(w.write_double(141, v.brightness));
            TRY(w.write_double(142, v.contrast));
            TRY(w.write_color(63, v.ambient_color));
            // Group 63 holds a colour index, which cannot hold an exact RGB value, so an RGB
            // colour adds 421 with the full value. Other kinds of colour are given by 63 alone.
            if (v.ambient_color.kind() == Color::Kind::Rgb)
                TRY(w.write_i32(421, static_cast<std::int32_t>(v.ambient_color.rgb_value())));
        }
        TRY(write_table_xdata(v.handle, {}));
    }
    TRY(w.write_string(0, "ENDTAB"));

    // LTYPE
    TRY(write_table_header("LTYPE", doc.line_types.size(), doc.line_types.handle()));
    // Complex linetype elements must name a text style. The fallback for those without one is
    // chosen once, before the loop: the style Standard if it has a handle, else the first style
    // that has one. If no style has a handle it stays null, and 340 is then written as the null
    // handle.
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
        TRY(write_record_head("LTYPE", t.handle, doc.line_types.handle(), "AcDbLinetypeTableRecord", t.name));
        TRY(w.write_i16(70, t.xref_dependent ? 16 : 0));
        TRY(w.write_string(3, t.description));
        TRY(w.write_i16(72, 65));
        // Capped like the table count, so that the cast to 16 bits cannot turn negative.
        TRY(w.write_i16(73, static_cast<std::int16_t>(std::min<std::size_t>(t.elements.size(), 32767))));
        TRY(w.write_double(40, t.pattern_length));
        for (const LineTypeElement& e : t.elements) {
            // Each element starts with its own 49, which is how a reader tells where the next
            // element begins. The groups after it belong to that element, so they must not be
            // moved ahead of it.
            TRY(w.write_double(49, e.length));
            // A plain dash, dot or gap ends after type 0; the shape, style, scale and offset
            // groups are only for elements with embedded text or a shape.
            if (e.embedded == LineTypeElement::Embedded::None) {
                TRY(w.write_i16(74, 0));
                continue;
            }
            bool is_text = e.embedded == LineTypeElement::Embedded::Text;
            // Builds the type from 1 for absolute rotation, 2 for text or 4 for a shape, and 8 for
            // upright, which needs AC1027 or later. Of the further bits only the high four pass
            // the mask, so they cannot upset the low ones. Absolutely rotated, upright text gives
            // 1 + 2 + 8 = 11, or 3 in an older file.
            std::int16_t type = static_cast<std::int16_t>((e.further_type_bits & 0xF0) | (e.rotation_absolute ? 1 : 0) |
                                                          (at_least(DxfVersion::AC1027) && e.upright ? 8 : 0) |
                                                          (is_text ? 2 : 4));
            TRY(w.write_i16(74, type));
            // Only a shape has a number; text elements write 0 here and carry their string in
            // group 9 instead.
            TRY(w.write_i16(75, is_text ? 0 : e.shape_number));
            TRY(w.write_handle(340, e.style_handle && !e.style_handle->is_null() ? *e.style_handle : fallback_style));
            TRY(w.write_double(46, e.scale));
            TRY(w.write_double(50, degrees(e.rotation)));
            TRY(w.write_double(44, e.offset_x));
            TRY(w.write_double(45, e.offset_y));
            if (is_text && !e.text.empty()) TRY(w.write_string(9, e.text));
        }
        TRY(write_table_xdata(t.handle, {}));
    }
    TRY(w.write_string(0, "ENDTAB"));

    // LAYER
    TRY(write_table_header("LAYER", doc.layers.size(), doc.layers.handle()));
    for (const Layer& l : doc.layers) {
        // A layer without a handle takes a fresh one. The rest of the loop must use this local and
        // not l.handle, so that the record and the extended-data lookup agree on the same handle.
        Handle handle = l.handle.is_null() ? take_handle() : l.handle;
        TRY(write_record_head("LAYER", handle, doc.layers.handle(), "AcDbLayerTableRecord", l.name));
        // The low bits are the layer's own states and 16 marks xref dependence. A frozen and
        // locked layer gives 1 + 4 = 5. Being off is not a flag; it is carried by the sign of
        // group 62.
        TRY(w.write_i16(70, static_cast<std::int16_t>((l.frozen ? 1 : 0) | (l.frozen_in_new_viewports ? 2 : 0) |
                                                      (l.locked ? 4 : 0) | (l.xref_dependent ? 16 : 0))));
        // A layer has no layer or entity to inherit a colour from, so those two kinds fall back to
        // 7. An RGB colour takes its nearest index here, and its exact value follows in 420.
        std::int16_t color = 7;
        switch (l.color.kind()) {
        case Color::Kind::ByLayer:
        case Color::Kind::ByEntity: color = 7; break;
        case Color::Kind::ByBlock: color = 0; break;
        default: color = static_cast<std::int16_t>(l.color.approximate_index());
        }
        // The sign tells whether the layer is on: colour 3 is written as 3 when on and as -3 when
        // off.
        TRY(w.write_i16(62, l.off ? static_cast<std::int16_t>(-color) : color));
        if (l.color.kind() == Color::Kind::Rgb) TRY(w.write_i32(420, static_cast<std::int32_t>(l.color.rgb_value())));
        // The book name needs AC1018 or later, and is left out when joining the book and colour
        // names gives no value.
        if (at_least(DxfVersion::AC1018))
            if (const auto book = join_color_book_name(l.color_book_name, l.color_name)) TRY(w.write_string(430, *book));
        TRY(w.write_string(6, l.line_type));
        TRY(w.write_i16(370, l.line_weight.to_dxf()));
        if (r15) {
            // The layer's own plot style comes first, then the writer's default. If both are null
            // the group is left out.
            Handle plot = l.plot_style_handle.value_or(Handle{});
            if (plot.is_null()) plot = default_plot_style_;
            if (!plot.is_null()) TRY(w.write_handle(390, plot));
        }
        TRY(w.write_bool(290, l.plotting));
        const ExtendedData* stored = stored_xdata(doc, handle);
        std::vector<ExtendedDataRecord> modelled;
        // Fully opaque is the normal state and needs no record. If one is stored, though, it has
        // to be written anew, or the old transparency would come back from the stored data.
        bool opaque = l.transparency.kind() == Transparency::Kind::Value && l.transparency.level() == 0;
        if (!opaque || (stored && stored->get_record("AcCmTransparency"))) {
            std::int32_t v = 0;
            // The top byte tells the kind and the low byte is opacity, the reverse of the model's
            // transparency level. Level 0 gives 0x02000000 + 255 = 0x020000FF, and level 127 gives
            // 0x02000080. A kind that matches neither branch stays 0.
            if (l.transparency.kind() == Transparency::Kind::ByBlock) v = 0x01000000;
            else if (l.transparency.kind() == Transparency::Kind::Value) v = 0x02000000 + (255 - l.transparency.level());
            ExtendedDataRecord rec("AcCmTransparency");
            rec.values.push_back(XDataValue::integer32(v));
            modelled.push_back(std::move(rec));
        }
        std::string description = l.description.value_or(std::string{});
        // The same rule as for transparency: an empty description is written only when a record is
        // stored, so that a description cleared in the model does not survive in the file.
        if (!description.empty() || (stored && stored->get_record("AcAecLayerStandard"))) {
            ExtendedDataRecord rec("AcAecLayerStandard");
            // The description is the second string of the record, so the empty first string has to
            // stay to hold its place.
            rec.values = {XDataValue::string(""), XDataValue::string(description)};
            modelled.push_back(std::move(rec));
        }
        TRY(write_table_xdata(handle, modelled));
    }
    TRY(w.write_string(0, "ENDTAB"));

    // Every table after LAYER keeps this fixed order.
    TRY(write_style_table());
    TRY(write_view_table());
    TRY(write_ucs_table());
    TRY(write_appid_table());
    TRY(write_dimstyle_table());
    TRY(write_block_record_table());
    return w.write_string(0, "ENDSEC");
}

DxfResult<void> SectionWriter::write_style_table() {
    DxfStreamWriter& w = w_;
    const auto& table = doc_.text_styles;
    TRY(write_table_header("STYLE", table.size(), table.handle()));
    for (const TextStyle& s : table) {
        // A shape file entry is written with an empty name; flag bit 1 in group 70 marks it, and
        // its file is named in group 3.
        TRY(write_record_head("STYLE", s.handle, table.handle(), "AcDbTextStyleTableRecord",
                              s.is_shape_file ? std::string_view() : std::string_view(s.name)));
        TRY(w.write_i16(70, static_cast<std::int16_t>((s.is_shape_file ? 1 : 0) | (s.is_vertical ? 4 : 0) |
                                                      (s.xref_dependent ? 16 : 0))));
        TRY(w.write_double(40, s.fixed_height));
        TRY(w.write_double(41, s.width_factor));
        TRY(w.write_double(50, degrees(s.oblique_angle)));
        TRY(w.write_i16(71, static_cast<std::int16_t>((s.backwards ? 2 : 0) | (s.upside_down ? 4 : 0))));
        // The last height used must be positive, so zero or a negative value is replaced by 2.5.
        TRY(w.write_double(42, s.last_height > 0 ? s.last_height : 2.5));
        TRY(w.write_string(3, s.font_file));
        TRY(w.write_string(4, s.big_font_file));
        // The family name goes out as an ACAD extended-data record of its own, with the font flags
        // in 1071. A family that is empty or only blanks after trimming writes neither, so the
        // flags are then dropped too.
        std::string_view family = support::text::trim(s.font_family);
        if (!family.empty()) {
            TRY(w.write_string(1001, "ACAD"));
            TRY(w.write_string(1000, family));
            TRY(w.write_i32(1071, s.font_flags));
        }
        // This must stay last, since it writes the style's other extended data and no ordinary
        // group may follow that.
        TRY(write_table_annotative_xdata(s.handle, s.annotative));
    }
    return w.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_view_table() {
    DxfStreamWriter& w = w_;
    const auto& table = doc_.views;
    TRY(write_table_header("VIEW", table.size(), table.handle()));
    for (const View& v : table) {
        TRY(write_record_head("VIEW", v.handle, table.handle(), "AcDbViewTableRecord", v.name));
        // Paper space is bit 1, which standard_flags leaves unused, so the two values can be
        // joined with a plain OR.
        TRY(w.write_i16(70, static_cast<std::int16_t>((v.in_paper_space ? 1 : 0) |
                                                      standard_flags(v.xref_dependent, v.xref_resolved, v.referenced))));
        TRY(w.write_double(40, v.height));
        TRY(w.write_point2d(10, v.center.x, v.center.y));
        TRY(w.write_double(41, v.width));
        TRY(w.write_point3d(11, v.direction));
        TRY(w.write_point3d(12, v.target));
        TRY(w.write_double(42, v.lens_length));
        TRY(w.write_double(43, v.front_clip));
        TRY(w.write_double(44, v.back_clip));
        TRY(w.write_double(50, degrees(v.twist_angle)));
        // The model's four view-mode switches are bits 1, 2, 4 and 16.
        TRY(w.write_i16(71, static_cast<std::int16_t>((v.view_mode[0] ? 1 : 0) | (v.view_mode[1] ? 2 : 0) |
                                                      (v.view_mode[2] ? 4 : 0) | (v.view_mode[3] ? 16 : 0))));
        if (at_least(DxfVersion::AC1015)) {
            TRY(w.write_i16(72, v.ucs_associated ? 1 : 0));
            TRY(w.write_byte(281, v.render_mode));
            // The UCS groups have meaning only for a view with its own UCS. Without one, 72 is 0
            // and origin, axes, elevation and both handles are all left out.
            if (v.ucs_associated) {
                TRY(w.write_point3d(110, v.ucs_origin));
                TRY(w.write_point3d(111, v.ucs_x_axis));
                TRY(w.write_point3d(112, v.ucs_y_axis));
                TRY(w.write_double(146, v.elevation));
                TRY(w.write_i16(79, v.ucs_ortho_type));
                if (!v.named_ucs_handle.is_null()) TRY(w.write_handle(345, v.named_ucs_handle));
                if (!v.base_ucs_handle.is_null()) TRY(w.write_handle(346, v.base_ucs_handle));
            }
        }
        if (at_least(DxfVersion::AC1021)) {
            TRY(w.write_i16(73, v.camera_plottable ? 1 : 0));
            // Background, live section, visual style and sun are each optional, and a null handle
            // writes no group.
            for (auto [code, h] : {std::pair{332, v.background_handle}, std::pair{334, v.live_section_handle},
                                   std::pair{348, v.visual_style_handle}, std::pair{361, v.sun_handle}})
                if (!h.is_null()) TRY(w.write_handle(code, h));
            TRY(w.write_bool(292, v.default_lighting_on));
            TRY(w.write_byte(282, static_cast<std::uint8_t>(v.default_lighting_type)));
            TRY(w.write_double(141, v.brightness));
            TRY(w.write_double(142, v.contrast));
            TRY(w.write_color(63, v.ambient_color));
            if (v.ambient_color.kind() == Color::Kind::Rgb)
                TRY(w.write_i32(421, static_cast<std::int32_t>(v.ambient_color.rgb_value())));
        }
        TRY(write_table_xdata(v.handle, {}));
    }
    return w.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_ucs_table() {
    DxfStreamWriter& w = w_;
    const auto& table = doc_.ucss;
    TRY(write_table_header("UCS", table.size(), table.handle()));
    for (const Ucs& u : table) {
        TRY(write_record_head("UCS", u.handle, table.handle(), "AcDbUCSTableRecord", u.name));
        TRY(w.write_i16(70, standard_flags(u.xref_dependent, u.xref_resolved, u.referenced)));
        TRY(w.write_point3d(10, u.origin));
        TRY(w.write_point3d(11, u.x_axis));
        TRY(w.write_point3d(12, u.y_axis));
        if (at_least(DxfVersion::AC1015)) {
            TRY(w.write_i16(71, u.ortho_type));
            TRY(w.write_i16(79, u.value79));
            TRY(w.write_double(146, u.elevation));
            // The base UCS is optional, so a null handle is left out and not written as zero.
            if (!u.base_ucs_handle.is_null()) TRY(w.write_handle(346, u.base_ucs_handle));
        }
        TRY(write_table_xdata(u.handle, {}));
    }
    return w.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_appid_entry(const AppId& app, Handle table_handle) {
    // The name is cleaned first, and an entry whose name has nothing left writes no record at all
    // yet returns success. write_appid_table applies the same test before it counts, so the two
    // have to change together.
    std::string name = sanitize_symbol_name(app.name);
    if (name.empty()) return {};
    TRY(write_record_head("APPID", app.handle, table_handle, "AcDbRegAppTableRecord", name));
    TRY(w_.write_i16(70, 0));
    return write_table_xdata(app.handle, {});
}

DxfResult<void> SectionWriter::write_appid_table() {
    const auto& table = doc_.app_ids;
    // Only the records that will be written are counted, so the count in
    // the header always matches the records that follow it.
    const AppId* acad = nullptr;
    // ACAD is put first whatever its place in the table, and the others follow in table order.
    // Names are compared without regard to case, so with "acad" and "ACAD" both present only the
    // first one is written.
    std::vector<const AppId*> order;
    for (const AppId& a : table)
        if (support::text::equals_ignore_ascii_case(a.name, "ACAD") && !acad) acad = &a;
    if (acad) order.push_back(acad);
    for (const AppId& a : table)
        if (!support::text::equals_ignore_ascii_case(a.name, "ACAD")) order.push_back(&a);
    std::erase_if(order, [](const AppId* a) { return sanitize_symbol_name(a->name).empty(); });
    // The writer's own application record is not in the document's table. It is written after the
    // others when loft_app_ holds a handle, so it adds one to the count: three kept names give 4.
    std::size_t count = order.size() + (loft_app_ ? 1 : 0);
    TRY(write_table_header("APPID", count, table.handle()));
    for (const AppId* a : order) TRY(write_appid_entry(*a, table.handle()));
    if (loft_app_) {
        // A temporary record is built with the handle held in loft_app_ and sent through the same
        // path as the document's own entries.
        AppId loft = AppId::make("VORMALEX_LOFT_REFERENCES");
        loft.handle = *loft_app_;
        TRY(write_appid_entry(loft, table.handle()));
    }
    return w_.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_block_record_table() {
    DxfStreamWriter& w = w_;
    const auto& table = doc_.block_records;
    TRY(write_table_header("BLOCK_RECORD", table.size(), table.handle()));
    for (const BlockRecord& b : table) {
        TRY(write_record_head("BLOCK_RECORD", b.handle, table.handle(), "AcDbBlockTableRecord", b.name));
        TRY(w.write_handle(340, b.layout_handle));
        // Insertions that is_written rejects are dropped before the group is opened, so a block
        // without written references gets no BLKREFS group.
        std::vector<Handle> refs;
        for (Handle h : b.block_references)
            if (is_written(h)) refs.push_back(h);
        if (!refs.empty()) {
            TRY(w.write_string(102, "{BLKREFS"));
            for (Handle h : refs) TRY(w.write_handle(331, h));
            TRY(w.write_string(102, "}"));
        }
        TRY(write_binary_chunks(w, 310, b.preview));
        // From AC1021 on, the insertion units and the two insertion switches have groups of their
        // own. Older files carry only the units, inside the ACAD extended data built in the other
        // branch.
        if (at_least(DxfVersion::AC1021)) {
            TRY(w.write_i16(70, b.insertion_units));
            TRY(w.write_byte(280, b.explodable ? 1 : 0));
            TRY(w.write_i16(281, b.scale_uniformly ? 1 : 0));
            TRY(write_table_xdata(b.handle, {}));
        } else {
            const ExtendedData* stored = stored_xdata(doc_, b.handle);
            bool design_center = false;
            // Looks for a stored ACAD record that already holds the design center block. The kind
            // is tested before as_text is dereferenced, as only string values are sure to have
            // text.
            if (stored)
                if (const ExtendedDataRecord* acad = stored->get_record("ACAD"))
                    for (const XDataValue& v : acad->values)
                        if (v.kind() == XDataValue::Kind::String && *v.as_text() == "DesignCenter Data") design_center = true;
            // Units of 0 need no record unless one is stored. If a stored block says 4 and the
            // model now says 0, the record is still built, so that the 0 reaches the file.
            if (b.insertion_units != 0 || design_center) {
                ExtendedDataRecord rec("ACAD");
                rec.values = {XDataValue::string("DesignCenter Data"), XDataValue::control_string("{"),
                              XDataValue::integer16(1), XDataValue::integer16(b.insertion_units),
                              XDataValue::control_string("}")};
                TRY(write_table_xdata(b.handle, std::span(&rec, 1)));
            } else {
                TRY(write_table_xdata(b.handle, {}));
            }
        }
    }
    return w.write_string(0, "ENDTAB");
}

DxfResult<void> SectionWriter::write_dimstyle_table() {
    DxfStreamWriter& w = w_;
    const auto& table = doc_.dim_styles;
    const bool r15 = at_least(DxfVersion::AC1015);
    const bool r21 = at_least(DxfVersion::AC1021);
    TRY(write_table_header("DIMSTYLE", table.size(), table.handle()));
    // This table has a second subclass with its own count, capped in the same way as the one in
    // the header.
    if (r15) {
        TRY(w.write_string(100, "AcDbDimStyleTable"));
        TRY(w.write_i16(71, static_cast<std::int16_t>(std::min<std::size_t>(table.size(), 32767))));
    }
    auto flag = [&](std::int32_t code, bool v) { return w.write_i16(code, v ? 1 : 0); };
    // Dimension colours are written as an index only; an RGB colour becomes its nearest index,
    // with no true-colour group beside it.
    auto color = [&](std::int32_t code, const Color& c) {
        return w.write_i16(code, static_cast<std::int16_t>(c.approximate_index()));
    };
    // Treats a handle that is not set and one that is null alike: the group is left out.
    auto handle = [&](std::int32_t code, const std::optional<Handle>& h) -> DxfResult<void> {
        if (!h || h->is_null()) return {};
        return w.write_handle(code, *h);
    };
    for (const DimStyle& d : table) {
        TRY(w.write_string(0, "DIMSTYLE"));
        // The handle goes under 105 because group 5 in this record is the arrow block name,
        // written below for files before AC1015. That is also why write_record_head cannot be used
        // and its groups are repeated here.
        TRY(w.write_handle(105, d.handle));
        TRY(write_table_entry_xdictionary(d.handle));
        TRY(w.write_handle(330, table.handle()));
        TRY(w.write_string(100, "AcDbSymbolTableRecord"));
        TRY(w.write_string(100, "AcDbDimStyleTableRecord"));
        TRY(w.write_string(2, d.name));
        TRY(w.write_i16(70, standard_flags(d.flag16, d.flag32, d.flag64)));
        // In a dimension text, "<>" stands for the measured value, so that string alone adds
        // nothing and is left out just like an empty one.
        if (!d.dimpost.empty() && d.dimpost != "<>") TRY(w.write_string(3, d.dimpost));
        if (!d.dimapost.empty()) TRY(w.write_string(4, d.dimapost));
        // Before AC1015 the arrow blocks are given by name; from AC1015 on they are given by
        // handle in 342 to 344 further down. A file carries one form or the other.
        if (!r15) {
            if (!d.dimblk.empty()) TRY(w.write_string(5, d.dimblk));
            if (!d.dimblk1.empty()) TRY(w.write_string(6, d.dimblk1));
            if (!d.dimblk2.empty()) TRY(w.write_string(7, d.dimblk2));
        }
        TRY(w.write_double(40, d.dimscale));
        TRY(w.write_double(41, d.dimasz));
        TRY(w.write_double(42, d.dimexo));
        TRY(w.write_double(43, d.dimdli));
        TRY(w.write_double(44, d.dimexe));
        TRY(w.write_double(45, d.dimrnd));
        TRY(w.write_double(46, d.dimdle));
        TRY(w.write_double(47, d.dimtp));
        TRY(w.write_double(48, d.dimtm));
        // Left out at 1.0, so the group appears only when the fixed length differs.
        if (d.dimfxl != 1.0) TRY(w.write_double(49, d.dimfxl));
        // The constant is a quarter of pi, so an angle of exactly 45 degrees is left out. Others
        // are turned into degrees and held within 5 to 90: 2.0 radians is about 114.6 and is
        // written as 90, while 0 is written as 5.
        if (d.dimjogang != 0.7853981633974483)
            TRY(w.write_double(50, std::clamp(d.dimjogang * 57.29577951308232, 5.0, 90.0)));
        TRY(w.write_double(140, d.dimtxt));
        TRY(w.write_double(141, d.dimcen));
        TRY(w.write_double(142, d.dimtsz));
        TRY(w.write_double(143, d.dimaltf));
        TRY(w.write_double(144, d.dimlfac));
        TRY(w.write_double(145, d.dimtvp));
        TRY(w.write_double(146, d.dimtfac));
        TRY(w.write_double(147, d.dimgap));
        if (d.dimaltrnd != 0) TRY(w.write_double(148, d.dimaltrnd));
        // The fill colour goes under 70, the code already used for the record's flags, so it is
        // written right after 69 and only together with it.
        if (r21 && d.dimtfill != 0) {
            TRY(w.write_i16(69, d.dimtfill));
            TRY(color(70, d.dimtfillclr));
        }
        TRY(flag(71, d.dimtol));
        TRY(flag(72, d.dimlim));
        TRY(flag(73, d.dimtih));
        TRY(flag(74, d.dimtoh));
        TRY(flag(75, d.dimse1));
        TRY(flag(76, d.dimse2));
        TRY(w.write_i16(77, d.dimtad));
        TRY(w.write_i16(78, d.dimzin));
        TRY(w.write_i16(79, d.dimazin));
        if (d.dimarcsym != 0) TRY(w.write_i32(90, d.dimarcsym));
        TRY(flag(170, d.dimalt));
        TRY(w.write_i16(171, d.dimaltd));
        TRY(flag(172, d.dimtofl));
        TRY(flag(173, d.dimsah));
        TRY(flag(174, d.dimtix));
        TRY(flag(175, d.dimsoxd));
        TRY(color(176, d.dimclrd));
        TRY(color(177, d.dimclre));
        TRY(color(178, d.dimclrt));
        TRY(w.write_i16(179, d.dimadec));
        // Only files before AC1015 get this combined unit setting.
        if (!r15) TRY(w.write_i16(270, d.dimunit));
        TRY(w.write_i16(271, d.dimdec));
        TRY(w.write_i16(272, d.dimtdec));
        TRY(w.write_i16(273, d.dimaltu));
        TRY(w.write_i16(274, d.dimalttd));
        TRY(w.write_i16(275, d.dimaunit));
        TRY(w.write_i16(276, d.dimfrac));
        TRY(w.write_i16(277, d.dimlunit));
        TRY(w.write_i16(278, d.dimdsep));
        TRY(w.write_i16(279, d.dimtmove));
        TRY(w.write_i16(280, d.dimjust));
        TRY(flag(281, d.dimsd1));
        TRY(flag(282, d.dimsd2));
        TRY(w.write_i16(283, d.dimtolj));
        TRY(w.write_i16(284, d.dimtzin));
        TRY(w.write_i16(285, d.dimaltz));
        TRY(w.write_i16(286, d.dimalttz));
        TRY(flag(288, d.dimupt));
        // The fit setting is split by version: 289 from AC1015 on, and the older 287 in the else
        // branch. The two switches inside are written only when on and only from their own
        // versions, so a missing group means off.
        if (r15) {
            TRY(w.write_i16(289, d.dimatfit));
            if (d.dimfxlon && at_least(DxfVersion::AC1021)) TRY(w.write_bool(290, true));
            if (d.dimtxtdirection && at_least(DxfVersion::AC1024)) TRY(w.write_bool(295, true));
        } else {
            TRY(w.write_i16(287, d.dimfit));
        }
        // The text style is given by handle in every version, unlike the arrow blocks.
        TRY(handle(340, d.dimtxsty_handle));
        if (r15) {
            TRY(handle(341, d.dimldrblk_handle));
            TRY(handle(342, d.dimblk_handle));
            TRY(handle(343, d.dimblk1_handle));
            TRY(handle(344, d.dimblk2_handle));
        }
        // The three linetypes of the dimension and extension lines need AC1021; for older files
        // they are not written.
        if (r21) {
            TRY(handle(345, d.dimltype_handle));
            TRY(handle(346, d.dimltex1_handle));
            TRY(handle(347, d.dimltex2_handle));
        }
        if (r15) {
            TRY(w.write_i16(371, d.dimlwd));
            TRY(w.write_i16(372, d.dimlwe));
        }
        // Closes the record with its extended data, including the annotative mark, so new groups
        // for the style belong above this call.
        TRY(write_table_annotative_xdata(d.handle, d.annotative));
    }
    return w.write_string(0, "ENDTAB");
}

}  // namespace plotwerk::io::dxf::writer
