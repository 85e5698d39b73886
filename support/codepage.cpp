/*
 * Converts text between UTF-8 and a set of legacy code pages, UTF-8 itself and both byte orders of
 * UTF-16. A registry built on first use owns one codec object per page; find hands out pointers
 * into it, and decode and encode wrap the virtual decode_append and encode_char of the codec
 * found. Single-byte pages work from a 256-entry table and a sorted reverse list, built once per
 * codec on first use and read-only afterwards. Double-byte pages call ICU for each conversion
 * through a converter owned by the current thread, then correct its answers where the page's rules
 * differ. Decoding puts U+FFFD where bytes have no character and goes on, reporting the loss
 * through its result.
 */
#include "support/codepage.hpp"

#include <fmt/format.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "support/text.hpp"

namespace support::codepage {

namespace {

// ---- ICU converters, one per thread and codec ------------------------------

struct ConverterCloser {
    void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Returns null when ICU reports a failure. U_FAILURE is false for ICU's warnings, so a name opened
// with a mere warning still counts as opened.
ConverterPtr open_converter(const char* icu_name) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(icu_name, &err);
    if (U_FAILURE(err)) {
        if (c) ucnv_close(c);
        return nullptr;
    }
    return ConverterPtr(c);
}

// ICU converters keep conversion state and must not be shared between
// threads; each thread opens its own the first time it needs one.
constexpr std::size_t kMaxIcuCodecs = 8;

// The slot alone picks the converter, and icu_name matters only when that slot is still empty, so
// a slot must belong to one name for the whole program. A failed open leaves the slot null and is
// tried again on the next call. The thread's array keeps ownership: callers must not close the
// pointer or pass it to another thread.
UConverter* thread_converter(std::size_t slot, const char* icu_name) {
    thread_local std::array<ConverterPtr, kMaxIcuCodecs> converters;
    if (slot >= converters.size()) return nullptr;
    if (!converters[slot]) converters[slot] = open_converter(icu_name);
    return converters[slot].get();
}

// Joins surrogate pairs before writing UTF-8: D83D followed by DE00 gives U+1F600 and moves on two
// units. The i + 1 < n test keeps a lead surrogate in the last position from reading past the end;
// it is then handled as a lone one.
void append_utf16(std::string& out, const char16_t* units, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        char32_t c = units[i];
        if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(units[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, units[i + 1]);
            i += 2;
        } else {
            ++i;
        }
        text::append_utf8(out, c);  // a lone surrogate becomes U+FFFD
    }
}

// ---- Single-byte pages ---------------------------------------------------

// The entry of a page's table for a byte without a character.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// One correction to a page's table. The list is applied after every other source, so it wins over
// both ICU's answer and the C1 fill.
struct BytePatch {
    std::uint8_t byte;
    char32_t character;  // kNoCharacter removes the byte's character
};

// Describes how build_single_byte_table fills a page: from high_half when that is given, otherwise
// from the ICU converter named here, then the C1 fill, then the patches. SingleByteCodec keeps a
// reference to its spec, so a spec must outlive its codec.
struct SingleByteSpec {
    std::string_view name;
    const char* icu_name;
    // The Encoding Standard gives the undefined bytes 0x80 to 0x9F of the
    // Windows pages their C1 control characters, as Windows itself does.
    bool c1_controls;
    std::span<const BytePatch> patches;
    // The characters of bytes 0x80 to 0xFF for a page carried here (bytes
    // below are ASCII): its table is built without opening ICU, whose alias
    // table and converter data cost about a megabyte of memory once touched.
    std::span<const char32_t> high_half = {};
};

// Where ICU's table differs from the published table of the page: ICU
// fills holes of windows-874 with private-use characters and gives
// windows-1253 0xAA a character the page does not have.
constexpr BytePatch kWindows874Patches[] = {
    {0xDB, kNoCharacter}, {0xDC, kNoCharacter}, {0xDD, kNoCharacter}, {0xDE, kNoCharacter},
    {0xFC, kNoCharacter}, {0xFD, kNoCharacter}, {0xFE, kNoCharacter}, {0xFF, kNoCharacter},
};
constexpr BytePatch kWindows1253Patches[] = {{0xAA, kNoCharacter}};
constexpr BytePatch kWindows1255Patches[] = {{0xCA, 0x05BA}};  // added to the page after ICU's table
// KOI8-U is read as KOI8-RU, whose Belarusian short U replaces two box
// drawing characters.
constexpr BytePatch kKoi8uPatches[] = {{0xAE, 0x045E}, {0xBE, 0x040E}};
// The DOS pages follow the published Microsoft tables. IBM's tables, which
// ICU carries, swap 0x1A, 0x1C and 0x7F among the control characters and
// differ in a few letters and signs.
constexpr BytePatch kDosPatches[] = {{0x1A, 0x1A}, {0x1C, 0x1C}, {0x7F, 0x7F}};
// Shared by several DOS pages; 0xE6 becomes U+00B5, the micro sign.
constexpr BytePatch kDosMicroPatches[] = {{0x1A, 0x1A}, {0x1C, 0x1C}, {0x7F, 0x7F}, {0xE6, 0x00B5}};
constexpr BytePatch kDos852Patches[] = {{0x1A, 0x1A}, {0x1C, 0x1C}, {0x7F, 0x7F}, {0xAA, 0x00AC}};
// Byte 0x25 becomes U+066A here instead of the percent sign, so this page does not count as
// keeping ASCII and its bytes are all decoded through the table.
constexpr BytePatch kDos864Patches[] = {{0x1A, 0x1A},         {0x1C, 0x1C},   {0x7F, 0x7F},   {0x25, 0x066A},
                                        {0x9F, kNoCharacter}, {0xD7, 0xFEC1}, {0xD8, 0xFEC5}, {0xF1, 0x0651}};
constexpr BytePatch kDos869Patches[] = {
    {0x1A, 0x1A}, {0x1C, 0x1C}, {0x7F, 0x7F}, {0x88, 0x00B7}, {0xEF, 0x0384}};

// windows-1252 as ICU gives it, the undefined bytes left without a character.
constexpr char32_t kWindows1252High[128] = {
    0x20AC,       kNoCharacter, 0x201A,       0x0192, 0x201E, 0x2026, 0x2020,       0x2021,
    0x02C6,       0x2030,       0x0160,       0x2039, 0x0152, kNoCharacter, 0x017D, kNoCharacter,
    kNoCharacter, 0x2018,       0x2019,       0x201C, 0x201D, 0x2022, 0x2013,       0x2014,
    0x02DC,       0x2122,       0x0161,       0x203A, 0x0153, kNoCharacter, 0x017E, 0x0178,
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

std::array<char32_t, 256> build_single_byte_table(const SingleByteSpec& spec);

// The table of a page is built from ICU the first time the page is used: a
// run touches one or two pages, and building all of them would load every
// converter's data.
class SingleByteCodec final : public Codec {
public:
    explicit SingleByteCodec(const SingleByteSpec& spec) : Codec(spec.name, true), spec_(spec) {}

    // Appends to out without clearing it. A byte without a character adds U+FFFD and makes the
    // result false, but the remaining bytes are still decoded.
    bool decode_append(std::span<const std::byte> bytes, std::string& out) const override {
        const Tables& t = tables();
        bool ok = true;
        // A page that keeps ASCII as it is copies the leading run of ASCII
        // bytes (most texts are all of it) at once.
        std::size_t ascii = 0;
        // On a page that changes some byte below 0x80, ascii stays 0 and the loop below sends
        // every byte through the table.
        if (t.ascii_as_is) {
            while (ascii < bytes.size() && static_cast<std::uint8_t>(bytes[ascii]) < 0x80) ++ascii;
            out.append(reinterpret_cast<const char*>(bytes.data()), ascii);
        }
        for (std::byte b : bytes.subspan(ascii)) {
            char32_t c = t.table[static_cast<std::uint8_t>(b)];
            // The table value decides here, not the byte, since a patched page can map a high byte
            // to ASCII or a low byte away from it. A value below 0x80 is its own UTF-8 form. The
            // marker kNoCharacter has to be caught before append_utf8 because it is no code point.
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else if (c == kNoCharacter) {
                text::append_utf8(out, text::kReplacement);
                ok = false;
            } else {
                text::append_utf8(out, c);
            }
        }
        return ok;
    }

    // Leaves out untouched when it returns false, which lets Codec::encode append a substitute
    // directly.
    bool encode_char(char32_t c, std::vector<std::byte>& out) const override {
        const Tables& t = tables();
        // The range test comes first because c indexes the 256-entry table. A low character whose
        // byte means something else falls through to the search, which can still find it at
        // another byte.
        if (c < 0x80 && t.table[c] == c) {
            out.push_back(static_cast<std::byte>(c));
            return true;
        }
        const auto end = t.reverse.begin() + t.reverse_size;
        auto it = std::lower_bound(t.reverse.begin(), end, c, [](const Entry& e, char32_t v) { return e.c < v; });
        // lower_bound gives the first entry not below c, which may be the end or a larger
        // character, so both have to be ruled out.
        if (it == end || it->c != c) return false;
        out.push_back(static_cast<std::byte>(it->byte));
        return true;
    }

    bool keeps_ascii() const { return tables().ascii_as_is; }

private:
    struct Entry {
        char32_t c;
        std::uint8_t byte;
    };
    // Both directions of one page. A byte contributes at most one reverse entry, so 256 places
    // always suffice; only the first reverse_size are meaningful.
    struct Tables {
        std::array<char32_t, 256> table;
        std::array<Entry, 256> reverse;  // the first reverse_size, by character
        std::size_t reverse_size = 0;
        bool ascii_as_is = false;  // bytes below 0x80 are their own characters
    };

    // Threads that arrive together wait in call_once until one of them has built the tables, after
    // which reads need no lock. If the build throws, the flag stays unset and a later call tries
    // again. A converter that ICU cannot open does not throw: the poorer table built without it is
    // kept for good.
    const Tables& tables() const {
        std::call_once(built_, [this] {
            auto t = std::make_unique<Tables>();
            t->table = build_single_byte_table(spec_);
            for (std::size_t b = 0; b < 256; ++b) {
                // Bytes without a character are left out, so encoding can never produce one of
                // them and the marker value itself is never found.
                if (t->table[b] != kNoCharacter) t->reverse[t->reverse_size++] = {t->table[b], static_cast<std::uint8_t>(b)};
            }
            // Sorted by character; for a character of several bytes the
            // lowest byte comes first and is the one encoding chooses.
            std::sort(t->reverse.begin(), t->reverse.begin() + t->reverse_size,
                      [](const Entry& a, const Entry& b) { return a.c != b.c ? a.c < b.c : a.byte < b.byte; });
            // One differing byte among the 128 is enough to turn the shortcut off for the whole
            // page.
            t->ascii_as_is = true;
            for (std::size_t b = 0; b < 0x80; ++b) t->ascii_as_is = t->ascii_as_is && t->table[b] == b;
            tables_ = std::move(t);
        });
        return *tables_;
    }

    // Refers to an entry of the constant kSingleByte array, which lives as long as the program.
    const SingleByteSpec& spec_;
    mutable std::once_flag built_;
    mutable std::unique_ptr<const Tables> tables_;  // built on first use
};

// Later steps override earlier ones, so their order matters. For windows-1252, byte 0x81 is
// kNoCharacter in the carried table, then becomes U+0081 through the C1 fill. If neither a carried
// table nor a converter is available, only the C1 fill and the patches give any byte a character.
std::array<char32_t, 256> build_single_byte_table(const SingleByteSpec& spec) {
    std::array<char32_t, 256> table;
    table.fill(kNoCharacter);
    if (!spec.high_half.empty()) {
        for (std::size_t b = 0; b < 0x80; ++b) table[b] = static_cast<char32_t>(b);
        std::copy(spec.high_half.begin(), spec.high_half.end(), table.begin() + 0x80);
    } else if (ConverterPtr cnv = open_converter(spec.icu_name)) {
        UErrorCode err = U_ZERO_ERROR;
        // With the stop callback an unmapped byte ends in an error and keeps kNoCharacter. ICU's
        // default callback would substitute a character, and the hole would look like a mapping.
        ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            UChar outbuf[4];
            // ICU functions do nothing when handed an error code that already holds a failure, so
            // without this line one unmapped byte would leave all later bytes empty. The reset
            // likewise drops whatever state the previous byte left.
            err = U_ZERO_ERROR;
            ucnv_reset(cnv.get());
            int32_t n = ucnv_toUChars(cnv.get(), outbuf, 4, &in, 1, &err);
            // The table holds one character per byte, so a result of several units or a surrogate
            // counts as no character.
            if (U_SUCCESS(err) && n == 1 && !U16_IS_SURROGATE(outbuf[0])) table[b] = outbuf[0];
        }
    }
    // Fills only holes; a byte from 0x80 to 0x9F that already has a character keeps it.
    if (spec.c1_controls) {
        for (char32_t b = 0x80; b < 0xA0; ++b) {
            if (table[b] == kNoCharacter) table[b] = b;
        }
    }
    for (const BytePatch& p : spec.patches) table[p.byte] = p.character;
    return table;
}

// ---- Double-byte pages over ICU ------------------------------------------

enum class Family : std::uint8_t { ShiftJis, Gbk, Big5, EucKr };

// A character for a single byte that ICU rejects. The callback narrows it to one UTF-16 unit, so
// it must not lie above U+FFFF.
struct SingleByteOverride {
    std::uint8_t byte;
    char32_t character;
};

// Carries the page's exceptions into the ICU callback and the error flag back out. It belongs to
// one decode_append call and lives on that call's stack.
struct DecodeContext {
    std::span<const SingleByteOverride> overrides;
    bool had_errors = false;
};

// ICU calls this for each sequence it cannot convert. A lone byte with an override gets its
// character and is no error: 0x80 on GBK gives U+20AC and had_errors stays false. Any other
// sequence gives one U+FFFD, whatever its length, and sets the flag. Clearing err tells ICU to
// carry on, and must come before the write, which does nothing on a failed code.
void to_unicode_callback(const void* context, UConverterToUnicodeArgs* args, const char* units,
                         int32_t length, UConverterCallbackReason reason, UErrorCode* err) {
    // decode_append resets the converter while this callback is installed, so such calls must not
    // be counted as bad input.
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
    auto* ctx = static_cast<DecodeContext*>(const_cast<void*>(context));
    if (length == 1) {
        for (const SingleByteOverride& o : ctx->overrides) {
            if (static_cast<std::uint8_t>(units[0]) == o.byte) {
                UChar c = static_cast<UChar>(o.character);
                *err = U_ZERO_ERROR;
                ucnv_cbToUWriteUChars(args, &c, 1, 0, err);
                return;
            }
        }
    }
    ctx->had_errors = true;
    UChar replacement = 0xFFFD;
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}

// Bytes that the Encoding Standard's decoders map and ICU's tables do not.
constexpr SingleByteOverride kShiftJisOverrides[] = {{0x80, 0x0080}};
constexpr SingleByteOverride kGbkOverrides[] = {{0x80, 0x20AC}};

class DoubleByteCodec final : public Codec {
public:
    // The slot must be below kMaxIcuCodecs and belong to this codec alone, since thread_converter
    // finds the converter by slot and not by name.
    DoubleByteCodec(std::string_view name, const char* icu_name, std::size_t slot, Family family)
        : Codec(name, false), icu_name_(icu_name), slot_(slot), family_(family) {}

    bool decode_append(std::span<const std::byte> bytes, std::string& out) const override {
        // The ASCII bytes mean themselves in every one of these pages.
        std::size_t i = 0;
        while (i < bytes.size() && static_cast<std::uint8_t>(bytes[i]) < 0x80) {
            out.push_back(static_cast<char>(bytes[i]));
            ++i;
        }
        // Pure ASCII text ends here without opening a converter.
        if (i == bytes.size()) return true;
        // What was skipped were whole one-byte characters, so the rest starts on a character
        // boundary and ICU can begin from its reset state.
        bytes = bytes.subspan(i);
        UConverter* cnv = thread_converter(slot_, icu_name_);
        if (!cnv) {
            // Without a converter nothing tells where characters end, so every remaining byte,
            // later ASCII included, becomes one U+FFFD.
            for (std::size_t k = 0; k < bytes.size(); ++k) text::append_utf8(out, text::kReplacement);
            return false;
        }
        DecodeContext ctx;
        if (family_ == Family::ShiftJis) ctx.overrides = kShiftJisOverrides;
        if (family_ == Family::Gbk) ctx.overrides = kGbkOverrides;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setToUCallBack(cnv, to_unicode_callback, &ctx, nullptr, nullptr, &err);
        // Kept per thread to reuse its storage between calls. Old contents may remain past the
        // converted length, so only the first count units are read.
        thread_local std::u16string units;
        // No sequence of these pages gives more UTF-16 units than it has bytes.
        units.resize(bytes.size() + 4);
        // The same converter also serves encode_char and earlier calls on this thread; the reset
        // keeps their leftover state out of this text.
        ucnv_reset(cnv);
        err = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(cnv, units.data(), static_cast<int32_t>(units.size()),
                                  reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<int32_t>(bytes.size()), &err);
        // On overflow ICU returns the full length needed, so the second try has room for it and a
        // terminator. The whole input is converted again and the callback runs again with it,
        // hence the cleared flag.
        if (err == U_BUFFER_OVERFLOW_ERROR && n > 0) {
            units.resize(static_cast<std::size_t>(n) + 1);
            ucnv_reset(cnv);
            ctx.had_errors = false;
            err = U_ZERO_ERROR;
            n = ucnv_toUChars(cnv, units.data(), static_cast<int32_t>(units.size()),
                              reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                              &err);
        }
        ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        // Only the leading ASCII has reached out by now, so on failure the tail is replaced as a
        // whole, one U+FFFD per byte, with no partial text before it.
        if (n < 0 || (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING)) {
            for (std::size_t k = 0; k < bytes.size(); ++k) text::append_utf8(out, text::kReplacement);
            return false;
        }
        const std::size_t count = std::min(static_cast<std::size_t>(n), units.size());
        if (family_ == Family::EucKr || family_ == Family::Big5) {
            // ICU gives the unassigned and user-defined cells of these pages
            // private-use characters (and EUC-KR's byte 0x80 U+0080); the
            // Encoding Standard's tables have no character there.
            for (std::size_t k = 0; k < count; ++k) {
                char16_t u = units[k];
                // Surrogates lie below 0xE000, so this test cannot split a pair. Each replaced
                // unit is again one unit, which leaves count valid. Shift_JIS and GBK keep their
                // private-use characters.
                if ((u >= 0xE000 && u <= 0xF8FF) || (family_ == Family::EucKr && u == 0x80)) {
                    units[k] = 0xFFFD;
                    ctx.had_errors = true;
                }
            }
        }
        append_utf16(out, units.data(), count);
        return !ctx.had_errors;
    }

    // Works in three stages: characters with a fixed answer are settled first, ICU converts the
    // rest, and its bytes are then checked against what the page may write. Bytes from ICU reach
    // out only after the last check, so a false result leaves out as it was.
    bool encode_char(char32_t c, std::vector<std::byte>& out) const override {
        if (c < 0x80) {
            out.push_back(static_cast<std::byte>(c));
            return true;
        }
        // U16_APPEND_UNSAFE below does no checking of its own, so surrogates and values past
        // U+10FFFF must be gone by then.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        switch (family_) {
            case Family::ShiftJis:
                // The yen sign and the overline go to the bytes of backslash and tilde. This is
                // one-way: U+00A5 is written as 0x5C, which reads back as a backslash.
                if (c == 0x80 || c == 0xA5 || c == 0x203E) {
                    out.push_back(static_cast<std::byte>(c == 0x80 ? 0x80 : c == 0xA5 ? 0x5C : 0x7E));
                    return true;
                }
                // Half-width katakana take one byte each in an unbroken row: U+FF61 gives 0xA1,
                // U+FF71 gives 0xB1 and U+FF9F gives 0xDF. They must be settled here, because the
                // check after ICU accepts only two-byte results.
                if (c >= 0xFF61 && c <= 0xFF9F) {
                    out.push_back(static_cast<std::byte>(c - 0xFF61 + 0xA1));
                    return true;
                }
                // The minus sign is encoded as the full-width hyphen-minus, so the two share one
                // byte pair.
                if (c == 0x2212) c = 0xFF0D;
                break;
            case Family::Gbk:
                // Matches the override used in decoding, so the euro sign survives a round trip as
                // the single byte 0x80.
                if (c == 0x20AC) {
                    out.push_back(std::byte{0x80});
                    return true;
                }
                if (c == 0xE5E5) return false;
                break;
            case Family::Big5:
            case Family::EucKr:
                // Decoding replaces these private-use characters with U+FFFD, so encoding refuses
                // them too, even where ICU has bytes for them.
                if (c >= 0xE000 && c <= 0xF8FF) return false;
                break;
        }
        UConverter* cnv = thread_converter(slot_, icu_name_);
        if (!cnv) return false;
        UChar units[2];
        int32_t nunits = 0;
        // Gives one unit for characters up to U+FFFF and a surrogate pair above; nunits counts
        // them.
        U16_APPEND_UNSAFE(units, nunits, c);
        char buf[16];
        UErrorCode err = U_ZERO_ERROR;
        // Without the stop callback ICU would write its substitution bytes for an unmappable
        // character and report success.
        ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_reset(cnv);
        err = U_ZERO_ERROR;
        int32_t n = ucnv_fromUChars(cnv, buf, sizeof buf, units, nunits, &err);
        // n is at least 1 past this line, which makes reading buf[0] as the lead byte valid.
        if (U_FAILURE(err) || n <= 0 || n > 4) return false;
        // Plain char may be signed, and a lead such as 0xED would then compare as a negative
        // number.
        auto lead = static_cast<std::uint8_t>(buf[0]);
        switch (family_) {
            case Family::ShiftJis:
                // Only the JIS X 0208 index encodes: not the NEC-selected IBM
                // rows (0xED, 0xEE) and not the user-defined area (0xF0-0xF9).
                if (n != 2 || lead == 0xED || lead == 0xEE || (lead >= 0xF0 && lead <= 0xF9)) return false;
                break;
            case Family::Gbk:
                if (n != 2) return false;  // four-byte GB18030 forms are not GBK
                break;
            case Family::Big5:
                if (n != 2 || lead < 0xA1) return false;  // the HKSCS rows below 0xA1 only decode
                break;
            case Family::EucKr:
                if (n != 2) return false;
                break;
        }
        for (int32_t k = 0; k < n; ++k) out.push_back(static_cast<std::byte>(buf[k]));
        return true;
    }

private:
    const char* icu_name_;
    // The position in kDoubleByte, used as index into each thread's converter array.
    std::size_t slot_;
    Family family_;
};

// ---- Unicode forms -------------------------------------------------------

class Utf8Codec final : public Codec {
public:
    Utf8Codec() : Codec("UTF-8", false) {}
    // Text that is already valid is appended unchanged. Otherwise the output of utf8_lossy is
    // appended and the result is false.
    bool decode_append(std::span<const std::byte> bytes, std::string& out) const override {
        std::string_view s = as_view(bytes);
        if (text::is_valid_utf8(s)) {
            out.append(s);
            return true;
        }
        out += text::utf8_lossy(s);
        return false;
    }
    bool encode_char(char32_t c, std::vector<std::byte>& out) const override {
        // Must come before append_utf8, which turns a surrogate into U+FFFD; the character would
        // then be reported as encoded.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        std::string s;
        text::append_utf8(s, c);
        for (char ch : s) out.push_back(static_cast<std::byte>(ch));
        return true;
    }

private:
    static std::string_view as_view(std::span<const std::byte> b) {
        return {reinterpret_cast<const char*>(b.data()), b.size()};
    }
};

class Utf16Codec final : public Codec {
public:
    explicit Utf16Codec(bool big_endian)
        : Codec(big_endian ? "UTF-16BE" : "UTF-16LE", false), be_(big_endian) {}
    // Builds the units from byte pairs, then converts them to UTF-8. In little-endian order 3D D8
    // 00 DE gives D83D DE00 and so U+1F600. An odd last byte cannot form a unit and adds one
    // U+FFFD.
    bool decode_append(std::span<const std::byte> bytes, std::string& out) const override {
        std::u16string units;
        units.reserve(bytes.size() / 2);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            auto a = static_cast<unsigned>(bytes[i]);
            auto b = static_cast<unsigned>(bytes[i + 1]);
            units.push_back(static_cast<char16_t>(be_ ? (a << 8) | b : (b << 8) | a));
        }
        // Used only as a test for unpaired surrogates. The text itself comes from append_utf16,
        // which replaces them and keeps the rest.
        bool ok = text::utf16_strict(units).has_value();
        append_utf16(out, units.data(), units.size());
        if (bytes.size() % 2 != 0) {
            text::append_utf8(out, text::kReplacement);
            ok = false;
        }
        return ok;
    }
    bool encode_char(char32_t c, std::vector<std::byte>& out) const override {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        UChar units[2];
        int32_t n = 0;
        U16_APPEND_UNSAFE(units, n, c);
        // The byte order applies within a unit, while the lead surrogate always comes first:
        // U+1F600 in big-endian form is D8 3D DE 00.
        for (int32_t k = 0; k < n; ++k) {
            auto hi = static_cast<std::byte>(units[k] >> 8);
            auto lo = static_cast<std::byte>(units[k] & 0xFF);
            out.push_back(be_ ? hi : lo);
            out.push_back(be_ ? lo : hi);
        }
        return true;
    }

private:
    bool be_;
};

// ---- The registry --------------------------------------------------------

constexpr SingleByteSpec kSingleByte[] = {
    {"windows-874", "windows-874-2000", true, kWindows874Patches},
    {"windows-1250", "windows-1250", true, {}},
    {"windows-1251", "windows-1251", true, {}},
    {"windows-1252", "windows-1252", true, {}, kWindows1252High},
    {"windows-1253", "windows-1253", true, kWindows1253Patches},
    {"windows-1254", "windows-1254", true, {}},
    {"windows-1255", "windows-1255", true, kWindows1255Patches},
    {"windows-1256", "windows-1256", true, {}},
    {"windows-1257", "windows-1257", true, {}},
    {"windows-1258", "windows-1258", true, {}},
    {"ISO-8859-2", "ISO-8859-2", true, {}},
    {"ISO-8859-3", "ISO-8859-3", true, {}},
    {"ISO-8859-4", "ISO-8859-4", true, {}},
    {"ISO-8859-5", "ISO-8859-5", true, {}},
    {"ISO-8859-6", "ISO-8859-6", true, {}},
    {"ISO-8859-7", "ISO-8859-7", true, {}},
    {"ISO-8859-8", "ISO-8859-8", true, {}},
    {"ISO-8859-10", "ISO-8859-10", true, {}},
    {"ISO-8859-13", "ISO-8859-13", true, {}},
    {"ISO-8859-14", "ISO-8859-14", true, {}},
    {"ISO-8859-15", "ISO-8859-15", true, {}},
    {"KOI8-R", "KOI8-R", false, {}},
    {"KOI8-U", "KOI8-U", false, kKoi8uPatches},
    {"IBM866", "ibm-866_P100-1995", false, kDosPatches},
    {"macintosh", "macos-0_2-10.2", false, {}},
    {"IBM437", "ibm-437_P100-1995", false, kDosMicroPatches},
    {"IBM850", "ibm-850_P100-1995", false, kDosPatches},
    {"IBM852", "ibm-852_P100-1995", false, kDos852Patches},
    {"IBM855", "ibm-855_P100-1995", false, kDosPatches},
    {"IBM857", "ibm-857_P100-1995", false, kDosPatches},
    {"IBM860", "ibm-860_P100-1995", false, kDosMicroPatches},
    {"IBM861", "ibm-861_P100-1995", false, kDosMicroPatches},
    {"IBM863", "ibm-863_P100-1995", false, kDosMicroPatches},
    {"IBM864", "ibm-864_X110-1999", false, kDos864Patches},
    {"IBM865", "ibm-865_P100-1995", false, kDosMicroPatches},
    {"IBM869", "ibm-869_P100-1995", false, kDos869Patches},
};

struct DoubleByteSpec {
    std::string_view name;
    const char* icu_name;
    Family family;
};

// Shift_JIS is Windows-31J; GBK decodes as GB18030; Big5 decodes with the
// HKSCS extension; EUC-KR is the Windows 949 (Unified Hangul Code) table.
constexpr DoubleByteSpec kDoubleByte[] = {
    {"Shift_JIS", "ibm-943_P15A-2003", Family::ShiftJis},
    {"GBK", "gb18030", Family::Gbk},
    {"Big5", "ibm-1375_P100-2008", Family::Big5},
    {"EUC-KR", "windows-949-2000", Family::EucKr},
};
// A slot beyond the array would make thread_converter return null, and that page would decode its
// non-ASCII text to nothing but U+FFFD.
static_assert(std::size(kDoubleByte) <= kMaxIcuCodecs);

// The codecs are held by pointer so that their addresses stay fixed, which the raw pointers
// returned by find depend on. The names are listed in the same order as the codecs.
struct Registry {
    std::vector<std::unique_ptr<Codec>> codecs;
    std::vector<std::string_view> names;
};

// The static local is built once, even with several threads calling at the same time, and stays
// unchanged afterwards. Building it is cheap because neither tables nor converters are made until
// a page is used.
const Registry& registry() {
    static const Registry reg = [] {
        Registry r;
        for (const SingleByteSpec& s : kSingleByte) {
            r.codecs.push_back(std::make_unique<SingleByteCodec>(s));
        }
        for (std::size_t i = 0; i < std::size(kDoubleByte); ++i) {
            const DoubleByteSpec& s = kDoubleByte[i];
            r.codecs.push_back(std::make_unique<DoubleByteCodec>(s.name, s.icu_name, i, s.family));
        }
        r.codecs.push_back(std::make_unique<Utf8Codec>());
        r.codecs.push_back(std::make_unique<Utf16Codec>(false));
        r.codecs.push_back(std::make_unique<Utf16Codec>(true));
        for (const auto& c : r.codecs) r.names.push_back(c->name());
        return r;
    }();
    return reg;
}

}  // namespace

Decoded Codec::decode(std::span<const std::byte> bytes) const {
    Decoded d;
    d.had_errors = !decode_append(bytes, d.text);
    return d;
}

// Continues past characters the page lacks and marks the result with had_errors, whichever
// substitute is written. For U+20AC on ISO-8859-2 that is either one question mark or the seven
// bytes of &#8364;. The reserved size is a starting estimate, as UTF-16 output and numeric
// references can need more.
Encoded Codec::encode(std::string_view text, Unmappable unmappable) const {
    Encoded e;
    e.bytes.reserve(text.size());
    for (text::CodePoint cp : text::code_points(text)) {
        if (encode_char(cp.value, e.bytes)) continue;
        e.had_errors = true;
        if (unmappable == Unmappable::QuestionMark) {
            e.bytes.push_back(std::byte{'?'});
        } else {
            for (char ch : fmt::format("&#{};", static_cast<std::uint32_t>(cp.value))) {
                e.bytes.push_back(static_cast<std::byte>(ch));
            }
        }
    }
    return e;
}

// Compares with the registered names only, ignoring ASCII case, so an alias is reported as
// unknown. The registry owns the codec, and the pointer stays valid for the rest of the run.
std::expected<const Codec*, CodePageError> find(std::string_view name) {
    for (const auto& c : registry().codecs) {
        if (text::equals_ignore_ascii_case(c->name(), name)) return c.get();
    }
    return std::unexpected(CodePageError{fmt::format("unknown code page {}", text::quoted(name))});
}

std::span<const std::string_view> names() noexcept { return registry().names; }

// The cast relies on SingleByteCodec being the only class here that is built as single-byte. For
// such a page the first call may build its table. Double-byte pages answer false although ASCII
// bytes decode to themselves there, because a byte below 0x80 can also be the second half of a
// pair, as 0x5C can in Shift_JIS.
bool keeps_ascii(const Codec& codec) {
    if (codec.is_single_byte()) return static_cast<const SingleByteCodec&>(codec).keeps_ascii();
    return codec.name() == "UTF-8";
}

}  // namespace support::codepage
