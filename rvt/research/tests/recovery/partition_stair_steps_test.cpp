/*
 * Checks the steps that add stair data to decoded elements: wholes of parts, riser and tread
 * dimensions, railing heights and lengths, run and landing bodies, and native names. Input comes
 * either from a FakeWalk, which serves hand-built native records, or from partition bytes
 * assembled here, and the release number passed in decides what a step does with them. Each step
 * appends fields to the elements it is given, so later steps and the mapping readers see what
 * earlier ones left. Several tests read bodies back through rvt::ifc::mapping, which ties the
 * writing of the fields to their reading. A walk count of 0 shows that a release was turned away
 * before any native record was read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rvt/ifc/mapping/stair_bodies.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/stair_bodies.hpp"
#include "rvt/research/partition_schema_mvp/stairs.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"
#include "rvt/research/tests/stair_record_fixture.hpp"

namespace {

using namespace native_graph_fixture;
using rvt::DecodedElement;
using rvt::InstanceField;
namespace mvp = rvt::research::partition_schema_mvp;
namespace stairs = mvp::stairs;
namespace bodies = mvp::stair_bodies;
using K = InstanceField::Kind;

// References are nested two levels deep, m_id and then m_id64, and the records in these tests use
// this shape wherever they point to another element.
Fv ref(std::uint64_t v) { return Fv::object({{"m_id", Fv::object({{"m_id64", Fv::u64(v)}})}}); }

// The id is optional so that an element without one can be put through the steps too.
DecodedElement element(std::string cls, std::optional<std::uint32_t> id, mvp::Fields fields = {}) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    e.fields = std::move(fields);
    return e;
}
mvp::Fields whole(std::uint32_t stair) { return {{"m_aggregate_whole", mvp::element_ref(stair)}}; }

std::vector<std::string> names_of(const DecodedElement& e) {
    std::vector<std::string> out;
    for (const auto& [n, v] : e.fields) out.push_back(n);
    return out;
}
// A field that is absent or of another kind gives nullopt, so a check for a number also checks
// that it was stored as an integer.
std::optional<std::int64_t> integer(const DecodedElement& e, std::string_view name) {
    if (const auto* f = mvp::first_of(e.fields, name, K::Integer)) return static_cast<std::int64_t>(f->value);
    return std::nullopt;
}

TEST(StairSteps, PartsFindTheirOneWhole) {
    std::vector<DecodedElement> list{
        element("Stair", 10),
        element("CurtainWall", 20),
        element("StairsRun", 1),        // refers to its stair twice
        element("StairsLanding", 2),    // two stairs
        element("StairsStringer", 3),   // a curtain wall only
        element("StairsRun", 11),       // itself and its stair
        element("Railing", 4),          // never a part
        element("StairsRun", std::nullopt),
        element("Stair", 12),
    };
    // The key is an optional id, so the run without an id has its own entry and can be looked up
    // like the rest.
    const std::map<std::optional<std::uint32_t>, std::vector<std::uint64_t>> refs{
        {1, {10, 99, 10}}, {2, {10, 12}}, {3, {20, 5}}, {11, {11, 12}}, {4, {10}}, {std::nullopt, {10}}, {12, {10}}};
    stairs::attach_aggregate_wholes(list, [&](const DecodedElement& e) -> std::optional<std::vector<std::uint64_t>> {
        const auto it = refs.find(e.id);
        if (it == refs.end()) return std::nullopt;
        return it->second;
    });
    // The argument is the position in the list, not the element id: whole_of(5) asks about run 11.
    auto whole_of = [&](std::size_t k) { return mvp::first_ref_id(list[k].fields, "m_aggregate_whole"); };
    EXPECT_EQ(whole_of(2), 10u);
    // Naming stair 10 twice makes one whole and one field, and the unknown id 99 does no harm.
    EXPECT_EQ(list[2].fields.size(), 1u);
    EXPECT_FALSE(whole_of(3));
    // A curtain wall serves as a whole as well, not just a stair.
    EXPECT_EQ(whole_of(4), 20u);
    // The run's own id among its references does not count as a second candidate, so stair 12 is
    // still the one whole.
    EXPECT_EQ(whole_of(5), 12u);
    EXPECT_FALSE(whole_of(6));
    // The references alone settle the whole; the run does not need an id of its own.
    EXPECT_EQ(whole_of(7), 10u);
    // Stair 12 refers to stair 10, but a stair is not a part and gets no whole.
    EXPECT_FALSE(whole_of(8));

    std::vector<DecodedElement> without{element("StairsRun", 1)};
    // The run's one reference is to itself, and with no possible whole in the list nothing is
    // written.
    stairs::attach_aggregate_wholes(without, [](const DecodedElement&) { return std::optional(std::vector<std::uint64_t>{1}); });
    EXPECT_TRUE(without[0].fields.empty());
}

// The riser indexes go from 0 to the riser count and the elevations from 0 to the rise, so the
// riser height is rise / risers. The run begins with a riser in each case; the last argument alone
// changes the number of treads.
Members run_counts(std::uint64_t stair, std::int64_t risers, double rise, bool end) {
    return {{"m_stairsId", ref(stair)},   {"m_baseRiserIndex", i(0)},      {"m_topRiserIndex", i(risers)},
            {"m_bottomElevation", num(0)}, {"m_topElevation", num(rise)},   {"m_beginWithRiser", Fv::boolean(true)},
            {"m_endWithRiser", Fv::boolean(end)}};
}

TEST(StairSteps, NativeDimensionsOfStairsAndRuns) {
    FakeWalk fake;
    // Runs 1 and 2 belong to stair 9 and differ just in how they end. Run 3 points to stair 8,
    // which has no record.
    fake.records = {
        record(1, "StairsRun", {object("StairsRun", run_counts(9, 16, 10.5, true))}),
        record(2, "StairsRun", {object("StairsRun", run_counts(9, 16, 10.5, false))}),
        record(3, "StairsRun", {object("StairsRun", run_counts(8, 4, 2, true))}),
        record(9, "StairsElement", {object("StairsElement", {{"m_actualNumberOfRisers", i(32)}, {"m_actualRiserHeight", num(0.65625)},
                                                             {"m_actualTreadDepth", num(0.9)}})}),
    };
    std::vector<DecodedElement> list{element("Stair", 9), element("StairsRun", 1), element("StairsRun", 2), element("StairsRun", 3),
                                     element("StairsLanding", 5)};
    auto file = small_file(2025);
    // One release below and one above the range the step handles; both must return before the walk
    // starts.
    for (const std::uint32_t release : {2023u, 2028u}) stairs::attach_stair_dimensions(file, release, list, fake.walk());
    EXPECT_EQ(fake.walks, 0);
    stairs::attach_stair_dimensions(file, 2025, list, fake.walk());
    const std::vector<std::string> full{"m_stair_riser_count", "m_stair_riser_height", "m_stair_tread_depth", "m_stair_tread_count"};
    // A stair gets the first three fields; the tread count is for runs.
    EXPECT_EQ(names_of(list[0]), (std::vector<std::string>(full.begin(), full.end() - 1)));
    EXPECT_EQ(integer(list[0], "m_stair_riser_count"), 32);
    EXPECT_EQ(names_of(list[1]), full);
    EXPECT_EQ(integer(list[1], "m_stair_riser_count"), 16);
    // 10.5 / 16 = 0.65625. Run 3 gets a riser height without a stair record, so the value comes
    // from the run's own elevations and indexes.
    EXPECT_EQ(mvp::first_float(list[1].fields, "m_stair_riser_height"), 0.65625);
    // The run's record holds no tread depth; 0.9 is taken from the record of stair 9.
    EXPECT_EQ(mvp::first_float(list[1].fields, "m_stair_tread_depth"), 0.9);
    // With a riser at both ends there is one tread fewer than risers, 16 - 1 = 15. Run 2 ends with
    // a tread and so has 16.
    EXPECT_EQ(integer(list[1], "m_stair_tread_count"), 15);
    EXPECT_EQ(integer(list[2], "m_stair_tread_count"), 16);
    // The stair of run 3 has no counts: no tread depth.
    EXPECT_EQ(names_of(list[3]), (std::vector<std::string>{"m_stair_riser_count", "m_stair_riser_height", "m_stair_tread_count"}));
    EXPECT_TRUE(list[4].fields.empty());
}

// A 2024 stair record: the header with the id, then the stair marker with
// riser height, tread depth and riser count.
partition_fixture::Bytes stair_record(std::uint64_t id, double height, double depth, std::uint32_t count) {
    partition_fixture::Builder b;
    // Three leading bytes keep the header from starting at offset 0, so the reader has to search
    // for it.
    b.fill(3, 0);
    for (const std::uint8_t x : {0xFF, 0xFF, 0xFF, 0xFF, 0xD3, 0x02, 0x01, 0x00, 0x00, 0x00}) b.put(x);
    b.put(id).fill(40, 0x11);
    // The marker is 16 bytes long, so the riser height at m + 16 follows it directly. Tread depth
    // is at m + 24 and the riser count at m + 88; moving one of them breaks the layout the reader
    // expects.
    const std::size_t m = b.size();
    for (const std::uint8_t x : {0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0x03, 0, 0, 0, 0}) b.put(x);
    b.put_at(m + 16, height).put_at(m + 24, depth).put_at(m + 88, count);
    b.fill(8, 0);
    return b.b;
}
partition_fixture::Bytes run_record(std::uint64_t id, std::uint32_t count) {
    partition_fixture::Builder b;
    for (const std::uint8_t x : {0xFF, 0xFF, 0xFF, 0xFF, 0xD3, 0x02, 0x01, 0x00, 0x00, 0x00}) b.put(x);
    b.put(id).fill(100, 0x22);
    // The 15 marker bytes are followed at once by the riser count as a 32-bit value, without
    // padding in between.
    for (const std::uint8_t x : {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2, 0, 0, 0}) b.put(x);
    b.put(count).fill(4, 0);
    return b.b;
}
partition_fixture::Bytes concat(std::initializer_list<partition_fixture::Bytes> parts) {
    partition_fixture::Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(StairSteps, PartitionDimensionsOf2024Stairs) {
    partition_fixture::FileSpec spec;
    spec.year = 2024;
    // Stair 12 has a riser height out of range. Stairs 13 and 14 sit on both sides of the highest
    // riser count that is accepted.
    spec.partitions = {
        {"Partitions/1", concat({stair_record(10, 0.5, 0.9, 16), stair_record(11, 0.5, 0.9, 16), stair_record(12, 2.0, 0.9, 16),
                                 stair_record(13, 0.5, 0.9, 400), stair_record(14, 0.5, 0.9, 401), run_record(1, 8),
                                 run_record(3, 9)})},
        // A second copy: stair 10 agrees, stair 11 gives another tread depth.
        {"Partitions/2", concat({stair_record(10, 0.5, 0.9, 16), stair_record(11, 0.5, 0.95, 16)})},
    };
    auto file = partition_fixture::open_file(spec);
    // Run 2 has a whole but no record, run 3 has a record but a whole whose copies disagree, and
    // run 4 has neither.
    std::vector<DecodedElement> list{
        element("Stair", 10), element("Stair", 11), element("Stair", 12), element("Stair", 13), element("Stair", 14),
        element("StairsRun", 1, whole(10)), element("StairsRun", 2, whole(10)), element("StairsRun", 3, whole(11)),
        element("StairsRun", 4),
    };
    stairs::attach_stair_dimensions(file, 2024, list);
    EXPECT_EQ(names_of(list[0]), (std::vector<std::string>{"m_stair_riser_count", "m_stair_riser_height", "m_stair_tread_depth"}));
    EXPECT_EQ(integer(list[0], "m_stair_riser_count"), 16);
    EXPECT_EQ(mvp::first_float(list[0].fields, "m_stair_tread_depth"), 0.9);
    EXPECT_EQ(list[1].fields.size(), 0u);  // copies disagree
    EXPECT_EQ(list[2].fields.size(), 0u);  // riser height 2.0 is refused
    // A count of 400 is still taken, and 401 costs stair 14 all its dimensions, not just the
    // count.
    EXPECT_EQ(integer(list[3], "m_stair_riser_count"), 400);
    EXPECT_EQ(list[4].fields.size(), 0u);
    // The count of 8 is the run's own; its stair has 16.
    EXPECT_EQ(integer(list[5], "m_stair_riser_count"), 8);
    // Riser height and tread depth are handed down from stair 10. The riser count is not, since a
    // stair's count need not be that of one run.
    EXPECT_EQ(names_of(list[6]), (std::vector<std::string>{"m_aggregate_whole", "m_stair_riser_height", "m_stair_tread_depth"}));
    // Run 3 has a count of 9 in its record, but even that is not written.
    EXPECT_EQ(list[7].fields.size(), 1u);  // its stair has no dimensions
    EXPECT_EQ(list[8].fields.size(), 0u);
}

TEST(StairSteps, RailingHeightsLengthsAndWholes) {
    FakeWalk fake;
    auto base = [](Members m) { return std::vector<GraphObject>{object("BaseRailing", std::move(m))}; };
    // Railing 1 stands on a stair and has a sketch, 2 stands on a stair component, and 3 and 4
    // stand on ramp 40, where 4 also has an associated level.
    fake.records = {
        record(1, "Railing", base({{"m_stairsId", ref(50)}, {"m_sketchId", ref(60)}})),
        record(2, "Railing", base({{"m_stairsId", ref(50)}, {"m_stairsComponentId", ref(70)}})),
        record(3, "Railing", base({{"m_stairsId", ref(40)}})),
        record(4, "Railing", base({{"m_stairsId", ref(40)}, {"m_assocLevelId", ref(5)}})),
        record(50, "StairsElement", {object("StairsElement", {{"m_actualRiserHeight", num(0.5)}, {"m_actualTreadDepth", num(1.0)}})}),
        record(70, "StairsRun", {object("StairsRun", run_counts(50, 10, 5, true)),
                                 object("StairsTreadInfo", {{"m_runDirProj", nums({1, 0, 0})}, {"m_runType", i(0)}})}),
        record(60, "Sketch", {object("GLine", {{"m_endParams", nums({0, 12})}, {"m_dirVec", nums({1, 0, 0})}})}),
        record(90, "RailingType", {object("StairsRailingAttr", {{"m_topRailHeight", num(3.5)}})}),
    };
    auto railing = [](std::uint32_t id) { return element("Railing", id, {{"m_type_id", mvp::element_ref(90)}}); };
    // The steps append to the list they get, so each release starts from a fresh one.
    auto make = [&] {
        return std::vector<DecodedElement>{railing(1), railing(2), railing(3), railing(4), element("Stair", 50),
                                           element("StairsRun", 70, whole(50)), element("Ramp", 40)};
    };
    // The same 2024 file serves every release below; the release argument is what the steps go by.
    auto file = small_file(2024);
    for (const std::uint32_t release : {2023u, 2028u}) {
        auto list = make();
        stairs::attach_railing_heights(file, release, list, fake.walk());
        stairs::attach_railing_lengths(file, release, list, fake.walk());
        EXPECT_EQ(list[0].fields.size(), 1u);
    }
    EXPECT_EQ(fake.walks, 0);
    for (const std::uint32_t release : {2024u, 2025u}) {
        auto list = make();
        // Heights run before lengths, which puts m_railing_height ahead of the length and the
        // whole in the field order checked below.
        stairs::attach_railing_heights(file, release, list, fake.walk());
        stairs::attach_railing_lengths(file, release, list, fake.walk());
        EXPECT_EQ(names_of(list[0]), (std::vector<std::string>{"m_type_id", "m_railing_height", "m_railing_length", "m_aggregate_whole"}));
        // The height comes from the railing's type, record 90, which the railing names in
        // m_type_id.
        EXPECT_EQ(mvp::first_float(list[0].fields, "m_railing_height"), 3.5);
        // The sketch line is 12 long in plan. Ten risers with a riser at both ends make 9 treads,
        // each 1 deep and 0.5 high, so 9 * sqrt(1.25) = 10.0623 is sloped and the other 3 are
        // level, together 13.0623.
        EXPECT_NEAR(*mvp::first_float(list[0].fields, "m_railing_length"), 13.0623, 1e-4);
        EXPECT_EQ(mvp::first_ref_id(list[0].fields, "m_aggregate_whole"), 50u);
        // On a stair component: no whole.
        EXPECT_EQ(names_of(list[1]), (std::vector<std::string>{"m_type_id", "m_railing_height"}));
        // A ramp is a whole only in 2024 files and only without an associated level.
        EXPECT_EQ(mvp::first_ref_id(list[2].fields, "m_aggregate_whole"), release == 2024 ? std::optional(40u) : std::nullopt);
        // Railing 4 differs from railing 3 by its associated level alone, and that is enough to
        // lose the ramp as a whole.
        EXPECT_FALSE(mvp::first_ref_id(list[3].fields, "m_aggregate_whole"));
    }
}

TEST(StairSteps, StairsTakeTheNosingLengthTheirRunsShare) {
    const double a = 0.0833;
    // The next double above a. Lengths must match exactly, so even this smallest difference counts
    // as disagreement.
    const double b = std::nextafter(a, 1.0);
    auto run = [](std::uint32_t stair, std::optional<double> nosing, std::optional<std::uint32_t> id = 1) {
        auto e = element("StairsRun", id, whole(stair));
        if (nosing) mvp::push(e.fields, "m_stair_nosing_length", mvp::float8(*nosing));
        return e;
    };
    // Stair 1 has three equal runs, one of them without an id. Stair 2 has two runs one step
    // apart, stair 3 has a run without a nosing length, and stair 4 has no run at all.
    std::vector<DecodedElement> list{element("Stair", 1), element("Stair", 2), element("Stair", 3), element("Stair", 4),
                                     run(1, a),           run(1, a, std::nullopt), run(1, a),     run(2, a),
                                     run(2, b),           run(3, a),           run(3, std::nullopt)};
    bodies::attach_stair_nosing_lengths(list);
    EXPECT_EQ(mvp::first_float(list[0].fields, "m_stair_nosing_length"), a);
    // Disagreement, a run with no value and a stair with no runs all end the same way: the stair
    // gets no field.
    for (std::size_t k = 1; k < 4; ++k) EXPECT_TRUE(list[k].fields.empty()) << k;
}

// Runs climbing along x with two treads (see the native reader tests).
std::vector<GraphObject> straight_run(std::int64_t run_type = 0, double dx = 1, double dy = 0) {
    // By default the treads lie at x = 0 and 1 with heights 1.5 and 2, on the middle line y = 1.5
    // of a run 3 wide. The riser direction is the run direction turned left by a quarter, (-dy,
    // dx).
    std::vector<GraphObject> out{object("StairsRun", {{"m_beginWithRiser", Fv::boolean(true)}, {"m_actualRunWidth", num(3)},
                                                      {"m_bottomElevation", num(1)}, {"m_baseRiserIndex", i(1)},
                                                      {"m_endWithRiser", Fv::boolean(true)}})};
    for (int k = 0; k < 2; ++k)
        out.push_back(object("StairsTreadInfo", {{"m_origin", nums({dx * k, 1.5, 1 + 0.5 * (k + 1)})},
                                                 {"m_runDirProj", nums({dx, dy, 0})},
                                                 {"m_riserDir", nums({-dy, dx, 0})},
                                                 {"m_actDepth", num(1)},
                                                 {"m_runType", i(run_type)}}));
    return out;
}

TEST(StairSteps, RunShapesAndStairTypes) {
    FakeWalk fake;
    // Run 2 climbs along y and the others along x. Run 4 has treads of run type 1.
    fake.records = {record(1, "StairsRun", straight_run(0, 1, 0)), record(2, "StairsRun", straight_run(0, 0, 1)),
                    record(3, "StairsRun", straight_run(0, 1, 0)), record(4, "StairsRun", straight_run(1, 1, 0))};
    // Stair 10 has two runs and a landing, stair 11 one run and two landings, and stair 12 the one
    // run that is not straight.
    std::vector<DecodedElement> list{
        element("Stair", 10), element("Stair", 11), element("Stair", 12),
        element("StairsRun", 2, whole(10)), element("StairsRun", 1, whole(10)), element("StairsLanding", 5, whole(10)),
        element("StairsRun", 3, whole(11)), element("StairsLanding", 6, whole(11)), element("StairsLanding", 7, whole(11)),
        element("StairsRun", 4, whole(12)),
    };
    auto file = small_file(2025);
    bodies::attach_stair_run_shapes(file, 2023, list, fake.walk());
    EXPECT_EQ(fake.walks, 0);
    bodies::attach_stair_run_shapes(file, 2025, list, fake.walk());
    auto type = [&](std::size_t k) -> std::optional<std::string> {
        if (const auto* f = mvp::first_of(list[k].fields, "m_stair_type", K::Text)) return f->text;
        return std::nullopt;
    };
    // Its runs head along y and along x, at right angles to each other, with one landing between
    // them.
    EXPECT_EQ(type(0), "QUARTER_TURN_STAIR");
    // Landings do not change the result: one straight run makes a straight stair, even with two of
    // them.
    EXPECT_EQ(type(1), "STRAIGHT_RUN_STAIR");
    EXPECT_FALSE(type(2));  // a run of shape 1
    // The shape is the run type of the treads, passed on as an integer. Shape 1 is written too,
    // although it keeps stair 12 without a stair type.
    EXPECT_EQ(integer(list[3], "m_stair_run_shape"), 0);
    EXPECT_EQ(integer(list[9], "m_stair_run_shape"), 1);
    EXPECT_FALSE(mvp::has_field(list[5].fields, "m_stair_run_shape"));
}

TEST(StairSteps, NativeRunBodiesReadBackForTheMapping) {
    FakeWalk fake;
    // Treads and risers without monolithic support; this one type serves runs 1 to 3.
    Members type{{"m_structuralDepth", num(0.5)},  {"m_treadThickness", num(0.1)},          {"m_riserThickness", num(0.05)},
                 {"m_nosingLength", num(0.0833)}, {"m_hasMonolithicSupport", Fv::boolean(false)}, {"m_hasTread", Fv::boolean(true)},
                 {"m_hasRiser", Fv::boolean(true)}, {"m_riserIsSlanted", Fv::boolean(false)}, {"m_riserTreadConnection", i(0)}};
    fake.records = {record(1, "StairsRun", straight_run()), record(2, "StairsRun", straight_run()),
                    record(3, "StairsRun", straight_run(2)),
                    record(20, "StairsRunType", {object("StairsRunType", type), object("SymbolInfo", {{"m_name", Fv::str("Run A")}})})};
    // Run 2 brings a type name of its own, run 3 has treads of run type 2, and run 4 has neither a
    // type nor a record.
    std::vector<DecodedElement> list{element("StairsRun", 1), element("StairsRun", 2, {{"m_type_name", InstanceField::text_value("Own")}}),
                                     element("StairsRun", 3), element("StairsRun", 4)};
    auto file = small_file(2025);
    const bodies::RunTypeOf type_of = [](const DecodedElement& e) -> std::optional<std::uint32_t> {
        if (e.id == 4u) return std::nullopt;
        return 20;
    };
    // For 2024 this step does not walk the native records, and the field lists below show that the
    // call left nothing behind.
    bodies::attach_stair_run_bodies(file, 2024, list, type_of, fake.walk());
    EXPECT_EQ(fake.walks, 0);
    bodies::attach_stair_run_bodies(file, 2025, list, type_of, fake.walk());
    const std::vector<std::string> body{"m_stair_run_origin_x", "m_stair_run_origin_y", "m_stair_run_origin_z", "m_stair_run_climb_x",
                                        "m_stair_run_climb_y",  "m_stair_run_across_x", "m_stair_run_across_y", "m_stair_run_width",
                                        "m_stair_run_profile",  "m_stair_run_length"};
    // The nosing length comes before the type id and name here, and the body fields follow.
    auto expected = std::vector<std::string>{"m_stair_nosing_length", "m_type_id", "m_type_name"};
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(names_of(list[0]), expected);
    // A run with a type name keeps it and gets no type id either, so the id and a foreign name are
    // not mixed.
    expected = {"m_type_name", "m_stair_nosing_length"};
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(names_of(list[1]), expected);
    EXPECT_TRUE(list[2].fields.empty());  // a spiral run has no straight body
    EXPECT_TRUE(list[3].fields.empty());

    const auto read = rvt::ifc::mapping::stair_run_body_from_fields(list[0].fields);
    ASSERT_TRUE(read);
    // The treads' middle line is at y = 1.5 and the run is 3 wide, so the origin lies on the edge
    // at 1.5 - 3 / 2 = 0. The height 1 is the run's bottom elevation.
    EXPECT_EQ(read->origin, (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(read->climb.x, 1);
    EXPECT_EQ(read->across.y, 1);
    EXPECT_EQ(read->width, 3);
    EXPECT_GE(read->profile.size(), 3u);
    EXPECT_TRUE(read->pieces.empty());
    // Two treads, each 1 deep.
    EXPECT_EQ(mvp::first_float(list[0].fields, "m_stair_run_length"), 2);
}

TEST(StairSteps, BodyFieldsRoundTrip) {
    bodies::RunSketch sketch;
    sketch.riser_positions = {0, 1, 2};
    sketch.origin = {1, 2, 3};
    sketch.climb = {0, 1};
    sketch.across = {-1, 0};
    sketch.width = 4;
    // The third polygon has two points, too few for a face. It is left out at first and brought in
    // at the end.
    const std::vector<rvt::research::partition_stairs::SidePiece> polygons{
        {{0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {2, 1}, {2, 2}}, {{0, 0}, {1, 0}}};
    auto e = element("StairsRun", 1);
    // Without polygons there is no profile, and nothing is written, not even origin or width.
    bodies::push_stair_run_body(e, sketch, {});
    EXPECT_TRUE(e.fields.empty());
    // The first polygon becomes the profile and the rest become pieces, so two polygons read back
    // as one profile and one piece.
    bodies::push_stair_run_body(e, sketch, std::span(polygons).first(2));
    EXPECT_EQ(names_of(e).back(), "m_stair_run_pieces");
    const auto read = rvt::ifc::mapping::stair_run_body_from_fields(e.fields);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pieces.size(), 1u);
    EXPECT_EQ(read->origin, (std::array<double, 3>{1, 2, 3}));
    EXPECT_EQ(read->width, 4);
    // A piece of two points makes the body unreadable.
    auto bad = element("StairsRun", 1);
    // Writing does not reject the short polygon; the reader does, and it refuses the whole body
    // rather than just that piece.
    bodies::push_stair_run_body(bad, sketch, polygons);
    EXPECT_FALSE(rvt::ifc::mapping::stair_run_body_from_fields(bad.fields));
}

}  // namespace

namespace {

Members spiral_type(double nosing, bool risers = false) {
    return {{"m_structuralDepth", num(0.5)},  {"m_treadThickness", num(0.1)},           {"m_riserThickness", num(0)},
            {"m_nosingLength", num(nosing)},  {"m_hasMonolithicSupport", Fv::boolean(false)}, {"m_hasTread", Fv::boolean(true)},
            {"m_hasRiser", Fv::boolean(risers)}, {"m_riserIsSlanted", Fv::boolean(false)}, {"m_riserTreadConnection", i(0)}};
}
// The two box corners are polar pairs of radius and angle about the origin (5, 5): inner radius
// 0.5 at the start angle, outer radius 1.5 at the end angle. The third origin value is the height
// of the tread's top.
GraphObject spiral_tread(double start, double end, double height) {
    return object("StairsTreadInfo", {{"m_runType", i(2)},
                                      {"m_origin", nums({5, 5, height})},
                                      {"m_bndBox", obj({{"m_corners", list({nums({0.5, start}), nums({1.5, end})})}})}});
}
// Clockwise means that the angle falls while the height grows: the tread at height 1 covers 1.0 to
// 1.5 and the one at height 2 covers 0.5 to 1.0. The mirrored flag is set apart from this, so a
// test can make the two disagree.
std::vector<GraphObject> spiral_run(bool mirrored, bool clockwise) {
    std::vector<GraphObject> out{object("StairsRun", {{"m_actualRunWidth", num(1)}, {"m_isMirrored", Fv::boolean(mirrored)}})};
    if (clockwise) {
        out.push_back(spiral_tread(1.0, 1.5, 1));
        out.push_back(spiral_tread(0.5, 1.0, 2));
    } else {
        out.push_back(spiral_tread(0.5, 1.0, 1));
        out.push_back(spiral_tread(1.0, 1.5, 2));
    }
    return out;
}

TEST(StairSteps, SpiralRunsBecomeTreadSectorsWithTheirNosing) {
    FakeWalk fake;
    fake.records = {
        record(1, "StairsRun", spiral_run(true, true)),  record(2, "StairsRun", spiral_run(false, true)),
        record(3, "StairsRun", spiral_run(true, false)), record(4, "StairsRun", spiral_run(true, false)),
        record(5, "StairsRun", spiral_run(true, true)),  record(6, "StairsRun", spiral_run(true, true)),
        record(20, "StairsRunType", {object("StairsRunType", spiral_type(0.1)), object("SymbolInfo", {{"m_name", Fv::str("Spiral")}})}),
        record(21, "StairsRunType", {object("StairsRunType", spiral_type(0))}),
        record(22, "StairsRunType", {object("StairsRunType", spiral_type(0, true))}),
    };
    // Type 20 has a nosing of 0.1, 21 has none, and 22 has risers. Run 6 shares type 20 with run 1
    // but already carries a profile.
    const std::map<std::uint32_t, std::uint32_t> types{{1, 20}, {2, 20}, {3, 20}, {4, 21}, {5, 22}, {6, 20}};
    // at() throws for an id without an entry, so a call for an unexpected element would not pass
    // unnoticed.
    const bodies::TypeOf type_of = [&](const DecodedElement& e) -> std::optional<std::uint32_t> { return types.at(*e.id); };
    auto make = [] {
        std::vector<DecodedElement> list;
        for (std::uint32_t id = 1; id <= 5; ++id) list.push_back(element("StairsRun", id));
        list.push_back(element("StairsRun", 6, {{"m_stair_run_profile", InstanceField::text_value("x")}}));
        return list;
    };
    auto file = small_file(2024);
    auto later = make();
    bodies::attach_spiral_run_bodies(file, 2025, later, type_of, fake.walk());
    EXPECT_EQ(fake.walks, 0);
    auto list = make();
    bodies::attach_spiral_run_bodies(file, 2024, list, type_of, fake.walk());
    // Run 6 is not asked for: its straight profile rules it out before the walk. The types are
    // fetched along with the runs.
    EXPECT_EQ(fake.asked.back(), (std::set<std::uint64_t>{1, 2, 3, 4, 5, 20, 21, 22}));

    // Mirrored and clockwise: from the end angle, to the start angle less the nosing angles.
    EXPECT_EQ(names_of(list[0]), (std::vector<std::string>{"m_stair_tread_count", "m_type_id", "m_type_name", "m_spiral_run_centre_x",
                                                          "m_spiral_run_centre_y", "m_spiral_run_inner_radius",
                                                          "m_spiral_run_outer_radius", "m_spiral_run_treads"}));
    const auto body = rvt::ifc::mapping::spiral_run_body_from_fields(list[0].fields);
    ASSERT_TRUE(body);
    ASSERT_EQ(body->treads.size(), 2u);
    const auto& t = body->treads[0];
    // The tread's height is its top, and the bottom lies one tread thickness lower.
    EXPECT_EQ(t.bottom, 1 - 0.1);
    EXPECT_EQ(t.top, 1);
    EXPECT_EQ(t.start, 1.5);
    // The nosing of 0.1 spans a wider angle closer to the centre: asin(0.1 / 1.5) at the outer
    // radius and asin(0.1 / 0.5) at the inner one. The two ends of the tread therefore have to be
    // kept apart.
    EXPECT_EQ(t.outer_end, 1.0 - std::asin(1.0 / 15));
    EXPECT_EQ(t.inner_end, 1.0 - std::asin(0.2));
    EXPECT_EQ(body->centre.x, 5);
    EXPECT_EQ(body->inner_radius, 0.5);
    EXPECT_EQ(body->outer_radius, 1.5);
    // A nosing needs a mirrored clockwise run.
    EXPECT_TRUE(list[1].fields.empty());
    EXPECT_TRUE(list[2].fields.empty());
    // No nosing, counter-clockwise: the tread ends where it ends.
    const auto plain = rvt::ifc::mapping::spiral_run_body_from_fields(list[3].fields);
    ASSERT_TRUE(plain);
    // Run 4 is mirrored and counter-clockwise like run 3, but without a nosing the direction does
    // not matter. The tread runs from 0.5 to 1.0 with the same end at both radii.
    EXPECT_EQ(plain->treads[0].start, 0.5);
    EXPECT_EQ(plain->treads[0].outer_end, 1.0);
    EXPECT_EQ(plain->treads[0].inner_end, 1.0);
    EXPECT_FALSE(mvp::has_field(list[3].fields, "m_type_id"));  // its type has no name
    EXPECT_TRUE(list[4].fields.empty());                         // a type with risers
    EXPECT_EQ(list[5].fields.size(), 1u);                        // a straight run already
}

using rvt::research::partition_beam_axes::BoundedLine;
// The default height 3 is the landing top used by the tests below. The two points must differ,
// since the direction is divided by the length.
BoundedLine segment(double x0, double y0, double x1, double y1, double z = 3) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    return BoundedLine{0, length, {x0, y0, z}, {(x1 - x0) / length, (y1 - y0) / length, 0}};
}

TEST(StairSteps, LandingOutlinesFromLevelLines) {
    using Ring = std::vector<std::array<double, 2>>;
    struct Case {
        const char* name;
        std::vector<BoundedLine> lines;
        std::optional<Ring> ring;
    };
    // Lines may come in any order and direction. In the case of two groups, the gaps from (2, 2)
    // to (0, 2.1) and from (0, 0.1) to (0, 0) are closed by straight edges, which gives five
    // points. Ends 0.0000001 apart become one point instead. Two lines are refused although a
    // closing edge would make a triangle, and so are crossing edges and a ring with almost no
    // area.
    const std::vector<Case> cases{
        {"triangle", {segment(0, 0, 4, 0), segment(4, 0, 0, 3), segment(0, 3, 0, 0)}, Ring{{0, 0}, {4, 0}, {0, 3}}},
        {"scrambled", {segment(0, 3, 4, 0), segment(0, 0, 0, 3), segment(0, 0, 4, 0)}, Ring{{0, 3}, {4, 0}, {0, 0}}},
        {"two lines", {segment(0, 0, 40, 0), segment(40, 0, 0, 30)}, std::nullopt},
        {"a line below the top", {segment(0, 0, 4, 0), segment(4, 0, 0, 3), segment(0, 3, 0, 0, 2)}, std::nullopt},
        {"two groups joined",
         {segment(0, 0, 2, 0), segment(2, 0, 2, 2), segment(0, 2.1, 0, 0.1)},
         Ring{{0, 0}, {2, 0}, {2, 2}, {0, 2.1}, {0, 0.1}}},
        {"a joint closer than the tolerance",
         {segment(0, 0, 2, 0), segment(2, 0, 2, 2), segment(0, 2, 0, 0.0000001)},
         Ring{{0, 2}, {0, 0}, {2, 0}, {2, 2}}},
        {"crossing", {segment(0, 0, 2, 2), segment(2, 2, 2, 0), segment(2, 0, 0, 2), segment(0, 2, 0, 0)}, std::nullopt},
        {"flat", {segment(0, 0, 1, 0), segment(1, 0, 2, 0.000001), segment(2, 0.000001, 0, 0)}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto ring = bodies::landing_outline(c.lines, 3);
        ASSERT_EQ(ring.has_value(), c.ring.has_value()) << c.name;
        // Cases that expect no outline are done once the absence is confirmed.
        if (!ring) continue;
        ASSERT_EQ(ring->size(), c.ring->size()) << c.name;
        // Points are compared one by one, so the starting point and the sense of the ring count
        // too. The bound of 1e-12 also shows that a merged joint keeps (0, 0) and not the point
        // 0.0000001 away.
        for (std::size_t k = 0; k < ring->size(); ++k)
            for (int a = 0; a < 2; ++a) EXPECT_NEAR((*ring)[k][a], (*c.ring)[k][a], 1e-12) << c.name << " " << k;
    }
}

// A landing record of a 2024 partition followed by its sketch lines.
partition_fixture::Bytes landing_record(std::uint64_t id, const std::vector<BoundedLine>& lines) {
    return stair_record_fixture::record_2024(id, lines).b;
}

TEST(StairSteps, LandingTypesAndSlabs) {
    const std::vector<BoundedLine> triangle{segment(0, 0, 4, 0), segment(4, 0, 0, 3), segment(0, 3, 0, 0)};
    const std::vector<BoundedLine> other{segment(0, 0, 4, 0), segment(4, 0, 0, 2), segment(0, 2, 0, 0)};
    partition_fixture::FileSpec spec;
    spec.year = 2024;
    // Landing 1 has two equal copies, landing 2 two different ones, and landing 4 a single copy.
    // Landings 3 and 5 have no lines in either partition.
    spec.partitions = {{"Partitions/3", concat({landing_record(1, triangle), landing_record(2, triangle), landing_record(4, triangle)})},
                       {"Partitions/7", concat({landing_record(1, triangle), landing_record(2, other)})}};
    auto file = partition_fixture::open_file(spec);
    FakeWalk fake;
    auto landing = [](std::uint64_t id, double base) {
        return record(id, "StairsLanding", {object("StairsLanding", {{"m_baseElevation", num(base)}})});
    };
    auto landing_type = [](std::uint64_t id, std::string name, bool monolithic) {
        return record(id, "StairsLandingType", {object("StairsLandingType", {{"m_hasMonolithicSupport", Fv::boolean(monolithic)},
                                                                             {"m_thickness", num(0.5)}}),
                                                object("SymbolInfo", {{"m_name", Fv::str(std::move(name))}})});
    };
    fake.records = {landing(1, 3), landing(2, 3), landing(3, 3), landing(4, 3), landing(5, 3),
                    landing_type(30, "Slab landing", true), landing_type(31, "Tread landing", false)};
    // The box covers x 0 to 4 and y 0 to 3, just as the triangle does, and starts at height 2.5.
    // The argument z_top moves its upper side alone.
    auto boxed = [](std::uint32_t id, double z_top, mvp::Fields more = {}) {
        mvp::Fields f{{"m_locationX", mvp::float8(2)},   {"m_locationY", mvp::float8(1.5)}, {"m_locationZ", mvp::float8(2.5)},
                      {"m_bboxWidth", mvp::float8(4)},   {"m_bboxDepth", mvp::float8(3)},   {"m_bboxHeight", mvp::float8(z_top - 2.5)}};
        f.insert(f.end(), more.begin(), more.end());
        return element("StairsLanding", id, std::move(f));
    };
    // Landing 4 has a box top of 2.9989 against a base elevation of 3, and it brings its own type
    // name.
    std::vector<DecodedElement> list{boxed(1, 3), boxed(2, 3), boxed(3, 3), boxed(4, 2.9989, {{"m_type_name", InstanceField::text_value("Own")}}),
                                     boxed(5, 3)};
    const std::map<std::uint32_t, std::uint32_t> types{{1, 30}, {2, 30}, {3, 31}, {4, 30}, {5, 30}};
    const bodies::TypeOf type_of = [&](const DecodedElement& e) -> std::optional<std::uint32_t> { return types.at(*e.id); };
    const bodies::TypeOf no_runs = [](const DecodedElement&) { return std::optional<std::uint32_t>(); };
    bodies::attach_landing_slabs(file, 2024, list, type_of, no_runs, fake.walk());

    EXPECT_EQ(mvp::first_of(list[0].fields, "m_type_name", K::Text)->text, "Slab landing");
    // The slab hangs down from the top: elevation 3 less the type's thickness of 0.5.
    EXPECT_EQ(mvp::first_float(list[0].fields, "m_landing_body_bottom"), 2.5);
    EXPECT_EQ(mvp::first_float(list[0].fields, "m_landing_body_top"), 3);
    EXPECT_EQ(mvp::first_of(list[0].fields, "m_plan_profile_source", K::Text)->text, "partition_landing_lines");
    EXPECT_TRUE(mvp::has_field(list[0].fields, "m_plan_profile_outer"));
    EXPECT_EQ(names_of(list[0]).back(), "m_landing_body_top");
    // Copies that disagree give no slab; a type without a slab only its name.
    EXPECT_TRUE(mvp::has_field(list[1].fields, "m_type_id") && !mvp::has_field(list[1].fields, "m_landing_body_top"));
    // Type 31 has no monolithic support, so the landing takes its name but no slab.
    EXPECT_EQ(mvp::first_of(list[2].fields, "m_type_name", K::Text)->text, "Tread landing");
    EXPECT_FALSE(mvp::has_field(list[2].fields, "m_landing_body_top"));
    // The top 0.0011 above the box is too high; its own type name stays alone.
    EXPECT_FALSE(mvp::has_field(list[3].fields, "m_type_id") || mvp::has_field(list[3].fields, "m_landing_body_top"));
    // No lines in the partitions.
    EXPECT_FALSE(mvp::has_field(list[4].fields, "m_landing_body_top"));

    // 2025: names only.
    std::vector<DecodedElement> later{boxed(1, 3)};
    // The same landing that gets a slab for 2024 stops at its type name here.
    bodies::attach_landing_slabs(file, 2025, later, type_of, no_runs, fake.walk());
    EXPECT_EQ(names_of(later[0]).back(), "m_type_name");
}

TEST(StairSteps, TreadLandingsTakeTheirLoopAndTheRunsTreads) {
    // The direction is not a unit vector: it is the full step from start to end, which fits the
    // parameters 0 to 1.
    auto gline = [](double x0, double y0, double x1, double y1) {
        return object("GLine", {{"m_endParams", nums({0, 1})}, {"m_origin", nums({x0, y0, 3})}, {"m_dirVec", nums({x1 - x0, y1 - y0, 0})}});
    };
    auto landing = [&](std::uint64_t id, std::uint64_t stair) {
        // Positions matter, because the links below refer to them: 0 is the landing, 1 an open
        // loop, 2 the closed loop, and 3 to 5 are its three lines. The open loop comes first so
        // that taking the first loop found would give a wrong outline.
        std::vector<GraphObject> objects{
            object("StairsLanding", {{"m_stairsId", ref(stair)}, {"m_baseElevation", num(3)}}),
            object("CurveLoop", {{"m_open", Fv::boolean(true)}, {"m_curves", list({obj({{"offset", u(8)}})})}}),
            object("CurveLoop", {{"m_open", Fv::boolean(false)},
                                 {"m_curves", list({obj({{"offset", u(8)}}), obj({{"offset", u(16)}}), obj({{"offset", u(24)}})})}}),
            gline(0, 0, 4, 0), gline(4, 0, 0, 3), gline(0, 3, 0, 0)};
        // Each link ties an offset stored in a loop's m_curves to the object it means: offset 16
        // in loop 2 leads to object 4, the line from (4, 0) to (0, 3).
        return record(id, "StairsLanding", std::move(objects),
                      {{.source = 1, .offset = 8, .target = 3}, {.source = 2, .offset = 8, .target = 3},
                       {.source = 2, .offset = 16, .target = 4}, {.source = 2, .offset = 24, .target = 5}});
    };
    auto run = [](std::uint64_t id, std::uint64_t stair) {
        return record(id, "StairsRun", {object("StairsRun", {{"m_stairsId", ref(stair)}})});
    };
    auto run_type = [](std::uint64_t id, double thickness) {
        return record(id, "StairsRunType", {object("StairsRunType", {{"m_treadThickness", num(thickness)}})});
    };
    FakeWalk fake;
    // Landing 8 belongs to stair 7, whose runs have treads 0.1 and 0.1000005 thick, close enough
    // to count as equal. Landing 9 belongs to stair 6 with 0.1 and 0.1002, which are not. The
    // landing type holds no thickness itself and refers to the run's treads.
    fake.records = {landing(8, 7), landing(9, 6), run(70, 7), run(71, 7), run(72, 6), run(73, 6),
                    run_type(80, 0.1), run_type(81, 0.1000005), run_type(82, 0.1002),
                    record(32, "StairsLandingType", {object("StairsLandingType", {{"m_hasMonolithicSupport", Fv::boolean(false)},
                                                                                  {"m_hasTread", Fv::boolean(true)},
                                                                                  {"m_useSameTriserAsRun", Fv::boolean(true)}})})};
    auto boxed = [](std::uint32_t id) {
        return element("StairsLanding", id, {{"m_locationX", mvp::float8(2)}, {"m_locationY", mvp::float8(1.5)},
                                             {"m_locationZ", mvp::float8(2.5)}, {"m_bboxWidth", mvp::float8(4)},
                                             {"m_bboxDepth", mvp::float8(3)}, {"m_bboxHeight", mvp::float8(0.5)}});
    };
    // The runs must be in the list too, since their types, and through them the tread thickness,
    // are looked up from these elements.
    std::vector<DecodedElement> list{boxed(8), boxed(9), element("StairsRun", 70), element("StairsRun", 71), element("StairsRun", 72),
                                     element("StairsRun", 73)};
    const std::map<std::uint32_t, std::uint32_t> runs{{70, 80}, {71, 81}, {72, 80}, {73, 82}};
    const bodies::TypeOf landing_type = [](const DecodedElement&) { return std::optional<std::uint32_t>(32); };
    const bodies::TypeOf run_type_of = [&](const DecodedElement& e) -> std::optional<std::uint32_t> { return runs.at(*e.id); };
    auto file = small_file(2025);
    bodies::attach_landing_slabs(file, 2025, list, landing_type, run_type_of, fake.walk());
    const auto body = rvt::ifc::mapping::landing_tread_body_from_fields(list[0].fields);
    ASSERT_TRUE(body);
    ASSERT_EQ(body->outline.size(), 3u);
    EXPECT_FALSE(body->outline[0].arc);
    // The second edge starts where the first line ends, so the outline follows the order of the
    // closed loop.
    EXPECT_EQ(body->outline[1].start, (rvt::ifc::entities::Point2{4, 0}));
    EXPECT_EQ(body->top, 3);
    // The thickness is exactly the 0.1 of run 70, not a mean with the 0.1000005 of run 71.
    EXPECT_EQ(body->bottom, 3 - 0.1);
    // The runs of stair 6 disagree on their tread thickness.
    EXPECT_FALSE(mvp::has_field(list[1].fields, "m_landing_tread_outline"));
}

}  // namespace

namespace {

// A missing text reads as "-", so a failed check shows the gap instead of following a null
// pointer.
std::string text_of(const DecodedElement& e, std::string_view name) {
    const auto* f = mvp::first_of(e.fields, name, K::Text);
    return f ? f->text : std::string("-");
}

TEST(StairSteps, NativeStairNames) {
    FakeWalk fake;
    auto symbol = [](std::string name) { return object("SymbolInfo", {{"m_name", Fv::str(std::move(name))}}); };
    // Both sides share the support type 60, so the styles passed in are what sets one stair type
    // apart from another.
    auto sides = [](std::int64_t left, std::int64_t right) {
        return Members{{"m_constructionMethod", i(0)},           {"m_leftSideSupportTypeId", ref(60)}, {"m_leftSupportStyle", i(left)},
                       {"m_rightSideSupportTypeId", ref(60)}, {"m_rightSupportStyle", i(right)}};
    };
    // Stair 7 has equal sides, stair 8 another construction method, and stair 9 different styles
    // left and right. The stringers name a host run, and that run names the stair.
    fake.records = {
        record(7, "StairsElement", {object("StairsElement", {{"m_typeId", ref(70)}})}),
        record(8, "StairsElement", {object("StairsElement", {{"m_typeId", ref(71)}})}),
        record(9, "StairsElement", {object("StairsElement", {{"m_typeId", ref(72)}})}),
        record(31, "StairsRun", {object("StairsRun", {{"m_stairsId", ref(7)}})}),
        record(12, "StairsRun", {object("StairsRun", {{"m_stairsId", ref(7)}})}),
        record(13, "StairsRun", {object("StairsRun", {{"m_stairsId", ref(9)}})}),
        record(14, "StairsRun", {object("StairsRun", {{"m_stairsId", ref(9)}})}),
        record(50, "StairsSupport", {object("StairsSupport", {{"m_hostCompId", ref(12)}, {"m_typeId", ref(60)}})}),
        record(51, "StairsSupport", {object("StairsSupport", {{"m_hostCompId", ref(13)}, {"m_typeId", ref(60)}})}),
        record(70, "StairsType", {object("StairsType", sides(1, 1)), symbol("Stair T")}),
        record(71, "StairsType", {object("StairsType", {{"m_constructionMethod", i(2)}}), symbol("Odd T")}),
        record(72, "StairsType", {object("StairsType", sides(1, 0)), symbol("Half T")}),
        record(80, "StairsRunType", {object("StairsRunType", {{"m_hasMonolithicSupport", Fv::boolean(true)}}), symbol("Run T")}),
        record(90, "StairsLandingType", {object("StairsLandingType", {{"m_hasMonolithicSupport", Fv::boolean(false)}}), symbol("Land T")}),
        record(60, "StairsStringerType", {object("StairsStringerType", {}), symbol("Stringer T")}),
    };
    // Run 31 stands before run 12, so a number taken from the list order would show. Run 14
    // already has a family name.
    std::vector<DecodedElement> list{
        element("Stair", 7), element("Stair", 8), element("Stair", 9),
        element("StairsRun", 31, {{"m_type_name", InstanceField::text_value("Own")}}), element("StairsRun", 12),
        element("StairsRun", 13), element("StairsLanding", 40), element("StairsLanding", 41), element("StairsStringer", 50),
        element("StairsStringer", 51), element("StairsRun", 14, {{"m_family_name", InstanceField::text_value("Kept")}}),
    };
    stairs::PartReferences parts;
    parts.run_type = [](const DecodedElement&) { return std::optional<std::uint32_t>(80); };
    parts.landing_type = [](const DecodedElement&) { return std::optional<std::uint32_t>(90); };
    // Landing 40 names stair 7 twice and itself once, which still makes one stair. Other elements
    // that are asked about get two stairs.
    parts.references = [](const DecodedElement& e) -> std::optional<std::vector<std::uint64_t>> {
        if (e.id == 40u) return std::vector<std::uint64_t>{7, 40, 7};
        return std::vector<std::uint64_t>{7, 8};  // two stairs: no owner
    };
    auto file = small_file(2025);
    // 2024 is turned away here as well, unlike in the railing steps.
    for (const std::uint32_t release : {2024u, 2028u}) stairs::attach_native_stair_names(file, release, list, parts, fake.walk());
    EXPECT_EQ(fake.walks, 0);
    stairs::attach_native_stair_names(file, 2025, list, parts, fake.walk());

    EXPECT_EQ(names_of(list[0]), (std::vector<std::string>{"m_type_id", "m_type_name", "m_family_name", "m_family_name_source",
                                                          "m_element_name"}));
    EXPECT_EQ(mvp::first_ref_id(list[0].fields, "m_type_id"), 70u);
    EXPECT_EQ(text_of(list[0], "m_family_name"), "Assembled Stair");
    EXPECT_EQ(text_of(list[0], "m_family_name_source"), "system_family_by_type_kind");
    EXPECT_EQ(text_of(list[0], "m_element_name"), "Assembled Stair:Stair:7");
    EXPECT_TRUE(list[1].fields.empty());  // construction method 2
    // Runs are numbered by id: 12 before 31; a run with its own type name keeps it.
    EXPECT_EQ(text_of(list[4], "m_element_name"), "Assembled Stair:Stair:7 Run 1");
    EXPECT_EQ(text_of(list[4], "m_family_name"), "Monolithic Run");
    EXPECT_EQ(names_of(list[3]), (std::vector<std::string>{"m_type_name", "m_type_id", "m_family_name", "m_family_name_source",
                                                          "m_element_name"}));
    // The type id is added behind the run's own type name, and the name Run T of type 80 does not
    // replace it.
    EXPECT_EQ(text_of(list[3], "m_type_name"), "Own");
    EXPECT_EQ(text_of(list[3], "m_element_name"), "Assembled Stair:Stair:7 Run 2");
    // The landing has no native record, so its stair comes from its references. Landings have a
    // count of their own and start at 1 beside the runs.
    EXPECT_EQ(text_of(list[6], "m_element_name"), "Assembled Stair:Stair:7 Landing 1");
    EXPECT_EQ(text_of(list[6], "m_family_name"), "Non-Monolithic Landing");
    // With two stairs named, landing 41 gets no fields, not even those of its type.
    EXPECT_TRUE(list[7].fields.empty());
    EXPECT_EQ(text_of(list[8], "m_family_name"), "Stringer");
    // The stair is found in two steps: stringer 50 is hosted by run 12, and run 12 belongs to
    // stair 7.
    EXPECT_EQ(text_of(list[8], "m_element_name"), "Assembled Stair:Stair:7 Stringer 1");
    EXPECT_TRUE(list[9].fields.empty());  // one side of its stair type has another style
    // A family name set earlier stops the step for this run: no type, source or element name is
    // added.
    EXPECT_EQ(list[10].fields.size(), 1u);
}

}  // namespace
