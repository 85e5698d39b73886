#include "plotwerk/io/dwg/mtext_extent.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "plotwerk/entities/mtext_format.hpp"

namespace plotwerk::io::dwg {

namespace {

// A line takes its height, and the step to the next line two thirds more.
constexpr double kLinePitch = 5.0 / 3.0;

double positive_or(double v, double otherwise) { return std::isfinite(v) && v > 0 ? v : otherwise; }

struct Size {
    double width = 0, height = 0;
};

// A paragraph unwrapped: its width, its tallest span and the number of
// words it can wrap into.
struct Paragraph {
    double width = 0, height = 0;
    std::size_t words = 1;
};

Paragraph measure(const MTextParagraph& p, double height, double width_factor) {
    Paragraph out;
    for (const MTextSpan& s : p.spans) {
        double h = height;
        if (s.properties.height) {
            const SpanHeight& sh = *s.properties.height;
            h = positive_or(sh.relative ? sh.value * height : sh.value, height);
        }
        const double w = positive_or(s.properties.width_factor.value_or(width_factor), width_factor);
        const double chars = s.stack ? std::max(estimated_text_width(s.stack->upper, h, w),
                                                estimated_text_width(s.stack->lower, h, w))
                                     : estimated_text_width(s.text, h, w);
        out.width += chars;
        out.height = std::max(out.height, h);
        out.words += static_cast<std::size_t>(std::count(s.text.begin(), s.text.end(), ' '));
    }
    if (p.spans.empty()) out.height = height;
    return out;
}

// The text's lines laid out: paragraphs wider than the reference
// rectangle wrap into as many lines as their width needs, at most one a
// word; the text is as wide as its widest line.
Size estimate(const MText& m, double width_factor) {
    const double height = positive_or(m.height, 0);
    const double spacing = positive_or(m.line_spacing_factor, 1);
    const double rectangle = positive_or(m.rectangle_width, 0);
    const MTextDocument doc = parse_mtext(m.value, true);
    // Each line but the last steps down by its pitch; the last adds its height.
    Size out;
    std::optional<double> previous;
    for (const MTextParagraph& p : doc.paragraphs) {
        Paragraph line = measure(p, height, width_factor);
        double lines = 1;
        if (rectangle > 0 && line.width > rectangle) {
            lines = std::min(std::ceil(line.width / rectangle), static_cast<double>(line.words));
            line.width = std::max(rectangle, line.width / lines);
        }
        out.width = std::max(out.width, line.width);
        if (previous) out.height += kLinePitch * *previous * spacing;
        out.height += kLinePitch * line.height * spacing * (lines - 1);
        previous = line.height;
    }
    out.height += previous.value_or(height);
    return out;
}

}  // namespace

BoundingBox3D mtext_extent(const MText& m, double style_width_factor) {
    Size size;
    if (positive_or(m.horizontal_width, 0) > 0 && positive_or(m.vertical_height, 0) > 0)
        size = {m.horizontal_width, m.vertical_height};
    else
        size = estimate(m, positive_or(style_width_factor, 1));
    // Attachment 1 to 9: top, middle, bottom rows of left, centre, right.
    const int a = m.attachment_point >= 1 && m.attachment_point <= 9 ? m.attachment_point - 1 : 0;
    const double x0 = -size.width * (a % 3) / 2, y0 = -size.height * (2 - a / 3) / 2;
    Vector3 n = m.normal.normalized();
    if (!(n.length_squared() > 0) || !n.is_finite()) n = Vector3::unit_z();
    const Matrix3 plane = Matrix3::arbitrary_axis(n);
    Vector3 x = plane * Vector3{std::cos(m.rotation), std::sin(m.rotation), 0};
    if (m.direction) {
        const Vector3 d = *m.direction - n * m.direction->dot(n);
        if (d.is_finite() && d.length_squared() > 0) x = d.normalized();
    }
    if (!x.is_finite()) x = plane.column(0);
    const Vector3 y = n.cross(x).normalized();
    BoundingBox3D box{};
    for (int k = 0; k < 4; ++k) {
        const Vector3 p = m.insertion_point + x * (x0 + (k & 1) * size.width) + y * (y0 + (k >> 1) * size.height);
        if (k == 0) box = {p, p};
        else box.extend(p);
    }
    return box;
}

}  // namespace plotwerk::io::dwg
