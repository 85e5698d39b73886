// Korean Johab (KS X 1001 annex 3, Windows code page 1361): Hangul as three
// 5-bit jamo fields, symbols and Hanja as a rearrangement of the KS X 1001
// rows, which EUC-KR's table decodes.

#include <array>

#include "plotwerk/code_page.hpp"
#include "support/codepage.hpp"
#include "support/text.hpp"

namespace plotwerk::johab {

namespace {

// The medial field of each of the 21 vowels, in Unicode order.
constexpr std::array<std::uint8_t, 21> kMedial = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                                  18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
// Field values that stand for an absent jamo. The initial and medial fills lie outside the values
// that decode_pair takes for syllables, while the final fill 1 is also the final field of a
// syllable without a final consonant.
constexpr std::uint8_t kInitialFill = 1;
constexpr std::uint8_t kMedialFill = 2;
constexpr std::uint8_t kFinalFill = 1;

// The way back through kMedial. Its values have gaps, so fields such as 8, 9, 16 and 17 belong to
// no vowel and give nothing.
std::optional<std::uint8_t> medial_index(std::uint8_t field) {
    for (std::uint8_t i = 0; i < kMedial.size(); ++i) {
        if (kMedial[i] == field) return i;
    }
    return std::nullopt;
}

// The high bit is set and each field takes five bits, so callers must keep the fields below 32.
// Initial 2, medial 3 and final 1 make 0x8861, the syllable U+AC00.
constexpr std::uint16_t code_of(unsigned initial, unsigned medial, unsigned final_) {
    return static_cast<std::uint16_t>(0x8000 | (initial << 10) | (medial << 5) | final_);
}

// The 51 compatibility jamo U+3131 to U+3163 and their lone-jamo codes: the
// consonants that begin syllables as initials, the consonant clusters as
// finals, the vowels as medials.
constexpr std::array<std::uint16_t, 51> kJamoCodes = [] {
    std::array<std::uint16_t, 51> t{};
    // U+3131..U+314E: 30 consonants; 0 marks an initial, else the final field.
    constexpr std::uint8_t consonants[30][2] = {
        {0, 2},  {0, 3},  {1, 4},  {0, 4},  {1, 6},  {1, 7},  {0, 5},  {0, 6},  {0, 7},  {1, 10},
        {1, 11}, {1, 12}, {1, 13}, {1, 14}, {1, 15}, {1, 16}, {0, 8},  {0, 9},  {0, 10}, {1, 20},
        {0, 11}, {0, 12}, {0, 13}, {0, 14}, {0, 15}, {0, 16}, {0, 17}, {0, 18}, {0, 19}, {0, 20},
    };
    for (std::size_t i = 0; i < 30; ++i) {
        // The other two fields get their fills: U+3131, an initial with field 2, becomes 0x8841,
        // and U+3133, a final with field 4, becomes 0x8444.
        bool is_final = consonants[i][0] == 1;
        unsigned field = consonants[i][1];
        t[i] = is_final ? code_of(kInitialFill, kMedialFill, field) : code_of(field, kMedialFill, kFinalFill);
    }
    for (std::size_t v = 0; v < 21; ++v) t[30 + v] = code_of(kInitialFill, kMedial[v], kFinalFill);
    return t;
}();

// The lookup runs once and its result is kept, null included, so both users test for null before
// they convert.
const support::codepage::Codec* euc_kr() {
    static const support::codepage::Codec* c = [] {
        auto found = support::codepage::find("EUC-KR");
        return found ? *found : nullptr;
    }();
    return c;
}

std::optional<char32_t> decode_euc_kr(unsigned g, unsigned l) {
    const support::codepage::Codec* c = euc_kr();
    if (!c) return std::nullopt;
    std::byte in[2] = {static_cast<std::byte>(g), static_cast<std::byte>(l)};
    std::string out;
    if (!c->decode_append(in, out)) return std::nullopt;
    std::u32string chars = support::text::to_utf32(out);
    // A pair must give exactly one character, since the callers map one code to one character.
    if (chars.size() != 1) return std::nullopt;
    return chars[0];
}

}  // namespace

std::optional<char32_t> decode_pair(std::uint8_t lead, std::uint8_t trail) {
    if (lead <= 0x83) return std::nullopt;
    if (lead <= 0xD3) {
        auto code = static_cast<std::uint16_t>((lead << 8) | trail);
        // Lone jamo have to be looked up before the syllable arithmetic, which refuses their
        // fills: 0x8841 has medial field 2, which is no vowel.
        for (std::size_t i = 0; i < kJamoCodes.size(); ++i) {
            if (kJamoCodes[i] == code) return static_cast<char32_t>(0x3131 + i);
        }
        unsigned initial = (code >> 10) & 31;
        auto medial = medial_index(static_cast<std::uint8_t>((code >> 5) & 31));
        unsigned final_field = code & 31;
        if (initial < 2 || initial > 20 || !medial) return std::nullopt;
        unsigned final_index;
        // Field 18 is unused, so fields 1 to 17 give indexes 0 to 16 and fields 19 to 29 give 17
        // to 27.
        if (final_field >= 1 && final_field <= 17) {
            final_index = final_field - 1;
        } else if (final_field >= 19 && final_field <= 29) {
            final_index = final_field - 2;
        } else {
            return std::nullopt;
        }
        // Each initial spans 588 syllables, 21 vowels times 28 finals. 0xD065 has the fields 20, 3
        // and 5, so 588 * 18 + 0 + 4 = 10588, which is U+D55C.
        return static_cast<char32_t>(0xAC00 + 588 * (initial - 2) + 28 * *medial + final_index);
    }
    bool symbols = lead >= 0xD9 && lead <= 0xDE;
    bool hanja = lead >= 0xE0 && lead <= 0xF9;
    if (!symbols && !hanja) return std::nullopt;
    if (!((trail >= 0x31 && trail <= 0x7E) || (trail >= 0x91 && trail <= 0xFE))) return std::nullopt;
    // These trails would reach the 51 jamo of EUC-KR row 0xA4, which already have codes in
    // kJamoCodes; refusing them keeps one code to each jamo.
    if (lead == 0xDA && trail >= 0xA1 && trail <= 0xD3) return std::nullopt;  // KS X 1001's jamo row
    // One lead byte covers two EUC-KR rows: 0xD9 stands for 0xA1 and 0xA2, 0xE0 for 0xCA and 0xCB.
    unsigned row = symbols ? 0xA1 + (lead - 0xD9) * 2u : 0xCA + (lead - 0xE0) * 2u;
    unsigned cell;
    // The first row's 94 cells are split over two trail ranges, 0x31 to 0x7E for cells 0xA1 to
    // 0xEE and 0x91 to 0xA0 for 0xEF to 0xFE. Trails from 0xA1 up are cells of the second row as
    // they stand.
    if (trail <= 0x7E) {
        cell = trail - 0x31 + 0xA1;
    } else if (trail <= 0xA0) {
        cell = trail - 0x91 + 0xEF;
    } else {
        ++row;
        cell = trail;
    }
    return decode_euc_kr(row, cell);
}

// Every failing return comes before the first push, so out is untouched when the result is false.
bool encode_char(char32_t c, std::vector<std::uint8_t>& out) {
    auto put = [&out](unsigned code) {
        out.push_back(static_cast<std::uint8_t>(code >> 8));
        out.push_back(static_cast<std::uint8_t>(code & 0xFF));
        return true;
    };
    if (c < 0x80) {
        out.push_back(static_cast<std::uint8_t>(c));
        return true;
    }
    if (c >= 0xAC00 && c <= 0xD7A3) {
        unsigned s = c - 0xAC00;
        unsigned l = s / 588;
        unsigned v = (s / 28) % 21;
        unsigned t = s % 28;
        // 0x8800 is the high bit with initial field 2, the first consonant. The final steps over
        // the unused field 18: t = 16 gives 17, t = 17 gives 19.
        return put(0x8800 + 1024 * l + 32 * kMedial[v] + (t < 17 ? t + 1 : t + 2));
    }
    // Jamo must leave here: through EUC-KR they would land on the pairs that decode_pair refuses.
    if (c >= 0x3131 && c <= 0x3163) return put(kJamoCodes[c - 0x3131]);
    const support::codepage::Codec* codec = euc_kr();
    std::vector<std::byte> euc;
    if (!codec || !codec->encode_char(c, euc) || euc.size() != 2) return false;
    unsigned g = static_cast<unsigned>(euc[0]);
    unsigned l = static_cast<unsigned>(euc[1]);
    if (!(((g >= 0xA1 && g <= 0xAC) || (g >= 0xCA && g <= 0xFD)) && l >= 0xA1 && l <= 0xFE)) return false;
    // Reverses the row and cell steps of decode_pair. Row 0xA1, cell 0xA1 gives m = 434, lead 0xD9
    // and trail 161 - 94 - 18 = 0x31; row 0xA2 makes m odd, which selects the second row and trail
    // 0xA1.
    unsigned m = g + 246 + (g < 0xCA ? 27 : 0);
    unsigned lead = m / 2;
    unsigned o = (m % 2 == 1) ? l + 94 : l;
    unsigned trail = o - 94 - (o < 239 ? 18 : 0);
    // Reading the pair back makes sure that only codes which decode_pair returns to the same
    // character are written.
    auto back = decode_pair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
    if (!back || *back != c) return false;
    return put((lead << 8) | trail);
}

}  // namespace plotwerk::johab
