/*
 * Extracts the release year, build, saved path, document GUID and locale from bytes that hold
 * mostly UTF-16 text, without relying on a fixed layout. from_bytes decodes them in two ways:
 * decode_text gives one text to search, and parse_properties gives the "Key: value" lines, tried
 * at both byte alignments. The finders draw on both results, falling back from one to the other.
 * The build must be found before the year, which uses it as a last resort, and the year is the
 * only field whose absence is an error.
 */
#include "rvt/basic_file_info.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "rvt/le_bytes.hpp"
#include "support/text.hpp"

namespace rvt {

namespace basic_file_info {

namespace {

namespace text = support::text;

std::string utf16_units_lossy(const std::vector<std::uint16_t>& units) {
    const std::u16string u(units.begin(), units.end());
    return text::utf16_lossy(u);
}

// Trims code points for which pred holds from both ends.
template <typename Pred>
std::string_view trim_if(std::string_view s, Pred pred) {
    // `first` equal to s.size() means that nothing has been kept yet; `last_end` is the end of the
    // last kept code point. With spaces trimmed, " A: 1 " gives first = 1 and last_end = 5, so "A:
    // 1" remains and its inner space survives.
    std::size_t first = s.size(), last_end = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const auto cp = text::decode_at(s, pos);
        if (!pred(cp.value)) {
            if (first == s.size()) first = pos;
            last_end = pos + cp.length;
        }
        // Steps at least one byte, so a decode of length 0 cannot stall the loop.
        pos += cp.length ? cp.length : 1;
    }
    if (first == s.size()) return s.substr(0, 0);
    return s.substr(first, last_end - first);
}

// Matched exactly, case included. parse_properties counts these keys to tell which byte alignment
// gives real text, so changing the list can change which one is chosen.
constexpr std::array<std::string_view, 20> kKnownKeys = {
    "Build",
    "Format",
    "Author",
    "Username",
    "Worksharing",
    "Revit Build",
    "ClientAppName",
    "Last Save Path",
    "Model Identity",
    "Locale when saved",
    "Central Model Path",
    "Project Spark File",
    "Open Workset Default",
    "Unique Document GUID",
    "Central Model Identity",
    "IsSingleUserCloudModel",
    "Unique Document Increments",
    "All Local Changes Saved To Central",
    "Central model's episode GUID corresponding to the last reload latest",
    "Central model's version number corresponding to the last reload latest",
};

// Used when no locale property is present. The order matters: the first code in this list that
// occurs in the text wins, not the one that occurs earliest.
constexpr std::array<std::string_view, 13> kLocales = {"ENU", "FRA", "DEU", "ESP", "ITA", "RUS", "JPN",
                                                       "CHS", "CHT", "KOR", "PLK", "PTB", "CSY"};

bool is_known(std::string_view key) { return std::find(kKnownKeys.begin(), kKnownKeys.end(), key) != kKnownKeys.end(); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Accepts hex digits of either case in groups of 8-4-4-4-12, without braces. The length test comes
// first and keeps the indexing in range.
bool is_guid(std::string_view s) {
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != '-') return false;
        } else if (!is_hex(s[i])) {
            return false;
        }
    }
    return true;
}

// Lines end at '\r' and '\n', and at U+0A0D: a CR LF written as two single
// bytes inside the UTF-16 text lands in one unit (an unassigned code point),
// and without this break the line's value would carry it.
std::size_t line_end(std::string_view text, std::size_t pos) {
    // The UTF-8 form of U+0A0D, three bytes long; lines_of skips that many after such a break.
    constexpr std::string_view kCrLfUnit = "\xE0\xA8\x8D";
    const std::size_t a = text.find_first_of("\r\n", pos);
    const std::size_t b = text.find(kCrLfUnit, pos);
    // npos is the largest value, so min gives the nearer break, or npos when there is neither.
    return std::min(a, b);
}

std::vector<FileProperty> lines_of(std::string_view text) {
    std::vector<FileProperty> out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = line_end(text, pos);
        const std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (auto p = parse_line(line)) out.push_back(std::move(*p));
        if (end == std::string_view::npos) break;
        // A CR LF pair counts as two breaks; the empty line between them has no colon and is
        // dropped by parse_line.
        pos = end + (text[end] == '\r' || text[end] == '\n' ? 1 : 3);
    }
    return out;
}

std::size_t known_count(const std::vector<FileProperty>& v) {
    return static_cast<std::size_t>(std::count_if(v.begin(), v.end(), [](const FileProperty& p) { return is_known(p.key); }));
}

// With duplicate keys the first one wins. The view points into `props`, which must outlive it. A
// key present with an empty value still returns a view, so callers test for empty as well.
std::optional<std::string_view> first_value(const std::vector<FileProperty>& props, std::string_view key) {
    for (const auto& p : props)
        if (p.key == key) return std::string_view(p.value);
    return std::nullopt;
}

std::string decode_text(std::span<const std::byte> b) {
    auto byte = [&](std::size_t i) { return std::to_integer<unsigned>(b[i]); };
    auto utf16 = [](std::span<const std::byte> rest, bool big) {
        auto units = le_bytes::u16_units(rest);
        // The units were read as little-endian, so big-endian text needs its bytes swapped: "A"
        // stored as 00 41 is read as 0x4100 and becomes 0x0041.
        if (big)
            for (auto& u : units) u = static_cast<std::uint16_t>((u >> 8) | (u << 8));
        return utf16_units_lossy(units);
    };
    if (b.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return text::utf8_lossy(b.subspan(3));
    if (b.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) return utf16(b.subspan(2), false);
    if (b.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) return utf16(b.subspan(2), true);
    // An odd trailing byte is a malformed unit.
    std::string t = utf16(b, false);
    if (b.size() % 2) text::append_utf8(t, text::kReplacement);
    return t;
}

std::optional<std::string> find_build(std::string_view text, const std::vector<FileProperty>& props) {
    if (auto at = text.find("Build: "); at != std::string_view::npos) {
        // Skips the 7 characters of "Build: " and keeps everything through the first ')'. "(Build:
        // 20190327_2315(x64))" gives "20190327_2315(x64)", without the outer bracket.
        const std::size_t from = at + 7;
        if (auto close = text.find(')', from); close != std::string_view::npos)
            return std::string(text.substr(from, close - from + 1));
    }
    // Looks for 8 digits, '_', 4 digits and "(x64)", 18 characters in all. Writing the bound as i
    // + 18 avoids an unsigned underflow on short text.
    for (std::size_t i = 0; i + 18 <= text.size(); ++i) {
        const std::string_view w = text.substr(i, 18);
        if (std::all_of(w.begin(), w.begin() + 8, is_digit) && w[8] == '_' && std::all_of(w.begin() + 9, w.begin() + 13, is_digit) &&
            w.substr(13) == "(x64)")
            return std::string(w);
    }
    if (text.find("Development Build") != std::string_view::npos) return std::string("Development Build");
    if (auto v = first_value(props, "Build"); v && !v->empty()) return std::string(*v);
    if (auto v = first_value(props, "Revit Build"); v && !v->empty()) return std::string(*v);
    return std::nullopt;
}

std::optional<std::uint32_t> find_year(std::string_view text, const std::vector<FileProperty>& props,
                                       const std::optional<std::string>& build) {
    for (std::size_t i = 0; i < text.size();) {
        if (!is_digit(text[i])) {
            ++i;
            continue;
        }
        // Takes the whole run of digits and accepts it only at length 4, so 20190327 is not read
        // as 2019. In "20190327_2315" the second run has 4 digits, but parse_release_year rejects
        // 2315 as out of range.
        std::size_t j = i;
        while (j < text.size() && is_digit(text[j])) ++j;
        if (j - i == 4)
            if (auto y = parse_release_year(text.substr(i, 4))) return y;
        i = j;
    }
    // The properties may come from the odd byte alignment, so they can hold a year that the text
    // does not show.
    if (auto v = first_value(props, "Format"); v && !v->empty())
        if (auto y = parse_release_year(*v)) return y;
    // The last resort is the build date, with the release taken as the following year:
    // 20190327_2315(x64) gives 2020. The bounds 2007 to 2039 keep the result within the 2008 to
    // 2040 that parse_release_year accepts.
    if (build && build->size() >= 9 && std::all_of(build->begin(), build->begin() + 8, is_digit) && (*build)[8] == '_') {
        const std::uint32_t y = static_cast<std::uint32_t>(std::stoul(build->substr(0, 4)));
        if (y >= 2007 && y <= 2039) return y + 1;
    }
    return std::nullopt;
}

std::optional<std::string> find_path(std::string_view text, const std::vector<FileProperty>& props) {
    auto fallback = [&]() -> std::optional<std::string> {
        if (auto v = first_value(props, "Last Save Path"); v && !v->empty()) return std::string(*v);
        return std::nullopt;
    };
    const std::size_t cd = text.find_first_of("CD");
    if (cd == std::string_view::npos) return fallback();
    std::size_t start;
    if (text.substr(cd).starts_with("C:\\") || text.substr(cd).starts_with("D:\\")) {
        start = cd;
    } else {
        const std::size_t colon = text.find(":\\");
        if (colon == std::string_view::npos) return fallback();
        // Steps back to the drive letter before the colon, unless the colon is the first
        // character.
        start = colon == 0 ? 0 : colon - 1;
    }
    const std::string_view rest = text.substr(start);
    // The path has no end mark, so it is cut right after an extension: "C:\x\Tower.rvt" followed
    // by other text ends at ".rvt". The extensions are tried in this order, and without a match
    // the saved-path property is used.
    for (std::string_view ext : {".rvt", ".rfa", ".rte", ".rft"}) {
        if (auto e = rest.find(ext); e != std::string_view::npos) return std::string(rest.substr(0, e + ext.size()));
    }
    return fallback();
}

}  // namespace

// U+FFFD counts as padding because lossy decoding puts it where the bytes were not valid text.
bool is_padding(std::uint32_t cp) noexcept { return cp == 0 || cp == 0xFFFD || text::is_white_space(static_cast<char32_t>(cp)); }

std::optional<bool> parse_bool(std::string_view text) {
    text = text::trim(text);
    if (text == "1") return true;
    if (text == "0") return false;
    // Only the first argument is lowered, so the second must already be in lower case.
    auto lower_eq = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return (x >= 'A' && x <= 'Z' ? static_cast<char>(x + 32) : x) == y;
               });
    };
    if (lower_eq(text, "false")) return false;
    if (lower_eq(text, "true")) return true;
    return std::nullopt;
}

std::optional<std::uint32_t> parse_release_year(std::string_view text) {
    text = text::trim(text);
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
    std::uint32_t v = 0;
    // from_chars reports a number too large for 32 bits as an error, where plain arithmetic would
    // wrap and might land in the valid range.
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    if (v < 2008 || v > 2040) return std::nullopt;
    return v;
}

// Reads one "Key: value" line, or nothing if it does not have that form. The split is at the first
// colon, so a value may contain more: "Last Save Path: C:\a.rvt" keeps "C:\a.rvt" whole.
std::optional<FileProperty> parse_line(std::string_view line) {
    line = trim_if(line, [](char32_t c) { return is_padding(c); });
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view key = text::trim(line.substr(0, colon));
    // The limits on length, first letter and characters turn away binary data that happens to
    // decode with a colon in it.
    if (key.empty() || key.size() > 96 || !is_alpha(key.front())) return std::nullopt;
    for (char c : key)
        if (!is_alpha(c) && !is_digit(c) && c != ' ' && c != '\'' && c != '-' && c != '_') return std::nullopt;
    FileProperty p{std::string(key), {}};
    // The trim above has already removed a trailing space, so "Username: " also ends at its colon
    // and gives an empty value.
    if (colon + 1 == line.size()) return p;
    // Without this a bare path such as "C:\a.rvt" would become a property with the key "C".
    if (line[colon + 1] != ' ') return std::nullopt;
    const std::string_view value = trim_if(line.substr(colon + 2), [](char32_t c) { return is_padding(c); });
    p.value = std::string(value);
    if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        // Booleans stored as 8-bit text inside the UTF-16 stream.
        std::string bytes;
        bool stop = false;
        // Splits each unit back into its two bytes, low byte first, until a zero byte. "False"
        // followed by a zero byte was read as 0x6146, 0x736C, 0x0065 and comes back as "Fa", "ls",
        // "e".
        for (char16_t u : text::to_utf16(value)) {
            const auto lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            if (lo == 0) break;
            bytes.push_back(lo);
            if (hi == 0) {
                stop = true;
                break;
            }
            bytes.push_back(hi);
        }
        (void)stop;
        // The value is replaced only if the bytes spell a boolean, so ordinary non-ASCII text such
        // as a user name stays as decoded.
        if (text::is_valid_utf8(bytes))
            if (auto b = parse_bool(bytes)) p.value = *b ? "True" : "False";
    }
    return p;
}

// The UTF-16 text may start at an odd offset, so the bytes are decoded from 0 and from 1 and the
// result with more known keys is chosen, offset 0 on a tie.
std::vector<FileProperty> parse_properties(std::span<const std::byte> bytes) {
    auto decode_from = [&](std::size_t start) {
        if (bytes.size() <= start) return std::vector<FileProperty>{};
        return lines_of(utf16_units_lossy(le_bytes::u16_units(bytes.subspan(start))));
    };
    auto a = decode_from(0);
    auto b = decode_from(1);
    const std::size_t ka = known_count(a), kb = known_count(b);
    auto& chosen = kb > ka ? b : a;
    auto& other = kb > ka ? a : b;
    // With no known key in either decoding, the lines are taken for noise and none are returned.
    if (known_count(chosen) == 0) return {};
    std::vector<FileProperty> out = chosen;
    // The other alignment adds only known keys that are still absent; the chosen one keeps its
    // unknown keys too.
    for (const auto& p : other) {
        if (!is_known(p.key)) continue;
        if (std::none_of(out.begin(), out.end(), [&](const FileProperty& q) { return q.key == p.key; })) out.push_back(p);
    }
    return out;
}

}  // namespace basic_file_info

std::expected<BasicFileInfo, rvt::error::Error> BasicFileInfo::from_bytes(std::span<const std::byte> bytes) {
    using namespace basic_file_info;
    BasicFileInfo info;
    info.text = decode_text(bytes);
    // Works on the raw bytes, not on info.text, because it tries both alignments itself.
    info.properties = parse_properties(bytes);
    const std::string_view text = info.text;
    info.build = find_build(text, info.properties);
    auto year = find_year(text, info.properties, info.build);
    if (!year) return std::unexpected(rvt::error::Error::basic_file_info("no 4-digit Revit version found"));
    info.release_year = *year;
    info.recorded_path = find_path(text, info.properties);
    // A property that does not have the form of a GUID is passed over for the first 36 characters
    // in the text that do.
    if (auto g = first_value(info.properties, "Unique Document GUID"); g && is_guid(*g)) {
        info.document_guid = std::string(*g);
    } else {
        for (std::size_t i = 0; i + 36 <= text.size(); ++i)
            if (is_guid(text.substr(i, 36))) {
                info.document_guid = std::string(text.substr(i, 36));
                break;
            }
    }
    if (auto l = first_value(info.properties, "Locale when saved"); l && !l->empty()) {
        info.locale = std::string(*l);
    } else {
        for (std::string_view code : kLocales)
            if (text.find(code) != std::string_view::npos) {
                info.locale = std::string(code);
                break;
            }
    }
    return info;
}

}  // namespace rvt
