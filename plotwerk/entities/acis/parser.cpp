/*
 * Turns SAT text into a SatDocument in three stages: the header lines, the cutting of the
 * remaining text at '#' into entries, and the tokenizing of each entry. SatParser::parse drives
 * this and hands the entries one by one to parse_single_record, which walks an entry with a
 * SatTokenizer. The record counter travels by reference from entry to entry, because an unnumbered
 * record takes its index from the ones before it. The line and word helpers return views into the
 * caller's text, while a record keeps its own copy of its name and source. Token lists of versions
 * before 7 end in normalize_v400_tokens, which the SAB reader calls too.
 */
#include "plotwerk/entities/acis/parser.hpp"

#include <algorithm>
#include <charconv>

#include "support/text.hpp"

namespace plotwerk::acis {

namespace {

// These ASCII tests do not depend on the locale and accept negative char values, so the bytes of a
// multi-byte UTF-8 character are neither blank, digit nor letter.
constexpr bool blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trim_blank(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Unsigned decimal with an optional leading '+'.
template <typename T>
std::optional<T> parse_unsigned(std::string_view w) {
    // std::from_chars does not take a leading '+', so one is dropped first. Only digits may
    // remain: "+7" gives 7, while "+", "-7" and "++7" give nothing.
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    if (w.empty() || !std::all_of(w.begin(), w.end(), digit)) return std::nullopt;
    T v{};
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    // A value too large for T sets ec, so 4294967296 gives nothing for a 32-bit T instead of
    // wrapping to 0.
    if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return std::nullopt;
    return v;
}

// Signed decimal with an optional sign, within the 64-bit range.
std::optional<std::int64_t> parse_signed(std::string_view w) {
    // A plus is dropped because from_chars rejects it, but a minus stays in w for from_chars to
    // apply. The minus is left out of the digit check only when no plus came first, so "-5" gives
    // -5 and "+-5" gives nothing.
    bool plus = !w.empty() && w.front() == '+';
    if (plus) w.remove_prefix(1);
    std::string_view digits = (!plus && !w.empty() && w.front() == '-') ? w.substr(1) : w;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), digit)) return std::nullopt;
    std::int64_t v = 0;
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return std::nullopt;
    return v;
}

// The words are views into s and live only as long as its text. Runs of blanks yield no empty
// words, and an all-blank s yields an empty list.
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && blank(s[i])) ++i;
        std::size_t j = i;
        while (j < s.size() && !blank(s[j])) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The length of the UTF-8 character that starts with byte c.
std::size_t extend_to_char_end(std::string_view s, std::size_t end) {
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    return end;
}

// Decides whether a piece cut at '#' opens a new record or continues a string that held the '#'.
// The test is a heuristic on the first words: an optional "-number", a name, then a word that is a
// pointer or an integer. "-3 body $-1" passes; "b c" does not, since "c" is neither.
bool starts_record(std::string_view piece) {
    std::size_t i = 0;
    if (i < piece.size() && piece[i] == '-') {
        std::size_t j = i + 1;
        while (j < piece.size() && digit(piece[j])) ++j;
        // A minus is accepted only with at least one digit and a following blank, so "-12 body"
        // goes on to the name while "-x" and a bare "-12" are refused.
        if (j == i + 1 || j >= piece.size() || !blank(piece[j])) return false;
        i = j;
        while (i < piece.size() && blank(piece[i])) ++i;
    }
    if (i >= piece.size() || !letter(piece[i])) return false;
    std::size_t j = i;
    while (j < piece.size() && !blank(piece[j])) {
        const char c = piece[j];
        if (!letter(c) && !digit(c) && c != '-' && c != '_') return false;
        ++j;
    }
    while (j < piece.size() && blank(piece[j])) ++j;
    std::size_t k = j;
    while (k < piece.size() && !blank(piece[k])) ++k;
    const std::string_view second = piece.substr(j, k - j);
    if (second.empty()) return false;
    return second.front() == '$' || parse_signed(second).has_value();
}

// Reads one length-prefixed header string and leaves the cursor behind it, so that successive
// calls walk along the line. With "5 hello 3 abc" and counted false, the first call gives "hello"
// and the second "abc". Even a failed call may have moved the cursor past the '@' or the digits.
std::optional<std::string> read_string(std::string_view line, std::size_t& cursor, bool counted) {
    while (cursor < line.size() && (line[cursor] == ' ' || line[cursor] == '\t')) ++cursor;
    if (counted) {
        if (cursor >= line.size() || line[cursor] != '@') return std::nullopt;
        ++cursor;
    }
    std::size_t d = cursor;
    while (d < line.size() && digit(line[d])) ++d;
    if (d == cursor) return std::nullopt;
    std::uint64_t count = 0;
    auto r = std::from_chars(line.data() + cursor, line.data() + d, count);
    cursor = d;
    if (r.ec != std::errc()) return std::nullopt;
    // Just one space separates the count from the string; further ones belong to the string, so
    // "@3  ab" gives " ab".
    if (cursor < line.size() && line[cursor] == ' ') ++cursor;
    const std::size_t rest = line.size() - cursor;
    if (count <= rest) {
        const std::size_t end = cursor + static_cast<std::size_t>(count);
        // The count is in bytes. If it ends in front of a UTF-8 continuation byte it would split a
        // character, so the string is refused.
        if (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) return std::nullopt;
        std::string s(line.substr(cursor, static_cast<std::size_t>(count)));
        cursor = end;
        return s;
    }
    // A count that reaches beyond the line takes what is left, trimmed, and uses the line up.
    std::string s(support::text::trim(line.substr(cursor)));
    cursor = line.size();
    return s;
}

}  // namespace

std::optional<std::string> read_counted_string(std::string_view line, std::size_t& cursor) {
    return read_string(line, cursor, true);
}
std::optional<std::string> read_legacy_string(std::string_view line, std::size_t& cursor) {
    return read_string(line, cursor, false);
}

// An empty line comes back as an empty view, and only the end of the text gives nothing. The last
// line needs no line break, and carriage returns at a line's end are stripped.
std::optional<std::string_view> SatLines::next_line() {
    if (pos >= text.size()) return std::nullopt;
    const std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The result always points into text, even when empty; parse_single_record relies on this to
// compute the position behind a word from its address.
std::string_view SatTokenizer::peek_word() const {
    std::size_t i = pos;
    while (i < text.size() && blank(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !blank(text[j])) ++j;
    return text.substr(i, j - i);
}

// Chooses the token kind by the first character for '@', '#' and '$', and otherwise by trying the
// whole word as integer, float, boolean, keyword and finally identifier. The order matters: "5"
// must be tried as an integer before the float parser sees it.
std::optional<SatToken> SatTokenizer::next_token() {
    auto skip_blank = [&] {
        while (pos < text.size() && blank(text[pos])) ++pos;
    };
    auto word = [&] {
        const std::size_t start = pos;
        while (pos < text.size() && !blank(text[pos])) ++pos;
        return text.substr(start, pos - start);
    };
    skip_blank();
    if (pos >= text.size()) return std::nullopt;
    const char c = text[pos];
    if (c == '@' && counted_strings) {
        ++pos;
        skip_blank();
        if (pos >= text.size()) return std::nullopt;
        // The count is taken as the whole word after '@', and an unreadable one counts as 0. The
        // string itself may hold blanks and '#', as it is cut by length and not by word.
        const std::uint64_t count = parse_unsigned<std::uint64_t>(word()).value_or(0);
        skip_blank();
        const std::size_t rest = text.size() - pos;
        if (count <= rest) {
            // A count that stops inside a UTF-8 character is stretched to that character's end, so
            // the token holds whole characters, where read_string would refuse it.
            const std::size_t end = extend_to_char_end(text, pos + static_cast<std::size_t>(count));
            std::string s(text.substr(pos, end - pos));
            pos = end;
            return SatToken::str(std::move(s));
        }
        std::string s(trim_blank(text.substr(pos)));
        pos = text.size();
        return SatToken::str(std::move(s));
    }
    if (c == '#') {
        ++pos;
        return SatToken::terminator();
    }
    if (c == '$') {
        ++pos;
        skip_blank();
        if (pos >= text.size()) return std::nullopt;
        const std::string_view w = word();
        // Stays -1 unless the whole word is a 32-bit integer: "$+5" gives 5, while "$abc", "$+-5"
        // and an out-of-range number give -1.
        std::int32_t v = -1;
        std::string_view n = w;
        if (!n.empty() && n.front() == '+') n.remove_prefix(1);
        std::int32_t parsed = 0;
        auto r = std::from_chars(n.data(), n.data() + n.size(), parsed);
        if (!n.empty() && r.ec == std::errc() && r.ptr == n.data() + n.size() && !(w.front() == '+' && n.front() == '-'))
            v = parsed;
        return SatToken::pointer(v);
    }
    const std::string_view w = word();
    if (auto i = parse_signed(w)) {
        // An integer cannot hold a negative zero, so "-0" becomes the float -0.0 to keep its sign.
        if (*i == 0 && w.front() == '-') return SatToken::float_value(-0.0);
        return SatToken::int_value(*i);
    }
    if (auto f = parse_float_word(w)) return SatToken::float_value(*f);
    if (w == "T") return SatToken::truth();
    if (w == "F") return SatToken::falsity();
    using support::text::equals_ignore_ascii_case;
    if (equals_ignore_ascii_case(w, "true")) return SatToken::truth();
    if (equals_ignore_ascii_case(w, "false")) return SatToken::falsity();
    const std::string lower = support::text::to_ascii_lower(w);
    // Keywords match in any letter case and are stored in lower case, whereas an identifier keeps
    // its spelling.
    for (std::string_view k : {"in", "out", "single", "double", "forward", "unknown", "reversed"})
        if (lower == k) return SatToken::keyword(lower);
    return SatToken::ident(std::string(w));
}

// Missing or unreadable scale and resabs fall back to 0.000001. A missing or unreadable resnor
// stays empty, so its absence remains visible.
SatTolerances SatParser::parse_tolerance_line(std::string_view line) {
    SatTolerances t;
    const auto words = split_words(line);
    if (words.size() > 0) t.scale = parse_float_word(words[0]).value_or(0.000001);
    if (words.size() > 1) t.resabs = parse_float_word(words[1]).value_or(0.000001);
    if (words.size() > 2) t.resnor = parse_float_word(words[2]);
    return t;
}

// Chooses by the part of the name after the last '-', so "ellipse-curve" is handled as "curve".
// Names outside the lists keep their tokens. Must run once per record, as a second run would
// insert the pointers again.
void normalize_v400_tokens(std::string_view name, std::vector<SatToken>& tokens) {
    const std::size_t dash = name.rfind('-');
    const std::string_view last = dash == std::string_view::npos ? name : name.substr(dash + 1);
    const std::size_t before = tokens.size();
    auto insert_at = [&](std::size_t i, SatToken t) {
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(std::min(i, tokens.size())), std::move(t));
    };
    if (last == "lump") {
        insert_at(tokens.empty() ? 0 : 1, SatToken::pointer(-1));
    } else if (last == "shell") {
        insert_at(2, SatToken::pointer(-1));
    } else {
        static constexpr std::string_view front[] = {"body",   "wire",   "face",    "loop",     "edge",
                                                     "point",  "curve",  "vertex",  "coedge",   "pcurve",
                                                     "surface", "subshell", "transform"};
        if (std::find(std::begin(front), std::end(front), last) == std::end(front)) return;
        insert_at(0, SatToken::pointer(-1));
    }
    // Two pointers in a row here mean that the parameters are absent. Pointers 1 2 3 4 first
    // become -1 1 2 3 4, then -1 1 0.0 2 0.0 3 4. An edge whose second token was already a number
    // is left alone. The check on before keeps tokens[2] in range.
    if (last == "edge" && before >= 2 && tokens[1].kind == SatToken::Kind::Pointer &&
        tokens[2].kind == SatToken::Kind::Pointer) {
        insert_at(2, SatToken::float_value(0.0));
        if (tokens.size() >= 5) insert_at(4, SatToken::float_value(0.0));
    }
}

// Reads index, name, attribute, id and the remaining tokens, in that order. The counter moves on
// before the name is checked, so a record that fails still uses up its index and the later
// unnumbered ones keep theirs.
std::expected<SatRecord, SatParseError> SatParser::parse_single_record(std::string_view text,
                                                                     std::uint32_t version_major,
                                                                     std::int64_t& counter) {
    SatTokenizer tk{text, 0, version_major >= 7};
    SatRecord rec;
    std::string_view first = tk.peek_word();
    const bool numbered = first.size() > 1 && first.front() == '-' &&
                          std::all_of(first.begin() + 1, first.end(), digit);
    auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    if (numbered) {
        tk.pos = static_cast<std::size_t>(first.data() + first.size() - text.data());
        std::int32_t n = 0;
        auto r = std::from_chars(first.data() + 1, first.data() + first.size(), n);
        // A written number also resets the counter: after "-12" the next unnumbered record gets
        // 13. A number beyond 32 bits is replaced by the running counter.
        rec.index = r.ec == std::errc() ? n : clamp32(counter);
        counter = static_cast<std::int64_t>(rec.index) + 1;
    } else {
        rec.index = clamp32(counter);
        ++counter;
    }
    const std::string_view name = tk.peek_word();
    if (name.empty())
        return std::unexpected(SatParseError{SatParseError::Kind::Record, "missing entity type in: " + std::string(text)});
    tk.pos = static_cast<std::size_t>(name.data() + name.size() - text.data());
    rec.name = std::string(name);
    if (auto a = tk.next_token()) {
        if (a->kind == SatToken::Kind::Pointer || a->kind == SatToken::Kind::Integer)
            rec.attribute = static_cast<std::int32_t>(static_cast<std::uint64_t>(a->integer));
    }
    if (version_major >= 7) {
        const std::string_view w = tk.peek_word();
        // The word is only peeked at, so one that is not an integer stays for the token list.
        if (!w.empty() && w.front() != '#' && w.front() != '$' && w.front() != '@' && parse_signed(w)) {
            auto t = tk.next_token();
            // "-0" passes parse_signed but comes back from next_token as a float, in which case
            // the id is -1.
            rec.id = t && t->kind == SatToken::Kind::Integer ? static_cast<std::int32_t>(static_cast<std::uint64_t>(t->integer))
                                                            : -1;
        }
    }
    while (auto t = tk.next_token()) {
        if (t->kind == SatToken::Kind::Terminator) break;
        rec.tokens.push_back(std::move(*t));
    }
    if (version_major >= 7) {
        if (rec.name == "transform" && (rec.tokens.empty() || rec.tokens.front().kind != SatToken::Kind::Pointer))
            rec.tokens.insert(rec.tokens.begin(), SatToken::pointer(-1));
    } else {
        normalize_v400_tokens(rec.name, rec.tokens);
    }
    rec.source_text = std::string(text);
    return rec;
}

// Only an empty text, a bad version or a missing tolerance line is an error; a document without
// records is still returned.
std::expected<SatDocument, SatParseError> SatParser::parse(std::string_view sat) {
    const std::string_view text = support::text::trim(sat);
    if (text.empty()) return std::unexpected(SatParseError{SatParseError::Kind::Empty, {}});
    SatLines lines{text, 0};
    const std::string_view first = *lines.next_line();
    const auto words = split_words(first);
    const std::string_view w1 = words.empty() ? first : words[0];
    const auto version = parse_unsigned<std::uint32_t>(w1);
    if (!version)
        return std::unexpected(SatParseError{SatParseError::Kind::Header, "invalid version: " + std::string(w1)});
    SatDocument doc;
    SatHeader& h = doc.header;
    h.set_version(*version);
    h.record_count = words.size() > 1 ? parse_unsigned<std::uint64_t>(words[1]).value_or(0) : 0;
    h.body_count = words.size() > 2 ? parse_unsigned<std::uint64_t>(words[2]).value_or(0) : 0;
    h.history_flag = words.size() > 3 && parse_unsigned<std::uint32_t>(words[3]).value_or(0) != 0;

    // Remembered so that the second line can be handed back when it turns out to be record text.
    const std::size_t after_first = lines.pos;
    auto second = lines.next_line();
    // A '$' on the second line marks it as a record, which means that the header has no string and
    // tolerance lines. Default tolerances are set and reading resumes right after the first line.
    if (!second || (!second->empty() && second->find('$') != std::string_view::npos)) {
        h.product_id.clear();
        h.acis_version.clear();
        h.date.clear();
        h.scale = 0.000001;
        h.resabs = 1e-10;
        h.resnor.reset();
        lines.pos = after_first;
    } else {
        const std::string_view line = *second;
        // The form of the line, not the version, decides how all three strings are read.
        const bool counted = support::text::trim_start(line).starts_with('@');
        std::size_t cursor = 0;
        h.product_id = read_string(line, cursor, counted).value_or("");
        h.acis_version = read_string(line, cursor, counted).value_or("");
        if (auto d = read_string(line, cursor, counted)) h.date = std::move(*d);
        else h.date = std::string(support::text::trim(line.substr(std::min(cursor, line.size()))));
        auto tol = lines.next_line();
        if (!tol) return std::unexpected(SatParseError{SatParseError::Kind::MissingToleranceLine, "missing"});
        const SatTolerances t = parse_tolerance_line(*tol);
        h.scale = t.scale;
        h.resabs = t.resabs;
        h.resnor = t.resnor;
    }

    // The record text with its line breaks removed, cut at every '#'.
    std::string joined;
    joined.reserve(text.size() - std::min(lines.pos, text.size()));
    // Breaks are dropped and not turned into spaces, so a word or counted string broken across
    // lines becomes whole again.
    for (std::size_t i = lines.pos; i < text.size(); ++i)
        if (text[i] != '\n' && text[i] != '\r') joined.push_back(text[i]);
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t hash = joined.find('#', start);
        const std::size_t end = hash == std::string::npos ? joined.size() : hash;
        const std::string_view piece = std::string_view(joined).substr(start, end - start);
        std::string_view lead = piece;
        while (!lead.empty() && blank(lead.front())) lead.remove_prefix(1);
        // A piece that does not look like a record is put back behind its '#'. In "@5 a#b c" the
        // cut leaves "b c", which starts no record, so the entry regains the full five-byte
        // string.
        if (lead.empty() || lead.starts_with("End-of-") || starts_record(lead) || entries.empty()) {
            entries.emplace_back(piece);
        } else {
            entries.back().push_back('#');
            entries.back().append(piece);
        }
        if (hash == std::string::npos) break;
        start = hash + 1;
    }
    std::int64_t counter = 0;
    for (const std::string& e : entries) {
        const std::string_view entry = trim_blank(e);
        if (entry.empty()) continue;
        if (entry.starts_with("End-of-ACIS-data") || entry.starts_with("End-of-ASM-data")) break;
        const bool marker = entry.find("End-of-ACIS-data") != std::string_view::npos ||
                            entry.find("End-of-ASM-data") != std::string_view::npos;
        std::string_view body = entry;
        // Without a '#' after the last record, the end marker sits inside its entry. The text
        // before the marker is still parsed, and then reading stops.
        if (marker) body = trim_blank(entry.substr(0, entry.find("End-of-")));
        // A record that fails is dropped, so a record's index can differ from its position in
        // doc.records.
        if (!body.empty())
            if (auto r = parse_single_record(body, h.version_major, counter)) doc.records.push_back(std::move(*r));
        if (marker) break;
    }
    return doc;
}

}  // namespace plotwerk::acis
