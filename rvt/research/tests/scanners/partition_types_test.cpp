// Stair types and run outlines, type value blocks and type parameters, type
// texts, door, window and section rules, type materials and curtain
// materials.

#include <gtest/gtest.h>

#include <cmath>

#include "rvt/research/partition_curtain_materials.hpp"
#include "rvt/research/partition_stairs.hpp"
#include "rvt/research/partition_type_materials.hpp"
#include "rvt/research/partition_type_parameters.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

using namespace scanner_fixtures;
namespace ps = rvt::research::partition_stairs;
namespace ptp = rvt::research::partition_type_parameters;
namespace ptm = rvt::research::partition_type_materials;
namespace pcm = rvt::research::partition_curtain_materials;
using rvt::research::graph_value::Fv;

// An id object (u32 1, u64 id) with the type tag; P is the id's offset.
Stream& type_object(Stream& s, std::size_t p, std::uint32_t id) {
    // P must be at least 4, because the count goes before the id. With p = 20 the count is at 16,
    // the id at 20 and the tag at 91.
    return s.put<std::uint32_t>(p - 4, 1).put<std::uint64_t>(p, id).put<std::uint16_t>(p + 71, 4059);
}

// The defaults make a run type that reads, so a test changes just the field it is about. The flags
// are bytes and not bools so that a test can store a value other than 0 or 1.
struct RunFields {
    double depth = 1, tread = 0.1, riser = 0.05, nosing = 0;
    std::uint8_t under = 0, mono = 0, treads = 1, risers = 1, slanted = 0;
    std::string name = "Run 1";
};

Stream run_type(std::uint32_t id, const RunFields& r, std::size_t p = 20) {
    Stream s;
    type_object(s, p, id);
    s.put<double>(p + 0x59, r.depth).put<double>(p + 0x69, r.tread).put<double>(p + 0x71, r.riser).put<double>(p + 0x79, r.nosing);
    s.put<std::uint8_t>(p + 0xB5, r.under).put<std::uint8_t>(p + 0xBD, r.mono).put<std::uint8_t>(p + 0xBE, r.treads);
    s.put<std::uint8_t>(p + 0xBF, r.risers).put<std::uint8_t>(p + 0xC0, r.slanted);
    // An empty name writes not even a zero count; the fill of the stream stays in its place.
    if (!r.name.empty()) s.counted_text(p + 0xC1, r.name);
    return s.resize(p + 0x200);
}

// Type 5 has two equal copies and is kept. Type 6 has depth 1 in one partition and 2 in another,
// so it is dropped, and type 8 is dropped for its depth of 10.
TEST(StairTypes, RunTypesAgreeAcrossCopies) {
    RunFields other;
    other.depth = 2;
    RunFields deep;
    deep.depth = 10;
    Stream broken;
    type_object(broken, 20, 5).resize(60);  // an id object too short to read
    auto f = file_of({{"Partitions/7", run_type(5, {}).bytes()},
                      {"Partitions/3", run_type(5, {}).bytes()},
                      {"Partitions/9", broken.bytes()},
                      {"Partitions/4", run_type(6, {}).bytes()},
                      {"Partitions/5", run_type(6, other).bytes()},
                      {"Partitions/6", run_type(8, deep).bytes()}},
                     true);
    const auto runs = ps::scan_run_types(f, {5, 6, 8});
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ(runs->at(5).name, "Run 1");
    EXPECT_TRUE(runs->at(5).has_treads);
    const auto* v = source_of(f, 5, "stair_run_type");
    ASSERT_TRUE(v);
    // Partitions come back in rising order although the file lists 7 before 3, and the trail
    // points into the lowest one.
    EXPECT_EQ(v->partitions, (std::vector<std::uint32_t>{3, 7}));
    EXPECT_EQ(v->trail_parts, 3u);
    EXPECT_EQ(v->trail, (std::vector<rvt::SourcePart>{{"Partitions/3", 20, 5}}));
    EXPECT_TRUE(ps::scan_run_types(f, {})->empty());

    RunFields unnamed;
    unnamed.name = "";
    // The result is dereferenced before the name is tested: a record without a name still reads,
    // with the name left unset.
    EXPECT_FALSE(ps::run_type_at(run_type(5, unnamed).bytes(), 20)->name);
    RunFields flagged;
    // A flag byte other than 0 or 1 rejects the whole record, not just the flag.
    flagged.treads = 2;
    EXPECT_FALSE(ps::run_type_at(run_type(5, flagged).bytes(), 20));
}

TEST(StairTypes, ComponentTypes) {
    // The name follows a list of variable length, so the reader has to step over the entries to
    // reach it. With two entries the list starts at 343 and the name at 343 + 2 * 12 = 367.
    auto stair = [](std::vector<std::uint64_t> slots, std::uint32_t family, std::uint32_t entries, std::int64_t entry_id) {
        Stream s;
        type_object(s, 20, 9);
        // Slots the caller does not give are written as all ones, which reads as unset and adds no
        // component type.
        for (std::size_t k = 0; k < 7; ++k) s.put<std::uint64_t>(20 + 0xC9 + 8 * k, k < slots.size() ? slots[k] : UINT64_MAX);
        s.put<std::uint32_t>(20 + 0x129, family).put<std::uint32_t>(20 + 0x13F, entries);
        std::size_t pos = 20 + 0x13F + 4;
        for (std::uint32_t e = 0; e < entries; ++e, pos += 12) s.put<std::int64_t>(pos, entry_id).put<std::uint32_t>(pos + 8, 0);
        s.counted_text(pos, "Cast Stair");
        return s.resize(pos + 40);
    };
    const auto ok = ps::component_type_at(stair({30, 31}, 1, 2, -5).bytes(), 20, ps::ComponentKind::Stair);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->family, "Cast-In-Place Stair");
    EXPECT_EQ(ok->component_types, (std::set<std::uint32_t>{30, 31}));
    // A slot of 2^32 does not fit a 32-bit id and fails the record instead of being cut to 0.
    EXPECT_FALSE(ps::component_type_at(stair({std::uint64_t{1} << 32}, 1, 0, -5).bytes(), 20, ps::ComponentKind::Stair));
    // Family 2 still gives a record, only without a family name, while family 3 in the next case
    // gives none.
    EXPECT_FALSE(ps::component_type_at(stair({}, 2, 0, -5).bytes(), 20, ps::ComponentKind::Stair)->family);
    EXPECT_FALSE(ps::component_type_at(stair({}, 3, 0, -5).bytes(), 20, ps::ComponentKind::Stair));
    // Seventeen entries are over the limit on the count, and below, a positive entry id is refused
    // where -5 was accepted.
    EXPECT_FALSE(ps::component_type_at(stair({}, 0, 17, -5).bytes(), 20, ps::ComponentKind::Stair));
    EXPECT_FALSE(ps::component_type_at(stair({}, 0, 1, 5).bytes(), 20, ps::ComponentKind::Stair));

    auto landing = [](std::string_view name) {
        Stream s;
        type_object(s, 20, 9).put<std::uint8_t>(20 + 0x95, 1).counted_text(20 + 0x98, name);
        return s.resize(400);
    };
    // Leading spaces are kept as stored, but a name of nothing except spaces is refused.
    EXPECT_EQ(ps::component_type_at(landing("  Slab").bytes(), 20, ps::ComponentKind::Landing)->name, "  Slab");
    EXPECT_FALSE(ps::component_type_at(landing("   ").bytes(), 20, ps::ComponentKind::Landing));
    Stream nel = landing("ab");
    // The text has a 4-byte count and 2 bytes a character, so offset 6 is the second character. It
    // becomes U+0085, a control character above the ASCII range.
    nel.put<std::uint16_t>(20 + 0x98 + 6, 0x85);
    EXPECT_FALSE(ps::component_type_at(nel.bytes(), 20, ps::ComponentKind::Landing));
    auto f = file_of({{"Partitions/1", landing("Slab").bytes()}, {"Partitions/2", landing("Other").bytes()}});
    EXPECT_TRUE(ps::scan_component_types(f, ps::ComponentKind::Landing, {9})->empty());  // the copies disagree
}

TEST(StairRuns, SideOutlines) {
    ps::RunType mono;
    mono.monolithic = true;
    mono.structural_depth = 0.5;
    // The depth is measured square to the slope, so straight down it is longer. For a rise of 0.5
    // over a tread of 1 it is 0.5 * 1.118 = 0.559.
    const double D = 0.5 * std::hypot(0.5, 1);
    // Riser lines at 0, 1 and 2 give two treads. The second member is an optional height at which
    // the underside is cut level.
    const ps::RunSketch s{{0, 1, 2}, std::nullopt};
    const auto pieces = ps::run_side_pieces(s, mono, 1, 0.5);
    ASSERT_TRUE(pieces);
    // The outline runs along the underside first and then back down the steps. The closing edge
    // from the last point to the first is implied.
    EXPECT_EQ(pieces->front(), (ps::SidePiece{{0, -D}, {2, 1 - D}, {2, 1}, {1, 1}, {1, 0.5}, {0, 0.5}, {0, 0}}));
    const auto cut = ps::run_side_pieces({{0, 1, 2}, -0.2}, mono, 1, 0.5);
    EXPECT_EQ(cut->front().front(), (ps::SidePoint{0, -0.2}));
    // The sloped underside is at -D + 0.5x, so it meets the cut height of -0.2 at x = (0.559 -
    // 0.2) / 0.5, about 0.718.
    EXPECT_NEAR(cut->front()[1][0], (D - 0.2) / 0.5, 1e-12);
    // A cut above the foot of the run gives no outline, and neither does a nosing on a monolithic
    // run below.
    EXPECT_FALSE(ps::run_side_pieces({{0, 1, 2}, 0.1}, mono, 1, 0.5));
    EXPECT_FALSE(ps::run_side_pieces(s, mono, 2, 0.5));  // ends_with_riser absent
    auto nosed = mono;
    nosed.nosing_length = 0.1;
    EXPECT_FALSE(ps::run_side_pieces(s, nosed, 1, 0.5));

    ps::RunType stepped;
    stepped.has_treads = stepped.has_risers = true;
    stepped.tread_thickness = 0.1;
    stepped.riser_thickness = 0.05;
    stepped.nosing_length = 0.1;
    const auto open_top = ps::run_side_pieces(s, stepped, 0, 0.5);
    ASSERT_TRUE(open_top);
    const auto& p = open_top->front();
    EXPECT_NE(std::find(p.begin(), p.end(), ps::SidePoint{2, 1}), p.end());  // the last tread runs to the last riser line
    const auto closed = ps::run_side_pieces(s, stepped, 1, 0.5);
    // With a riser at the end the top is at 3 * 0.5 = 1.5. The point is one tread thickness below
    // that, at 1.4, and nosing plus riser thickness past the last line, at 2 + 0.1 + 0.05.
    EXPECT_NE(std::find(closed->front().begin(), closed->front().end(), ps::SidePoint{2.15, 1.4}), closed->front().end());
    auto slanted = stepped;
    slanted.slanted_risers = true;
    EXPECT_FALSE(ps::run_side_pieces(s, slanted, 1, 0.5));  // slanted risers need treads under them
    slanted.tread_under_riser = true;
    // Having treads under the risers is not enough for slanted risers when the run does not end
    // with a riser.
    EXPECT_FALSE(ps::run_side_pieces(s, slanted, 0, 0.5));
    EXPECT_FALSE(ps::run_side_pieces({{0, 0.15, 1}, std::nullopt}, stepped, 1, 0.5));  // a tread of exactly N + R

    ps::RunType treads;
    treads.has_treads = true;
    treads.tread_thickness = 0.1;
    // Without risers nothing joins the treads, so each one is its own rectangle. The second has
    // its top at 2 * 0.5 = 1.0 and its bottom 0.1 lower.
    const auto rows = ps::run_side_pieces({{0, 1, 1.9}, std::nullopt}, treads, 1, 0.5);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[1], (ps::SidePiece{{1, 0.9}, {1.9, 0.9}, {1.9, 1.0}, {1, 1.0}}));
    EXPECT_FALSE(ps::run_side_pieces({{0, 1, 1.9}, std::nullopt}, treads, 0, 0.5));
    // Two riser lines at the same place would make a tread of no length, and the run is refused.
    EXPECT_FALSE(ps::run_side_pieces({{0, 1, 1}, std::nullopt}, treads, 1, 0.5));
    // The shoelace sum is twice the signed area, so a positive value shows that the points go
    // counter-clockwise.
    for (const auto& piece : *pieces) {
        double area = 0;
        for (std::size_t i = 0; i < piece.size(); ++i)
            area += piece[i][0] * piece[(i + 1) % piece.size()][1] - piece[i][1] * piece[(i + 1) % piece.size()][0];
        EXPECT_GT(area, 0);
    }
}

// A mark is the offset of a run of exactly 56 bytes 0xFF, and the eight bytes before it name the
// owner. The zero background keeps neighbouring bytes from lengthening a run; the run of 57 at 400
// gives no mark.
TEST(TypeBlocks, MarksOwnersAndBounds) {
    Stream s(std::byte{0});
    s.put<std::uint64_t>(0, 70).fill(8, 56, std::byte{0xFF});  // owned by 70
    s.put<std::uint64_t>(100, 0).fill(108, 56, std::byte{0xFF});  // unowned
    s.put<std::uint64_t>(200, std::uint64_t{1} << 32).fill(208, 56, std::byte{0xFF});
    s.put<std::uint64_t>(300, 71).fill(308, 56, std::byte{0xFF});
    s.fill(400, 57, std::byte{0xFF}).resize(500);
    const auto marks = ptp::block_marks(s.bytes());
    EXPECT_EQ(marks, (std::vector<std::uint64_t>{8, 108, 208, 308}));
    const auto blocks = ptp::owned_blocks(s.bytes(), marks, {70, 71});
    // An owner of 0 keeps the block as unowned, so it still ends the one before it. The mark at
    // 208, whose owner is 2^32, is left out altogether.
    EXPECT_EQ(blocks, (ptp::Blocks{{8, 70}, {108, std::nullopt}, {308, 71}}));
    // Record starts at 50 and 350 join the blocks as bounds without an owner. Those at 8 and 108
    // fall on marks and do not replace them, so 8 still belongs to 70.
    const std::vector<std::uint64_t> starts{8, 50, 108, 350};
    EXPECT_EQ(ptp::bounded_value_blocks(s.bytes(), {70, 71}, &starts),
              (ptp::Blocks{{8, 70}, {50, std::nullopt}, {108, std::nullopt}, {308, 71}, {350, std::nullopt}}));
    // The nearest block strictly before the offset decides. From 60 that is the block at 8, from
    // 200 it is the unowned one at 108, and from 8 there is none.
    EXPECT_EQ(ptp::owner_before(blocks, 60), 70u);
    EXPECT_FALSE(ptp::owner_before(blocks, 200));
    EXPECT_FALSE(ptp::owner_before(blocks, 8));

    const std::optional<ptp::RecordStarts> rs = ptp::RecordStarts{{7, {1, 2}}};
    // The partition number is parsed and not compared as text, so a plus sign is accepted. The
    // refused names have no digits, a lone sign, a number of 2^32 and a partition without starts.
    EXPECT_TRUE(ptp::starts_of(rs, "Partitions/+7"));
    for (const char* bad : {"Partitions/", "Partitions/-", "Partitions/4294967296", "Partitions/8"}) EXPECT_FALSE(ptp::starts_of(rs, bad)) << bad;

    Stream t;
    // 400 characters is the longest text that reads.
    t.counted_text(0, std::string(400, 'a'));
    EXPECT_TRUE(ptp::text_at(t.bytes(), 0));
    t.counted_text(0, std::string(401, 'a'));
    EXPECT_FALSE(ptp::text_at(t.bytes(), 0));
    Stream tab;
    tab.counted_text(0, "a\tb");
    EXPECT_FALSE(ptp::text_at(tab.bytes(), 0));
}

// A value block of `type` at `at` with f64 entries (value, 8 x FF, id).
Stream& lengths_block(Stream& s, std::size_t at, std::uint64_t type, const std::vector<std::pair<std::int64_t, double>>& entries) {
    s.put<std::uint64_t>(at, type).fill(at + 8, 56, std::byte{0xFF}).fill(at + 64, 3, std::byte{0});
    std::size_t pos = at + 80;
    // Entries are 32 bytes apart: the value, eight bytes 0xFF, the id and eight bytes left over.
    // The first value is 80 bytes into the block.
    for (const auto& [id, v] : entries) {
        s.put<double>(pos, v).fill(pos + 8, 8, std::byte{0xFF}).put<std::int64_t>(pos + 16, id);
        pos += 32;
    }
    return s.resize(pos + 8);
}

TEST(TypeParameters, LengthsAndRules) {
    Stream a, b, c;
    lengths_block(a, 0, 70, {{-1001301, 3.0}, {-1001300, 7.0}, {-1005502, 1000.0}, {-1005503, 1000.5}});
    lengths_block(b, 0, 70, {{-1001301, 3.0}, {-1001300, 6.5}});
    lengths_block(c, 0, 0, {{-1001301, 2.0}});  // an unowned block
    auto f = file_of({{"Partitions/1", a.bytes()}, {"Partitions/2", b.bytes()}, {"Partitions/3", c.bytes()}});
    const auto read = ptp::type_lengths_at(f, {70}, {70}, {-1001301, -1001300, -1005502, -1005503}, true, false);
    // -1001301 agrees in both owned blocks, and the 2.0 of the unowned block does not count
    // against it. -1001300 is 7.0 in one and 6.5 in the other and is dropped. 1000.0 is still
    // accepted as a length, 1000.5 is not.
    EXPECT_EQ(read.lengths.at(70), (std::map<std::int64_t, double>{{-1001301, 3.0}, {-1005502, 1000.0}}));
    // The origin is the offset of the value itself, in the first partition that holds it.
    EXPECT_EQ(read.origins.at({70, -1001301}), (ptp::Origin{"Partitions/1", 80}));
    EXPECT_TRUE(ptp::type_lengths_at(f, {70}, {}, {-1001301}, false, false).lengths.empty());

    // 32-bit entries: the value, four bytes 0xFF and the id's low word.
    Stream narrow(std::byte{0});
    narrow.put<std::uint32_t>(0, 71).fill(4, 28, std::byte{0xFF}).put<double>(40, 2.5).fill(48, 4, std::byte{0xFF});
    narrow.put<std::int32_t>(52, -1005502).resize(80);
    auto g = file_of({{"Partitions/1", narrow.bytes()}});
    EXPECT_EQ(ptp::type_lengths_at(g, {71}, {71}, {-1005502}, false, true).lengths.at(71).at(-1005502), 2.5);
    // The same bytes give nothing when the last argument does not ask for 32-bit entries.
    EXPECT_TRUE(ptp::type_lengths_at(g, {71}, {71}, {-1005502}, false, false).lengths.empty());

    EXPECT_EQ(ptp::door_size({{-1001301, 3}, {-1001300, 7}}), (ptp::DoorTypeSize{3, 7}));
    EXPECT_FALSE(ptp::door_size({{-1001301, 0}, {-1001300, 7}}));
    EXPECT_FALSE(ptp::door_size({{-1001301, 3}}));
    const std::set<std::int64_t> sills{900, 901};
    // Several parameters may hold the sill, and they have to agree. A sill of 0 is valid, unlike a
    // door width of 0, but a negative one is not.
    EXPECT_EQ(ptp::window_opening({{900, 3}, {901, 3}, {-1001301, 2}, {-1001300, 4}}, sills)->sill, 3.0);
    EXPECT_FALSE(ptp::window_opening({{900, 3}, {901, 2.5}, {-1001301, 2}, {-1001300, 4}}, sills));
    EXPECT_TRUE(ptp::window_opening({{900, 0}, {-1001301, 2}, {-1001300, 4}}, sills));
    EXPECT_FALSE(ptp::window_opening({{900, -1}, {-1001301, 2}, {-1001300, 4}}, sills));
    // The last two values are half the width of 1 and half the depth of 2. An error of 0.00005 in
    // the half width passes and one of 0.0002 does not.
    auto section = [](double half_width_off, double web, double flange) {
        return std::map<std::int64_t, double>{{-1005502, 1}, {-1005503, 2}, {-1005525, web}, {-1005524, flange},
                                              {-1005508, 0.5 + half_width_off}, {-1005509, 1}};
    };
    EXPECT_TRUE(ptp::i_section(section(0.00005, 0.1, 0.1)));
    EXPECT_FALSE(ptp::i_section(section(0.0002, 0.1, 0.1)));
    EXPECT_FALSE(ptp::i_section(section(0, 1, 0.1)));  // the web as wide as the flange
    EXPECT_FALSE(ptp::i_section(section(0, 0.1, 1)));  // the flanges fill the depth
    // A kr equal to the thickness t is refused, while 0.5, half of b, is accepted. The names are
    // case-sensitive, so B does not stand for b.
    EXPECT_FALSE(ptp::hollow_section({{"b", 1}, {"Ht", 2}, {"t", 0.1}, {"kr", 0.1}}));
    EXPECT_TRUE(ptp::hollow_section({{"b", 1}, {"Ht", 2}, {"t", 0.1}, {"kr", 0.5}}));
    EXPECT_FALSE(ptp::hollow_section({{"B", 1}, {"Ht", 2}, {"t", 0.1}, {"kr", 0.5}}));
    EXPECT_TRUE(ptp::type_door_sizes(f, 2023, {70}).empty());
}

TEST(TypeTexts, IdFirstAndTypeTableEntries) {
    auto block = [](Stream& s, std::size_t at, std::uint32_t type) {
        s.put<std::uint64_t>(at, type).fill(at + 8, 56, std::byte{0xFF}).fill(at + 64, 3, std::byte{0});
    };
    auto id_first = [](Stream& s, std::size_t at, std::int64_t id, std::string_view text) { s.put<std::int64_t>(at, id).counted_text(at + 8, text); };
    // Here the id comes after the text, at a distance that depends on its length. For "Acme" at
    // 300 the text ends at 312 and the id is at 332.
    auto table = [](Stream& s, std::size_t at, std::int64_t id, std::string_view text) {
        s.counted_text(at, text);
        const std::size_t t = at + 4 + 2 * text.size();
        s.put<std::uint32_t>(t, 0).put<double>(t + 4, 0).put<std::int64_t>(t + 12, -1).put<std::int64_t>(t + 20, id);
    };
    Stream a;
    block(a, 0, 70);
    id_first(a, 100, -1001405, "D1");
    id_first(a, 140, -1001206, "1 hr");
    id_first(a, 180, -1001206, "2 hr");  // the partition's copies disagree
    table(a, 240, -1001206, "1 hr");
    table(a, 300, -1010108, "Acme");
    block(a, 400, 71);
    block(a, 500, 0);  // an unowned mark between type 71 and its table entry
    table(a, 600, -1010108, "Other");
    a.resize(700);
    Stream b;
    block(b, 0, 70);
    id_first(b, 100, -1001405, "D2");
    b.resize(200);
    auto f = file_of({{"Partitions/1", a.bytes()}, {"Partitions/2", b.bytes()}, {"Global/ElemTable", elem_table({70, 71})}});
    const auto texts = ptp::type_text_parameters(f, 2024);
    // Type Mark is D1 in the first partition and D2 in the second, and the later one wins. A
    // disagreement inside one partition instead removes the value and is noted as a conflict. Type
    // 71 gets no text, because the unowned mark comes between.
    EXPECT_EQ(texts, (ptp::TypeTexts{{70, {{"Manufacturer", "Acme"}, {"Type Mark", "D2"}}}}));
    ASSERT_TRUE(f.memos().noted(ptp::kTypeTextConflicts));
    EXPECT_TRUE(f.memos().noted(ptp::kTypeTextConflicts)->contains({70, "Fire Rating"}));
    EXPECT_TRUE(ptp::type_text_parameters(f, 2023).empty());
}

// A 2024 type header (u64 id, 56 x 0xFF, 3 zero bytes) with maps after it.
Stream& type_header(Stream& s, std::size_t at, std::uint64_t type) {
    return s.put<std::uint64_t>(at, type).fill(at + 8, 56, std::byte{0xFF}).fill(at + 64, 3, std::byte{0});
}
// A map is a count and then 12-byte entries of index and id. For two ids at 120 the count is at
// 120, the indexes at 124 and 136 and the ids at 128 and 140.
Stream& material_map(Stream& s, std::size_t at, const std::vector<std::uint64_t>& ids) {
    s.put<std::uint32_t>(at, static_cast<std::uint32_t>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) s.put<std::uint32_t>(at + 4 + 12 * i, static_cast<std::uint32_t>(i)).put<std::uint64_t>(at + 8 + 12 * i, ids[i]);
    return s;
}

TEST(TypeMaterials, MapsAfterTypeHeaders) {
    const auto layout = ptm::layout_for(2024);
    Stream s;
    type_header(s, 0, 70);
    material_map(s, 80, {500});
    material_map(s, 120, {501, 500});
    type_header(s, 200, 71);
    material_map(s, 280, {500, UINT64_MAX});  // one named, one unset: gives nothing
    type_header(s, 400, 72);
    material_map(s, 480, std::vector<std::uint64_t>(64, 500));
    type_header(s, 1400, 74);
    material_map(s, 1480, std::vector<std::uint64_t>(65, 500));  // one entry too many
    // Byte 2407 is the top byte of the id. Setting it makes the run 57 bytes long, so type 73 is
    // missing from the result.
    type_header(s, 2400, 73).put<std::uint8_t>(2407, 0xFF);       // a longer run of 0xFF: no type header
    s.resize(2600);
    const auto found = ptm::scan_partition_with(s.bytes(), {70, 71, 72, 73, 74}, {500, 501}, layout);
    // The two maps of type 70 are merged, and a repeated material is listed once. Type 74 stays
    // with an empty set because its map of 65 entries is refused, whereas type 71 is absent.
    EXPECT_EQ(found, (ptm::TypeMaterials{{70, {500, 501}}, {72, {500}}, {74, {}}}));
    const auto first_only = ptm::scan_partition_with(s.bytes(), {70}, {500, 501}, {layout.header, 8, {}, true});
    // With this layout only the first map after the header counts, so 501 from the second one is
    // missing.
    EXPECT_EQ(first_only.at(70), (std::vector<std::uint32_t>{500}));
    auto empty = file_of({});
    EXPECT_TRUE(ptm::type_material_names(empty, 2023).empty());
    EXPECT_TRUE(ptm::unset_material_types(empty, 2024).empty());
}

// A map at every alignment after the header, up to the very end of the
// stream, behind a count whose ids are not materials.
TEST(TypeMaterials, MapsAtEveryOffsetUpToTheStreamEnd) {
    const auto layout = ptm::layout_for(2024);
    // The count in front of the map needs 12 bytes, so 12 is the smallest offset at which it still
    // starts right after the 67-byte header.
    for (std::size_t offset = 12; offset < 60; ++offset) {
        for (const std::size_t tail : {0u, 1u, 7u, 30u}) {
            Stream s;
            type_header(s, 0, 70);
            // This false map overlaps the real one: the high half of its id is the real map's
            // count. A scan that skipped ahead by the false map's length would miss the material.
            s.put<std::uint32_t>(67 + offset - 12, 1).put<std::uint32_t>(67 + offset - 4, 900);
            material_map(s, 67 + offset, {501});
            // A map with one entry is 4 + 12 = 16 bytes, so with a tail of 0 its id is the last
            // thing in the stream.
            s.resize(67 + offset + 16 + tail);
            EXPECT_EQ(ptm::scan_partition_with(s.bytes(), {70}, {500, 501}, layout), (ptm::TypeMaterials{{70, {501}}}))
                << offset << " " << tail;
        }
    }
}

rvt::research::native_document::Record graph_record(std::uint64_t id, std::vector<std::pair<std::string, Fv>> objects,
                                                    std::string cls = "") {
    rvt::research::native_document::Record r;
    r.element_id = id;
    // An empty class name leaves the record's field as it was built.
    if (!cls.empty()) r.class_name = cls;
    rvt::research::native_parameters::ObjectGraph g;
    for (auto& [name, value] : objects) g.objects.push_back({name, std::move(value)});
    r.graph = std::move(g);
    return r;
}

Fv element_id(std::int64_t id) { return Fv::object({{"m_id", Fv::object({{"m_id64", Fv::i64(id)}})}}); }

TEST(CurtainMaterials, RenderStylesAndCategoryStyles) {
    const std::set<std::uint32_t> named{700};
    const auto panel = graph_record(40, {{"SysPanelFamSym", Fv::object({{"m_renderStyleId", element_id(700)}})}});
    // The pair is the element id of the record and its material. It needs both a material from the
    // named set and the right object: 701 is not named, and the same field on a Wall does not
    // count.
    EXPECT_EQ(pcm::render_style_of(panel, named), (std::pair{40u, 700u}));
    EXPECT_FALSE(pcm::render_style_of(graph_record(40, {{"SysPanelFamSym", Fv::object({{"m_renderStyleId", element_id(701)}})}}), named));
    EXPECT_FALSE(pcm::render_style_of(graph_record(40, {{"Wall", Fv::object({{"m_renderStyleId", element_id(700)}})}}), named));

    auto style = [&](std::int64_t category, std::optional<std::int64_t> material) {
        std::vector<std::pair<std::string, Fv>> objects{{"GStyleElem", Fv::object({{"m_categoryId", element_id(category)}})}};
        if (material) objects.emplace_back("GStyle", Fv::object({{"m_materialElemId", element_id(*material)}}));
        return graph_record(50, std::move(objects));
    };
    // The outer optional tells whether the record is a style of the category at all, the inner one
    // whether that style names a material. A style without a material is therefore a result, and
    // another category is none.
    EXPECT_EQ(pcm::style_entry_of(style(-2000170, 700), -2000170, named), std::optional<std::optional<std::uint32_t>>(700u));
    EXPECT_EQ(pcm::style_entry_of(style(-2000170, std::nullopt), -2000170, named), std::make_optional(std::optional<std::uint32_t>{}));
    EXPECT_FALSE(pcm::style_entry_of(style(-2000011, 700), -2000170, named));
    auto f = file_of({});
    EXPECT_FALSE(pcm::native_render_styles(f, named));  // the walk cannot run on this file
    // For the same file this lookup gives an empty result, where the one above reports that it has
    // no answer.
    EXPECT_TRUE(pcm::category_material(f, -2000170, named).empty());
}

}  // namespace
