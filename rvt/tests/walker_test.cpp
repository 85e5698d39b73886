/*
 * Checks the element walk from slot scoring up to whole files, on bytes the test builds itself.
 * synthetic() lays out a small schema and a data block with known offsets, and synthetic_file()
 * packs both into a compound file that the walk opens like any other. The later tests feed the
 * same bytes straight to the scan, or leave out a stream or tighten a limit to reach the error
 * paths. The expected offsets, counts and progress totals all follow from the record layout in
 * synthetic(), so a change there must be carried into them.
 */
#include "rvt/walker.hpp"

#include <gtest/gtest.h>

#include "rvt/research/element_walk.hpp"
#include "rvt/tests/schema_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

using namespace rvt_test;
using rvt::walker::RefSlot;
using rvt::walker::walk_score;

// Expected scores for hand-made slot lists. The first two rows differ only in the last id, and
// going from 40 to 70'000 lowers the score from 115 to 60. The third row repeats the first without
// its last slot and gets no score at all, as do the rows holding nothing but zeros and markers. A
// single nonzero id beside a zero and a marker, as in the last row, is enough to score again.
TEST(WalkScore, Table) {
    const std::uint32_t M = rvt::walker::kMarker;
    struct Case {
        std::vector<RefSlot> slots;
        std::int64_t score;
    } cases[] = {
        {{{0, 12}, {0, 15}, {0, 40}}, 115},
        {{{0, 12}, {0, 15}, {0, 70'000}}, 60},
        {{{0, 12}, {0, 15}}, rvt::walker::kNoScore},
        {{{M, 0}, {M, 0}, {M, 0}}, rvt::walker::kNoScore},
        {{{0, 0}, {0, 0}, {M, 0}}, rvt::walker::kNoScore},
        {{{5, 1}, {M, 0}, {0, 20'000}, {0, 20'010}}, 10 + 5 + 10 + 5 + 25},
        {{{0, 9}, {0, 0}, {M, 0}}, 10 + 20 + 10 - 10 + 25},
    };
    for (const auto& c : cases) EXPECT_EQ(walk_score(c.slots), c.score);
}

// The two payloads before compression: the class declarations and the instance data they describe.
struct Synthetic {
    Bytes formats, global;
};

// A reference takes eight bytes in the instance data, a zero word followed by the id, both
// little-endian.
void put_ref(Bytes& b, std::uint32_t high) {
    put_le32(b, 0);
    put_le32(b, high);
}

// Grid (tag 40): three id references, the last its own id; Wall (tag 41):
// its own id, two level references and a height.
Synthetic synthetic() {
    Synthetic s;
    // scan_class sets the high bit of the tag, so 40 is declared as 0x8028, while the records
    // below carry the plain 40 and 41.
    s.formats = concat({scan_class("Grid", 40, {{"m_a", element_id_ref()}, {"m_b", element_id_ref()}, {"m_id", element_id_ref()}}),
                        Bytes(4),
                        scan_class("Wall", 41,
                                   {{"m_id", element_id_ref()}, {"m_levelId", element_id_ref()}, {"m_topLevelId", element_id_ref()},
                                    {"m_height", double_type()}})});
    // One Grid record is 32 bytes: 2 for the tag, 3 * 8 for the references and 6 zero bytes of
    // padding. The first one therefore fills bytes 0 to 31 and its fields start at offset 2.
    auto grid = [&](std::uint32_t id) {
        put16(s.global, 40);
        put_ref(s.global, 12);
        put_ref(s.global, 15);
        put_ref(s.global, id);
        s.global.resize(s.global.size() + 6);
    };
    grid(100);
    // The Wall tag sits at offset 32, so its fields start at 34. Three references and one double
    // make 32 bytes, which puts the end at 66 and, after the padding, the next Grid at 72.
    put16(s.global, 41);
    put_ref(s.global, 101);
    put_ref(s.global, 5);
    put_ref(s.global, 6);
    const double h = 10.0;
    for (int k = 0; k < 8; ++k) s.global.push_back(reinterpret_cast<const std::byte*>(&h)[k]);
    s.global.resize(s.global.size() + 6);
    grid(100);  // same id again: dropped
    return s;
}

rvt::RevitFile synthetic_file() {
    const auto s = synthetic();
    // Global/Latest gets eight zero bytes in front of its gzip member. The offsets expected from
    // the walk (2 and 34) count within the inflated data and do not include them.
    auto bytes = cfb_test::Writer(3).build({{"Formats/Latest", gzip_member(s.formats)},
                                            {"Global/Latest", concat({Bytes(8), gzip_member(s.global)})},
                                            {"BasicFileInfo", concat({text_bytes("\xFF\xFE"), [] {
                                                                          // Widens ASCII to UTF-16LE by adding a zero byte
                                                                          // after each character, to match the FF FE byte
                                                                          // order mark in front. This works for ASCII text
                                                                          // only.
                                                                          Bytes b;
                                                                          for (char c : std::string("Format: 2019\r\n")) {
                                                                              b.push_back(static_cast<std::byte>(c));
                                                                              b.push_back(std::byte{0});
                                                                          }
                                                                          return b;
                                                                      }()})}});
    auto f = rvt::RevitFile::open_bytes_with_limits(std::move(bytes), {});
    EXPECT_TRUE(f) << f.error().text();
    return std::move(*f);
}

TEST(Walker, SyntheticFileYieldsElementsWithProvenance) {
    auto f = synthetic_file();
    std::vector<rvt::ProgressEvent> events;
    rvt::WalkerControl control;
    // The callback holds a reference to events, so events has to outlive every walk made with this
    // control.
    control.progress = std::make_shared<const rvt::ProgressFn>([&](const rvt::ProgressEvent& e) { events.push_back(e); });
    auto r = rvt::research::element_walk::walk_shared(f, 80, {}, control);
    ASSERT_TRUE(r) << r.error().text();
    const auto& list = **r;
    ASSERT_EQ(list.size(), 2u);
    // The Grid is expected from the generic decoder with the lower confidence, and the Wall below
    // from its own decoder with the higher one. The two also name different provenance streams.
    EXPECT_EQ(list[0].class_name, "Grid");
    EXPECT_EQ(list[0].id, 100u);
    EXPECT_EQ(list[0].offset, 2u);
    EXPECT_EQ(list[0].provenance.decoder, "generic_decode_instance:Grid");
    EXPECT_EQ(list[0].provenance.stream, "schema");
    EXPECT_FLOAT_EQ(list[0].provenance.confidence, 0.55f);
    EXPECT_EQ(list[1].class_name, "Wall");
    EXPECT_EQ(list[1].id, 101u);
    EXPECT_EQ(list[1].offset, 34u);
    EXPECT_EQ(list[1].end, 34u + 32u);
    EXPECT_EQ(list[1].provenance.decoder, "WallDecoder");
    EXPECT_EQ(list[1].provenance.stream, "Global/Latest");
    EXPECT_FLOAT_EQ(list[1].provenance.confidence, 0.9f);
    // The inflated size, 104 bytes: three records of 32, 40 and 32 bytes.
    const std::uint64_t h = synthetic().global.size();
    // The third pair of events counts to 3 although the walk returns 2 elements: the repeated Grid
    // is still a candidate there and is dropped afterwards.
    EXPECT_EQ(events, (std::vector<rvt::ProgressEvent>{{0, 0, std::nullopt},
                                                       {0, 1, 1},
                                                       {1, 0, h},
                                                       {1, h, h},
                                                       {2, 0, 3},
                                                       {2, 3, 3},
                                                       {3, 0, std::nullopt},
                                                       {3, 1, 1}}));
    // The second walk answers from the memo.
    events.clear();
    auto again = rvt::research::element_walk::walk_shared(f, 80, {}, control);
    ASSERT_TRUE(again);
    // Comparing the pointers shows that both walks share one list, not two equal ones.
    EXPECT_EQ(again->get(), r->get());
    EXPECT_EQ(events, (std::vector<rvt::ProgressEvent>{{3, 1, 1}}));
    auto owned = rvt::research::element_walk::iter_elements_with_control(f, 80, {}, control);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->size(), 2u);

    // The flag is set before the call and the result is already in the memo, yet the walk must
    // still report the cancellation.
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    control.cancel = cancel;
    auto c = rvt::research::element_walk::walk_shared(f, 80, {}, control);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().text(), "operation cancelled by caller");
}

TEST(Walker, StreamErrorsEndTheWalk) {
    const auto s = synthetic();
    auto missing = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{"Formats/Latest", gzip_member(s.formats)}}), {});
    auto r = rvt::research::element_walk::walk_shared(*missing, 80, {}, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Stream not found: Global/Latest");
    // Inflated, the schema is larger than the 16 bytes given as the last limit, so the walk fails
    // on Formats/Latest, and that is the one stream recorded as unread.
    auto small = rvt::RevitFile::open_bytes_with_limits(
        cfb_test::Writer(3).build({{"Formats/Latest", gzip_member(s.formats)}, {"Global/Latest", gzip_member(s.global)}}),
        {1 << 24, 1 << 24, 16});
    auto over = rvt::research::element_walk::walk_shared(*small, 80, {}, {});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind(), rvt::error::Kind::DecompressLimitExceeded);
    ASSERT_EQ(small->unread_streams().size(), 1u);
    EXPECT_EQ(small->unread_streams()[0].stream, "Formats/Latest");
    EXPECT_EQ(small->unread_streams()[0].reason, rvt::UnreadReason::MemberPastInflateLimit);
}

// Each limit is tried alone, with limits reset in between, so that every stop reason has a single
// cause. Without a tightened limit the scan finds all three records, the repeated Grid included.
TEST(Walker, ScanLimitsSetStopReasons) {
    const auto s = synthetic();
    const auto table = rvt::formats::parse_schema_with_scan_limit(s.formats);
    rvt::WalkScanLimits limits;
    auto all = rvt::walker::scan_candidates_with_limits(table, s.global, 0, limits);
    EXPECT_EQ(all.stop, rvt::walker::kStopNone);
    EXPECT_EQ(all.candidates.size(), 3u);
    limits.max_candidates = 1;
    auto one = rvt::walker::scan_candidates_with_limits(table, s.global, 0, limits);
    EXPECT_EQ(one.stop, rvt::walker::kStopCandidates);
    EXPECT_EQ(one.candidates.size(), 1u);
    limits = {};
    limits.max_trial_offsets = 1;
    auto trials = rvt::walker::scan_candidates_with_limits(table, s.global, 0, limits);
    EXPECT_EQ(trials.stop, rvt::walker::kStopTrials);
    EXPECT_EQ(trials.attempts, 1u);
    limits = {};
    // 40 bytes end inside the Wall record, which runs from 32 to 71.
    limits.max_scan_bytes = 40;
    auto cut = rvt::walker::scan_candidates_with_limits(table, s.global, 0, limits);
    EXPECT_EQ(cut.stop, rvt::walker::kStopBytes);
    EXPECT_EQ(cut.scanned_bytes, 40u);
    // Three bytes are too few for any record. That counts as a normal end of the scan and not as a
    // limit reached.
    auto tiny = rvt::walker::scan_candidates_with_limits(table, Bytes(3), 0, {});
    EXPECT_EQ(tiny.stop, rvt::walker::kStopNone);
    EXPECT_TRUE(tiny.candidates.empty());
}

TEST(Walker, RegistryAndTypedPreference) {
    rvt::formats::ClassEntry foo;
    foo.name = "Foo";
    auto none = rvt::walker::decode_typed_with_limits({}, foo, {}, {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "no typed decoder for class Foo");
    rvt::formats::ClassEntry window;
    window.name = "Window";
    const auto& reg = rvt::walker::all_decoders();
    // The size and the index of Wall are pinned, so adding, removing or moving a decoder means
    // updating both numbers here.
    ASSERT_EQ(reg.size(), 81u);
    EXPECT_EQ(reg[13]->class_name(), "Wall");
    auto mismatch = reg[13]->decode_with_limits({}, window, {}, {});
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().text(), "Wall decoder received the schema of Window");
    // A Level whose fields carry none of the view's names is dropped; a Roof is kept.
    rvt::formats::ClassEntry level;
    level.name = "Level";
    // m_other normalises to "other", which the Level view does not look for. The eight zero bytes
    // below are just enough for this one double.
    level.fields.push_back({"m_other", std::nullopt, rvt::formats::FieldType::decode(double_type())});
    const Bytes eight(8);
    EXPECT_FALSE(rvt::walker::decode_instance_prefer_typed_with_limits(eight, 0, level, {}));
    level.name = "Roof";
    EXPECT_TRUE(rvt::walker::decode_instance_prefer_typed_with_limits(eight, 0, level, {}));
}

}  // namespace
