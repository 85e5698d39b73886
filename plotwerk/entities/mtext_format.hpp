#pragma once
// The inline format codes of multi-line text: parse_mtext turns a value
// into paragraphs of formatted spans (and stacked fractions); the plain
// text of the result is what the value shows without formatting. Any
// input gives a document; codes outside the known set stay as written.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plotwerk {

struct SpanColor {
    enum class Kind : std::uint8_t { ByBlock, ByLayer, Index };
    Kind kind = Kind::ByLayer;
    std::uint8_t index = 0;  // 1 to 255 for Index
    friend bool operator==(const SpanColor&, const SpanColor&) = default;
};

struct SpanHeight {
    bool relative = false;  // a factor of the enclosing height, else absolute
    double value = 0;
    friend bool operator==(const SpanHeight&, const SpanHeight&) = default;
};

struct MTextFont {
    std::string family;
    std::vector<std::string> attributes;  // parts that match no known attribute
    std::optional<std::uint16_t> charset;
    std::optional<std::uint8_t> pitch;
    std::optional<bool> bold;
    std::optional<bool> italic;
    friend bool operator==(const MTextFont&, const MTextFont&) = default;
};

struct SpanProperties {
    static constexpr std::uint8_t kUnderline = 1, kStrikeThrough = 2, kOverline = 4;
    std::optional<double> tracking, width_factor, oblique;
    std::optional<SpanHeight> height;
    std::optional<MTextFont> font;
    std::optional<SpanColor> color, second_color;
    std::optional<std::array<std::uint8_t, 3>> true_color;  // low, middle, high byte
    std::optional<std::uint8_t> vertical_alignment;
    std::uint8_t flags = 0;
    friend bool operator==(const SpanProperties&, const SpanProperties&) = default;
};

struct MTextStack {
    enum class Kind : std::uint8_t { Slash, Hash, Caret };
    std::string upper, lower;
    Kind kind = Kind::Slash;
    friend bool operator==(const MTextStack&, const MTextStack&) = default;
};

struct MTextSpan {
    SpanProperties properties;
    std::string text;  // empty when the span is a stack
    std::optional<MTextStack> stack;
    friend bool operator==(const MTextSpan&, const MTextSpan&) = default;
};

struct LineSpacing {
    enum class Kind : std::uint8_t { Reset, Exact, Multiple };
    Kind kind = Kind::Reset;
    double value = 0;
    friend bool operator==(const LineSpacing&, const LineSpacing&) = default;
};

struct TabStop {
    enum class Kind : std::uint8_t { Left, Center, Right, Decimal, DecimalWith };
    Kind kind = Kind::Left;
    double position = 0;
    char separator = 0;  // ',' or '.' for DecimalWith
    friend bool operator==(const TabStop&, const TabStop&) = default;
};

struct MTextParagraph {
    std::optional<double> first_indent, left_indent, right_indent, space_before, space_after;
    std::optional<LineSpacing> line_spacing;
    std::vector<TabStop> tab_stops;
    // 0 other, 1 left, 2 right, 3 centre, 4 justified, 5 distributed.
    std::optional<std::uint8_t> alignment;
    std::vector<MTextSpan> spans;
    bool column_break = false;

    std::string to_plain_text() const;
    // Appends the span, or its text to the last span when neither is a
    // stack and their properties are equal.
    void push_span_merged(MTextSpan span);
    friend bool operator==(const MTextParagraph&, const MTextParagraph&) = default;
};

struct MTextDocument {
    std::vector<MTextParagraph> paragraphs;
    // The paragraphs' plain texts joined with line feeds.
    std::string to_plain_text() const;
    friend bool operator==(const MTextDocument&, const MTextDocument&) = default;
};

// Braces nest at most this deep; deeper groups share the formatting of the
// deepest one (their closing braces still pair up).
inline constexpr std::size_t kMTextMaxGroupDepth = 256;

MTextDocument parse_mtext(std::string_view value, bool merge);

}  // namespace plotwerk
