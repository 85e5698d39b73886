// Multiline texts as single-line texts. The content is split into
// paragraphs of spans by a small reader of the MText format codes: a
// paragraph of one plain span is wrapped by the reference width and placed
// by the attachment point; formatted content gives one text per span, each
// placed after the previous one. Widths are estimated at 0.6 of the height
// per character.

#include <algorithm>
#include <charconv>
#include <cmath>

#include "plotwerk/entities/modification/explode.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::modification {

namespace {

struct SpanProperties {
    std::optional<double> height_factor, height_absolute, width_factor, oblique_degrees, tracking;
    std::optional<std::string> font_family;
    std::optional<Color> color;
    bool other = false;  // alignment, underline, overline, strike-through, true colour set

    bool any() const {
        return height_factor || height_absolute || width_factor || oblique_degrees || tracking || font_family ||
               color || other;
    }
};

struct Span {
    std::string text;
    SpanProperties properties;
    std::optional<std::array<std::string, 2>> stack;
    int stack_kind = 0;
};

using Paragraph = std::vector<Span>;

std::optional<double> number(std::string_view s) {
    double v = 0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    while (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc{} || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The paragraphs of the content: spans start where the properties change.
class MTextReader {
public:
    explicit MTextReader(std::string_view s) : s_(s) {}

    std::vector<Paragraph> read() {
        std::vector<SpanProperties> stack{SpanProperties{}};
        paragraphs_.emplace_back();
        std::size_t depth_guard = 0;
        while (i_ < s_.size()) {
            const char ch = s_[i_];
            if (ch == '{') {
                ++i_;
                if (++depth_guard < 256) stack.push_back(stack.back());
                flush(stack.back());
                continue;
            }
            if (ch == '}') {
                ++i_;
                flush(stack.back());
                if (stack.size() > 1) stack.pop_back();
                if (depth_guard > 0) --depth_guard;
                continue;
            }
            if (ch != '\\' || i_ + 1 >= s_.size()) {
                text_ += ch;
                ++i_;
                continue;
            }
            const char code = s_[i_ + 1];
            i_ += 2;
            SpanProperties& p = stack.back();
            switch (code) {
            case 'P':
                flush(p);
                paragraphs_.emplace_back();
                break;
            case '~': text_ += ' '; break;
            case '\\':
            case '{':
            case '}': text_ += code; break;
            case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
                flush(p);
                p.other = true;
                break;
            case 'H': {
                flush(p);
                const std::string_view arg = argument();
                if (!arg.empty() && (arg.back() == 'x' || arg.back() == 'X')) {
                    if (auto v = number(arg.substr(0, arg.size() - 1))) p.height_factor = *v, p.height_absolute.reset();
                } else if (auto v = number(arg)) {
                    p.height_absolute = *v, p.height_factor.reset();
                }
                break;
            }
            case 'W': flush(p), set(p.width_factor, argument()); break;
            case 'Q': flush(p), set(p.oblique_degrees, argument()); break;
            case 'T': flush(p), set(p.tracking, argument()); break;
            case 'A': flush(p), argument(), p.other = true; break;
            case 'C': {
                flush(p);
                if (auto v = number(argument())) {
                    const int k = support::saturating_cast<int>(*v);
                    p.color = k == 0 ? Color::by_block() : k == 256 ? Color::by_layer()
                                                                    : Color::index(static_cast<std::uint8_t>(std::clamp(k, 1, 255)));
                }
                break;
            }
            case 'c': {
                flush(p);
                if (auto v = number(argument())) {
                    const auto rgb = support::saturating_cast<std::uint32_t>(*v);
                    p.color = Color::rgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                         static_cast<std::uint8_t>(rgb));
                }
                break;
            }
            case 'F':
            case 'f': {
                flush(p);
                std::string_view arg = argument();
                arg = arg.substr(0, arg.find('|'));
                if (!arg.empty()) p.font_family = std::string(arg);
                break;
            }
            case 'S': {
                flush(p);
                std::string_view arg = argument();
                std::size_t cut = arg.find_first_of("/#^");
                Span span;
                span.properties = p;
                if (cut == std::string_view::npos) {
                    span.text = std::string(arg);
                } else {
                    span.stack = std::array<std::string, 2>{std::string(arg.substr(0, cut)),
                                                            std::string(arg.substr(cut + 1))};
                    span.stack_kind = arg[cut] == '/' ? 0 : arg[cut] == '#' ? 1 : 2;
                }
                paragraphs_.back().push_back(std::move(span));
                break;
            }
            default:
                // Codes without an argument we need (\X, \N ...): dropped with
                // their argument when one follows up to ';'.
                if (code != 'X' && code != 'N') argument();
                break;
            }
        }
        flush(stack.back());
        if (paragraphs_.size() == 1 && paragraphs_.front().empty()) paragraphs_.clear();
        return std::move(paragraphs_);
    }

private:
    void flush(const SpanProperties& p) {
        if (text_.empty()) return;
        Span span;
        span.text = std::move(text_);
        span.properties = p;
        paragraphs_.back().push_back(std::move(span));
        text_.clear();
    }
    std::string_view argument() {
        const std::size_t end = s_.find(';', i_);
        const std::size_t stop = end == std::string_view::npos ? s_.size() : end;
        const std::string_view arg = s_.substr(i_, stop - i_);
        i_ = end == std::string_view::npos ? s_.size() : end + 1;
        return arg;
    }
    static void set(std::optional<double>& field, std::string_view arg) {
        if (auto v = number(arg)) field = *v;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::string text_;
    std::vector<Paragraph> paragraphs_;
};

std::string span_text(const Span& s) {
    if (!s.stack) return s.text;
    return (*s.stack)[0] + (s.stack_kind == 2 ? " " : "/") + (*s.stack)[1];
}

// Every piece between the separators, empty ones included.
std::vector<std::string_view> split_at(std::string_view s, char separator) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t end = s.find(separator, start);
        out.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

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

std::array<Vector3, 2> mtext_axes(const MText& m) {
    const Vector3 n = m.normal.length_squared() > 1e-20 ? m.normal / m.normal.length() : Vector3{0, 0, 1};
    const Vector3 d = m.direction ? *m.direction : Vector3{std::cos(m.rotation), std::sin(m.rotation), 0};
    const Vector3 dp = d - n * n.dot(d);
    const Vector3 x = dp.length_squared() > 1e-20 ? dp / dp.length() : Matrix3::arbitrary_axis(n).column(0).normalized();
    return {x, n.cross(x).normalized()};
}

std::vector<EntityType> explode_mtext(const MText& m) {
    std::vector<EntityType> out;
    const std::vector<Paragraph> paragraphs = MTextReader(m.value).read();
    const bool plain = std::all_of(paragraphs.begin(), paragraphs.end(), [](const Paragraph& p) {
        return p.empty() || (p.size() == 1 && !p[0].properties.any() && !p[0].stack);
    });
    Layout lay;
    lay.h = m.height > 0 ? m.height : 1.0;
    lay.pitch = lay.h * 5 / 3 * (m.line_spacing_factor > 0 ? m.line_spacing_factor : 1.0);
    lay.column_pitch = std::max(m.rectangle_width + m.column_gutter, 0.0);
    lay.columns = m.column_type != 0 && m.column_count >= 2;
    lay.n = m.column_count;
    lay.reversed = m.column_flow_reversed;
    const auto [x, y] = mtext_axes(m);
    const double h = lay.h;

    if (!plain) {
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            const auto [column, line] = lay.place(i, paragraphs.size());
            const Vector3 origin = m.insertion_point + x * (static_cast<double>(column) * lay.column_pitch) +
                                   y * (-static_cast<double>(line) * lay.pitch - h);
            double advance = 0;
            for (const Span& s : paragraphs[i]) {
                std::string value = span_text(s);
                if (value.empty()) continue;
                const SpanProperties& p = s.properties;
                const double height = p.height_factor     ? std::max(h * *p.height_factor, 1e-9)
                                      : p.height_absolute ? std::max(*p.height_absolute, 1e-9)
                                                          : h;
                const double width = p.width_factor ? std::max(*p.width_factor, 1e-9) : 1.0;
                Text t = text_piece(m, value, origin + x * advance, height, m.rotation);
                t.width_factor = width;
                t.oblique_angle = p.oblique_degrees ? *p.oblique_degrees * 0.017453292519943295 : 0.0;
                if (p.font_family && !p.font_family->empty()) t.style = *p.font_family;
                if (p.color) t.common.color = *p.color;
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
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i) joined += '\n';
        for (const Span& s : paragraphs[i]) joined += span_text(s);
    }
    const bool wrap = m.rectangle_width > 0 && c > 0;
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
        for (std::string_view word : split_at(piece, ' ')) {
            std::string cand = cur.empty() ? std::string(word) : cur + " " + std::string(word);
            if (char_count(cand) > limit && !cur.empty()) {
                lines.push_back(std::move(cur));
                cur = std::string(word);
            } else {
                cur = std::move(cand);
            }
        }
        lines.push_back(std::move(cur));
    }
    if (paragraphs.empty()) lines.clear();
    const std::size_t count = lines.size();
    const std::uint8_t a = static_cast<std::uint8_t>(m.attachment_point - 1);
    const int row = a / 3, column = a % 3;
    const double span = count ? static_cast<double>(count - 1) * lay.pitch : 0.0;
    const double start = row == 0 ? -h : row == 1 ? (span + h) / 2 - h : span;
    double rotation = m.rotation;
    if (m.direction && std::fabs(m.direction->x) + std::fabs(m.direction->y) > 1e-12)
        rotation = std::atan2(m.direction->y, m.direction->x);
    for (std::size_t i = 0; i < count; ++i) {
        if (support::text::trim(lines[i]).empty()) continue;
        const auto [col, j] = lay.place(i, count);
        const double offset = start - lay.pitch * static_cast<double>(j);
        const Vector3 q = m.insertion_point + x * (static_cast<double>(col) * lay.column_pitch) + y * offset;
        Text t = text_piece(m, lines[i], q, h, rotation);
        t.horizontal_alignment = static_cast<std::uint8_t>(column);
        if (column != 0) t.alignment_point = q;
        out.emplace_back(std::move(t));
    }
    return out;
}

}  // namespace plotwerk::modification
