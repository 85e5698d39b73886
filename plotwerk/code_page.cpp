#include "plotwerk/code_page.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "support/codepage.hpp"
#include "support/text.hpp"

namespace plotwerk {

namespace cp = support::codepage;

namespace {

const cp::Codec* codec_named(std::string_view name) {
    auto c = cp::find(name);
    return c ? *c : nullptr;
}

const cp::Codec& utf8_codec() {
    static const cp::Codec* c = codec_named("UTF-8");
    return *c;
}

bool starts_with(std::span<const std::byte> b, std::initializer_list<unsigned> prefix) {
    if (b.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (unsigned p : prefix) {
        if (static_cast<unsigned>(b[i++]) != p) return false;
    }
    return true;
}

// The Encoding Standard's UTF-16 encodings encode as UTF-8.
bool writes_utf8(const cp::Codec* c) { return c && (c->name() == "UTF-16LE" || c->name() == "UTF-16BE"); }

void append_replacement(std::string& out) { support::text::append_utf8(out, support::text::kReplacement); }

}  // namespace

// ---- LegacyEncoding --------------------------------------------------------

std::optional<LegacyEncoding> LegacyEncoding::converter(std::string_view name) {
    // The DOS pages are their own kind, not converters.
    if (name.size() >= 3 && support::text::equals_ignore_ascii_case(name.substr(0, 3), "IBM") &&
        !support::text::equals_ignore_ascii_case(name, "IBM866")) {
        return std::nullopt;
    }
    const cp::Codec* c = codec_named(name);
    if (!c) return std::nullopt;
    return LegacyEncoding(Kind::Converter, c, 0);
}

std::optional<LegacyEncoding> LegacyEncoding::dos_code_page(std::uint16_t number) {
    static constexpr std::uint16_t kPages[] = {437, 850, 852, 855, 857, 860, 861, 863, 864, 865, 869};
    for (std::uint16_t p : kPages) {
        if (p == number) {
            const cp::Codec* c = codec_named(fmt::format("IBM{}", number));
            if (!c) return std::nullopt;
            return LegacyEncoding(Kind::DosCodePage, c, number);
        }
    }
    return std::nullopt;
}

LegacyEncoding LegacyEncoding::johab() noexcept { return LegacyEncoding(Kind::Johab, nullptr, 0); }

LegacyEncoding LegacyEncoding::windows_1252() {
    static const LegacyEncoding e = *converter("windows-1252");
    return e;
}

std::string LegacyEncoding::name() const {
    switch (kind_) {
        case Kind::Converter:
            return std::string(codec_->name());
        case Kind::DosCodePage:
            return fmt::format("DOS{}", dos_);
        case Kind::Johab:
            return "Johab";
    }
    return {};
}

bool LegacyEncoding::decode_append(std::span<const std::byte> bytes, std::string& out) const {
    if (kind_ != Kind::Johab) return codec_->decode_append(bytes, out);
    bool ok = true;
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
        } else if (i + 1 == bytes.size()) {
            append_replacement(out);
            ok = false;
            ++i;
        } else if (auto c = johab::decode_pair(lead, static_cast<std::uint8_t>(bytes[i + 1]))) {
            support::text::append_utf8(out, *c);
            i += 2;
        } else {
            append_replacement(out);
            ok = false;
            ++i;
        }
    }
    return ok;
}

bool LegacyEncoding::keeps_ascii() const { return kind_ == Kind::Johab || cp::keeps_ascii(*codec_); }

bool LegacyEncoding::single_byte() const noexcept { return kind_ != Kind::Johab && codec_->is_single_byte(); }

LegacyEncoding::Decoded LegacyEncoding::decode(std::span<const std::byte> bytes) const {
    if (kind_ == Kind::Converter) {
        const char* bom_codec = nullptr;
        std::size_t bom = 0;
        if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) {
            bom_codec = "UTF-8";
            bom = 3;
        } else if (starts_with(bytes, {0xFF, 0xFE})) {
            bom_codec = "UTF-16LE";
            bom = 2;
        } else if (starts_with(bytes, {0xFE, 0xFF})) {
            bom_codec = "UTF-16BE";
            bom = 2;
        }
        if (bom_codec) {
            LegacyEncoding used(Kind::Converter, codec_named(bom_codec), 0);
            return used.decode_without_bom(bytes.subspan(bom));
        }
    }
    return decode_without_bom(bytes);
}

LegacyEncoding::Decoded LegacyEncoding::decode_without_bom(std::span<const std::byte> bytes) const {
    Decoded d{std::string(), *this, false};
    d.had_errors = !decode_append(bytes, d.text);
    return d;
}

bool LegacyEncoding::encode_char(char32_t c, std::vector<std::uint8_t>& out) const {
    if (c < 0x80 && kind_ != Kind::DosCodePage) {
        // Every converter we encode with (UTF-16 writes UTF-8) and Johab keep ASCII.
        out.push_back(static_cast<std::uint8_t>(c));
        return true;
    }
    if (kind_ == Kind::Johab) return johab::encode_char(c, out);
    std::vector<std::byte> tmp;
    const cp::Codec& codec = writes_utf8(codec_) ? utf8_codec() : *codec_;
    if (!codec.encode_char(c, tmp)) return false;
    for (std::byte b : tmp) out.push_back(static_cast<std::uint8_t>(b));
    return true;
}

LegacyEncoding::Encoded LegacyEncoding::encode(std::string_view text) const {
    LegacyEncoding used = *this;
    if (writes_utf8(codec_)) {
        used = LegacyEncoding(Kind::Converter, &utf8_codec(), 0);
    }
    Encoded e{{}, used, false};
    e.bytes.reserve(text.size());
    for (support::text::CodePoint cp : support::text::code_points(text)) {
        if (encode_char(cp.value, e.bytes)) continue;
        e.had_errors = true;
        if (kind_ == Kind::Converter) {
            for (char ch : fmt::format("&#{};", static_cast<std::uint32_t>(cp.value))) {
                e.bytes.push_back(static_cast<std::uint8_t>(ch));
            }
        } else {
            e.bytes.push_back(0x3F);
        }
    }
    return e;
}

// ---- Code-page names -------------------------------------------------------

namespace {

struct NameEncoding {
    std::string_view name;  // lower case
    std::string_view converter;
    std::uint16_t dos = 0;
};

constexpr NameEncoding kCodePageNames[] = {
    {"ansi_874", "windows-874"},
    {"ansi_1250", "windows-1250"},
    {"ansi_1251", "windows-1251"},
    {"ansi_1252", "windows-1252"},
    {"ansi_1253", "windows-1253"},
    {"ansi_1254", "windows-1254"},
    {"ansi_1255", "windows-1255"},
    {"ansi_1256", "windows-1256"},
    {"ansi_1257", "windows-1257"},
    {"ansi_1258", "windows-1258"},
    {"iso8859-1", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso8859-9", "windows-1254"},
    {"iso_8859-9", "windows-1254"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso_8859-10", "ISO-8859-10"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso_8859-13", "ISO-8859-13"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso_8859-14", "ISO-8859-14"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso_8859-15", "ISO-8859-15"},
    {"dos437", {}, 437},
    {"dos850", {}, 850},
    {"dos852", {}, 852},
    {"dos855", {}, 855},
    {"dos857", {}, 857},
    {"dos860", {}, 860},
    {"dos861", {}, 861},
    {"dos863", {}, 863},
    {"dos864", {}, 864},
    {"dos865", {}, 865},
    {"dos869", {}, 869},
    {"dos866", "IBM866"},
    {"dos932", "Shift_JIS"},
    {"ansi_932", "Shift_JIS"},
    {"dos950", "Big5"},
    {"ansi_950", "Big5"},
    {"big5", "Big5"},
    {"gb2312", "GBK"},
    {"ansi_936", "GBK"},
    {"korean", "EUC-KR"},
    {"ansi_949", "EUC-KR"},
    {"johab", {}, 0},
    {"koi8-r", "KOI8-R"},
    {"koi8-u", "KOI8-U"},
    {"mac-roman", "macintosh"},
};

// The DWG code-page numbers 1 to 44 and their names.
constexpr std::array<std::string_view, 44> kDwgNames = {
    "ASCII",     "ISO8859-1", "ISO8859-2", "ISO8859-3", "ISO8859-4", "ISO8859-5", "ISO8859-6", "ISO8859-7",
    "ISO8859-8", "ISO8859-9", "DOS437",    "DOS850",    "DOS852",    "DOS855",    "DOS857",    "DOS860",
    "DOS861",    "DOS863",    "DOS864",    "DOS865",    "DOS869",    "ANSI_932",  "MAC-ROMAN", "BIG5",
    "KOREAN",    "JOHAB",     "DOS866",    "ANSI_1250", "ANSI_1251", "ANSI_1252", "GB2312",    "ANSI_1253",
    "ANSI_1254", "ANSI_1255", "ANSI_1256", "ANSI_1257", "ANSI_874",  "ANSI_932",  "GB2312",    "KOREAN",
    "BIG5",      "JOHAB",     "UTF-8",     "ANSI_1258",
};

struct DwgAlias {
    std::string_view name;  // lower case
    std::uint16_t number;
};

constexpr DwgAlias kDwgAliases[] = {
    {"ascii", 1},      {"iso8859-1", 2},  {"iso_8859-1", 2}, {"iso8859-2", 3},   {"iso_8859-2", 3},
    {"iso8859-3", 4},  {"iso_8859-3", 4}, {"iso8859-4", 5},  {"iso_8859-4", 5},  {"iso8859-5", 6},
    {"iso_8859-5", 6}, {"iso8859-6", 7},  {"iso_8859-6", 7}, {"iso8859-7", 8},   {"iso_8859-7", 8},
    {"iso8859-8", 9},  {"iso_8859-8", 9}, {"iso8859-9", 10}, {"iso_8859-9", 10}, {"dos437", 11},
    {"dos850", 12},    {"dos852", 13},    {"dos855", 14},    {"dos857", 15},     {"dos860", 16},
    {"dos861", 17},    {"dos863", 18},    {"dos864", 19},    {"dos865", 20},     {"dos869", 21},
    {"dos932", 22},    {"ansi_932", 22},  {"mac-roman", 23}, {"big5", 24},       {"dos950", 24},
    {"ansi_950", 24},  {"korean", 25},    {"ansi_949", 25},  {"johab", 26},      {"dos866", 27},
    {"ansi_1250", 28}, {"ansi1250", 28},  {"ansi_1251", 29}, {"ansi1251", 29},   {"ansi_1252", 30},
    {"ansi1252", 30},  {"gb2312", 31},    {"ansi_936", 31},  {"ansi_1253", 32},  {"ansi1253", 32},
    {"ansi_1254", 33}, {"ansi1254", 33},  {"ansi_1255", 34}, {"ansi1255", 34},   {"ansi_1256", 35},
    {"ansi1256", 35},  {"ansi_1257", 36}, {"ansi1257", 36},  {"ansi_874", 37},   {"utf8", 43},
    {"utf-8", 43},     {"unicode", 43},   {"ansi_65001", 43}, {"ansi_1258", 44}, {"ansi1258", 44},
};

constexpr std::uint16_t kDefaultDwgCodePage = 30;  // ANSI_1252

// The names that mean UTF-8 ("ANSI_65001" after the Windows number of
// UTF-8), lower case.
constexpr std::array<std::string_view, 5> kUtf8Names{"utf8", "utf-8", "unicode", "ascii", "ansi_65001"};

// A code-page name as the lookups compare it: without the white space that
// writers leave around it.
std::string_view unpadded_name(std::string_view name) noexcept { return support::text::trim(name); }

bool names_utf8(std::string_view name) noexcept {
    for (std::string_view utf8 : kUtf8Names)
        if (support::text::equals_ignore_ascii_case(name, utf8)) return true;
    return false;
}

}  // namespace

std::optional<LegacyEncoding> try_encoding_from_code_page(std::string_view name) {
    name = unpadded_name(name);
    for (const NameEncoding& n : kCodePageNames) {
        if (!support::text::equals_ignore_ascii_case(n.name, name)) continue;
        if (!n.converter.empty()) return LegacyEncoding::converter(n.converter);
        if (n.dos != 0) return LegacyEncoding::dos_code_page(n.dos);
        return LegacyEncoding::johab();
    }
    return std::nullopt;
}

std::optional<LegacyEncoding> encoding_from_code_page(std::string_view name) {
    if (names_utf8(unpadded_name(name))) return std::nullopt;
    if (auto e = try_encoding_from_code_page(name)) return e;
    return LegacyEncoding::windows_1252();
}

bool knows_code_page(std::string_view name) {
    return names_utf8(unpadded_name(name)) || try_encoding_from_code_page(name).has_value();
}

namespace {

void append_decoded(const LegacyEncoding& page, std::string_view bytes, std::string& out) {
    out += page.decode_without_bom(std::as_bytes(std::span(bytes.data(), bytes.size()))).text;
}

// How many bytes from the start are plain ASCII, which reads alike in every
// code page.
std::size_t ascii_prefix(std::string_view s) noexcept {
    std::size_t n = 0;
    while (n < s.size() && static_cast<unsigned char>(s[n]) < 0x80) ++n;
    return n;
}

// Whether valid UTF-8 holds a C1 control (U+0080 to U+009F, C2 80 to C2
// 9F), which no drawing text means. In valid UTF-8 the byte C2 only leads.
bool holds_c1_control(std::string_view utf8) noexcept {
    for (std::size_t at = utf8.find('\xC2'); at != std::string_view::npos && at + 1 < utf8.size();
         at = utf8.find('\xC2', at + 1))
        if (static_cast<unsigned char>(utf8[at + 1]) < 0xA0) return true;
    return false;
}

// Where the bytes from pos stop being valid UTF-8 (invalid: false), or stop
// being bytes that begin no UTF-8 character (invalid: true).
std::size_t run_end(std::string_view s, std::size_t pos, bool invalid) noexcept {
    while (pos < s.size()) {
        const support::text::CodePoint cp = support::text::decode_at(s, pos);
        if (cp.valid == invalid) break;
        pos += cp.length;
    }
    return pos;
}

// A code page of one byte to a character: each run of valid UTF-8 as it
// stands, the bytes between by the page (from `from`, the first byte that
// is not UTF-8).
void decode_runs(std::string_view s, std::size_t from, const LegacyEncoding& page, std::string& out) {
    out.append(s, 0, from);
    while (from < s.size()) {
        const std::size_t good = run_end(s, from, true);
        if (good > from) append_decoded(page, s.substr(from, good - from), out);
        from = run_end(s, good, false);
        out.append(s, good, from - good);
    }
}

// Where the UTF-8 character ends that the end of a group at `cut` falls
// inside, made by the bytes on both sides of it; cut itself where none does.
std::size_t end_of_cut_character(std::string_view s, std::size_t cut) noexcept {
    std::size_t lead = cut - 1;
    for (int back = 0; back < 3 && lead > 0 && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80; ++back)
        --lead;
    const support::text::CodePoint cp = support::text::decode_at(s, lead);
    return cp.valid && lead + cp.length > cut ? lead + cp.length : cut;
}

// How a group of bytes of a code page of two bytes to a character reads:
// as UTF-8 as it stands; by UTF-8, each UTF-8 character as it stands and
// the bytes between by the page; or all of it by the page.
enum class GroupRead : std::uint8_t { Utf8, Mixed, Page };

// The group's bytes alone: valid UTF-8 is UTF-8; else by UTF-8 where it
// holds more UTF-8 characters (not ASCII) than runs of bytes that are not
// (a UTF-8 text with a character of the page in it), else by the page.
GroupRead group_vote(std::string_view s) noexcept {
    std::size_t utf8 = 0, other = 0;
    bool in_other = false;
    for (std::size_t pos = 0; pos < s.size();) {
        const support::text::CodePoint cp = support::text::decode_at(s, pos);
        if (!cp.valid && !in_other) ++other;
        else if (cp.valid && cp.length > 1) ++utf8;
        in_other = !cp.valid;
        pos += std::max<std::size_t>(cp.length, 1);
    }
    if (other == 0) return GroupRead::Utf8;
    return utf8 > other ? GroupRead::Mixed : GroupRead::Page;
}

LegacyEncoding::Decoded page_decoded(const LegacyEncoding& page, std::string_view bytes) {
    return page.decode_without_bom(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

bool is_ascii_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether the UTF-8 character of `length` bytes at `at` of the group, kept
// as it stands, tells of a UTF-8 text in a drawing of the page: one of
// three or four bytes does, as the page has none so long; a C1 control
// never does; one of two bytes that the page does not read as one
// character of its own does (Shift_JIS reads none so, its bytes C2 to DF
// being characters alone); one that the page does read so (GBK reads every
// such pair: a text of the page can look like UTF-8 pair by pair) only
// beside an ASCII letter, as the letters of a Latin word stand ("Größe"),
// where the page's characters stand among their own.
bool speaks_for_utf8(std::string_view group, std::size_t at, std::size_t length, const LegacyEncoding& page) {
    if (length != 2) return length > 2;
    const std::string_view character = group.substr(at, 2);
    if (character[0] == '\xC2' && static_cast<unsigned char>(character[1]) < 0xA0) return false;
    if ((at > 0 && is_ascii_letter(group[at - 1])) ||
        (at + 2 < group.size() && is_ascii_letter(group[at + 2])))
        return true;
    const LegacyEncoding::Decoded read = page_decoded(page, character);
    return read.had_errors || support::text::decode_at(read.text, 0).length != read.text.size();
}

// The bytes with the byte after them by the page, where it takes that byte
// as the second of their last character: `alone` (the bytes by the page)
// ends in a replacement character where, with the byte, one character
// stands in its place. Nothing otherwise.
std::optional<LegacyEncoding::Decoded> with_next_byte(const LegacyEncoding& page, std::string_view bytes, char next,
                                                      std::string_view alone) {
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    if (!alone.ends_with(kReplacement)) return std::nullopt;
    std::string longer(bytes);
    longer += next;
    LegacyEncoding::Decoded read = page_decoded(page, longer);
    const std::string_view text = read.text;
    const std::string_view head = alone.substr(0, alone.size() - kReplacement.size());
    if (!text.starts_with(head)) return std::nullopt;
    const std::string_view last = text.substr(head.size());
    const support::text::CodePoint cp = support::text::decode_at(last, 0);
    if (!cp.valid || cp.length != last.size() || last == kReplacement) return std::nullopt;
    return read;
}

// The bytes by the page. `next` holds the bytes after them: where the
// page's last character takes the first of them as its second (0x5C after
// 0x95 in Shift_JIS, or a character split between two groups), it is
// decoded with it. Gives how many of them it took, and sets `whole` to
// whether every byte read as a character.
std::size_t read_by_page(std::string_view bytes, std::string_view next, const LegacyEncoding& page,
                         std::string& out, bool& whole) {
    LegacyEncoding::Decoded piece = page_decoded(page, bytes);
    std::size_t took = 0;
    if (piece.had_errors && !next.empty())
        if (std::optional<LegacyEncoding::Decoded> longer = with_next_byte(page, bytes, next.front(), piece.text)) {
            piece = std::move(*longer);
            took = 1;
        }
    out += piece.text;
    whole = !piece.had_errors;
    return took;
}

// The group by UTF-8: each UTF-8 character as it stands, the bytes between
// by the page (with the first byte of the UTF-8 after them where the page
// reads them whole only so). Gives how many bytes of `next` it took (see
// read_by_page), and sets `speaks` where a character it kept as UTF-8
// speaks for UTF-8.
std::size_t read_by_utf8(std::string_view s, std::string_view next, const LegacyEncoding& page,
                         std::string& out, bool& speaks) {
    speaks = false;
    for (std::size_t from = 0; from < s.size();) {
        const std::size_t bad = run_end(s, from, false);
        out.append(s, from, bad - from);
        for (std::size_t at = from; !speaks && at < bad;) {
            const std::size_t length = support::text::decode_at(s, at).length;
            speaks = speaks_for_utf8(s, at, length, page);
            at += length;
        }
        if (bad == s.size()) break;
        std::size_t good = run_end(s, bad, true);
        bool whole = true;
        if (good == s.size()) return read_by_page(s.substr(bad), next, page, out, whole);
        LegacyEncoding::Decoded piece = page_decoded(page, s.substr(bad, good - bad));
        if (piece.had_errors) {
            LegacyEncoding::Decoded longer = page_decoded(page, s.substr(bad, good + 1 - bad));
            if (!longer.had_errors) {
                piece = std::move(longer);
                ++good;
            }
        }
        out += piece.text;
        from = good;
    }
    return 0;
}

// How a group reads (`next`: the bytes after it). A group of ASCII needs
// no decision, nor one of valid UTF-8 without a C1 control. Else the page
// comes first: a group that it reads whole is read by it unless a
// character that a reading by UTF-8 keeps speaks for UTF-8
// (speaks_for_utf8); failing that, the group's vote (group_vote) decides.
GroupRead group_read(std::string_view s, std::string_view next, const LegacyEncoding& page) {
    const std::string_view rest = s.substr(ascii_prefix(s));
    if (rest.empty()) return GroupRead::Utf8;
    const bool valid = !support::text::find_invalid_utf8(rest);
    if (valid && !holds_c1_control(rest)) return GroupRead::Utf8;
    const GroupRead vote = valid ? GroupRead::Utf8 : group_vote(rest);
    if (vote == GroupRead::Page) return vote;
    std::string scratch;
    bool whole = false;
    read_by_page(s, next, page, scratch, whole);
    if (!whole) return vote;
    bool speaks = false;
    scratch.clear();
    read_by_utf8(s, next, page, scratch, speaks);
    return speaks ? vote : GroupRead::Page;
}

// One group decoded as group_read says; gives how many bytes of `next` it
// took (see read_by_page), and sets `paged` when the page read some of its
// bytes.
std::size_t decode_page_group(std::string_view s, std::string_view next, const LegacyEncoding& page,
                              std::string& out, bool& paged) {
    bool unused = false;
    switch (group_read(s, next, page)) {
        case GroupRead::Utf8:
            out.append(s);
            return 0;
        case GroupRead::Page:
            paged = true;
            return read_by_page(s, next, page, out, unused);
        case GroupRead::Mixed:
            break;
    }
    paged = true;
    return read_by_utf8(s, next, page, out, unused);
}

// A code page of two bytes to a character: each group is read by its own
// bytes (decode_page_group), never worse than it reads alone, once a
// character whose bytes cross the end of one is made whole in the group
// before: a UTF-8 character where that group reads by UTF-8 with it
// (GroupRead::Utf8 or Mixed), else a character of the page whose second
// byte opens the next group. Gives whether the page read some bytes.
bool decode_groups(std::string_view s, std::span<const std::size_t> ends, const LegacyEncoding& page,
                   std::string& out) {
    bool paged = false;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= ends.size(); ++k) {
        std::size_t end = k < ends.size() ? std::min(ends[k], s.size()) : s.size();
        if (end <= start) continue;  // the group before took this one's bytes
        if (end < s.size()) {
            const std::size_t whole = end_of_cut_character(s, end);
            if (whole > end &&
                group_read(s.substr(start, whole - start), s.substr(whole), page) != GroupRead::Page)
                end = whole;
        }
        end += decode_page_group(s.substr(start, end - start), s.substr(end), page, out, paged);
        start = end;
    }
    return paged;
}

}  // namespace

std::string decode_utf8_or(std::string_view bytes, const std::optional<LegacyEncoding>& other,
                           std::span<const std::size_t> group_ends, bool* fell_back) {
    if (fell_back) *fell_back = false;
    // Plain ASCII, most texts, reads alike in every code page.
    const std::size_t ascii = ascii_prefix(bytes);
    if (ascii == bytes.size()) return std::string(bytes);
    const std::string_view rest = bytes.substr(ascii);
    const std::optional<std::size_t> bad = support::text::find_invalid_utf8(rest);
    // A code-page name not known is read as windows-1252.
    static const LegacyEncoding unnamed = *encoding_from_code_page("");
    const LegacyEncoding& page = other ? *other : unnamed;
    // Valid UTF-8 is the text as it stands, but where a code page of two
    // bytes to a character may read a C1 control's bytes as its own.
    if (!bad && (page.single_byte() || !holds_c1_control(rest))) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    bool paged = true;
    if (page.single_byte())
        decode_runs(bytes, ascii + *bad, page, out);
    else
        paged = decode_groups(bytes, group_ends, page, out) || bad.has_value();
    if (fell_back) *fell_back = paged;
    return out;
}

LegacyEncoding encoding_from_dwg_code_page(std::uint16_t number) {
    // Found once for each number, as readers ask for every text they
    // decode; slot 0 serves every number outside the table.
    static const std::vector<LegacyEncoding> found = [] {
        std::vector<LegacyEncoding> out;
        for (std::uint16_t n = 0; n <= kDwgNames.size(); ++n) {
            const auto e = encoding_from_code_page(dwg_code_page_name(n));
            out.push_back(e ? *e : LegacyEncoding::windows_1252());
        }
        return out;
    }();
    return found[number <= kDwgNames.size() ? number : 0];
}

std::string_view dwg_code_page_name(std::uint16_t number) noexcept {
    if (number >= 1 && number <= kDwgNames.size()) return kDwgNames[number - 1];
    return kDwgNames[kDefaultDwgCodePage - 1];
}

std::optional<std::uint16_t> find_dwg_code_page_index(std::string_view name) noexcept {
    name = unpadded_name(name);
    for (const DwgAlias& a : kDwgAliases) {
        if (support::text::equals_ignore_ascii_case(a.name, name)) return a.number;
    }
    return std::nullopt;
}

std::uint16_t dwg_code_page_index(std::string_view name) noexcept {
    return find_dwg_code_page_index(name).value_or(kDefaultDwgCodePage);
}

// ---- Colour-book names -----------------------------------------------------

std::optional<std::string> join_color_book_name(const std::optional<std::string>& book,
                                                const std::optional<std::string>& color) {
    bool has_book = book && !book->empty();
    bool has_color = color && !color->empty();
    if (has_book && has_color) return *book + "$" + *color;
    if (has_book) return *book + "$";
    if (has_color) return *color;
    return std::nullopt;
}

std::pair<std::optional<std::string>, std::optional<std::string>> split_color_book_name(
    std::string_view name) {
    auto part = [](std::string_view s) -> std::optional<std::string> {
        if (s.empty()) return std::nullopt;
        return std::string(s);
    };
    std::size_t dollar = name.find('$');
    if (dollar == std::string_view::npos) return {std::nullopt, part(name)};
    return {part(name.substr(0, dollar)), part(name.substr(dollar + 1))};
}

}  // namespace plotwerk
