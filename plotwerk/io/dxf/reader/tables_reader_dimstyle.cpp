// The DIMSTYLE, UCS and VIEW tables.

#include "plotwerk/io/dxf/dimstyle_fields.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"

namespace plotwerk::io::dxf::reader::tables {

namespace {

// ---- DIMSTYLE ----

DimStyle dimstyle_defaults() {
    // A dimension variable that the record leaves out keeps the value set here, so these lines
    // decide how a sparse DIMSTYLE record comes out.
    DimStyle d = DimStyle::make("Standard");
    d.dimdli = 0.38;
    d.dimgap = 0.09;
    d.dimexe = 0.18;
    d.dimexo = 0.0625;
    d.dimtad = 0;
    d.dimtih = true;
    d.dimtoh = true;
    d.dimdec = 4;
    d.dimzin = 0;
    d.dimaltd = 2;
    d.dimalttd = 2;
    d.dimtdec = 4;
    d.dimtolj = 1;
    d.dimtzin = 0;
    d.dimsah = false;
    return d;
}

// A dimension variable of the record.
void apply_dimstyle_field(DimStyle& d, const dimstyle_fields::Field& f, DxfCodePair& p) {
    using K = dimstyle_fields::Kind;
    using dimstyle_fields::value;
    // The kind picks both the way the pair is parsed and the type through which the member is
    // reached: Short and Long both end in an int16_t, Real and Angle in a double.
    switch (f.kind) {
    case K::Text: value<std::string>(d, f.member) = std::move(p.value); return;
    case K::Real: return set_if(value<double>(d, f.member), p.as_double());
    case K::Angle: return set_if(value<double>(d, f.member), angle(p));
    case K::Short: return set_if(value<std::int16_t>(d, f.member), p.as_i16());
    case K::Switch:
    case K::OnFlag: return set_if(value<bool>(d, f.member), switch_value(p));
    // Read as 32 bits and cut to the low 16, so a number above the int16_t range is kept as its
    // bit pattern instead of failing to parse: 40000 is stored as -25536 and 65535 as -1.
    case K::Long:
        if (auto v = p.as_i32())
            value<std::int16_t>(d, f.member) = static_cast<std::int16_t>(static_cast<std::uint32_t>(*v) & 0xFFFFu);
        return;
    case K::Color:
        if (auto n = p.as_i16()) value<Color>(d, f.member) = Color::from_index(*n);
        return;
    case K::Handle:
        if (auto h = record_handle(p)) value<std::optional<Handle>>(d, f.member) = *h;
        return;
    }
}

// One pair of the record's value range (codes 2 to 372).
void apply_dimstyle(DimStyle& d, DxfCodePair& p, bool& flags_read) {
    // The field table is asked first; the switch below sees only codes the table doesn't list.
    if (const dimstyle_fields::Field* f = dimstyle_fields::find(p.code)) return apply_dimstyle_field(d, *f, p);
    switch (p.code) {
    case 2: d.name = std::move(p.value); return;
    case 70:
        // The first 70 holds the record's flags, a later one the fill colour.
        if (auto v = p.as_i16()) {
            // With the pairs 70=64 and then 70=5, 64 goes to the xref flags and 5 becomes the
            // colour index of dimtfillclr. A 70 that doesn't parse leaves flags_read alone, so the
            // next readable one still counts as the first.
            if (!flags_read) {
                set_xref_flags(d, static_cast<std::uint8_t>(static_cast<std::uint16_t>(*v) & 0xFFu));
                flags_read = true;
            } else {
                d.dimtfillclr = Color::from_index(*v);
            }
        }
        return;
    case 105: set_if(d.handle, record_handle(p)); return;
    default: return;
    }
}

DxfResult<void> read_dimstyle(SectionReader& section, CadDocument& doc) {
    DxfStreamReader& stream = section.stream;
    DimStyle d = dimstyle_defaults();
    // Declared outside the lambda because it has to last from pair to pair; it tells the first
    // code 70 from later ones.
    bool flags_read = false;
    // Code 5 names an arrow block here; only 105 gives the record's handle,
    // so the extended data is kept under that one.
    RecordLinks links;
    auto read = read_record_pairs(stream, links, [&](DxfCodePair& p) -> DxfResult<void> {
        if (p.code >= 2 && p.code <= 372) {
            apply_dimstyle(d, p, flags_read);
        } else if (p.code == 1001 && p.value == "AcadAnnotative") {
            // The pair is moved into the call together with the stream, so p must not be used
            // after this line. A failure here ends the record with that error.
            auto annotative = read_annotative_xdata(stream, std::move(p));
            if (!annotative) return std::unexpected(std::move(annotative.error()));
            d.annotative = *annotative;
        }
        return {};
    });
    if (!read) return read;
    // Resolved only after the whole record is read, since the handle may stand anywhere in it. A
    // handle with no match in doc.text_styles leaves text_style_name as it was.
    if (d.dimtxsty_handle)
        if (const TextStyle* s = doc.text_styles.with_handle(*d.dimtxsty_handle)) d.text_style_name = s->name;
    return store_record(section, doc, doc.dim_styles, std::move(d), std::move(links), add_or_replace);
}

// ---- UCS and VIEW ----

// The three points of codes base+0..2 (x), +10..12 (y), +20..22 (z).
struct ThreePoints {
    explicit ThreePoints(std::int32_t base_code) : base(base_code) {}
    std::int32_t base;
    PointSlots points[3];

    // The last digit of the offset picks the point and the tens pick the axis: with base 10, code
    // 31 gives d = 21, so points[1] gets its z. True means that the code belongs to this set.
    bool take(const DxfCodePair& p) {
        const std::int32_t d = p.code - base;
        // The test for d < 0 is needed because a negative remainder, such as -1 % 10 = -1, would
        // pass the last test and index before the array. Code 13 with base 10 gives 3 and is
        // refused.
        if (d < 0 || d > 22 || d % 10 > 2) return false;
        points[d % 10].take(d / 10, p);
        return true;
    }
};

DxfResult<void> read_ucs(SectionReader& section, CadDocument& doc) {
    Ucs u = Ucs::make("World");
    ThreePoints axes{10};
    RecordLinks links;
    auto read = read_record_pairs(section.stream, links, [&](DxfCodePair& p) -> DxfResult<void> {
        // A pair goes to the first taker that claims it; the switch sees what is left.
        if (axes.take(p) || take_name_handle_and_xref_flags(u, p)) return {};
        switch (p.code) {
        case 71: set_if(u.ortho_type, p.as_i16()); break;
        case 79: set_if(u.value79, p.as_i16()); break;
        case 146: set_if(u.elevation, p.as_double()); break;
        case 345: set_if(u.named_ucs_handle, record_handle(p)); break;
        case 346: set_if(u.base_ucs_handle, record_handle(p)); break;
        default: break;
        }
        return {};
    });
    if (!read) return read;
    // Points are gathered during the loop and written only here, after the record has been read
    // without error. The index is the last digit of the code: 10 is the origin, 11 the x axis, 12
    // the y axis.
    axes.points[0].apply(u.origin);
    axes.points[1].apply(u.x_axis);
    axes.points[2].apply(u.y_axis);
    return store_record(section, doc, doc.ucss, std::move(u), std::move(links), add_or_replace);
}

View view_defaults() {
    View v = View::make("*Active");
    v.height = 1.0;
    v.width = 1.0;
    v.lens_length = 50.0;
    v.ambient_color = Color::index(250);
    v.default_lighting_on = true;
    v.default_lighting_type = 1;
    return v;
}

void apply_view(View& v, DxfCodePair& p) {
    if (apply_shared_view_field(v, p) || take_name_and_handle(v, p)) return;
    switch (p.code) {
    case 40: set_if(v.height, p.as_double()); break;
    case 41: set_if(v.width, p.as_double()); break;
    case 42: set_if(v.lens_length, p.as_double()); break;
    case 43: set_if(v.front_clip, p.as_double()); break;
    case 44: set_if(v.back_clip, p.as_double()); break;
    case 50: set_if(v.twist_angle, angle(p)); break;
    case 70:
        // One byte serves twice: its lowest bit is the paper space switch, and the whole byte also
        // goes to set_xref_flags.
        if (auto f = flag_byte(p)) {
            v.in_paper_space = (*f & 1) != 0;
            set_xref_flags(v, *f);
        }
        break;
    case 71:
        if (auto f = flag_byte(p)) {
            // Slot 3 holds the 16 bit, not the 8 bit: 17 sets slots 0 and 3, while 8 sets none.
            v.view_mode[0] = (*f & 1) != 0;
            v.view_mode[1] = (*f & 2) != 0;
            v.view_mode[2] = (*f & 4) != 0;
            v.view_mode[3] = (*f & 16) != 0;
        }
        break;
    case 72: set_if(v.ucs_associated, switch_value(p)); break;
    case 73: set_if(v.camera_plottable, switch_value(p)); break;
    case 334: set_if(v.live_section_handle, record_handle(p)); break;
    default: break;
    }
}

DxfResult<void> read_view(SectionReader& section, CadDocument& doc) {
    View v = view_defaults();
    // The two sets claim codes 10 to 32 and 110 to 132 (last digit 0 to 2), which keeps them apart
    // from each other and from the codes in apply_view's switch.
    ThreePoints placement{10}, ucs{110};
    RecordLinks links;
    auto read = read_record_pairs(section.stream, links, [&](DxfCodePair& p) -> DxfResult<void> {
        if (!placement.take(p) && !ucs.take(p)) apply_view(v, p);
        return {};
    });
    if (!read) return read;
    // The view's centre is flat, so it passes through a 3D temporary that starts from the present
    // centre; the z is dropped on the way back.
    Vector3 center{v.center.x, v.center.y, 0.0};
    placement.points[0].apply(center);
    v.center = Vector2{center.x, center.y};
    placement.points[1].apply(v.direction);
    placement.points[2].apply(v.target);
    ucs.points[0].apply(v.ucs_origin);
    ucs.points[1].apply(v.ucs_x_axis);
    ucs.points[2].apply(v.ucs_y_axis);
    return store_record(section, doc, doc.views, std::move(v), std::move(links), add_or_replace);
}

}  // namespace

PLOTWERK_TABLE_READER(read_dimstyle_table, read_dimstyle_outside_table, dim_styles, "DIMSTYLE", read_dimstyle)
PLOTWERK_TABLE_READER(read_ucs_table, read_ucs_outside_table, ucss, "UCS", read_ucs)
PLOTWERK_TABLE_READER(read_view_table, read_view_outside_table, views, "VIEW", read_view)

}  // namespace plotwerk::io::dxf::reader::tables
