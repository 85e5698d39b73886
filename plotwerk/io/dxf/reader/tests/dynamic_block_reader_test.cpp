// The dynamic-block and solid-history objects of the OBJECTS section: the
// kind each name builds, the header groups, the shared parts and the lists
// cut into runs, from hand-written pair lists in text and binary form.

#include "plotwerk/io/dxf/reader/dynamic_block_reader.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using Pairs = std::vector<std::pair<int, std::string>>;
using K = DynamicBlockKind;
using Op = SolidHistoryOperationKind;

// Goes through the whole drawing reader, so a test can look at what reaches the document: handles,
// owners and the side maps. The same pairs are encoded as DXF text or as binary DXF, which lets
// one list check both paths. For the fields of a single record read_one is enough and needs no
// section around it.
DxfResult<ReadOutcome> read_objects(const Pairs& objects, bool binary = false) {
    Pairs all = io::dxf::reader::testing::section("OBJECTS", objects);
    all.push_back({0, "EOF"});
    if (!binary) return io::dxf::reader::testing::read_dxf(io::dxf::reader::testing::dxf_text(all));
    return fixtures::read_drawing(fixtures::binary_dxf(all), false);
}

// The fields of one object built from its groups (the name chooses nothing
// here: the groups are filed as the reader files them).
DynamicDxfFields fields_of(const Pairs& pairs) {
    // The marker starts empty, so groups that stand before the first 100 are filed under "". A
    // later 100 switches the marker for every group after it, and a marker that comes back goes on
    // filling its old entry.
    DynamicDxfFields f;
    std::string marker;
    for (const auto& [code, value] : pairs) {
        // The 100 pair only moves the marker and is not stored itself, so no test can ask for code
        // 100 through this helper.
        if (code == 100)
            marker = value;
        else
            f.add(marker, code, value);
    }
    return f;
}

// One object read on its own; the stream then stands at the next object.
DynamicBlockRecord read_one(std::string_view name, Pairs pairs, DxfVersion version = DxfVersion::AC1027) {
    // The extra 0 pair stands for the start of a following object. An object reader has to stop in
    // front of it, and the check below finds out whether it did.
    pairs.push_back({0, "NEXT"});
    auto stream = fixtures::pair_stream(pairs);
    auto got = read_dynamic_block_object_dxf(*stream, name, version);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so do not
    // compile in a function that returns a record. The error text is only built when the check
    // fails.
    EXPECT_TRUE(got.has_value()) << got.error().to_string();
    auto next = stream->read_pair();
    // Three conditions in this order: the read worked, a pair was there, and it is the sentinel. A
    // reader that took the 0 pair for itself would leave nothing here, and one that stopped early
    // would leave one of the object's own groups.
    EXPECT_TRUE(next && *next && (*next)->value == "NEXT");
    return std::move(*got);
}

// Reads one object and unwraps it down to the payload type the test names. A record or payload of
// another type makes std::get throw, so a wrong dispatch shows up as a failed test and not as
// default values.
template <typename T>
T payload_of(std::string_view name, const Pairs& pairs) {
    // The record is a local, so the payload is handed back by value. A reference into it would
    // dangle once this function returns.
    const DynamicBlockRecord r = read_one(name, pairs);
    return std::get<T>(std::get<DynamicBlockObject>(r).value.get().payload);
}

// One level deeper than payload_of: a solid-history operation is itself a payload that holds a
// variant, so the box, loft or sweep data is taken out with a second std::get.
template <typename T>
T operation_of(std::string_view name, const Pairs& pairs) {
    const auto op = payload_of<SolidHistoryOperation>(name, pairs);
    return std::get<T>(op.payload);
}

// ---- names, kinds and the document ----

TEST(DynamicBlockObjects, EveryNameBuildsItsKindInTextAndBinary) {
    // One row for each object name. The payload column is a position in the variant, so adding or
    // moving an alternative in DynamicBlockPayload shifts these numbers and the table has to
    // follow. The operation column keeps its default for rows that are no solid-history operation,
    // as it is compared only when the payload is one.
    struct Case {
        std::string_view name;
        DynamicBlockKind kind;
        std::size_t payload;  // the DynamicBlockPayload index
        Op operation = Op::None;
    };
    // Names and payloads are not one to one. Five kinds of grip share payload 4 with the
    // properties table grip and differ by kind alone, scale and rotate share 22, and six
    // constraint parameters share 18. Two pairs of names go the other way and build the same kind:
    // the dependency bodies, and the representation data with the purge preventer.
    const Case cases[] = {
        {"BLOCKXYGRIP", K::XYGrip, 4},
        {"BLOCKFLIPGRIP", K::FlipGrip, 6},
        {"BLOCKPOLARGRIP", K::PolarGrip, 4},
        {"BLOCKLINEARGRIP", K::LinearGrip, 5},
        {"BLOCKLOOKUPGRIP", K::LookupGrip, 4},
        {"BLOCKROTATIONGRIP", K::RotationGrip, 4},
        {"BLOCKALIGNMENTGRIP", K::AlignmentGrip, 5},
        {"BLOCKVISIBILITYGRIP", K::VisibilityGrip, 4},
        {"BLOCKPROPERTIESTABLEGRIP", K::PropertiesTableGrip, 4},
        {"BLOCKGRIPLOCATIONCOMPONENT", K::GripLocationComponent, 3},
        {"ACDB_DYNAMICBLOCKPROXYNODE", K::ProxyNode, 2},
        {"ACAD_EVALUATION_GRAPH", K::EvaluationGraph, 28},
        {"BLOCKPARAMDEPENDENCYBODY", K::ParamDependencyBody, 19},
        {"ACDBBLOCKPARAMDEPENDENCYBODY", K::ParamDependencyBody, 19},
        {"ACDB_BLOCKREPRESENTATION_DATA", K::Representation, 1},
        {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", K::Representation, 1},
        {"BLOCKPROPERTIESTABLE", K::PropertiesTable, 27},
        {"BLOCKPOINTPARAMETER", K::PointParameter, 12},
        {"BLOCKBASEPOINTPARAMETER", K::BasePointParameter, 8},
        {"BLOCKLINEARPARAMETER", K::LinearParameter, 10},
        {"BLOCKPOLARPARAMETER", K::PolarParameter, 13},
        {"BLOCKXYPARAMETER", K::XYParameter, 16},
        {"BLOCKROTATIONPARAMETER", K::RotationParameter, 14},
        {"BLOCKFLIPPARAMETER", K::FlipParameter, 9},
        {"BLOCKALIGNMENTPARAMETER", K::AlignmentParameter, 7},
        {"BLOCKLOOKUPPARAMETER", K::LookupParameter, 11},
        {"BLOCKUSERPARAMETER", K::UserParameter, 15},
        {"BLOCKMOVEACTION", K::MoveAction, 20},
        {"BLOCKSTRETCHACTION", K::StretchAction, 25},
        {"BLOCKPOLARSTRETCHACTION", K::PolarStretchAction, 26},
        {"BLOCKSCALEACTION", K::ScaleAction, 22},
        {"BLOCKROTATEACTION", K::RotateAction, 22},
        {"BLOCKFLIPACTION", K::FlipAction, 21},
        {"BLOCKARRAYACTION", K::ArrayAction, 23},
        {"BLOCKLOOKUPACTION", K::LookupAction, 24},
        {"BLOCKLINEARCONSTRAINTPARAMETER", K::LinearConstraintParameter, 18},
        {"BLOCKALIGNEDCONSTRAINTPARAMETER", K::AlignedConstraintParameter, 18},
        {"BLOCKHORIZONTALCONSTRAINTPARAMETER", K::HorizontalConstraintParameter, 18},
        {"BLOCKVERTICALCONSTRAINTPARAMETER", K::VerticalConstraintParameter, 18},
        {"BLOCKRADIALCONSTRAINTPARAMETER", K::RadialConstraintParameter, 18},
        {"BLOCKDIAMETRICCONSTRAINTPARAMETER", K::DiametricConstraintParameter, 18},
        {"BLOCKANGULARCONSTRAINTPARAMETER", K::AngularConstraintParameter, 17},
        {"ACSH_HISTORY_CLASS", K::SolidHistory, 30},
        {"ACSH_BOX_CLASS", K::SolidHistoryOperation, 29, Op::Box},
        {"ACSH_WEDGE_CLASS", K::SolidHistoryOperation, 29, Op::Wedge},
        {"ACSH_SPHERE_CLASS", K::SolidHistoryOperation, 29, Op::Sphere},
        {"ACSH_CYLINDER_CLASS", K::SolidHistoryOperation, 29, Op::Cylinder},
        {"ACSH_CONE_CLASS", K::SolidHistoryOperation, 29, Op::Cone},
        {"ACSH_PYRAMID_CLASS", K::SolidHistoryOperation, 29, Op::Pyramid},
        {"ACSH_TORUS_CLASS", K::SolidHistoryOperation, 29, Op::Torus},
        {"ACSH_BOOLEAN_CLASS", K::SolidHistoryOperation, 29, Op::Boolean},
        {"ACSH_BREP_CLASS", K::SolidHistoryOperation, 29, Op::Brep},
        {"ACSH_FILLET_CLASS", K::SolidHistoryOperation, 29, Op::Fillet},
        {"ACSH_CHAMFER_CLASS", K::SolidHistoryOperation, 29, Op::Chamfer},
        {"ACSH_SWEEP_CLASS", K::SolidHistoryOperation, 29, Op::Sweep},
        {"ACSH_EXTRUSION_CLASS", K::SolidHistoryOperation, 29, Op::Extrusion},
        {"ACSH_LOFT_CLASS", K::SolidHistoryOperation, 29, Op::Loft},
        {"ACSH_REVOLVE_CLASS", K::SolidHistoryOperation, 29, Op::Revolve},
    };
    for (const bool binary : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (binary ? " binary" : " text"));
            // Each object gets only its header and one AcDbEvalExpr group, none of the groups of
            // its own class. So every kind must also build from missing fields. The DICTIONARY
            // after it proves that the reader hands the stream back at the next 0 group.
            auto o = read_objects({{0, std::string(c.name)},
                                   {5, "2A"},
                                   {330, "C"},
                                   {100, "AcDbEvalExpr"},
                                   {90, "7"},
                                   {0, "DICTIONARY"},
                                   {5, "2B"}},
                                  binary);
            // An ASSERT, since the lines below dereference the outcome.
            ASSERT_TRUE(o.has_value()) << o.error().to_string();
            const ObjectType* object = o->document.get_object(Handle(0x2A));
            ASSERT_NE(object, nullptr);
            const auto* d = object->get_if<DynamicBlockObject>();
            ASSERT_NE(d, nullptr);
            // Handles are hexadecimal text: "C" is 0xC, as "2A" above is 0x2A.
            EXPECT_EQ(d->owner_handle, Handle(0xC));
            // The name is kept as it was read, next to the kind. Where two names build one kind,
            // this is what still tells them apart, for instance ACDBBLOCKPARAMDEPENDENCYBODY from
            // BLOCKPARAMDEPENDENCYBODY.
            EXPECT_EQ(d->data.class_name, c.name);
            EXPECT_EQ(object->dxf_name(), c.name);
            const DynamicBlockData& v = d->value.get();
            EXPECT_EQ(v.kind, c.kind);
            EXPECT_EQ(v.payload.index(), c.payload);
            // All the ACSH names but the history class share payload 29 and one kind, so op->kind
            // is the only thing that separates a box from a wedge here.
            if (const auto* op = std::get_if<SolidHistoryOperation>(&v.payload)) {
                EXPECT_EQ(op->kind, c.operation);
            }
            EXPECT_NE(o->document.get_object(Handle(0x2B)), nullptr) << "the next object is read";
        }
}

// Checks where the drawing reader files each record besides the object list: visibility parameters
// also go into block_visibility_parameters, and the representation link goes into
// block_representation_links.
TEST(DynamicBlockObjects, DispatchKeepsVisibilityParametersAndRepresentationLinks) {
    // Two visibility parameters claim handle 30, and two objects of kind Representation both carry
    // a 340. The first pair tests the clash of handles, the second tests which of the names leaves
    // a link.
    auto o = read_objects({
        {0, "BLOCKVISIBILITYPARAMETER"},
        {5, "30"},
        {330, "1F"},
        {100, "AcDbBlockVisibilityParameter"},
        {301, "first"},
        {0, "BLOCKVISIBILITYPARAMETER"},
        {5, "30"},
        {330, "1F"},
        {100, "AcDbBlockVisibilityParameter"},
        {301, "second"},
        {0, "ACDB_BLOCKREPRESENTATION_DATA"},
        {5, "31"},
        {100, "AcDbBlockRepresentationData"},
        {70, "1"},
        {340, "4A"},
        {0, "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION"},
        {5, "32"},
        {100, "AcDbDynamicBlockPurgePreventer"},
        {70, "1"},
        {340, "4B"},
        // Names are read whatever their letter case.
        {0, "blockxygrip"},
        {5, "33"},
    });
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const CadDocument& doc = o->document;
    // The second parameter of one handle takes a new one, in both places.
    const auto* p = doc.get_object(Handle(0x30))->get_if<BlockVisibilityParameter>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, "first");
    ASSERT_EQ(doc.block_visibility_parameters.size(), 2u);
    // The object list and the side map must hold equal parameters under the same handle; a change
    // to one that misses the other breaks this.
    EXPECT_EQ(*doc.block_visibility_parameters.find(Handle(0x30)), *p);
    // The second entry in the map's order is the parameter that lost the clash. Its new handle is
    // taken from the map, since the test fixes only that it is not 0x30.
    const auto& [moved, second] = *std::next(doc.block_visibility_parameters.begin());
    EXPECT_NE(moved, Handle(0x30));
    EXPECT_EQ(second.name, "second");
    // Only the handle changes. The owner 1F was read with the object and stays with it after the
    // move.
    EXPECT_EQ(second.owner_handle, Handle(0x1F));
    EXPECT_EQ(doc.get_object(moved)->get_if<BlockVisibilityParameter>()->name, "second");
    // One link although two objects have a 340: 31 maps to 4A, while the purge preventer at 32
    // leaves its 4B out of this map. Both have the same kind, so the kind alone cannot decide
    // this.
    ASSERT_EQ(doc.block_representation_links.size(), 1u);
    EXPECT_EQ(doc.block_representation_links.at(Handle(0x31)), Handle(0x4A));
    EXPECT_NE(doc.get_object(Handle(0x32))->get_if<DynamicBlockObject>(), nullptr);
    EXPECT_NE(doc.get_object(Handle(0x33))->get_if<DynamicBlockObject>(), nullptr);
}

// Codes 330 and 360 mean different things by place: reactor, dictionary, owner or a field of the
// class. The list below puts all of these in one object to check that none leaks into another.
TEST(DynamicBlockObjects, HeaderGroupsAndFieldsOfTheSameCodes) {
    const DynamicBlockRecord r =
        read_one("BLOCKLINEARCONSTRAINTPARAMETER", {{5, "2A"},
                                                    {102, "{ACAD_REACTORS"},
                                                    {330, "A1"},
                                                    {102, "{ACAD_XDICTIONARY"},
                                                    {360, "B1"},
                                                    {360, "B2"},
                                                    {102, "}"},
                                                    // The reactor group is over: the first 330 is the owner,
                                                    // the next one a field of the empty marker.
                                                    {330, "C1"},
                                                    {330, "C2"},
                                                    {100, "AcDbBlockConstraintParameter"},
                                                    {330, "D1"},
                                                    {330, "D2"},
                                                    {360, "E1"}});
    const auto& o = std::get<DynamicBlockObject>(r);
    EXPECT_EQ(o.handle, Handle(0x2A));
    // Only the 330 inside the reactor group lands here. The next 102 ends that group even though
    // no closing brace came between them, so the list stays at one handle.
    EXPECT_EQ(o.reactors, std::vector<Handle>{Handle(0xA1)});
    // Two 360 groups stand inside the dictionary group and the later one, B2, is kept. E1 has the
    // same code but follows a marker, so it does not replace it.
    EXPECT_EQ(o.xdictionary_handle, Handle(0xB2));
    EXPECT_EQ(o.owner_handle, Handle(0xC1));
    const auto& p = std::get<BlockLinearConstraintParameter>(o.value.get().payload);
    // Under its marker the field has two values and the last wins, so D2 and not D1. C2 was filed
    // under the empty marker and is no candidate.
    EXPECT_EQ(p.constraint.handle, Handle(0xD2));

    // A 330 after the first marker never becomes the owner.
    const DynamicBlockRecord late = read_one("BLOCKXYGRIP", {{100, "AcDbEvalExpr"}, {330, "C1"}});
    EXPECT_TRUE(std::get<DynamicBlockObject>(late).owner_handle.is_null());

    // Nor does a 330 of another application's 102 group: the owner is the
    // first one after the group.
    const DynamicBlockRecord grouped =
        read_one("BLOCKXYGRIP", {{102, "{OTHER_APP"}, {330, "F1"}, {102, "}"}, {330, "C1"}});
    // F1 comes first in the stream but lies between the braces of a foreign group. Taking it would
    // give the object a wrong owner.
    EXPECT_EQ(std::get<DynamicBlockObject>(grouped).owner_handle, Handle(0xC1));
}

// A full round trip: read from text, write in each format, read again and compare whole objects. A
// group that is lost, added or filed under another marker on the way out shows up as a difference.
TEST(DynamicBlockObjects, WrittenBackFromTheGroupsTheyWereReadWith) {
    // The counted lists must survive as well. The stretch action has one 331 handle with a 74
    // count of 1 and the id 8, and the visibility parameter has one state "On" whose 94 count of 1
    // takes the handle 3D.
    const Pairs objects = {{0, "BLOCKSTRETCHACTION"},
                           {5, "2A"},
                           {102, "{ACAD_REACTORS"},
                           {330, "A1"},
                           {102, "}"},
                           {330, "C"},
                           {100, "AcDbEvalExpr"},
                           {90, "3"},
                           {100, "AcDbBlockElement"},
                           {300, "Stretch"},
                           {100, "AcDbBlockAction"},
                           {1010, "1.5"},
                           {1020, "2"},
                           {1030, "0"},
                           {330, "3B"},
                           {91, "4"},
                           {100, "AcDbBlockStretchAction"},
                           {92, "5"},
                           {301, "Xdelta"},
                           {331, "3C"},
                           {74, "1"},
                           {94, "8"},
                           {0, "BLOCKVISIBILITYPARAMETER"},
                           {5, "2B"},
                           {330, "C"},
                           {100, "AcDbBlockVisibilityParameter"},
                           {303, "On"},
                           {94, "1"},
                           {332, "3D"}};
    // Read once outside the loop. Both formats are then written from the same document, so each
    // result is held against one common starting point.
    auto first = read_objects(objects);
    ASSERT_TRUE(first.has_value()) << first.error().to_string();
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        auto bytes =
            io::dxf::writer::DxfWriter{first->document, static_cast<std::uint8_t>(DxfVersion::AC1027), binary}
                .write_to_vec();
        ASSERT_TRUE(bytes.has_value()) << bytes.error().to_string();
        // The same call reads text and binary output, with nothing passed to say which it is: the
        // format has to be told from the bytes.
        auto back = fixtures::read_drawing(std::string(bytes->begin(), bytes->end()), false);
        ASSERT_TRUE(back.has_value()) << back.error().to_string();
        // The two handles take two different ways through the reader and writer. 2A is a generic
        // dynamic block object, 2B a visibility parameter with a record type of its own.
        for (const Handle h : {Handle(0x2A), Handle(0x2B)}) {
            const ObjectType* was = first->document.get_object(h);
            const ObjectType* is = back->document.get_object(h);
            ASSERT_NE(is, nullptr);
            // Compares the objects and not the pointers, which belong to two separate documents
            // and differ in any case.
            EXPECT_EQ(*is, *was);
        }
    }
}

TEST(DynamicBlockObjects, ReadErrorsAndTheRefusedPolarStretch) {
    // A stream that ends inside the object: the object is what was read.
    auto stream = fixtures::pair_stream({{5, "2A"}, {100, "AcDbBlockGrip"}, {91, "4"}});
    // Called directly and not through read_one, because that helper adds a following 0 pair and
    // this stream is meant to run out.
    auto grip = read_dynamic_block_object_dxf(*stream, "BLOCKXYGRIP", DxfVersion::AC1027);
    ASSERT_TRUE(grip.has_value());
    EXPECT_EQ(std::get<BlockGrip>(std::get<DynamicBlockObject>(*grip).value.get().payload).first_long, 4);

    // Group 77 acts as a switch under the polar stretch marker: 0 reads on as usual, 1 announces
    // extension data and the read ends with an error.
    for (const char* guard : {"0", "1"}) {
        SCOPED_TRACE(guard);
        auto s = fixtures::pair_stream({{100, "AcDbBlockPolarStretchAction"}, {77, guard}, {0, "NEXT"}});
        auto got = read_dynamic_block_object_dxf(*s, "BLOCKPOLARSTRETCHACTION", DxfVersion::AC1027);
        if (std::string_view(guard) == "0") {
            EXPECT_TRUE(got.has_value());
        } else {
            ASSERT_FALSE(got.has_value());
            // Looks for a part of the message, so the text around it may change. The ASSERT above
            // must come first, since error() may be asked for only when there is no value.
            EXPECT_NE(got.error().to_string().find("DXF polar stretch extension data"), std::string::npos);
        }
    }
}

// ---- the store and the shared parts ----

TEST(DynamicDxfFieldsStore, LastValueWinsAndNumbersFollowTheirRules) {
    // The rules that the payload readers rest on when a group is repeated, missing or malformed.
    // Codes 90 to 94 each try one form of integer, 40 and 41 the reals, and "M" against "m" the
    // marker.
    const DynamicDxfFields f = fields_of({{100, "M"},
                                          {90, "1"},
                                          {90, "2"},
                                          {90, " 12 "},
                                          {300, " a "},
                                          {91, "+7"},
                                          {92, "1.5"},
                                          {93, "2147483648"},
                                          {94, "-"},
                                          {40, "1e3"},
                                          {41, "abc"},
                                          {100, "m"},
                                          {90, "5"}});
    // Code 90 was added three times under this marker. The last value counts, and its blanks are
    // trimmed before it is parsed, so " 12 " gives 12.
    EXPECT_EQ(f.i32("M", 90), 12);
    // The whole list stays available in file order although i32 returns the last value only. The
    // counted and paired lists further down need this. The blanks of " 12 " are gone here too.
    EXPECT_EQ(f.values("M", 90), (std::vector<std::string_view>{"1", "2", "12"}));
    // Text read through text() keeps its blanks, since they may be part of a name. Trimming
    // applies to numbers and to the list of values, not here.
    EXPECT_EQ(f.text("M", 300), " a ");
    EXPECT_EQ(f.i32("M", 91), 7);
    // A fraction is not cut down to 1: text that is not an integer as a whole counts as no number
    // and gives 0.
    EXPECT_EQ(f.i32("M", 92), 0);
    // 2147483648 is 2 to the power 31, one more than a 32-bit integer can hold. The result is 0
    // and neither the largest value nor a wrapped negative one.
    EXPECT_EQ(f.i32("M", 93), 0);
    EXPECT_EQ(f.i32("M", 94), 0);
    EXPECT_EQ(f.f64("M", 40), 1000.0);
    EXPECT_EQ(f.f64("M", 41), 0.0);
    EXPECT_EQ(f.i32("m", 90), 5) << "markers differ by letter case";
    // A marker that was not read behaves like a missing group and gives 0, so callers need no
    // check of their own before they ask.
    EXPECT_EQ(f.i32("X", 90), 0);

    const DynamicDxfFields v = fields_of({{100, "G"},
                                          {140, "1"},
                                          {150, "2"},
                                          {160, "3"},
                                          {100, "H"},
                                          {140, "1"},
                                          {141, "5"},
                                          {150, "2"},
                                          {160, "3"}});
    // The components stand at 140, 150 and 160 here, ten codes apart.
    EXPECT_EQ(v.vector_140("G"), (Vector3{1, 2, 3}));
    // With both 141 and 150 present, y comes from 141 and is 5, not 2. There is no 142, so z still
    // falls back to 160. The two layouts can therefore be mixed in one vector.
    EXPECT_EQ(v.vector_140("H"), (Vector3{1, 5, 3}));

    const DynamicDxfFields t = fields_of({{100, "AcDbBlockPropertiesTable"},
                                          {1, "name"},
                                          {90, "7"},
                                          {290, "1"},
                                          {40, "2.5"},
                                          {1001, "APP"},
                                          {1070, "3"},
                                          {310, "0A1"},
                                          {330, "1F"}});
    // The table keeps its groups in file order, each with its code, and the code selects the type:
    // text, 64-bit integer, flag, real, bytes or handle. The application data at 1001 and 1070 is
    // left out. "0A1" has an odd number of digits, so the last one makes no byte and 0x0A remains.
    EXPECT_EQ(t.properties_table_fields(),
              (std::vector<BlockPropertiesTableField>{{std::string("name"), 1},
                                                      {std::int64_t{7}, 90},
                                                      {true, 290},
                                                      {2.5, 40},
                                                      {std::vector<std::uint8_t>{0x0A}, 310},
                                                      {Handle(0x1F), 330}}));
}

// The first 70 names the group code of the value, and the value is then looked up under that code.
// The tests check the type as well as the number, since a 16-bit 5 and a 32-bit 5 are different
// alternatives of the value.
TEST(DynamicDxfFieldsStore, EvaluationExpressionValues) {
    struct Case {
        Pairs pairs;
        std::int16_t code;
        BlockEvalValue value;
    };
    // Where the value has the code of another field, order decides. With type 70 the second 70 is
    // the value, so a lone 70 gives 0. With type 90 the value 12 comes after the expression's own
    // 90. For reals 140 is preferred to 40, so 2.5 wins over 1.5. Type 62 is kept without a value,
    // and a type that cannot be read falls back to -9999.
    const Case cases[] = {
        {{}, -9999, {}},
        {{{1, ""}, {70, "90"}, {90, "12"}}, 90, std::int32_t{12}},
        {{{70, "70"}}, 70, std::int16_t{0}},
        {{{70, "70"}, {70, "-5"}}, 70, std::int16_t{-5}},
        // A value beyond 16 bits is no 16-bit value, as in a user parameter.
        {{{70, "70"}, {70, "65541"}}, 70, std::int16_t{0}},
        {{{70, "40"}, {40, "1.5"}, {140, "2.5"}}, 40, 2.5},
        {{{70, "40"}, {40, "1.5"}}, 40, 1.5},
        {{{70, "11"}, {11, "1"}, {21, "2"}}, 11, Vector2{1, 2}},
        {{{70, "1"}, {1, "txt"}}, 1, std::string("txt")},
        {{{70, "91"}, {91, "2F"}}, 91, Handle(0x2F)},
        {{{70, "62"}, {62, "1"}}, 62, {}},
        {{{70, "abc"}, {40, "1"}}, -9999, {}},
    };
    for (const Case& c : cases) {
        // These groups stand in front of every row. The 90 here is the expression's own number,
        // which must remain 3 even in the row that adds a second 90 with 12.
        Pairs pairs = {{100, "AcDbEvalExpr"}, {90, "3"}, {98, "33"}, {99, "29"}};
        pairs.insert(pairs.end(), c.pairs.begin(), c.pairs.end());
        const BlockEvalExpression e = dynamic_dxf_eval(fields_of(pairs));
        // 98 and 99 fill the second and third fields. No group here sets the first one, which
        // keeps its -1.
        EXPECT_EQ(e, (BlockEvalExpression{-1, 33, 29, c.code, c.value, 3})) << c.code;
    }
}

// Unreadable entries are treated in two ways, and the lists mix good and bad values to show both:
// a list read by position puts 0 in the place, a plain list of values drops the entry.
TEST(DynamicDxfFieldsStore, ConnectionsPointsAndValueSets) {
    const DynamicDxfFields f = fields_of({{100, "AcDbBlock2PtParameter"},
                                          {91, "1"},
                                          {91, "x"},
                                          {91, "3"},
                                          {91, "4"},
                                          {91, "5"},
                                          {92, "1"},
                                          {92, "2"},
                                          {92, "3"},
                                          {301, "A"},
                                          {301, "B"},
                                          {93, "x"},
                                          {302, "C"},
                                          {177, "70000"},
                                          {100, "AcDbBlockParameter"},
                                          {280, "2"},
                                          {281, "abc"},
                                          {100, "V"},
                                          {96, "4"},
                                          {141, "1"},
                                          {142, "2"},
                                          {143, "3"},
                                          {144, "1"},
                                          {144, "x"},
                                          {144, "2.5"},
                                          {307, "dist"}});
    const BlockTwoPointParameter p = dynamic_dxf_two_point(f);
    // Five 91 groups meet an array of four. The "x" becomes 0 and holds its place, so 3 and 4 stay
    // at the third and fourth position, and the fifth value is dropped.
    EXPECT_EQ(p.property_ids, (std::array<std::int32_t, 4>{1, 0, 3, 4}));
    // The n-th 92 is joined with the n-th 301. Three numbers and two names give three connections,
    // the last with an empty name, so the longer list sets the length.
    EXPECT_EQ(p.properties[0].connections, (std::vector<BlockConnection>{{1, "A"}, {2, "B"}, {3, ""}}));
    // The next property uses the next pair of codes, 93 with 302. The unreadable number becomes 0,
    // because dropping it would also lose its name "C".
    EXPECT_EQ(p.properties[1].connections, (std::vector<BlockConnection>{{0, "C"}}));
    EXPECT_TRUE(p.properties[2].connections.empty());
    // This 16-bit field keeps the low 16 bits of a larger number: 70000 - 65536 = 4464. The value
    // of an evaluation expression does not wrap like this, it falls back to 0.
    EXPECT_EQ(p.short_177, 4464);
    // Any number but 0 sets a flag, so 2 is true. The unreadable 281 counts as 0 and its flag
    // stays false.
    EXPECT_TRUE(p.parameter.first_flag);
    EXPECT_FALSE(p.parameter.second_flag);
    // The caller passes the code of the flags, the first of the real codes and the code of the
    // text. From 141 on, three codes give the single reals and the fourth, 144, the list. There
    // the "x" is skipped, so the list has two values and not three.
    EXPECT_EQ(dynamic_dxf_value_set(f, "V", 96, 141, 307),
              (BlockParameterValueSet{4, 1, 2, 3, {1.0, 2.5}, "dist"}));
}

// ---- parameters ----

TEST(DynamicBlockParameters, UserParameterValueByType) {
    // The column own is the parameter's separate number, read from code 90, which is also a
    // possible code for the value. The rows check that the two are not mixed up.
    struct Case {
        Pairs pairs;
        std::int16_t type;
        BlockEvalValue value;
        std::int16_t own;
    };
    // In the row of type 90 the first 90 gives the parameter's own 12 and the one after the 70
    // gives the value 100000. The other rows have no 90, so own is 0. For type 10 the type is kept
    // and the value stays empty although a 10 group is there.
    const Case cases[] = {
        {{{70, "70"}, {70, "5"}}, 70, std::int16_t{5}, 0},
        // Read as the evaluation expression's value: not its low 16 bits.
        {{{70, "70"}, {70, "65541"}}, 70, std::int16_t{0}, 0},
        {{{90, "12"}, {70, "90"}, {90, "100000"}}, 90, std::int32_t{100000}, 12},
        {{{70, "1"}, {1, "v"}}, 1, std::string("v"), 0},
        {{{70, "40"}, {40, "0.5"}}, 40, 0.5, 0},
        {{{70, "91"}, {91, "1C"}}, 91, Handle(0x1C), 0},
        {{{70, "10"}, {10, "1"}}, 10, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The same four fields precede each row, and they must come out unchanged whatever type
        // the value has.
        Pairs pairs = {{100, "AcDbBlockUserParameter"}, {330, "2D"}, {301, "name"}, {170, "3"}};
        pairs.insert(pairs.end(), c.pairs.begin(), c.pairs.end());
        const auto p = payload_of<BlockUserParameter>("BLOCKUSERPARAMETER", pairs);
        EXPECT_EQ(p.value_code, c.type);
        EXPECT_EQ(p.value, c.value);
        EXPECT_EQ(p.first_short, c.own);
        EXPECT_EQ(p.handle, Handle(0x2D));
        EXPECT_EQ(p.text, "name");
        EXPECT_EQ(p.second_short, 3);
    }
}

// The handles of all states stand in one list, and each state takes the next run from it: 94
// counts the 332 handles, 95 counts the 333 handles. Each of these lists has a cursor of its own.
TEST(DynamicBlockParameters, VisibilityStatesTakeTheirCountedHandles) {
    struct Case {
        Pairs counts;  // 94 and 95 groups
        std::vector<std::vector<Handle>> first, second;
    };
    const Handle h1(0x41), h2(0x42), h3(0x43);
    // With 41, 42 and 43 in the list, counts 2 and 1 give two and one. Counts 2 and 2 leave a
    // single handle for the second state. An unreadable count is 0 and keeps its place, so the 2
    // still belongs to the second state. A count of 5 takes all three and leaves none. Without
    // counts the states stay empty.
    const Case cases[] = {
        {{{94, "2"}, {94, "1"}}, {{h1, h2}, {h3}}, {{}, {}}},
        {{{94, "2"}, {94, "2"}}, {{h1, h2}, {h3}}, {{}, {}}},
        {{{94, "x"}, {94, "2"}}, {{}, {h1, h2}}, {{}, {}}},
        {{{94, "5"}, {94, "1"}, {95, "0"}, {95, "1"}}, {{h1, h2, h3}, {}}, {{}, {h1}}},
        {{}, {{}, {}}, {{}, {}}},
    };
    for (const Case& c : cases) {
        // There are two 303 names, so two states are expected in every row, whatever the counts
        // say.
        Pairs pairs = {{100, "AcDbBlockVisibilityParameter"},
                       {281, "1"},
                       {301, "Vis"},
                       {302, "about"},
                       {331, "50"},
                       {331, "zz"},
                       {303, "A"},
                       {303, "B"},
                       {332, "41"},
                       {332, "42"},
                       {332, "43"},
                       {333, "41"}};
        // The counts are added after the handles they cut. This works because groups are filed by
        // code first and the runs are cut from the finished lists, so the order between different
        // codes plays no part here.
        pairs.insert(pairs.end(), c.counts.begin(), c.counts.end());
        // read_one and not payload_of: a visibility parameter is an alternative of the record
        // itself and does not sit inside a DynamicBlockObject.
        const DynamicBlockRecord r = read_one("BLOCKVISIBILITYPARAMETER", pairs);
        const auto& p = std::get<BlockVisibilityParameter>(r);
        EXPECT_TRUE(p.initialised);
        EXPECT_FALSE(p.second_flag);
        EXPECT_EQ(p.name, "Vis");
        EXPECT_EQ(p.description, "about");
        // An unreadable handle stays in the list as a null handle, so the number of entries
        // matches the number of 331 groups.
        EXPECT_EQ(p.entities, (std::vector<Handle>{Handle(0x50), Handle{}}));
        ASSERT_EQ(p.states.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(p.states[i].name, i == 0 ? "A" : "B");
            EXPECT_EQ(p.states[i].first_handles, c.first[i]) << i;
            EXPECT_EQ(p.states[i].second_handles, c.second[i]) << i;
        }
    }
}

TEST(DynamicBlockParameters, ValueSetsAndConstraintMarkers) {
    const auto xy = payload_of<BlockXYParameter>(
        "BLOCKXYPARAMETER",
        {{100, "AcDbBlockXYParameter"}, {145, "1"}, {145, "2"}, {410, "x"}, {309, "y"}, {141, "0.5"}});
    // The two value sets share one marker and are kept apart by code alone. 145 and 410 belong to
    // the first, 309 is the text of the second, and the real at 141 belongs to neither.
    EXPECT_EQ(xy.value_set.values, (std::vector<double>{1, 2}));
    EXPECT_EQ(xy.value_set.text, "x");
    EXPECT_TRUE(xy.second_value_set.values.empty());
    EXPECT_EQ(xy.second_value_set.text, "y");
    EXPECT_EQ(xy.second_real, 0.5);

    // The aligned kind reads under the linear marker; its own carries nothing.
    const auto aligned = payload_of<BlockLinearConstraintParameter>(
        "BLOCKALIGNEDCONSTRAINTPARAMETER", {{100, "AcDbBlockAlignedConstraintParameter"},
                                            {305, "own"},
                                            {100, "AcDbBlockLinearConstraintParameter"},
                                            {306, "d1"},
                                            {131, "1"}});
    // The 305 stands under the aligned kind's own marker, which is not looked at, so the text
    // stays empty.
    EXPECT_EQ(aligned.first_text, "");
    EXPECT_EQ(aligned.second_text, "d1");
    EXPECT_EQ(aligned.value_set.values, std::vector<double>{1});
    const auto radial = payload_of<BlockLinearConstraintParameter>(
        "BLOCKRADIALCONSTRAINTPARAMETER",
        {{100, "AcDbBlockRadialConstraintParameter"}, {305, "r"}, {131, "1"}, {131, "a"}, {131, "3"}});
    // The radial kind, unlike the aligned one, is read under its own marker although both fill the
    // same payload type.
    EXPECT_EQ(radial.first_text, "r");
    // The list of 131 values skips what is no number, so "a" leaves no gap and no 0.
    EXPECT_EQ(radial.value_set.values, (std::vector<double>{1, 3}));
    const auto angular = payload_of<BlockAngularConstraintParameter>(
        "BLOCKANGULARCONSTRAINTPARAMETER",
        {{100, "AcDbBlockAngularConstraintParameter"}, {1011, "1"}, {1021, "2"}, {1031, "3"}, {280, "1"}});
    EXPECT_EQ(angular.first_vector, (Vector3{1, 2, 3}));
    // No group was given for the second point, so it stays at zero and does not borrow the first
    // one.
    EXPECT_EQ(angular.second_vector, (Vector3{}));
    EXPECT_TRUE(angular.first_flag);
}

// ---- actions ----

TEST(DynamicBlockActions, StretchRunsShareOneCursor) {
    // Each handle has a 74 count and each code a 76 count, and both cut their ids from the same
    // list of 94 values. The handles are served first and the codes go on where they stopped.
    struct Case {
        Pairs counts;  // 74 and 76 groups
        std::vector<std::vector<std::int32_t>> handles, codes;
    };
    // The ids are 1, 2 and 3. Counts 1 and 1 at 74 followed by 1 at 76 give {1}, {2} and then {3}
    // for the code. A count of 4 does not fit and gives nothing, not the three that are there, and
    // the next run is empty too. The count 18446744073709551615 is the largest 64-bit number:
    // adding the 1 after it would wrap to 0 if the sum were not guarded.
    const Case cases[] = {
        {{{74, "2"}, {74, "1"}}, {{1, 2}, {3}}, {{}}},
        {{{74, "3"}, {74, "1"}}, {{1, 2, 3}, {}}, {{}}},
        {{{74, "4"}, {74, "1"}}, {{}, {}}, {{}}},
        {{{74, "1"}, {74, "1"}, {76, "1"}}, {{1}, {2}}, {{3}}},
        {{{74, "1"}}, {{1}, {}}, {{}}},
        {{{74, "18446744073709551615"}, {74, "1"}}, {{}, {}}, {{}}},
    };
    for (const Case& c : cases) {
        Pairs pairs = {{100, "AcDbBlockStretchAction"},
                       {331, "A1"},
                       {331, "A2"},
                       {95, "7"},
                       {94, "1"},
                       {94, "2"},
                       {94, "3"},
                       {1011, "1"},
                       {1021, "2"},
                       {1011, "3"}};
        pairs.insert(pairs.end(), c.counts.begin(), c.counts.end());
        const auto a = payload_of<BlockStretchAction>("BLOCKSTRETCHACTION", pairs);
        // Two 331 handles make two entries in every row, even in the one with a single 74: the
        // handle without a count stays, with no ids.
        ASSERT_EQ(a.handle_entries.size(), 2u);
        EXPECT_EQ(a.handle_entries[0].handle, Handle(0xA1));
        for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(a.handle_entries[i].ids, c.handles[i]) << i;
        ASSERT_EQ(a.code_entries.size(), 1u);
        EXPECT_EQ(a.code_entries[0].code, 7);
        EXPECT_EQ(a.code_entries[0].ids, c.codes[0]);
        // Points are formed from pairs of 1011 and 1021. The second 1011 has no partner, so it
        // gives no point.
        EXPECT_EQ(a.points, std::vector<Vector2>{(Vector2{1, 2})});
    }

    const auto polar =
        payload_of<BlockPolarStretchAction>("BLOCKPOLARSTRETCHACTION", {{100, "AcDbBlockPolarStretchAction"},
                                                                        {332, "B1"},
                                                                        {332, "B2"},
                                                                        {332, "B3"},
                                                                        {75, "1"},
                                                                        {75, "+1"},
                                                                        {76, "5"},
                                                                        {76, "6"},
                                                                        {98, "9"},
                                                                        {331, "C1"},
                                                                        {92, "1"},
                                                                        {306, "last"},
                                                                        {97, "6"}});
    // Three handles but two 75 counts, so two entries: here the shorter list sets the length and
    // B3 is dropped. The plain stretch action keeps a handle that has no count.
    ASSERT_EQ(polar.handle_entries.size(), 2u);
    // The count "+1" is read as 1. The first entry has taken 5 from the 76 list, so 6 is left for
    // the second.
    EXPECT_EQ(polar.handle_entries[1].ids, std::vector<std::int32_t>{6});
    // A 98 code without a count of its own makes no entry, by the same rule of the shorter list.
    EXPECT_TRUE(polar.code_entries.empty());
    EXPECT_EQ(polar.handle_list, std::vector<Handle>{Handle(0xC1)});
    // The sixth connection, with its number at 97 and its name at 306. The 92 at the start of the
    // run must not shift it.
    EXPECT_EQ(polar.connections[5], (BlockConnection{6, "last"}));
}

TEST(DynamicBlockActions, SharedActionDataAndConnections) {
    const auto move = payload_of<BlockMoveAction>("BLOCKMOVEACTION", {{100, "AcDbBlockAction"},
                                                                      {330, "1A"},
                                                                      {330, "zz"},
                                                                      {330, "2B"},
                                                                      {91, "5"},
                                                                      {91, "x"},
                                                                      {91, "6"},
                                                                      {100, "AcDbBlockMoveAction"},
                                                                      {92, "4"},
                                                                      {301, "Xd"},
                                                                      {140, "0.5"},
                                                                      {280, "1"}});
    // Handles keep their positions, so "zz" becomes a null handle between the two good ones. The
    // ids on the next line are a plain list of numbers, where "x" is dropped.
    EXPECT_EQ(move.action.handles, (std::vector<Handle>{Handle(0x1A), Handle{}, Handle(0x2B)}));
    EXPECT_EQ(move.action.ids, (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(move.connections[0], (BlockConnection{4, "Xd"}));
    // The second connection has neither number nor name and stays at its defaults. The array has a
    // fixed size, so it is present all the same.
    EXPECT_EQ(move.connections[1], BlockConnection{});
    EXPECT_EQ(move.first_offset, 0.5);
    EXPECT_EQ(move.offset_byte, 1);

    const auto scale =
        payload_of<BlockBasePointAction>("BLOCKSCALEACTION", {{100, "AcDbBlockActionWithBasePt"},
                                                              {92, "1"},
                                                              {302, "b"},
                                                              {280, "1"},
                                                              {1012, "4"},
                                                              {100, "AcDbBlockScaleAction"},
                                                              {94, "7"},
                                                              {96, "9"},
                                                              {305, "z"}});
    // Number and name are independent. The first connection has just its 92 and so an empty name,
    // the second has just its 302 and so the number 0.
    EXPECT_EQ(scale.action.connections[0], (BlockConnection{1, ""}));
    EXPECT_EQ(scale.action.connections[1], (BlockConnection{0, "b"}));
    EXPECT_TRUE(scale.action.first_flag);
    // 1012 gives x alone; the missing y and z count as 0.
    EXPECT_EQ(scale.action.second_point, (Vector3{4, 0, 0}));
    // Under the marker of the scale action there are three connections, numbered from 94 and named
    // from 303. The middle one has no groups and still takes its place, which keeps 9 and "z"
    // third.
    EXPECT_EQ(scale.connections, (std::vector<BlockConnection>{{7, ""}, {0, ""}, {9, "z"}}));
    const auto rotate = payload_of<BlockBasePointAction>(
        "BLOCKROTATEACTION", {{100, "AcDbBlockRotationAction"}, {94, "2"}, {303, "angle"}});
    // A rotate action fills the same payload but has one connection. Its marker is
    // AcDbBlockRotationAction, which does not follow the spelling of the object name.
    EXPECT_EQ(rotate.connections, (std::vector<BlockConnection>{{2, "angle"}}));
}

// Rows and columns come from the drawing, so neither may set how much is built by itself. The
// cells are capped by the 302 values that were read, the columns by the longest of their lists.
TEST(DynamicBlockActions, LookupCellsAndColumnsAreCapped) {
    struct Case {
        std::string rows, columns;
        std::size_t cells, column_count;
    };
    // 2 rows by 3 columns use 6 of the 7 cells, while the columns stop at 2 because no column list
    // is longer. A negative column count gives neither cells nor columns. In the last row the
    // product is negative, about -4e18, and far outside 32 bits: it gives no cells, but the column
    // count is positive and still gives two columns.
    const Case cases[] = {
        {"2", "3", 6, 2},
        {"1", "-1", 0, 0},
        // A hostile count builds no more columns than its lists have values.
        {"1", "2000000000", 7, 2},
        {"-2000000000", "2000000000", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        Pairs pairs = {{100, "AcDbBlockLookupAction"},
                       {92, c.rows},
                       {93, c.columns},
                       {94, "1"},
                       {94, "2"},
                       {305, "a"},
                       {304, "b"},
                       {282, "1"},
                       {280, "1"}};
        for (int i = 0; i < 7; ++i) pairs.push_back({302, "cell" + std::to_string(i)});
        const auto a = payload_of<BlockLookupAction>("BLOCKLOOKUPACTION", pairs);
        EXPECT_EQ(a.cells.size(), c.cells);
        ASSERT_EQ(a.columns.size(), c.column_count);
        // The row with the negative count has no columns to look at, so the element checks are
        // skipped there.
        if (c.column_count == 2) {
            // A column is put together from the n-th entry of each list: 1 from 94, the flag from
            // 282, "a" from 305 and "b" from 304. The second column has a 94 value alone, and
            // everything else in it is a default.
            EXPECT_EQ(a.columns[0], (BlockLookupColumn{1, 0, 0, true, "a", false, "b"}));
            EXPECT_EQ(a.columns[1], (BlockLookupColumn{2, 0, 0, false, "", false, ""}));
        }
        // The 280 is a flag of the action and not of a column, so it is read even when no columns
        // are built.
        EXPECT_TRUE(a.first_flag);
    }
}

// ---- grips, graph and small records ----

TEST(DynamicBlockGrips, GripsGraphAndSmallRecords) {
    // Code 93 occurs under two markers. The 4 belongs to the shared grip part and the 9 to the
    // flip grip, so a lookup under the wrong marker would swap them.
    const auto flip = payload_of<BlockFlipGrip>("BLOCKFLIPGRIP", {{100, "AcDbBlockGrip"},
                                                                  {91, "1"},
                                                                  {92, "2"},
                                                                  {1010, "3"},
                                                                  {280, "1"},
                                                                  {93, "4"},
                                                                  {100, "AcDbBlockFlipGrip"},
                                                                  {140, "1"},
                                                                  {150, "2"},
                                                                  {160, "3"},
                                                                  {93, "9"}});
    EXPECT_EQ(flip.grip.first_long, 1);
    EXPECT_EQ(flip.grip.position, (Vector3{3, 0, 0}));
    EXPECT_TRUE(flip.grip.first_flag);
    EXPECT_EQ(flip.grip.third_long, 4);
    EXPECT_EQ(flip.first_long, 9);
    EXPECT_EQ(flip.orientation, (Vector3{1, 2, 3}));

    // Nodes and edges reuse the codes 91, 92 and 93, so they are told apart by the sequence of
    // codes and not by single ones. The list holds a whole node, one with 330 in the place of 360,
    // a whole edge, and a node that breaks off after its first 92.
    const auto graph = payload_of<BlockEvaluationGraph>("ACAD_EVALUATION_GRAPH", {{100, "AcDbEvalGraph"},
                                                                                  {96, "5"},
                                                                                  {97, "6"},
                                                                                  {91, "1"},
                                                                                  {93, "2"},
                                                                                  {95, "3"},
                                                                                  {360, "4A"},
                                                                                  {92, "4"},
                                                                                  {92, "5"},
                                                                                  {92, "6"},
                                                                                  {92, "7"},
                                                                                  {290, "1"},
                                                                                  {91, "2"},
                                                                                  {93, "0"},
                                                                                  {95, "0"},
                                                                                  {330, "4B"},
                                                                                  {92, "0"},
                                                                                  {92, "0"},
                                                                                  {92, "0"},
                                                                                  {92, "0"},
                                                                                  {92, "1"},
                                                                                  {93, "2"},
                                                                                  {94, "3"},
                                                                                  {91, "4"},
                                                                                  {91, "5"},
                                                                                  {92, "6"},
                                                                                  {93, "7"},
                                                                                  {94, "8"},
                                                                                  {91, "9"},
                                                                                  {91, "10"},
                                                                                  {91, "1"},
                                                                                  {93, "2"},
                                                                                  {95, "3"},
                                                                                  {360, "4A"},
                                                                                  {92, "1"}});
    // One node is left. The second has the wrong handle code and the last lacks three of its four
    // 92 links, and neither is filled up with defaults.
    ASSERT_EQ(graph.nodes.size(), 1u);
    EXPECT_EQ(graph.nodes[0], (BlockEvaluationNode{1, 2, 3, Handle(0x4A), 4, 5, 6, 7, std::nullopt}));
    ASSERT_EQ(graph.edges.size(), 1u);
    // The ten numbers follow the order 92, 93, 94, 91, 91 and then the same five codes again. Four
    // 92 groups from the rejected node come right before them, so the edge must start at the fifth
    // 92, which has the value 1.
    EXPECT_EQ(graph.edges[0].longs, (std::array<std::int32_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(graph.first_long, 5);

    // Code 90 stands under three markers and fills three fields. The middle one is 16 bits wide,
    // so 70000 becomes 4464.
    EXPECT_EQ(payload_of<BlockParameterDependencyBody>("BLOCKPARAMDEPENDENCYBODY",
                                                       {{100, "AcDbAssocDependencyBody"},
                                                        {90, "1"},
                                                        {100, "AcDbImpAssocDimDependencyBodyBase"},
                                                        {90, "70000"},
                                                        {1, "d1"},
                                                        {100, "AcDbBlockParameterDependencyBody"},
                                                        {90, "3"}}),
              (BlockParameterDependencyBody{1, 4464, "d1", 3}));
    // Without a 340 the link is a null handle, not an error.
    EXPECT_EQ(payload_of<BlockRepresentationData>("ACDB_BLOCKREPRESENTATION_DATA",
                                                  {{100, "AcDbBlockRepresentationData"}, {70, "2"}}),
              (BlockRepresentationData{2, Handle{}}));
    // No AcDbEvalExpr groups were given, so the expression part shows all its defaults: type -9999
    // with no value, and -1 in the first field.
    EXPECT_EQ(payload_of<BlockGripExpression>("BLOCKGRIPLOCATIONCOMPONENT",
                                              {{100, "AcDbBlockGripExpr"}, {91, "3"}, {300, "UpdatedX"}}),
              (BlockGripExpression{{-1, 0, 0, -9999, {}, 0}, 3, "UpdatedX"}));
}

// ---- solid history ----

TEST(SolidHistoryObjects, NodeBaseTransformAndColour) {
    // The sixteen numbers of the transform can come one to a code, from 40 to 55. Element 10 then
    // falls on code 50, where DXF puts angles in degrees, and is converted to radians: 180 becomes
    // pi.
    Pairs per_code = {{100, "AcDbShHistoryNode"}};
    for (int k = 0; k < 16; ++k) per_code.push_back({40 + k, k == 10 ? "180" : std::to_string(k)});
    const SolidHistoryNodeBase a = dynamic_dxf_history_base(fields_of(per_code));
    EXPECT_EQ(a.transform[1], 1.0);
    EXPECT_EQ(a.transform[10], std::numbers::pi);
    // Element 11 is at code 51 and is converted like its neighbour, so 11 turns into 11 * pi /
    // 180. Element 1 above is at code 41 and stays 1.
    EXPECT_EQ(a.transform[11], 11 * std::numbers::pi / 180);

    // The other layout repeats code 40 for every number. No angle code is involved, so the 180 at
    // element 10 stays 180. The list has one value too many, and the seventeenth must not push out
    // element 15.
    Pairs listed = {{100, "AcDbShHistoryNode"}};
    for (int k = 0; k < 17; ++k) listed.push_back({40, k == 10 ? "180" : std::to_string(k)});
    const SolidHistoryNodeBase b = dynamic_dxf_history_base(fields_of(listed));
    EXPECT_EQ(b.transform[10], 180.0);
    EXPECT_EQ(b.transform[15], 15.0);

    struct Case {
        Pairs pairs;
        Color color;
    };
    // 65536 has 0 in its low 16 bits, the colour number of ByBlock, and 256 is ByLayer.
    // Out-of-range numbers do not all end alike: -300 gives index 255 and 300 gives index 7. A
    // true colour wins over the index beside it: 16711935 is 0xFF00FF, so red 255, green 0, blue
    // 255.
    const Case colours[] = {
        {{{62, "65536"}}, Color::by_block()},
        {{{62, "256"}}, Color::by_layer()},
        {{{62, "-300"}}, Color::index(255)},
        {{{62, "300"}}, Color::index(7)},
        {{{62, "3"}, {420, "16711935"}}, Color::rgb(255, 0, 255)},
    };
    for (const Case& c : colours) {
        Pairs pairs = {{100, "AcDbShHistoryNode"}, {90, "1"}, {347, "5E"}};
        pairs.insert(pairs.end(), c.pairs.begin(), c.pairs.end());
        const SolidHistoryNodeBase n = dynamic_dxf_history_base(fields_of(pairs));
        EXPECT_EQ(n.color, c.color) << c.pairs.front().second;
        EXPECT_EQ(n.first_number, 1);
        EXPECT_EQ(n.handle, Handle(0x5E));
    }
}

TEST(SolidHistoryObjects, PrimitivesBrepAndHistoryRecord) {
    // A cone without a marker of its own is read from the cylinder's groups, and it fills the same
    // type as a cylinder.
    const auto cone_in_cylinder = operation_of<SolidHistoryCylinder>(
        "ACSH_CONE_CLASS", {{100, "AcDbShCylinder"}, {40, "1"}, {43, "4"}});
    EXPECT_EQ(cone_in_cylinder.first_real, 1.0);
    EXPECT_EQ(cone_in_cylinder.fourth_real, 4.0);
    const auto cone = operation_of<SolidHistoryCylinder>(
        "ACSH_CONE_CLASS", {{100, "AcDbShCone"}, {40, "2"}, {100, "AcDbShCylinder"}, {41, "5"}});
    // Once the cone marker is there, its groups alone count. The 41 under the cylinder marker does
    // not fill the gap, so the second real is 0 and not 5.
    EXPECT_EQ(cone.first_real, 2.0);
    EXPECT_EQ(cone.second_real, 0.0);

    const auto fillet = operation_of<SolidHistoryFillet>(
        "ACSH_FILLET_CLASS",
        {{100, "AcDbShFillet"}, {94, "1"}, {94, "x"}, {94, "3"}, {41, "0.5"}, {43, "2"}});
    // The three lists are independent of each other: a bad 94 value is dropped without touching
    // the reals at 41 and 43.
    EXPECT_EQ(fillet.numbers, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(fillet.first_reals, std::vector<double>{0.5});
    EXPECT_EQ(fillet.third_reals, std::vector<double>{2});

    // The modeler geometry wins; SAT lines come back from their DXF form.
    const std::string line = AcisData::decode_sat_impl("400 0 1 0");
    const auto brep =
        operation_of<SolidHistoryBrep>("ACSH_BREP_CLASS", {{100, "AcDbModelerGeometry"},
                                                           {70, "1"},
                                                           {1, line},
                                                           {1, AcisData::decode_sat_impl("End-of-ACIS-data")},
                                                           {100, "AcDbShBrep"},
                                                           {1, "other"},
                                                           {90, "2"}});
    // The end line is not part of the kept text, and the line that remains ends with a newline.
    // The "other" under AcDbShBrep is not appended.
    EXPECT_EQ(brep.acis.sat, "400 0 1 0\n");
    // Preferring the modeler geometry concerns the body alone. The number is still taken from the
    // AcDbShBrep groups.
    EXPECT_EQ(brep.first_number, 2);

    const auto history = payload_of<SolidHistory>(
        "ACSH_HISTORY_CLASS",
        {{100, "AcDbShHistory"}, {90, "1"}, {91, "2"}, {360, "3A"}, {92, "3"}, {281, "1"}});
    // 281 sets the last flag. The one before it has no group here and stays false.
    EXPECT_EQ(history, (SolidHistory{Handle(0x3A), 1, 2, 3, false, true}));
}

TEST(SolidHistoryObjects, LoftRevolveAndSweepEntities) {
    // The entities have no markers of their own, so a type code and a bit count open a record and
    // the 310 groups after them belong to it: 93 with 94 for the first list, 96 with 97 for the
    // second, 98 with 99 for the single entity. The FF at the start comes before any record and
    // belongs to none.
    const auto loft = operation_of<SolidHistoryLoft>("ACSH_LOFT_CLASS", {{100, "AcDbShLoft"},
                                                                         {310, "FF"},
                                                                         {93, "19"},
                                                                         {94, "12"},
                                                                         {310, "0G12"},
                                                                         {310, "34"},
                                                                         {96, "19"},
                                                                         {97, "8"},
                                                                         {310, "AB"},
                                                                         {98, "19"},
                                                                         {99, "8"},
                                                                         {310, "01"},
                                                                         {98, "19"},
                                                                         {99, "8"},
                                                                         {310, "02"},
                                                                         {93, "19"},
                                                                         {94, "0"},
                                                                         {290, "0"}});
    ASSERT_EQ(loft.first_entities.size(), 1u) << "a record of no bits gives no entity";
    // The pair "0G" is not hexadecimal and is skipped, which leaves 12 of the first group. The
    // next 310 adds 34 to the same record. The two bytes are what 12 bits need, rounded up.
    EXPECT_EQ(loft.first_entities[0].bytes, (std::vector<std::uint8_t>{0x12, 0x34}));
    EXPECT_EQ(loft.first_entities[0].bit_length, 12u);
    EXPECT_EQ(loft.first_entities[0].type_code, 19u);
    ASSERT_EQ(loft.second_entities.size(), 1u);
    ASSERT_TRUE(loft.entity.has_value());
    // There is room for one entity of this kind, so the second 98 record replaces the first and 02
    // remains, not 01.
    EXPECT_EQ(loft.entity->bytes, std::vector<std::uint8_t>{0x02});
    // No 41: every option takes its default, whatever 290 says.
    EXPECT_EQ(loft.options, (SolidHistoryLoftOptions{false, true, true, true, false, true, false, true,
                                                     std::numbers::pi / 2, std::numbers::pi / 2, 0, 0, 0}));

    // The revolve uses code 90 twice: the first is its own number, the second the bit count of the
    // profile. With one 90 the number is read and the profile has no length, so its bytes are left
    // aside.
    const auto revolve = operation_of<SolidHistoryRevolve>(
        "ACSH_REVOLVE_CLASS", {{100, "AcDbShRevolve"}, {90, "4"}, {92, "19"}, {310, "AB"}, {290, "1"}});
    EXPECT_EQ(revolve.first_number, 4);
    EXPECT_FALSE(revolve.entity.has_value()) << "one 90: the profile has no bits";
    EXPECT_TRUE(revolve.first_flag);
    const auto counted = operation_of<SolidHistoryRevolve>(
        "ACSH_REVOLVE_CLASS",
        {{100, "AcDbShRevolve"}, {90, "4"}, {90, "16"}, {92, "19"}, {310, "AB"}, {310, "CD"}});
    ASSERT_TRUE(counted.entity.has_value());
    // The second 90 says 16 bits, which is two bytes, and they are collected over two 310 groups.
    EXPECT_EQ(counted.entity->bytes, (std::vector<std::uint8_t>{0xAB, 0xCD}));

    const std::string sat = AcisData::decode_sat_impl("700 0 1 0");
    // Code 90 depends on its place here. Before the entities it is the sweep's own number, 5;
    // after a type code at 92 or 93 it is the bit count of that entity, such as the 8 that goes
    // with the one byte 7F.
    const auto sweep = operation_of<SolidHistorySweep>("ACSH_SWEEP_CLASS", {{100, "AcDbShSweepBase"},
                                                                            {70, "9"},
                                                                            {90, "5"},
                                                                            {290, "1"},
                                                                            {70, "300"},
                                                                            {92, "16"},
                                                                            {1, sat},
                                                                            {93, "19"},
                                                                            {90, "8"},
                                                                            {310, "7F"},
                                                                            {71, "-4"},
                                                                            {46, "1"},
                                                                            {46, "2"},
                                                                            {11, "3"}});
    EXPECT_EQ(sweep.first_number, 5);
    // The later 70 counts, and 300 is held at the largest byte value, 255. The -4 below is held at
    // 0. These bytes are clamped, while the 16-bit fields above wrap.
    EXPECT_EQ(sweep.first_byte, 255);
    EXPECT_EQ(sweep.second_byte, 0);
    ASSERT_TRUE(sweep.first_entity.has_value());
    ASSERT_TRUE(sweep.first_entity->acis.has_value());
    // This entity came as SAT text at code 1 in place of 310 bytes, so it has ACIS data and needs
    // no bit count.
    EXPECT_EQ(sweep.first_entity->acis->sat, "700 0 1 0\n");
    ASSERT_TRUE(sweep.second_entity.has_value());
    EXPECT_EQ(sweep.second_entity->bytes, std::vector<std::uint8_t>{0x7F});
    // Repeated 46 groups fill the matrix in order, and the elements without a value stay 0.
    EXPECT_EQ(sweep.first_matrix[1], 2.0);
    EXPECT_EQ(sweep.first_matrix[2], 0.0);
    EXPECT_EQ(sweep.third_point, (Vector3{3, 0, 0}));
    // No group gives this point, and its default is 1 in each component, not 0 as for other
    // points.
    EXPECT_EQ(sweep.second_point, (Vector3{1, 1, 1}));
    // An extrusion fills the sweep type and is read under the same marker. The 90 follows the type
    // code, so it is taken as a bit count and the extrusion's own number stays 0. Without any 310
    // data there is no entity.
    const auto empty = operation_of<SolidHistorySweep>("ACSH_EXTRUSION_CLASS",
                                                       {{100, "AcDbShSweepBase"}, {92, "16"}, {90, "3"}});
    EXPECT_FALSE(empty.first_entity.has_value());
    EXPECT_EQ(empty.first_number, 0);
}

}  // namespace
