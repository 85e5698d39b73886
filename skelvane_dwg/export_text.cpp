// Texts, multi-line texts and inserts with their attributes.

#include <cmath>

#include "skelvane_dwg/export_convert.hpp"

namespace skelvane_dwg::export_ {

namespace {

using plotwerk::Vector3;

constexpr double kRadiansToDegrees = 57.29577951308232;

std::uint8_t alignment_code(exchange::Align a) noexcept {
    switch (a) {
    case exchange::Align::Left: return 0;
    case exchange::Align::Center: return 1;
    case exchange::Align::Right: return 2;
    }
    return 0;
}

// The shift of an aligned text along its baseline.
double shift(exchange::Align align, std::string_view text, double height) noexcept {
    if (align == exchange::Align::Left) return 0;
    const double w = advance_width(text, height);
    return align == exchange::Align::Center ? w / 2 : w;
}

// MText contents from plain text: braces and backslashes escaped, line
// feeds as paragraph breaks.
std::string escape_mtext(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    // The plain runs between the characters replaced are copied whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view replaced;
        switch (text[i]) {
        case '{': replaced = "\\{"; break;
        case '}': replaced = "\\}"; break;
        case '\n': replaced = "\\P"; break;
        case '\\': replaced = "\\\\"; break;
        default: continue;
        }
        out.append(text.substr(run, i - run));
        out.append(replaced);
        run = i + 1;
    }
    out.append(text.substr(run));
    return out;
}

}  // namespace

plotwerk::Text convert_text(const exchange::Text& t, const Names& names) {
    plotwerk::Text out = plotwerk::Text::make();
    out.value = percent_rule(t.text);
    out.style = std::string(names.text_style(t.look.style));
    out.height = t.height;
    out.width_factor = t.look.width_factor;
    out.oblique_angle = t.look.oblique * kDegrees;
    Vector3 p = vec(t.position);
    double r = t.rotation;  // degrees
    if (t.plane) {
        const Vector3 n = vec(t.plane->normal);
        p = to_ocs(p, n);
        r = ocs_angle(vec(t.plane->direction), n) * kRadiansToDegrees;
        out.normal = n;
    } else {
        out.normal = {0, 0, 1};
    }
    const double rho = r * kDegrees;
    const double s = shift(t.align, t.text, t.height);
    out.insertion_point = s == 0 ? p : Vector3{p.x - s * std::cos(rho), p.y - s * std::sin(rho), p.z};
    if (t.align != exchange::Align::Left) out.alignment_point = p;
    out.horizontal_alignment = alignment_code(t.align);
    out.vertical_alignment = 0;
    out.rotation = rho;
    return out;
}

plotwerk::MText convert_mtext(const exchange::MText& t, const Names& names) {
    plotwerk::MText out = plotwerk::MText::make();
    out.value = t.codes ? *t.codes : escape_mtext(t.text);
    out.style = std::string(names.text_style(t.look.style));
    out.insertion_point = vec(t.position);
    out.height = t.height;
    out.rectangle_width = t.width;
    out.line_spacing_factor = t.line_spacing;
    if (t.plane) {
        // A multi-line text keeps its direction in world coordinates, and
        // its rotation as the world angle of that direction (as read from
        // a file); the angle in the plane's own axes alone would be taken
        // for a world direction by both writers.
        const Vector3 d = vec(t.plane->direction);
        out.normal = vec(t.plane->normal);
        out.direction = d;
        out.rotation = std::atan2(d.y, d.x);
    } else {
        out.rotation = t.rotation * kDegrees;
    }
    const int attach = t.attach == exchange::Attach::Top ? 0 : t.attach == exchange::Attach::Middle ? 1 : 2;
    out.attachment_point = static_cast<std::uint8_t>(attach * 3 + alignment_code(t.align) + 1);
    if (t.mask) {
        out.background_flags = 3;
        out.fill_box_scale = *t.mask;
    }
    return out;
}

plotwerk::Insert convert_insert(exchange::Insert insert, const Names& names, const plotwerk::InternedName& layer,
                               plotwerk::Color color) {
    plotwerk::Insert out = plotwerk::Insert::make(
        insert.block < names.blocks.size() ? names.blocks[insert.block] : std::string(), vec(insert.position));
    out.x_scale = insert.scale[0];
    out.y_scale = insert.scale[1];
    out.z_scale = insert.scale[2];
    out.rotation = insert.rotation * kDegrees;
    out.normal = {0, 0, 1};
    out.column_count = out.row_count = 1;
    out.column_spacing = out.row_spacing = 0;
    // The fields of an insert mostly share their style: it is looked up
    // again only when it changes.
    std::string_view style;
    plotwerk::InternedName style_name;
    out.attributes.reserve(insert.attributes.size());
    for (auto& field : insert.attributes) {
        plotwerk::AttributeEntity a = plotwerk::AttributeEntity::make(std::move(field.tag), percent_rule(field.value));
        const FieldPlacement at = field_placement(field);
        a.insertion_point = at.first;
        a.alignment_point = at.second;
        a.horizontal_alignment = alignment_code(at.align);
        a.height = field.height;
        a.rotation = field.rotation * kDegrees;
        a.width_factor = field.look.width_factor;
        a.oblique_angle = field.look.oblique * kDegrees;
        if (const std::string_view s = names.text_style(field.look.style); s != style) {
            style = s;
            style_name = plotwerk::InternedName(s);
        }
        a.style = style_name;
        a.flags.invisible = field.invisible;
        a.common.layer = layer;
        a.common.color = color;
        out.attributes.push_back(std::move(a));
    }
    return out;
}

}  // namespace skelvane_dwg::export_
