// The small sections the drawing keeps: SummaryInfo, Template and the
// preview image, over built bytes and the corpus drawings.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_writers/small_section_writers.hpp"
#include "plotwerk/io/dwg/preview.hpp"
#include "plotwerk/io/dwg/small_sections.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"
#include "support/byte_cursor.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace dwg_reader;
using namespace dwg_writer;
using preview::build_preview;
using preview::parse_preview;
using preview::PreviewKind;
using Bytes = std::vector<std::byte>;

// An RS is two bytes, low byte first: 0x2077 goes in as 0x77, 0x20. The other helpers build on
// this order.
void put_rs(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::byte>(v & 0xFF));
    b.push_back(static_cast<std::byte>(v >> 8));
}
// An RL is two RS values, low half first, so 0x2077 becomes 77 20 00 00.
void put_rl(Bytes& b, std::uint32_t v) {
    put_rs(b, static_cast<std::uint16_t>(v & 0xFFFF));
    put_rs(b, static_cast<std::uint16_t>(v >> 16));
}
// A SummaryInfo text: UTF-16 units with an RS 0, or bytes with a zero byte.
void put_text(Bytes& b, std::string_view s, bool utf16) {
    // The length counts units, not bytes, and includes the terminator. "abc" is stored as 4 in
    // both forms, though it then takes 4 bytes in one and 8 in the other.
    put_rs(b, static_cast<std::uint16_t>(s.size() + 1));
    for (char c : s) {
        b.push_back(static_cast<std::byte>(c));
        // A zero high byte widens the character to UTF-16, which is right only for ASCII input.
        // Text beyond ASCII has to be built by hand or through the real writer.
        if (utf16) b.push_back(std::byte{0});
    }
    b.push_back(std::byte{0});
    if (utf16) b.push_back(std::byte{0});
}

// Builds a SummaryInfo section in its stored order: eight texts, 24 bytes, the property count, the
// name and value pairs, then 8 closing bytes. ShortAndOversizedData cuts pieces off the end by
// these sizes, so a change here must be carried over there.
Bytes summary(bool utf16, std::initializer_list<std::pair<const char*, const char*>> props,
              std::optional<std::uint16_t> stored_count = std::nullopt) {
    Bytes b;
    // The order matters, as the parser tells the texts apart by position alone: title, subject and
    // author come first, the last saver is sixth and the revision number seventh.
    for (const char* t : {"abc", "subject", "author", "", "", "saver", "7", ""}) put_text(b, t, utf16);
    b.insert(b.end(), 24, std::byte{0});
    put_rs(b, stored_count.value_or(static_cast<std::uint16_t>(props.size())));
    for (const auto& [n, v] : props) {
        put_text(b, n, utf16);
        put_text(b, v, utf16);
    }
    b.insert(b.end(), 8, std::byte{0});
    return b;
}

// Runs the same content through both text forms. The empty pair sits in the middle, so although
// the stored count is 3, "After" must not be returned.
TEST(DwgSummaryInfo, TextsAndProperties) {
    for (bool utf16 : {false, true}) {
        const Bytes b = summary(utf16, {{"Client", "ACME"}, {"", ""}, {"After", "end"}});
        // The title "abc" as the reference bytes give it.
        const Bytes head(b.begin(), b.begin() + (utf16 ? 10 : 6));
        const Bytes expected = utf16 ? Bytes{std::byte{4}, std::byte{0}, std::byte{'a'}, std::byte{0}, std::byte{'b'},
                                             std::byte{0}, std::byte{'c'}, std::byte{0}, std::byte{0}, std::byte{0}}
                                     : Bytes{std::byte{4}, std::byte{0}, std::byte{'a'}, std::byte{'b'}, std::byte{'c'},
                                             std::byte{0}};
        EXPECT_EQ(head, expected);
        const SummaryInfo s = parse_summary_info(b, utf16, std::nullopt);
        EXPECT_EQ(s.title, "abc");
        EXPECT_EQ(s.author, "author");
        EXPECT_EQ(s.last_saved_by, "saver");
        EXPECT_EQ(s.revision_number, "7");
        // The empty pair ends the list.
        ASSERT_EQ(s.custom_properties.size(), 1u);
        EXPECT_EQ(s.custom_properties[0], (std::pair<std::string, std::string>{"Client", "ACME"}));
    }
}

TEST(DwgSummaryInfo, ShortAndOversizedData) {
    // Ending right after the eight texts: no properties, no error.
    Bytes texts = summary(false, {});
    // With no properties, what follows the texts is exactly the 24 bytes, the 2-byte count and the
    // 8 closing bytes, so removing 34 leaves only the texts.
    texts.erase(texts.end() - (24 + 2 + 8), texts.end());
    EXPECT_TRUE(parse_summary_info(texts, false, std::nullopt).custom_properties.empty());
    // Cut inside the subject: the later texts are empty.
    const SummaryInfo cut = parse_summary_info(Bytes(texts.begin(), texts.begin() + 11), false, std::nullopt);
    EXPECT_EQ(cut.title, "abc");
    EXPECT_EQ(cut.subject, "sub");
    EXPECT_EQ(cut.author, "");
    // A stored count of 1000 over 300 properties reads the 300 the data
    // holds: every one a write writes comes back.
    Bytes many = summary(false, {});
    // Drops the 2-byte count and the 8 closing bytes but keeps the 24 bytes before them, so the
    // new count lands where the parser looks for it. The data then ends right after the last
    // property.
    many.erase(many.end() - 10, many.end());
    put_rs(many, 1000);
    for (int i = 0; i < 300; ++i) {
        put_text(many, "n", false);
        put_text(many, "v", false);
    }
    EXPECT_EQ(parse_summary_info(many, false, std::nullopt).custom_properties.size(), 300u);
    // Code-page texts are decoded with the drawing's encoding and escapes.
    Bytes latin;
    // The 9 covers one byte for 0xE9, seven for the escape \U+00FC and one for the terminator. The
    // data holds just this title, which parses even though the other texts are absent.
    put_rs(latin, 9);
    // The int{} wrappers give every element the same type, without which the loop could not deduce
    // a type for the braced list.
    for (int c : {0xE9, int{'\\'}, int{'U'}, int{'+'}, int{'0'}, int{'0'}, int{'F'}, int{'C'}, 0}) latin.push_back(static_cast<std::byte>(c));
    const auto cp1252 = LegacyEncoding::windows_1252();
    EXPECT_EQ(parse_summary_info(latin, false, cp1252).title, "\u00E9\u00FC");
}

TEST(DwgTemplate, MeasurementAndErrors) {
    // A Template section is an RS length, the description and an RS measurement. The body size is
    // passed apart from the length so that the two can disagree.
    auto make = [](std::uint16_t length, std::size_t body, std::uint16_t measurement) {
        Bytes b;
        put_rs(b, length);
        b.insert(b.end(), body, std::byte{'x'});
        put_rs(b, measurement);
        return b;
    };
    EXPECT_EQ(parse_template(make(3, 3, 1), DxfVersion::AC1018).value(), 1);
    // From AC1021 the length counts two-byte units, so a length of 3 has 6 bytes of description
    // before the measurement.
    EXPECT_EQ(parse_template(make(3, 6, 0), DxfVersion::AC1021).value(), 0);  // 3 x 2 + 4 bytes
    struct Case {
        Bytes data;
        DxfVersion version;
        const char* message;
    } cases[] = {
        {Bytes(1), DxfVersion::AC1018, "Truncated Template length"},
        {make(0x8000, 0, 0), DxfVersion::AC1018, "Negative Template description length"},
        {make(3, 3, 0), DxfVersion::AC1021, "Truncated Template payload"},
        {make(0, 0, 2), DxfVersion::AC1018, "Invalid MEASUREMENT value: 2"},
    };
    for (const auto& c : cases) {
        auto r = parse_template(c.data, c.version);
        // Stops the test on an unexpected success, since the lines below read the error.
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error().kind(), DxfError::Kind::InvalidFormat);
        EXPECT_EQ(r.error().text(), c.message);
    }
}

// A preview block at file position pos with the given entries (code,
// start, size) and body bytes after the entry table.
Bytes preview_block(std::initializer_list<std::array<std::uint32_t, 3>> entries, const Bytes& body) {
    // The layout is a 16-byte sentinel, an RL size, a count byte and 9 bytes per entry, so the
    // body starts at 21 + 9 x entries. The size is left at 0, and blocks built this way still
    // parse. Entry starts are file addresses, not offsets into the block, so callers must work
    // them out from the position they pass to parse_preview.
    Bytes b;
    for (auto v : preview::kPreviewStartSentinel) b.push_back(std::byte{v});
    put_rl(b, 0);
    b.push_back(static_cast<std::byte>(entries.size()));
    for (const auto& e : entries) {
        b.push_back(static_cast<std::byte>(e[0]));
        put_rl(b, e[1]);
        put_rl(b, e[2]);
    }
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TEST(DwgPreview, Entries) {
    const std::uint64_t pos = 0x2000;
    Bytes body(1080, std::byte{0});
    // Each byte of the image holds its own index (mod 256), so a first byte of 80 proves that the
    // image was taken from after the 80 header bytes.
    for (std::size_t i = 80; i < body.size(); ++i) body[i] = static_cast<std::byte>(i);
    // Header data then a BMP: 21 + 18 = 39 bytes before the body.
    const Bytes bmp = preview_block({{1, 0x2027, 80}, {2, 0x2077, 1000}}, body);
    auto image = parse_preview(bmp, pos);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, PreviewKind::Bmp);
    ASSERT_EQ(image->bytes.size(), 1000u);
    EXPECT_EQ(image->bytes[0], 80u);

    struct Case {
        const char* what;
        Bytes block;
        std::optional<PreviewKind> kind;
    } cases[] = {
        {"header data only", preview_block({{1, 0x2027, 80}}, body), std::nullopt},
        {"png", preview_block({{6, 0x201E, 10}}, body), PreviewKind::Png},
        {"wmf after a too-long entry", preview_block({{3, 0x201E, 5000}, {3, 0x2027, 4}}, body), PreviewKind::Wmf},
        {"empty entry skipped", preview_block({{6, 0x201E, 0}}, body), std::nullopt},
        {"start before the block", preview_block({{6, 0x1000, 4}, {6, 0x201E, 4}}, body), std::nullopt},
        {"no sentinel", Bytes(100), std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = parse_preview(c.block, pos);
        EXPECT_EQ(r.has_value(), c.kind.has_value()) << c.what;
        if (r && c.kind) {
            EXPECT_EQ(r->kind, *c.kind) << c.what;
        }
    }
}

// The name field is 64 bytes, padded with zeros. The first name ends at the padding; the second
// fills the field with no terminator, so reading must stop at 64. Its invalid byte 0xFF becomes
// U+FFFD: 3 + 1 + 60 characters.
TEST(DwgSectionName, Field) {
    Bytes field(64, std::byte{0});
    const std::string_view name = "AcDb:Header";
    std::memcpy(field.data(), name.data(), name.size());
    EXPECT_EQ(section_name_from_field(field), "AcDb:Header");
    Bytes full(64, std::byte{'A'});
    full[3] = std::byte{0xFF};
    EXPECT_EQ(section_name_from_field(full), "AAA\uFFFD" + std::string(60, 'A'));
}

TEST(DwgSmallSectionBuilders, SummaryInfoRoundTrip) {
    SummaryInfo info;
    info.title = "abc";
    info.author = "\u00E9crit";
    // The empty pair is put first on purpose: the parser ends the list at an empty pair, so
    // writing it out would hide "Client" from every later read.
    info.custom_properties = {{"", ""}, {"Client", "ACME"}};
    struct Case {
        DxfVersion version;
        Bytes head;
    } cases[] = {
        {DxfVersion::AC1018, Bytes{std::byte{4}, std::byte{0}, std::byte{'a'}, std::byte{'b'}, std::byte{'c'}, std::byte{0}}},
        {DxfVersion::AC1021, Bytes{std::byte{4}, std::byte{0}, std::byte{'a'}, std::byte{0}, std::byte{'b'}, std::byte{0},
                                   std::byte{'c'}, std::byte{0}, std::byte{0}, std::byte{0}}},
    };
    const auto cp1252 = LegacyEncoding::windows_1252();
    for (const auto& c : cases) {
        const Bytes b = build_summary_info(c.version, info, cp1252);
        EXPECT_EQ(Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head);
        // The text form is not marked in the bytes, so the reader must be told it from the
        // version: UTF-16 from AC1021, code page before.
        const SummaryInfo back = parse_summary_info(b, c.version >= DxfVersion::AC1021, cp1252);
        EXPECT_EQ(back.title, "abc");
        EXPECT_EQ(back.author, info.author);
        // The empty pair is not written.
        ASSERT_EQ(back.custom_properties.size(), 1u);
        EXPECT_EQ(back.custom_properties[0].first, "Client");
    }
}

// A text past the 65,534 bytes (before AC1021) or UTF-16 units a SummaryInfo
// text holds keeps its start, cut between characters: never inside a
// surrogate pair, nor inside the escape of a character the code page lacks;
// each cut is named for its caller.
TEST(DwgSmallSectionBuilders, SummaryInfoTextsCutBetweenCharacters) {
    struct Case {
        DxfVersion version;
        std::string title;
        std::string back;
        // Characters left after the cut, or 0 when the text fits and nothing is to be reported.
        std::size_t kept;
    } cases[] = {
        {DxfVersion::AC1021, std::string(65533, 'a') + "\U0001F600", std::string(65533, 'a'), 65533},
        {DxfVersion::AC1021, std::string(65532, 'a') + "\U0001F600", std::string(65532, 'a') + "\U0001F600", 0},
        // U+4E2D is the escape \U+4E2D in windows-1252: seven bytes.
        {DxfVersion::AC1018, std::string(65530, 'a') + "\u4E2D", std::string(65530, 'a'), 65530},
        {DxfVersion::AC1018, std::string(65527, 'a') + "\u4E2D", std::string(65527, 'a') + "\u4E2D", 0},
    };
    const auto cp1252 = LegacyEncoding::windows_1252();
    for (const Case& c : cases) {
        SummaryInfo info;
        info.title = c.title;
        // The same text goes in as a property value, so the title and the properties are both held
        // to the limit.
        info.custom_properties = {{"name", c.title}};
        std::vector<NamedCutText> cuts;
        const Bytes b = build_summary_info(c.version, info, cp1252, &cuts);
        const SummaryInfo back = parse_summary_info(b, c.version >= DxfVersion::AC1021, cp1252);
        EXPECT_EQ(back.title, c.back);
        ASSERT_EQ(back.custom_properties.size(), 1u);
        EXPECT_EQ(back.custom_properties[0].second, c.back);
        if (c.kept == 0) {
            EXPECT_TRUE(cuts.empty());
            continue;
        }
        // Lengths here are in characters, not stored units: the emoji or the escaped character
        // counts as one, giving 65534 and 65533 for the first case. Title cuts are reported before
        // property cuts, and properties are numbered from 1.
        const CutText cut{c.kept + 1, c.kept};
        EXPECT_EQ(cuts, (std::vector<NamedCutText>{{"$TITLE", cut}, {"custom property 1 value", cut}}));
    }
}

TEST(DwgSmallSectionBuilders, PreviewLayouts) {
    // An empty preview still has its frame: 16 sentinel bytes, 4 of size, 1 count byte of zero and
    // 16 closing bytes make 37.
    EXPECT_EQ(build_preview(std::nullopt, 0x2000).size(), 37u);
    EXPECT_FALSE(parse_preview(build_preview(std::nullopt, 0x2000), 0x2000));
    for (auto kind : {PreviewKind::Bmp, PreviewKind::Wmf, PreviewKind::Png}) {
        const preview::PreviewImage image{kind, std::vector<std::uint8_t>(1000, 0x5A)};
        const Bytes block = build_preview(image, 0x2000);
        // Both calls need the same address, because the entry starts stored in the block are file
        // addresses.
        EXPECT_EQ(parse_preview(block, 0x2000), image);
        if (kind != PreviewKind::Bmp) continue;
        const auto rl = [&](std::size_t at) {
            std::uint32_t v = 0;
            // Widening to 32 bits before the shift keeps the top byte from being shifted into the
            // sign bit of an int.
            for (int i = 0; i < 4; ++i) v |= std::uint32_t{std::to_integer<std::uint8_t>(block[at + i])} << (8 * i);
            return v;
        };
        // The size counts what lies between itself and the closing sentinel: 1 count byte, two
        // 9-byte entries, 80 header bytes and 1000 image bytes, 1099 in all. The first entry's
        // code is at 21 and its start at 22; the second entry begins at 30, so its start is at 31.
        EXPECT_EQ(rl(16), 1099u);
        EXPECT_EQ(rl(22), 0x2027u);
        EXPECT_EQ(rl(31), 0x2077u);
        EXPECT_EQ(block.size(), 20u + 1099 + 16);
    }
}

TEST(DwgSmallSectionBuilders, TemplateAndFixedSections) {
    const Bytes description = {std::byte{'d'}, std::byte{'e'}};
    auto t = build_template(description, 1);
    ASSERT_TRUE(t);
    EXPECT_EQ(parse_template(*t, DxfVersion::AC1018).value(), 1);
    EXPECT_EQ(build_template(description, 2).error().text(), "Invalid MEASUREMENT value: 2");
    // 32768 is one more than a signed 16-bit length can hold; parse_template would read it back as
    // negative and refuse it.
    EXPECT_EQ(build_template(Bytes(32768), 0).error().text(), "Template description is too long");
    EXPECT_EQ(build_file_dep_list(), Bytes(8));
    EXPECT_EQ(build_rev_history().size(), 16u);
    EXPECT_EQ(build_rev_history()[8], std::byte{1});
    const Bytes free_space = build_obj_free_space(1234);
    ASSERT_EQ(free_space.size(), 53u);
    // 1234 is 0x04D2, so its low byte 0xD2 comes first, at offset 4.
    EXPECT_EQ(free_space[4], std::byte{0xD2});
    EXPECT_EQ(free_space[20], std::byte{4});
    EXPECT_EQ(Bytes(free_space.begin() + 45, free_space.end()),
              (Bytes{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0}, std::byte{0},
                     std::byte{0}, std::byte{0}}));
}

TEST(DwgSmallSectionBuilders, AuxHeaderAndAppInfo) {
    using dwg_stream_writers::app_info_writer::write_app_info;
    using dwg_stream_writers::aux_header_writer::write_aux_header;
    HeaderVariables h;
    // A day number with a fraction; the writer must split it into whole days and milliseconds.
    h.tdcreate = 2459000.5;
    const Bytes a27 = write_aux_header(DxfVersion::AC1027, h);
    const Bytes a32 = write_aux_header(DxfVersion::AC1032, h);
    EXPECT_EQ(a32.size(), a27.size() + 6);
    EXPECT_EQ(Bytes(a27.begin(), a27.begin() + 7),
              (Bytes{std::byte{0xFF}, std::byte{0x77}, std::byte{0x01}, std::byte{31}, std::byte{0}, std::byte{29},
                     std::byte{0}}));
    // The creation date: days 2459000, then half a day in milliseconds.
    const std::size_t date = 3 + 4 + 4 + 4 + 2 + 2 + 4 + 4 * 2 + 6 * 2 + 20;
    EXPECT_EQ(support::read_le_at<std::uint32_t>(a27, date).value(), 2459000u);
    EXPECT_EQ(support::read_le_at<std::uint32_t>(a27, date + 4).value(), 43200000u);
    EXPECT_EQ(write_app_info(DxfVersion::AC1027)[0], std::byte{3});
    const Bytes app = write_app_info(DxfVersion::AC1018);
    EXPECT_EQ(app[0], std::byte{2});
    // The name has 15 letters and its length counts the terminator, hence 16. The length is an RS
    // at offset 4, so the first letter is at 6.
    EXPECT_EQ(app[4], std::byte{16});  // "AppInfoDataList" and one
    EXPECT_EQ(app[6], std::byte{'A'});
}

// What one corpus drawing is expected to hold. An empty preview would mean that parsing must find
// no image.
struct CorpusSmall {
    const char* file;
    std::int16_t measurement;
    std::optional<PreviewKind> preview;
    const char* saved_by;  // null: no SummaryInfo section
};

// Adds nothing to the shared corpus suite but a name and a parameter type; the opened drawing d,
// its version and its encoding come from the base.
class DwgSmallCorpus : public corpus_test::CorpusSuite<CorpusSmall> {};

TEST_P(DwgSmallCorpus, TemplateSummaryAndPreview) {
    const auto& c = GetParam();
    auto measurement = parse_template(d->section("AcDb:Template"), version);
    ASSERT_TRUE(measurement) << measurement.error().to_string();
    EXPECT_EQ(*measurement, c.measurement);
    const auto summary = d->section("AcDb:SummaryInfo");
    EXPECT_EQ(summary.empty(), c.saved_by == nullptr);
    // Guards the comparison below, as a std::string must not be compared with a null pointer.
    if (c.saved_by) {
        const SummaryInfo s = parse_summary_info(summary, version >= DxfVersion::AC1021, encoding);
        EXPECT_EQ(s.last_saved_by, c.saved_by);
        EXPECT_EQ(s.title, "");
        EXPECT_TRUE(s.custom_properties.empty());
    }
    // The preview block at the file header's address, as the reader takes it.
    const std::uint64_t at = d->info.preview_address;
    ASSERT_GT(at, 0u);
    // The size field occupies bytes 16 to 19 of the block, so this check has to come before the
    // loop that reads them.
    ASSERT_LT(at + 20, d->file->size());
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= std::uint32_t{std::to_integer<std::uint8_t>((*d->file)[at + 16 + i])} << (8 * i);
    // The stored size leaves out the 16-byte sentinel, its own 4 bytes and the closing 16, hence
    // 36 more. Capping at the end of the file keeps subspan within range when the stored size is
    // too large.
    const std::size_t n = std::min<std::size_t>(size + 36, d->file->size() - at);
    auto image = parse_preview(std::span(*d->file).subspan(at, n), at);
    // Must stop the test on a mismatch, because *c.preview below is read whenever an image was
    // found.
    ASSERT_EQ(image.has_value(), c.preview.has_value());
    if (image) {
        EXPECT_EQ(image->kind, *c.preview);
        EXPECT_GT(image->bytes.size(), 100u);
    }
}

// These drawings span AC1015 to AC1027 and hold BMP and PNG previews with a measurement of 0. WMF
// previews and a measurement of 1 are exercised by the built bytes above.
INSTANTIATE_TEST_SUITE_P(Files, DwgSmallCorpus,
                         ::testing::Values(CorpusSmall{"stakeout-ac1015.dwg", 0, PreviewKind::Bmp, nullptr},
                                           CorpusSmall{"foundation-plan-ac1018.dwg", 0, PreviewKind::Bmp, "ryan"},
                                           CorpusSmall{"roof-plan-ac1027.dwg", 0, PreviewKind::Png, nullptr},
                                           CorpusSmall{"site-plan-ac1027.dwg", 0, PreviewKind::Png, nullptr}));

}  // namespace
}  // namespace plotwerk::io::dwg
