// The exchange tables as drawing symbol-table records: linetypes, text
// styles, layers, the current layer and dimension styles.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "plotwerk/current_records.hpp"
#include "skelvane_dwg/export_steps.hpp"

namespace skelvane_dwg::export_ {

namespace {

using plotwerk::CadDocument;

// Appends one name per linetype in exchange order, so a name's position in names.linetypes is the
// exchange index that add_layers later looks up. Skipping or reordering an entry here would give
// layers the wrong linetype.
std::expected<void, std::string> add_linetypes(const exchange::Document& doc, CadDocument& cad, Names& names) {
    for (const auto& lt : doc.linetypes) {
        plotwerk::LineType record = plotwerk::LineType::make(lt.name, lt.description);
        record.alignment = 'A';
        for (double dash : lt.dashes) {
            plotwerk::LineTypeElement element;
            element.length = dash;
            record.elements.push_back(element);
            // The pattern length is the sum of the sizes, since a gap has a negative length:
            // dashes 12, -3, 0, -3 give 18, where a signed sum would give 6.
            record.pattern_length += std::fabs(dash);
        }
        auto h = cad.allocate_handle();
        if (!h) return fail("cannot add the linetype \"{}\": {}", lt.name, h.error().to_string());
        record.handle = *h;
        if (auto r = cad.line_types.add(std::move(record)); !r)
            return fail("cannot add the linetype \"{}\": {}", lt.name, r.error().to_string());
        names.linetypes.push_back(lt.name);
    }
    return {};
}

// A style already in the drawing is updated from a copy, and a new one is built and given a
// handle. Either way the exchange key is mapped to the name, through which texts and dimension
// styles find their style.
std::expected<void, std::string> add_text_styles(const exchange::Document& doc, CadDocument& cad, Names& names) {
    for (const auto& ts : doc.text_styles) {
        const plotwerk::TextStyle* existing = cad.text_styles.get(ts.name);
        plotwerk::TextStyle record;
        if (existing) {
            // The copy keeps the existing handle and each field not set below, so references to
            // this style by handle stay valid.
            record = *existing;
        } else {
            record = plotwerk::TextStyle::make(ts.name);
            record.last_height = 2.5;
            record.font_flags = 34;
        }
        if (!ts.font.empty()) {
            record.font_file = ts.file;
            record.font_family = ts.font;
            // Italic is bit 24 and bold is bit 25. Neither overlaps 34, so adding works like a
            // bitwise or: italic and bold together give 50331682.
            record.font_flags = 34 + (ts.italic ? 16777216 : 0) + (ts.bold ? 33554432 : 0);
        } else {
            record.font_file = "simplex.shx";
            record.font_family.clear();
        }
        record.fixed_height = ts.height;
        record.width_factor = ts.width_factor;
        record.oblique_angle = ts.oblique * kDegrees;
        if (existing) {
            cad.text_styles.add_or_replace(std::move(record));
        } else {
            // New styles get their handle now, so that dimension styles can
            // refer to them.
            auto h = cad.allocate_handle();
            if (!h) return fail("cannot add the text style \"{}\": {}", ts.name, h.error().to_string());
            record.handle = *h;
            if (auto r = cad.text_styles.add(std::move(record)); !r)
                return fail("cannot add the text style \"{}\": {}", ts.name, r.error().to_string());
        }
        // A key that occurs twice ends up with the name of the later style.
        names.text_styles.insert_or_assign(ts.key, ts.name);
    }
    return {};
}

std::uint8_t transparency_level(double percent) noexcept {
    if (!(percent > 0)) return 0;
    const double v = std::ceil(std::min(percent / 100, 1.0) * 255);
    return static_cast<std::uint8_t>(std::min(v, 255.0));
}

// The first exchange layer always becomes layer "0", whatever its own name; the others are added
// as new records. names.layers follows the exchange order, so doc.current_layer can index it.
// Needs names.linetypes filled first.
std::expected<void, std::string> add_layers(const exchange::Document& doc, CadDocument& cad, Names& names) {
    for (std::size_t i = 0; i < doc.layers.size(); ++i) {
        const auto& ex = doc.layers[i];
        plotwerk::Layer layer;
        if (i == 0) {
            // Starting from the drawing's own layer "0" keeps its handle, which is why the first
            // layer skips the handle allocation below.
            const plotwerk::Layer* zero = cad.layers.get("0");
            layer = zero ? *zero : plotwerk::Layer::make("0");
        } else {
            layer = plotwerk::Layer::make(ex.name);
            layer.color = plotwerk::Color::index(7);
            layer.line_type = "Continuous";
            layer.line_weight = plotwerk::LineWeight::default_weight();
            layer.transparency = plotwerk::Transparency::value(0);
        }
        layer.color = ex.color ? cad_color(*ex.color) : plotwerk::Color::index(7);
        // A hidden layer is either off or frozen, not both. The current layer may not be frozen in
        // a drawing, so when hidden it is turned off even if the exchange layer is not marked off.
        if (ex.visible) {
            layer.off = false;
            layer.frozen = false;
        } else if (ex.off || i == doc.current_layer) {
            layer.off = true;
            layer.frozen = false;
        } else {
            layer.frozen = true;
            layer.off = false;
        }
        layer.locked = ex.locked;
        // A missing index, or one past the end, falls back to Continuous: with two linetypes,
        // index 2 does.
        layer.line_type = ex.linetype && *ex.linetype < names.linetypes.size() ? names.linetypes[*ex.linetype].str()
                                                                              : std::string("Continuous");
        layer.line_weight = ex.lineweight ? plotwerk::LineWeight::value(*ex.lineweight)
                                          : plotwerk::LineWeight::default_weight();
        layer.transparency = plotwerk::Transparency::value(transparency_level(ex.transparency));
        // The name has to be taken before the record is moved into the table.
        names.layers.push_back(layer.name);
        if (i == 0) {
            cad.layers.add_or_replace(std::move(layer));
            continue;
        }
        auto h = cad.allocate_handle();
        if (!h) return fail("cannot add the layer \"{}\": {}", ex.name, h.error().to_string());
        layer.handle = *h;
        if (auto r = cad.layers.add(std::move(layer)); !r)
            return fail("cannot add the layer \"{}\": {}", ex.name, r.error().to_string());
    }
    // Done after the loop, when the current layer's record is in the table. An index out of range
    // leaves the header as it was.
    if (doc.current_layer < names.layers.size())
        if (const plotwerk::Layer* current = cad.layers.get(names.layers[doc.current_layer]))
            plotwerk::current_records::make_current(cad.header, plotwerk::current_records::of("$CLAYER"), *current);
    return {};
}

// Serves new and existing styles alike: variables not assigned here keep the value that d came
// with. The text styles and arrow blocks must already be in cad, because their handles are looked
// up here.
void set_dimension_variables(const exchange::DimensionStyle& ex, const CadDocument& cad, const Names& names,
                             plotwerk::DimStyle& d) {
    using exchange::Ends;
    d.dimtxt = ex.text_height;
    d.dimasz = ex.ends == Ends::None ? ex.text_height : ex.end_size;
    // A tick size above zero makes the dimension draw ticks in place of arrowheads, so it must be
    // 0 for other ends. Ticks with end size 2.5 and extension 1.25 give dimtsz 2.5 and dimdle
    // 1.25.
    d.dimtsz = ex.ends == Ends::Tick ? ex.end_size : 0;
    d.dimdle = ex.ends == Ends::Tick ? ex.extension_beyond : 0;
    d.dimexo = ex.extension_offset;
    d.dimexe = ex.extension_beyond;
    d.dimgap = ex.gap;
    d.dimlfac = ex.length_factor;
    // Going through unsigned char keeps a separator above 127 from turning negative; a comma is
    // stored as 44.
    d.dimdsep = static_cast<std::int16_t>(static_cast<unsigned char>(ex.separator));
    d.dimdec = ex.decimals;
    d.dimlunit = ex.length_format;
    d.dimzin = ex.length_format == 2 ? 0 : 1;
    d.dimtad = ex.text_above ? 1 : 0;
    d.dimtih = ex.text_level;
    d.dimtoh = ex.text_level;
    // The sense is reversed: these variables suppress an extension line, while the exchange flags
    // ask for one.
    d.dimse1 = !ex.first_extension;
    d.dimse2 = !ex.second_extension;
    d.dimscale = 1.0;
    d.dimrnd = 0;
    d.dimsah = false;
    d.dimfrac = 2;
    std::string_view arrow;
    if (ex.ends == Ends::Dot) arrow = "_DOTSMALL";
    if (ex.ends == Ends::None) arrow = "_NONE";
    d.dimblk_name = std::string(arrow);
    d.dimblk = std::string(arrow);
    // Cleared first, so that a style copied from the drawing does not keep the handle of its
    // former arrow when the new one has no name or no block record.
    d.dimblk_handle = std::nullopt;
    if (!arrow.empty())
        if (const plotwerk::BlockRecord* b = cad.block_records.get(arrow)) d.dimblk_handle = b->handle;
    const std::string_view style = names.text_style(ex.text_style);
    // If the lookup fails, d keeps its text style: "Standard" for a new style, the previous one
    // for an existing style.
    if (const plotwerk::TextStyle* ts = cad.text_styles.get(style)) {
        d.dimtxsty_handle = ts->handle;
        d.text_style_name = ts->name;
    }
}

// A new dimension style starts from these values for the variables the
// exchange style does not set.
plotwerk::DimStyle new_dimension_style(const std::string& name) {
    plotwerk::DimStyle d = plotwerk::DimStyle::make(name);
    d.dimdli = 3.75;
    d.dimfxl = 1.0;
    d.dimcen = 0.09;
    d.dimtvp = 0;
    d.dimaltf = 25.4;
    d.dimaltrnd = 0;
    d.dimtp = d.dimtm = 0;
    d.dimtfac = 1.0;
    // A quarter of pi, which is 45 degrees in radians.
    d.dimjogang = 0.7853981633974483;
    d.dimpost = "<>";
    d.dimclrd = d.dimclre = d.dimclrt = plotwerk::Color::by_block();
    d.dimlwd = d.dimlwe = -2;
    d.dimtol = d.dimlim = false;
    d.dimtix = d.dimsoxd = false;
    d.dimsd1 = d.dimsd2 = false;
    d.dimarcsym = 0;
    d.dimalt = false;
    d.dimaltd = 3;
    d.dimaltu = 2;
    d.dimalttd = 3;
    d.dimaltz = d.dimalttz = 0;
    d.dimtofl = false;
    d.dimupt = false;
    d.dimtdec = 2;
    d.dimtzin = 8;
    d.dimatfit = 3;
    d.dimunit = 2;
    d.dimaunit = d.dimadec = d.dimazin = 0;
    d.dimjust = d.dimtmove = 0;
    d.dimtfill = 0;
    d.dimtfillclr = plotwerk::Color::by_block();
    d.dimtolj = d.dimfit = 0;
    d.text_style_name = "Standard";
    return d;
}

}  // namespace

// Linetypes go before layers, which refer to them by index. The first failure ends the run of
// steps, and records added up to then stay in cad.
std::expected<void, std::string> add_tables(const exchange::Document& doc, CadDocument& cad, Names& names) {
    if (auto r = add_linetypes(doc, cad, names); !r) return r;
    if (auto r = add_text_styles(doc, cad, names); !r) return r;
    return add_layers(doc, cad, names);
}

// Run this after add_tables, since each style looks up its text style's handle.
std::expected<void, std::string> add_dimension_styles(const exchange::Document& doc, CadDocument& cad,
                                                      Names& names) {
    for (const auto& ex : doc.dimension_styles) {
        const plotwerk::DimStyle* existing = cad.dim_styles.get(ex.name);
        if (existing) {
            // Working on a copy keeps the handle and the variables the exchange style does not
            // cover. The result is then written back into the same slot, so no new handle is
            // needed.
            plotwerk::DimStyle d = *existing;
            set_dimension_variables(ex, cad, names, d);
            plotwerk::DimStyle* slot = cad.dim_styles.get_mut(d.name);
            if (!slot) return std::unexpected(std::string("a dimension style went missing"));
            *slot = std::move(d);
        } else {
            plotwerk::DimStyle d = new_dimension_style(ex.name);
            set_dimension_variables(ex, cad, names, d);
            auto h = cad.allocate_handle();
            if (!h) return fail("cannot add the dimension style \"{}\": {}", ex.name, h.error().to_string());
            d.handle = *h;
            if (auto r = cad.dim_styles.add(std::move(d)); !r)
                return fail("cannot add the dimension style \"{}\": {}", ex.name, r.error().to_string());
        }
        names.dimension_styles.push_back(ex.name);
    }
    return {};
}

}  // namespace skelvane_dwg::export_
