/*
 * Builds partition streams with PartitionWriter, walks them and checks the groups handed to the
 * handler, the statistics and the refusals. The walk joins the inflated payloads of a group's
 * segments before the handler sees them, and reports damage to the stream's framing apart from its
 * result. That keeps three outcomes distinct: a refused stream, a walk stopped by a budget or by
 * the handler, and a finished walk whose framing is still suspect. The last tests take the next
 * step, splitting a group's bytes into element records and searching bytes for element ids.
 */
#include "rvt/research/native_segments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rvt/research/native_document.hpp"
#include "rvt/research/schema_registry.hpp"
#include "rvt/research/tests/native_fixtures.hpp"
#include "rvt/tests/gzip_fixture.hpp"

namespace ns = rvt::research::native_segments;
namespace nd = rvt::research::native_document;
using native_fixtures::Bytes;
using native_fixtures::PartitionWriter;

namespace {

const rvt::research::schema_registry::Registry& registry() {
    // Parsed on the first call and then shared by the walks, which need the marker classes of this
    // schema to frame a stream.
    static const auto reg = *rvt::research::schema_registry::parse(native_fixtures::marker_schema());
    return reg;
}

Bytes text(std::string_view s) {
    Bytes b;
    for (char c : s) b.push_back(static_cast<std::byte>(c));
    return b;
}

// What one walk left behind. The result and the framing fault are independent: a budget stop gives
// an error without a fault, and a block with its channels out of order gives a fault beside a good
// result.
struct Walked {
    std::vector<std::pair<ns::GroupHeader, std::string>> groups;
    std::expected<ns::Statistics, rvt::error::Error> result = ns::Statistics{};
    std::optional<rvt::error::Error> framing_fault;
};

// A handler that refuses every group once `refuse` is set.
Walked walk(const Bytes& stream, std::uint64_t budget = 1 << 20, ns::Selection select = {},
            bool refuse = false) {
    Walked w;
    // An empty selection stands for "keep every group", so callers that want another budget or a
    // refusing handler can pass {} for it.
    if (!select) select = [](std::uint64_t, bool) { return true; };
    w.result = ns::walk_selected(
        stream, 0, nullptr, budget, registry(), select,
        [&](const ns::GroupHeader& h, std::span<const std::byte> bytes,
            std::optional<std::uint64_t>) -> std::expected<void, rvt::error::Error> {
            if (refuse) return std::unexpected(rvt::error::Error::invalid_input("refused by the handler"));
            // The span is only a view, so the bytes are copied into a string that outlives the
            // call.
            w.groups.emplace_back(h, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            return {};
        },
        &w.framing_fault);
    return w;
}

std::string error_of(const Bytes& stream) {
    auto w = walk(stream);
    return w.result ? std::string("ok") : w.result.error().text();
}

// The refusal of a walk, and whether it names the stream's framing.
std::pair<std::string, bool> refusal_of(const Bytes& stream) {
    auto w = walk(stream);
    if (w.result) return {"ok", w.framing_fault.has_value()};
    // Comparing the texts as well makes sure that the fault is the very error that ended the walk,
    // not an earlier remark about the framing.
    return {w.result.error().text(), w.framing_fault && w.framing_fault->text() == w.result.error().text()};
}

}  // namespace

TEST(NativeSegments, EmptyStreamsAndTerminal) {
    // The first marker is looked for at offset 8, so eight zero bytes get past the start and fail
    // there, while seven already fail at 0.
    EXPECT_EQ(error_of(Bytes(8, std::byte{0})), "truncated partition marker at 8");
    EXPECT_EQ(error_of(Bytes(7, std::byte{0})), "truncated partition marker at 0");
    auto w = walk(PartitionWriter().terminal());
    ASSERT_TRUE(w.result) << w.result.error().text();
    EXPECT_EQ(w.result->segments, 0u);
    EXPECT_EQ(w.result->terminal_length, 0u);
    EXPECT_EQ(w.result->terminal_zero_prefix, 0u);
    EXPECT_EQ(w.result->terminal_digest, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The limit is on the rest after the terminal's 10-byte marker.
    PartitionWriter page;
    auto full = walk(page.terminal(65249));
    ASSERT_TRUE(full.result) << full.result.error().text();
    EXPECT_EQ(full.result->terminal_length, 65249u);
    PartitionWriter over;
    // One byte more than the 65249 accepted above is refused.
    EXPECT_EQ(error_of(over.terminal(65250)), "partition opaque terminal exceeds one storage page");
}

TEST(NativeSegments, ReassemblesGroups) {
    PartitionWriter p;
    p.keyed(3, 0xAA);
    p.segment(4, 1, 10, 102, rvt_test::gzip_member(text("single")));
    // A checkback repeats the size of the segment before it: here the gzip member's size plus 8.
    p.checkback(static_cast<std::uint32_t>(rvt_test::gzip_member(text("single")).size() + 8));
    p.plain();
    p.empty_segment();
    // The flags tell a segment's place in its group: 4 stands alone, 6 opens a group, 7 continues
    // it with more to come and 5 closes it.
    p.segment(6, 1, 1, 101, rvt_test::gzip_member(text("first-")));
    p.segment(7, 2, 2, 101, rvt_test::gzip_member(text("middle-")));
    p.segment(5, 3, 3, 101, rvt_test::gzip_member(text("last")));
    auto w = walk(p.terminal(3));
    ASSERT_TRUE(w.result) << w.result.error().text();
    ASSERT_EQ(w.groups.size(), 2u);
    EXPECT_EQ(w.groups[0].second, "single");
    EXPECT_EQ(w.groups[0].first.content_element_count, 3u);
    ASSERT_TRUE(w.groups[0].first.content_key);
    EXPECT_EQ((*w.groups[0].first.content_key)[0], 0xAA);
    EXPECT_EQ(w.groups[1].second, "first-middle-last");
    // The key belongs to the content block, not to the stream: the plain marker starts a block
    // without one, and the 0xAA of the first block does not carry over.
    EXPECT_FALSE(w.groups[1].first.content_key);
    EXPECT_EQ(w.groups[1].first.segment_count, 3u);
    // The sum over the group's three segments, 1 + 2 + 3.
    EXPECT_EQ(w.groups[1].first.declared_objects, 6u);
    EXPECT_EQ(w.groups[1].first.channel, 101u);
    // One single segment and the three of the second group; the empty segment between them is not
    // counted.
    EXPECT_EQ(w.result->segments, 4u);
    EXPECT_EQ(w.result->groups, 2u);
    EXPECT_EQ(w.result->content_markers, 2u);
    // Inflated sizes, not stored ones: "single" 6, "first-" 6, "middle-" 7 and "last" 4.
    EXPECT_EQ(w.result->inflated_bytes, 23u);
    EXPECT_EQ(w.result->terminal_zero_prefix, 3u);
}

TEST(NativeSegments, SkippedGroupsAreNotInflated) {
    PartitionWriter p;
    p.segment(4, 1, 1, 102, Bytes(12, std::byte{0x55}));  // not a gzip member at all
    p.segment(4, 1, 1, 102, rvt_test::gzip_member(text("kept")));
    int asked = 0;
    // Says no to the first question and yes to later ones. This also holds the walk to one
    // question per group: a second one about the first group would select it, and its payload
    // cannot be inflated.
    auto w = walk(p.terminal(), 1 << 20, [&](std::uint64_t, bool) { return asked++ > 0; });
    ASSERT_TRUE(w.result) << w.result.error().text();
    ASSERT_EQ(w.groups.size(), 1u);
    EXPECT_EQ(w.groups[0].second, "kept");
    // The skipped group still counts here, though the handler never got it.
    EXPECT_EQ(w.result->groups, 2u);
}

TEST(NativeSegments, Refusals) {
    auto member = rvt_test::gzip_member(text("abc"));
    auto extra = member;
    // The segment's declared size covers this byte but the gzip member ends before it, and the two
    // ends must agree.
    extra.push_back(std::byte{0});
    struct Case {
        const char* name;
        std::function<void(PartitionWriter&)> build;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"flags 3", [&](PartitionWriter& p) { p.segment(3, 0, 0, 102, member); }, "unsupported segment flags/size at 8"},
        {"trailing payload byte", [&](PartitionWriter& p) { p.segment(4, 0, 0, 102, extra); },
         "gzip does not consume exact declared segment boundary"},
        {"other channel", [&](PartitionWriter& p) {
             // A group opened with 6 stays open until a 5 closes it, and its segments must share
             // one channel.
             p.segment(6, 0, 0, 102, member);
             p.segment(5, 0, 0, 101, member);
         }, "continuation channel/content mismatch"},
        {"empty marker in group", [&](PartitionWriter& p) {
             // An empty segment is fine between groups, as in ReassemblesGroups, but not inside an
             // open one.
             p.segment(6, 0, 0, 102, member);
             p.empty_segment();
         }, "invalid empty segment marker"},
        {"continuation without group", [&](PartitionWriter& p) { p.segment(5, 0, 0, 102, member); },
         "segment continuation state mismatch at 8"},
        {"content marker in group", [&](PartitionWriter& p) {
             p.segment(6, 0, 0, 102, member);
             p.plain();
         }, "content boundary interrupts continued segment"},
        {"checkback first", [&](PartitionWriter& p) { p.checkback(0); }, "segment checkback mismatch at 8"},
        {"second checkback", [&](PartitionWriter& p) {
             // A segment can be checked back once. The offset of the second attempt adds the 8
             // bytes at the start, 26 bytes of segment framing, the payload and the 6 bytes of the
             // first checkback.
             p.segment(4, 0, 0, 102, member);
             p.checkback(static_cast<std::uint32_t>(member.size() + 8));
             p.checkback(static_cast<std::uint32_t>(member.size() + 8));
         }, "segment checkback mismatch at " + std::to_string(8 + 26 + member.size() + 6)},
        {"unknown marker", [&](PartitionWriter& p) { p.raw16(99); }, "unsupported partition marker 99 at 8"},
    };
    // Every refusal of the stream's own bytes is a framing fault: the stream
    // is damaged.
    for (const auto& c : cases) {
        // A fresh writer for each case, closed by a proper terminal, so that the built fault is
        // the one thing left to refuse.
        PartitionWriter p;
        c.build(p);
        EXPECT_EQ(refusal_of(p.terminal()), std::pair(c.message, true)) << c.name;
    }
    EXPECT_EQ(refusal_of(Bytes(7, std::byte{0})),
              std::pair(std::string("truncated partition marker at 0"), true));
    PartitionWriter cut;
    cut.segment(4, 0, 0, 102, member);
    Bytes cut_short = cut.bytes();
    // Three bytes off the end cut into the segment. The wording is left open; what matters is that
    // the cut counts as a framing fault.
    cut_short.resize(cut_short.size() - 3);
    EXPECT_EQ(refusal_of(cut_short).second, true);
    // A budget stop and the handler's own refusal are not.
    PartitionWriter big;
    big.segment(4, 0, 0, 102, rvt_test::gzip_member(Bytes(100, std::byte{1})));
    PartitionWriter joined;
    // Each half inflates to 60 bytes and fits the budget of 99, but the joined 120 do not. So this
    // stop comes from the group's total, while the 100 bytes above exceed the budget within one
    // segment.
    joined.segment(6, 0, 0, 102, rvt_test::gzip_member(Bytes(60, std::byte{1})));
    joined.segment(5, 0, 0, 102, rvt_test::gzip_member(Bytes(60, std::byte{1})));
    PartitionWriter handled;
    handled.segment(4, 0, 0, 102, member);
    const std::pair<Walked, std::string> stops[] = {
        {walk(big.terminal(), 99), "inflated segment group budget exceeded"},
        {walk(joined.terminal(), 99), "reassembled group budget exceeded"},
        {walk(handled.terminal(), 1 << 20, {}, true), "refused by the handler"},
    };
    for (const auto& [stopped, message] : stops) {
        ASSERT_FALSE(stopped.result) << message;
        EXPECT_EQ(stopped.result.error().text(), message);
        EXPECT_FALSE(stopped.framing_fault) << message;
    }
    PartitionWriter passes;
    passes.segment(4, 0, 0, 102, member);
    // A content marker between a segment and its checkback does no harm; the checkback still
    // refers to that segment.
    passes.plain();
    passes.checkback(static_cast<std::uint32_t>(member.size() + 8));
    EXPECT_EQ(error_of(passes.terminal()), "ok");
    // A schema without the marker classes cannot frame any group.
    const auto unframed = ns::walk_selected(passes.terminal(), 0, nullptr, 1 << 20, rvt::research::schema_registry::Registry{},
                                            [](std::uint64_t, bool) { return true; },
                                            [](const ns::GroupHeader&, std::span<const std::byte>, std::optional<std::uint64_t>)
                                                -> std::expected<void, rvt::error::Error> { return {}; });
    ASSERT_FALSE(unframed);
    // The same writer's stream passed just above with the marker schema, so the empty registry is
    // what stops this walk.
    EXPECT_EQ(unframed.error().text(), "partition schema class absent: ContentMarker");
}

// Every content block holds groups of channels 101, 102 and 103, in that
// order: a block that does not is counted and names the stream's framing,
// though each group is still handed on.
TEST(NativeSegments, ChannelOrderOfContentBlocks) {
    const auto member = rvt_test::gzip_member(text("g"));
    using Channels = std::vector<std::uint64_t>;
    struct Case {
        const char* name;
        std::vector<Channels> blocks;  // each after its content marker
        std::uint64_t out_of_order;
    };
    // A block needs each of the three channels at least once, and repeats are fine. A block with
    // no groups is not counted. The last block is judged too, although no further content marker
    // follows it.
    const std::vector<Case> cases{
        {"in order", {{101, 102, 102, 103}}, 0},
        {"two blocks in order", {{101, 102, 103}, {101, 101, 102, 103, 103}}, 0},
        {"a block without groups", {{}, {101, 102, 103}}, 0},
        {"no channel 103", {{101, 102, 102}}, 1},
        {"no channel 102", {{101, 103, 103}}, 1},
        {"103 before 102", {{101, 103, 102, 103}}, 1},
        {"another channel", {{101, 102, 103, 104}}, 1},
        {"second block short", {{101, 102, 103}, {101, 102}}, 1},
    };
    for (const auto& c : cases) {
        PartitionWriter p;
        for (const auto& block : c.blocks) {
            p.plain();
            for (const auto channel : block) p.segment(4, 0, 0, channel, member);
        }
        auto w = walk(p.terminal());
        ASSERT_TRUE(w.result) << c.name << ": " << w.result.error().text();
        EXPECT_EQ(w.result->blocks_out_of_channel_order, c.out_of_order) << c.name;
        // The fault is set although the walk succeeded, so a caller that looks only at the result
        // would miss it.
        EXPECT_EQ(w.framing_fault.has_value(), c.out_of_order > 0) << c.name;
        std::size_t groups = 0;
        for (const auto& block : c.blocks) groups += block.size();
        EXPECT_EQ(w.groups.size(), groups) << c.name;
    }
}

TEST(NativeRecords, SplitsGroups) {
    // A record is an id, a length, the body and the length again. With 4-byte ids and lengths the
    // first record takes 4 + 4 + 10 + 4 = 22 bytes, so the second starts at 22 and its body runs
    // from 30 to 50.
    Bytes g;
    native_fixtures::append_record(g, 7, 4, 4, Bytes(10, std::byte{1}));
    native_fixtures::append_record(g, 9, 4, 4, Bytes(20, std::byte{2}));
    ns::GroupHeader h;
    h.channel = 101;
    h.declared_objects = 2;
    h.declared_body_bytes = 30;
    auto r = nd::group_records(h, g, 2023);
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[1].element_id, 9u);
    EXPECT_EQ((*r)[1].record_offset, 22u);
    EXPECT_EQ((*r)[1].body_start, 30u);
    EXPECT_EQ((*r)[1].body_end, 50u);
    // 38 is the 30 body bytes plus two 4-byte trailing lengths.
    h.declared_body_bytes = 38;  // trailing lengths counted in: accepted up to 2017
    EXPECT_TRUE(nd::group_records(h, g, 2016));
    EXPECT_EQ(nd::group_records(h, g, 2018).error().text(), "native group record counts/body sizes disagree");

    Bytes wide;
    // The id needs more than 32 bits; cut to 32 it would read as 1. An 8-byte id and an 8-byte
    // length put the body at 16.
    native_fixtures::append_record(wide, 0x100000001ull, 8, 8, Bytes(3, std::byte{0}));
    ns::GroupHeader w;
    w.channel = 102;
    w.declared_objects = 1;
    w.declared_body_bytes = 3;
    auto rw = nd::group_records(w, wide, 2024);
    ASSERT_TRUE(rw) << rw.error().text();
    EXPECT_EQ((*rw)[0].element_id, 0x100000001ull);
    EXPECT_EQ((*rw)[0].body_start, 16u);

    struct Case {
        Bytes bytes;
        std::uint64_t channel;
        std::string message;
    };
    // Without its last byte the second record's trailing length is incomplete and cannot match the
    // leading one.
    Bytes short_one(g.begin(), g.end() - 1);
    Bytes stray = g;
    // Five bytes are left after the last record, too few for the 8 bytes of id and length.
    stray.insert(stray.end(), 5, std::byte{0});
    const std::vector<Case> cases = {
        {short_one, 101, "native record dual lengths disagree"},
        {stray, 101, "truncated channel record header"},
        {{}, 100, "unsupported native record channel 100"},
    };
    for (const auto& c : cases) {
        // The copied header still declares 2 objects and 38 bytes, which 2016 accepts for these
        // records, so the altered bytes or channel must cause the refusal. Channel 100 is refused
        // even with no bytes to read.
        ns::GroupHeader ch = h;
        ch.channel = c.channel;
        EXPECT_EQ(nd::group_records(ch, c.bytes, 2016).error().text(), c.message);
    }
    ns::GroupHeader empty;
    empty.channel = 103;
    EXPECT_TRUE(nd::group_records(empty, {}, 2020));
}

TEST(NativeRecords, IdNeedles) {
    nd::IdNeedles needles(std::set<std::uint32_t>{0x01020304u, 77});
    // Spells an id as the search expects it in the data: four bytes, lowest first.
    auto le = [](std::uint32_t v) {
        Bytes b;
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::byte>(v >> (8 * i)));
        return b;
    };
    // Three bytes cannot hold a 4-byte id, whatever their values.
    EXPECT_FALSE(needles.occur_in(Bytes(3, std::byte{77})));
    EXPECT_TRUE(needles.occur_in(le(77)));
    // The leading byte puts the id at offset 1, so the search must not rely on alignment.
    Bytes inside = {std::byte{9}};
    for (auto b : le(0x01020304u)) inside.push_back(b);
    EXPECT_TRUE(needles.occur_in(inside));
    // Becomes 1, 77, 0, 0: long enough for an id, but holding just the first three bytes of 77.
    Bytes cut = le(77);
    cut.pop_back();
    cut.insert(cut.begin(), std::byte{1});
    EXPECT_FALSE(needles.occur_in(cut));
}
