// Pipe end keys and bodies, box grids, curve fields of MEP curves, roof
// slope arrows, fascia depths and rafter cuts, and beam bodies.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rvt/budget.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_curve_fields.hpp"
#include "rvt/research/partition_pipe_axes.hpp"
#include "rvt/research/partition_roof_slopes.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"
#include "rvt/tests/schema_fixture.hpp"

namespace {

using namespace scanner_fixtures;
namespace ppa = rvt::research::partition_pipe_axes;
namespace pcf = rvt::research::partition_curve_fields;
namespace prs = rvt::research::partition_roof_slopes;
namespace pba = rvt::research::partition_beam_axes;
using rvt::research::graph_value::Fv;

// A connector entry: element id, index, marker, point.
Stream& connector(Stream& s, std::size_t at, std::uint64_t element, std::uint32_t index, ppa::Point3 p) {
    // An entry takes 40 bytes: the id in 0..8, the index in 8..12, the marker in 12..16 and three
    // doubles in 16..40. Entries placed closer than that would overwrite each other's points.
    s.put<std::uint64_t>(at, element).put<std::uint32_t>(at + 8, index).put<std::uint32_t>(at + 12, 1);
    return s.f64s(at + 16, {p[0], p[1], p[2]});
}

TEST(PipeEndKeys, ConnectorsAtPipeEnds) {
    Stream s;
    connector(s, 100, 900, 0, {3.99995, 1, 1});           // within 1e-4 of the end, across a cell border
    connector(s, 200, 901, 1, {10, 1.0002, 1});            // 2e-4 away on one axis
    connector(s, 300, 902, 256, {10, 1, 1});               // index 256: no entry
    connector(s, 400, 900, 0, {3.99995, 1, 1});           // the same key again
    s.resize(500);
    auto f = file_of({{"Partitions/1", s.bytes()}});
    // Pipe 7 runs from (4, 1, 1) to (10, 1, 1); the entries above are placed against these two
    // ends.
    const ppa::PipeEnds ends{{"Partitions/1", {{7, {4, 1, 1}, {10, 1, 1}}}}};
    const auto keys = ppa::scan_pipe_end_keys(f, 2024, ends);
    ASSERT_EQ(keys->size(), 1u);
    // The entries at 100 and 400 carry the same element and index, so they give one key. Their x
    // of 3.99995 is 5e-5 short of 4, inside the tolerance but in the cell before it, so a lookup
    // in the end's own cell alone would miss them.
    EXPECT_EQ(keys->at(7)[0], (std::vector<ppa::EndKey>{{900, 0}}));
    // Both entries near (10, 1, 1) fail, one on distance and one on index. The end keeps an empty
    // list beside the matched one.
    EXPECT_TRUE(keys->at(7)[1].empty());
    // Release 2023 yields an empty map, not a null pointer, which is why the result is
    // dereferenced without a check.
    EXPECT_TRUE(ppa::scan_pipe_end_keys(f, 2023, ends)->empty());

    // However many connectors stand at one end, the end keeps at most 256 keys.
    Stream crowded;
    // The 300 elements are all different, so dropping repeated keys cannot lower the count and
    // only the cap can bring it to the limit.
    for (std::uint32_t k = 0; k < 300; ++k) connector(crowded, 40 * k, 1000 + k, 0, {4, 1, 1});
    auto g = file_of({{"Partitions/1", crowded.bytes()}});
    EXPECT_EQ(ppa::scan_pipe_end_keys(g, 2024, ends)->at(7)[0].size(), ppa::kMaxKeysPerEnd);
}

TEST(PipeBodies, CylindersInTheirBoxes) {
    // The box spans 0.5 in y and in z around a line along x, so both half spans give the radius
    // 0.25.
    const auto body = ppa::pipe_body({0, -0.25, -0.25, 10, 0.25, 0.25}, {0, 0, 0}, {10, 0, 0});
    ASSERT_TRUE(body);
    EXPECT_DOUBLE_EQ(body->radius, 0.25);
    // A line whose ends coincide has no direction, so no cylinder comes back.
    EXPECT_FALSE(ppa::pipe_body({0, -0.25, -0.25, 10, 0.25, 0.25}, {1, 1, 1}, {1, 1, 1}));
    // The box is 0.003 longer than the line, which is already too much.
    EXPECT_FALSE(ppa::pipe_body({0, -0.25, -0.25, 10.003, 0.25, 0.25}, {0, 0, 0}, {10, 0, 0}));
    EXPECT_FALSE(ppa::pipe_body({0, -0.25, -0.253, 10, 0.25, 0.253}, {0, 0, 0}, {10, 0, 0}));  // radii 0.25 and 0.253

    ppa::BoxGrid grid;
    grid.cells[{2, 0, 0}] = {4};
    grid.cells[{-1, 0, 0}] = {5};
    EXPECT_EQ(grid.near({2.0, 0.5, 0.5}), (std::vector<std::size_t>{4}));
    // x = -0.5 belongs to cell -1, so coordinates must be rounded down. Truncation towards zero
    // would look in cell 0 and find nothing.
    EXPECT_EQ(grid.near({-0.5, 0.5, 0.5}), (std::vector<std::size_t>{5}));
    EXPECT_TRUE(grid.near({7, 7, 7}).empty());
}

TEST(CurveFields, SizesByConnectorOwner) {
    constexpr std::uint16_t tag = 600;
    // Writes one anchor at a: the tag, four 0xFF bytes, the next tag, width at +8, height at +16
    // and type id at +64. Connector entries follow from +100, 40 bytes apart, and their points are
    // what ties the anchor to a pipe box.
    auto anchor = [&](Stream& s, std::size_t a, double width, double height, std::uint64_t type, std::vector<ppa::Point3> points) {
        s.put<std::uint16_t>(a, tag).put<std::uint32_t>(a + 2, 0xFFFFFFFF).put<std::uint16_t>(a + 6, tag + 1);
        s.put<double>(a + 8, width).put<double>(a + 16, height).put<std::uint64_t>(a + 64, type);
        for (std::size_t k = 0; k < points.size(); ++k) connector(s, a + 100 + 40 * k, 0, static_cast<std::uint32_t>(k), points[k]);
    };
    Stream s;
    anchor(s, 0, 0.5, 0.25, 77, {{0, 0, 1}, {10, 0, 1}});     // both ends in pipe 1
    anchor(s, 500, 0.5, 0.25, 77, {{0, 0, 1}, {20, 20, 1}});  // ends in two boxes: no owner
    anchor(s, 1000, 0.5, 0.25, 78, {{20, 20, 1}});           // pipe 2
    anchor(s, 1500, 0.6, 0.25, 78, {{20, 20, 1}});           // pipe 2 again, another width
    anchor(s, 4000, 1000, 0.25, 79, {{40, 40, 1}});          // a width of 1000
    s.resize(4600);
    // The scanner is not given the tag 600 directly: the schema stream of the fixture pairs it
    // with the class name, so both streams are needed.
    auto f = file_of({{"Partitions/1", s.bytes()},
                      {"Formats/Latest", rvt_test::grammar_with_tags({{tag, "RbsCurveConnectorManager"}})}});
    const pcf::Candidates candidates{{"Partitions/1",
                                      {{1, {-0.5, -0.5, 0.5, 10.5, 0.5, 1.5}}, {2, {19, 19, 0, 21, 21, 2}}, {3, {39, 39, 0, 41, 41, 2}}}}};
    const auto fields = pcf::scan_curve_fields(f, candidates);
    // Only pipe 1 survives. The anchor at 500 has no owner, so it disturbs neither pipe; pipe 2
    // gets widths 0.5 and 0.6, and the conflict drops it instead of letting one win; pipe 3 has
    // only the refused width of 1000.
    EXPECT_EQ(fields, (std::map<std::uint32_t, pcf::CurveFields>{{1, {0.5, 0.25, 77}}}));
    EXPECT_TRUE(pcf::scan_curve_fields(f, {}).empty());

    // Opened before the three grids below, so the count read at the end covers them all.
    auto notes = rvt::budget::Notes::open();
    // 5000 by 5000 cells in plan is 25 million, above the 4194304 allowed. Such a box does not
    // fail the grid; it goes to the list kept beside the cells.
    EXPECT_FALSE(pcf::candidate_grid({{1, {0, 0, 0, 5000, 5000, 1}}}).value().outside.empty());  // too many cells: kept outside
    // A box beyond the cell range fills the cells at its edge.
    const auto edge = pcf::candidate_grid({{1, {9.3e18, -9.4e18, 0, 9.4e18, -9.3e18, 0.5}}});
    ASSERT_TRUE(edge);
    EXPECT_TRUE(edge->outside.empty());
    EXPECT_EQ(edge->cells.size(), 2u);  // z from -1 to 0 once widened
    // The query point is also beyond the 64-bit integer range (about 9.22e18), so it has to be
    // clamped to the same edge cells as the box. The answer 0 is the box's position in the input
    // list, not its id, which is 1.
    EXPECT_EQ(edge->near({9.35e18, -9.35e18, 0.2}), std::vector<std::size_t>{0});
    // 3375 cells a box: the 1243rd box passes the 4194304 cells of a stream.
    std::vector<std::pair<std::uint32_t, pcf::Box>> dense;
    // From 0.5 to 14.5 a box touches cells 0 to 14, so 15 * 15 * 15 = 3375. 1242 boxes make
    // 4191750 cells, and one more makes 4195125, over the limit.
    for (std::uint32_t i = 0; i < 1300; ++i) dense.push_back({i, {0.5, 0.5, 0.5, 14.5, 14.5, 14.5}});
    // Here no single box is too large, but the total is, and the whole grid is refused.
    EXPECT_FALSE(pcf::candidate_grid(dense));
    EXPECT_EQ(std::move(notes).close().at("pipe_box_grid"), 1u);
}

// An arrow record ending at the marker M.
Stream& arrow(Stream& s, std::size_t m, double tail, double head, double angle, std::uint32_t by_slope, double zero = 0) {
    // The five doubles fill the 40 bytes before the marker, with the angle right in front of it.
    // The marker is 16 bytes of 0xFF, and the flag follows.
    s.f64s(m - 40, {tail, head, zero, 0, angle}).fill(m, 16, std::byte{0xFF});
    return s.put<std::uint32_t>(m + 16, by_slope);
}

TEST(RoofSlopes, ArrowsAndFascias) {
    auto window = [](auto&& fill) {
        Stream s;
        s.header(0, 2025, 9);
        fill(s);
        // Padding to 400 bytes leaves room behind the record, so the end of the data is not what
        // decides these cases.
        return s.resize(std::max<std::size_t>(s.size(), 400));
    };
    auto read = [](const Stream& s) { return prs::arrow_in(s.bytes(), 0, s.size()); };
    EXPECT_EQ(read(window([](Stream& s) { arrow(s, 100, 1, 2, 0.3, 0); })), (prs::ArrowHeights{1, 2, 0.3, false}));
    // Equal heights are refused while the flag is 0 and accepted when it is 1, as the next line
    // shows.
    EXPECT_FALSE(read(window([](Stream& s) { arrow(s, 100, 1, 1, 0.3, 0); })));
    EXPECT_TRUE(read(window([](Stream& s) { arrow(s, 100, 1, 1, 0.3, 1); })));
    // A rejected arrow moves the search on to the next marker.
    EXPECT_EQ(read(window([](Stream& s) {
                  arrow(s, 100, 1, 1, 0.3, 0);
                  arrow(s, 200, 3, 4, 0.3, 0);
              }))->tail_height,
              3.0);
    // The angle must lie strictly between 0 and a right angle; both limits are refused.
    for (double angle : {std::numbers::pi / 2, 0.0, -0.1}) EXPECT_FALSE(read(window([&](Stream& s) { arrow(s, 100, 1, 2, angle, 0); })));
    EXPECT_FALSE(read(window([](Stream& s) { arrow(s, 100, 1, 2, 0.3, 0, 1e-3); })));
    // Negative zero equals zero as a number though its sign bit is set, so the field has to be
    // compared as a double and not byte by byte.
    EXPECT_TRUE(read(window([](Stream& s) { arrow(s, 100, 1, 2, 0.3, 0, -0.0); })));
    EXPECT_FALSE(read(window([](Stream& s) { arrow(s, 48, 1, 2, 0.3, 0); })));  // 30 bytes after the window start

    auto fascia = [](double depth) {
        Stream s;
        // The depth is the double directly before the 64-bit parameter id: 100..108, then
        // 108..116.
        s.header(0, 2025, 9).put<double>(100, depth).put<std::int64_t>(108, -1001711);
        return s.resize(300);
    };
    EXPECT_EQ(prs::fascia_depth_in(fascia(0.75).bytes(), 0, 300), 0.75);
    EXPECT_FALSE(prs::fascia_depth_in(fascia(100).bytes(), 0, 300));

    auto copy = [](double head) {
        Stream s;
        s.header(0, 2024, 9);
        arrow(s, 100, 1, head, 0.3, 0);
        return s.resize(300).bytes();
    };
    auto f = file_of({{"Partitions/5", copy(2)}, {"Partitions/2", copy(2)}, {"Partitions/3", copy(3)}}, true);
    // Two copies agree on a head of 2 and one says 3. The majority does not win; the element is
    // left out.
    EXPECT_TRUE(prs::scan_arrow_heights(f, 2024, {9})->empty());  // one copy differs
    auto g = file_of({{"Partitions/5", copy(2)}, {"Partitions/2", copy(2)}}, true);
    EXPECT_EQ(prs::scan_arrow_heights(g, 2024, {9})->size(), 1u);
    const auto* v = source_of(g, 9, "arrow_heights");
    ASSERT_TRUE(v);
    // Partitions/5 is listed first in the file, yet the source names the lowest partition, and the
    // partition list comes out in ascending order.
    EXPECT_EQ(v->stream, "Partitions/2");
    EXPECT_EQ(v->partitions, (std::vector<std::uint32_t>{2, 5}));
    EXPECT_EQ(v->held_at, 0u);
    for (std::uint32_t release : {2023u, 2026u, 2027u}) EXPECT_TRUE(prs::scan_arrow_heights(g, release, {9})->empty());
    // The stream holds an arrow record only, so the other two scans find nothing for the same
    // element.
    EXPECT_TRUE(prs::scan_fascia_depths(g, 2024, {9})->empty());
    EXPECT_TRUE(prs::scan_rafter_cuts(g, 2024, {9}).empty());
}

TEST(RoofSlopes, RafterCutEntries) {
    // The class name of the record varies with cls while the object inside the graph stays a
    // ProfileRoof, so a test can change the one without the other.
    auto record = [](std::uint64_t id, std::string cls, std::vector<Fv> entries) {
        rvt::research::native_document::Record r;
        r.element_id = id;
        r.class_name = std::move(cls);
        rvt::research::native_parameters::ObjectGraph g;
        g.objects.push_back({"ProfileRoof", Fv::object({{"m_paramSet", Fv::list(std::move(entries))}})});
        r.graph = std::move(g);
        return r;
    };
    auto entry = [](std::int64_t param, std::optional<Fv> value) {
        std::vector<std::pair<std::string_view, Fv>> members{{"m_paramId", Fv::object({{"m_id", Fv::object({{"m_id64", Fv::i64(param)}})}})}};
        // With no value the member is absent altogether, which differs from a member holding zero.
        if (value) members.emplace_back("m_value", *value);
        return Fv::object(std::move(members));
    };
    // An entry for another parameter comes first and is passed over, so the position in the list
    // does not matter.
    EXPECT_EQ(prs::rafter_cut_of(record(9, "ProfileRoof", {entry(-5, Fv::i64(1)), entry(-1001710, Fv::i64(33619))})), prs::RafterCut::TwoCutPlumb);
    // The value may be stored as a signed or an unsigned integer.
    EXPECT_EQ(prs::rafter_cut_of(record(9, "ProfileRoof", {entry(-1001710, Fv::u64(33618))})), prs::RafterCut::TwoCutSquare);
    EXPECT_FALSE(prs::rafter_cut_of(record(9, "ProfileRoof", {entry(-1001710, Fv::i64(33616))})));
    // The first entry for the parameter lacks a value, and the second one does not make up for it.
    EXPECT_FALSE(prs::rafter_cut_of(record(9, "ProfileRoof", {entry(-1001710, std::nullopt), entry(-1001710, Fv::i64(33615))})));
    EXPECT_FALSE(prs::rafter_cut_of(record(9, "Roof", {entry(-1001710, Fv::i64(33615))})));
    // 1 << 32 is the first id that does not fit in 32 bits; cutting it down would turn it into
    // element 0.
    EXPECT_FALSE(prs::rafter_cut_of(record(std::uint64_t{1} << 32, "ProfileRoof", {entry(-1001710, Fv::i64(33615))})));
}

TEST(BeamBodies, RefusalsCarryTheirMeasures) {
    const pba::Box box{0, -0.25, 0, 10, 0.25, 1.5};
    const auto fit = pba::beam_check(box, {0, 0, 1}, {10, 0, 1});
    ASSERT_TRUE(std::holds_alternative<pba::BeamFit>(fit));
    // The centre is that of the box. The line runs at z = 1, but the box spans z from 0 to 1.5,
    // hence 0.75.
    EXPECT_EQ(std::get<pba::BeamFit>(fit).centre, (pba::Point3{5, 0, 0.75}));
    // The end lies 2e-6 past the face at y = 0.25, and the measure reports that overshoot. The
    // 5e-7 case below passes, so the tolerance is between the two.
    const auto outside = std::get<pba::BeamRefusal>(pba::beam_check(box, {0, 0, 1}, {10, 0.25 + 2e-6, 1}));
    EXPECT_EQ(outside.kind, pba::BeamRefusal::EndOutsideBox);
    EXPECT_NEAR(outside.measure, 2e-6, 1e-12);
    EXPECT_TRUE(std::holds_alternative<pba::BeamFit>(pba::beam_check(box, {0, 0, 1}, {10, 0.25 + 5e-7, 1})));
    const pba::Box longer{-0.5, -0.25, 0, 10.5, 0.25, 1.5};
    const auto mismatch = std::get<pba::BeamRefusal>(pba::beam_check(longer, {0, 0, 1}, {10, 0, 1}));
    EXPECT_EQ(mismatch.kind, pba::BeamRefusal::ExtentMismatch);
    EXPECT_NEAR(mismatch.measure, 1, 1e-12);
    // The same box and line that the check refuses do give a body here, because its length is
    // taken from the box and not from the line.
    const auto in_box = pba::beam_body_in_box(longer, {0, 0, 1}, {10, 0, 1});
    ASSERT_TRUE(in_box);
    EXPECT_NEAR(in_box->length, 11, 1e-12);
    EXPECT_NEAR(in_box->width, 0.5, 1e-12);
    EXPECT_NEAR(in_box->depth, 1.5, 1e-12);
    // The line rises 10 and moves sideways by only 0.05, too little to count as a beam direction.
    EXPECT_EQ(std::get<pba::BeamRefusal>(pba::beam_check({-1, -1, 0, 1, 1, 10}, {0, 0, 0}, {0, 0.05, 10})).kind,
              pba::BeamRefusal::NearVertical);
    // At 30 degrees from the x axis the box is not filled along the line.
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    // The box reaches 1 past the line's ends in plan, about 10.66 by 7.
    const pba::Box turned{-1, -1, 0, 10 * c + 1, 10 * s + 1, 1.5};
    EXPECT_FALSE(pba::beam_body_in_box(turned, {0, 0, 1}, {10 * c, 10 * s, 1}));
}

}  // namespace
