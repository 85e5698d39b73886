// The APPID, VPORT, LTYPE and STYLE tables.

#include <algorithm>

#include "plotwerk/io/dxf/reader/tables_reader.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

using namespace tables;

// A room reservation from a count in the file stays this small; the list
// grows with the groups that actually come.
constexpr std::size_t kMaxReservedElements = 64;

// Slot i takes bit i, so flags 5 with count 4 gives true, false, true, false. Each slot is
// written, which clears earlier values, and bits from count upward are ignored. The array must
// hold at least count entries.
void set_bits(bool* fields, std::size_t count, std::uint8_t flags) {
    for (std::size_t i = 0; i < count; ++i) fields[i] = (flags >> i & 1) != 0;
}

// ---- APPID ----

DxfResult<void> read_appid(SectionReader& section, CadDocument& doc) {
    // The name given here stands until a code 2 pair replaces it.
    AppId app = AppId::make("ACAD");
    RecordLinks links;
    auto read = read_record_pairs(section.stream, links, [&](DxfCodePair& p) -> DxfResult<void> {
        if (p.code == 2) app.name = std::move(p.value);
        else if (p.code == 5) set_if(app.handle, record_handle(p));
        else if (p.code == 70)
            if (auto f = flag_byte(p)) set_xref_flags(app, *f);
        return {};
    });
    if (!read) return read;
    return store_record(section, doc, doc.app_ids, std::move(app), std::move(links), add_or_replace);
}

// ---- VPORT ----

// A 2D point whose components each come on their own.
void set_component(Vector2& v, int axis, const DxfCodePair& p) {
    // A component that doesn't parse keeps its earlier value, so defaults survive and x and y may
    // come in either order. Any axis other than 0 writes y, so callers must pass only 0 or 1.
    if (auto d = p.as_double()) (axis == 0 ? v.x : v.y) = *d;
}
void set_component(Vector3& v, int axis, const DxfCodePair& p) {
    if (auto d = p.as_double()) (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = *d;
}

VPort vport_defaults() {
    VPort v = VPort::make("*Active");
    // Slot 1 matches the 2 bit of code 60. A readable code 60 rewrites all four slots, so this
    // default holds only without one.
    v.grid_flags[1] = true;  // adaptive grid
    v.grid_major = 5;
    v.ambient_color = Color::index(250);
    v.ucs_per_viewport = true;
    v.fast_zoom = true;
    v.ucs_icon[0] = v.ucs_icon[1] = true;
    v.default_lighting_on = true;
    v.default_lighting_type = 1;
    return v;
}

// Writes straight into the viewport as each component arrives, with no gathering step, and returns
// false for codes that the later takers should still see.
bool apply_vport_point(VPort& v, const DxfCodePair& p) {
    const std::int32_t c = p.code;
    if (c >= 10 && c <= 37) {
        // The last digit names the point and the tens the axis: code 26 gives point 6 and axis 1,
        // the y of view_direction; code 15 gives point 5 and axis 0, the x of grid_spacing.
        const int point = c % 10;
        const int axis = c / 10 - 1;
        Vector2* flat[] = {&v.lower_left, &v.upper_right, &v.view_center, &v.snap_base_point, &v.snap_spacing,
                           &v.grid_spacing};
        // The axis test keeps codes 30 to 35 away from the 2D points, which have no z; those
        // codes, and any ending in 8 or 9, are reported as not taken.
        if (point <= 5 && axis <= 1) set_component(*flat[point], axis, p);
        else if (point == 6) set_component(v.view_direction, axis, p);
        else if (point == 7) set_component(v.view_target, axis, p);
        else return false;
        return true;
    }
    if (c >= 110 && c <= 132 && c % 10 <= 2) {
        Vector3* ucs[] = {&v.ucs_origin, &v.ucs_x_axis, &v.ucs_y_axis};
        // Code 121 gives index 1 and axis 12 - 11 = 1, the y of ucs_x_axis.
        set_component(*ucs[c % 10], c / 10 - 11, p);
        return true;
    }
    return false;
}

void apply_vport(VPort& v, DxfCodePair& p) {
    // The takers run in this order and the first to claim the pair ends the call, so a case below
    // works only for a code that none of them takes.
    if (apply_vport_point(v, p) || apply_shared_view_field(v, p) || take_name_handle_and_xref_flags(v, p)) return;
    switch (p.code) {
    case 40: set_if(v.view_height, p.as_double()); break;
    case 41: set_if(v.aspect_ratio, p.as_double()); break;
    case 42: set_if(v.lens_length, p.as_double()); break;
    case 43: set_if(v.front_clip, p.as_double()); break;
    case 44: set_if(v.back_clip, p.as_double()); break;
    case 50: set_if(v.snap_angle, angle(p)); break;
    case 51: set_if(v.twist_angle, angle(p)); break;
    case 60:
        if (auto f = flag_byte(p)) set_bits(v.grid_flags, 4, *f);
        break;
    case 61: set_if(v.grid_major, p.as_i16()); break;
    case 65: set_if(v.ucs_per_viewport, switch_value(p)); break;
    case 71:
        // Five slots in bit order: 17 sets slots 0 and 4. This differs from the VIEW record, where
        // the 16 bit lands in slot 3.
        if (auto f = flag_byte(p)) set_bits(v.view_mode, 5, *f);
        break;
    case 72: set_if(v.circle_zoom_percent, p.as_i16()); break;
    case 73: set_if(v.fast_zoom, switch_value(p)); break;
    case 74:
        if (auto f = flag_byte(p)) set_bits(v.ucs_icon, 2, *f);
        break;
    case 75: set_if(v.snap_on, switch_value(p)); break;
    case 76: set_if(v.grid_on, switch_value(p)); break;
    case 77: set_if(v.snap_style, switch_value(p)); break;
    case 78: set_if(v.snap_isopair, p.as_i16()); break;
    default: break;
    }
}

DxfResult<void> read_vport(SectionReader& section, CadDocument& doc) {
    VPort v = vport_defaults();
    RecordLinks links;
    auto read = read_record_pairs(section.stream, links, [&](DxfCodePair& p) -> DxfResult<void> {
        apply_vport(v, p);
        return {};
    });
    if (!read) return read;
    // Viewports are added even when the name is already there, because a tiled screen is stored as
    // several records all named "*Active"; replacing by name would leave only the last.
    return store_record(section, doc, doc.vports, std::move(v), std::move(links),
                        [](auto& table, VPort record) { return table.add_allow_duplicate(std::move(record)); });
}

// ---- LTYPE ----

using Embedded = LineTypeElement::Embedded;

// The number is reset only when the element was not yet a shape, so a repeated call keeps a number
// read earlier. The text is cleared in either case.
void make_shape(LineTypeElement& e) {
    if (e.embedded != Embedded::Shape) {
        e.embedded = Embedded::Shape;
        e.shape_number = 0;
    }
    e.text.clear();
}

// The shape number goes back to 0 so that a text element carries none left from an earlier shape.
void make_text(LineTypeElement& e, std::string text) {
    e.embedded = Embedded::Text;
    e.shape_number = 0;
    e.text = std::move(text);
}

// 46 and 50 are read again from the text as it stands.
std::optional<double> untrimmed_real(std::string_view text) {
    // A value with white space around it counts as unreadable here, and the caller then falls back
    // to its own default.
    if (trim_white_space(text).size() != text.size()) return std::nullopt;
    return parse_decimal_double(text);
}

// One pair of the dash list; every rule works on the last element.
void apply_dash(std::vector<LineTypeElement>& elements, const DxfCodePair& p) {
    if (p.code == 49) {
        // Only a readable 49 starts a new element; the pairs after it describe that element until
        // the next one.
        if (auto v = p.as_double()) {
            elements.emplace_back();
            elements.back().length = *v;
        }
        return;
    }
    // Pairs that come before the first dash have nothing to describe and are dropped; back() on an
    // empty vector would be undefined.
    if (elements.empty()) return;
    LineTypeElement& e = elements.back();
    if (p.code == 74) {
        const auto value = p.as_i16();
        // A zero type leaves the element as it is. If it was plain, the shape, text, style,
        // offset, scale and rotation pairs that follow are ignored too.
        if (!value || *value == 0) return;
        const auto type = flag_byte(p);
        // Any nonzero type first turns a plain element into a shape, and the bits then refine it.
        // Type 2 goes from plain to shape to empty text; type 4 stays a shape; type 1 also stays a
        // shape, with absolute rotation.
        if (e.embedded == Embedded::None) make_shape(e);
        // The upper four bits are kept as they come: type 18 stores 16 here, and its 2 bit makes
        // the element a text.
        e.further_type_bits = *type & 0xF0;
        e.rotation_absolute = (*type & 1) != 0;
        e.upright = (*type & 8) != 0;
        // The 4 bit wins when 2 is set as well, so type 6 is a shape. An element that is already
        // text keeps its text on a further type 2, since the other branch asks for a shape.
        if ((*type & 4) != 0) make_shape(e);
        else if ((*type & 2) != 0 && e.embedded == Embedded::Shape) make_text(e, {});
        return;
    }
    // From here on the element must already be a shape or a text, so a code 74 has to come before
    // these pairs.
    if (e.embedded == Embedded::None) return;
    switch (p.code) {
    case 75:
        // Turns a text element back into a shape and drops its text; a number that doesn't parse
        // becomes 0.
        make_shape(e);
        e.shape_number = p.as_i16().value_or(0);
        break;
    case 9:
        make_text(e, p.value);
        break;
    case 340:
        if (auto h = record_handle(p)) e.style_handle = *h;
        break;
    case 44: set_if(e.offset_x, p.as_double()); break;
    case 45: set_if(e.offset_y, p.as_double()); break;
    // A value that can't be read resets the scale to 1.0 rather than keeping an earlier one; the
    // rotation below likewise falls back to 0. Rotation is stored in radians, so 90 becomes about
    // 1.571.
    case 46: e.scale = untrimmed_real(p.value).value_or(1.0); break;
    case 50: e.rotation = untrimmed_real(p.value).value_or(0.0) * kDegToRad; break;
    default: break;
    }
}

DxfResult<void> read_linetype(SectionReader& section, CadDocument& doc) {
    LineType t = LineType::make("Continuous");
    RecordLinks links;
    auto read = read_record_pairs(section.stream, links, [&](DxfCodePair& p) -> DxfResult<void> {
        if (take_name_and_handle(t, p)) return {};
        switch (p.code) {
        case 3: t.description = std::move(p.value); break;
        case 40: set_if(t.pattern_length, p.as_double()); break;
        case 70:
            if (auto f = flag_byte(p)) set_xref_flags(t, *f);
            break;
        // A count of 500 reserves room for 64 more elements; a zero, negative or unreadable count
        // reserves nothing.
        case 73:
            // The stated count only sizes the list ahead, and only a little.
            if (auto n = p.as_i16(); n && *n > 0)
                t.elements.reserve(t.elements.size() + std::min<std::size_t>(static_cast<std::size_t>(*n),
                                                                             kMaxReservedElements));
            break;
        // Everything not claimed above belongs to the dash list, where order matters, so pairs
        // must be passed on in file order.
        default: apply_dash(t.elements, p); break;
        }
        return {};
    });
    if (!read) return read;
    return store_record(section, doc, doc.line_types, std::move(t), std::move(links), add_or_replace);
}

// ---- STYLE ----

void apply_style_xdata(TextStyle& s, const ExtendedData& data) {
    // Without this record the style keeps the annotative value it already had.
    if (const ExtendedDataRecord* r = data.get_record("AcadAnnotative")) s.annotative = is_annotative(*r);
    if (const ExtendedDataRecord* r = data.get_record("ACAD")) {
        // Only the first string and the first 32-bit integer count, in either order: the values
        // "Sans", 34, "Other", 7 give the family "Sans" and the flags 34.
        bool font = false, flags = false;
        for (const XDataValue& v : r->values) {
            if (!font && v.kind() == XDataValue::Kind::String) {
                s.font_family = *v.as_text();
                font = true;
            } else if (!flags && v.kind() == XDataValue::Kind::Integer32) {
                s.font_flags = *v.as_integer();
                flags = true;
            }
        }
    }
}

DxfResult<void> read_textstyle(SectionReader& section, CadDocument& doc) {
    DxfStreamReader& stream = section.stream;
    TextStyle s = TextStyle::make("Standard");
    // These values stand for a record without code 3 or without "ACAD" extended data;
    // apply_style_xdata may replace the flags.
    s.font_file = "txt";
    s.font_flags = 34;
    RecordLinks links;
    // Unlike the other record readers here, this one passes a second callback, through which the
    // extended data reaches apply_style_xdata.
    auto read = read_record_pairs(stream, links, [&](DxfCodePair& p) -> DxfResult<void> {
        if (take_name_and_handle(s, p)) return {};
        switch (p.code) {
        case 3: s.font_file = std::move(p.value); break;
        case 4: s.big_font_file = std::move(p.value); break;
        case 40: set_if(s.fixed_height, p.as_double()); break;
        case 41: set_if(s.width_factor, p.as_double()); break;
        case 42: set_if(s.last_height, p.as_double()); break;
        case 50: set_if(s.oblique_angle, angle(p)); break;
        case 70:
            // Bit 1 marks a shape file and bit 4 vertical text, so 5 sets both; the whole byte
            // goes on to set_xref_flags as well.
            if (auto f = flag_byte(p)) {
                s.is_shape_file = (*f & 1) != 0;
                s.is_vertical = (*f & 4) != 0;
                set_xref_flags(s, *f);
            }
            break;
        case 71:
            // Bits 2 and 4 are used, so 6 sets both and 1 sets neither.
            if (auto f = flag_byte(p)) {
                s.backwards = (*f & 2) != 0;
                s.upside_down = (*f & 4) != 0;
            }
            break;
        default: break;
        }
        return {};
    }, [&](const ExtendedData& data) { apply_style_xdata(s, data); });
    if (!read) return read;
    // A style without a name (a shape file) is never replaced.
    return store_record(section, doc, doc.text_styles, std::move(s), std::move(links),
                        [](auto& table, TextStyle record) {
                            // Nameless records all share the same empty key, so replacing by name
                            // would let each one push out the last. The name is tested before the
                            // record is moved from.
                            return record.name.empty() ? table.add_allow_duplicate(std::move(record))
                                                       : table.add_or_replace(std::move(record));
                        });
}

}  // namespace

PLOTWERK_TABLE_READER(read_appid_table, tables::read_appid_outside_table, app_ids, "APPID", read_appid)

DxfResult<void> read_vport_table(SectionReader& section, CadDocument& doc) {
    // Only the file's viewports remain: the file's first VPORT table starts
    // from none (the new drawing's "*Active" goes); one given again adds its
    // records, as every table does.
    PlacedInTable& placed = section.placed_in[&doc.vports];
    if (!placed.given) {
        // The table's own handle must be saved first, because assigning a fresh table discards it
        // along with the records.
        const Handle handle = doc.vports.handle();
        doc.vports = Table<VPort>{};
        doc.vports.set_handle(handle);
        // The records held earlier are gone, so the count of them has to go back to zero too.
        placed.held_before = 0;
    }
    return read_records_table(section, doc, &CadDocument::vports, &HeaderVariables::vports_control, "VPORT",
                              read_vport);
}

DxfResult<void> tables::read_vport_outside_table(SectionReader& section, CadDocument& doc) {
    // This path doesn't empty doc.vports itself; the clearing step belongs to read_vport_table,
    // and both share read_vport for the record.
    return read_table_record(section, &doc.vports, [&] { return read_vport(section, doc); });
}

PLOTWERK_TABLE_READER(read_linetype_table, tables::read_linetype_outside_table, line_types, "LTYPE", read_linetype)
PLOTWERK_TABLE_READER(read_textstyle_table, tables::read_textstyle_outside_table, text_styles, "STYLE",
                      read_textstyle)

}  // namespace plotwerk::io::dxf::reader
