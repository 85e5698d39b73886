// Area chain records, the placed-Area filter, boundary-line tables and line
// groups, the region choice between the lines and the plan topology, the
// Area points and the bodies with their storeys.

#include <gtest/gtest.h>

#include "rvt/research/partition_area_bodies.hpp"
#include "rvt/research/partition_area_records.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using partition_fixture::Builder;
using partition_fixture::Bytes;
namespace par = rvt::research::partition_area_records;
namespace pbo = rvt::research::partition_area_bodies;
namespace pab = rvt::research::partition_area_boundaries;
using pab::Point;
using Record = rvt::research::partition_element_records::PartitionElementRecord;

// The kind word that both placed Areas and usable boundary lines carry in these fixtures; the
// tests swap in other values to see the record turned down.
constexpr std::uint32_t kPlaced = 0xFFFFEF7F;

// Wraps raw bytes as a record that runs from offset to the end of the data. The inflated stream is
// shared with r.owner, so the bytes that r.data refers to outlive this function. The offset must
// not exceed the size, or the unsigned length wraps around.
par::AreaRecord record_of(Bytes bytes, bool narrow = false, std::uint64_t offset = 0) {
    par::AreaRecord r;
    auto owner = std::make_shared<const rvt::compression::InflatedStream>(std::move(bytes), std::vector<std::uint64_t>{},
                                                                          std::vector<std::pair<std::uint64_t, std::uint64_t>>{});
    r.data = owner->data();
    r.owner = owner;
    r.stream = std::make_shared<const std::string>("Partitions/1");
    r.offset = offset;
    r.length = r.data.size() - offset;
    r.narrow = narrow;
    return r;
}

// The defaults make an Area that passes the placed filter; each test overrides just the field it
// is about. All ones in option or container means that there is none.
struct WideArea {
    std::uint64_t id = 500;
    std::int64_t category = -2003200;
    std::uint64_t option = ~std::uint64_t{0};
    std::uint64_t container = ~std::uint64_t{0};
    std::uint32_t kind = kPlaced;
    std::uint16_t entries = 0;
    bool bad_entry = false;
    std::vector<std::pair<std::size_t, std::uint64_t>> words;  // (record-bytes offset, value)
    // Written to one byte of the record, so that two copies with the same id can differ without
    // changing their id or category.
    std::uint8_t salt = 0;
};

// A chain record of the 2024 layout: the id, its length, the prologue tag,
// the entry block, then the record bytes read after it.
Bytes wide_area(const WideArea& a) {
    // Each entry takes 22 bytes and pushes every later field back by that much: with one entry the
    // category moves from 18 to 40. Offsets in a.words are given as if there were no entries and
    // are shifted the same way.
    const std::size_t block = 22u * a.entries;
    Builder b;
    b.put_at<std::uint64_t>(0, a.id).put_at<std::uint16_t>(12, 0x05AB - 12).put_at<std::uint16_t>(14, a.entries);
    // With bad_entry the second entry gets a zero where the others hold all ones, so the flag has
    // an effect only from two entries up.
    for (std::size_t k = 0; k < a.entries; ++k)
        b.put_at<std::uint64_t>(26 + 22 * k, a.bad_entry && k == 1 ? 0 : ~std::uint64_t{0});
    b.put_at(18 + block, a.category).put_at(42 + block, a.option).put_at(50 + block, a.container).put_at(66 + block, a.kind);
    b.put_at<std::uint8_t>(100 + block, a.salt);
    for (const auto& [at, v] : a.words) b.put_at(at + block, v);
    // Taken before the trailer is added, so it counts everything from the id to the last field.
    // The cast matters: put_at writes as many bytes as its argument has, and the length field has
    // four.
    const auto len = static_cast<std::uint32_t>(b.size());
    b.put_at(8, len);
    // The trailer is 16 bytes: eight zeros, a four-byte zero and the length once more.
    b.fill(8, 0).put<std::uint32_t>(0).put<std::uint32_t>(len);
    return b.b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Builder b;
    for (const auto& p : parts) b.bytes(p);
    return b.b;
}

TEST(AreaRecords, NamedIdsAndWords) {
    Builder odd;
    // The three filler bytes put the id at offset 21, so the search has to try every byte position
    // from 18 on and not only multiples of four or eight.
    odd.fill(18, 0).fill(3, 0xAA).put<std::uint64_t>(1234).fill(8, 0xEE);
    auto r = record_of(odd.b);
    // Without a set of known ids there is nothing to match against, so the result is empty.
    EXPECT_EQ(r.named_ids(nullptr, 0), std::set<std::uint32_t>{});
    const std::set<std::uint32_t> set{1234, 77};
    EXPECT_EQ(r.named_ids(&set, 0), (std::set<std::uint32_t>{1234}));
    // The record is only 37 bytes long; a start beyond its end gives an empty set and no failure.
    EXPECT_TRUE(r.named_ids(&set, 2000).empty());
    EXPECT_EQ(r.named_one(set), 1234u);
    // The first eight-byte word would span 18 to 26, one byte more than this record has.
    EXPECT_TRUE(record_of(Bytes(25, std::byte{0})).named_ids(&set, 0).empty());
    Builder two;
    two.fill(18, 0).put<std::uint64_t>(1234).put<std::uint64_t>(77);
    // Two different ids from the set are present, so there is no single answer and neither is
    // picked.
    EXPECT_FALSE(record_of(two.b).named_one(set));
    // The record has 18 + 8 + 8 = 34 bytes, and eight bytes from 30 would end at 38.
    EXPECT_FALSE(record_of(two.b).word(30, 8));  // past the end
}

TEST(AreaRecords, CopiesByPartition) {
    partition_fixture::FileSpec spec;
    spec.declared = {500, 501, 502, 503, 600, 700};
    const Bytes a = wide_area({});
    const Bytes b = wide_area({.salt = 1});
    // Id 500 has one copy in partition 3 and a different one in 7. Id 501 has two conflicting
    // copies in 3 and a single one in 7. Id 502 conflicts in 3 as well, but its other copy is in
    // 1. Id 503 appears twice with equal bytes. The partitions are listed out of numeric order, so
    // the outcome has to come from their numbers.
    spec.partitions = {
        {"Partitions/3", concat({a, wide_area({.id = 501}), wide_area({.id = 501, .salt = 1}), wide_area({.id = 502}),
                                 wide_area({.id = 502, .salt = 1}), wide_area({.id = 503}), wide_area({.id = 503})})},
        {"Partitions/7", concat({b, wide_area({.id = 501, .salt = 2}), wide_area({.id = 600, .category = -2003201}),
                                 wide_area({.id = 700, .category = -2000079}), wide_area({.id = 701, .entries = 2, .bad_entry = true})})},
        {"Partitions/1", wide_area({.id = 502, .salt = 3})},
    };
    spec.declared.push_back(701);
    std::sort(spec.declared.begin(), spec.declared.end());
    auto file = partition_fixture::open_file(spec);
    par::Layout layout;
    // The lookup result is dereferenced unchecked, so the release must be one that has a marker.
    layout.marker = *rvt::research::partition_element_records::bbox_marker(2024);
    const auto scan = par::area_records(file, layout, {spec.declared.begin(), spec.declared.end()});
    ASSERT_EQ(scan.areas.size(), 3u);
    // Copies that differ between partitions are no conflict: the one in the highest partition
    // wins.
    EXPECT_EQ(*scan.areas.at(500).stream, "Partitions/7");
    EXPECT_EQ(*scan.areas.at(501).stream, "Partitions/7");  // brought back by a higher partition
    EXPECT_FALSE(scan.areas.contains(502));                  // not by a lower one
    EXPECT_TRUE(scan.areas.contains(503));                   // identical copies
    EXPECT_EQ(scan.scheme_ids, (std::set<std::uint32_t>{600}));
    EXPECT_EQ(scan.boundary_line_ids, (std::set<std::uint32_t>{700}));
    // Id 701 has an entry block that does not hold up, so it is reported as unread and does not
    // silently vanish.
    EXPECT_EQ(scan.unread_chain_ids, (std::set<std::uint32_t>{701}));
    // The passed ids act as the filter: with none, even well-formed records yield no Area.
    EXPECT_TRUE(par::area_records(file, layout, {}).areas.empty());

    // An entry block is cut out of the record bytes.
    partition_fixture::FileSpec one;
    one.declared = {800};
    one.partitions = {{"Partitions/1", wide_area({.id = 800, .entries = 1})}};
    auto f = partition_fixture::open_file(one);
    const auto blocked = par::area_records(f, layout, {800});
    ASSERT_TRUE(blocked.areas.contains(800));
    EXPECT_EQ(blocked.areas.at(800).entry_length, 22u);
    // In the raw bytes the kind sits at 66 + 22 = 88. The word() call still uses 66, because
    // offsets count as if the block were not there.
    EXPECT_EQ(blocked.areas.at(800).word(66, 4), kPlaced);
}

TEST(AreaRecords, PlacedAreasAndArcs) {
    rvt::research::partition_design_options::DesignOptions options;
    // Option set 90 holds options 91 and 92, with 91 as the primary one. Areas in 91 are kept and
    // those in 92 dropped.
    options.resolved[90] = {"Set", {91, 92}, 91};
    auto wide = [](WideArea a) {
        Bytes b = wide_area(a);
        // Cuts off the 16-byte trailer, so the record ends where its own length field says it
        // does.
        b.resize(b.size() - 16);
        return record_of(b, false, 0);
    };
    EXPECT_TRUE(par::is_placed_area(wide({}), options, true));
    // An Area held by a container is not counted as placed, whatever its other fields say.
    EXPECT_FALSE(par::is_placed_area(wide({.container = 5}), options, true));
    EXPECT_FALSE(par::is_placed_area(wide({.kind = 0xFFFF8080}), options, true));
    EXPECT_TRUE(par::is_placed_area(wide({.option = 91}), options, true));
    EXPECT_FALSE(par::is_placed_area(wide({.option = 92}), options, true));
    // The narrow layout uses four-byte ids: option at 26, container at 30 and kind at 38, against
    // 42, 50 and 66 in the wide one.
    auto narrow = [](std::uint32_t option) {
        Builder b;
        b.put_at<std::uint32_t>(26, option).put_at<std::uint32_t>(30, 0xFFFFFFFF).put_at<std::uint32_t>(38, kPlaced);
        return record_of(b.b, true);
    };
    EXPECT_FALSE(par::is_placed_area(narrow(123), options, false));  // Revit 2015 reads no option sets
    EXPECT_TRUE(par::is_placed_area(narrow(91), options, true));
    // With no option named there is nothing to look up, so the Area passes even where option sets
    // are not read.
    EXPECT_TRUE(par::is_placed_area(narrow(0xFFFFFFFF), options, false));

    const std::vector<std::optional<Point>> arcs{std::nullopt, Point{1.5, 2.0}};
    const auto items = par::arcs_items(arcs);
    ASSERT_EQ(items.list.size(), 2u);
    // A straight side keeps its place as an empty list, so item k still belongs to side k. An arc
    // becomes an x, y pair of eight-byte numbers.
    EXPECT_TRUE(items.list[0].list.empty());
    ASSERT_EQ(items.list[1].list.size(), 2u);
    EXPECT_EQ(items.list[1].list[1].number, 2.0);
    EXPECT_EQ(items.list[1].list[1].width, 8);
}

// The box is given as low x, y, z and then high x, y, z. The offset repeats the id, which lets a
// test recognise the source of a line by its id.
Record line(std::uint32_t id, std::array<double, 6> box, std::vector<std::uint64_t> refs) {
    Record r;
    r.stream = "Partitions/2";
    r.offset = id;
    r.element_id = id;
    r.category = -2000079;
    r.placement_kind = kPlaced;
    r.lower_corner = {box[0], box[1], box[2]};
    r.upper_corner = {box[3], box[4], box[5]};
    r.references = std::move(refs);
    return r;
}

// Level 10 at 0 ft, scheme 20; a 10 by 10 square of lines 1001 to 1004.
std::vector<Record> square_lines(double z = 0) {
    return {line(1001, {0, 0, z, 10, 0, z}, {10, 20}), line(1002, {10, 0, z, 10, 10, z}, {10, 20}),
            line(1003, {0, 10, z, 10, 10, z}, {10, 20}), line(1004, {0, 0, z, 0, 10, z}, {10, 20})};
}

// A reference counts as a Level or a scheme only if it is in these sets. The fixtures use one
// number range for each, so that no id can be both.
const std::set<std::uint32_t> kLevels{10, 11, 12};
const std::set<std::uint32_t> kSchemes{20, 21};
const rvt::research::partition_design_options::DesignOptions kNoOptions;

// The last flag asks for the stream and offset of each line; when it is false, sources stays
// empty.
pbo::BoundaryLines table(const std::vector<Record>& records) {
    return pbo::boundary_lines_from(records, pbo::LineReading{kLevels, kSchemes, kNoOptions, true, true});
}

TEST(AreaBoundaryLines, UsableLinesCopiesAndStrayHeights) {
    auto records = square_lines();
    // A height difference of 0.001 still counts as flat; the 0.0011 of the next line does not.
    records.push_back(line(1010, {0, 0, 0, 1, 0, 0.001}, {11, 20}));       // flat enough
    records.push_back(line(1011, {0, 0, 5, 1, 0, 5.0011}, {11, 20}));      // not flat: a stray height
    auto pushed = line(1012, {0, 0, 7, 1, 0, 7}, {11, 20});
    // Any kind other than kPlaced makes the line unusable, but its height of 7 is still
    // remembered.
    pushed.placement_kind = 0xFFFFEF80;
    records.push_back(pushed);
    records.push_back(line(1013, {0, 0, 0, 1, 0, 0}, {10, 11, 20}));       // two Levels
    // The height differs by 0.0005, so the copies are not equal yet lie in the same place: the id
    // is differing but not conflicting. The 0.5 of the next copy makes 1010 both.
    records.push_back(line(1001, {0, 0, 0.0005, 10, 0, 0.0005}, {10, 20}));  // a copy in place
    records.push_back(line(1010, {0, 0, 0.5, 1, 0, 0.5}, {11, 20}));       // a copy elsewhere
    const auto t = table(records);
    EXPECT_EQ(t.lines.size(), 5u);
    EXPECT_EQ(t.differing, (std::set<std::uint32_t>{1001, 1010}));
    EXPECT_EQ(t.conflicting, (std::set<std::uint32_t>{1010}));
    EXPECT_EQ(t.heights, (std::vector<double>{5, 7, 0, 0, 0.5}));
    EXPECT_EQ(t.sources.at(1001), (std::pair<std::string, std::uint64_t>{"Partitions/2", 1001}));
    // A line that could not be used lies at this elevation and might belong to the group, so the
    // group is not trusted even though its own four lines are fine.
    EXPECT_EQ(pbo::line_group(t, {10, 20}, 0).state, pbo::Group::State::Unreadable);  // the stray height at 0
    EXPECT_EQ(pbo::line_group(t, {10, 20}, 3).state, pbo::Group::State::Unreadable);  // lines not at the elevation

    const auto clean = table(square_lines());
    const auto g = pbo::line_group(clean, {10, 20}, 0);
    ASSERT_EQ(g.state, pbo::Group::State::Arranged);
    EXPECT_TRUE(g.arranged->off_axis_boxes.empty());
    // No line names scheme 21. An empty group is unreadable as well, not an arrangement without
    // faces.
    EXPECT_EQ(pbo::line_group(clean, {10, 21}, 0).state, pbo::Group::State::Unreadable);
    auto in_place = square_lines();
    in_place.push_back(line(1001, {0, 0, 0.0005, 10, 0, 0.0005}, {10, 20}));
    // This state is kept apart from Unreadable because choose_region() still accepts the region of
    // the plan topology for it.
    EXPECT_EQ(pbo::line_group(table(in_place), {10, 20}, 0).state, pbo::Group::State::CopiesDiffer);

    // A diagonal, a point and a far line are off the axes.
    auto off = square_lines();
    off.push_back(line(1005, {0, 0, 0, 3, 3, 0}, {10, 20, 1001}));
    off.push_back(line(1006, {4, 4, 0, 4, 4, 0}, {10, 20}));
    off.push_back(line(1007, {0, 0, 0, 2e7, 0, 0}, {10, 20}));
    const auto o = pbo::line_group(table(off), {10, 20}, 0);
    ASSERT_EQ(o.state, pbo::Group::State::Arranged);
    // Lines that cannot be arranged do not spoil the group. Their boxes are set aside for
    // face_at(), which refuses only those faces that such a box comes close to.
    EXPECT_EQ(o.arranged->off_axis_boxes.size(), 3u);
    const std::vector<Record> diagonal{line(1005, {0, 0, 0, 3, 3, 0}, {10, 20})};
    // With the diagonal set aside no segment is left to build from, which is a different state
    // from a group whose lines could not be read.
    EXPECT_EQ(pbo::line_group(table(diagonal), {10, 20}, 0).state, pbo::Group::State::NoArrangement);

    // A line of a non-primary option makes its group unreadable.
    rvt::research::partition_design_options::DesignOptions options;
    options.resolved[90] = {"Set", {91, 92}, 91};
    auto optional = square_lines();
    optional.push_back(line(1008, {0, 5, 0, 10, 5, 0}, {10, 20}));
    // Option 92 is not the primary of its set. The line would split the square at y = 5, and
    // leaving it out quietly would hide that the group is incomplete.
    optional.back().design_option = 92;
    const auto np = pbo::boundary_lines_from(optional, pbo::LineReading{kLevels, kSchemes, options, true, false});
    EXPECT_EQ(pbo::line_group(np, {10, 20}, 0).state, pbo::Group::State::Unreadable);
    EXPECT_TRUE(np.sources.empty());
}

// Dereferences the build result, so the segments must form a valid arrangement. The list of
// off-axis boxes starts out empty.
pbo::GroupArrangement arranged(const std::vector<pab::Segment>& segments) {
    return pbo::GroupArrangement{*pab::Arrangement::build(segments, {}), {}};
}

// Each side runs from its low end to its high end, so the sides do not follow each other head to
// tail. The arrangement must find the ring from the shared corners, not from the drawing
// direction.
std::vector<pab::Segment> square_segments(double x0, double y0, double size, std::uint32_t id) {
    return {{x0, y0, x0 + size, y0, id},
            {x0 + size, y0, x0 + size, y0 + size, id + 1},
            {x0, y0 + size, x0 + size, y0 + size, id + 2},
            {x0, y0, x0, y0 + size, id + 3}};
}

TEST(AreaRegionChoice, FacesAroundPoints) {
    const auto g = arranged(square_segments(0, 0, 10, 1001));
    const auto face = pbo::face_at(g, Point{5, 5});
    ASSERT_TRUE(std::holds_alternative<pab::AreaFace>(face));
    EXPECT_EQ(std::get<pab::AreaFace>(face).outline.size(), 4u);
    // The point lies on the right side, so it is inside neither the square nor anything beyond it.
    // It is refused with the same code as a point well outside.
    EXPECT_EQ(std::get<std::string>(pbo::face_at(g, Point{10, 5})), "point_in_no_single_region");
    EXPECT_EQ(std::get<std::string>(pbo::face_at(g, std::nullopt)), "point_not_read");
    EXPECT_EQ(std::get<std::string>(pbo::face_at(g, Point{20, 5})), "point_in_no_single_region");

    // A square inside a square: the inner one is a hole of the outer face.
    auto nested = square_segments(0, 0, 10, 1001);
    // The inner square spans 4 to 6 in both directions and touches no outer side, so it forms a
    // separate ring.
    for (const auto& s : square_segments(4, 4, 2, 1010)) nested.push_back(s);
    const auto n = arranged(nested);
    const auto outer = pbo::face_at(n, Point{1, 1});
    ASSERT_TRUE(std::holds_alternative<pab::AreaFace>(outer));
    EXPECT_EQ(std::get<pab::AreaFace>(outer).holes.size(), 1u);
    // The lines around the hole bound the face too: four of the outline plus four of the hole.
    EXPECT_EQ(std::get<pab::AreaFace>(outer).line_ids.size(), 8u);
    // The point (5, 5) is within both outlines, but the outer face has a hole there, which leaves
    // the inner square as the only match.
    const auto inner = pbo::face_at(n, Point{5, 5});
    ASSERT_TRUE(std::holds_alternative<pab::AreaFace>(inner));
    EXPECT_TRUE(std::get<pab::AreaFace>(inner).holes.empty());

    // An off-axis line 0.005 outside the outline blocks it; 0.02 does not.
    auto blocked = g;
    blocked.off_axis_boxes = {{10.005, 0, 12, 2}};
    EXPECT_EQ(std::get<std::string>(pbo::face_at(blocked, Point{5, 5})), "boundary_lines_not_readable");
    blocked.off_axis_boxes = {{10.02, 0, 12, 2}};
    EXPECT_TRUE(std::holds_alternative<pab::AreaFace>(pbo::face_at(blocked, Point{5, 5})));
}

TEST(AreaRegionChoice, LinesAgainstThePlanTopology) {
    const pbo::Group group{pbo::Group::State::Arranged, arranged(square_segments(0, 0, 10, 1001))};
    // A default Group is expected to count as unreadable; the last choose_region() call that uses
    // it relies on that.
    const pbo::Group unreadable{};
    const pbo::Group differing{pbo::Group::State::CopiesDiffer, std::nullopt};
    pbo::AreaRegion region;
    region.outline = {{10, 10}, {0, 10}, {0, 0}, {10, 0}};  // the same square from another corner
    // One slot per side, all empty, which says that every side is straight.
    region.outline_arcs.resize(4);
    region.line_ids = {1001, 1002, 1003, 1004};
    // std::get throws if the choice holds a face, so a region returned where a refusal code is
    // expected fails the test.
    auto code = [](const pbo::RegionChoice& c) { return std::get<std::string>(c.face); };

    // With no topology entry the lines decide alone.
    EXPECT_FALSE(pbo::choose_region(group, Point{5, 5}, std::nullopt).plan_topology);
    const auto agreed = pbo::choose_region(group, Point{5, 5}, region);
    EXPECT_TRUE(agreed.plan_topology);
    // Exact, ordered equality: when both sources agree, the outline comes from the topology and
    // keeps its start at (10, 10).
    EXPECT_EQ(std::get<pab::AreaFace>(agreed.face).outline, region.outline);
    auto shifted = region;
    // A shift of 0.0002 is already too much for the two outlines to count as the same.
    for (auto& p : shifted.outline) p.x += 0.0002;
    EXPECT_EQ(code(pbo::choose_region(group, Point{5, 5}, shifted)), "area_regions_disagree");
    auto with_arc = region;
    // The corners still match, but the lines have only straight sides, so a single arc is enough
    // to disagree.
    with_arc.outline_arcs[0] = Point{5, 11};
    EXPECT_EQ(code(pbo::choose_region(group, Point{5, 5}, with_arc)), "area_regions_disagree");

    // A circuit that was not found says nothing against the lines, so their face stands. A point
    // outside its circuit contradicts them, and that code wins even though the lines have a face.
    EXPECT_TRUE(std::holds_alternative<pab::AreaFace>(
        pbo::choose_region(group, Point{5, 5}, pbo::TopologyEntry{std::string("area_circuit_not_found")}).face));
    EXPECT_EQ(code(pbo::choose_region(group, Point{5, 5}, pbo::TopologyEntry{std::string("area_point_outside_circuit")})),
              "area_point_outside_circuit");
    // On a boundary line the topology decides.
    EXPECT_EQ(code(pbo::choose_region(group, Point{10, 5}, std::nullopt)), "point_in_no_single_region");
    // The lines cannot place a point on their own side, but the topology can, so its region is
    // taken.
    EXPECT_TRUE(pbo::choose_region(group, Point{10, 5}, region).plan_topology);
    EXPECT_EQ(code(pbo::choose_region(group, Point{10, 5}, pbo::TopologyEntry{std::string("area_circuit_not_found")})),
              "area_circuit_not_found");
    // Copies that differ in place: the topology's region, unchecked.
    const auto unchecked = pbo::choose_region(differing, Point{5, 5}, region);
    EXPECT_TRUE(unchecked.plan_topology && unchecked.unchecked);
    // With no region from the topology the reason given is the state of the lines, not the
    // topology's own code.
    EXPECT_EQ(code(pbo::choose_region(differing, Point{5, 5}, pbo::TopologyEntry{std::string("area_circuit_not_found")})),
              "boundary_lines_not_readable");
    // An unreadable group is refused even when the topology offers a region.
    EXPECT_EQ(code(pbo::choose_region(unreadable, Point{5, 5}, region)), "boundary_lines_not_readable");

    EXPECT_TRUE(pbo::same_outline(region.outline, std::get<pab::AreaFace>(pbo::face_at(*group.arranged, Point{5, 5})).outline));
    // An empty outline matches nothing, so a missing region cannot pass as agreement.
    EXPECT_FALSE(pbo::same_outline({}, region.outline));
}

// The search for named ids starts at offset 18, hence the zero filler. The id is not written into
// the record; the map key that the caller chooses identifies the Area.
par::AreaRecord area_naming(std::uint32_t id, std::initializer_list<std::uint64_t> named) {
    Builder b;
    b.fill(18, 0);
    for (const auto n : named) b.put(n);
    auto r = record_of(b.b);
    (void)id;
    return r;
}

TEST(AreaBodies, StoreysNamedLinesAndSharedRegions) {
    const auto lines = table(square_lines());
    // All three Areas have the same point, so any two of them in one call claim the same square.
    // Area 9, used further down, has no entry here.
    const pbo::AreaPoints points{{1, {{5, 5}, 40}}, {2, {{5, 5}, 80}}, {3, {{5, 5}, 120}}};
    // Not const: the bodies lambda captures it by reference, so the id added at the end of the
    // test reaches that last call.
    std::set<std::uint32_t> line_ids{1001, 1002, 1003, 1004};
    auto bodies = [&](std::vector<rvt::PartitionLevel> levels, pbo::AreaRecords records) {
        const pbo::AreaContext context{{}, kLevels, kSchemes, levels, true};
        return pbo::area_bodies_from(records, line_ids, context, lines, points, {}, nullptr);
    };
    const std::vector<rvt::PartitionLevel> storeys{{"L1", 0, 10, true}, {"L2", 10, 11, true}, {"L3", 20, 12, true}};
    auto one = bodies(storeys, {{1, area_naming(1, {10, 20, 1001, 1002, 1003, 1004})}});
    ASSERT_EQ(one.bodies.size(), 1u);
    EXPECT_EQ(one.bodies.at(1).base, 0);
    // The height runs from the Area's own Level at 0 to the next one above at 10.
    EXPECT_EQ(one.bodies.at(1).height, 10);

    // Each case gives a list of Levels and the refusal code it should lead to for an Area on Level
    // 10 at elevation 0.
    struct Case {
        std::vector<rvt::PartitionLevel> levels;
        std::string want;  // empty: a body
    };
    // Two Levels 0.0005 apart at 10 cannot be told apart, so neither is the next storey; 0.002
    // apart, the lower one is, in whatever order they are listed. A Level with a false flag in
    // between blocks the result and is not skipped. One at 0.0009 is too close to the Area's own
    // Level, while 0.0011 is enough for a body. With nothing above, there is no height.
    const std::vector<Case> cases = {
        {{}, "levels_not_recovered"},
        {{{"L1", 0, 10, true}, {"a", 10, 11, true}, {"b", 10.0005, 12, true}}, "next_storey_not_proven"},
        {{{"L1", 0, 10, true}, {"b", 10.002, 12, true}, {"a", 10, 11, true}}, ""},
        {{{"L1", 0, 10, true}, {"x", 5, 11, false}, {"L3", 10, 12, true}}, "next_storey_not_proven"},
        {{{"L1", 0, 10, true}, {"x", 0.0009, 11, true}, {"L3", 10, 12, true}}, "next_storey_not_proven"},
        {{{"L1", 0, 10, true}, {"x", 0.0011, 11, true}}, ""},
        {{{"L1", 0, 10, true}}, "next_storey_not_proven"},
    };
    for (const auto& c : cases) {
        const auto r = bodies(c.levels, {{1, area_naming(1, {10, 20, 1001, 1002, 1003, 1004})}});
        if (c.want.empty()) EXPECT_EQ(r.bodies.size(), 1u);
        else EXPECT_EQ(r.refusals.at(1), c.want);
    }

    // An Area refused later still shares its region with the others.
    auto refusals = bodies(storeys, {{1, area_naming(1, {10, 20})}, {2, area_naming(2, {10, 11, 20, 1001})}});
    EXPECT_EQ(refusals.refusals.at(1), "named_lines_not_in_scheme_and_level");
    EXPECT_EQ(refusals.refusals.at(2), "level_or_scheme_not_named");
    // Id 999 is not among the known boundary lines, so it is ignored and cannot fail the check on
    // named lines.
    EXPECT_TRUE(bodies(storeys, {{3, area_naming(3, {10, 20, 1001, 999})}}).bodies.contains(3));

    // The Areas name different lines, yet their points fall in the same square. Both are refused,
    // because nothing says which of them owns it.
    auto shared = bodies(storeys, {{1, area_naming(1, {10, 20, 1001})}, {2, area_naming(2, {10, 20, 1002})}});
    EXPECT_EQ(shared.refusals.at(1), "two_areas_one_region");
    EXPECT_EQ(shared.refusals.at(2), "two_areas_one_region");
    auto unread = bodies(storeys, {{9, area_naming(9, {10, 20, 1001})}});
    EXPECT_EQ(unread.refusals.at(9), "point_not_read");
    // Where the Levels were read: one part per Level in list order (kind 4),
    // and nothing when a Level has no noted block.
    auto file = partition_fixture::open_file({});
    // Creates the optional map, so that sources are recorded for this file.
    file.value_sources().emplace();
    const std::vector<rvt::PartitionLevel> below{{"B", -10, 12, true}, {"L1", 0, 10, true}, {"L2", 10, 11, true}};
    // The offsets follow neither the Level list nor the id order in size, so a trail sorted by
    // either would show up in the comparison below.
    for (const auto& [level, offset] : {std::pair{12u, 300u}, {10u, 100u}, {11u, 200u}}) {
        rvt::ValueSource block;
        block.field = "level_block";
        block.stream = "Partitions/" + std::to_string(level);
        block.held_at = offset;
        block.kind = 4;
        file.note_value_source(level, std::move(block));
    }
    auto noted = [&](std::vector<rvt::PartitionLevel> levels) {
        const pbo::AreaContext context{{}, kLevels, kSchemes, levels, true};
        // Clears what an earlier call noted for Area 1; otherwise a call that notes nothing would
        // find the old source. The returned pointer refers into this map, so it must be used
        // before the next call.
        file.value_sources()->erase(1);
        const auto r = pbo::area_bodies_from({{1, area_naming(1, {10, 20, 1001, 1002, 1003, 1004})}}, line_ids, context,
                                             lines, points, {}, &file);
        EXPECT_EQ(r.bodies.size(), 1u);
        const rvt::ValueSource* found = nullptr;
        if (const auto it = file.value_sources()->find(1); it != file.value_sources()->end())
            for (const auto& v : it->second)
                if (v.field == "area_levels") found = &v;
        return found;
    };
    const auto* source = noted(below);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->kind, 4u);
    // Every Level in the list is in the trail, including the one at -10 below the Area, and each
    // part carries the Level's id as its last value.
    EXPECT_EQ(source->trail, (std::vector<rvt::SourcePart>{{"Partitions/12", 300, 12}, {"Partitions/10", 100, 10},
                                                           {"Partitions/11", 200, 11}}));
    auto unnoted = below;
    // Level 13 has no noted block. The body is still made, as the lambda checks, but no partial
    // trail is written.
    unnoted.push_back({"L3", 20, 13, true});
    EXPECT_FALSE(noted(unnoted));

    line_ids.insert(5000);
    EXPECT_EQ(bodies(storeys, {{1, area_naming(1, {10, 20, 1001})}}).refusals.at(1), "boundary_line_not_read");
}

TEST(AreaPoints, CopiesOfWideAndNarrowReadings) {
    Builder head;
    // The record holds the class tag at offset 74, and the wide reading accepts only data objects
    // with the same tag.
    head.fill(74, 0).put<std::uint16_t>(0x1234).fill(2, 0);
    const pbo::AreaRecords records{{7, record_of(head.b)}};
    // The id is at 0, the class word at 16, and the two coordinates are at 127 and 135, so the
    // point ends at byte 143.
    auto object = [](double x, double y) {
        Builder b;
        b.put<std::uint32_t>(7).fill(12, 0).put<std::uint32_t>(0x1234);
        b.put_at(127, x).put_at(135, y);
        b.b.resize(150);
        return b.b;
    };
    // The size sets only the range claimed for each object; the bytes written are 150 each time.
    // That allows a short object to be tested while the point is still there in the stream.
    auto read = [&](std::vector<std::pair<double, double>> points, std::size_t size = 150) {
        Builder stream;
        std::vector<pbo::DataObject> objects;
        for (const auto& [x, y] : points) {
            objects.push_back({stream.size(), stream.size() + size, 7, 0x1234});
            stream.bytes(object(x, y));
        }
        pbo::PointReadings readings;
        readings.wide(stream.b, objects, records, {7});
        return std::move(readings).take();
    };
    EXPECT_EQ(read({{1, 2}, {1, 2}}).at(7).point, (Point{1, 2}));
    // Copies must agree exactly. A difference of 1e-12 is not averaged or rounded away but leaves
    // the Area without a point.
    EXPECT_TRUE(read({{1, 2}, {1 + 1e-12, 2}}).empty());
    // One unusable copy is enough to drop the point, even though the other copy is good.
    EXPECT_TRUE(read({{std::nan(""), 2}, {1, 2}}).empty());
    // At 142 bytes the object ends one byte before the second coordinate does.
    EXPECT_TRUE(read({{1, 2}}, 142).empty());

    // Narrow: the header names the Area's one Level.
    Builder level_record;
    level_record.fill(18, 0);
    auto narrow_record = record_of(level_record.b, true);
    // Of the two ids only 10 is in kLevels, so it is the one Level that a header has to name.
    narrow_record.id_lists = {{10, 20}};
    const pbo::AreaRecords narrow{{7, narrow_record}};
    // A header is the number 1, the Area id and the Level id, four bytes each, with the
    // coordinates at 43 and 51.
    auto header = [](std::uint32_t level, double x) {
        Builder b;
        b.put<std::uint32_t>(1).put<std::uint32_t>(7).put(level);
        b.put_at(43, x).put_at(51, 3.0);
        return b.b;
    };
    Builder stream;
    // The first header names Level 11 and the second has an x of 2e30; both are passed over and do
    // not count as differing copies. Each header is 59 bytes long, so the later ones start at
    // unaligned offsets.
    stream.bytes(header(11, 1)).bytes(header(10, 2e30)).bytes(header(10, 4));
    pbo::PointReadings readings;
    readings.narrow(stream.b, narrow, {7}, kLevels);
    EXPECT_EQ(std::move(readings).take().at(7).point, (Point{4, 3}));
}

// The data object's head word carries the class tag in its low half; an
// upper half of 0xFFFF (common in real files) does not hide the point.
TEST(AreaPoints, ClassWordComparedOnItsLowHalf) {
    Builder head;
    head.fill(74, 0).put<std::uint16_t>(0x1234).fill(2, 0);
    const pbo::AreaRecords records{{7, record_of(head.b)}};
    // The first three words share the low half 0x1234 and differ only above it. The last has a
    // different low half and must give no point.
    for (const std::uint32_t word : {0x00001234u, 0xFFFF1234u, 0x00011234u, 0xFFFF1235u}) {
        SCOPED_TRACE(word);
        Builder stream;
        stream.put<std::uint32_t>(7).fill(12, 0).put<std::uint32_t>(word);
        stream.put_at(127, 5.0).put_at(135, 6.0);
        stream.b.resize(150);
        // The object list carries the same word as the stream, so both agree on the class in each
        // round.
        const std::vector<pbo::DataObject> objects{{0, 150, 7, word}};
        pbo::PointReadings readings;
        readings.wide(stream.b, objects, records, {7});
        const auto points = std::move(readings).take();
        if ((word & 0xFFFF) == 0x1234) {
            ASSERT_EQ(points.size(), 1u);
            EXPECT_EQ(points.at(7).point, (Point{5, 6}));
        } else {
            EXPECT_TRUE(points.empty());
        }
    }
}

TEST(AreaElements, ReleasesAndRefusedAreas) {
    partition_fixture::FileSpec spec;
    spec.declared = {500, 600};
    // Area 500 names the scheme through the word 600 at offset 80, and the scheme has its own
    // record in the same partition.
    spec.partitions = {{"Partitions/1", concat({wide_area({.words = {{80, 600}}}), wide_area({.id = 600, .category = -2003201})})}};
    // The same file is opened anew for each release, and both give an empty list although its
    // records are well formed.
    for (const std::uint32_t release : {2014u, 2028u}) {
        auto file = partition_fixture::open_file(spec);
        EXPECT_TRUE(par::areas_from_partition_chain_records(file, release, {}, {}).empty());
    }
    auto file = partition_fixture::open_file(spec);
    // No Levels are passed in, so the Area cannot get a body. It is still returned, with the
    // reason as a field and the open Level noted in its provenance.
    const auto areas = par::areas_from_partition_chain_records(file, 2024, {}, {});
    ASSERT_EQ(areas.size(), 1u);
    const auto& a = areas[0];
    EXPECT_EQ(a.class_name, "Area");
    EXPECT_EQ(a.id, 500u);
    EXPECT_EQ(a.provenance.details, (std::vector<std::string>{"level_binding_unresolved"}));
    const auto* refusal = a.field("m_area_body_refusal");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, "levels_not_recovered");
    EXPECT_EQ(a.fields.front().first, "m_builtinCategory");
    // The category is negative but the field holds an unsigned value, so the comparison goes
    // through the 64-bit two's complement form.
    EXPECT_EQ(a.fields.front().second.value, static_cast<std::uint64_t>(std::int64_t{-2003200}));
}

}  // namespace
