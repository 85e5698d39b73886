/*
 * Turns MTEXT strings with inline codes into paragraphs of text spans, and turns those back into
 * plain text. The parser decodes the input to code points and walks it with one cursor, collecting
 * characters as pending text while the top of a property stack holds the formatting in force.
 * Pending text becomes a span only on a flush, so a flush has to come before anything that changes
 * the properties, closes a group or ends a paragraph. Braces push and pop copies of the
 * properties, while paragraph settings live on the open paragraph and end with it. The number
 * readers return nothing for malformed input, and the calling code then decides whether to keep,
 * reset or reread.
 */
#include "plotwerk/entities/mtext_format.hpp"

#include <cctype>
#include <cmath>
#include <limits>

#include "plotwerk/code_page.hpp"
#include "support/number.hpp"
#include "support/text.hpp"

namespace plotwerk {

namespace {

using support::text::append_utf8;
using support::text::trim;

std::string utf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append_utf8(out, c);
    return out;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
    return support::text::equals_ignore_ascii_case(a, b);
}

// A decimal real: optional sign, digits with an optional point and
// fraction, an optional exponent; "inf", "infinity" and "nan" in any case.
std::optional<double> read_real(std::string_view t) {
    // The sign is taken off by hand so that it also works for "-inf". A second sign is refused
    // further down, so "+-5" gives nothing instead of reaching the number parser.
    bool negative = false;
    std::string_view body = t;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (equals_ascii_ci(body, "inf") || equals_ascii_ci(body, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (equals_ascii_ci(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
    if (body.empty() || body.front() == '+' || body.front() == '-') return std::nullopt;
    auto v = support::number::parse_double(body);
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
}

// Decimal digits after an optional '+' (and '-' where signed), in range.
std::optional<std::int64_t> read_integer(std::string_view t, bool is_signed, std::int64_t min, std::int64_t max) {
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || (is_signed && t.front() == '-'))) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // At most 12 digits are accepted, leading zeros included, so the value stays below 10^12 and
    // the multiply-and-add loop cannot overflow 64 bits. The caller's range is checked only after
    // the sign is applied.
    if (t.empty() || t.size() > 12) return std::nullopt;
    std::int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < min || v > max) return std::nullopt;
    return v;
}
// Refuses any '-', even "-0", because the signed flag is off. The limit has to fit in a signed
// 64-bit integer; the largest one passed here is UINT32_MAX.
std::optional<std::uint64_t> read_unsigned(std::string_view t, std::uint64_t max) {
    auto v = read_integer(t, false, 0, static_cast<std::int64_t>(max));
    return v ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*v)) : std::nullopt;
}

// The loop runs one step past the last character so that the final piece is pushed too. The result
// is therefore never empty: "" gives one empty piece, and "a||b" split at '|' gives "a", "" and
// "b". The pieces are views into the input and must not outlive it.
std::vector<std::string_view> split_any(std::string_view s, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || separators.find(s[i]) != std::string_view::npos) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// Single-use: running it moves the document out. Each step moves the cursor forward by at least
// one code point, which is what ends the main loop; a new code must keep to that, even when it
// rewinds over a value it could not read.
class Parser {
public:
    Parser(std::string_view value, bool merge) : in_(support::text::to_utf32(value)), merge_(merge) {
        // The base entry stands for text outside any group. It is never popped, so reading the top
        // of the stack is valid throughout.
        stack_.emplace_back();
    }

    MTextDocument run() {
        while (pos_ < in_.size()) step();
        // Text still pending at the end has no later code to flush it. The last paragraph is then
        // kept only if it has spans: "a\P" gives one paragraph, while "a\P\Pb" gives three, the
        // middle one empty.
        flush();
        if (!paragraph_.spans.empty()) doc_.paragraphs.push_back(std::move(paragraph_));
        return std::move(doc_);
    }

private:
    std::u32string in_;
    // Index in code points, not bytes, of the next character to read.
    std::size_t pos_ = 0;
    // The last entry is the innermost open group. Codes change that entry alone, so popping it
    // brings back the formatting from before the group.
    std::vector<SpanProperties> stack_;
    std::size_t overflow_ = 0;  // groups opened beyond the depth cap
    // Text read since the last flush, all of it under the current top properties.
    std::u32string pending_;
    MTextParagraph paragraph_;
    MTextDocument doc_;
    // When set, neighbouring plain spans with equal properties are joined. Each backslash code
    // flushes first, so "a\~b" yields two spans without it and one with it.
    bool merge_;

    SpanProperties& top() { return stack_.back(); }
    // Reads past the end give 0, so lookahead needs no bounds check when it compares with a
    // nonzero character.
    char32_t at(std::size_t i) const { return i < in_.size() ? in_[i] : 0; }

    // The span copies the properties in force now, so calling this after a change would give
    // earlier text the new formatting. With nothing pending it adds no span, so "\L\l" leaves none
    // behind.
    void flush() {
        if (pending_.empty()) return;
        MTextSpan span{top(), utf8(pending_), std::nullopt};
        pending_.clear();
        if (merge_) paragraph_.push_span_merged(std::move(span));
        else paragraph_.spans.push_back(std::move(span));
    }

    void end_paragraph(bool column_break = false) {
        flush();
        doc_.paragraphs.push_back(std::move(paragraph_));
        paragraph_ = MTextParagraph{};
        // The break flag goes on the paragraph that starts here, not on the one just closed.
        // Indents, alignment and tab stops start afresh too, while character formatting carries on
        // through the stack.
        paragraph_.column_break = column_break;
    }

    // Up to the next ';' (consumed) or the end.
    std::u32string semicolon_value() {
        // Without a ';' the value runs to the end of the input, so an unterminated code takes all
        // the remaining text with it.
        std::size_t end = in_.find(U';', pos_);
        if (end == std::u32string::npos) end = in_.size();
        std::u32string v = in_.substr(pos_, end - pos_);
        pos_ = end < in_.size() ? end + 1 : end;
        return v;
    }
    // As above, but an 'x' or 'X' also ends the value (and stays in it).
    std::u32string semicolon_value_or_x() {
        std::size_t i = pos_;
        while (i < in_.size() && in_[i] != U';' && in_[i] != U'x' && in_[i] != U'X') ++i;
        // Reached only when an x comes before any ';'. For "\H2.5x;abc" the value is "2.5x" and
        // the optional ';' is skipped; for "\H2xabc" the value is "2x" and the text goes on at
        // "abc".
        if (i < in_.size() && in_[i] != U';') {
            std::u32string v = in_.substr(pos_, i + 1 - pos_);
            pos_ = i + 1;
            if (at(pos_) == U';') ++pos_;
            return v;
        }
        return semicolon_value();
    }
    std::optional<std::int64_t> numeric_semicolon_value() {
        // An empty value is consumed and counts as no number, unlike an unreadable one, which is
        // put back.
        if (at(pos_) == U';') {
            ++pos_;
            return std::nullopt;
        }
        const std::size_t start = pos_;
        auto v = read_integer(utf8(semicolon_value()), true, INT32_MIN, INT32_MAX);
        // Rewinding leaves the characters to be read as ordinary text. After "\C1;" the words
        // "red;" are tried as a second colour, fail, and stay in the text.
        if (!v) pos_ = start;
        return v;
    }

    void step() {
        const char32_t c = in_[pos_];
        switch (c) {
        case U'\\': flush(); escape(); return;
        case U'{':
            // The group starts with a copy of the current properties, so pending text needs no
            // flush here. Past the depth cap the groups are only counted.
            if (stack_.size() < kMTextMaxGroupDepth) stack_.push_back(top());
            else ++overflow_;
            ++pos_;
            return;
        case U'}':
            flush();
            // Groups beyond the cap are unwound first, so each '}' still pairs with its own '{'. A
            // stray '}' with no open group is dropped.
            if (overflow_ > 0) --overflow_;
            else if (stack_.size() >= 2) stack_.pop_back();
            ++pos_;
            return;
        case U'\n': ++pos_; end_paragraph(); return;
        case U'\t': ++pos_; pending_ += U'\t'; return;
        case U'^': caret(); return;
        case U'%': percent(); return;
        default:
            ++pos_;
            // Tab and newline have their own cases; the other control characters, such as a
            // carriage return, become a space.
            pending_ += c < 0x20 ? U' ' : c;
        }
    }

    // "^I" is a tab, "^J" ends the paragraph and "^M" vanishes. Before anything else the '^' is
    // literal and the next character is read in its own step.
    void caret() {
        const char32_t n = at(pos_ + 1);
        if (n == U'I') pending_ += U'\t';
        else if (n == U'J') {
            pos_ += 2;
            end_paragraph();
            return;
        } else if (n != U'M') {
            pending_ += U'^';
            ++pos_;
            return;
        }
        pos_ += 2;
    }

    void percent() {
        if (at(pos_ + 1) != U'%' || pos_ + 1 >= in_.size()) {
            pending_ += U'%';
            ++pos_;
            return;
        }
        if (pos_ + 2 >= in_.size()) {  // "%%" at the end
            pending_ += U"%%";
            pos_ += 2;
            return;
        }
        const char32_t k = in_[pos_ + 2];
        switch (k) {
        case U'c': case U'C': pending_ += U'\u00D8'; pos_ += 3; return;
        case U'd': case U'D': pending_ += U'\u00B0'; pos_ += 3; return;
        case U'p': case U'P': pending_ += U'\u00B1'; pos_ += 3; return;
        case U'%':
            pending_ += U'%';
            // A fourth '%' is consumed with the third: "%%%5" and "%%%%5" both give "%5".
            pos_ += at(pos_ + 3) == U'%' && pos_ + 3 < in_.size() ? 4 : 3;
            return;
        // An unknown code stays as text, all three characters of it, so "%%u" appears as written.
        default: pending_.append(in_, pos_, 3); pos_ += 3;
        }
    }

    void set_flag(std::uint8_t flag, bool on) {
        if (on) top().flags |= flag;
        else top().flags &= static_cast<std::uint8_t>(~flag);
    }

    static std::optional<SpanColor> span_color(std::int64_t n) {
        // Only 1 to 255 reach the index, so the narrowing to eight bits loses nothing.
        if (n < 0 || n > 256) return std::nullopt;
        if (n == 0) return SpanColor{SpanColor::Kind::ByBlock, 0};
        if (n == 256) return SpanColor{SpanColor::Kind::ByLayer, 0};
        return SpanColor{SpanColor::Kind::Index, static_cast<std::uint8_t>(n)};
    }

    // The value of H, W and T: the real and whether it ended in x.
    std::optional<std::pair<double, bool>> scaled_value() {
        std::string v = utf8(semicolon_value_or_x());
        bool x = !v.empty() && (v.back() == 'x' || v.back() == 'X');
        // The x has to go before the number is read. A bare "x" leaves an empty string, which
        // reads as no value, and the property is left alone.
        if (x) v.pop_back();
        auto r = read_real(trim(v));
        if (!r) return std::nullopt;
        return std::pair{*r, x};
    }

    void escape() {
        if (pos_ + 1 >= in_.size()) {
            pending_ += U'\\';
            ++pos_;
            return;
        }
        const std::size_t backslash = pos_;
        const char32_t e = in_[pos_ + 1];
        // The cursor now stands just after the code letter, where the value readers expect it.
        pos_ += 2;
        // This reference stays valid because no code handled here pushes or pops the stack.
        SpanProperties& p = top();
        switch (e) {
        // Added straight to the pending text, so an escaped brace neither opens nor closes a
        // group.
        case U'\\': case U'{': case U'}': case U';': pending_ += e; return;
        case U'~': pending_ += U'\u00A0'; return;
        case U'P': end_paragraph(); return;
        case U'N': end_paragraph(true); return;
        case U'X': return;
        case U'L': case U'l': set_flag(SpanProperties::kUnderline, e == U'L'); return;
        case U'K': case U'k': set_flag(SpanProperties::kStrikeThrough, e == U'K'); return;
        case U'O': case U'o': set_flag(SpanProperties::kOverline, e == U'O'); return;
        case U'b':
            // The value is consumed even when unreadable, and the flag then keeps its state; a
            // readable number other than 1 turns it off.
            if (auto v = read_unsigned(trim(utf8(semicolon_value())), 255)) set_flag(SpanProperties::kStrikeThrough, *v == 1);
            return;
        case U'A': {
            auto v = read_unsigned(utf8(semicolon_value()), 255);
            // Anything but 1 or 2, unreadable values included, resets the alignment to 0.
            p.vertical_alignment = static_cast<std::uint8_t>(v && (*v == 1 || *v == 2) ? *v : 0);
            return;
        }
        case U'C': {
            // Cleared before the number is read, so "\C;" or a number outside 0 to 256 leaves the
            // span with no colour of its own.
            p.color.reset();
            p.second_color.reset();
            p.true_color.reset();
            auto n = numeric_semicolon_value();
            if (!n) return;
            if (auto c = span_color(*n)) p.color = c;
            if (auto m = numeric_semicolon_value())
                if (auto c = span_color(*m)) p.second_color = c;
            return;
        }
        case U'c':
            if (auto v = read_unsigned(trim(utf8(semicolon_value())), UINT32_MAX)) {
                // The lowest byte comes first: 255 gives {255, 0, 0} and 65280 gives {0, 255, 0}.
                // Bits above the lowest 24 are ignored.
                p.true_color = std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(*v & 0xFF),
                                                           static_cast<std::uint8_t>((*v >> 8) & 0xFF),
                                                           static_cast<std::uint8_t>((*v >> 16) & 0xFF)};
                p.color.reset();
            }
            return;
        case U'H':
            // A plain value replaces the height; an x value scales what is there and keeps its
            // kind. After "\H5;" a "\H2x;" gives an absolute 10. With no height set, "\H2x;"
            // stores a relative 2, and a further "\H0.5x;" makes it a relative 1.
            if (auto v = scaled_value()) {
                const double a = std::fabs(v->first);
                if (!v->second) p.height = SpanHeight{false, a};
                else if (!p.height) p.height = SpanHeight{true, a};
                else p.height->value = a * p.height->value;
            }
            return;
        case U'W': case U'w':
            // A scaled value multiplies the current factor, or 1.0 when none is set.
            if (auto v = scaled_value())
                p.width_factor = v->second ? std::fabs(v->first) * p.width_factor.value_or(1.0) : std::fabs(v->first);
            return;
        case U'T':
            if (auto v = scaled_value())
                p.tracking = v->second ? std::fabs(v->first) * p.tracking.value_or(1.0) : v->first;
            return;
        case U'Q':
            if (auto v = read_real(trim(utf8(semicolon_value())))) p.oblique = *v;
            return;
        case U'F':
            if (at(pos_) == U'N') {
                ++pos_;
                shx_font();
            } else {
                pipe_font();
            }
            return;
        case U'f': pipe_font(); return;
        case U'S': case U's': stacked(); return;
        case U'p': paragraph_properties(); return;
        // These values are read only to be discarded; otherwise they would show up as text.
        case U't': case U'B': (void)semicolon_value(); return;
        case U'U':
            if (at(pos_) == U'+') {
                ++pos_;
                // The test against 0x80 must come before isxdigit, whose argument has to fit an
                // unsigned char.
                std::size_t end = pos_;
                while (end < in_.size() && in_[end] < 0x80 && std::isxdigit(static_cast<int>(in_[end]))) ++end;
                std::string digits = utf8(std::u32string_view(in_).substr(pos_, end - pos_));
                pos_ = end;
                // Eight hex digits fill exactly 32 bits, so the conversion fits. Surrogates and
                // values above 0x10FFFF add no character, though the code is still consumed.
                if (!digits.empty() && digits.size() <= 8) {
                    std::uint32_t v = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
                    if (v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) pending_ += static_cast<char32_t>(v);
                }
                return;
            }
            break;
        case U'M':
            if (at(pos_) == U'+' && backslash + 8 <= in_.size()) {
                // The eight characters are the backslash, 'M', '+' and five more. If decoding
                // returns them unchanged they are not a code, and the cursor stays just after the
                // 'M'.
                const std::string eight = utf8(std::u32string_view(in_).substr(backslash, 8));
                const std::string decoded = decode_legacy_escapes(eight);
                if (decoded != eight) {
                    pending_ += support::text::to_utf32(decoded);
                    pos_ = backslash + 8;
                    return;
                }
            }
            break;
        default: break;
        }
        // Unrecognised codes stay visible: the backslash and letter become text, and whatever
        // follows is read normally.
        pending_ += U'\\';
        pending_ += e;
    }

    void shx_font() {
        std::string v(trim(utf8(semicolon_value())));
        // An empty name keeps the current font. Otherwise the whole value is the family, with no
        // splitting at '|' or ','.
        if (v.empty()) return;
        MTextFont f;
        f.family = std::move(v);
        top().font = std::move(f);
    }

    void pipe_font() {
        // The pieces below are views into this string, so it has to live until the font is built.
        const std::string v = utf8(semicolon_value());
        std::vector<std::string_view> parts = split_any(v, "|,");
        std::string_view family = trim(parts.front());
        if (family.empty()) return;
        // Built from scratch, so bold, italic, pitch and charset from the previous font do not
        // carry over. "Arial|b1|i0|c0|p34" gives bold on, italic off, charset 0 and pitch 34; a
        // piece that fits no pattern, or whose number is out of range, goes to the attributes.
        MTextFont f;
        f.family = std::string(family);
        for (std::size_t i = 1; i < parts.size(); ++i) {
            std::string_view part = trim(parts[i]);
            if (part.empty()) continue;
            if (part == "b0" || part == "b1") f.bold = part == "b1";
            else if (part == "i0" || part == "i1") f.italic = part == "i1";
            else if (auto pitch = part.front() == 'p' ? read_unsigned(trim(part.substr(1)), 255) : std::nullopt)
                f.pitch = static_cast<std::uint8_t>(*pitch);
            else if (auto cs = part.front() == 'c' ? read_unsigned(trim(part.substr(1)), 65535) : std::nullopt)
                f.charset = static_cast<std::uint16_t>(*cs);
            else f.attributes.emplace_back(part);
        }
        top().font = std::move(f);
    }

    void stacked() {
        const std::u32string v = semicolon_value();
        MTextStack s;
        std::u32string upper, lower;
        bool separated = false;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const char32_t c = v[i];
            // Only the first separator splits: "1/2/3" has upper "1" and lower "2/3". Without one,
            // all the text is upper and the kind keeps its default.
            if (!separated && (c == U'/' || c == U'#' || c == U'^')) {
                separated = true;
                s.kind = c == U'/' ? MTextStack::Kind::Slash : c == U'#' ? MTextStack::Kind::Hash : MTextStack::Kind::Caret;
                // One space after '^' belongs to the separator, so "a^ b" has lower "b".
                if (c == U'^' && i + 1 < v.size() && v[i + 1] == U' ') ++i;
                continue;
            }
            (separated ? lower : upper) += c;
        }
        s.upper = utf8(upper);
        s.lower = utf8(lower);
        // Pushed directly, which keeps the order right because the text before the code was
        // flushed before the escape was handled.
        paragraph_.spans.push_back(MTextSpan{top(), {}, std::move(s)});
    }

    void paragraph_properties() {
        const std::size_t after_p = pos_;
        const std::string v = utf8(semicolon_value());
        if (trim(v).empty()) {
            end_paragraph();
            top() = SpanProperties{};
            pos_ = after_p;
            return;
        }
        const std::size_t n = v.size();
        auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
        // The longest run of digits, '-' and '.'; a ',' that stops it is skipped.
        auto number_run = [&](std::size_t& j) {
            // The index is advanced in place, past the number and one comma. Exponents and '+' are
            // not part of a run.
            std::size_t start = j;
            while (j < n && (is_digit(v[j]) || v[j] == '-' || v[j] == '.')) ++j;
            auto r = read_real(std::string_view(v).substr(start, j - start));
            if (j < n && v[j] == ',') ++j;
            return r;
        };
        // Settings are read letter by letter and unknown characters are skipped singly. For
        // "i-2,l4,qc" the first indent becomes -2, the left indent 4 and the alignment 3.
        std::size_t j = 0;
        while (j < n) {
            const char c = v[j];
            if ((c == 'i' || c == 'a' || c == 'b') && j + 1 < n) {
                ++j;
                auto r = number_run(j);
                // The conditional selects the field itself, so one assignment serves all three; an
                // unreadable number leaves the field as it was.
                if (r) (c == 'i' ? paragraph_.first_indent : c == 'a' ? paragraph_.space_after : paragraph_.space_before) = r;
            } else if ((c == 'l' || c == 'r') && j + 1 < n && is_digit(v[j + 1])) {
                ++j;
                if (auto r = number_run(j)) (c == 'l' ? paragraph_.left_indent : paragraph_.right_indent) = r;
            } else if (c == 'q' && j + 1 < n) {
                // The cast avoids passing a negative char to tolower, which would be undefined for
                // bytes above 127.
                const char x = static_cast<char>(std::tolower(static_cast<unsigned char>(v[j + 1])));
                paragraph_.alignment = x == '*' || x == 'j' ? 4 : x == 'c' ? 3 : x == 'd' ? 5 : x == 'l' ? 1 : x == 'r' ? 2 : 0;
                j += 2;
            } else if (c == 's' && j + 1 < n && v[j + 1] == '*') {
                paragraph_.line_spacing = LineSpacing{LineSpacing::Kind::Reset, 0};
                j += 2;
                if (j < n && v[j] == ',') ++j;
            } else if (c == 's' && j + 1 < n && (v[j + 1] == 'e' || v[j + 1] == 'm')) {
                const auto kind = v[j + 1] == 'e' ? LineSpacing::Kind::Exact : LineSpacing::Kind::Multiple;
                j += 2;
                if (auto r = number_run(j)) paragraph_.line_spacing = LineSpacing{kind, *r};
            } else if (c == 't' && j + 1 < n) {
                ++j;
                // Commas stay in the run because they separate the stops, and so do the letters c,
                // d and r. In "t4,r5" the "r5" is therefore a right-aligned stop at 5, not a right
                // indent.
                const std::size_t start = j;
                while (j < n && (is_digit(v[j]) || std::string_view("CDRcdr,-.").find(v[j]) != std::string_view::npos)) ++j;
                tab_stops(std::string_view(v).substr(start, j - start));
                if (j < n && v[j] == ',') ++j;
            } else {
                ++j;
            }
        }
    }

    void tab_stops(std::string_view run) {
        std::vector<std::string_view> parts = split_any(run, ",");
        // Trimmed up front because a lone 'd' looks ahead at the next piece.
        for (auto& part : parts) part = trim(part);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::string_view part = parts[i];
            if (part.empty()) continue;
            TabStop t;
            std::optional<double> at;
            const char k = part.front();
            if (k == 'C' || k == 'c' || k == 'R' || k == 'r') {
                t.kind = k == 'C' || k == 'c' ? TabStop::Kind::Center : TabStop::Kind::Right;
                at = read_real(trim(part.substr(1)));
            } else if (k == 'D' || k == 'd') {
                // A comma as decimal separator has already been split away, so "d,16" arrives as
                // "d" and "16". The number is taken from the next piece, which the increment then
                // skips.
                if (part.size() == 1 && i + 1 < parts.size() && read_real(parts[i + 1])) {
                    t.kind = TabStop::Kind::DecimalWith;
                    t.separator = ',';
                    at = read_real(parts[++i]);
                } else if (part.size() > 1 && part[1] == '.') {
                    t.kind = TabStop::Kind::DecimalWith;
                    t.separator = '.';
                    // The point is the separator and not part of the number: "d.12" is a stop at
                    // 12, whereas "d12" is a decimal stop at 12 with no separator of its own.
                    at = read_real(trim(part.substr(2)));
                } else {
                    t.kind = TabStop::Kind::Decimal;
                    at = read_real(trim(part.substr(1)));
                }
            } else {
                at = read_real(part);
            }
            // A stop without a readable position is dropped, and the others in the list are kept.
            if (!at) continue;
            t.position = *at;
            paragraph_.tab_stops.push_back(t);
        }
    }
};

}  // namespace

std::string MTextParagraph::to_plain_text() const {
    std::string out;
    for (const MTextSpan& s : spans) {
        if (!s.stack) {
            out += s.text;
            continue;
        }
        out += s.stack->upper;
        // A caret stack reads "1 2"; the slash and hash kinds both read "1/2".
        out += s.stack->kind == MTextStack::Kind::Caret ? " " : "/";
        out += s.stack->lower;
    }
    return out;
}

void MTextParagraph::push_span_merged(MTextSpan span) {
    // Both spans must be plain, since joining only appends text and a stack has its content
    // elsewhere. The properties must match exactly.
    if (!spans.empty() && !spans.back().stack && !span.stack && spans.back().properties == span.properties) {
        spans.back().text += span.text;
        return;
    }
    spans.push_back(std::move(span));
}

std::string MTextDocument::to_plain_text() const {
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        // Newlines go between paragraphs only, so none trails. A column break gives the same
        // single newline.
        if (i > 0) out += '\n';
        out += paragraphs[i].to_plain_text();
    }
    return out;
}

// A new parser for each call, since a run moves its document out and leaves the cursor at the end.
MTextDocument parse_mtext(std::string_view value, bool merge) { return Parser(value, merge).run(); }

}  // namespace plotwerk
