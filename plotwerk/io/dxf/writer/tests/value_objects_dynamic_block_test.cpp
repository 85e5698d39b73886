// Every dynamic-block kind written from its value reads back equal.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "value_bodies_fixture.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/extended_groups.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using namespace value_bodies;

// The numbers run on from the seed so that neighbouring fields differ and a swap is noticed: seed
// 10 gives 10, 11 and 12 in eval and 13, 14 and 15 in the three longs.
BlockElement element(std::string name, std::int32_t seed) {
    BlockElement e;
    e.eval = {-1, seed, seed + 1, -9999, {}, seed + 2};
    e.name = std::move(name);
    e.first_long = seed + 3;
    e.second_long = seed + 4;
    e.third_long = seed + 5;
    return e;
}

// Continues the numbering of element(): with seed 10 the name is "P10", the first property's
// connections hold 10 and 11, the second's 12, and first_long is 16, just past the element's last
// number.
BlockOnePointParameter one_point(std::int32_t seed) {
    BlockOnePointParameter p;
    p.parameter = {element("P" + std::to_string(seed), seed), true, false};
    p.position = {1.5, 2.5, 0};
    p.properties[0].connections = {{seed, "UpdatedX"}, {seed + 1, "UpdatedY"}};
    p.properties[1].connections = {{seed + 2, "Base"}};
    p.first_long = seed + 6;
    return p;
}

// Only the first and last of the four properties get connections, so the two between them are
// written as empty lists and the later ones must still land in the right place. The two flags are
// the reverse of those in one_point().
BlockTwoPointParameter two_point(std::int32_t seed) {
    BlockTwoPointParameter p;
    p.parameter = {element("T" + std::to_string(seed), seed), false, true};
    p.base_point = {0, 1, 0};
    p.end_point = {4, 1, 0};
    p.property_ids = {1, 2, 3, 4};
    p.properties[0].connections = {{seed, "UpdatedBase"}};
    p.properties[3].connections = {{seed + 1, "UpdatedEnd"}, {seed + 2, "Dist"}};
    p.short_177 = 1;
    return p;
}

// Only the step varies, which is enough to tell apart the two sets that the XY parameter carries.
BlockParameterValueSet value_set(double step) { return {2, 0.5, 10.0, step, {1.0, 2.5}, "Distance"}; }

// The action refers to handle 0x60, so a drawing that holds one also needs an entity with that
// handle. Its two ids are the seed and the number after it.
BlockAction action(std::int32_t seed) {
    return {element("A" + std::to_string(seed), seed), {3, 4, 0}, {Handle(0x60)}, {seed, seed + 1}};
}

// Builds one value for each layout, puts them all in a single drawing and sends it through the
// writer and reader twice, as AC1018 text and as AC1032 binary.
TEST(DxfValueObjects, DynamicBlockKindsReadBackEqual) {
    using K = DynamicBlockKind;
    // Seeds are at least ten apart and a helper goes no further than seed + 6, so the bodies built
    // here share no seeded numbers, and one read in place of another is noticed.
    BlockUserParameter user{one_point(10), 3, Handle(0x60), "d1", 40, 2.25, 7};
    BlockLinearParameter linear{two_point(20), "Distance", "Desc", 4.5, value_set(0.25)};
    BlockXYParameter xy{two_point(30), "H", "HD", "V", "VD", 1.5, 2.5, value_set(1), value_set(2)};
    BlockFlipGrip flip_grip{{element("G", 40), 1, 2, {5, 6, 0}, true, 3}, 9, {0, 1, 0}};
    BlockMoveAction move{action(50), {{{1, "Xd"}, {2, "Yd"}}}, 0.5, 1.5, 2};
    BlockBasePointAction scale{{action(60), {7, 8, 0}, {{{1, "a"}, {2, "b"}}}, true, {1, 1, 0}},
                               {{3, "c"}, {4, "d"}, {5, "e"}}};
    // The second handle has an empty index list, so a count of zero inside a nested list is
    // covered along with a filled one.
    BlockStretchAction stretch{action(70), {{{1, "X"}, {2, "Y"}}}, {{0, 0}, {4, 0}, {4, 3}},
                               {{Handle(0x60), {1, 2}}, {Handle(0x61), {}}}, {{5, {3}}}, 0.5, 0.25, 1};
    BlockPolarStretchAction polar{action(80), {{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "f"}}},
                                  {{1, 1}}, {Handle(0x61)}, {{Handle(0x60), {4, 5}}}, {{6, {7}}}, 1.25, 2.25, {}};
    BlockLookupAction lookup{action(90), 2, 1, {"A", "B"}, {{1, 2, 3, true, "Size", false, "S"}}, true};
    BlockLinearConstraintParameter linear_constraint{{two_point(100), Handle(0x60)}, "d1", "", 2, value_set(0.5)};
    BlockAngularConstraintParameter angular{{two_point(110), Handle(0x61)}, {1, 0, 0}, {0, 1, 0}, "ang", "", 0.75,
                                            true, value_set(0.1)};
    // Each entry is a value with its group code. The two integers have the same C++ type and
    // differ in their code, 90 against 70, so the code has to come back along with the value.
    BlockPropertiesTable table{one_point(120),
                               {{std::string("Size"), 1}, {std::int64_t{3}, 90}, {std::int64_t{4}, 70},
                                {2.5, 40}, {Handle(0x60), 330}, {true, 290}}};
    BlockParameterDependencyBody dependency{1, 4, "d1", 3};
    BlockGripExpression grip_expression{{-1, 0, 0, -9999, {}, 0}, 3, "UpdatedX"};
    // The linear, aligned and radial constraints share one payload; they differ in kind, class
    // name and handle, so it is not the payload type that tells these records apart.
    const std::vector<DynamicBlockObject> objects = {
        value_object("BLOCKUSERPARAMETER", Handle(0x40), {K::UserParameter, DynamicBlockPayload(user)}),
        value_object("BLOCKLINEARPARAMETER", Handle(0x41), {K::LinearParameter, DynamicBlockPayload(linear)}),
        value_object("BLOCKXYPARAMETER", Handle(0x42), {K::XYParameter, DynamicBlockPayload(xy)}),
        value_object("BLOCKFLIPGRIP", Handle(0x43), {K::FlipGrip, DynamicBlockPayload(flip_grip)}),
        value_object("BLOCKMOVEACTION", Handle(0x44), {K::MoveAction, DynamicBlockPayload(move)}),
        value_object("BLOCKSCALEACTION", Handle(0x45), {K::ScaleAction, DynamicBlockPayload(scale)}),
        value_object("BLOCKSTRETCHACTION", Handle(0x46), {K::StretchAction, DynamicBlockPayload(stretch)}),
        value_object("BLOCKPOLARSTRETCHACTION", Handle(0x47), {K::PolarStretchAction, DynamicBlockPayload(polar)}),
        value_object("BLOCKLOOKUPACTION", Handle(0x48), {K::LookupAction, DynamicBlockPayload(lookup)}),
        value_object("BLOCKLINEARCONSTRAINTPARAMETER", Handle(0x49),
                     {K::LinearConstraintParameter, DynamicBlockPayload(linear_constraint)}),
        value_object("BLOCKALIGNEDCONSTRAINTPARAMETER", Handle(0x4A),
                     {K::AlignedConstraintParameter, DynamicBlockPayload(linear_constraint)}),
        value_object("BLOCKRADIALCONSTRAINTPARAMETER", Handle(0x4B),
                     {K::RadialConstraintParameter, DynamicBlockPayload(linear_constraint)}),
        value_object("BLOCKANGULARCONSTRAINTPARAMETER", Handle(0x4C),
                     {K::AngularConstraintParameter, DynamicBlockPayload(angular)}),
        value_object("BLOCKPROPERTIESTABLE", Handle(0x4D), {K::PropertiesTable, DynamicBlockPayload(table)}),
        value_object("BLOCKPARAMDEPENDENCYBODY", Handle(0x4E),
                     {K::ParamDependencyBody, DynamicBlockPayload(dependency)}),
        value_object("BLOCKGRIPLOCATIONCOMPONENT", Handle(0x4F),
                     {K::GripLocationComponent, DynamicBlockPayload(grip_expression)}),
        value_object("ACDB_BLOCKREPRESENTATION_DATA", Handle(0x50),
                     {K::Representation, DynamicBlockPayload(BlockRepresentationData{2, Handle(0x60)})}),
    };
    // This is a type of its own and not a DynamicBlockObject, so it can't join the list above and
    // is compared separately after each read.
    BlockVisibilityParameter visibility;
    visibility.handle = Handle(0x51);
    visibility.one_point = one_point(130);
    visibility.initialised = true;
    visibility.name = "Visibility1";
    visibility.description = "states";
    visibility.second_flag = true;
    visibility.entities = {Handle(0x60), Handle(0x61)};
    // One state fills its first list and the other its second, so each list is seen both empty and
    // filled.
    visibility.states = {{"On", {Handle(0x60), Handle(0x61)}, {}}, {"Off", {}, {Handle(0x61)}}};

    CadDocument doc;
    Line line;
    doc.objects.insert_or_assign(visibility.handle, visibility);
    for (const DynamicBlockObject& o : objects) doc.objects.insert_or_assign(o.handle, o);
    // Adds the two lines that the handles 0x60 and 0x61 in the values refer to.
    for (Handle h : {Handle(0x60), Handle(0x61)}) {
        line.common.handle = h;
        testing::add(doc, line);
    }
    for (auto [version, binary] : {std::pair{DxfVersion::AC1018, false}, {DxfVersion::AC1032, true}}) {
        SCOPED_TRACE(dxf_version_name(version));
        // The helper compares the listed objects by handle and returns the drawing it read, which
        // still holds the visibility parameter to be checked.
        const CadDocument back = expect_values_read_back(doc, objects, version, binary);
        const ObjectType* v = back.get_object(visibility.handle);
        ASSERT_NE(v, nullptr);
        const BlockVisibilityParameter* p = v->get_if<BlockVisibilityParameter>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->one_point, visibility.one_point);
        // Compared member by member, so a member added to the parameter is not covered until it is
        // named in both ties.
        EXPECT_EQ(std::tie(p->initialised, p->name, p->description, p->second_flag, p->entities, p->states),
                  std::tie(visibility.initialised, visibility.name, visibility.description, visibility.second_flag,
                           visibility.entities, visibility.states));
    }
    // The aligned constraint carries the linear marker and then its own; the
    // linear one carries it once.
    const auto bytes = write_file(doc, DxfVersion::AC1024);
    for (auto [name, markers] : {std::pair{"BLOCKLINEARCONSTRAINTPARAMETER", 1}, {"BLOCKALIGNEDCONSTRAINTPARAMETER", 1}}) {
        const Pairs r = record(bytes, name);
        EXPECT_EQ(std::count(r.begin(), r.end(), Pair{100, "AcDbBlockLinearConstraintParameter"}), markers) << name;
    }
    // The aligned constraint's own marker is the last group of its record, with no groups after
    // it.
    EXPECT_EQ(record(bytes, "BLOCKALIGNEDCONSTRAINTPARAMETER").back(), (Pair{100, "AcDbBlockAlignedConstraintParameter"}));
}

// Lists past what their 16-bit count groups hold: a stretch action of
// 40,000 points and an action of 40,000 ids are cut to the first 32,767
// (the count counting them), said with the record and the group of the
// entries, and read back as many.
TEST(DxfValueObjects, DynamicBlockListsCutToTheirCounts) {
    using K = DynamicBlockKind;
    BlockStretchAction stretch{action(70), {{{1, "X"}, {2, "Y"}}}, {}, {}, {}, 0.5, 0.25, 1};
    stretch.points.resize(40000, Vector2{1, 2});
    // The action starts with the ids 70 and 71, and resizing keeps them and fills up with 7. With
    // 40,000 entries in each list, a cut at 32,767 drops 7,233 from the end.
    stretch.action.ids.resize(40000, 7);
    CadDocument doc;
    const DynamicBlockObject o =
        value_object("BLOCKSTRETCHACTION", Handle(0x46), {K::StretchAction, DynamicBlockPayload(stretch)});
    doc.objects.insert_or_assign(o.handle, o);
    Line line;  // what the action names
    line.common.handle = Handle(0x60);
    testing::add(doc, line);
    std::vector<ListCut> cuts;
    DxfWriter writer{doc, static_cast<std::uint8_t>(DxfVersion::AC1032), false};
    // The writer reports its cuts through this pointer, so it is set before the write, and the
    // vector has to outlive it.
    writer.list_cuts = &cuts;
    const auto bytes = writer.write_to_vec();
    ASSERT_TRUE(bytes);
    std::vector<std::string> notes;
    for (const ListCut& c : cuts) notes.push_back(list_cut_note(c));
    // The order is part of the check: the cut of the action's ids, group 91, is reported before
    // that of the points, group 1011.
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "BLOCKSTRETCHACTION 46: 40000 entries of group 91 are cut to the first 32767, as many as its "
                         "DXF group counts",
                         "BLOCKSTRETCHACTION 46: 40000 entries of group 1011 are cut to the first 32767, as many as its "
                         "DXF group counts"}));
    const Pairs r = record(*bytes, "BLOCKSTRETCHACTION");
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const Pair& p) { return p.first == 1011; }), 32767);
    // The count group must hold the number of entries written. 40,000 forced into a signed 16-bit
    // value would wrap to 40,000 - 65,536 = -25,536 and not match.
    EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const Pair& p) { return p == Pair{72, "32767"}; }), 1);
}

// The entity form of an angular constraint keeps its groups, built from a
// DWG read on a writer of their own: a DWG record counts 40,000
// connections, the groups the first 32,767, and the cut made there comes
// with them and is said where they are written, as the object form's is.
TEST(DxfValueObjects, ConstraintEntityGroupsSayTheirCuts) {
    BlockAngularConstraintParameter p;
    p.constraint.parameter = two_point(80);
    // The first connection from two_point() stays and 39,999 new ones follow it.
    p.constraint.parameter.properties[0].connections.resize(40000, BlockConnection{7, "Angle"});
    ExtendedEntity x;
    x.common.handle = Handle(0x2A);
    x.data.variant = ExtendedEntityData::Variant::DynamicBlockEntity;
    x.data.sub_kind = 8;
    // The groups are returned and the cuts go out through the pointer. Both are kept in the same
    // data, so the entity carries them together to the write.
    x.data.pairs = angular_constraint_entity_groups(p, &x.data.lists_cut);
    // The cut is already known here, before a DxfWriter exists.
    EXPECT_EQ(x.data.lists_cut, (std::vector<GroupListCut>{{"entries of group 92", 40000, 32767}}));
    EXPECT_EQ(std::count_if(x.data.pairs.begin(), x.data.pairs.end(), [](const auto& g) { return g.code == 92; }),
              32767);
    CadDocument doc;
    testing::add(doc, x);
    std::vector<ListCut> cuts;
    DxfWriter writer{doc, static_cast<std::uint8_t>(DxfVersion::AC1032), false};
    writer.list_cuts = &cuts;
    ASSERT_TRUE(writer.write_to_vec());
    // The writer is given 32,767 groups and can't see from them that there were once 40,000, so
    // the note has to come from lists_cut, and it must be said once.
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(list_cut_note(cuts[0]), "BLOCKANGULARCONSTRAINTPARAMETERENTITY 2A: 40000 entries of group 92 are cut to "
                                      "the first 32767, as many as its DXF group counts");
    // The flag marks the cut as belonging to an entity's record.
    EXPECT_TRUE(cuts[0].entity);
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
