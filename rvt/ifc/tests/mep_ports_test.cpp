// Pipes, ducts and a fitting as the MEP recovery leaves them: their segment
// sets, ports, connections and system, the ports of the fitting from its
// native records, and the written file.

#include <gtest/gtest.h>

#include "rvt/ifc/export_diagnostics.hpp"
#include "rvt/ifc/mep_ports.hpp"
#include "rvt/ifc/model_assembly.hpp"
#include "rvt/ifc/tests/step_checker.hpp"
#include "rvt/research/partition_schema_mvp/mep.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using namespace rvt::ifc::entities;
using rvt::DecodedElement;
using rvt::InstanceField;
namespace mep = rvt::research::partition_schema_mvp::mep;
namespace ports = rvt::ifc::mep_ports;
using Field = std::pair<std::string, InstanceField>;

Field num(std::string n, double v) { return {std::move(n), InstanceField::floating(v, 8)}; }
Field txt(std::string n, std::string v) { return {std::move(n), InstanceField::text_value(std::move(v))}; }

// The common fields come first and the caller's fields are appended after them. The location
// height of 2.9 differs from the pipe axis height of 3, so a result taken from the wrong one would
// show.
DecodedElement element(std::string cls, std::uint32_t id, std::vector<Field> fields) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    e.fields = {txt("m_source", "partition_element_record"), num("m_locationX", 5), num("m_locationY", 0), num("m_locationZ", 2.9),
                num("m_bboxWidth", 10), num("m_bboxDepth", 0.2), num("m_bboxHeight", 0.2)};
    for (auto& f : fields) e.fields.push_back(std::move(f));
    return e;
}

// A pipe along x at height 3, with its joins and the system 7.
DecodedElement pipe(std::uint32_t id, double x0, double x1, std::vector<mep::Join> joins, std::string system,
                    std::vector<mep::EndKey> start = {}, std::vector<mep::EndKey> end = {}) {
    auto e = element("Pipe", id,
                     {num("m_pipe_axis_start_x", x0), num("m_pipe_axis_start_y", 0), num("m_pipe_axis_start_z", 3),
                      num("m_pipe_axis_end_x", x1), num("m_pipe_axis_end_y", 0), num("m_pipe_axis_end_z", 3),
                      num("m_pipe_radius", 0.05), num("m_pipe_inner_diameter", 0.08), txt("m_mep_system_7", std::move(system)),
                      {"m_pipe_start_keys", mep::end_keys_field(start)}, {"m_pipe_end_keys", mep::end_keys_field(end)}});
    // A join is written as own connector, other element, other connector: {1, 30, 0} on pipe 10
    // ties its connector 1 to connector 0 of element 30.
    mep::push_joins(e, joins);
    return e;
}

// The result holds positions in the entities list, such as those of the occurrence sets, so the
// two have to be kept together.
struct Mapped {
    std::vector<IfcEntity> entities;
    std::vector<rvt::ifc::Storey> storeys;
    rvt::ifc::TypedMappingResult result;
};

// Two joins agree from both sides: 10:1 with 30:0, and 11:0 with 30:1. Pipes 12 and 13 both claim
// connector 11:1, which pipe 11 itself never mentions, and so form the conflict. The order of the
// list matters, since the lines below reach elements by position.
std::vector<DecodedElement> mep_elements() {
    std::vector<DecodedElement> elements{
        pipe(10, 0, 10, {{1, 30, 0}}, "Cold Water", {{10, 0}}, {{10, 1}}),
        pipe(11, 10.2, 20, {{0, 30, 1}}, "Other"),
        pipe(12, 0, 1, {{0, 11, 1}}, ""),
        pipe(13, 0, 1, {{0, 11, 1}}, ""),
        element("PipeFitting", 30, {txt("m_mep_system_7", "Cold Water")}),
        element("Duct", 20, {num("m_duct_start_x", 0), num("m_duct_start_y", 5), num("m_duct_start_z", 3), num("m_duct_end_x", 4),
                             num("m_duct_end_y", 5), num("m_duct_end_z", 3), num("m_duct_length", 4), txt("m_duct_shape", "ROUND")}),
    };
    // The fitting repeats from its side what pipes 10 and 11 state, so each of these joins is
    // confirmed twice.
    mep::push_joins(elements[4], {{0, 10, 1}, {1, 11, 0}});
    // Each inner pair is a connector index and a direction code. Code 3 on connector 0 of pipe 11
    // is expected to give no flow direction.
    elements[1].fields.push_back({"m_pipe_flow_directions",
                                  InstanceField::list_of({InstanceField::list_of({InstanceField::integer(0, 4, false),
                                                                                  InstanceField::integer(3, 4, true)})})});
    // Pipe 10 has code 2 on connector 0 and code 1 on connector 1, which the tests expect as
    // SOURCE and SINK.
    elements[0].fields.push_back({"m_pipe_flow_directions",
                                  InstanceField::list_of({InstanceField::list_of({InstanceField::integer(0, 4, false),
                                                                                  InstanceField::integer(2, 4, true)}),
                                                          InstanceField::list_of({InstanceField::integer(1, 4, false),
                                                                                  InstanceField::integer(1, 4, true)})})});
    // A tap is a connector index and a fraction of the duct's length. Connector 2 at 0.25 of a
    // duct running from x = 0 to 4 lies at x = 1.
    elements[5].fields.push_back({"m_duct_taps", InstanceField::list_of({InstanceField::list_of(
                                                     {InstanceField::integer(2, 4, false), InstanceField::floating(0.25, 8)})})});
    for (auto& e : elements) e.provenance.confidence = 0.8f;
    return elements;
}

Mapped mep_model() {
    const auto elements = mep_elements();
    Mapped m;
    std::vector<const DecodedElement*> ptrs;
    // The pointers refer to the local list, which stays alive and unchanged until the mapping call
    // has returned.
    for (const auto& e : elements) ptrs.push_back(&e);
    m.result = rvt::ifc::append_typed_production_elements(ptrs, {m.entities, m.storeys}, true);
    return m;
}

// The returned pointers lead into the given vector and become invalid when it grows, so collect
// them again after a call that adds entities.
template <typename T>
std::vector<const T*> all(const std::vector<IfcEntity>& entities) {
    std::vector<const T*> out;
    for (const auto& e : entities)
        if (const auto* t = e.as<T>()) out.push_back(t);
    return out;
}

// Null when no port has this key. Where a test dereferences the result directly, a missing port
// would crash it instead of failing cleanly.
const Port* port(const std::vector<IfcEntity>& entities, std::uint32_t element, std::uint32_t connector) {
    for (const auto* p : all<Port>(entities))
        if (p->key == PortKey{element, connector}) return p;
    return nullptr;
}

// Gives the first match in entity order and goes on past sets of the right name that lack the
// property. Several pipes carry sets of the same name, so the answer belongs to the first of them,
// which is pipe 10 here.
const Property* property(const std::vector<IfcEntity>& entities, std::string_view set, std::string_view name) {
    for (const auto* s : all<ElementPropertySet>(entities))
        if (s->set.name == set)
            for (const auto& p : s->set.properties)
                if (p.name == name) return &p;
    return nullptr;
}

TEST(MepPorts, SegmentsGetPortsConnectionsAndTheirSystem) {
    const auto m = mep_model();
    // Each join is stated by both of its ends and written once; the two
    // pipes naming connector 11:1 make it conflict.
    const auto connections = all<PortConnection>(m.entities);
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[0]->first, (PortKey{10, 1}));
    EXPECT_EQ(connections[0]->second, (PortKey{30, 0}));
    // One count for pipe 12 and one for pipe 13, as neither of their joins to 11:1 becomes a
    // connection.
    EXPECT_EQ(m.result.counters.at("connector_named_with_conflicting_partners"), 2u);

    const auto* start = port(m.entities, 10, 0);
    ASSERT_TRUE(start && start->position && start->direction);
    EXPECT_EQ(start->position->x, 0);
    // Port directions point out of the segment: the pipe runs along +x, so its start port looks
    // along -x.
    EXPECT_EQ(start->direction->x, -1);
    EXPECT_EQ(start->flow_direction, "SOURCE");
    EXPECT_EQ(port(m.entities, 10, 1)->flow_direction, "SINK");
    EXPECT_EQ(port(m.entities, 10, 1)->position->x, 10);
    EXPECT_FALSE(port(m.entities, 11, 0)->position);      // no end keys
    EXPECT_FALSE(port(m.entities, 11, 0)->flow_direction);  // code 3 names no direction
    const auto* tap = port(m.entities, 20, 2);
    ASSERT_TRUE(tap && tap->position);
    EXPECT_EQ(tap->position->x, 1);
    EXPECT_EQ(tap->predefined_type, "DUCT");

    const auto systems = all<System>(m.entities);
    ASSERT_EQ(systems.size(), 1u);
    EXPECT_EQ(systems[0]->name, "Cold Water");
    // The four pipes and the fitting all carry the field of system 7 and are grouped by it, even
    // though pipe 11 says "Other" and two names are empty. The duct has no such field and stays
    // out.
    EXPECT_EQ(systems[0]->members.size(), 5u);

    EXPECT_EQ(property(m.entities, "Qto_PipeSegmentBaseQuantities", "Length")->value.real, 10);
    // The invert is the axis height less half of the inner diameter: 3 - 0.08 / 2 = 2.96. The
    // outer radius of 0.05 would give 2.95.
    EXPECT_NEAR(property(m.entities, "Pset_PipeSegmentOccurrence", "InvertElevation")->value.real, 2.96, 1e-12);
    EXPECT_EQ(property(m.entities, "Pset_DuctSegmentTypeCommon", "Shape")->value.labels, std::vector<std::string>{"ROUND"});

    rvt::ifc::IfcModel model;
    model.name = "MEP";
    model.global_ids.seed = "mep";
    model.release_year = 2024;
    model.storeys = {{"Level 1", 0.0}};
    model.entities = m.entities;
    const std::string text = rvt::ifc::testing::write_model(model);
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // problems found.
    EXPECT_EQ(rvt::ifc::testing::check_step(text), std::vector<std::string>{});
    for (const auto* name : {"IFCDISTRIBUTIONPORT(", "IFCRELCONNECTSPORTS(", "IFCRELNESTS(", "IFCSYSTEM(", "IFCRELASSIGNSTOGROUP("})
        EXPECT_NE(text.find(name), std::string::npos) << name;
}

// The joins the mapping could not confirm are counted in the exported
// model's tallies.
TEST(MepPorts, ConflictingJoinsReachTheModelTallies) {
    auto file = partition_fixture::open_file({});
    const rvt::WalkScanLimits limits;
    // The elements are stored as the file's walk before the export runs, under the same limits
    // that the export is given, so the export works from them.
    file.store_walk(80, limits, std::make_shared<const rvt::ElementList>(mep_elements()));
    auto model = rvt::ifc::export_rvt_doc_reporting(file, false, 0, limits, rvt::WalkerControl{});
    ASSERT_TRUE(model) << model.error().text();
    // The whole tally is compared, so a further mapping counter would fail the test too.
    EXPECT_EQ(rvt::ifc::exported_model_diagnostics(*model).model_tallies.mapping_counters,
              (rvt::ifc::Tally{{"connector_named_with_conflicting_partners", 2}}));
}

// A pipe gets its invert elevation set only when its sets hold none yet,
// and the mapping lists every such set it added.
TEST(MepPorts, InvertElevationOnlyWhenNotHeldAlready) {
    const auto m = mep_model();
    // One set for each of the four pipes; the duct and the fitting get none.
    ASSERT_EQ(m.result.occurrence_sets.size(), 4u);
    for (const auto i : m.result.occurrence_sets) {
        const auto* set = m.entities.at(i).as<ElementPropertySet>();
        ASSERT_TRUE(set);
        EXPECT_EQ(set->set.name, "Pset_PipeSegmentOccurrence");
    }

    // The held value of 1 differs from the 2.96 the pipe would give, so what counts is that the
    // property is there and not that it agrees.
    const PropertySet held{"Pset_PipeSegmentOccurrence", {{"InvertElevation", PropertyValue::of_real(PropertyValue::Kind::LengthFeet, 1)}}};
    const auto invert_sets = [](const std::vector<IfcEntity>& entities) {
        std::size_t n = 0;
        for (const auto* s : all<ElementPropertySet>(entities)) n += s->set.name == "Pset_PipeSegmentOccurrence";
        return n;
    };
    for (const int where : {0, 1, 2}) {  // held nowhere, in the pending sets, after the product
        ports::MepFacts facts;
        std::vector<IfcEntity> entities{IfcEntity{Element{}}};
        std::vector<PropertySet> pending;
        if (where == 1) pending.push_back(held);
        // The 0 ties the set to the product at position 0 of the list.
        if (where == 2) entities.push_back(IfcEntity{ElementPropertySet{held, 0}});
        facts.add(entities, 0, pipe(10, 0, 10, {}, ""), "IFCPIPESEGMENT", pending);
        // The pending set joins the list only later.
        EXPECT_EQ(invert_sets(entities), where == 1 ? 0u : 1u) << where;
        // Only a set that the call itself added is listed. In case 2 the entities do hold one such
        // set, but it was there before, so the list stays empty.
        EXPECT_EQ(facts.occurrence_sets().size(), where == 0 ? 1u : 0u) << where;
    }
}

TEST(MepPorts, FamilyInstancePortsFromTheirTypesAndFlowsAcrossConnections) {
    using namespace native_graph_fixture;
    auto m = mep_model();
    // The family's cells give the domain of each connector index. Domain 3 is expected to come out
    // as a PIPE port.
    auto cell = [](std::int64_t index) { return object("ConnectorDataCell", {{"m_index", i(index)}, {"m_domain", i(3)}}); };
    // Each type connector has its index and an identity transform at the origin, and is matched
    // with the family's cell of the same index.
    auto item = [](std::int64_t index) {
        return obj({{"m_index", i(index)},
                    {"m_trf", obj({{"m_or", nums({0, 0, 0})}, {"m_3x3", list({nums({1, 0, 0}), nums({0, 1, 0}), nums({0, 0, 1})})}})}});
    };
    FakeWalk fake;
    // The records form a chain: instance 30 names symbol 40, which lists the connectors and names
    // family 50, which holds their domains.
    fake.records = {
        record(50, "Family", {cell(0), cell(1)}),
        record(40, "FamilySymbol", {object("FamilySymbol", {{"m_arrConnectorData", list({item(0), item(1)})}, {"m_familyId", id(50)}})}),
        record(30, "FamilyInstance", {object("InstanceInfo", {{"m_symbolId", id(40)}})}),
        // The stored calculation of pipe 11's connector 0: system code 1.
        record(11, "Pipe", {object("Connector", {{"m_nIndex", u(0)}}, 4),
                            object("SegmentConnectorCalculation",
                                   {{"m_pConnector", obj({{"pointer_token", u(4)}})}, {"m_eDirection", i(1)}, {"m_eSystemType", i(1)}})}),
    };
    auto file = small_file(2023);
    // The pair names instance 30 and its symbol 40. The ports are added to the entity list itself,
    // which is why they are looked up after this call.
    ports::attach_family_instance_ports(file, m.entities, {{30, 40}}, fake.walk());
    const auto* a = port(m.entities, 30, 0);
    const auto* b = port(m.entities, 30, 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->predefined_type, "PIPE");
    EXPECT_FALSE(a->position);  // release 2023: no transforms
    // Connected to pipe 10's sink, the fitting's connector 0 becomes a source.
    EXPECT_EQ(a->flow_direction, "SOURCE");
    // Pipe 11's connector 0 took its calculation; the fitting's connector 1
    // across from it takes the opposite flow and the system.
    EXPECT_EQ(port(m.entities, 11, 0)->flow_direction, "SINK");
    EXPECT_EQ(port(m.entities, 11, 0)->system_type, "VENTILATION");
    EXPECT_EQ(b->flow_direction, "SOURCE");
    EXPECT_EQ(b->system_type, "VENTILATION");

    // Neither candidates nor ports: no walk.
    std::vector<IfcEntity> none;
    const int walks = fake.walks;
    // The candidate pair is still passed, but there are no entities it could apply to, so the walk
    // counter must not move.
    ports::attach_family_instance_ports(file, none, {{30, 40}}, fake.walk());
    EXPECT_EQ(fake.walks, walks);
}

}  // namespace
