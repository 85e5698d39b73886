// The duct and pipe steps: native curve records, field readers, and the
// byte scans of connector records, data objects and join records.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "rvt/budget.hpp"
#include "rvt/research/partition_schema_mvp/mep.hpp"
#include "rvt/research/tests/boxed_element_fixture.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"
#include "rvt/tests/schema_fixture.hpp"

namespace {

using namespace native_graph_fixture;
namespace mep = rvt::research::partition_schema_mvp::mep;
using rvt::DecodedElement;
using rvt::InstanceField;
using scanner_fixtures::Stream;
using K = InstanceField::Kind;

// An element with a record box (the base fields the driver writes).
DecodedElement element(std::string cls, std::uint32_t id, std::array<double, 6> box, std::string stream = "Partitions/1") {
    // The box fixture writes six fields and this adds the source stream as the seventh, so the
    // fields a step appends start at index 7; the tests use that as base.
    auto e = boxed_element_fixture::boxed_element(std::move(cls), id, box);
    e.fields.emplace_back("m_source_stream", InstanceField::text_value(std::move(stream)));
    return e;
}

std::vector<std::string> names_of(const DecodedElement& e, std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t k = from; k < e.fields.size(); ++k) out.push_back(e.fields[k].first);
    return out;
}

// A missing field gives NaN, which equals nothing: EXPECT_EQ with a number fails for it, and
// absence has to be tested with std::isnan.
double number(const DecodedElement& e, std::string_view name) {
    for (const auto& [n, v] : e.fields)
        if (n == name && v.kind == K::Float) return v.number;
    return std::nan("");
}

// The end point follows from the parts as origin + t1 * direction, so the direction need not have
// length 1.
GraphObject gline(std::array<double, 3> origin, std::array<double, 3> dir, double t1) {
    return object("GLine", {{"m_origin", nums({origin[0], origin[1], origin[2]})}, {"m_dirVec", nums({dir[0], dir[1], dir[2]})},
                            {"m_endParams", nums({0, t1})}});
}
// Links a place on the curve to a connector by pointer token. The place is a fraction of the
// curve, 0 for the start and 1 for the end, even where the line's own end parameter is 10.
GraphObject position(double t, std::uint32_t token) {
    return object("SegmentConnectorPosition", {{"m_paramOnCurve", num(t)}, {"m_pConnector", obj({{"pointer_token", u(token)}})}});
}
// The token is what positions and calculations point to, while m_nIndex is the number reported in
// joins and end keys. The two are unrelated: in the duct records below, token 1 has index 0.
GraphObject connector(std::uint32_t token, std::uint64_t index, std::vector<Fv> refs = {}) {
    return object("Connector", {{"m_nIndex", u(index)}, {"m_arrRefs", list(std::move(refs))}}, token);
}
Fv join_ref(std::int64_t partner, std::uint64_t index, std::uint64_t type = 1) {
    return obj({{"m_connType", u(type)}, {"m_id", id(partner)}, {"m_nIndex", u(index)}});
}

Record duct_record(std::uint64_t self, std::int64_t type, double width, std::vector<GraphObject> extra = {}) {
    // Positions 0 and 1 lead to the connectors of the two ends, 0.25 to a tap, and 0.5 to token 9,
    // which no connector has. Of the three joins of connector 1, the one to the duct itself and
    // the one of type 2 are ignored, leaving 77 with index 1.
    std::vector<GraphObject> objects{
        object("RbsDuctCurve", {{"m_idType", id(type)}, {"m_dWidthOrDiameter", num(width)}, {"m_dHeight", num(0.2)},
                                {"m_vNormal", nums({0, 0, 1})}, {"m_eHorOffset", i(0)}, {"m_eVertOffset", u(0)},
                                {"m_dOffsetStart", num(1.5)}, {"m_dOffsetEnd", num(1.5)}, {"m_assocLevelId", id(30)}}),
        gline({0, 0, 3}, {1, 0, 0}, 10), position(0, 1), position(1, 2), position(0.25, 3), position(0.5, 9),
        connector(1, 0, {join_ref(self, 1), join_ref(77, 2, 2), join_ref(77, 1)}), connector(2, 1), connector(3, 2)};
    for (auto& o : extra) objects.push_back(std::move(o));
    return record(self, "RbsDuctCurve", std::move(objects));
}

Record duct_type(std::uint64_t self, std::string name, std::string profile) {
    return record(self, "AbsDuctType", {object("AbsDuctType", {}), object("SymbolInfo", {{"m_name", Fv::str(std::move(name))}}),
                                        object(std::move(profile), {})});
}

TEST(MepDucts, NativeDuctGeometryWhenTheSweptBoxFitsTheRecordBox) {
    FakeWalk fake;
    fake.records = {duct_record(1, 50, 0.4), duct_record(2, 50, 0.4), duct_record(3, 51, 0.4), duct_record(4, 52, 0.4),
                    duct_type(50, "Main", "AbsSysRectSweepProfile"), duct_type(51, "Oval", "AbsSysOvalSweepProfile"),
                    duct_type(52, "A", "AbsSysRectSweepProfile"),   duct_type(52, "B", "AbsSysRectSweepProfile")};
    // The native line runs from (0, 0, 3) to (10, 0, 3). Width 0.4 lies across y and height 0.2
    // along the normal z, giving y -0.2 to 0.2 and z 2.9 to 3.1. Duct 2 differs from that by 0.003
    // on one side, which is already too much.
    std::vector<DecodedElement> elements{element("Duct", 1, {0, -0.2, 2.9, 10, 0.2, 3.1}),
                                         element("Duct", 2, {0, -0.203, 2.9, 10, 0.2, 3.1}),
                                         element("Duct", 3, {0, -0.2, 2.9, 10, 0.2, 3.1}),
                                         element("Duct", 4, {0, -0.2, 2.9, 10, 0.2, 3.1})};
    auto file = small_file(2025);
    mep::attach_native_ducts(file, 2025, elements, fake.walk());

    const std::size_t base = 7;
    // The comparison fixes the order as well as the set of fields. Checks below read the shape
    // through fields.back(), so m_duct_shape has to stay the last one written.
    EXPECT_EQ(names_of(elements[0], base),
              (std::vector<std::string>{"m_type_id",        "m_type_name",       "m_connector_0_element", "m_connector_0_index",
                                        "m_curve_width",    "m_curve_height",    "m_duct_start_x",        "m_duct_start_y",
                                        "m_duct_start_z",   "m_duct_end_x",      "m_duct_end_y",          "m_duct_end_z",
                                        "m_duct_normal_x",  "m_duct_normal_y",   "m_duct_normal_z",       "m_duct_length",
                                        "m_duct_start_keys", "m_duct_end_keys",  "m_duct_taps",           "m_family_name",
                                        "m_family_name_source", "m_duct_shape"}));
    EXPECT_EQ(number(elements[0], "m_duct_length"), 10);
    EXPECT_EQ(mep::connector_joins_from_fields(elements[0].fields), (std::vector<mep::Join>{{0, 77, 1}}));
    // An end key is an element id with a connector index; here each end has just the duct's own
    // connector, index 0 at the start and 1 at the end.
    EXPECT_EQ(mep::end_keys_from_fields(elements[0].fields, "m_duct_start_keys", "m_duct_end_keys"),
              (std::pair{std::vector<mep::EndKey>{{1, 0}}, std::vector<mep::EndKey>{{1, 1}}}));
    // The tap at 0.5 names no connector and is dropped.
    EXPECT_EQ(mep::duct_taps_from_fields(elements[0].fields), (std::vector<std::pair<std::uint32_t, double>>{{2, 0.25}}));
    EXPECT_EQ(elements[0].fields.back().second.text, "RECTANGULAR");
    // 0.003 off the record box: size and type, no geometry.
    EXPECT_TRUE(std::isnan(number(elements[1], "m_duct_start_x")));
    EXPECT_EQ(number(elements[1], "m_curve_width"), 0.4);
    // An oval type: its name and size, no geometry, and the flat-oval shape.
    EXPECT_TRUE(std::isnan(number(elements[2], "m_duct_start_x")));
    EXPECT_EQ(elements[2].fields.back().second.text, "FLATOVAL");
    // A type named two ways is not used at all.
    EXPECT_FALSE(rvt::research::partition_schema_mvp::has_field(elements[3].fields, "m_type_name"));
    EXPECT_TRUE(std::isnan(number(elements[3], "m_duct_start_x")));

    // Ducts that already carry their geometry make no walk; neither does 2014.
    const int walks = fake.walks;
    mep::attach_native_ducts(file, 2014, elements, fake.walk());
    // Cutting the list to duct 1 matters: the other three lack geometry and would give the 2025
    // call a reason to walk the records again.
    elements.resize(1);
    mep::attach_native_ducts(file, 2025, elements, fake.walk());
    EXPECT_EQ(fake.walks, walks);
}

TEST(MepDucts, SweptBoxesAndEndConnectors) {
    const auto rect = mep::swept_duct_box(0.4, 0.2, {0, 0, 3}, {10, 0, 3}, mep::Point3{0, 0, 1});
    EXPECT_EQ(rect, (mep::Box{0, -0.2, 2.9, 10, 0.2, 3.1}));
    // The normal has an x part of 0.01 along the duct, so it is not square to the axis and no box
    // is given.
    EXPECT_FALSE(mep::swept_duct_box(0.4, 0.2, {0, 0, 3}, {10, 0, 3}, mep::Point3{0.01, 0, 0.99995}));
    // Without a normal the section is round: the first size, 0.3, is the diameter, hence 0.15
    // around the axis, and the second size, 9, has no effect.
    EXPECT_EQ(mep::swept_duct_box(0.3, 9, {0, 0, 0}, {5, 0, 0}, std::nullopt), (mep::Box{0, -0.15, -0.15, 5, 0.15, 0.15}));
    EXPECT_FALSE(mep::swept_duct_box(0.3, 0.3, {1, 1, 1}, {1, 1, 1}, std::nullopt));

    struct Case {
        std::vector<GraphObject> objects;
        bool interior;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> expected;
    };
    // The second and third cases hold the same objects, so the flag alone decides whether a
    // connector at 0.5 is tolerated. The last three fail on two connectors at the start, on two
    // ends sharing index 4, and on a token that two connectors carry.
    const Case cases[] = {
        {{position(0, 1), position(1, 2), connector(1, 4), connector(2, 5)}, false, std::pair{4u, 5u}},
        {{position(0, 1), position(0.5, 3), position(1, 2), connector(1, 4), connector(2, 5), connector(3, 6)}, true, std::pair{4u, 5u}},
        {{position(0, 1), position(0.5, 3), position(1, 2), connector(1, 4), connector(2, 5), connector(3, 6)}, false, std::nullopt},
        {{position(0, 1), position(0, 2), position(1, 2), connector(1, 4), connector(2, 5)}, false, std::nullopt},
        {{position(0, 1), position(1, 2), connector(1, 4), connector(2, 4)}, false, std::nullopt},
        {{position(0, 1), position(1, 2), connector(1, 4), connector(2, 5), connector(2, 5)}, false, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(mep::end_connectors(c.objects, c.interior), c.expected);

    // Exactly one line is wanted: two give no ends even when they are equal. In the next check,
    // direction 2 times parameter 3 puts the end at x = 6.
    EXPECT_FALSE(mep::line_ends(std::vector{gline({0, 0, 0}, {1, 0, 0}, 1), gline({0, 0, 0}, {1, 0, 0}, 1)}));
    EXPECT_EQ(mep::line_ends(std::vector{gline({0, 0, 0}, {2, 0, 0}, 3)}), (std::pair{mep::Point3{0, 0, 0}, mep::Point3{6, 0, 0}}));
}

Record pipe_record(std::uint64_t self, double diameter, std::vector<GraphObject> extra = {}) {
    auto calc = [](std::uint32_t token, std::int64_t direction) {
        return object("SegmentConnectorCalculation",
                      {{"m_pConnector", obj({{"pointer_token", u(token)}})}, {"m_eDirection", i(direction)}});
    };
    // Connector token 2 gets directions 1 and 0 from its two calculation objects, while token 1
    // has the single direction 2.
    std::vector<GraphObject> objects{object("RbsPipeCurve", {{"m_idType", id(60)}}),
                                     object("PipeDomainDesignPropertyManager", {{"m_dOuterDiameter", num(diameter)}}),
                                     gline({0, 0, 0}, {1, 0, 0}, 10),
                                     position(0, 1),
                                     position(1, 2),
                                     connector(1, 0, {join_ref(8, 3)}),
                                     connector(2, 1),
                                     calc(1, 2),
                                     calc(2, 1),
                                     calc(2, 0)};
    for (auto& o : extra) objects.push_back(std::move(o));
    return record(self, "RbsPipeCurve", std::move(objects));
}

TEST(MepPipes, NativePipeAxisWhenTheDiameterFitsTheBox) {
    FakeWalk fake;
    fake.records = {pipe_record(1, 0.1), pipe_record(2, 0.1), pipe_record(3, 0.1), pipe_record(3, 0.12),
                    record(60, "RbsPipeType", {object("SymbolInfo", {{"m_name", Fv::str("Copper")}})})};
    // With a native diameter of 0.1 the expected half size is 0.05. Pipe 1's box gives 0.0515, off
    // by 0.0015 and accepted; pipe 2's gives 0.0525, off by 0.0025 and refused. Pipe 3's box fits
    // exactly, but its two records disagree on the diameter.
    std::vector<DecodedElement> elements{element("Pipe", 1, {0, -0.0515, -0.0515, 10, 0.0515, 0.0515}),
                                         element("Pipe", 2, {0, -0.0525, -0.0525, 10, 0.0525, 0.0525}),
                                         element("Pipe", 3, {0, -0.05, -0.05, 10, 0.05, 0.05})};
    auto file = small_file(2025);
    mep::attach_native_pipes(file, 2023, elements, fake.walk());

    const std::size_t base = 7;
    EXPECT_EQ(names_of(elements[0], base),
              (std::vector<std::string>{"m_type_id", "m_type_name", "m_connector_0_element", "m_connector_0_index",
                                        "m_pipe_flow_directions", "m_pipe_axis_start_x", "m_pipe_axis_start_y",
                                        "m_pipe_axis_start_z", "m_pipe_axis_end_x", "m_pipe_axis_end_y", "m_pipe_axis_end_z",
                                        "m_pipe_radius", "m_pipe_start_keys", "m_pipe_end_keys"}));
    // The radius is half the native diameter, not the 0.0515 that the box implies.
    EXPECT_EQ(number(elements[0], "m_pipe_radius"), 0.05);
    // Connector 1's two directions disagree: only connector 0 keeps one.
    EXPECT_EQ(mep::pipe_flow_directions_from_fields(elements[0].fields), (std::map<std::uint32_t, std::int64_t>{{0, 2}}));
    // A box implying 0.0525 keeps type, joins and flows but gets no axis.
    EXPECT_EQ(names_of(elements[1], base).size(), 5u);
    // Two records that disagree: nothing at all.
    EXPECT_EQ(elements[2].fields.size(), base);
}

TEST(MepFields, ReadersOfWrittenFields) {
    using rvt::research::partition_schema_mvp::Fields;
    // The second id is the largest unsigned 64-bit value. Ids are written as signed 8-byte
    // numbers, so it is capped at INT64_MAX instead of turning into -1.
    const auto keys = mep::end_keys_field({{7, 1}, {~std::uint64_t{0}, 2}});
    ASSERT_EQ(keys.list.size(), 2u);
    EXPECT_EQ(keys.list[0].list[0].width, 8);
    EXPECT_TRUE(keys.list[0].list[0].is_signed);
    EXPECT_EQ(keys.list[0].list[1].width, 4);
    EXPECT_EQ(keys.list[1].list[0].value, static_cast<std::uint64_t>(INT64_MAX));

    auto pair = [](std::int64_t a, std::uint64_t b) {
        return InstanceField::list_of({InstanceField::integer(static_cast<std::uint64_t>(a), 8, true), InstanceField::integer(b, 4, false)});
    };
    // An entry of the wrong kind is passed over, so start x is 2, not the integer 1. Of the keys,
    // -3 is negative and 1 << 32 does not fit 32 bits. The number in a name may have a plus sign,
    // which ties +4 to the index field of 4, while x and 9x are no numbers. Connector 5 has no
    // index field and gives no join.
    const Fields fields{
        {"m_duct_start_x", InstanceField::integer(1, 4, false)},
        {"m_duct_start_x", InstanceField::floating(2, 8)},
        {"m_duct_start_y", InstanceField::floating(3, 8)},
        {"m_duct_start_z", InstanceField::floating(4, 8)},
        {"m_duct_start_keys", InstanceField::list_of({pair(7, 1), pair(-3, 0), pair(9, std::uint64_t{1} << 32)})},
        {"m_connector_+4_element", InstanceField::reference(std::uint64_t{12} << 32)},
        {"m_connector_5_element", InstanceField::reference(std::uint64_t{13} << 32)},
        {"m_connector_x_element", InstanceField::reference(std::uint64_t{14} << 32)},
        {"m_connector_4_index", InstanceField::integer(2, 4, false)},
        {"m_mep_system_", InstanceField::text_value("a")},
        {"m_mep_system_+9", InstanceField::text_value("Supply")},
        {"m_mep_system_9x", InstanceField::text_value("b")},
        {"m_mep_system_10", InstanceField::text_value("")},
        {"m_mep_system_11", InstanceField::floating(1, 8)},
        {"m_pipe_flow_directions", InstanceField::list_of({pair(1, 2), pair(0, 1), pair(1, 0)})},
    };
    EXPECT_EQ(mep::point_from_fields(fields, "m_duct_start_x", "m_duct_start_y", "m_duct_start_z"), (mep::Point3{2, 3, 4}));
    EXPECT_EQ(mep::end_keys_from_fields(fields, "m_duct_start_keys", "m_duct_end_keys"),
              (std::pair{std::vector<mep::EndKey>{{7, 1}}, std::vector<mep::EndKey>{}}));
    EXPECT_EQ(mep::connector_joins_from_fields(fields), (std::vector<mep::Join>{{4, 12, 2}}));
    EXPECT_EQ(mep::mep_systems_from_fields(fields),
              (std::vector<std::pair<std::uint32_t, std::optional<std::string>>>{{9, "Supply"}, {10, std::nullopt}}));
    // Flow directions: the last pair of an index wins (the items are [index, code]).
    EXPECT_EQ(mep::pipe_flow_directions_from_fields(fields), (std::map<std::uint32_t, std::int64_t>{{0, 1}, {1, 0}}));

    rvt::DecodedElement e;
    e.fields.emplace_back("m_connector_2_element", InstanceField::reference(std::uint64_t{5} << 32));
    // Connector 2 already has an element field, so its join is skipped even though no index field
    // stands beside it. The two joins for connector 3 yield one pair of fields.
    mep::push_joins(e, {{2, 6, 0}, {3, 7, 1}, {3, 8, 1}});
    EXPECT_EQ(names_of(e, 0), (std::vector<std::string>{"m_connector_2_element", "m_connector_3_element", "m_connector_3_index"}));
}

// A connector entry of a partition stream: owner id, index, the marker 1, a point.
void connector_entry(Stream& s, std::size_t at, std::uint64_t owner, std::uint32_t index, mep::Point3 p) {
    // One entry takes 8 + 4 + 4 + 24 = 40 bytes, so entries 100 bytes apart do not overlap.
    s.put<std::uint64_t>(at, owner).put<std::uint32_t>(at + 8, index).put<std::uint32_t>(at + 12, 1);
    s.f64s(at + 16, {p[0], p[1], p[2]});
}

TEST(MepPipes, AxesBetweenConnectorRecordsAndTheirEndKeys) {
    Stream s;
    // Pipe 1: three points on its axis; the outer two are its body.
    connector_entry(s, 100, 900, 0, {0, 0, 0.5});
    // This middle point lies on the axis too, at x = 4. The body uses the points farthest apart,
    // which leaves it out of both the body and the end keys.
    connector_entry(s, 200, 901, 1, {4, 0, 0.5});
    connector_entry(s, 300, 902, 0, {10, 0, 0.5});
    // Pipe 2: the two diagonals of a face, equally long: ambiguous.
    connector_entry(s, 400, 903, 0, {20, 0, 0});
    // The pairs (20, 0) to (21, 1) and (20, 1) to (21, 0) are both sqrt(2) long. The box of pipe
    // 2, with its margin of 0.176777 = 0.25 * sqrt(0.5), fits a pipe of radius 0.25 along either,
    // so neither is taken.
    connector_entry(s, 500, 904, 0, {21, 1, 0});
    connector_entry(s, 600, 905, 0, {20, 1, 0});
    connector_entry(s, 700, 906, 0, {21, 0, 0});
    // Another element's connector at pipe 1's end.
    connector_entry(s, 800, 950, 3, {10, 0, 0.5});
    s.resize(900);
    auto file = scanner_fixtures::file_of({{"Partitions/1", s.bytes()}}, true);
    std::vector<DecodedElement> elements{element("Pipe", 1, {0, -0.25, 0.25, 10, 0.25, 0.75}),
                                         element("Pipe", 2, {19.823223, -0.176777, -0.25, 21.176777, 1.176777, 0.25}),
                                         element("Pipe", 3, {0, 0, 0, 20, 20, 20})};  // 8000 cells: not scanned
    FakeWalk fake;
    // The walk has no records, so the axis of pipe 1 can come from the connector entries alone.
    mep::attach_pipe_axes(file, 2024, elements, fake.walk());
    const auto body = mep::pipe_body_from_fields(elements[0].fields);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->start, (mep::Point3{0, 0, 0.5}));
    EXPECT_EQ(body->end, (mep::Point3{10, 0, 0.5}));
    EXPECT_DOUBLE_EQ(body->radius, 0.25);
    EXPECT_FALSE(mep::pipe_body_from_fields(elements[1].fields));
    EXPECT_FALSE(mep::pipe_body_from_fields(elements[2].fields));
    // The far end collects the key of each entry at that point, including the one of element 950.
    const auto [start, end] = mep::end_keys_from_fields(elements[0].fields, "m_pipe_start_keys", "m_pipe_end_keys");
    EXPECT_EQ(start, (std::vector<mep::EndKey>{{900, 0}}));
    EXPECT_EQ(end, (std::vector<mep::EndKey>{{902, 0}, {950, 3}}));
    // The trail names the two entries the body was built from, each with its stream offset and
    // owner. The entry of 950 lies at the same point but is not part of it.
    const auto* source = scanner_fixtures::source_of(file, 1, "pipe_connectors");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->trail, (std::vector<rvt::SourcePart>{{"Partitions/1", 100, 900}, {"Partitions/1", 300, 902}}));
}

TEST(MepScans, FittingDiametersFromConnectorRecordsAndPairs) {
    // Nine doubles, 72 bytes: a direction, three zeros, the radius at byte 48 and the diameter at
    // byte 64. Two records written at 4 and 76 are therefore adjacent.
    auto record72 = [](Stream& s, std::size_t at, mep::Point3 dir, double r, double d) {
        s.f64s(at, {dir[0], dir[1], dir[2], 0, 0, 0, r, 0, d});
    };
    auto pair_at = [](Stream& s, std::size_t p, double r, double d, std::uint32_t middle = 1) {
        // Around the diameter at p the pattern is fixed: the radius at p - 38, eight bytes of
        // 0xFF, a word that must be 1, then 18 zero bytes up to p.
        s.put<double>(p - 38, r).fill(p - 30, 8, std::byte{0xFF}).put<std::uint32_t>(p - 22, middle).fill(p - 18, 18, std::byte{0});
        s.put<double>(p, d);
    };
    struct Case {
        std::function<void(Stream&)> payload;
        std::vector<double> pairs;
    };
    Stream two, mixed, off, pairs, zero;
    record72(two, 4, {1, 0, 0}, 0.05, 0.1);
    record72(two, 76, {0, 1, 0}, 0.05, 0.1);
    record72(mixed, 4, {1, 0, 0}, 0.05, 0.1);
    record72(mixed, 76, {0, 1, 0}, 0.075, 0.15);
    record72(off, 4, {1.000001, 0, 0}, 0.05, 0.1);
    // A pair counts when the second number is twice the first; 0.05 with 0.1000001 misses that.
    // The size is limited too, since 19.99 passes and 20 does not. Results keep the order of the
    // stream.
    pair_at(pairs, 50, 0.1, 0.2);
    pair_at(pairs, 120, 0.05, 0.1);
    pair_at(pairs, 190, 0.05, 0.1000001);
    pair_at(pairs, 260, 10, 20);
    pair_at(pairs, 330, 9.995, 19.99);
    pair_at(zero, 50, 0.05, 0.1, 0);
    EXPECT_EQ(mep::pair_diameters(pairs.resize(400).bytes()), (std::vector<double>{0.2, 0.1, 19.99}));
    EXPECT_TRUE(mep::pair_diameters(zero.resize(100).bytes()).empty());

    // Fittings 1 to 4 own one object each; fitting 5 owns two that agree,
    // fitting 6 two that do not.
    const auto payload = [](Stream& s) { return s.resize(std::max<std::size_t>(s.size(), 160)).bytes(); };
    Stream small;
    pair_at(small, 44, 0.05, 0.1);
    Stream other;
    pair_at(other, 44, 0.1, 0.2);
    // The streams small and other get their final 60 bytes inside this list. Items of a braced
    // list are evaluated from left to right, so the later small.bytes() calls rely on the item of
    // fitting 4, with its resize, standing first.
    const auto stream = scanner_fixtures::cat({scanner_fixtures::data_object(1, payload(two)), scanner_fixtures::data_object(2, payload(mixed)),
                                               scanner_fixtures::data_object(3, payload(off)), scanner_fixtures::data_object(4, small.resize(60).bytes()),
                                               scanner_fixtures::data_object(5, small.bytes()), scanner_fixtures::data_object(5, small.bytes()),
                                               scanner_fixtures::data_object(6, small.bytes()), scanner_fixtures::data_object(6, other.resize(60).bytes())});
    auto file = scanner_fixtures::file_of({{"Partitions/1", stream}});
    std::vector<DecodedElement> elements;
    for (std::uint32_t id = 1; id <= 6; ++id) elements.push_back(element("PipeFitting", id, {0, 0, 0, 1, 1, 1}));
    mep::attach_fitting_nominal_diameters(file, 2023, elements);
    EXPECT_TRUE(std::isnan(number(elements[0], "m_fitting_nominal_diameter")));
    mep::attach_fitting_nominal_diameters(file, 2024, elements);
    // NaN marks a fitting that gets no field: 2 has two diameters, 0.1 and 0.15, 3 has a direction
    // 1.000001 long instead of 1, and 6 has objects that disagree. NaN cannot be compared for
    // equality, hence the branch below.
    const double expected[] = {0.1, std::nan(""), std::nan(""), 0.1, 0.1, std::nan("")};
    for (std::size_t k = 0; k < 6; ++k) {
        const double got = number(elements[k], "m_fitting_nominal_diameter");
        if (std::isnan(expected[k])) EXPECT_TRUE(std::isnan(got)) << k;
        else EXPECT_EQ(got, expected[k]) << k;
    }
}

TEST(MepScans, PipeCurveDiametersOnlyFromInsideTheObject) {
    // An object of 600 bytes at 10 holds (0.05, 0.06) at its offsets 549 and 557.
    Stream s;
    s.put<double>(10 + 549, 0.05).put<double>(10 + 557, 0.06).resize(700);
    const auto bytes = s.bytes();
    struct Case {
        std::uint64_t start, end;
        bool found;
    };
    // The outer diameter takes offsets 557 to 564, so the object must be at least 565 bytes long,
    // its end being exclusive. The last case has its end before its start, where a length taken
    // from unsigned numbers would wrap to a huge value.
    for (const auto& c : std::vector<Case>{{10, 610, true},
                                           {10, 10 + 565, true},
                                           {10, 10 + 564, false},  // the outer diameter's last byte lies past it
                                           {10, 300, false},       // a short object never reads the next record
                                           {10, 5000, false},      // an end past the stream
                                           {610, 10, false}}) {
        const auto d = mep::pipe_curve_diameters(bytes, c.start, c.end);
        EXPECT_EQ(d.has_value(), c.found) << c.start << " " << c.end;
        if (d) {
            EXPECT_EQ(*d, (std::pair{0.05, 0.06}));
        }
    }
    Stream inverted;  // outer not larger than inner
    inverted.put<double>(549, 0.06).put<double>(557, 0.05).resize(600);
    EXPECT_FALSE(mep::pipe_curve_diameters(inverted.bytes(), 0, 600));
}

TEST(MepScans, SystemsNamedAndTheirMembers) {
    constexpr std::uint16_t kElectrical = 300, kPiping = 301;
    // A system object: the class tag as the low half of the first payload
    // word (its upper half varies and is not part of the tag), then its bytes.
    auto system = [](std::uint32_t id, std::uint16_t tag, const Stream& rest) {
        constexpr std::uint32_t kUpper[] = {0xFFFF, 0x0001, 0, 0x8000};
        Stream p(std::byte{0});
        p.put<std::uint32_t>(0, std::uint32_t{tag} | kUpper[id % 4] << 16).put_bytes(4, rest.bytes());
        return scanner_fixtures::data_object(id, p.bytes());
    };
    Stream electrical(std::byte{0});
    // The count at 28 says one item, which fills the 32 bytes from offset 32 and so puts the name
    // at 64. In the system built next the count is 0, and the name's own length follows at 32
    // directly.
    electrical.fill(0, 8, std::byte{0xFF}).put<std::uint8_t>(8, 1).put<std::uint32_t>(28, 1);  // one item of 32 bytes
    electrical.counted_text(64, "Power");
    Stream unnamed(std::byte{0});
    unnamed.fill(0, 8, std::byte{0xFF}).put<std::uint8_t>(8, 1).put<std::uint32_t>(28, 0).put<std::uint32_t>(32, 0);
    Stream piping(std::byte{0});
    // The text at 3 ends in a control character and is passed over; the name comes from the one at
    // 20.
    piping.counted_text(3, "Bad\x01").counted_text(20, "Cold Water");
    Stream other(std::byte{0});
    other.counted_text(0, "Hot Water");
    // Members: element 20 names systems 101 (at an odd offset) to 104; element
    // 102 names itself.
    Stream member(std::byte{0});
    // The system ids stand at offsets 5, 13, 17 and 21, so a scan in steps of four bytes from 0
    // would find none of them.
    member.put<std::uint32_t>(0, 7).put<std::uint32_t>(5, 101).put<std::uint32_t>(13, 102).put<std::uint32_t>(17, 103).put<std::uint32_t>(21, 104);
    Stream self(std::byte{0});
    self.put<std::uint32_t>(0, 7).put<std::uint32_t>(4, 102);
    const auto stream = scanner_fixtures::cat({system(101, kElectrical, electrical), system(102, kPiping, piping), system(103, kElectrical, unnamed),
                                               system(104, kPiping, piping), system(104, kPiping, other),
                                               scanner_fixtures::data_object(20, member.resize(28).bytes()),
                                               scanner_fixtures::data_object(102, self.resize(24).bytes())});
    auto file = scanner_fixtures::file_of(
        {{"Partitions/1", stream},
         {"Formats/Latest", rvt_test::grammar_with_tags({{kElectrical, "RbsElectricalSystem"}, {kPiping, "RbsPipingSystem"}})}});
    std::vector<DecodedElement> a{element("Pipe", 20, {0, 0, 0, 1, 1, 1})}, b{element("PipingSystem", 102, {0, 0, 0, 1, 1, 1})};
    std::array<mep::ElementList*, 2> groups{&a, &b};
    mep::attach_mep_systems(file, 2023, groups);
    EXPECT_TRUE(mep::mep_systems_from_fields(a[0].fields).empty());
    mep::attach_mep_systems(file, 2025, groups);
    // System 104 has two objects with different names, Cold Water and Hot Water. The membership is
    // still reported, but without a name.
    EXPECT_EQ(mep::mep_systems_from_fields(a[0].fields),
              (std::vector<std::pair<std::uint32_t, std::optional<std::string>>>{{101, "Power"}, {102, "Cold Water"}, {103, "<unnamed>"}, {104, std::nullopt}}));
    // Element 102 is itself the system its object names; it does not become its own member.
    EXPECT_TRUE(mep::mep_systems_from_fields(b[0].fields).empty());
}

TEST(MepScans, ConnectorPairsFromNativeJoinsOrTheJoinRecordsOf2025) {
    FakeWalk fake;
    // Connector 3 is joined to 40 and 12 (the lower partner is written); the
    // partner id 2^33 of connector 4 writes nothing.
    fake.records = {record(5, "FamilyInstance",
                           {connector(1, 3, {join_ref(40, 0)}), connector(2, 3, {join_ref(12, 1)}),
                            connector(3, 4, {join_ref(std::int64_t{1} << 33, 0), join_ref(13, 2)})})};
    std::vector<DecodedElement> elements{element("PipeFitting", 5, {0, 0, 0, 1, 1, 1}), element("Pipe", 6, {0, 0, 0, 1, 1, 1})};
    auto file = small_file(2024);
    mep::attach_connector_pairs(file, 2024, elements, fake.walk());
    EXPECT_EQ(mep::connector_joins_from_fields(elements[0].fields), (std::vector<mep::Join>{{3, 12, 1}, {4, 13, 2}}));

    // The 2025 fallback: join records of fittings (2, owner, n, 1, joined, m, 1).
    auto join = [](Stream& s, std::size_t at, std::uint64_t owner, std::uint32_t n, std::uint64_t joined, std::uint32_t m) {
        s.put<std::uint32_t>(at, 2).put<std::uint64_t>(at + 4, owner).put<std::uint32_t>(at + 12, n).put<std::uint32_t>(at + 16, 1);
        s.put<std::uint64_t>(at + 20, joined).put<std::uint32_t>(at + 28, m).put<std::uint32_t>(at + 32, 1);
    };
    Stream s(std::byte{0x5A});
    join(s, 0, 5, 1, 6, 0);
    join(s, 40, 5, 8, 6, 0);   // connector number above 7
    join(s, 80, 5, 2, 99, 0);  // joined element not in the group
    s.resize(200);
    auto file2025 = partition_fixture::open_file({.year = 2025, .partitions = {{"Partitions/1", s.bytes()}}});
    // With the walk failing, the joins can come from the join records alone. The second call below
    // has the same file and the same failing walk but passes 2024 and yields nothing, so the
    // fallback depends on the year passed in.
    fake.fail = true;
    std::vector<DecodedElement> fresh{element("PipeFitting", 5, {0, 0, 0, 1, 1, 1}), element("Pipe", 6, {0, 0, 0, 1, 1, 1})};
    // Copied before the first call, since that call adds fields to fresh.
    auto again = fresh;
    mep::attach_connector_pairs(file2025, 2025, fresh, fake.walk());
    EXPECT_EQ(mep::connector_joins_from_fields(fresh[0].fields), (std::vector<mep::Join>{{1, 6, 0}}));
    mep::attach_connector_pairs(file2025, 2024, again, fake.walk());
    EXPECT_TRUE(mep::connector_joins_from_fields(again[0].fields).empty());
}

TEST(MepDucts, AxesFromTheirBoxesAndSizes) {
    auto sized = [](std::uint32_t id, std::array<double, 6> box, double w, double h) {
        auto e = element("Duct", id, box);
        e.fields.emplace_back("m_curve_width", InstanceField::floating(w, 8));
        e.fields.emplace_back("m_curve_height", InstanceField::floating(h, 8));
        return e;
    };
    Stream s;
    connector_entry(s, 100, 700, 2, {5, 0, 0.1});
    s.resize(200);
    auto file = scanner_fixtures::file_of({{"Partitions/1", s.bytes()}});
    // Duct 1 is 5 long with 0.4 across y and 0.2 across z, so one direction remains for the axis,
    // through y = 0 and z = 0.1. Duct 2 is a cube of 0.3, where each direction would fit. Duct 3
    // is 0.203 high against a height of 0.2 and matches none.
    std::vector<DecodedElement> elements{sized(1, {0, -0.2, 0, 5, 0.2, 0.2}, 0.4, 0.2), sized(2, {0, 0, 0, 0.3, 0.3, 0.3}, 0.3, 0.3),
                                         sized(3, {0, -0.2, 0, 5, 0.2, 0.203}, 0.4, 0.2)};
    mep::attach_duct_end_keys(file, 2023, elements);
    EXPECT_FALSE(mep::point_from_fields(elements[0].fields, "m_duct_start_x", "m_duct_start_y", "m_duct_start_z"));
    mep::attach_duct_end_keys(file, 2024, elements);
    EXPECT_EQ(mep::point_from_fields(elements[0].fields, "m_duct_start_x", "m_duct_start_y", "m_duct_start_z"), (mep::Point3{0, 0, 0.1}));
    EXPECT_EQ(mep::point_from_fields(elements[0].fields, "m_duct_end_x", "m_duct_end_y", "m_duct_end_z"), (mep::Point3{5, 0, 0.1}));
    // No connector lies at the start, which reads back as an empty list; the entry at (5, 0, 0.1)
    // gives the key of the end.
    EXPECT_EQ(mep::end_keys_from_fields(elements[0].fields, "m_duct_start_keys", "m_duct_end_keys"),
              (std::pair{std::vector<mep::EndKey>{}, std::vector<mep::EndKey>{{700, 2}}}));
    for (const std::size_t k : {1, 2})
        EXPECT_FALSE(mep::point_from_fields(elements[k].fields, "m_duct_start_x", "m_duct_start_y", "m_duct_start_z")) << k;
}

}  // namespace
