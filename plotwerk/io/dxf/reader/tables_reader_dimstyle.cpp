// The DIMSTYLE, UCS and VIEW tables.

#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"

namespace plotwerk::io::dxf::reader::tables {

namespace {

// ---- DIMSTYLE ----

template <typename T>
struct Field {
    std::int32_t code;
    T DimStyle::*field;
};

constexpr Field<double> kReals[] = {
    {40, &DimStyle::dimscale}, {41, &DimStyle::dimasz},   {42, &DimStyle::dimexo},    {43, &DimStyle::dimdli},
    {44, &DimStyle::dimexe},   {45, &DimStyle::dimrnd},   {46, &DimStyle::dimdle},    {47, &DimStyle::dimtp},
    {48, &DimStyle::dimtm},    {49, &DimStyle::dimfxl},   {140, &DimStyle::dimtxt},   {141, &DimStyle::dimcen},
    {142, &DimStyle::dimtsz},  {143, &DimStyle::dimaltf}, {144, &DimStyle::dimlfac},  {145, &DimStyle::dimtvp},
    {146, &DimStyle::dimtfac}, {147, &DimStyle::dimgap},  {148, &DimStyle::dimaltrnd},
};

constexpr Field<std::int16_t> kShorts[] = {
    {69, &DimStyle::dimtfill},   {77, &DimStyle::dimtad},    {78, &DimStyle::dimzin},   {79, &DimStyle::dimazin},
    {171, &DimStyle::dimaltd},   {179, &DimStyle::dimadec},  {270, &DimStyle::dimunit}, {271, &DimStyle::dimdec},
    {272, &DimStyle::dimtdec},   {273, &DimStyle::dimaltu},  {274, &DimStyle::dimalttd}, {275, &DimStyle::dimaunit},
    {276, &DimStyle::dimfrac},   {277, &DimStyle::dimlunit}, {278, &DimStyle::dimdsep}, {279, &DimStyle::dimtmove},
    {280, &DimStyle::dimjust},   {283, &DimStyle::dimtolj},  {284, &DimStyle::dimtzin}, {285, &DimStyle::dimaltz},
    {286, &DimStyle::dimalttz},  {287, &DimStyle::dimfit},   {289, &DimStyle::dimatfit}, {371, &DimStyle::dimlwd},
    {372, &DimStyle::dimlwe},
};

constexpr Field<bool> kSwitches[] = {
    {71, &DimStyle::dimtol},   {72, &DimStyle::dimlim},   {73, &DimStyle::dimtih},   {74, &DimStyle::dimtoh},
    {75, &DimStyle::dimse1},   {76, &DimStyle::dimse2},   {170, &DimStyle::dimalt},  {172, &DimStyle::dimtofl},
    {173, &DimStyle::dimsah},  {174, &DimStyle::dimtix},  {175, &DimStyle::dimsoxd}, {281, &DimStyle::dimsd1},
    {282, &DimStyle::dimsd2},  {288, &DimStyle::dimupt},  {290, &DimStyle::dimfxlon},
    {294, &DimStyle::dimtxtdirection}, {295, &DimStyle::dimtxtdirection},
};

// Colour numbers, kept as the colour they name.
constexpr Field<Color> kColors[] = {{176, &DimStyle::dimclrd}, {177, &DimStyle::dimclre}, {178, &DimStyle::dimclrt}};

constexpr Field<std::optional<Handle>> kHandles[] = {
    {340, &DimStyle::dimtxsty_handle}, {341, &DimStyle::dimldrblk_handle}, {342, &DimStyle::dimblk_handle},
    {343, &DimStyle::dimblk1_handle},  {344, &DimStyle::dimblk2_handle},   {345, &DimStyle::dimltype_handle},
    {346, &DimStyle::dimltex1_handle}, {347, &DimStyle::dimltex2_handle},
};

constexpr Field<std::string> kTexts[] = {{3, &DimStyle::dimpost}, {4, &DimStyle::dimapost}, {5, &DimStyle::dimblk},
                                         {6, &DimStyle::dimblk1}, {7, &DimStyle::dimblk2}};

template <typename T, std::size_t N>
const Field<T>* find_field(const Field<T> (&fields)[N], std::int32_t code) {
    for (const Field<T>& f : fields)
        if (f.code == code) return &f;
    return nullptr;
}

DimStyle dimstyle_defaults() {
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

// One pair of the record's value range (codes 2 to 372).
void apply_dimstyle(DimStyle& d, DxfCodePair& p, bool& flags_read) {
    if (const auto* f = find_field(kReals, p.code)) return set_if(d.*(f->field), p.as_double());
    if (const auto* f = find_field(kShorts, p.code)) return set_if(d.*(f->field), p.as_i16());
    if (const auto* f = find_field(kSwitches, p.code)) return set_if(d.*(f->field), switch_value(p));
    if (const auto* f = find_field(kHandles, p.code)) {
        if (auto h = record_handle(p)) d.*(f->field) = *h;
        return;
    }
    if (const auto* f = find_field(kColors, p.code)) {
        if (auto n = p.as_i16()) d.*(f->field) = Color::from_index(*n);
        return;
    }
    if (const auto* f = find_field(kTexts, p.code)) {
        d.*(f->field) = std::move(p.value);
        return;
    }
    switch (p.code) {
    case 2: d.name = std::move(p.value); return;
    case 50: set_if(d.dimjogang, angle(p)); return;
    case 70:
        // The first 70 holds the record's flags, a later one the fill colour.
        if (auto v = p.as_i16()) {
            if (!flags_read) {
                const auto f = static_cast<std::uint8_t>(static_cast<std::uint16_t>(*v) & 0xFFu);
                d.flag16 = (f & 16) != 0;
                d.flag32 = (f & 32) != 0;
                d.flag64 = (f & 64) != 0;
                flags_read = true;
            } else {
                d.dimtfillclr = Color::from_index(*v);
            }
        }
        return;
    case 90:
        if (auto v = p.as_i32()) d.dimarcsym = static_cast<std::int16_t>(static_cast<std::uint32_t>(*v) & 0xFFFFu);
        return;
    case 105: set_if(d.handle, record_handle(p)); return;
    default: return;
    }
}

DxfResult<void> read_dimstyle(SectionReader& section, CadDocument& doc) {
    DxfStreamReader& stream = section.stream;
    DimStyle d = dimstyle_defaults();
    bool flags_read = false;
    // Code 5 names an arrow block here; only 105 gives the record's handle,
    // so the extended data is kept under that one.
    std::optional<std::string> handle_text;
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (p.code == 105 && !handle_text) handle_text = std::string(trim_white_space(p.value));
        if (p.code >= 2 && p.code <= 372) {
            apply_dimstyle(d, p, flags_read);
        } else if (p.code == 1001 && p.value == "AcadAnnotative") {
            auto annotative = read_annotative_xdata(stream, std::move(p));
            if (!annotative) return std::unexpected(std::move(annotative.error()));
            d.annotative = *annotative;
        }
        return {};
    });
    if (!read) return read;
    if (d.dimtxsty_handle && !d.dimtxsty_handle->is_null()) {
        for (const TextStyle& s : doc.text_styles)
            if (s.handle == *d.dimtxsty_handle) {
                d.text_style_name = s.name;
                break;
            }
    }
    doc.dim_styles.add_or_replace(std::move(d));
    add_saturating(section.records_read, 1);
    RecordedXData recorded = stream.take_recorded_xdata();
    stream.record_xdata(false);
    recorded.handle_text = std::move(handle_text);
    return store_recorded_xdata(stream, doc, std::move(recorded));
}

// ---- UCS and VIEW ----

// The three points of codes base+0..2 (x), +10..12 (y), +20..22 (z).
struct ThreePoints {
    explicit ThreePoints(std::int32_t base_code) : base(base_code) {}
    std::int32_t base;
    PointSlots points[3];

    bool take(const DxfCodePair& p) {
        const std::int32_t d = p.code - base;
        if (d < 0 || d > 22 || d % 10 > 2) return false;
        points[d % 10].take(d / 10, p);
        return true;
    }
};

DxfResult<void> read_ucs(SectionReader& section, CadDocument& doc) {
    Ucs u = Ucs::make("World");
    ThreePoints axes{10};
    auto read = read_record_pairs(section.stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (axes.take(p)) return {};
        switch (p.code) {
        case 2: u.name = std::move(p.value); break;
        case 5: set_if(u.handle, record_handle(p)); break;
        case 70:
            if (auto f = flag_byte(p)) {
                u.xref_dependent = (*f & 16) != 0;
                u.xref_resolved = (*f & 32) != 0;
                u.referenced = (*f & 64) != 0;
            }
            break;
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
    axes.points[0].apply(u.origin);
    axes.points[1].apply(u.x_axis);
    axes.points[2].apply(u.y_axis);
    doc.ucss.add_or_replace(std::move(u));
    return finish_record(section, doc);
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
    if (apply_shared_view_field(v, p)) return;
    switch (p.code) {
    case 2: v.name = std::move(p.value); break;
    case 5: set_if(v.handle, record_handle(p)); break;
    case 40: set_if(v.height, p.as_double()); break;
    case 41: set_if(v.width, p.as_double()); break;
    case 42: set_if(v.lens_length, p.as_double()); break;
    case 43: set_if(v.front_clip, p.as_double()); break;
    case 44: set_if(v.back_clip, p.as_double()); break;
    case 50: set_if(v.twist_angle, angle(p)); break;
    case 70:
        if (auto f = flag_byte(p)) {
            v.in_paper_space = (*f & 1) != 0;
            v.xref_dependent = (*f & 16) != 0;
            v.xref_resolved = (*f & 32) != 0;
            v.referenced = (*f & 64) != 0;
        }
        break;
    case 71:
        if (auto f = flag_byte(p)) {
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
    ThreePoints placement{10}, ucs{110};
    auto read = read_record_pairs(section.stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (!placement.take(p) && !ucs.take(p)) apply_view(v, p);
        return {};
    });
    if (!read) return read;
    Vector3 center{v.center.x, v.center.y, 0.0};
    placement.points[0].apply(center);
    v.center = Vector2{center.x, center.y};
    placement.points[1].apply(v.direction);
    placement.points[2].apply(v.target);
    ucs.points[0].apply(v.ucs_origin);
    ucs.points[1].apply(v.ucs_x_axis);
    ucs.points[2].apply(v.ucs_y_axis);
    doc.views.add_or_replace(std::move(v));
    return finish_record(section, doc);
}

}  // namespace

DxfResult<void> read_dimstyle_table(SectionReader& section, CadDocument& doc) {
    return read_table_loop(section, doc.dim_styles, doc.header.dim_styles_control, "DIMSTYLE",
                           [&] { return read_dimstyle(section, doc); }, no_other_pairs);
}

DxfResult<void> read_ucs_table(SectionReader& section, CadDocument& doc) {
    return read_table_loop(section, doc.ucss, doc.header.ucss_control, "UCS", [&] { return read_ucs(section, doc); },
                           no_other_pairs);
}

DxfResult<void> read_view_table(SectionReader& section, CadDocument& doc) {
    return read_table_loop(section, doc.views, doc.header.views_control, "VIEW",
                           [&] { return read_view(section, doc); }, no_other_pairs);
}

}  // namespace plotwerk::io::dxf::reader::tables
