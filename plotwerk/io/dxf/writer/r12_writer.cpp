// The R12 writer's driver, its name maps, the common entity groups and the
// eight symbol tables.

#include "plotwerk/reference_blocks.hpp"
#include "plotwerk/io/dxf/writer/r12_writer.hpp"

#include <algorithm>
#include <cmath>

#include "plotwerk/block_flags.hpp"
#include "plotwerk/io/dxf/writer/helpers.hpp"
#include "plotwerk/io/dxf/writer/r12_hatch.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer::r12 {

namespace {

using support::text::equals_ignore_ascii_case;
using support::text::to_ascii_upper;

// Writes a document as an R12 DXF file: header, tables, blocks, entities and the end mark, in that
// order. The name maps are filled before the first group is written, because header, tables,
// blocks and entities look up the same output names in them and references must match the records.
// Hatches are turned into anonymous blocks at the start of the blocks section and noted by handle,
// ahead of the blocks and entities that hold them. Plain group writes go unchecked; the writer's
// status is asked for at the end of a section.
constexpr std::size_t kMaxNameLength = 31;

bool starts_with_ignore_case(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && equals_ignore_ascii_case(name.substr(0, prefix.size()), prefix);
}

// The limits must themselves fit in 16 bits, since the narrowing relies on them.
std::int16_t clamp16(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return static_cast<std::int16_t>(std::clamp(v, lo, hi));
}

// NaN fails the comparison and takes the fallback too, as do zero and negative values.
double positive_or(double v, double fallback) { return v > 0 ? v : fallback; }

std::int16_t color16(const Color& c) { return static_cast<std::int16_t>(c.approximate_index()); }

// Of a record's external-reference flags only 64 (referenced): the names
// written here lose the "|" of a dependent record's name, so 16 and 32
// would tie the record to a reference by a name the file does not hold.
template <typename R>
std::int16_t referenced_flag(const R& r) {
    return r.referenced ? 64 : 0;
}

}  // namespace

// ---- names ----

std::string NameMap::sanitize(std::string_view name) {
    // Keeps ASCII letters, digits, "$", "-" and "_" and replaces the rest. A multi-byte UTF-8
    // character becomes a single underscore, its length read from the lead byte. The result is
    // pure ASCII, so cutting it can't split a character. Different names can end up equal here,
    // and add_prefixed tells them apart.
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        std::size_t len = 1;
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' ||
                          c == '-' || c == '_';
        out += keep ? static_cast<char>(c) : '_';
        i += len;
    }
    if (out.empty()) out = "_";
    if (out.size() > kMaxNameLength) out.resize(kMaxNameLength);
    return out;
}

// Adding a name again, in whatever case, returns the output it got the first time.
std::string NameMap::add(std::string_view name) { return add_prefixed(name, name, ""); }

// The asterisk is taken off before sanitizing, which would turn it into an underscore, and put
// back as the prefix: "*U7" stays "*U7".
std::string NameMap::add_anonymous(std::string_view name) {
    return add_prefixed(name, name.starts_with('*') ? name.substr(1) : name, "*");
}

// The key is the full source name in upper case, so "*U7" and "U7" remain separate entries.
// Outputs are handed out first come, first served: after "A B" has become "A_B", "A.B" becomes
// "A_B_1". Names that must keep their spelling therefore have to be added first.
std::string NameMap::add_prefixed(std::string_view name, std::string_view rest, std::string_view prefix) {
    std::string key = to_ascii_upper(name);
    if (auto it = mapped_.find(key); it != mapped_.end()) return it->second;
    const std::string base = sanitize(rest);
    std::string candidate = std::string(prefix) + base;
    for (std::uint32_t n = 1; used_.contains(to_ascii_upper(candidate)); ++n) {
        const std::string suffix = "_" + std::to_string(n);
        // Room for the suffix is taken from the end of the base, so a base of 31 characters keeps
        // 29 in front of "_1".
        const std::size_t keep = suffix.size() >= kMaxNameLength ? 0 : std::min(base.size(), kMaxNameLength - suffix.size());
        candidate = std::string(prefix) + base.substr(0, keep) + suffix;
    }
    used_.insert(to_ascii_upper(candidate));
    mapped_.emplace(std::move(key), candidate);
    return candidate;
}

// The result points into the map, and is null for a name that was not added.
const std::string* NameMap::get(std::string_view name) const {
    auto it = mapped_.find(to_ascii_upper(name));
    return it == mapped_.end() ? nullptr : &it->second;
}

// Looks at output names, not source names. Together with mark_used it lets a caller reserve a
// generated name that has no source name to map from.
bool NameMap::is_used(std::string_view output) const { return used_.contains(to_ascii_upper(output)); }
void NameMap::mark_used(std::string_view output) { used_.insert(to_ascii_upper(output)); }

bool is_model_space(std::string_view name) noexcept {
    return name.size() == 12 && equals_ignore_ascii_case(name, "*Model_Space");
}
// A prefix match, unlike the model space test, so that numbered paper spaces such as
// "*Paper_Space0" count as well.
bool is_paper_space(std::string_view name) noexcept { return starts_with_ignore_case(name, "*Paper_Space"); }
bool is_pseudo_linetype(std::string_view name) noexcept {
    return equals_ignore_ascii_case(name, "BYLAYER") || equals_ignore_ascii_case(name, "BYBLOCK");
}

// ---- common groups ----

std::string R12Writer::layer(std::string_view name) const {
    if (name.empty()) return "0";
    if (const std::string* s = layers.get(name)) return *s;
    return NameMap::sanitize(name);
}

std::string R12Writer::style(std::string_view name) const {
    if (const std::string* s = styles.get(name)) return *s;
    return "STANDARD";
}

// Defaults are expressed by leaving a group out: a line type by layer has no group 6 and a color
// by layer no group 62. A line type that is not in the map is left out as well, so the entity
// follows its layer rather than naming a missing record.
void R12Writer::common(const EntityCommon& c, bool in_paper_space) {
    w.write_string(8, layer(c.layer));
    const std::string_view lt = c.linetype;
    if (!lt.empty() && !equals_ignore_ascii_case(lt, "BYLAYER")) {
        if (equals_ignore_ascii_case(lt, "BYBLOCK")) w.write_string(6, "BYBLOCK");
        else if (const std::string* s = linetypes.get(lt)) w.write_string(6, *s);
    }
    switch (c.color.kind()) {
    case Color::Kind::ByLayer:
    case Color::Kind::ByEntity: break;
    // Zero is the index that means by block, so it has to be written out; a missing group would
    // mean by layer.
    case Color::Kind::ByBlock: w.write_i16(62, 0); break;
    default: w.write_i16(62, color16(c.color)); break;
    }
    if (in_paper_space) w.write_i16(67, 1);
}

// The group is left out for (0, 0, 1), the default extrusion direction.
void R12Writer::normal(Vector3 n) {
    if (std::fabs(n.x) > 1e-12 || std::fabs(n.y) > 1e-12 || std::fabs(n.z - 1) > 1e-12) w.write_point3d(210, n);
}

// Takes the layer by its document name and maps it here, so callers must not pass a name that is
// already mapped.
void R12Writer::seqend(std::string_view layer_name, bool in_paper_space) {
    w.write_string(0, "SEQEND");
    w.write_string(8, layer(layer_name));
    if (in_paper_space) w.write_i16(67, 1);
}

// Expects the output name, already mapped, and writes it twice as the format asks. The caller adds
// the contents and the closing ENDBLK.
void R12Writer::block_start(std::string_view name, std::int16_t flags, Vector3 base) {
    w.write_string(0, "BLOCK");
    w.write_string(8, "0");
    w.write_string(2, name);
    w.write_i16(70, flags);
    w.write_point3d(10, base);
    w.write_string(3, name);
}

// The count is capped to what the 16-bit group can hold. The caller writes the records and ENDTAB,
// and has to include any default record it adds in the count.
void R12Writer::table_start(std::string_view name, std::size_t records) {
    w.write_string(0, "TABLE");
    w.write_string(2, name);
    w.write_i16(70, static_cast<std::int16_t>(std::min<std::size_t>(records, 32767)));
}

// ---- tables ----

void R12Writer::write_vport_table() {
    table_start("VPORT", 1);
    w.write_string(0, "VPORT");
    w.write_string(2, "*ACTIVE");
    w.write_i16(70, 0);
    const VPort* active = nullptr;
    for (const VPort& v : document.vports)
        if (equals_ignore_ascii_case(v.name, "*ACTIVE")) {
            active = &v;
            break;
        }
    if (active) {
        const VPort& v = *active;
        w.write_point2d(10, v.lower_left.x, v.lower_left.y);
        w.write_point2d(11, v.upper_right.x, v.upper_right.y);
        write_view_points(w, v.view_center, v.snap_base_point, v.snap_spacing, v.grid_spacing, v.view_direction,
                          v.view_target);
        // Height, aspect ratio and lens length must be positive for a usable view, so other values
        // fall back to defaults.
        w.write_double(40, positive_or(v.view_height, 1.0));
        w.write_double(41, positive_or(v.aspect_ratio, 1.0));
        w.write_double(42, positive_or(v.lens_length, 50.0));
        w.write_double(43, v.front_clip);
        w.write_double(44, v.back_clip);
        w.write_double(50, degrees(v.snap_angle));
        w.write_double(51, degrees(v.twist_angle));
        w.write_i16(71, 0);
        w.write_i16(72, std::max<std::int16_t>(v.circle_zoom_percent, 1));
        w.write_i16(73, v.fast_zoom);
        w.write_i16(74, 3);
        w.write_i16(75, v.snap_on);
        w.write_i16(76, v.grid_on);
        w.write_i16(77, v.snap_style);
        w.write_i16(78, v.snap_isopair);
    } else {
        const Vector3 lo = document.header.extmin, hi = document.header.extmax;
        double cx = 0, cy = 0, height = 100.0;
        // Extents without area, inverted or NaN leave the default view. Otherwise the view is
        // centered with a tenth of extra height: (0, 0) to (200, 100) gives center (100, 50) and
        // height 110.
        if (hi.x > lo.x && hi.y > lo.y) {
            cx = (lo.x + hi.x) / 2;
            cy = (lo.y + hi.y) / 2;
            height = (hi.y - lo.y) * 1.1;
        }
        w.write_point2d(10, 0.0, 0.0);
        w.write_point2d(11, 1.0, 1.0);
        w.write_point2d(12, cx, cy);
        w.write_point3d(16, {0, 0, 1});
        w.write_double(40, height);
        w.write_double(41, 1.5);
        w.write_double(42, 50.0);
        w.write_i16(71, 0);
        w.write_i16(72, 100);
        w.write_i16(73, 1);
        w.write_i16(74, 3);
    }
    w.write_string(0, "ENDTAB");
}

// The by-layer and by-block names are ways of referring to a line type, not line types, so they
// get no record. CONTINUOUS is added when the document lacks it, because layers fall back to it.
void R12Writer::write_ltype_table() {
    std::vector<const LineType*> entries;
    for (const LineType& t : document.line_types)
        if (!is_pseudo_linetype(t.name)) entries.push_back(&t);
    const bool has_continuous =
        std::any_of(entries.begin(), entries.end(), [](const LineType* t) { return equals_ignore_ascii_case(t->name, "CONTINUOUS"); });
    table_start("LTYPE", entries.size() + (has_continuous ? 0 : 1));
    if (!has_continuous) {
        w.write_string(0, "LTYPE");
        w.write_string(2, "CONTINUOUS");
        w.write_i16(70, 0);
        w.write_string(3, "Solid line");
        w.write_i16(72, 65);
        w.write_i16(73, 0);
        w.write_double(40, 0.0);
    }
    for (const LineType* t : entries) {
        const std::string* name = linetypes.get(t->name);
        w.write_string(0, "LTYPE");
        w.write_string(2, name ? std::string_view(*name) : "CONTINUOUS");
        w.write_i16(70, referenced_flag(*t));
        w.write_string(3, t->description);
        w.write_i16(72, 65);
        // A record holds at most 12 dash elements. The count in group 73, the length and the
        // elements all use this cut value so that they agree.
        const std::size_t k = std::min<std::size_t>(t->elements.size(), 12);
        w.write_i16(73, static_cast<std::int16_t>(k));
        double length = t->pattern_length;
        // A missing length is rebuilt from the elements that are written, with gaps counted by
        // magnitude: 0.5, -0.25, 0, -0.25 gives 1.0.
        if (!(length > 0)) {
            length = 0;
            for (std::size_t i = 0; i < k; ++i) length += std::fabs(t->elements[i].length);
        }
        w.write_double(40, length);
        for (std::size_t i = 0; i < k; ++i) w.write_double(49, t->elements[i].length);
    }
    w.write_string(0, "ENDTAB");
}

// Layer 0 must exist, since empty layer names and the block groups refer to it, so it is added
// when missing.
void R12Writer::write_layer_table() {
    const bool has_zero =
        std::any_of(document.layers.begin(), document.layers.end(), [](const Layer& l) { return l.name == "0"; });
    table_start("LAYER", document.layers.size() + (has_zero ? 0 : 1));
    if (!has_zero) {
        w.write_string(0, "LAYER");
        w.write_string(2, "0");
        w.write_i16(70, 0);
        w.write_i16(62, 7);
        w.write_string(6, "CONTINUOUS");
    }
    for (const Layer& l : document.layers) {
        const std::string* name = layers.get(l.name);
        w.write_string(0, "LAYER");
        w.write_string(2, name ? std::string_view(*name) : "0");
        w.write_i16(70, static_cast<std::int16_t>((l.frozen ? 1 : 0) | (l.locked ? 4 : 0) | referenced_flag(l)));
        std::int16_t color = 7;
        // Index 0 is replaced by 7 because a layer has nothing to inherit a color from, and
        // because the sign carries the on or off state, which zero can't show.
        if (l.color.kind() == Color::Kind::Index) color = l.color.palette_index() == 0 ? 7 : l.color.palette_index();
        else if (l.color.kind() == Color::Kind::Rgb) color = color16(l.color);
        // A negative color marks a layer that is off: color 1 switched off is written as -1.
        w.write_i16(62, l.off ? static_cast<std::int16_t>(-color) : color);
        // A layer can't take its line type from a layer or block, so those names end up as
        // CONTINUOUS, as does a name that has no record.
        std::string_view lt = "CONTINUOUS";
        if (!l.line_type.empty() && !is_pseudo_linetype(l.line_type))
            if (const std::string* s = linetypes.get(l.line_type)) lt = *s;
        w.write_string(6, lt);
    }
    w.write_string(0, "ENDTAB");
}

// Styles without a name can't be referred to and get no record. STANDARD is added when missing
// because R12Writer::style falls back to it.
void R12Writer::write_style_table() {
    std::vector<const TextStyle*> entries;
    for (const TextStyle& s : document.text_styles)
        if (!s.name.empty()) entries.push_back(&s);
    const bool has_standard =
        std::any_of(entries.begin(), entries.end(), [](const TextStyle* s) { return equals_ignore_ascii_case(s->name, "STANDARD"); });
    table_start("STYLE", entries.size() + (has_standard ? 0 : 1));
    if (!has_standard) {
        w.write_string(0, "STYLE");
        w.write_string(2, "STANDARD");
        w.write_i16(70, 0);
        w.write_double(40, 0.0);
        w.write_double(41, 1.0);
        w.write_double(50, 0.0);
        w.write_i16(71, 0);
        w.write_double(42, 2.5);
        w.write_string(3, "txt");
        w.write_string(4, "");
    }
    for (const TextStyle* s : entries) {
        const std::string* name = styles.get(s->name);
        w.write_string(0, "STYLE");
        w.write_string(2, name ? std::string_view(*name) : "STANDARD");
        w.write_i16(70, static_cast<std::int16_t>((s->is_shape_file ? 1 : 0) | (s->is_vertical ? 4 : 0) |
                                                  referenced_flag(*s)));
        w.write_double(40, s->fixed_height);
        w.write_double(41, positive_or(s->width_factor, 1.0));
        w.write_double(50, degrees(s->oblique_angle));
        w.write_i16(71, static_cast<std::int16_t>((s->backwards ? 2 : 0) | (s->upside_down ? 4 : 0)));
        w.write_double(42, positive_or(s->last_height, 2.5));
        // The font file is preferred, then the family name, then "txt", so the group is not left
        // empty.
        w.write_string(3, !s->font_file.empty() ? std::string_view(s->font_file)
                          : !s->font_family.empty() ? std::string_view(s->font_family)
                                                    : "txt");
        w.write_string(4, s->big_font_file);
    }
    w.write_string(0, "ENDTAB");
}

// Holds the one application name ACAD; names registered in the document are not carried over.
void R12Writer::write_appid_table() {
    table_start("APPID", 1);
    w.write_string(0, "APPID");
    w.write_string(2, "ACAD");
    w.write_i16(70, 0);
    w.write_string(0, "ENDTAB");
}

// When the document has no STANDARD style, a bare record without values is written, so that the
// header and other references have something to name.
void R12Writer::write_dimstyle_table() {
    const bool has_standard = std::any_of(document.dim_styles.begin(), document.dim_styles.end(),
                                          [](const DimStyle& d) { return equals_ignore_ascii_case(d.name, "STANDARD"); });
    table_start("DIMSTYLE", document.dim_styles.size() + (has_standard ? 0 : 1));
    if (!has_standard) {
        w.write_string(0, "DIMSTYLE");
        w.write_string(2, "STANDARD");
        w.write_i16(70, 0);
    }
    for (const DimStyle& d : document.dim_styles) {
        const std::string* name = dimstyles.get(d.name);
        w.write_string(0, "DIMSTYLE");
        w.write_string(2, name ? std::string_view(*name) : "STANDARD");
        w.write_i16(70, 0);
        w.write_string(3, d.dimpost);
        w.write_string(4, d.dimapost);
        // Group codes sit beside their fields so that the pairing can be checked by eye. Scale
        // factors that must be positive get a default, while a linear factor is replaced just when
        // it is zero: a negative one has a meaning of its own and passes through.
        const std::pair<int, double> reals[] = {
            {40, positive_or(d.dimscale, 1.0)}, {41, d.dimasz}, {42, d.dimexo}, {43, d.dimdli}, {44, d.dimexe},
            {45, d.dimrnd}, {46, d.dimdle}, {47, d.dimtp}, {48, d.dimtm}, {140, d.dimtxt}, {141, d.dimcen},
            {142, d.dimtsz}, {143, d.dimaltf}, {144, d.dimlfac == 0 ? 1.0 : d.dimlfac}, {145, d.dimtvp},
            {146, positive_or(d.dimtfac, 1.0)}, {147, d.dimgap}};
        for (const auto& [code, v] : reals) w.write_double(code, v);
        const std::pair<int, std::int16_t> ints[] = {
            {71, d.dimtol}, {72, d.dimlim}, {73, d.dimtih}, {74, d.dimtoh}, {75, d.dimse1}, {76, d.dimse2},
            {77, d.dimtad}, {78, d.dimzin}, {170, d.dimalt}, {171, d.dimaltd}, {172, d.dimtofl}, {173, d.dimsah},
            {174, d.dimtix}, {175, d.dimsoxd}, {176, color16(d.dimclrd)}, {177, color16(d.dimclre)},
            {178, color16(d.dimclrt)}};
        for (const auto& [code, v] : ints) w.write_i16(code, v);
    }
    w.write_string(0, "ENDTAB");
}

// ---- the driver ----

namespace {

// Has to run before anything is written. The defaults go in first so that they get their exact
// spelling; a document's own "Continuous" then finds the same key and shares the output
// "CONTINUOUS". Model and paper space are left out of the block map because write_blocks handles
// them apart.
void fill_name_maps(R12Writer& r, const CadDocument& doc) {
    r.layers.add("0");
    for (const Layer& l : doc.layers) r.layers.add(l.name);
    r.linetypes.add("CONTINUOUS");
    for (const LineType& t : doc.line_types)
        if (!is_pseudo_linetype(t.name)) r.linetypes.add(t.name);
    r.styles.add("STANDARD");
    for (const TextStyle& s : doc.text_styles)
        if (!s.name.empty()) r.styles.add(s.name);
    for (const BlockRecord& b : doc.block_records) {
        if (is_model_space(b.name) || is_paper_space(b.name)) continue;
        if (b.name.starts_with('*')) r.blocks.add_anonymous(b.name);
        else r.blocks.add(b.name);
    }
    r.dimstyles.add("STANDARD");
    for (const DimStyle& d : doc.dim_styles) r.dimstyles.add(d.name);
}

// A length that reaches well past the drawing: the largest coordinate plus twice the diagonal, but
// at least 1000. Extents of (0, 0) to (300, 400) give 400 + 2 * 500 = 1400. Inverted or NaN
// extents give one million.
double infinite_length_of(const HeaderVariables& h) {
    const Vector3 lo = h.extmin, hi = h.extmax;
    if (!(hi.x >= lo.x && hi.y >= lo.y)) return 1000000.0;
    const double m = std::max({0.0, std::fabs(lo.x), std::fabs(lo.y), std::fabs(hi.x), std::fabs(hi.y)});
    const double d = (hi - lo).length();
    const double v = m + 2 * d;
    return std::isnan(v) ? 1000000.0 : std::max(1000.0, v);
}

void write_header(R12Writer& r) {
    StickyWriter& w = r.w;
    const HeaderVariables& h = r.document.header;
    // Writes the variable's name; the value follows after the comma operator, which guarantees
    // this order and keeps both under a single if.
    auto var = [&](std::string_view name) { w.write_string(9, name); };
    w.write_string(0, "SECTION");
    w.write_string(2, "HEADER");
    var("$ACADVER"), w.write_string(1, "AC1009");
    if (!h.dwgcodepage.empty()) var("$DWGCODEPAGE"), w.write_string(3, h.dwgcodepage);
    var("$INSBASE"), w.write_point3d(10, h.insbase);
    var("$EXTMIN"), w.write_point3d(10, h.extmin);
    var("$EXTMAX"), w.write_point3d(10, h.extmax);
    var("$LIMMIN"), w.write_point2d(10, h.limmin.x, h.limmin.y);
    var("$LIMMAX"), w.write_point2d(10, h.limmax.x, h.limmax.y);
    var("$ORTHOMODE"), w.write_i16(70, h.orthomode ? 1 : 0);
    var("$FILLMODE"), w.write_i16(70, h.fillmode ? 1 : 0);
    var("$LTSCALE"), w.write_double(40, positive_or(h.ltscale, 1.0));
    var("$TEXTSIZE"), w.write_double(40, positive_or(h.textsize, 2.5));
    // Current layer, text style and dimension style go through the same maps as the tables, so the
    // header names a record that exists, or the default.
    const std::string* clayer = r.layers.get(h.clayer);
    var("$CLAYER"), w.write_string(8, clayer ? std::string_view(*clayer) : "0");
    const std::string* style = r.styles.get(h.textstyle);
    var("$TEXTSTYLE"), w.write_string(7, style ? std::string_view(*style) : "STANDARD");
    const std::string* dimstyle = r.dimstyles.get(h.dimstyle);
    var("$DIMSTYLE"), w.write_string(2, dimstyle ? std::string_view(*dimstyle) : "STANDARD");
    var("$DIMSCALE"), w.write_double(40, positive_or(h.dimscale, 1.0));
    // Unit and precision settings are limited to the ranges R12 knows, as the document may hold
    // newer values.
    var("$LUNITS"), w.write_i16(70, clamp16(h.lunits, 1, 5));
    var("$LUPREC"), w.write_i16(70, clamp16(h.luprec, 0, 8));
    var("$AUNITS"), w.write_i16(70, clamp16(h.aunits, 0, 4));
    var("$AUPREC"), w.write_i16(70, clamp16(h.auprec, 0, 8));
    var("$ANGBASE"), w.write_double(50, degrees(h.angbase));
    var("$ANGDIR"), w.write_i16(70, h.angdir);
    var("$PDMODE"), w.write_i16(70, h.pdmode);
    var("$PDSIZE"), w.write_double(40, h.pdsize);
    // Zero states that the file carries no entity handles.
    var("$HANDLING"), w.write_i16(70, 0);
    w.write_string(0, "ENDSEC");
}

// Line types come before layers, whose records refer to them. VIEW and UCS are written as empty
// tables.
void write_tables(R12Writer& r) {
    r.w.write_string(0, "SECTION");
    r.w.write_string(2, "TABLES");
    r.write_vport_table();
    r.write_ltype_table();
    r.write_layer_table();
    r.write_style_table();
    for (std::string_view empty : {"VIEW", "UCS"}) {
        r.table_start(empty, 0);
        r.w.write_string(0, "ENDTAB");
    }
    r.write_appid_table();
    r.write_dimstyle_table();
    r.w.write_string(0, "ENDSEC");
}

// Works in two passes over the block records: first a block of pieces per hatch, then the
// document's own blocks. Model and paper space appear here as two empty blocks, since their
// contents belong to the entities section, but their hatches are still collected in the first
// pass. A failed entity ends the section at once.
DxfResult<void> write_blocks(R12Writer& r) {
    const CadDocument& doc = r.document;
    StickyWriter& w = r.w;
    w.write_string(0, "SECTION");
    w.write_string(2, "BLOCKS");
    for (std::string_view name : {"$MODEL_SPACE", "$PAPER_SPACE"}) {
        r.block_start(name, 0, {});
        w.write_string(0, "ENDBLK");
        w.write_string(8, "0");
    }
    std::vector<const Hatch*> hatches;
    for (const BlockRecord& b : doc.block_records) {
        if (is_reference_block(b)) continue;
        for (Handle h : b.entity_handles)
            if (const EntityType* e = doc.get_entity(h))
                if (const Hatch* hatch = e->get_if<Hatch>(); hatch && hatch->common.handle.value != 0)
                    hatches.push_back(hatch);
    }
    std::uint64_t counter = 0;
    for (const Hatch* hatch : hatches) {
        std::vector<EntityType> pieces = hatch_entities(*hatch);
        // Without pieces there is no block and no entry in hatch_blocks.
        if (pieces.empty()) continue;
        std::string name;
        // Document names are already in the map, so a "*X1" of its own makes the first hatch take
        // "*X2". The counter runs on across hatches, and the name is reserved before its block is
        // written.
        do name = "*X" + std::to_string(++counter);
        while (r.blocks.is_used(name));
        r.blocks.mark_used(name);
        r.block_start(name, 1, {});
        for (const EntityType& piece : pieces)
            if (auto res = r.write_entity(piece, false, 0); !res) return res;
        w.write_string(0, "ENDBLK");
        w.write_string(8, "0");
        r.hatch_blocks.insert_or_assign(hatch->common.handle, std::move(name));
    }
    for (const BlockRecord& b : doc.block_records) {
        if (is_model_space(b.name) || is_paper_space(b.name)) continue;
        const std::string* mapped = r.blocks.get(b.name);
        const std::string_view name = mapped ? std::string_view(*mapped) : std::string_view(b.name);
        Vector3 base = b.base_point;
        // The base point of the block entity, when there is one, takes precedence over the one on
        // the record.
        if (const EntityType* e = doc.get_entity(b.block_entity_handle))
            if (const Block* block = e->get_if<Block>()) base = block->base_point;
        const std::int16_t anonymous = b.name.starts_with("*") ? 1 : 0;
        if (is_reference_block(b)) {
            // A reference is its name, flags and path, without entities (its
            // drawing holds them), so that the inserts of it name a block
            // of the file.
            r.block_start(name, static_cast<std::int16_t>(anonymous | 4 | (b.is_overlay ? 8 : 0)), base);
            w.write_string(1, b.xref_path);
            w.write_string(0, "ENDBLK");
            w.write_string(8, "0");
            continue;
        }
        std::vector<const EntityType*> listed;
        // Handles that lead to no entity stay in the list as null, because the callback below
        // indexes it by position in the record's handle list. The writing loop skips them.
        for (Handle h : b.entity_handles) listed.push_back(doc.get_entity(h));
        const bool has_attdef = marks_attribute_definitions(b, [&](std::size_t i) { return is_attribute_definition(listed[i]); });
        r.block_start(name, static_cast<std::int16_t>(anonymous | (has_attdef ? 2 : 0)), base);
        for (const EntityType* e : listed)
            if (e)
                if (auto res = r.write_entity(*e, false, 0); !res) return res;
        w.write_string(0, "ENDBLK");
        w.write_string(8, "0");
    }
    w.write_string(0, "ENDSEC");
    return w.status();
}

// Writes model space first, then the record named "*Paper_Space", whose entities are marked as
// being in paper space. Viewports there are left out, and handles without an entity are skipped.
DxfResult<void> write_entities(R12Writer& r) {
    const CadDocument& doc = r.document;
    r.w.write_string(0, "SECTION");
    r.w.write_string(2, "ENTITIES");
    for (const bool paper : {false, true}) {
        const BlockRecord* record = doc.block_records.get(paper ? "*Paper_Space" : "*Model_Space");
        if (!record) continue;
        for (Handle h : record->entity_handles) {
            const EntityType* e = doc.get_entity(h);
            if (!e || (paper && e->get_if<Viewport>())) continue;
            if (auto res = r.write_entity(*e, paper, 0); !res) return res;
        }
    }
    r.w.write_string(0, "ENDSEC");
    return r.w.status();
}

}  // namespace

// Returns the first failure, or the result of writing the end mark. The maps and the infinite
// length must be set before the first section, as the writers read them.
DxfResult<void> write_r12(DxfStreamWriter& encoder, const CadDocument& document, std::vector<ListCut>* cuts) {
    R12Writer r(encoder, document);
    fill_name_maps(r, document);
    r.infinite_length = infinite_length_of(document.header);
    // The steps run inside a lambda so that an early return on failure still reaches the code that
    // hands over the list cuts.
    const DxfResult<void> written = [&]() -> DxfResult<void> {
        write_header(r);
        write_tables(r);
        if (auto res = write_blocks(r); !res) return res;
        if (auto res = write_entities(r); !res) return res;
        return r.w.write_string(0, "EOF");
    }();
    // The lists cut to what their count groups hold, for the caller to say.
    if (cuts) *cuts = r.w.take_list_cuts();
    return written;
}

}  // namespace plotwerk::io::dxf::writer::r12
