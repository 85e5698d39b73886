// The header variables section: envelope checks, the version-dependent
// variable list over built data, and the corpus drawings' headers.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plotwerk/header_bounds.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/header_writer.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace dwg_stream_readers::header_reader;
using dwg_stream_writers::header_writer::wrap_with_sentinels_and_crc;
using dwg_stream_writers::header_writer::write_header_with_encoding;
using Bytes = std::vector<std::byte>;

// The start sentinel takes 16 bytes. The envelope tests put a size field and padding behind it, so
// each case begins with a sentinel that passes.
Bytes sentinel_bytes() {
    Bytes b;
    for (auto v : kHeaderStartSentinel) b.push_back(std::byte{v});
    return b;
}

// Appends the size as four bytes, lowest first, then resizes to the total, filling with zeros. The
// size is only a claim and need not fit the length: size 100 and total 60 give 16 sentinel bytes,
// 4 of size and 40 zeros.
Bytes with_size(Bytes b, std::uint32_t size, std::size_t total) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::byte>((size >> (8 * i)) & 0xFF));
    b.resize(total);
    return b;
}

// Each case has one thing wrong, so the error it gives can only come from the check it is meant
// for. Kind and full message are both compared, so rewording a message in the reader means
// changing it here too.
TEST(DwgHeaderSection, EnvelopeErrors) {
    Bytes bad_sentinel = with_size(sentinel_bytes(), 0, 40);
    // The length and the size field stay acceptable here. Only one sentinel byte differs, which
    // shows that the comparison reaches past the first bytes.
    bad_sentinel[3] = std::byte{0};
    struct Case {
        const char* what;
        Bytes section;
        DxfError::Kind kind;
        const char* message;
    } cases[] = {
        {"35 bytes", with_size(sentinel_bytes(), 0, 35), DxfError::Kind::Parse, "Header section too short"},
        {"bad sentinel", bad_sentinel, DxfError::Kind::InvalidSentinel, "Header section start sentinel mismatch"},
        {"top bit", with_size(sentinel_bytes(), 0x80000000u, 40), DxfError::Kind::Parse,
         "Header section has a negative size"},
        {"past end", with_size(sentinel_bytes(), 100, 60), DxfError::Kind::Parse,
         "Header section extends past input: offset=20, size=100, data_len=60"},
    };
    for (const auto& c : cases) {
        // AC1015 puts the data at offset 20, after 16 sentinel and 4 size bytes. That is the
        // offset in the last message: 20 + 100 is 120, past the 60 bytes given.
        auto r = read_header_with_encoding(c.section, DxfVersion::AC1015, 0, std::nullopt);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().kind(), c.kind) << c.what;
        EXPECT_EQ(r.error().text(), c.message) << c.what;
    }
    // 36 bytes with size 0 pass the envelope and run out inside the list.
    auto empty = read_header_with_encoding(with_size(sentinel_bytes(), 0, 36), DxfVersion::AC1015, 0, std::nullopt);
    // Together with the 35-byte case this fixes the lower limit: 35 bytes are too short, while 36
    // get as far as the variable list, where the first read finds no data.
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().kind(), DxfError::Kind::Parse);
    EXPECT_NE(empty.error().text().find("Truncated DWG stream"), std::string::npos) << empty.error().text();
    // Version Unknown is refused once the envelope holds.
    auto unknown = read_header_with_encoding(wrap_with_sentinels_and_crc(DxfVersion::AC1015, 0, Bytes(600)),
                                             DxfVersion::Unknown, 0, std::nullopt);
    // The 600 zero bytes are wrapped as a valid AC1015 section, so nothing but the version passed
    // to the reader can cause the refusal.
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().to_string(), "Unsupported CAD version: \"Unknown\"");
}

// The data starts at 20 or, where four more bytes precede it, at 24. AC1024 and AC1027 depend on
// the maintenance version, with 3 still giving 20 and 4 giving 24. AC1032 gives 24 even at 0, and
// AC1015 gives 20 even at 9.
TEST(DwgHeaderSection, DataOffsetByVersionAndMaintenance) {
    struct Case {
        DxfVersion version;
        std::uint8_t maintenance;
        std::size_t offset;
    } cases[] = {
        {DxfVersion::AC1015, 9, 20}, {DxfVersion::AC1024, 3, 20}, {DxfVersion::AC1024, 4, 24},
        {DxfVersion::AC1027, 2, 20}, {DxfVersion::AC1027, 4, 24}, {DxfVersion::AC1032, 0, 24},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(section_data_offset(c.version, c.maintenance), c.offset);
        // The envelope writer places the data there, and the reader finds it.
        const Bytes wrapped = wrap_with_sentinels_and_crc(c.version, c.maintenance, Bytes(3, std::byte{0xAB}));
        EXPECT_EQ(wrapped[c.offset], std::byte{0xAB});
        // After the three data bytes come 2 of CRC, the 16 of the end sentinel and, from AC1018
        // on, 8 more. AC1015 makes 20 + 3 + 2 + 16 = 41 bytes, and AC1032 makes 24 + 3 + 2 + 16 +
        // 8 = 53.
        EXPECT_EQ(wrapped.size(), c.offset + 3 + 2 + 16 + (c.version >= DxfVersion::AC1018 ? 8 : 0));
    }
}

// Bits of an all-zero variable list of the version up to its end: every
// value reads as zero, so a zero buffer of ample size walks the whole list.
std::int64_t zero_list_bits(DxfVersion v) {
    // Zero bits are not the shortest form of a zero value. A bit short starts with a two-bit code,
    // and code 00 means that 16 raw bits follow, so each one takes 18 bits here. The counts
    // returned hold for lists read from zero bits, not for a zero header as the writer packs it.
    auto data = std::make_shared<const Bytes>(4096);
    auto r = SectionReader::with_encoding(data, v, std::nullopt);
    EXPECT_TRUE(r);
    HeaderVariables h;
    read_header_fields(*r, v, h);
    // A buffer that ran out would make the position meaningless as a length, so the reader's error
    // state is checked before the position is used.
    EXPECT_TRUE(r->check_error());
    return r->position_in_bits();
}

// Builds a list of known bit length: zeros for the earlier variables, then whole shorts, then
// loose bits. Values from 1000 up need the full 18-bit form, since the writer has shorter forms
// for 0, 256 and values that fit a byte. That keeps them as long as the shorts counted in a zero
// list.
Bytes zero_bits_then(std::int64_t bits, int shorts, int extra_bits, DxfVersion v) {
    DwgBitWriter w(dwg_version_from_dxf(v), v);
    for (std::int64_t i = 0; i < bits; ++i) w.write_bit(false);
    for (int i = 0; i < shorts; ++i) w.write_bit_short(static_cast<std::int16_t>(1000 + i));
    for (int i = 0; i < extra_bits; ++i) w.write_bit(false);
    // The bits need not end on a byte boundary, so the last, partly filled byte has to be flushed
    // before the bytes are taken.
    w.flush();
    return w.take();
}

TEST(DwgHeaderSection, Ac1014TrailingShortsAreOptional) {
    // AC1012 ends after the line-type handles; AC1014 shares every earlier
    // position and adds the four trailing shorts.
    const std::int64_t base = zero_list_bits(DxfVersion::AC1012);
    // Four shorts of 18 bits make 72. This must hold before the cases run, because they use the
    // AC1012 length as the place where the AC1014 shorts begin.
    ASSERT_EQ(zero_list_bits(DxfVersion::AC1014), base + 4 * 18);
    struct Case {
        int shorts;
        int extra_bits;  // a cut short after them
    } cases[] = {{0, 0}, {2, 0}, {2, 5}, {4, 0}};
    // The case {2, 5} leaves a third short begun but not complete. Five bits and at most seven of
    // byte padding make twelve, fewer than the 18 it needs, and the header must still be read.
    for (const auto& c : cases) {
        const Bytes data = zero_bits_then(base, c.shorts, c.extra_bits, DxfVersion::AC1014);
        auto h = read_header_with_encoding(wrap_with_sentinels_and_crc(DxfVersion::AC1014, 0, data),
                                           DxfVersion::AC1014, 0, std::nullopt);
        EXPECT_TRUE(h) << c.shorts << ": " << h.error().to_string();
    }
    // AC1015 requires them: a list cut inside them fails, and no partial
    // header is returned.
    const std::int64_t full15 = zero_list_bits(DxfVersion::AC1015);
    // Padding to a whole byte gives back at most seven of the 40 bits removed, so at least 33 are
    // still missing and the list cannot end by chance.
    const Bytes cut = zero_bits_then(full15 - 40, 0, 0, DxfVersion::AC1015);
    auto h = read_header_with_encoding(wrap_with_sentinels_and_crc(DxfVersion::AC1015, 0, cut), DxfVersion::AC1015,
                                       0, std::nullopt);
    ASSERT_FALSE(h);
    EXPECT_EQ(h.error().kind(), DxfError::Kind::Parse);
}

// Sets variables from many parts of the list, mostly to values unlike their neighbours', so that a
// value read into the wrong field shows. Some are carried only by later versions, and the reading
// test expects those by version.
HeaderVariables sample_header() {
    HeaderVariables h;
    h.textsize = 7.5;
    // The last letter is outside ASCII but within Windows-1252, so it shows whether the text
    // passes through the encoding both ways.
    h.menu = "men\u00FC";
    h.cecolor = Color::index(5);
    h.handle_seed = Handle(0x1234);
    h.extmin = {-1, -2, -3};
    h.extmax = {10, 20, 30};
    h.limmax = {420, 297};
    h.layers_control = Handle(2), h.continuous_line_type = Handle(0x16);
    h.dimadec = 3, h.dimdec = 5, h.dimtdec = 2, h.dimaltu = 4, h.dimalttd = 6, h.dimatfit = 1;
    h.dimclrd = Color::index(3);
    h.tdcreate = 2459000.5;  // TDUCREATE stays 0
    h.celweight = -1;
    h.lwdisplay = true;
    // This angle and the three numbers v3ddwfprec, psolwidth and showhist do not come back as set.
    // From AC1021 on they read back as kMinJogAngle, 6, 0.25 and 2.
    h.dimjogang = 0.0;
    h.v3ddwfprec = 9.0;
    h.psolwidth = -1.0;
    h.showhist = 5;
    h.fingerprintguid = "{guid}";
    h.ucs_name_handle = Handle(0x31), h.pucs_base_handle = Handle(0x32), h.ucs_orthoref_handle = Handle(0x33);
    h.ucsorgfront = {1, 2, 3}, h.pucsorgback = {4, 5, 6};
    h.dimtxtdirection = true;
    h.interference_viewport_visual_style = Handle(0x34);
    h.cshadow = 3;
    h.unitmode = 1;
    return h;
}

TEST(DwgHeaderSection, WrittenListReadsBack) {
    for (auto v : {DxfVersion::AC1012, DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
                   DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032}) {
        const auto enc = LegacyEncoding::windows_1252();
        // Maintenance version 4 puts AC1024 and AC1027 on the longer, 24-byte data offset. Writer
        // and reader must be given the same number, or the reader looks for the data in the wrong
        // place.
        const Bytes first = write_header_with_encoding(sample_header(), v, 4, enc);
        auto h = read_header_with_encoding(first, v, 4, enc);
        ASSERT_TRUE(h) << dxf_version_name(v) << ": " << h.error().to_string();
        // Writing what was read reads back the same again.
        auto again = read_header_with_encoding(write_header_with_encoding(*h, v, 4, enc), v, 4, enc);
        ASSERT_TRUE(again);
        // The second reading is compared with the first, not with the sample. The sample holds
        // values a version does not carry and values that come back changed, so only a header
        // already read once can be expected to return whole.
        EXPECT_TRUE(*again == *h) << dxf_version_name(v);

        EXPECT_EQ(h->textsize, 7.5);
        EXPECT_EQ(h->menu, "men\u00FC");
        EXPECT_EQ(h->cecolor, Color::index(5));
        EXPECT_EQ(h->handle_seed, Handle(0x1234));
        EXPECT_EQ(h->extmin, (Vector3{-1, -2, -3}));
        EXPECT_EQ(h->extmax, (Vector3{10, 20, 30}));
        EXPECT_EQ(h->limmax, (Vector2{420, 297}));
        EXPECT_EQ(h->layers_control, Handle(2));
        EXPECT_EQ(h->continuous_line_type, Handle(0x16));
        EXPECT_EQ(h->dimadec, 3);
        EXPECT_EQ(h->dimalttd, 6);
        EXPECT_EQ(h->dimatfit, 1);
        EXPECT_EQ(h->dimclrd, Color::index(3));
        EXPECT_EQ(h->tdcreate, 2459000.5);
        // The sample leaves this at 0. The reader fills it from the creation date, in each of the
        // versions tested.
        EXPECT_EQ(h->tducreate, 2459000.5);
        EXPECT_EQ(h->ucs_name_handle, Handle(0x31));
        EXPECT_EQ(h->unitmode, 1);
        if (v >= DxfVersion::AC1015) {
            EXPECT_EQ(h->celweight, -1);
            EXPECT_TRUE(h->lwdisplay);
            EXPECT_EQ(h->fingerprintguid, "{guid}");
            EXPECT_EQ(h->pucs_base_handle, Handle(0x32));
            EXPECT_EQ(h->ucs_orthoref_handle, Handle(0x33));
            EXPECT_EQ(h->ucsorgfront, (Vector3{1, 2, 3}));
            EXPECT_EQ(h->pucsorgback, (Vector3{4, 5, 6}));
        }
        // A variable the version does not carry keeps the value of a fresh header: false here, and
        // a zero handle and 0 in the next two checks.
        EXPECT_EQ(h->dimtxtdirection, v >= DxfVersion::AC1024);
        EXPECT_EQ(h->interference_viewport_visual_style, Handle(v >= DxfVersion::AC1021 ? 0x34 : 0));
        EXPECT_EQ(h->cshadow, v >= DxfVersion::AC1021 ? 3 : 0);
        if (v >= DxfVersion::AC1021) {
            EXPECT_EQ(h->dimjogang, kMinJogAngle);
            EXPECT_EQ(h->v3ddwfprec, 6.0);
            EXPECT_EQ(h->psolwidth, 0.25);
            EXPECT_EQ(h->showhist, 2);
        }
        // The envelope's tail by version.
        const std::size_t tail = v >= DxfVersion::AC1018 ? 8 : 0;
        Bytes end_sentinel;
        for (auto x : kHeaderEndSentinel) end_sentinel.push_back(std::byte{x});
        // Counted from the end, because the length of the list differs by version. From AC1018 on
        // the sentinel starts 24 bytes before the end, earlier 16.
        const auto end_at = first.end() - static_cast<std::ptrdiff_t>(16 + tail);
        EXPECT_EQ(Bytes(end_at, end_at + 16), end_sentinel) << dxf_version_name(v);
    }
}

// A date or timer holds days and milliseconds: one read from them is
// written back as the same two, its milliseconds neither cut nor lost.
TEST(DwgHeaderSection, DatesAndTimersKeepTheirMilliseconds) {
    // Dividing by a double matters: between integers, any time under a day would become 0. For
    // example, at(3, 5025031) is about 3.05816.
    auto at = [](std::int32_t days, std::int32_t ms) { return days + ms / 86400000.0; };
    struct Case {
        const char* name;
        double HeaderVariables::*field;
        double value;
    } cases[] = {
        {"time in the drawing", &HeaderVariables::tdindwg, at(0, 31)},
        {"time in the drawing over days", &HeaderVariables::tdindwg, at(3, 5025031)},
        {"creation", &HeaderVariables::tdcreate, at(2459000, 43200123)},
        {"universal update", &HeaderVariables::tduupdate, at(2460310, 86399999)},
        {"user timer", &HeaderVariables::tdusrtimer, at(0, 94)},
    };
    const auto enc = LegacyEncoding::windows_1252();
    for (DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1032}) {
        for (const Case& c : cases) {
            // Each case starts from a new sample, so a date set by one case cannot affect the
            // next.
            HeaderVariables h = sample_header();
            h.*c.field = c.value;
            auto back = read_header_with_encoding(write_header_with_encoding(h, v, 4, enc), v, 4, enc);
            ASSERT_TRUE(back) << c.name;
            EXPECT_EQ((*back).*c.field, c.value) << c.name << " " << dxf_version_name(v);
        }
    }
    // Milliseconds that round up to a whole day go into the days.
    HeaderVariables h = sample_header();
    // 1e-10 of a day is about 0.009 ms. The fraction comes to 86399999.991 ms, which rounds to
    // 86400000, a full day, so the value becomes day 2 with no milliseconds.
    h.tdindwg = 2.0 - 1e-10;
    auto back = read_header_with_encoding(write_header_with_encoding(h, DxfVersion::AC1032, 4, enc),
                                          DxfVersion::AC1032, 4, enc);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tdindwg, 2.0);
}

// What each corpus drawing's header holds.
struct CorpusHeader {
    const char* file;
    DxfVersion version;
    // Raw handle numbers, wrapped in Handle when compared. The seed is the header's handle seed,
    // and the others are named after the header fields they are checked against.
    std::uint64_t layers_control, named_objects, model_space, bylayer, seed;
    Vector3 extmin, extmax;
    std::int16_t insunits;
    double textsize;
};

// The base suite supplies what the test body uses without declaring it: the opened drawing d, its
// version and its text encoding.
class DwgHeaderCorpus : public corpus_test::CorpusSuite<CorpusHeader> {};

TEST_P(DwgHeaderCorpus, ReadsTheWholeList) {
    const auto& c = GetParam();
    // The version decides both the data offset and which variables the list holds, so with a wrong
    // one every later check would be meaningless.
    ASSERT_EQ(version, c.version);
    // The front end names the code page from the file header.
    EXPECT_EQ(dwg_code_page_name(d->info.code_page), "ANSI_1252");
    auto h = read_header_with_encoding(d->section("AcDb:Header"), c.version, d->info.maintenance_version, encoding);
    ASSERT_TRUE(h) << h.error().to_string();

    // Values from the start, the middle and the end of the list.
    EXPECT_EQ(h->textsize, c.textsize);
    // The list is a run of bits without names or marks between values. One variable read at the
    // wrong width shifts all that follow, so correct late values also vouch for the earlier
    // widths.
    EXPECT_EQ(h->handle_seed, Handle(c.seed));
    EXPECT_EQ(h->insbase, (Vector3{0, 0, 0}));
    EXPECT_EQ(h->extmin, c.extmin);
    EXPECT_EQ(h->extmax, c.extmax);
    EXPECT_EQ(h->insunits, c.insunits);
    EXPECT_EQ(h->block_records_control, Handle(1));
    EXPECT_EQ(h->layers_control, Handle(c.layers_control));
    EXPECT_EQ(h->named_objects_dictionary, Handle(c.named_objects));
    EXPECT_EQ(h->model_space_block_record, Handle(c.model_space));
    EXPECT_EQ(h->bylayer_line_type, Handle(c.bylayer));
    EXPECT_EQ(h->celweight, -1);
    EXPECT_EQ(h->dimdsep, '.');
    EXPECT_EQ(h->fingerprintguid.size(), 38u) << h->fingerprintguid;  // {8-4-4-4-12}
    EXPECT_EQ(h->fingerprintguid.front(), '{');
    EXPECT_EQ(h->versionguid.back(), '}');

    // Plain drawing settings.
    EXPECT_GT(h->ltscale, 0.0);
    EXPECT_GE(h->lunits, 1);
    EXPECT_LE(h->lunits, 5);
    EXPECT_EQ(h->ucsxdir, (Vector3{1, 0, 0}));
    EXPECT_EQ(h->ucsydir, (Vector3{0, 1, 0}));
    EXPECT_GT(h->tdcreate, 2400000.0);  // a Julian day of our era
    EXPECT_LE(h->tdcreate, h->tdupdate);
    EXPECT_EQ(h->tducreate, h->tdcreate);

    // Written again in the file's own version, the header reads back equal
    // (dates to the millisecond, which the day fraction does not always
    // carry exactly).
    auto back = read_header_with_encoding(write_header_with_encoding(*h, c.version, d->info.maintenance_version, encoding),
                                          c.version, d->info.maintenance_version, encoding);
    ASSERT_TRUE(back);
    for (auto date : {&HeaderVariables::tdcreate, &HeaderVariables::tducreate, &HeaderVariables::tdupdate,
                      &HeaderVariables::tduupdate, &HeaderVariables::tdindwg, &HeaderVariables::tdusrtimer}) {
        // 2e-8 of a day is about 1.7 ms, enough for a date that moves by one millisecond. Each
        // date is then set to the first reading's value, so that the comparison of whole headers
        // below can be exact for all other fields.
        EXPECT_NEAR((*back).*date, (*h).*date, 2e-8);
        (*back).*date = (*h).*date;
    }
    EXPECT_TRUE(*back == *h);

    // The handle seed lies above every handle of the object map.
    auto map = dwg_stream_readers::handle_reader::read_handles(d->section("AcDb:Handles"));
    // An empty map would let the loop below pass without comparing a single handle.
    ASSERT_FALSE(map.empty());
    for (const auto& [handle, location] : map) EXPECT_LT(handle, h->handle_seed);
}

// Extents are compared exactly, so their digits must stay complete. The AC1015 drawing has other
// control and dictionary handles than the three later ones, which shows that these handles must be
// read from the header and cannot be assumed.
INSTANTIATE_TEST_SUITE_P(
    Files, DwgHeaderCorpus,
    ::testing::Values(CorpusHeader{"stakeout-ac1015.dwg", DxfVersion::AC1015, 0x12, 0x9, 0x2, 0x278F, 0x2917,
                                   Vector3{855811.4460377936, 436946.82503378903, 0},
                                   Vector3{855960.2614663161, 437192.89044634136, 693.2651999999999}, 0, 8.4},
                      CorpusHeader{"foundation-plan-ac1018.dwg", DxfVersion::AC1018, 0x2, 0xC, 0x70, 0x5C, 0x1688,
                                   Vector3{-466.825811534479, -642.5470902393721, 0},
                                   Vector3{1491.6216310896139, -143.6324129586028, 0}, 1, 0.2},
                      CorpusHeader{"roof-plan-ac1027.dwg", DxfVersion::AC1027, 0x2, 0xC, 0x70, 0x5C, 0x457,
                                   Vector3{-499.03020263756804, -700.0953831597102, -1e-08},
                                   Vector3{667.2847331238775, -94.33549100056115, 1e-08}, 1, 0.2},
                      CorpusHeader{"site-plan-ac1027.dwg", DxfVersion::AC1027, 0x2, 0xC, 0x70, 0x5C, 0x6E2,
                                   Vector3{-2713.0280121107367, -8656.649816581941, -1.0000000000000002e-08},
                                   Vector3{2441.5150189350043, 120.91975319344752, 1.0000000000000002e-08}, 1,
                                   0.2}));

}  // namespace
}  // namespace plotwerk::io::dwg
