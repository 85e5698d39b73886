// Release and schema memos, arc-wall records and scan, string records,
// value-source notes and the per-walk reset.

#include <gtest/gtest.h>

#include <cstring>

#include "rvt/elements.hpp"
#include "rvt/formats.hpp"
#include "rvt/kept_inflation.hpp"
#include "rvt/object_graph.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/arc_wall_record.hpp"
#include "rvt/research/arc_wall_scan.hpp"
#include "rvt/walker.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "rvt/tests/schema_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

using namespace rvt_test;

// UTF-16 little-endian text behind its FF FE byte order mark: each ASCII character is followed by
// a zero byte.
Bytes basic_info(int year) {
    Bytes b = {std::byte{0xFF}, std::byte{0xFE}};
    for (char c : "Format: " + std::to_string(year) + "\r\n") {
        b.push_back(static_cast<std::byte>(c));
        b.push_back(std::byte{0});
    }
    return b;
}

// Adds the year and schema streams to those of the caller. The check is the non-fatal kind because
// a gtest ASSERT cannot be used in a function that returns a value.
rvt::RevitFile file_with(int year, const std::map<std::uint16_t, std::string>& tags, std::vector<cfb_test::StreamSpec> more = {}) {
    more.push_back({"BasicFileInfo", basic_info(year)});
    more.push_back({"Formats/Latest", gzip_member(grammar_with_tags(tags))});
    auto f = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build(more), {});
    EXPECT_TRUE(f) << f.error().text();
    return std::move(*f);
}

// The stored year alone does not settle the layout: 2016 with the 2015 tags gives 2015, 2024 with
// the 2023 tags gives 2023, and 2026 gives 2024. The other two cases keep their year.
TEST(LayoutRelease, MarkersAndFingerprints) {
    struct Case {
        int year;
        std::map<std::uint16_t, std::string> tags;
        std::uint32_t want;
    };
    const std::map<std::uint16_t, std::string> m2015 = {
        {20, "ElementHeader"}, {21, "Outline"},          {22, "ElementParents"}, {441, "PatternHelper"},
        {591, "CellList"},     {2161, "Material"},       {2571, "PhysicalParamSet"}, {3524, "VerticalRegionsStructure"}};
    auto m2023 = m2015;
    // The five classes that moved must lose their old tags first; otherwise the map would hold
    // each name under two tags. The other three keep 20, 21 and 22 in both sets.
    m2023.erase(441); m2023.erase(591); m2023.erase(2161); m2023.erase(2571); m2023.erase(3524);
    m2023.insert({{319, "PatternHelper"}, {704, "CellList"}, {2555, "Material"}, {3051, "PhysicalParamSet"}, {4207, "VerticalRegionsStructure"}});
    const std::vector<Case> cases = {
        {2026, {{20, "ElementHeader"}, {326, "Outline"}, {1451, "ElementParents"}}, 2024},
        {2023, {{20, "ElementHeader"}, {345, "Outline"}, {1491, "ElementParents"}}, 2023},
        {2021, {{20, "ElementHeader"}, {326, "Outline"}}, 2021},
        {2016, m2015, 2015},
        {2024, m2023, 2023},
    };
    for (const auto& c : cases) {
        auto f = file_with(c.year, c.tags);
        auto r = f.layout_release();
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(*r, c.want) << c.year;
        auto s1 = f.memoised_schema_classes();
        auto s2 = f.memoised_schema_classes();
        // Equal pointers show that the second call returned the kept table instead of parsing the
        // stream again.
        EXPECT_EQ(s1->get(), s2->get());
    }
    auto missing = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{"Other", {}}}), {});
    EXPECT_EQ(missing->layout_release().error().kind(), rvt::error::Kind::StreamNotFound);
    EXPECT_FALSE(missing->layout_release());
}

// Tag at 0, pad at 2, variant at 16, then twelve doubles from 18 to 113 and one last zero byte:
// 115 in all. memcpy is used because offset 18 is not aligned for a double. z1 goes to coords[5],
// from which the view takes the height.
Bytes arc_record(double x0, double z1, std::uint16_t pad = 0) {
    Bytes r(115);
    auto put = [&](std::size_t at, const void* p, std::size_t n) { std::memcpy(r.data() + at, p, n); };
    const std::uint16_t tag = 401, variant = 2042;
    put(0, &tag, 2);
    put(2, &pad, 2);
    put(16, &variant, 2);
    double coords[12] = {x0, 0, 0, 5, 0, z1, 0, 0, 0, 0, 0, 0};
    put(18, coords, sizeof coords);
    return r;
}

TEST(KeptAnswers, AMemberInflationAnswersOnlyTheSameBytesOffsetAndLimit) {
    auto f = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{"BasicFileInfo", basic_info(2016)}}), {});
    ASSERT_TRUE(f) << f.error().text();
    const Bytes a = gzip_member(Bytes(300, std::byte{'a'})), b = gzip_member(Bytes(300, std::byte{'b'}));
    const Bytes padded_a = concat({Bytes(8), a});
    struct Case {
        const Bytes* bytes;
        std::uint64_t offset;
        std::uint64_t limit;
        std::optional<std::byte> filled_with;  // none: the inflation fails
    };
    // The order matters: every case uses the same stream name, so each lookup after the first can
    // meet an answer already kept. b must not get a's bytes; b with limit 10 must fail although
    // its 300 bytes were just inflated under 1000; padded_a works at offset 8 but not at 0, where
    // zeros stand in place of a gzip header.
    const std::vector<Case> cases = {
        {&a, 0, 1000, std::byte{'a'}}, {&a, 0, 1000, std::byte{'a'}}, {&b, 0, 1000, std::byte{'b'}},
        {&b, 0, 10, std::nullopt},      {&padded_a, 8, 1000, std::byte{'a'}}, {&padded_a, 0, 1000, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto r = rvt::kept_member_inflation(*f, "Formats/Latest", *c.bytes, c.offset, c.limit);
        ASSERT_EQ(r.has_value(), c.filled_with.has_value()) << i;
        if (r) {
            EXPECT_EQ(r->first, Bytes(300, *c.filled_with)) << i;
        }
    }
}

TEST(KeptAnswers, TheSchemaTableIsKeptForItsBytes) {
    auto f = file_with(2016, {{20, "ElementHeader"}});
    const Bytes one = grammar_with_tags({{20, "ElementHeader"}}), other = grammar_with_tags({{21, "Outline"}});
    const auto first = rvt::walker::schema_table(f, one);
    EXPECT_EQ(rvt::walker::schema_table(f, one).get(), first.get());
    const auto second = rvt::walker::schema_table(f, other);
    EXPECT_NE(second.get(), first.get());
    const auto fresh = rvt::formats::parse_schema_with_scan_limit(other);
    // Without this, an empty parse on both sides would let the name comparison pass with nothing
    // compared.
    ASSERT_FALSE(fresh.classes.empty());
    ASSERT_EQ(second->classes.size(), fresh.classes.size());
    for (std::size_t i = 0; i < fresh.classes.size(); ++i) EXPECT_EQ(second->classes[i].name, fresh.classes[i].name);
}

TEST(ArcWalls, FinderDecoderAndView) {
    const Bytes rec = arc_record(1, 3.0);
    const Bytes data = concat({Bytes(3), rec, Bytes(2), rec});
    auto found = rvt::ArcWallRecord::find_all_with_limits(data, {});
    // The second record begins at 3 + 115 + 2 = 120. Here stop tells how the search ended: 255 at
    // the end of the data, 1 at the candidate limit and 0 at the byte limit.
    EXPECT_EQ(found.offsets, (std::vector<std::uint64_t>{3, 120}));
    EXPECT_EQ(found.stop, 255);
    rvt::WalkScanLimits one;
    one.max_candidates = 1;
    EXPECT_EQ(rvt::ArcWallRecord::find_all_with_limits(data, one).stop, 1);
    rvt::WalkScanLimits cut;
    // The second record spans 120 to 234, so a cut at 200 falls inside it.
    cut.max_scan_bytes = 200;
    EXPECT_EQ(rvt::ArcWallRecord::find_all_with_limits(data, cut).stop, 0);
    EXPECT_TRUE(rvt::ArcWallRecord::find_all_with_limits(Bytes(114), {}).offsets.empty());

    auto bad_pad = rvt::ArcWallRecord::decode_standard(arc_record(1, 0, 1), 0);
    ASSERT_FALSE(bad_pad);
    EXPECT_EQ(bad_pad.error().text(), "malformed ArcWall record: expected filter_pad 0x0000, got 0x0001 at offset 0");
    // The first coordinate sits 18 bytes into the record, and the record starts at 7, hence offset
    // 25 in the text.
    auto huge = rvt::ArcWallRecord::decode_standard(concat({Bytes(7), arc_record(2e30, 0)}), 7);
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().text(), "malformed ArcWall record: the coordinate at offset 25 is not a number a model holds");

    rvt::PartitionArcWall w;
    w.record = *rvt::ArcWallRecord::decode_standard(rec, 0);
    w.id_state = rvt::PartitionArcWall::IdState::None;
    auto e = rvt::ArcWall::from_scanned(w).to_decoded_element("Partitions/1", 3);
    EXPECT_EQ(e.class_name, "ArcWall");
    EXPECT_FALSE(e.id);
    EXPECT_FALSE(e.field("m_id"));
    EXPECT_EQ(e.field("m_unconnected_height")->number, 3.0);
    EXPECT_FLOAT_EQ(e.provenance.confidence, 0.85f);
    // At 0.05 the height is left out of the element, not reported as a very low wall.
    w.record.coords[5] = 0.05;
    EXPECT_FALSE(rvt::ArcWall::from_scanned(w).to_decoded_element("p", 0).field("m_unconnected_height"));
}

TEST(ArcWalls, ScanSkipsOtherReleasesAndNeedsNativeWalls) {
    Bytes part = arc_record(1, 3);
    part.resize(300);
    const std::uint32_t id = 77;
    std::memcpy(part.data() + 270, &id, 4);
    std::memcpy(part.data() + 284, &id, 4);
    auto f = file_with(2023, {{12, "A"}}, {{"Partitions/1", gzip_member(part)}});
    // A scan asked for 2022 is skipped before any partition is inflated, which the empty name list
    // shows. The skip must not answer the later request for 2023, which reads all 300 bytes.
    auto skipped = rvt::memoised_arc_wall_scan(f, 2022, {});
    EXPECT_EQ(skipped->skipped_release, 2022u);
    EXPECT_TRUE(skipped->walls.empty());
    EXPECT_TRUE(f.inflated_partition_names().empty());
    auto scan = rvt::memoised_arc_wall_scan(f, 2023, {});
    EXPECT_EQ(scan->scanned_bytes, 300u);
    // No native record walk confirms the wall, so it is left out.
    EXPECT_TRUE(scan->walls.empty());
    EXPECT_EQ(rvt::memoised_arc_wall_scan(f, 2023, {}).get(), scan.get());
}

TEST(StringRecords, RecordAtAndExtraction) {
    auto rec = [](std::string_view text, std::uint32_t prefix = 0) {
        Bytes b;
        put_le32(b, prefix);
        put_le32(b, static_cast<std::uint32_t>(text.size()));
        for (char c : text) {
            b.push_back(static_cast<std::byte>(c));
            b.push_back(std::byte{0});
        }
        return b;
    };
    // Trailing slashes and spaces are trimmed, so a record of blanks is still a hit, with empty
    // text.
    auto hit = rvt::object_graph::record_at(rec("Level 1// "), 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->text, "Level 1");
    EXPECT_EQ(rvt::object_graph::record_at(rec("   "), 0)->text, "");
    EXPECT_FALSE(rvt::object_graph::record_at(rec(std::string(401, 'a')), 0));
    Bytes bad = rec("ab");
    // Characters start at byte 8, so byte 11 is the high half of the second one: b turns into
    // 0x0162 and the record is refused.
    bad[11] = std::byte{1};
    EXPECT_FALSE(rvt::object_graph::record_at(bad, 0));

    Bytes m1(1000), m2(1000);
    const Bytes r = rec("Roof");
    std::copy(r.begin(), r.end(), m2.begin() + 10);
    // Roof is expected at 1026: 1000 bytes of the first member, 16 more between members, and 10
    // within the second. Partitions/10 holds the same record at 10, yet the list carries just the
    // one from Partitions/9.
    auto f = file_with(2019, {{12, "A"}}, {{"Partitions/9", concat({gzip_member(m1), gzip_member(m2)})}, {"Partitions/10", gzip_member(m2)}});
    auto list = f.partition_string_records();
    ASSERT_TRUE(list) << list.error().text();
    ASSERT_EQ((*list)->size(), 1u);
    EXPECT_EQ((**list)[0], (rvt::StringRecord{"Roof", 1026, 0}));
    EXPECT_EQ(f.partition_string_records()->get(), list->get());
    auto none = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{"A", {}}}), {});
    EXPECT_EQ(none->partition_string_records().error().text(), "Stream not found: no Partitions/NN stream");
}

// Records among bytes that look like their headers (small counts, zero
// runs, one-byte units) at every alignment and up to the member's end: the
// records found are those of a walk that tries every byte.
TEST(StringRecords, ExtractionFindsWhatAWalkOverEveryByteFinds) {
    std::uint32_t seed = 7;
    // The fixed seed gives the same bytes on each run. The low 8 bits are dropped because the low
    // bits of such a generator repeat after short cycles; n must not be 0.
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 12; ++round) {
        Bytes m;
        const std::size_t size = 2000 + next(900);
        while (m.size() < size) {
            switch (next(5)) {
            case 0: {  // a record, sometimes with a unit that ends it early
                put_le32(m, next(3));
                const std::uint32_t n = 1 + next(12);
                put_le32(m, n);
                for (std::uint32_t i = 0; i < n; ++i) {
                    m.push_back(static_cast<std::byte>(next(9) == 0 ? 0x01 : 'A' + next(26)));
                    m.push_back(std::byte{0});
                }
                break;
            }
            case 1: put_le32(m, next(600)); break;  // counts in and out of range
            case 2: m.insert(m.end(), next(24), std::byte{0}); break;
            case 3: m.push_back(static_cast<std::byte>(next(256))); break;
            default: m.insert(m.end(), {std::byte{0x41}, std::byte{0}}); break;
            }
        }
        // The loop can overshoot, so this cut may fall inside a record and test the end of the
        // member.
        m.resize(size);
        std::vector<rvt::StringRecord> want;
        // The byte tests pass counts up to 511 whose first character is one nonzero byte, and
        // record_at decides the rest. A hit moves on to its end, so nothing inside a record counts
        // as another; a miss moves one byte, so no alignment is passed over. p + 9 is the last
        // byte tested, hence the bound.
        for (std::size_t p = 0; p + 9 < m.size();) {
            const auto at = [&](std::size_t i) { return std::to_integer<std::uint8_t>(m[p + i]); };
            if ((at(5) == 0 || at(5) == 1) && at(6) == 0 && at(7) == 0 && at(8) != 0 && at(9) == 0) {
                if (auto hit = rvt::object_graph::record_at(m, p)) {
                    want.push_back({hit->text, p, hit->prefix});
                    p = hit->end;
                    continue;
                }
            }
            ++p;
        }
        auto f = file_with(2019, {{12, "A"}}, {{"Partitions/9", gzip_member(m)}});
        auto got = f.partition_string_records();
        ASSERT_TRUE(got) << got.error().text();
        // Guards against data with hardly any records, where two nearly empty lists would agree
        // and prove little.
        EXPECT_GT(want.size(), 20u);
        EXPECT_EQ(**got, want) << "round " << round;
    }
}

TEST(ValueSources, NoteForgetAttribute) {
    auto f = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{"A", {}}}), {});
    rvt::ValueSource a{"m_a", 10, "Partitions/1"};
    f->note_value_source(1, a);
    EXPECT_FALSE(f->value_sources());  // off
    // Notes are kept only once the optional holds a map; the one made above is lost.
    f->value_sources().emplace();
    f->note_value_source(1, a);
    f->note_value_source(1, {"m_b"});
    // The same element and field again, with a new position: the entry is replaced where it
    // stands, so the count stays 2 and index 0 reads 20.
    a.held_at = 20;
    f->note_value_source(1, a);
    ASSERT_EQ(f->value_sources()->at(1).size(), 2u);
    EXPECT_EQ(f->value_sources()->at(1)[0].held_at, 20u);
    // The value of element 2 is derived, so it has no stream of its own; the trail leads back to
    // where m_a was held.
    f->attribute_value_source(1, "m_a", 2, "m_c");
    const auto& c = f->value_sources()->at(2)[0];
    EXPECT_EQ(c.field, "m_c");
    EXPECT_FALSE(c.stream);
    EXPECT_EQ(c.trail, (std::vector<rvt::SourcePart>{{"Partitions/1", 20, 1}}));
    std::set<std::uint32_t> many;
    // The ids 100 to 169 give 70 sources. The trail keeps 64 of them, trail_parts counts all 70
    // and 6 are recorded as dropped.
    for (std::uint32_t id = 100; id < 170; ++id) {
        many.insert(id);
        f->note_value_source(id, {"m_v", id, "S"});
    }
    f->attribute_value_sources(many, "m_v", 3, "m_sum");
    const auto& sum = f->value_sources()->at(3)[0];
    EXPECT_EQ(sum.trail.size(), 64u);
    EXPECT_EQ(sum.trail_parts, 70u);
    EXPECT_EQ(sum.dropped_parts, 6u);
    EXPECT_EQ(sum.kind, 3);
    f->note_value_source(5, {"m_v"});  // no held position
    // Neither source helps: element 3 has a note for m_sum but none for m_v, and element 5 has m_v
    // without a position. Nothing is recorded for element 4.
    f->attribute_value_sources({3, 5}, "m_v", 4, "m_x");
    EXPECT_FALSE(f->value_sources()->count(4));
    f->forget_value_source(1, "m_a");
    EXPECT_EQ(f->value_sources()->at(1).size(), 1u);
    f->reset_export_notes();
    // The reset empties the notes but leaves recording on.
    EXPECT_TRUE(f->value_sources().has_value());
    EXPECT_TRUE(f->value_sources()->empty());
}

// A walk made under one export phase is kept only while the chosen phase
// leaves out the same elements and judges rooms by the same phase.
TEST(ExportPhase, ChoosingAnotherPhaseDiscardsTheWalk) {
    // C (30) is the default, so choosing it leaves out the same elements and the walk survives; B
    // (20) changes that. In the third case rooms had 20 as their fallback phase, so choosing C
    // discards the walk although the export phase stays 30.
    const struct {
        const char* what;
        bool room_fallback;
        const char* phase;
        bool walk_kept;
    } cases[] = {
        {"the default phase", false, "C", true},
        {"an earlier phase", false, "B", false},
        {"the default phase while rooms had a fallback", true, "C", false},
    };
    for (const auto& c : cases) {
        auto file = file_with(2021, {});
        file.set_phase_filter_source([&](rvt::RevitFile&) {
            rvt::phases::PhaseFilter f;
            f.phase_order = {10, 20, 30};
            f.phase_names = {{10, "A"}, {20, "B"}, {30, "C"}};
            f.export_phase = 30;
            if (c.room_fallback) f.room_fallback_phase = 20;
            return f;
        });
        // An empty list is enough, since only the presence of the memo is checked.
        file.store_walk(80, {}, std::make_shared<const rvt::ElementList>());
        ASSERT_TRUE(file.set_export_phase(c.phase)) << c.what;
        EXPECT_EQ(file.walk_memo(80, {}) != nullptr, c.walk_kept) << c.what;
        EXPECT_TRUE(file.phase_filter()->chosen);
    }
    auto file = file_with(2021, {});
    file.store_walk(80, {}, std::make_shared<const rvt::ElementList>());
    EXPECT_FALSE(file.set_export_phase("B"));  // no phases: refused, nothing changes
    EXPECT_TRUE(file.walk_memo(80, {}));
}

}  // namespace
