// The classes and handles sections: envelopes, list ends, chunking and
// delta codes, round trips through the writers, and the corpus drawings.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/classes_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/handle_writer.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace dwg_stream_readers::classes_reader;
using dwg_stream_readers::handle_reader::read_handles;
using dwg_stream_writers::classes_writer::write_classes_with_encoding;
using dwg_stream_writers::classes_writer::write_size_and_crc;
using dwg_stream_writers::handle_writer::write_handles;
using Bytes = std::vector<std::byte>;
using Pairs = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

Bytes bytes(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(static_cast<std::byte>(v));
    return b;
}

DxfClass make_class(std::int16_t number, std::string name, bool entity = false) {
    DxfClass c = DxfClass::make(name, "AcDb" + name);
    c.class_number = number;
    c.application_name = "ObjectDBX Classes";
    c.proxy_flags = 0x481;
    c.item_class_id = entity ? 0x1F2 : 0x1F3;
    c.is_an_entity = entity;
    return c;
}

TEST(DwgClassesSection, EnvelopeErrors) {
    Bytes head;
    for (auto v : kClassesStartSentinel) head.push_back(std::byte{v});
    auto sized = [&](std::uint32_t size, std::size_t total) {
        Bytes b = head;
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::byte>((size >> (8 * i)) & 0xFF));
        b.resize(total);
        return b;
    };
    Bytes bad = sized(0, 40);
    bad[0] = std::byte{0};
    struct Case {
        Bytes section;
        DxfError::Kind kind;
        const char* message;
    } cases[] = {
        {sized(0, 33), DxfError::Kind::Parse, "Classes section too short"},
        {bad, DxfError::Kind::InvalidSentinel, "Classes section start sentinel mismatch"},
        {sized(0, 34), DxfError::Kind::Parse, "Classes section data truncated"},  // 20 + 0 + 18 needed
        {sized(0x80000000u, 60), DxfError::Kind::Parse, "Classes section has a negative size"},
    };
    for (const auto& c : cases) {
        auto r = read_classes_with_encoding(c.section, DxfVersion::AC1015, 0, std::nullopt);
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error().kind(), c.kind);
        EXPECT_EQ(r.error().text(), c.message);
    }
    auto exact = read_classes_with_encoding(sized(0, 38), DxfVersion::AC1015, 0, std::nullopt);
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->classes.empty());
}

TEST(DwgClassesSection, RoundTripByVersion) {
    std::vector<DxfClass> classes = {make_class(500, "ACDBPLACEHOLDER"), make_class(501, "WIPEOUT", true),
                                     make_class(502, "AcDbPlaceHolder")};
    classes[1].instance_count = 7;
    classes[1].dwg_version = 27;
    classes[1].maintenance_version = 3;
    classes[2].was_a_zombie = true;
    for (auto v : {DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1032}) {
        const Bytes section = write_classes_with_encoding(v, classes, 4, std::nullopt);
        auto r = read_classes_with_encoding(section, v, 4, std::nullopt);
        ASSERT_TRUE(r) << dxf_version_name(v) << ": " << r.error().to_string();
        ASSERT_EQ(r->classes.size(), 3u) << dxf_version_name(v);
        std::vector<DxfClass> expected = classes;
        if (v < DxfVersion::AC1018)
            for (auto& c : expected) c.instance_count = 0, c.dwg_version = 0, c.maintenance_version = 0;
        EXPECT_EQ(r->classes, expected) << dxf_version_name(v);
        // Both spellings stay in the list; the index names the later one.
        ASSERT_EQ(r->by_name.size(), 2u);
        EXPECT_EQ(r->by_name.at("ACDBPLACEHOLDER"), 2u);
        EXPECT_EQ(r->by_name.at("WIPEOUT"), 1u);
    }
}

TEST(DwgClassesSection, EmptyAc1018List) {
    const Bytes section = write_classes_with_encoding(DxfVersion::AC1018, {}, 0, std::nullopt);
    // BS 0 (2 bits), two zero bytes and a set bit: 19 bits.
    EXPECT_EQ(Bytes(section.begin() + 20, section.end() - 26), bytes({0x80, 0x00, 0x20}));
    auto r = read_classes_with_encoding(section, DxfVersion::AC1018, 0, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->classes.empty());
}

// Class data written by hand: an optional AC1018 prefix with the given
// maximum, then one record per number (a number below 256 takes the
// one-byte form of the BS).
Bytes hand_written(DxfVersion v, std::optional<std::int16_t> max, std::initializer_list<std::int16_t> numbers) {
    DwgBitWriter w(dwg_version_from_dxf(v), v);
    if (max) {
        w.write_bit_short(*max);
        w.write_byte(0);
        w.write_byte(0);
        w.write_bit(true);
    }
    for (std::int16_t n : numbers) {
        if (n >= 256) {
            w.write_2bits(0);
            w.write_raw_short(n);
        } else {
            w.write_bit_short(n);
        }
        w.write_bit_short(0);
        for (int i = 0; i < 3; ++i) w.write_variable_text("X");
        w.write_bit(false);
        w.write_bit_short(0x1F3);
        if (v >= DxfVersion::AC1018)
            for (int i = 0; i < 5; ++i) w.write_bit_long(0);
    }
    w.flush();
    return write_size_and_crc(v, 0, w.take());
}

TEST(DwgClassesSection, ListEnds) {
    struct Case {
        const char* what;
        Bytes section;
        DxfVersion version;
        std::size_t count;
    } cases[] = {
        {"499 ends", hand_written(DxfVersion::AC1015, std::nullopt, {500, 499, 501}), DxfVersion::AC1015, 1},
        {"one-byte form ends", hand_written(DxfVersion::AC1015, std::nullopt, {500, 200, 501}), DxfVersion::AC1015, 1},
        {"above the stored maximum", hand_written(DxfVersion::AC1018, 510, {500, 510, 511, 502}), DxfVersion::AC1018,
         2},
        {"all read", hand_written(DxfVersion::AC1018, 0x7FFF, {500, 510, 511}), DxfVersion::AC1018, 3},
    };
    for (const auto& c : cases) {
        auto r = read_classes_with_encoding(c.section, c.version, 0, std::nullopt);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->classes.size(), c.count) << c.what;
    }
    // A record cut off inside ends the list without an error.
    Bytes cut = hand_written(DxfVersion::AC1015, std::nullopt, {500, 501});
    Bytes data(cut.begin() + 20, cut.end() - 18);
    data.resize(data.size() - 3);
    auto r = read_classes_with_encoding(write_size_and_crc(DxfVersion::AC1015, 0, data), DxfVersion::AC1015, 0,
                                        std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->classes.size(), 1u);
}

TEST(DwgHandlesSection, WrittenLayout) {
    // (5, 100), (3, 40): sorted, then deltas (3, 40), (2, 60).
    const Bytes two = write_handles(Pairs{{5, 100}, {3, 40}}, 0);
    ASSERT_EQ(two.size(), 6u + 2 + 4);
    EXPECT_EQ(Bytes(two.begin(), two.begin() + 6), bytes({0x00, 0x06, 0x03, 0x28, 0x02, 0x3C}));
    EXPECT_EQ(Bytes(two.begin() + 8, two.begin() + 10), bytes({0x00, 0x02}));
    // A smaller location gives a negative delta; a handle delta of 128 takes
    // two bytes; the bias moves every location.
    const Bytes signs = write_handles(Pairs{{1, 10}, {129, 5}}, 0);
    EXPECT_EQ(Bytes(signs.begin() + 2, signs.begin() + 7), bytes({0x01, 0x0A, 0x80, 0x01, 0x45}));
    const Bytes biased = write_handles(Pairs{{1, 10}}, 6);
    EXPECT_EQ(biased[3], std::byte{16});
    // No pairs: two empty chunks.
    const Bytes none = write_handles({}, 0);
    ASSERT_EQ(none.size(), 8u);
    EXPECT_EQ(none[1], std::byte{2});
    EXPECT_EQ(Bytes(none.begin(), none.begin() + 4), Bytes(none.begin() + 4, none.end()));
}

TEST(DwgHandlesSection, ChunksAndRoundTrip) {
    // Handle deltas of 1 and location deltas of 300 take three bytes a pair:
    // 676 pairs fill a chunk to 2030 bytes, the 677th would pass 2032.
    Pairs pairs;
    for (std::uint64_t i = 0; i < 1500; ++i) pairs.emplace_back(i + 1, static_cast<std::uint32_t>(300 * (i + 1)));
    const Bytes section = write_handles(pairs, 0);
    const std::size_t first = (std::to_integer<std::size_t>(section[0]) << 8) | std::to_integer<std::size_t>(section[1]);
    EXPECT_EQ(first, 2u + 676 * 3);
    // The second chunk starts from zero: its first pair is absolute.
    EXPECT_EQ(section[first + 2 + 2], std::byte{0xA5});  // handle 677
    const auto map = read_handles(section);
    ASSERT_EQ(map.size(), pairs.size());
    for (const auto& [h, off] : pairs) EXPECT_EQ(map.at(Handle(h)), off);
}

TEST(DwgHandlesSection, AscendingRunsAreMerged) {
    // Ascending runs of different lengths, handles repeated across runs: the
    // bytes are those of the pairs sorted by handle, equal handles in their
    // given order. A few runs (an odd count, so one run waits a round when
    // merged in pairs) and more runs than are merged as they are read.
    std::vector<std::uint64_t> many;
    for (std::uint64_t k = 0; k < 90; ++k) many.push_back(1000 - 9 * k);
    const std::vector<std::vector<std::uint64_t>> cases = {{40, 3, 700, 1, 41}, {5, 5, 5}, many};
    for (const std::vector<std::uint64_t>& starts : cases) {
        SCOPED_TRACE(starts.size());
        Pairs pairs;
        for (std::uint64_t start : starts)
            for (std::uint64_t i = 0; i < start % 7 + 3; ++i)
                pairs.emplace_back(start + 5 * i, static_cast<std::uint32_t>(pairs.size() * 11));
        Pairs sorted = pairs;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_NE(sorted, pairs);
        EXPECT_EQ(write_handles(pairs, 0), write_handles(sorted, 0));
    }
}

TEST(DwgHandlesSection, ReaderLimits) {
    auto chunk = [](std::uint32_t size, Bytes body) {
        Bytes b = bytes({static_cast<int>(size >> 8), static_cast<int>(size & 0xFF)});
        b.insert(b.end(), body.begin(), body.end());
        b.resize(size + 2);  // pairs of zero bytes, then the CRC
        return b;
    };
    // A pair (7, 9) then zero pairs, which leave handle 7 at 9.
    EXPECT_EQ(read_handles(chunk(2048, bytes({7, 9}))).at(Handle(7)), 9);
    EXPECT_TRUE(read_handles(chunk(2049, bytes({7, 9}))).empty());
    EXPECT_TRUE(read_handles(bytes({0x00})).empty());
    // A repeated handle keeps its last location; a chunk cut by the end of
    // the section is read up to it.
    const auto map = read_handles(bytes({0x00, 0x08, 0x04, 0x10, 0x00, 0x05, 0x02}));
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(Handle(4)), 21);
    EXPECT_EQ(map.at(Handle(6)), 21);
}

// The chunk CRCs and the final empty chunk: a written map checks out; a
// changed byte names its chunk (whose pairs are kept as read), and a map that
// stops before its final chunk says where.
TEST(DwgHandlesSection, ChunkChecksAndTheEnd) {
    using dwg_stream_readers::handle_reader::HandleMapFaults;
    Pairs pairs;
    for (std::uint64_t i = 0; i < 1500; ++i) pairs.emplace_back(i + 1, static_cast<std::uint32_t>(300 * (i + 1)));
    const Bytes section = write_handles(pairs, 0);
    const std::size_t second = 2 + 676 * 3 + 2;  // the second chunk's size bytes
    HandleMapFaults sound;
    EXPECT_EQ(read_handles(section, &sound).size(), pairs.size());
    EXPECT_TRUE(sound.empty());

    Bytes changed = section;
    changed[second + 10] ^= std::byte{0x01};
    HandleMapFaults one;
    EXPECT_GE(read_handles(changed, &one).size(), 676u);
    ASSERT_EQ(one.bad_chunks.size(), 1u);
    EXPECT_EQ(one.bad_chunks[0].offset, second);
    EXPECT_NE(one.bad_chunks[0].stored, one.bad_chunks[0].computed);
    EXPECT_FALSE(one.ended_early_at);

    // Cut after the first chunk, and with the second chunk's size gone bad.
    HandleMapFaults cut;
    EXPECT_EQ(read_handles(std::span(section).first(second), &cut).size(), 676u);
    EXPECT_EQ(cut.ended_early_at, std::optional<std::uint64_t>(second));
    Bytes bad_size = section;
    bad_size[second] = std::byte{0xFF};
    HandleMapFaults stopped;
    EXPECT_EQ(read_handles(bad_size, &stopped).size(), 676u);
    EXPECT_EQ(stopped.ended_early_at, std::optional<std::uint64_t>(second));
}

struct CorpusClasses {
    const char* file;
    std::size_t count;
    const char* some_name;
};

class DwgClassesCorpus : public corpus_test::CorpusSuite<CorpusClasses> {};

TEST_P(DwgClassesCorpus, ClassesAndObjectMap) {
    const auto& c = GetParam();
    auto r = read_classes_with_encoding(d->section("AcDb:Classes"), version, d->info.maintenance_version, encoding);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->classes.size(), c.count);
    ASSERT_TRUE(r->by_name.contains(c.some_name)) << c.some_name;
    for (std::size_t i = 0; i < r->classes.size(); ++i) {
        const auto& k = r->classes[i];
        EXPECT_EQ(k.class_number, static_cast<std::int16_t>(500 + i)) << k.dxf_name;
        EXPECT_FALSE(k.dxf_name.empty());
        EXPECT_TRUE(k.item_class_id == 0x1F2 || k.item_class_id == 0x1F3) << k.dxf_name;
        EXPECT_EQ(k.is_an_entity, k.dxf_name == "WIPEOUT" || k.dxf_name == "IMAGE") << k.dxf_name;
    }
    const auto& image = r->classes[r->by_name.at("IMAGE")];
    EXPECT_EQ(image.object_class_name, "AcDbRasterImage");
    EXPECT_EQ(image.application_name, "ISM");
    EXPECT_EQ(image.instance_count, version >= DxfVersion::AC1018 ? 1 : 0);

    // Every object's location lies inside the objects data, and the map's
    // chunks check out.
    dwg_stream_readers::handle_reader::HandleMapFaults faults;
    const auto map = read_handles(d->section("AcDb:Handles"), &faults);
    EXPECT_TRUE(faults.empty());
    ASSERT_GT(map.size(), 50u);
    const std::int64_t base = d->info.r2007 || d->info.ac18_layout ? 0 : d->info.objects_start;
    const auto objects = d->section("AcDb:AcDbObjects");
    ASSERT_FALSE(objects.empty());
    for (const auto& [handle, location] : map) {
        EXPECT_GE(location - base, 0) << handle.to_string();
        EXPECT_LT(location - base, static_cast<std::int64_t>(objects.size())) << handle.to_string();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DwgClassesCorpus,
                         ::testing::Values(CorpusClasses{"stakeout-ac1015.dwg", 15, "WIPEOUT"},
                                           CorpusClasses{"foundation-plan-ac1018.dwg", 19, "DIMASSOC"},
                                           CorpusClasses{"roof-plan-ac1027.dwg", 14, "MLEADERSTYLE"},
                                           CorpusClasses{"site-plan-ac1027.dwg", 14, "SORTENTSTABLE"}));

}  // namespace
}  // namespace plotwerk::io::dwg
