#include "plotwerk/io/dwg/mtext_extent.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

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
class Layout {
public:
    Layout(const MText& m) noexcept
        : height_(positive_or(m.height, 0)),
          spacing_(positive_or(m.line_spacing_factor, 1)),
          rectangle_(positive_or(m.rectangle_width, 0)) {}

    double height() const noexcept { return height_; }

    void add(Paragraph line) {
        double lines = 1;
        if (rectangle_ > 0 && line.width > rectangle_) {
            lines = std::min(std::ceil(line.width / rectangle_), static_cast<double>(line.words));
            line.width = std::max(rectangle_, line.width / lines);
        }
        out_.width = std::max(out_.width, line.width);
        // Each line but the last steps down by its pitch; the last adds its
        // height.
        if (previous_) out_.height += kLinePitch * *previous_ * spacing_;
        out_.height += kLinePitch * line.height * spacing_ * (lines - 1);
        previous_ = line.height;
    }

    Size size() const {
        Size out = out_;
        out.height += previous_.value_or(height_);
        return out;
    }

private:
    double height_, spacing_, rectangle_;
    Size out_;
    std::optional<double> previous_;
};

// Whether the value holds only characters that stand for themselves
// (printable ASCII but the code characters \ { } ^ %) and paragraph breaks
// (\P or a line feed): text as a program writes it from plain lines.
bool plain_paragraphs(std::string_view value) noexcept {
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') {
            if (i + 1 < value.size() && value[i + 1] == 'P') {
                ++i;
                continue;
            }
            return false;
        }
        if (c == '\n') continue;
        if (c < 0x20 || c > 0x7E || c == '{' || c == '}' || c == '^' || c == '%') return false;
    }
    return true;
}

// A paragraph of plain characters, measured as the one span that parsing
// it gives (none for an empty one).
Paragraph measure_plain(std::string_view text, double height, double width_factor) {
    Paragraph out;
    if (text.empty()) {
        out.height = height;
        return out;
    }
    out.width += estimated_text_width(text, height, width_factor);
    out.height = std::max(out.height, height);
    out.words += static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
    return out;
}

Size estimate(const MText& m, double width_factor) {
    Layout layout(m);
    const std::string_view value = m.value;
    if (plain_paragraphs(value)) {
        // Most texts are plain lines: they are measured where they stand,
        // with the paragraphs parsing gives, the last one only when it
        // holds something.
        std::size_t start = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] != '\\' && value[i] != '\n') continue;
            layout.add(measure_plain(value.substr(start, i - start), layout.height(), width_factor));
            i += value[i] == '\\';
            start = i + 1;
        }
        if (start < value.size()) layout.add(measure_plain(value.substr(start), layout.height(), width_factor));
        return layout.size();
    }
    for (const MTextParagraph& p : parse_mtext(value, true).paragraphs)
        layout.add(measure(p, layout.height(), width_factor));
    return layout.size();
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
