// Multiline texts as single-line texts. The content is split into
// paragraphs of spans by the MText format reader: a
// paragraph of one plain span is wrapped by the reference width and placed
// by the attachment point; formatted content gives one text per span, each
// placed after the previous one. Widths are estimated at 0.6 of the height
// per character.

#include <algorithm>
#include <cmath>

#include "plotwerk/entities/modification/explode.hpp"
#include "plotwerk/entities/mtext_format.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::modification {

namespace {

// A span as the explode uses it: its text (a stack as "upper/lower", a
// caret stack as "upper lower") and the properties a text can carry.
struct Span {
    std::string text;
    // At most one of the two heights is set: the factor scales the text's own height, the absolute
    // value replaces it.
    std::optional<double> height_factor, height_absolute, width_factor, oblique_degrees;
    std::optional<std::string> font_family;
    std::optional<Color> color;
    bool formatted = false;  // any property set, or a stack
};

using Paragraph = std::vector<Span>;

// A true colour wins over an indexed one. No result means that the piece keeps the colour it
// inherits from the source.
std::optional<Color> span_color(const SpanProperties& p) {
    if (p.true_color) {
        // The triple is stored lowest byte first, so it is handed to rgb() in reverse.
        const auto& [low, middle, high] = *p.true_color;
        return Color::rgb(high, middle, low);
    }
    if (!p.color) return std::nullopt;
    switch (p.color->kind) {
    case SpanColor::Kind::ByBlock: return Color::by_block();
    case SpanColor::Kind::ByLayer: return Color::by_layer();
    case SpanColor::Kind::Index: return Color::index(p.color->index);
    }
    return std::nullopt;
}

// The paragraphs of the content, read by the shared MText format reader.
std::vector<Paragraph> read_paragraphs(std::string_view value) {
    const MTextDocument doc = parse_mtext(value, true);
    std::vector<Paragraph> out;
    for (const MTextParagraph& para : doc.paragraphs) {
        Paragraph& spans = out.emplace_back();
        for (const MTextSpan& s : para.spans) {
            Span span;
            const SpanProperties& p = s.properties;
            // A single formatted span is enough to send the whole text down the unwrapped path of
            // explode_mtext.
            span.formatted = s.stack.has_value() || !(p == SpanProperties{});
            if (s.stack)
                span.text = s.stack->upper + (s.stack->kind == MTextStack::Kind::Caret ? " " : "/") + s.stack->lower;
            else
                span.text = s.text;
            if (p.height) (p.height->relative ? span.height_factor : span.height_absolute) = p.height->value;
            span.width_factor = p.width_factor;
            span.oblique_degrees = p.oblique;
            if (p.font && !p.font->family.empty()) span.font_family = p.font->family;
            span.color = span_color(p);
            spans.push_back(std::move(span));
        }
    }
    // One empty paragraph counts as no content, so explode_mtext returns nothing for it.
    if (out.size() == 1 && out.front().empty()) out.clear();
    return out;
}

// Every piece between the separators, empty ones included.
std::vector<std::string_view> split_at(std::string_view s, char separator) {
    // The pieces are views into s, which must outlive them. A trailing separator gives an empty
    // last piece, and an empty s gives one empty piece.
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t end = s.find(separator, start);
        out.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

// Counts UTF-8 characters by skipping continuation bytes, so a two-byte accented letter counts
// once.
std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Where lines go: pitch is the distance between baselines, column_pitch the distance between
// column starts. place() reads n only when columns is set, and explode_mtext sets it only for two
// or more columns, so the division by n holds.
struct Layout {
    double h, pitch, column_pitch;
    bool columns;
    std::int32_t n;
    bool reversed;

    // Column and line of the i-th of count items.
    std::pair<std::int64_t, std::int64_t> place(std::size_t i, std::size_t count) const {
        if (!columns) return {0, static_cast<std::int64_t>(i)};
        const std::size_t cols = static_cast<std::size_t>(n);
        const std::size_t per = std::max<std::size_t>(1, (count + cols - 1) / cols);
        const std::size_t q = i / per;
        std::size_t column = std::min(cols - 1, q);
        if (reversed) column = cols - 1 - column;
        return {static_cast<std::int64_t>(column), static_cast<std::int64_t>(i - q * per)};
    }
};

Text text_piece(const MText& m, std::string value, Vector3 at, double height, double rotation) {
    Text t;
    t.common = inherit_common(m.common);
    t.value = std::move(value);
    t.style = m.style;
    t.insertion_point = at;
    t.height = height;
    t.rotation = rotation;
    t.normal = m.normal;
    return t;
}

}  // namespace

// The unit reading direction and the unit up direction in the text's plane. An explicit direction
// takes precedence over the rotation, and its part along the normal is removed. A direction
// parallel to the normal leaves nothing to normalize, so the plane's arbitrary x axis is used
// instead.
std::array<Vector3, 2> mtext_axes(const MText& m) {
    const Vector3 n = m.normal.length_squared() > 1e-20 ? m.normal / m.normal.length() : Vector3{0, 0, 1};
    const Vector3 d = m.direction ? *m.direction : Vector3{std::cos(m.rotation), std::sin(m.rotation), 0};
    const Vector3 dp = d - n * n.dot(d);
    const Vector3 x = dp.length_squared() > 1e-20 ? dp / dp.length() : Matrix3::arbitrary_axis(n).column(0).normalized();
    return {x, n.cross(x).normalized()};
}

std::vector<EntityType> explode_mtext(const MText& m) {
    std::vector<EntityType> out;
    const std::vector<Paragraph> paragraphs = read_paragraphs(m.value);
    // Wrapping needs one uniform text per paragraph; anything else goes span by span.
    const bool plain = std::all_of(paragraphs.begin(), paragraphs.end(), [](const Paragraph& p) {
        return p.empty() || (p.size() == 1 && !p[0].formatted);
    });
    Layout lay;
    lay.h = m.height > 0 ? m.height : 1.0;
    // Baselines are 5/3 of the height apart before the spacing factor: height 3 gives a pitch of
    // 5.
    lay.pitch = lay.h * 5 / 3 * (m.line_spacing_factor > 0 ? m.line_spacing_factor : 1.0);
    lay.column_pitch = std::max(m.rectangle_width + m.column_gutter, 0.0);
    lay.columns = m.column_type != 0 && m.column_count >= 2;
    lay.n = m.column_count;
    lay.reversed = m.column_flow_reversed;
    const auto [x, y] = mtext_axes(m);
    const double h = lay.h;

    if (!plain) {
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            // Empty paragraphs are counted here too, so a blank line keeps its room although it
            // gives no text.
            const auto [column, line] = lay.place(i, paragraphs.size());
            const Vector3 origin = m.insertion_point + x * (static_cast<double>(column) * lay.column_pitch) +
                                   y * (-static_cast<double>(line) * lay.pitch - h);
            double advance = 0;
            for (const Span& s : paragraphs[i]) {
                const std::string& value = s.text;
                if (value.empty()) continue;
                const Span& p = s;
                // The floor keeps a zero or negative height from the formatting positive.
                const double height = p.height_factor     ? std::max(h * *p.height_factor, 1e-9)
                                      : p.height_absolute ? std::max(*p.height_absolute, 1e-9)
                                                          : h;
                const double width = p.width_factor ? std::max(*p.width_factor, 1e-9) : 1.0;
                Text t = text_piece(m, value, origin + x * advance, height, m.rotation);
                t.width_factor = width;
                t.oblique_angle = p.oblique_degrees ? *p.oblique_degrees * 0.017453292519943295 : 0.0;
                // The span's font family is put in the style field, replacing the style inherited
                // from the source.
                if (p.font_family && !p.font_family->empty()) t.style = *p.font_family;
                if (p.color) t.common.color = *p.color;
                // Three characters at height 2 and width factor 1 move the next span on by 3.6.
                advance += width * height * static_cast<double>(char_count(value)) * 0.6;
                out.emplace_back(std::move(t));
            }
        }
        return out;
    }

    // Plain path: the text wrapped into lines.
    std::vector<std::string> lines;
    const double c = 0.6 * h;
    std::string joined;
    // Joined and split again, so that a line break inside a span's text starts a new line just as
    // a paragraph does.
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i) joined += '\n';
        for (const Span& s : paragraphs[i]) joined += s.text;
    }
    const bool wrap = m.rectangle_width > 0 && c > 0;
    // Characters per line: width 10 at height 2 gives 10 / 1.2, rounded down to 8. The result is
    // at least 1 when wrapping, and the 0 for unwrapped text is not read.
    const std::size_t limit = [&]() -> std::size_t {
        if (!wrap) return 0;
        const auto v = support::saturating_cast<std::size_t>(std::floor(m.rectangle_width / c));
        return v < 2 ? 1 : v;
    }();
    for (std::string_view piece : split_at(joined, '\n')) {
        if (!wrap) {
            lines.emplace_back(piece);
            continue;
        }
        std::string cur;
        // Greedy wrapping: with a limit of 8, "one two three" breaks after "one two", as adding
        // the next word makes 13. A word longer than the limit is not cut but gets a line of its
        // own. Spaces at the start of a piece are lost, since an empty line takes the next word
        // without a separator.
        for (std::string_view word : split_at(piece, ' ')) {
            std::string cand = cur.empty() ? std::string(word) : cur + " " + std::string(word);
            if (char_count(cand) > limit && !cur.empty()) {
                lines.push_back(std::move(cur));
                cur = std::string(word);
            } else {
                cur = std::move(cand);
            }
        }
        // Pushed even when empty, so that blank paragraphs still count in the height of the block.
        lines.push_back(std::move(cur));
    }
    // Splitting the empty string yields one empty line, which would stand for content that is not
    // there.
    if (paragraphs.empty()) lines.clear();
    const std::size_t count = lines.size();
    // Attachment points 1 to 9 run row by row from the top left: 5 becomes row 1, column 1, and 9
    // row 2, column 2.
    const std::uint8_t a = static_cast<std::uint8_t>(m.attachment_point - 1);
    const int row = a / 3, column = a % 3;
    const double span = count ? static_cast<double>(count - 1) * lay.pitch : 0.0;
    // Height of the first baseline above the insertion point. Three lines of height 3 and pitch 5
    // span 10: top attachment gives -3, middle 3.5 and bottom 10, which puts the last baseline on
    // the insertion point.
    const double start = row == 0 ? -h : row == 1 ? (span + h) / 2 - h : span;
    double rotation = m.rotation;
    // A direction without x and y parts has no angle in the plane, so the stored rotation stays.
    if (m.direction && std::fabs(m.direction->x) + std::fabs(m.direction->y) > 1e-12)
        rotation = std::atan2(m.direction->y, m.direction->x);
    for (std::size_t i = 0; i < count; ++i) {
        // Skipped only now, after the layout has counted it, so the lines below a blank one do not
        // move up.
        if (support::text::trim(lines[i]).empty()) continue;
        const auto [col, j] = lay.place(i, count);
        const double offset = start - lay.pitch * static_cast<double>(j);
        const Vector3 q = m.insertion_point + x * (static_cast<double>(col) * lay.column_pitch) + y * offset;
        Text t = text_piece(m, lines[i], q, h, rotation);
        t.horizontal_alignment = static_cast<std::uint8_t>(column);
        // Centred and right-aligned text is positioned by its alignment point rather than by its
        // insertion point.
        if (column != 0) t.alignment_point = q;
        out.emplace_back(std::move(t));
    }
    return out;
}

}  // namespace plotwerk::modification
