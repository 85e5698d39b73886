/*
 * Builds small object graphs by hand, serves them to the connector readers through a fake record
 * walk, and checks the ports, flow directions, calculations and joins that come back. The data
 * hang together by number: an instance names its type, the type names its family, the family holds
 * cells and parameter blocks, and a calculation reaches its connector through a pointer token.
 * FakeWalk holds the records to serve and the id sets it was asked for. Its fail switch stays on
 * once set, so the tests that use it do so last.
 */
#include <gtest/gtest.h>

#include "rvt/research/native_connectors.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

using namespace native_graph_fixture;
namespace nc = rvt::research::native_connectors;

// A connector item of a type: its number and its frame (origin, third column).
Fv connector_item(std::int64_t index, std::array<double, 3> axis) {
    // The matrix is written as three rows, so the axis is spread over the last entry of each row.
    // Reading a row in place of the column would give {0, 0, 1} for the third row only by chance,
    // which is why one test uses a tilted axis.
    return obj({{"m_index", i(index)},
                {"m_trf", obj({{"m_or", nums({1, 2, 3})},
                               {"m_3x3", list({nums({1, 0, axis[0]}), nums({0, 1, axis[1]}), nums({0, 0, axis[2]})})}})}});
}

GraphObject cell(std::int64_t index, std::int64_t domain, std::uint64_t offset) {
    return object("ConnectorDataCell",
                  {{"m_index", i(index)}, {"m_domain", i(domain)}, {"m_oRelevantParams", obj({{"offset", u(offset)}})}});
}

// The first entry is a decoy with another parameter id and the value 99, so a reader that takes
// the first entry instead of looking up the id gives a wrong direction. In the tests a block
// starts one past the offset of its cell, for example offset 10 and start 11.
GraphObject params(std::uint64_t start, std::int64_t param, std::int64_t value) {
    auto o = object("FamilyParams", {{"m_params", list({obj({{"m_paramId", id(-7)}, {"m_int", i(99)}}),
                                                          obj({{"m_paramId", id(param)}, {"m_int", i(value)}})})}});
    o.start = start;
    return o;
}

GraphObject calculation(std::string cls, std::uint32_t token, std::optional<std::int64_t> direction,
                        std::optional<std::int64_t> system) {
    // The calculation names its connector by token, not by index. Token 5 here has to match the
    // token of a connector object in the same record, whose m_nIndex then gives the connector
    // number.
    Members m{{"m_pConnector", obj({{"pointer_token", u(token)}})}};
    // An absent value leaves the member out altogether, which is a different input from a member
    // holding 0.
    if (direction) m.push_back({"m_eDirection", i(*direction)});
    if (system) m.push_back({"m_eSystemType", i(*system)});
    return object(std::move(cls), std::move(m));
}

GraphObject connector(std::uint32_t token, std::uint64_t index) { return object("Connector", {{"m_nIndex", u(index)}}, token); }

TEST(NativeConnectors, InstancePortsFromTypeFamilyAndCalculations) {
    FakeWalk fake;
    fake.records = {
        // Family 50: connectors 1 and 2 of domain 3, connector 3 of domain 2;
        // flow parameters SINK-by-calculation (0) for 1 and 2.
        record(50, "Family", {cell(1, 3, 10), cell(2, 3, 20), cell(3, 2, 30), params(11, -1140248, 0), params(21, -1140248, 0),
                              params(31, -1140219, 1)}),
        // Type 40 lists 1, 2, 3 and 7 (7 has no cell); connector 2's axis is
        // 2e-6 too long.
        record(40, "FamilySymbol",
               {object("FamilySymbol", {{"m_arrConnectorData", list({connector_item(1, {0, 0, 1}), connector_item(2, {0, 0, 1.000002}),
                                                                   connector_item(3, {0, 0.6, 0.8000004}), connector_item(7, {0, 0, 1})})},
                                        {"m_familyId", id(50)}})}),
        record(41, "FamilySymbol", {object("FamilySymbol", {{"m_arrConnectorData", list({connector_item(7, {0, 0, 1})})},
                                                            {"m_familyId", id(50)}})}),
        record(1, "FamilyInstance", {object("FamilyInstance", {}), object("InstanceInfo", {{"m_symbolId", id(40)}}), connector(5, 1),
                                     calculation("SegmentConnectorCalculation", 5, 1, std::nullopt)}),
        record(2, "FamilyInstance", {object("FamilyInstance", {})}),  // no own type: ports without frames
        record(3, "FamilyInstance", {object("InstanceInfo", {{"m_symbolId", id(41)}})}),
        // A further element: two calculations for connector 2, the last one
        // kept; a class that only starts like the segment calculation is not read.
        record(9, "Duct", {connector(1, 2), connector(2, 4), calculation("MEPFamilyConnectorCalculationX", 1, 2, 5),
                           calculation("MEPFamilyConnectorCalculation", 1, 0, 6), calculation("SegmentConnectorCalculationX", 2, 1, 1)}),
    };
    auto file = small_file(2025);
    // The first map gives each instance its type, and the set names further elements whose
    // calculations are wanted. Instance 2 gets type 40 from this map alone, since its own record
    // holds no InstanceInfo.
    const auto ports = nc::connector_ports(file, {{1, 40}, {2, 40}, {3, 41}}, {9}, fake.walk());
    ASSERT_TRUE(ports);
    ASSERT_EQ(ports->instance_ports.size(), 2u);  // instance 3's only connector has no cell
    const nc::ConnectorFrame up{{1, 2, 3}, {0, 0, 1}};
    // This axis has a length of about 1.0000003 and is still accepted, and it comes back
    // unrounded. The one of length 1.000002 is beyond the tolerance, so connector 2 below has a
    // port but no frame.
    const nc::ConnectorFrame turned{{1, 2, 3}, {0, 0.6, 0.8000004}};
    // Connector 1 is SINK because its family parameter is 0 and the calculation on token 5 has
    // direction 1. Connector 2 has the same parameter but no calculation, so its direction stays
    // empty. Connector 3 has parameter 1, which settles the direction without a calculation.
    EXPECT_EQ(ports->instance_ports.at(1),
              (std::vector<nc::InstancePort>{{1, 3, "SINK", std::nullopt, up}, {2, 3, std::nullopt, std::nullopt, std::nullopt},
                                             {3, 2, "SOURCEANDSINK", std::nullopt, turned}}));
    // Without an own type the ports still come from type 40 and keep number, domain and the
    // direction fixed by the family. Only the frames are missing, and connector 1 loses its
    // direction because this instance has no calculation.
    EXPECT_EQ(ports->instance_ports.at(2),
              (std::vector<nc::InstancePort>{{1, 3, std::nullopt, std::nullopt, std::nullopt},
                                             {2, 3, std::nullopt, std::nullopt, std::nullopt},
                                             {3, 2, "SOURCEANDSINK", std::nullopt, std::nullopt}}));
    // The key is the element and the connector index, so token 1 becomes connector 2. Connector 4
    // has no entry, as its only calculation is of a class that is not read. The calculation of
    // instance 1 does not show up here either, because only element 9 was asked for.
    EXPECT_EQ(ports->element_calculations,
              (std::map<std::pair<std::uint64_t, std::uint32_t>, nc::Calculation>{{{9, 2}, {0, 6}}}));
    // The last walk asks for instances, the further element and both types in one set; family 50
    // is not in it.
    EXPECT_EQ(fake.asked.back(), (std::set<std::uint64_t>{1, 2, 3, 9, 40, 41}));

    // Three parameter blocks for two cells give no flow directions.
    const std::vector<GraphObject> family{cell(1, 3, 10), cell(2, 1, 20), params(11, -1140248, 1), params(21, -1140219, 2),
                                          params(31, -1140219, 2)};
    EXPECT_TRUE(nc::family_flow_directions(family).empty());
    // Dropping the fifth object leaves two blocks for two cells, and each cell gets its own value:
    // 1 for connector 1 and 2 for connector 2.
    EXPECT_EQ(nc::family_flow_directions(std::span(family).first(4)), (std::map<std::int64_t, std::int64_t>{{1, 1}, {2, 2}}));
    // The records are still in place, so the empty result below can only come from the failing
    // walk.
    fake.fail = true;
    EXPECT_FALSE(nc::connector_ports(file, {{1, 40}}, {}, fake.walk()));
}

TEST(NativeConnectors, FlowDirectionFromSystemTypeAndCalculation) {
    // Domain 1 with flow parameter 0: the calculation's direction decides,
    // system type 3 makes it both ways whatever the direction says.
    struct Case {
        std::optional<std::int64_t> flow, direction, system;
        std::optional<std::string> expected;
    };
    // The order is flow, direction, system and expected result. With flow 2 the result is SOURCE
    // although the calculation says 1, so the parameter wins unless it is 0. A missing flow or the
    // unknown value 5 gives no direction even when a calculation is there, and so does the unknown
    // direction 7 under flow 0.
    const Case cases[] = {
        {0, 0, std::nullopt, "SOURCEANDSINK"}, {0, 2, std::nullopt, "SOURCE"}, {0, 7, std::nullopt, std::nullopt},
        {0, 1, 3, "SOURCEANDSINK"},            {2, 1, std::nullopt, "SOURCE"},  {std::nullopt, 1, std::nullopt, std::nullopt},
        {5, 1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The connector number is 0 throughout this test, so zero must count as a real number and
        // not as a missing one.
        std::vector<GraphObject> family{cell(0, 1, 10)};
        // A case without a flow leaves the family with a cell and no parameter block at all.
        if (c.flow) family.push_back(params(11, -1140219, *c.flow));
        FakeWalk fake;
        fake.records = {record(50, "Family", family),
                        record(40, "FamilySymbol", {object("FamilySymbol", {{"m_arrConnectorData", list({connector_item(0, {0, 0, 1})})},
                                                                            {"m_familyId", id(50)}})}),
                        record(1, "FamilyInstance",
                               {object("InstanceInfo", {{"m_symbolId", id(40)}}), connector(5, 0),
                                calculation("SegmentConnectorCalculation", 5, c.direction, c.system)})};
        auto file = small_file(2025);
        const auto ports = nc::connector_ports(file, {{1, 40}}, {}, fake.walk());
        ASSERT_TRUE(ports);
        // Every case sets a direction, so it can be printed directly, while a missing flow prints
        // as -1.
        EXPECT_EQ(ports->instance_ports.at(1).at(0).flow_direction, c.expected) << c.flow.value_or(-1) << " " << *c.direction;
    }
}

TEST(NativeConnectors, InstanceJoinsFromConnectorReferences) {
    // Type and index are taken as ready values, so a case can pass a signed number where the
    // reader wants an unsigned one.
    auto ref = [](Fv type, std::int64_t partner, Fv index) {
        return obj({{"m_connType", std::move(type)}, {"m_id", id(partner)}, {"m_nIndex", std::move(index)}});
    };
    FakeWalk fake;
    fake.records = {
        record(9, "FamilyInstance",
               {object("Connector", {{"m_nIndex", u(2)},
                                     {"m_arrRefs", list({Fv::null(), u(4), ref(u(1), 5, u(1)), ref(u(1), 5, u(1)), ref(u(0), 6, u(1)),
                                                         ref(u(2), 6, u(1)), ref(u(1), 6, i(1)), ref(u(1), -3, u(1))})}}),
                object("Connector", {{"m_nIndex", i(3)}, {"m_arrRefs", list({ref(u(1), 7, u(0))})}}),
                object("Connector", {{"m_nIndex", u(4)}, {"m_arrRefs", u(1)}}),
                object("Connector", {{"m_nIndex", u(5)}, {"m_arrRefs", list({ref(u(1), 8, u(0))})}})}),
    };
    fake.records.push_back(fake.records.front());  // handed over twice
    auto file = small_file(2025);
    const auto joins = nc::family_instance_joins(file, {9}, fake.walk());
    ASSERT_TRUE(joins);
    // From the first connector only the reference to 5 survives, once, although it is listed twice
    // in a record that is itself served twice. Null, a bare number, the types 0 and 2, a signed
    // index and the negative partner are passed over. The connector with a signed number and the
    // one whose references are no list give nothing, yet the connector after them is still read,
    // and its partner index 0 is valid.
    EXPECT_EQ(*joins, (std::vector<nc::ConnectorPair>{{9, 2, 5, 1}, {9, 5, 8, 0}}));
    fake.fail = true;
    EXPECT_FALSE(nc::family_instance_joins(file, {9}, fake.walk()));
}

}  // namespace
