// The dynamic-block and solid-history decoders over bodies written with
// the bit writer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/tests/objects_section_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::dynamic_block {
namespace {

using Body = testing::StreamBody;
using K = DynamicBlockKind;
using Op = SolidHistoryOperationKind;

// An empty string stands for no recorded error; otherwise the text is what the tests search for
// the rejected count.
std::string error_of(const DwgMergedReader& r) {
    auto e = r.check_error();
    return e ? std::string() : e.error().to_string();
}

// ---- the shared prefixes as a writer lays them down ----

void eval(DwgBitWriter& w) {
    w.write_bit_long(1), w.write_bit_long(2), w.write_bit_long(3);
    // With code 0 the closing long follows at once. Any value bits read here would shift that long
    // and the rest of the body.
    w.write_bit_short(0);  // no value
    w.write_bit_long(4);
}
// The writers nest: eval inside element, element inside parameter and action, parameter inside the
// one-point and two-point prefixes. The numbers run 1 to 7 so that a field read out of order
// shows. A change here must be matched in expected_element.
void element(DwgBitWriter& w) {
    eval(w);
    w.write_variable_text("el");
    w.write_bit_long(5), w.write_bit_long(6), w.write_bit_long(7);
}
void parameter(DwgBitWriter& w) {
    element(w);
    w.write_bit(true), w.write_bit(false);
}
void connection(DwgBitWriter& w, std::int32_t id, std::string_view name) {
    w.write_bit_long(id);
    w.write_variable_text(name);
}
void two_point(DwgBitWriter& w) {
    parameter(w);
    w.write_3bit_double({1, 2, 3}), w.write_3bit_double({4, 5, 6});
    // Four properties follow, each a counted list of connections: the first has one, (8, "c"), and
    // the loop writes zero counts for the other three.
    w.write_bit_long(1), connection(w, 8, "c");
    for (int i = 0; i < 3; ++i) w.write_bit_long(0);
    // The four ids have no count in front of them; the reader has to know that there are four.
    for (std::int32_t id : {11, 12, 13, 14}) w.write_bit_long(id);
    w.write_bit_short(177);
}
void one_point(DwgBitWriter& w) {
    parameter(w);
    w.write_3bit_double({7, 8, 9});
    // Two zero longs stand between the point and the closing 93. Tests check first_long against 93
    // to see that both were consumed.
    w.write_bit_long(0), w.write_bit_long(0);
    w.write_bit_long(93);
}
void value_set(DwgBitWriter& w, std::int16_t count) {
    w.write_bit_long(21);
    w.write_bit_double(0.5), w.write_bit_double(1), w.write_bit_double(2);
    // The count is a 16-bit BS, not a BL. A count of -1 is written as it is while the loop adds no
    // value, which gives the rejected set of the polar parameter test.
    w.write_bit_short(count);
    for (std::int16_t i = 0; i < count; ++i) w.write_bit_double(3);
}
void action(DwgBitWriter& w) {
    element(w);
    w.write_3bit_double({1, 1, 0});
    // Two counted lists end the prefix: one handle, then the two longs 61 and 62.
    w.write_bit_long(1), w.write_handle(4, 0x50);
    w.write_bit_long(2), w.write_bit_long(61), w.write_bit_long(62);
}

// The value that element() must decode to. The empty braces are the missing value that goes with
// code 0.
BlockElement expected_element() {
    BlockElement e;
    e.eval = {1, 2, 3, 0, {}, 4};
    e.name = "el";
    e.first_long = 5, e.second_long = 6, e.third_long = 7;
    return e;
}

BlockTwoPointParameter expected_two_point() {
    BlockTwoPointParameter p;
    p.parameter = {expected_element(), true, false};
    p.base_point = {1, 2, 3}, p.end_point = {4, 5, 6};
    // The other three properties keep their default empty lists, matching the three zero counts
    // that two_point writes.
    p.properties[0].connections = {{8, "c"}};
    p.property_ids = {11, 12, 13, 14};
    p.short_177 = 177;
    return p;
}

BlockAction expected_action() {
    return {expected_element(), {1, 1, 0}, {Handle(0x50)}, {61, 62}};
}

// An empty optional or a payload of another type throws here, which fails the test. The reference
// points into the optional, so the argument has to be a named variable that outlives its use.
template <typename T>
const T& payload(const std::optional<DynamicBlockData>& d) {
    return std::get<T>(d.value().payload);
}

TEST(DynamicBlockDecoder, NamesSelectKindsAndZeroBodiesDecode) {
    struct Case {
        std::string_view name;
        // Empty for a name the decoder has to refuse.
        std::optional<DynamicBlockKind> kind;
    };
    // The first rows also check letter case and that two different names lead to the
    // representation kind. The last rows are near misses: a name with a trailing space or a bare
    // suffix must not match.
    const Case cases[] = {
        {"blockxygrip", K::XYGrip},
        {"BlockRepresentation", K::Representation},
        {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", K::Representation},
        {"ACDB_DYNAMICBLOCKPROXYNODE", K::ProxyNode},
        {"BLOCKGRIPLOCATIONCOMPONENT", K::GripLocationComponent},
        {"BLOCKALIGNMENTGRIP", K::AlignmentGrip},
        {"BLOCKFLIPGRIP", K::FlipGrip},
        {"BLOCKLINEARGRIP", K::LinearGrip},
        {"BLOCKPROPERTIESTABLEGRIP", K::PropertiesTableGrip},
        {"BLOCKBASEPOINTPARAMETER", K::BasePointParameter},
        {"BLOCKFLIPPARAMETER", K::FlipParameter},
        {"BLOCKLINEARPARAMETER", K::LinearParameter},
        {"BLOCKLOOKUPPARAMETER", K::LookupParameter},
        {"BLOCKPOINTPARAMETER", K::PointParameter},
        {"BLOCKROTATIONPARAMETER", K::RotationParameter},
        {"BLOCKXYPARAMETER", K::XYParameter},
        {"BLOCKANGULARCONSTRAINTPARAMETER", K::AngularConstraintParameter},
        {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", K::AngularConstraintParameterEntity},
        {"BLOCKRADIALCONSTRAINTPARAMETER", K::RadialConstraintParameter},
        {"BLOCKALIGNEDCONSTRAINTPARAMETER", K::AlignedConstraintParameter},
        {"BLOCKHORIZONTALCONSTRAINTPARAMETER", K::HorizontalConstraintParameter},
        {"BLOCKVERTICALCONSTRAINTPARAMETER", K::VerticalConstraintParameter},
        {"ACDBBLOCKPARAMDEPENDENCYBODY", K::ParamDependencyBody},
        {"BLOCKMOVEACTION", K::MoveAction},
        {"BLOCKFLIPACTION", K::FlipAction},
        {"BLOCKARRAYACTION", K::ArrayAction},
        {"BLOCKLOOKUPACTION", K::LookupAction},
        {"BLOCKSTRETCHACTION", K::StretchAction},
        {"BLOCKPOLARSTRETCHACTION", K::PolarStretchAction},
        {"BLOCKPROPERTIESTABLE", K::PropertiesTable},
        {"ACAD_EVALUATION_GRAPH", K::EvaluationGraph},
        // Decoded elsewhere, or not a dynamic-block name at all.
        {"BLOCKVISIBILITYPARAMETER", std::nullopt},
        {"ACSH_BOX_CLASS", std::nullopt},
        {"BLOCKXYGR\xC4\xB1P", std::nullopt},  // a dotless i is not upper-cased to I
        {"BLOCKXYGRIP ", std::nullopt},
        {"GRIP", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero bits read as zero values, empty texts and empty lists.
        Body b(DxfVersion::AC1018);
        // 400 raw longs are 12800 zero bits, enough for the bodies tested here to finish without
        // running out.
        for (int i = 0; i < 400; ++i) b.w.write_raw_long(0);
        auto r = b.reader();
        const std::int64_t before = r.main_remaining_bits();
        const auto got = read_dynamic_block_data(r, c.name);
        // Must stop the test on a mismatch, since the lines below dereference both optionals.
        ASSERT_EQ(got.has_value(), c.kind.has_value());
        if (!got) {
            // A refused name has to leave the reader where it was, so that the same bits remain
            // available to another decoder.
            EXPECT_EQ(r.main_remaining_bits(), before) << "nothing read";
            continue;
        }
        EXPECT_EQ(got->kind, *c.kind);
        EXPECT_TRUE(r.check_error()) << error_of(r);
        // Zero values alone would also fit a decoder that reads nothing; the drop in remaining
        // bits shows that the body was consumed.
        EXPECT_LT(r.main_remaining_bits(), before);
    }
}

TEST(DynamicBlockDecoder, ExpressionValuesFollowTheirCode) {
    struct Case {
        std::int16_t code;
        BlockEvalValue value;
    };
    // The code alone decides the type of the value: 10 and 11 are both points, 90 is a long while
    // 91 is a handle. 70000 does not fit in 16 bits, so reading code 90 as a short would fail.
    // Code 71 behaves like 0 and has no value.
    const Case cases[] = {
        {1, std::string("w")},   {10, Vector2{1.5, -2}}, {11, Vector2{0, 8}}, {40, 2.25},
        {70, std::int16_t(-3)}, {90, std::int32_t(70000)}, {91, Handle(0x2F)}, {0, {}},
        {71, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Body b(DxfVersion::AC1018);
        b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_bit_long(3), b.w.write_bit_short(c.code);
        // The alternative held by the case picks the matching write. An empty value falls through
        // all the branches and writes nothing, as codes 0 and 71 require.
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The branches have to be compile-time ones: members such as v.x and v.value exist
                // for one type only, and a plain if would not compile for the others.
                if constexpr (std::is_same_v<V, std::string>) b.w.write_variable_text(v);
                else if constexpr (std::is_same_v<V, Vector2>) b.w.write_2raw_double(v.x, v.y);
                else if constexpr (std::is_same_v<V, double>) b.w.write_bit_double(v);
                else if constexpr (std::is_same_v<V, std::int16_t>) b.w.write_bit_short(v);
                else if constexpr (std::is_same_v<V, std::int32_t>) b.w.write_bit_long(v);
                else if constexpr (std::is_same_v<V, Handle>) b.w.write_handle(5, v.value);
            },
            c.value);
        // Sits right behind the value, so a value read with the wrong width turns 99 into
        // something else.
        b.w.write_bit_long(99);
        auto r = b.reader();
        const BlockEvalExpression e = read_eval(r);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_EQ(e, (BlockEvalExpression{1, 2, 3, c.code, c.value, 99}));
        // What may remain is less than a byte, the room for padding.
        EXPECT_LT(r.main_remaining_bits(), 8);
    }
}

TEST(DynamicBlockDecoder, ParametersAndConstraints) {
    {
        // An alignment parameter is the two-point prefix and one more bit.
        Body b(DxfVersion::AC1018);
        two_point(b.w);
        b.w.write_bit(true);
        // These 32 bits follow the record and must stay unread: with up to 7 bits of padding, the
        // remainder divided by 8 is 4.
        b.w.write_raw_long(-1);  // not read
        auto r = b.reader();
        const auto got = read_dynamic_block_data(r, "BLOCKALIGNMENTPARAMETER");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_EQ(payload<BlockAlignmentParameter>(got), (BlockAlignmentParameter{expected_two_point(), true}));
        EXPECT_EQ(r.main_remaining_bits() / 8, 4);
    }
    {
        // The linear constraint bodies are one layout under distinct kinds.
        std::vector<DynamicBlockData> seen;
        // One body is decoded under both names, so any difference in the payloads would come from
        // the name.
        for (std::string_view name : {"BLOCKLINEARCONSTRAINTPARAMETER", "BLOCKDIAMETRICCONSTRAINTPARAMETER"}) {
            Body b(DxfVersion::AC1018);
            two_point(b.w);
            b.w.write_handle(5, 0x71);
            b.w.write_variable_text("d1"), b.w.write_variable_text("Distance"), b.w.write_bit_double(2.5);
            value_set(b.w, 2);
            auto r = b.reader();
            auto got = read_dynamic_block_data(r, name);
            ASSERT_TRUE(r.check_error()) << error_of(r);
            // Moved out so that the results outlive this round's body and reader and can be
            // compared after the loop.
            seen.push_back(std::move(*got));
        }
        EXPECT_EQ(seen[0].kind, K::LinearConstraintParameter);
        EXPECT_EQ(seen[1].kind, K::DiametricConstraintParameter);
        // Kind is the one thing that tells the two apart, so code that handles the payload must
        // look at it as well.
        EXPECT_EQ(seen[0].payload, seen[1].payload);
        const auto& p = std::get<BlockLinearConstraintParameter>(seen[0].payload);
        EXPECT_EQ(p.constraint, (BlockConstraintParameter{expected_two_point(), Handle(0x71)}));
        EXPECT_EQ(p.second_text, "Distance");
        // The count 2 gives the two values of 3; the last list has nothing written for it and
        // stays empty.
        EXPECT_EQ(p.value_set, (BlockParameterValueSet{21, 0.5, 1, 2, {3, 3}, {}}));
    }
    {
        // A user parameter's value follows its own code, then the closing BS.
        for (std::int16_t code : {std::int16_t(40), std::int16_t(0)}) {
            Body b(DxfVersion::AC1018);
            one_point(b.w);
            b.w.write_bit_short(-2), b.w.write_handle(5, 0x33), b.w.write_variable_text("Width");
            b.w.write_bit_short(code);
            if (code == 40) b.w.write_bit_double(12.5);
            b.w.write_bit_short(6);
            auto r = b.reader();
            const auto got = read_dynamic_block_data(r, "BLOCKUSERPARAMETER");
            ASSERT_TRUE(r.check_error()) << error_of(r);
            const auto& p = payload<BlockUserParameter>(got);
            EXPECT_EQ(p.one_point.first_long, 93);
            EXPECT_EQ(p.one_point.position, (Vector3{7, 8, 9}));
            EXPECT_EQ(p.first_short, -2);
            EXPECT_EQ(p.handle, Handle(0x33));
            // A default-constructed value is the expected form of no value, not a double of 0.
            EXPECT_EQ(p.value, code == 40 ? BlockEvalValue(12.5) : BlockEvalValue());
            EXPECT_EQ(p.second_short, 6);
        }
    }
    {
        // A value-set count of 0xFFFF is -1: that set and, after the
        // recorded error, the next read as empty.
        Body b(DxfVersion::AC1018);
        two_point(b.w);
        for (const char* t : {"a", "b", "c", "d"}) b.w.write_variable_text(t);
        b.w.write_bit_double(0.75);
        value_set(b.w, -1);
        // This set is well formed and holds one value, yet it must read as a default set: once an
        // error is recorded, later reads give empty results instead of taking up the following
        // bits.
        value_set(b.w, 1);
        auto r = b.reader();
        const auto got = read_dynamic_block_data(r, "BLOCKPOLARPARAMETER");
        // A result still comes back after the error, so what was read before the bad count can be
        // checked.
        const auto& p = payload<BlockPolarParameter>(got);
        EXPECT_EQ(p.fourth_text, "d");
        EXPECT_EQ(p.first_real, 0.75);
        EXPECT_TRUE(p.value_set.values.empty());
        // The long stands before the count in the set and therefore survives the rejection.
        EXPECT_EQ(p.value_set.first_long, 21);
        EXPECT_EQ(p.second_value_set, BlockParameterValueSet{});
        EXPECT_NE(error_of(r).find("Invalid DWG array count -1"), std::string::npos) << error_of(r);
    }
    {
        // The small records: a flip grip and a purge preventer.
        Body b(DxfVersion::AC1018);
        element(b.w);
        b.w.write_bit_long(31), b.w.write_bit_long(32), b.w.write_3bit_double({1, 0, 0}), b.w.write_bit(true);
        b.w.write_bit_long(33), b.w.write_bit_long(34), b.w.write_3bit_double({0, 1, 0});
        // The second record begins at the bit where the grip ends, without alignment. It decodes
        // to 2 and 0x9A only if the grip consumed exactly its own bits, so the two reads must keep
        // this order.
        b.w.write_bit_short(2), b.w.write_handle(4, 0x9A);
        auto r = b.reader();
        const auto grip = read_dynamic_block_data(r, "BLOCKFLIPGRIP");
        EXPECT_EQ(payload<BlockFlipGrip>(grip),
                  (BlockFlipGrip{{expected_element(), 31, 32, {1, 0, 0}, true, 33}, 34, {0, 1, 0}}));
        // The name is accepted here without the prefix and suffix it has in the table of names
        // above.
        const auto preventer = read_dynamic_block_data(r, "DYNAMICBLOCKPURGEPREVENTER");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_EQ(payload<BlockRepresentationData>(preventer), (BlockRepresentationData{2, Handle(0x9A)}));
    }
}

TEST(DynamicBlockDecoder, Actions) {
    {
        // The scale action reads its trailing byte only when 8 bits are left;
        // the rotate action reads one connection and never a byte.
        struct Case {
            const char* name;
            int connections;
            // Whether the body ends in 0xA5; for the rotate action the byte is there but the
            // expected value stays 0.
            bool with_byte;
            std::uint8_t byte;
        };
        for (const Case& c : {Case{"BLOCKSCALEACTION", 3, true, 0xA5}, Case{"BLOCKSCALEACTION", 3, false, 0},
                              Case{"BLOCKROTATEACTION", 1, true, 0}}) {
            SCOPED_TRACE(c.name);
            Body b(DxfVersion::AC1018);
            action(b.w);
            b.w.write_3bit_double({2, 0, 0});
            // Two connections come before the flag and the second point, and a further one or
            // three after them. The reader keeps the two groups in separate fields.
            connection(b.w, 92, "x"), connection(b.w, 93, "y");
            b.w.write_bit(true), b.w.write_3bit_double({0, 2, 0});
            // The number of closing connections is not stored in the body: it follows from the
            // name, 3 for scale and 1 for rotate.
            for (int i = 0; i < c.connections; ++i) connection(b.w, 100 + i, "k");
            if (c.with_byte) b.w.write_byte(0xA5);
            auto r = b.reader();
            const auto got = read_dynamic_block_data(r, c.name);
            ASSERT_TRUE(r.check_error()) << error_of(r);
            const auto& a = payload<BlockBasePointAction>(got);
            EXPECT_EQ(a.action.action, expected_action());
            EXPECT_EQ(a.action.connections[1], (BlockConnection{93, "y"}));
            EXPECT_EQ(a.action.second_point, (Vector3{0, 2, 0}));
            EXPECT_EQ(a.connections.size(), static_cast<std::size_t>(c.connections));
            // Without the byte, less than 8 bits remain, so the scale action reports 0 and records
            // no error.
            EXPECT_EQ(a.trailing_byte, c.byte);
        }
    }
    {
        // Lookup cells are the product of the two counts; a negative product
        // is rejected and the columns after it read as empty.
        struct Case {
            std::int32_t rows, columns;
            std::size_t cells, column_entries;
            bool ok;
        };
        // 3 rows by 0 columns give no cells while row_count stays 3; 2 by 1 give two cells and one
        // column; -1 by 2 give a product of -2, which is rejected.
        for (const Case& c : {Case{3, 0, 0, 0, true}, Case{2, 1, 2, 1, true}, Case{-1, 2, 0, 0, false}}) {
            SCOPED_TRACE(c.rows);
            Body b(DxfVersion::AC1018);
            action(b.w);
            b.w.write_bit_long(c.rows), b.w.write_bit_long(c.columns);
            // For the rejected case the body has just the two counts and the closing flag.
            if (c.ok) {
                // The cells come as one run before the column records, not mixed in with them.
                for (std::size_t i = 0; i < c.cells; ++i) b.w.write_variable_text("cell");
                for (std::size_t i = 0; i < c.column_entries; ++i) {
                    b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_bit_long(3);
                    b.w.write_bit(true), b.w.write_variable_text("in"), b.w.write_bit(false);
                    b.w.write_variable_text("out");
                }
            }
            b.w.write_bit(true);
            auto r = b.reader();
            const auto got = read_dynamic_block_data(r, "BLOCKLOOKUPACTION");
            const auto& a = payload<BlockLookupAction>(got);
            // The row count is kept as read, even when the product is refused.
            EXPECT_EQ(a.row_count, c.rows);
            EXPECT_EQ(a.cells.size(), c.cells);
            ASSERT_EQ(a.columns.size(), c.column_entries);
            if (c.ok) {
                ASSERT_TRUE(r.check_error()) << error_of(r);
                // The flag is the last bit written, so it reads as true only if cells and columns
                // took up the right number of bits.
                EXPECT_TRUE(a.first_flag);
                if (!a.columns.empty()) {
                    EXPECT_EQ(a.columns[0], (BlockLookupColumn{1, 2, 3, true, "in", false, "out"}));
                }
            } else {
                // The message names the product -2, not the row count -1, since the product is
                // what gets checked.
                EXPECT_NE(error_of(r).find("Invalid DWG array count -2"), std::string::npos) << error_of(r);
            }
        }
    }
    {
        // A stretch action without points or entries: prefix, connections,
        // three zero counts and the offsets.
        Body b(DxfVersion::AC1018);
        action(b.w);
        connection(b.w, 1, "a"), connection(b.w, 2, "b");
        for (int i = 0; i < 3; ++i) b.w.write_bit_long(0);
        b.w.write_bit_double(1), b.w.write_bit_double(0.5), b.w.write_byte(9);
        auto r = b.reader();
        const auto got = read_dynamic_block_data(r, "BLOCKSTRETCHACTION");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        // Lists that are not set here stay empty by default and stand for the three zero counts.
        BlockStretchAction want;
        want.action = expected_action();
        want.connections = {BlockConnection{1, "a"}, BlockConnection{2, "b"}};
        want.first_offset = 1, want.second_offset = 0.5, want.offset_byte = 9;
        EXPECT_EQ(payload<BlockStretchAction>(got), want);
        EXPECT_LT(r.main_remaining_bits(), 8);
    }
    {
        // A stretch entry's ids are counted by a BS; a polar stretch entry's
        // by a BL, whose negative value empties the ids and is recorded.
        Body b(DxfVersion::AC1018);
        action(b.w);
        connection(b.w, 1, "a"), connection(b.w, 2, "b");
        b.w.write_bit_long(1), b.w.write_2raw_double(0.5, 1.5);
        // One handle entry: the handle 0x61, a BS count of 2 and the ids 7 and 8.
        b.w.write_bit_long(1), b.w.write_handle(4, 0x61), b.w.write_bit_short(2);
        b.w.write_bit_long(7), b.w.write_bit_long(8);
        // One code entry: the code 3 with a BS count of 0, so an entry without ids must still be
        // kept.
        b.w.write_bit_long(1), b.w.write_bit_long(3), b.w.write_bit_short(0);
        b.w.write_bit_double(0), b.w.write_bit_double(0), b.w.write_byte(0);
        // The polar record starts right behind the stretch record in the same body, so it also
        // checks that the first decoder stopped at the right bit.
        action(b.w);
        // A polar stretch has six connections in place of two, again without a count in the body.
        for (int i = 0; i < 6; ++i) connection(b.w, i, "p");
        b.w.write_bit_long(0);
        b.w.write_bit_long(1), b.w.write_handle(4, 0x62);
        b.w.write_bit_long(1), b.w.write_handle(4, 0x63), b.w.write_bit_long(-4);
        auto r = b.reader();
        const auto stretch = read_dynamic_block_data(r, "BLOCKSTRETCHACTION");
        // Has to come before the polar read, which records an error of its own; a later check
        // could not tell the two records apart.
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& s = payload<BlockStretchAction>(stretch);
        EXPECT_EQ(s.points, (std::vector<Vector2>{{0.5, 1.5}}));
        EXPECT_EQ(s.handle_entries, (std::vector<BlockStretchHandle>{{Handle(0x61), {7, 8}}}));
        EXPECT_EQ(s.code_entries, (std::vector<BlockStretchCode>{{3, {}}}));
        const auto polar = read_dynamic_block_data(r, "BLOCKPOLARSTRETCHACTION");
        const auto& p = payload<BlockPolarStretchAction>(polar);
        EXPECT_EQ(p.connections[5], (BlockConnection{5, "p"}));
        EXPECT_EQ(p.handle_list, (std::vector<Handle>{Handle(0x62)}));
        // The entry keeps its handle although the ids behind it were rejected.
        EXPECT_EQ(p.handle_entries, (std::vector<BlockStretchHandle>{{Handle(0x63), {}}}));
        EXPECT_NE(error_of(r).find("Invalid DWG array count -4"), std::string::npos) << error_of(r);
    }
}

TEST(DynamicBlockDecoder, PropertiesTableFields) {
    using F = BlockPropertiesTableField;
    using V = BlockPropertiesTableValue;
    // Writes 15 fields: a handle, two shorts, two texts, a long, two shorts, five flags, a text
    // and a handle. The field indexes used below depend on this number.
    auto column = [](DwgBitWriter& w) {
        w.write_handle(5, 0x81), w.write_bit_short(1), w.write_bit_short(2);
        w.write_variable_text("name"), w.write_variable_text("desc"), w.write_bit_long(3);
        w.write_bit_short(4), w.write_bit_short(5);
        // The flags alternate from true, so the second one is false. It lands at index 13 of the
        // first case, 4 + 9.
        for (int i = 0; i < 5; ++i) w.write_bit(i % 2 == 0);
        w.write_variable_text("x"), w.write_handle(5, 0x82);
    };
    // The one-point prefix is kept apart in the payload. The long, the two texts and the column
    // count become fields 0 to 3, so column fields start at index 4.
    auto head = [](DwgBitWriter& w, std::int32_t columns) {
        one_point(w);
        w.write_bit_long(8), w.write_variable_text("t"), w.write_variable_text("u");
        w.write_bit_long(columns);
    };
    {
        // Two columns, no rows: 4 header fields, 2 x 15 column fields, the
        // row count, the value after the rows and the three closing flags.
        Body b(DxfVersion::AC1018);
        head(b.w, 2);
        column(b.w), column(b.w);
        b.w.write_bit_long(0), b.w.write_bit_long(0);
        for (int i = 0; i < 3; ++i) b.w.write_bit(false);
        auto r = b.reader();
        const auto got = read_dynamic_block_data(r, "BLOCKPROPERTIESTABLE");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& t = payload<BlockPropertiesTable>(got);
        EXPECT_EQ(t.one_point_parameter.first_long, 93);
        // 4 + 2 * 15 + 1 + 1 + 3 = 39. The table is a flat list of value and group code pairs, so
        // positions depend on the number of columns.
        ASSERT_EQ(t.fields.size(), 39u);
        EXPECT_EQ(t.fields[0], (F{V(std::int64_t(8)), 90}));
        EXPECT_EQ(t.fields[3], (F{V(std::int64_t(2)), 91}));
        EXPECT_EQ(t.fields[4], (F{V(Handle(0x81)), 340}));
        EXPECT_EQ(t.fields[13], (F{V(false), 291}));
        EXPECT_EQ(t.fields[18], (F{V(Handle(0x82)), 340}));
        // The columns take up 4 to 33, which puts the row count at 34, the value after the rows at
        // 35 and the flags at 36 to 38.
        EXPECT_EQ(t.fields[34], (F{V(std::int64_t(0)), 92}));
        EXPECT_EQ(t.fields[35], (F{V(std::int64_t(0)), 93}));
        EXPECT_EQ(t.fields[38], (F{V(false), 292}));
    }
    {
        // Cells go under the codes of their kind. The value after the rows
        // (here past the row ids, as real tables have it) counts nothing:
        // three flags follow it whatever it is.
        Body b(DxfVersion::AC1018);
        head(b.w, 3);
        for (int i = 0; i < 3; ++i) column(b.w);
        // One row, whose id is 66. The id is followed by one cell per column, and a cell is a type
        // code with a value in the format of that code.
        b.w.write_bit_long(1), b.w.write_bit_long(66);
        b.w.write_bit_short(70), b.w.write_bit_short(-5);
        b.w.write_bit_short(91), b.w.write_handle(5, 0x90);
        b.w.write_bit_short(40), b.w.write_bit_double(1.25);
        // A reader that took this 12 for a count would look for twelve more items and run past the
        // three flags.
        b.w.write_bit_long(12);
        b.w.write_bit(true), b.w.write_bit(false), b.w.write_bit(true);
        auto r = b.reader();
        const auto got = read_dynamic_block_data(r, "BLOCKPROPERTIESTABLE");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& f = payload<BlockPropertiesTable>(got).fields;
        // Three columns end at 4 + 3 * 15 = 49. The row count, the row id and three cells of two
        // fields each make 8 fields, hence 49 up to 57.
        const std::vector<F> row(f.begin() + 49, f.begin() + 57);
        // A cell gives two fields: its type under 170, then its value under a code that depends on
        // the type. A short uses 170 again, a handle 340 and a double 140.
        EXPECT_EQ(row, (std::vector<F>{{V(std::int64_t(1)), 92},
                                       {V(std::int64_t(66)), 90},
                                       {V(std::int64_t(70)), 170},
                                       {V(std::int64_t(-5)), 170},
                                       {V(std::int64_t(91)), 170},
                                       {V(Handle(0x90)), 340},
                                       {V(std::int64_t(40)), 170},
                                       {V(1.25), 140}}));
        EXPECT_EQ(std::vector<F>(f.begin() + 57, f.end()),
                  (std::vector<F>{{V(std::int64_t(12)), 93}, {V(true), 290}, {V(false), 291}, {V(true), 292}}));
    }
    {
        // A cell type read as 256 is unknown: no table.
        Body b(DxfVersion::AC1018);
        head(b.w, 1);
        column(b.w);
        // The two bits 11 are the short form of a BS with the value 256, which is how the cell
        // type is written here.
        b.w.write_bit_long(1), b.w.write_bit_long(0), b.w.write_2bits(3);
        auto r = b.reader();
        // Since the width of an unknown cell cannot be told, the whole result is dropped, unlike a
        // bad count, which still gives a table.
        EXPECT_FALSE(read_dynamic_block_data(r, "BLOCKPROPERTIESTABLE"));
    }
    {
        // A rejected column count keeps only the header and three zero counts.
        Body b(DxfVersion::AC1018);
        head(b.w, -1);
        auto r = b.reader();
        const auto got = read_dynamic_block_data(r, "BLOCKPROPERTIESTABLE");
        const auto& f = payload<BlockPropertiesTable>(got).fields;
        // Three header fields and three counts; the closing flags are absent.
        ASSERT_EQ(f.size(), 6u);
        // The codes follow from the index: 88 + 3 = 91 for the columns, then 92 and 93. The
        // rejected count is stored as 0, not as -1.
        for (std::size_t i = 3; i < 6; ++i)
            EXPECT_EQ(f[i], (F{V(std::int64_t(0)), static_cast<std::int32_t>(88 + i)}));
        EXPECT_NE(error_of(r).find("Invalid DWG array count -1"), std::string::npos);
    }
}

TEST(DynamicBlockDecoder, EvaluationGraph) {
    Body b(DxfVersion::AC1018);
    b.w.write_bit_long(-1), b.w.write_bit_long(2);
    // One node follows. Its handle stands between the third and the fourth long, so it can't be
    // read as one run of seven longs.
    b.w.write_bit_long(1);
    for (std::int32_t v : {1, 2, 3}) b.w.write_bit_long(v);
    b.w.write_handle(4, 0xA0);
    for (std::int32_t v : {4, 5, 6, 7}) b.w.write_bit_long(v);
    b.w.write_bit_long(1);
    // An edge is ten longs; long v holds v * 10, so the last, at index 9, must be 90.
    for (std::int32_t v = 0; v < 10; ++v) b.w.write_bit_long(v * 10);
    auto r = b.reader();
    // Lower case and without the prefix: the name still selects the graph decoder.
    const auto got = read_dynamic_block_data(r, "evaluation_graph");
    ASSERT_TRUE(r.check_error()) << error_of(r);
    const auto& g = payload<BlockEvaluationGraph>(got);
    EXPECT_EQ(g.first_long, -1);
    ASSERT_EQ(g.nodes.size(), 1u);
    // The closing optional member stays unset for this body.
    EXPECT_EQ(g.nodes[0], (BlockEvaluationNode{1, 2, 3, Handle(0xA0), 4, 5, 6, 7, std::nullopt}));
    ASSERT_EQ(g.edges.size(), 1u);
    EXPECT_EQ(g.edges[0].longs[9], 90);
}

// ---- solid history ----

void node_base(Body& b) {
    eval(b.w);
    b.w.write_bit_long(41), b.w.write_bit_long(42);
    // Element n of the transform holds n + 1, so index 3 must be 4 and index 15 must be 16.
    for (int i = 1; i <= 16; ++i) b.w.write_bit_double(i);
    b.w.write_cm_true_color(Color::from_index(3));
    b.w.write_bit_long(43);
    b.w.write_handle(5, 0xB0);
}

// Fixes the version pair to the one the bodies are written for; the decoder takes both versions as
// arguments.
std::optional<DynamicBlockData> history(DwgMergedReader& r, std::string_view name) {
    return read_solid_history_data(r, name, DwgVersion::AC18, DxfVersion::AC1018);
}

// Like payload, this throws on an empty or different result and returns a reference into the
// argument, which must be a named variable.
const SolidHistoryOperation& op(const std::optional<DynamicBlockData>& d) {
    return std::get<SolidHistoryOperation>(d.value().payload);
}

// SAB data of a document without records.
std::vector<std::uint8_t> empty_sab() {
    std::vector<std::uint8_t> b;
    auto raw = [&](std::string_view s) { b.insert(b.end(), s.begin(), s.end()); };
    // Copies the value's bytes in memory order; the width comes from the argument's type, so the
    // integers below must be uint32_t and the reals double.
    auto le = [&](auto v) {
        std::uint8_t x[sizeof(v)];
        std::memcpy(x, &v, sizeof(v));
        b.insert(b.end(), x, x + sizeof(v));
    };
    // A tagged text has a single length byte, which limits it to 255 characters.
    auto str = [&](std::uint8_t tag, std::string_view s) {
        b.push_back(tag), b.push_back(static_cast<std::uint8_t>(s.size()));
        raw(s);
    };
    // The signature goes in bare, without a tag or a length, so the data starts with these 15
    // characters.
    raw("ACIS BinaryFile");
    for (std::uint32_t v : {700u, 0u, 1u, 0u}) le(v);
    str(7, "p"), str(7, "ACIS 7.0"), str(7, "d");
    for (double d : {1.0, 1e-6, 1e-10}) b.push_back(6), le(d);
    // The end marker is split into four tagged words, the first three under tag 14 and the closing
    // one under 13. No record precedes it.
    str(14, "End"), str(14, "of"), str(14, "ACIS"), str(13, "data");
    return b;
}

TEST(SolidHistoryDecoder, HistoryAndPrimitives) {
    {
        Body b(DxfVersion::AC1018);
        b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_handle(4, 0x60), b.w.write_bit_long(3);
        b.w.write_bit(true), b.w.write_bit(false);
        auto r = b.reader();
        const auto got = history(r, "ACSH_HISTORY_CLASS");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_EQ(got->kind, K::SolidHistory);
        // The handle comes first in the struct but third in the body, after the longs 1 and 2.
        EXPECT_EQ(std::get<SolidHistory>(got->payload), (SolidHistory{Handle(0x60), 1, 2, 3, true, false}));
        EXPECT_LT(r.main_remaining_bits(), 8);
    }
    {
        Body b(DxfVersion::AC1018);
        auto r = b.reader();
        // Unlike the dynamic-block names, these must match in full and in upper case: neither the
        // shortened nor the lower-case name is taken.
        EXPECT_FALSE(history(r, "ACSH_BOX"));
        EXPECT_FALSE(history(r, "acsh_box_class"));
        // The body is empty, so an attempt to read it would have left an error.
        EXPECT_TRUE(r.check_error()) << "nothing read";
    }
    {
        // Boxes and wedges share a body; the transform comes row by row.
        std::vector<SolidHistoryOperation> seen;
        for (std::string_view name : {"ACSH_BOX_CLASS", "ACSH_WEDGE_CLASS"}) {
            Body b(DxfVersion::AC1018);
            node_base(b);
            b.w.write_bit_long(5), b.w.write_bit_long(6);
            for (double d : {1.0, 2.0, 3.0}) b.w.write_bit_double(d);
            auto r = b.reader();
            const auto got = history(r, name);
            ASSERT_TRUE(r.check_error()) << error_of(r);
            EXPECT_LT(r.main_remaining_bits(), 8);
            seen.push_back(op(got));
        }
        EXPECT_EQ(seen[0].kind, Op::Box);
        EXPECT_EQ(seen[1].kind, Op::Wedge);
        EXPECT_EQ(seen[0].payload, seen[1].payload);
        const auto& box = std::get<SolidHistoryBox>(seen[0].payload);
        // Read column by column, index 1 would hold 5 instead of 2.
        EXPECT_EQ((std::array<double, 4>{box.base.transform[0], box.base.transform[1], box.base.transform[2],
                                         box.base.transform[3]}),
                  (std::array<double, 4>{1, 2, 3, 4}));
        EXPECT_EQ(box.base.transform[15], 16);
        EXPECT_EQ(box.base.color, Color::from_index(3));
        EXPECT_EQ(box.base.handle, Handle(0xB0));
        EXPECT_EQ(box.base.third_number, 43);
        EXPECT_EQ(box.third_real, 3);
    }
    {
        // A chamfer's counted list, a boolean's raw byte.
        Body b(DxfVersion::AC1018);
        node_base(b);
        b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_bit_long(3);
        b.w.write_bit_double(0.5), b.w.write_bit_double(0.25);
        // The count 2 covers 10 and 11. The 4 behind them must land in fourth_number and not in
        // the list.
        b.w.write_bit_long(2), b.w.write_bit_long(10), b.w.write_bit_long(11);
        b.w.write_bit_long(4);
        // A second operation follows in the same body without alignment, so the boolean decodes
        // correctly only if the chamfer stopped at its last bit.
        node_base(b);
        b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_byte(0xFE), b.w.write_bit_long(3), b.w.write_bit_long(4);
        auto r = b.reader();
        const auto chamfer = history(r, "ACSH_CHAMFER_CLASS");
        const auto boolean = history(r, "ACSH_BOOLEAN_CLASS");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& c = std::get<SolidHistoryChamfer>(op(chamfer).payload);
        EXPECT_EQ(c.numbers, (std::vector<std::int32_t>{10, 11}));
        EXPECT_EQ(c.fourth_number, 4);
        const auto& o = std::get<SolidHistoryBoolean>(op(boolean).payload);
        // 0xFE has the top bit set and must come back as 254, not as a negative number or a BS.
        EXPECT_EQ(o.byte_value, 0xFE);
        EXPECT_EQ(o.fourth_number, 4);
    }
}

TEST(SolidHistoryDecoder, SweepBytesSaturate) {
    struct Case {
        // The two-bit prefix of a BS: 0 for 16 raw bits, 1 for one byte, 2 for the value 0 and 3
        // for the value 256.
        std::uint8_t code;
        std::int16_t raw;
        std::uint8_t want;
    };
    // The short is squeezed into a byte by clamping, not by cutting bits: 300 gives 255 where
    // cutting would give 44, 0x8001 is -32767 and gives 0, and the prefix for 256 gives 255. The
    // values 254, 200 and 0 pass unchanged.
    for (const Case& c : {Case{0, 300, 255}, Case{0, static_cast<std::int16_t>(0x8001), 0}, Case{0, 254, 254},
                          Case{1, 200, 200}, Case{2, 0, 0}, Case{3, 0, 255}}) {
        SCOPED_TRACE(c.raw);
        Body b(DxfVersion::AC1018);
        node_base(b);
        b.w.write_bit_long(90), b.w.write_bit_long(91), b.w.write_3bit_double({1, 2, 3});
        for (int i = 0; i < 6; ++i) b.w.write_bit_double(i);
        b.w.write_bit(true);
        // The BS is laid down by hand because the test has to choose the prefix itself; prefixes 2
        // and 3 have no data bits behind them.
        b.w.write_2bits(c.code);
        if (c.code == 0) b.w.write_raw_short(c.raw);
        if (c.code == 1) b.w.write_byte(static_cast<std::uint8_t>(c.raw));
        b.w.write_bit_short(7);
        // With the flag written before the short these are flags two to five, of which just the
        // fifth is set.
        for (int i = 0; i < 4; ++i) b.w.write_bit(i == 3);
        b.w.write_3bit_double({4, 5, 6}), b.w.write_bit(true);
        // Two matrices of 16 values in one run, so the second must start with 16.
        for (int i = 0; i < 32; ++i) b.w.write_bit_double(i);
        b.w.write_bit_long(0);                        // no first entity
        b.w.write_bit_long(16), b.w.write_bit(true);  // modeler data left out
        auto r = b.reader();
        const auto got = history(r, "ACSH_EXTRUSION_CLASS");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_LT(r.main_remaining_bits(), 8);
        EXPECT_EQ(op(got).kind, Op::Extrusion);
        const auto& s = std::get<SolidHistorySweep>(op(got).payload);
        EXPECT_EQ(s.first_byte, c.want);
        EXPECT_EQ(s.second_byte, 7);
        EXPECT_TRUE(s.fifth_flag);
        EXPECT_FALSE(s.fourth_flag);
        EXPECT_EQ(s.second_point, (Vector3{4, 5, 6}));
        EXPECT_EQ(s.second_matrix[0], 16);
        // An extrusion body has no third point; the field stays at its default instead of taking
        // up later bits.
        EXPECT_EQ(s.third_point, Vector3{});
        EXPECT_EQ(s.base.first_number, 41);
        EXPECT_FALSE(s.first_entity);
        // An entity without modeler data is still an entity: it keeps its type code and has empty
        // data, while a type code of 0 gives none.
        ASSERT_TRUE(s.second_entity);
        EXPECT_EQ(s.second_entity->type_code, 16u);
        EXPECT_EQ(s.second_entity->acis, AcisData{});
    }
}

TEST(SolidHistoryDecoder, LoftEntities) {
    Body b(DxfVersion::AC1018);
    node_base(b);
    // Three slots follow: type 15, an empty slot written as 0, and type 16. The empty one adds no
    // entry, so the list has 2 elements and type 16 is at index 1.
    b.w.write_bit_long(3);
    b.w.write_bit_long(15), b.w.write_bit(true);
    b.w.write_bit_long(0);
    b.w.write_bit_long(16), b.w.write_bit(true);
    // The two zeros leave the second list empty and the single entity unset.
    b.w.write_bit_long(0);
    b.w.write_bit_long(0);
    for (double d : {1.0, 2.0, 3.0, 4.0}) b.w.write_bit_double(d);
    // The last of the eight flags alone is set, so a reader that is one bit off finds eighth_flag
    // false.
    for (int i = 0; i < 8; ++i) b.w.write_bit(i == 7);
    b.w.write_bit_long(5);
    auto r = b.reader();
    const auto got = history(r, "ACSH_LOFT_CLASS");
    ASSERT_TRUE(r.check_error()) << error_of(r);
    const auto& l = std::get<SolidHistoryLoft>(op(got).payload);
    ASSERT_EQ(l.first_entities.size(), 2u);
    EXPECT_EQ(l.first_entities[1].type_code, 16u);
    EXPECT_TRUE(l.second_entities.empty());
    EXPECT_FALSE(l.entity);
    EXPECT_EQ(l.first_number, 41);
    EXPECT_EQ(l.options.fourth_real, 4);
    EXPECT_TRUE(l.options.eighth_flag);
    EXPECT_EQ(l.options.number, 5);
    EXPECT_FALSE(l.loft_parameters);
}

TEST(SolidHistoryDecoder, EmbeddedModelerBodies) {
    const std::vector<std::uint8_t> sab = empty_sab();
    {
        // A region stored as SAB bytes, on and off a byte boundary (the
        // probe's own bits take 22 after a 10-bit type code).
        for (int lead : {0, 2}) {
            SCOPED_TRACE(lead);
            Body b(DxfVersion::AC1018);
            for (int i = 0; i < lead; ++i) b.w.write_bit(false);
            b.w.write_bit_long(37);
            b.w.write_bit(false), b.w.write_bit(true), b.w.write_bit_short(2);
            b.w.write_bytes(std::as_bytes(std::span(sab)));
            // A marker behind the data. The SAB bytes have no length in front of them, so the
            // decoder has to find their end from the data itself.
            b.w.write_bit_long(77);
            auto r = b.reader();
            // The lead bits belong to no field; the test skips them so that the decoder starts at
            // the type code.
            for (int i = 0; i < lead; ++i) (void)r.main().read_bit();
            const auto e = read_history_entity(r, DwgVersion::AC18, DxfVersion::AC1018);
            ASSERT_TRUE(r.check_error()) << error_of(r);
            ASSERT_TRUE(e && e->entity);
            EXPECT_EQ(e->type_code, 37u);
            const Region* region = e->entity->get_if<Region>();
            ASSERT_TRUE(region);
            EXPECT_EQ(region->acis_data.sab, sab);
            EXPECT_TRUE(region->acis_data.is_binary);
            EXPECT_EQ(r.main().read_bit_long(), 77) << "the reader stands after the SAB bytes";
        }
    }
    {
        // A solid whose probe bit is 1 is read by its bit length, from the
        // probe bit on (here "10": a length of 0, no entity).
        Body b(DxfVersion::AC1018);
        b.w.write_bit_long(38);
        // As a BL the prefix 10 stands for 0 and takes just these two bits, so the marker follows
        // directly.
        b.w.write_2bits(2);
        b.w.write_bit_long(77);
        auto r = b.reader();
        // No entity comes back, yet no error is recorded: a length of 0 is a valid way to say
        // there is nothing.
        EXPECT_FALSE(read_history_entity(r, DwgVersion::AC18, DxfVersion::AC1018));
        EXPECT_EQ(r.main().read_bit_long(), 77);
        EXPECT_TRUE(r.check_error()) << error_of(r);
    }
    {
        // A signature whose data does not parse leaves the probe; the bits
        // then read as a bit length far beyond the record.
        Body b(DxfVersion::AC1018);
        b.w.write_bit_long(38);
        b.w.write_bit(false), b.w.write_bit(false), b.w.write_bit_short(2);
        // 20 bytes cover the 15-character signature and five bytes of the numbers after it, so the
        // data is recognized by its start but ends inside its header.
        std::vector<std::uint8_t> bad(sab.begin(), sab.begin() + 20);
        b.w.write_bytes(std::as_bytes(std::span(bad)));
        auto r = b.reader();
        // Read again from the probe's first bit, the two false bits are the BL prefix for a full
        // 32-bit number, so the following bits, signature included, become the length.
        EXPECT_FALSE(read_history_entity(r, DwgVersion::AC18, DxfVersion::AC1018));
        EXPECT_NE(error_of(r).find("Invalid DWG array count"), std::string::npos) << error_of(r);
    }
    {
        // A bit length longer than the record.
        Body b(DxfVersion::AC1018);
        // The length directly follows this type code, and no data follows the length.
        b.w.write_bit_long(17), b.w.write_bit_long(5000);
        auto r = b.reader();
        // The length is checked against the bits that are left before it is used, and the message
        // gives the refused number.
        EXPECT_FALSE(read_history_entity(r, DwgVersion::AC18, DxfVersion::AC1018));
        EXPECT_NE(error_of(r).find("Invalid DWG array count 5000"), std::string::npos) << error_of(r);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::dynamic_block
