// Entity records: common keys, value rules, kinds, degenerate skips.

#include "skelvane_dwg/tests/exchange_fixture.hpp"

namespace {

using namespace exchange_test;

// One record that must be refused and the complete message for it. Each record is read in a
// document of its own, so its path in the message is entities[0].
struct EntityCase {
    const char* entity;
    const char* message;
};

// Root members that give the records something to refer to: the style "D", the linetype "Dash",
// the layer "Walls" and the block "B". "Walls" has index 1 because "0" comes before it. Without
// block "B" the inserts below would not be judged by their scale alone.
const char* kStyles = R"("dimensionStyles": [{"name": "D", "textHeight": 2.5, "ends": "arrow", "decimals": 2,
    "separator": ".", "lengthFactor": 1, "endSize": 2.5, "extensionOffset": 0.625, "extensionBeyond": 1.25,
    "gap": 0.625}], "linetypes": [{"name": "Dash", "dashes": [1, -1]}], "layers": [{"name": "Walls"}],
    "blocks": [{"name": "B"}])";

// ASSERT ends this helper, not the calling test, at the first record that is accepted by mistake;
// the cases behind it are then not tried.
void expect_entity_messages(std::initializer_list<EntityCase> cases) {
    for (const EntityCase& c : cases) {
        auto doc = read_entity(c.entity, kStyles);
        ASSERT_FALSE(doc.has_value()) << c.entity;
        EXPECT_EQ(doc.error(), c.message) << c.entity;
    }
}

// Reads one record that must end up in the document. A skipped record makes the read succeed too,
// so the number of entities is checked as well. The function returns a value, which rules out
// ASSERT, so a failure is recorded and an empty entity returned.
ex::Entity accepted(const std::string& entity) {
    auto doc = read_entity(entity, kStyles);
    EXPECT_TRUE(doc) << doc.error();
    if (!doc || doc->entities.size() != 1) {
        ADD_FAILURE() << "not accepted: " << entity;
        return {};
    }
    return std::move(doc->entities[0]);
}

// The skip reason of an entity that is left out.
std::string skipped(const std::string& entity) {
    auto doc = read_entity(entity, kStyles);
    // Other outcomes come back as texts that are no skip reason, so a comparison in a test fails
    // and shows at once whether the record was refused or accepted.
    if (!doc) return "error: " + doc.error();
    if (!doc->entities.empty() || doc->skipped.size() != 1) return "not skipped";
    return doc->skipped.begin()->first;
}

TEST(ExchangeEntities, ListAndCommonKeyMessages) {
    expect_messages({
        {R"("entities": {})", R"("entities" must be an array)"},
        {R"("entities": [1])", "entities[0]: an entity must be an object"},
        {R"("entities": [{}])", R"(entities[0]: "type" must be a string)"},
    });
    // Most of these use "blob", a type that does not exist and would be skipped. Getting an error
    // instead shows that the common keys are checked before the type is looked at, so an unknown
    // type does not hide a bad colour or layer. 24 lies between allowed lineweights but is not one
    // of them.
    expect_entity_messages({
        {R"({"type": 1})", R"(entities[0]: "type" must be a string)"},
        {R"({"type": "blob", "layer": 5})", R"(entities[0]: "layer" must be a string)"},
        {R"({"type": "blob", "color": [1, 2]})",
         R"(entities[0]: "color" must be [r, g, b] or [r, g, b, index] with whole numbers from 0 to 255)"},
        {R"({"type": "blob", "color": [256, 0, 0]})",
         R"(entities[0]: "color" must be [r, g, b] or [r, g, b, index] with whole numbers from 0 to 255)"},
        {R"({"type": "blob", "color": [1.5, 0, 0]})",
         R"(entities[0]: "color" must be [r, g, b] or [r, g, b, index] with whole numbers from 0 to 255)"},
        {R"({"type": "blob", "color": [-1, 0, 0]})",
         R"(entities[0]: "color" must be [r, g, b] or [r, g, b, index] with whole numbers from 0 to 255)"},
        {R"({"type": "blob", "color": "red"})",
         R"(entities[0]: "color" must be [r, g, b] or [r, g, b, index] with whole numbers from 0 to 255)"},
        {R"({"type": "blob", "linetype": 3})", R"(entities[0]: "linetype" must be a string)"},
        {R"({"type": "blob", "lineweight": 25.0})", R"(entities[0]: "lineweight" must be one of 0, 5, 9, ... 211)"},
        {R"({"type": "blob", "lineweight": -1})", R"(entities[0]: "lineweight" must be one of 0, 5, 9, ... 211)"},
        {R"({"type": "blob", "lineweight": 24})", R"(entities[0]: "lineweight" must be one of 0, 5, 9, ... 211)"},
        {R"({"type": "blob", "linetypeScale": 0})", R"(entities[0]: "linetypeScale" must be a number greater than 0)"},
        {R"({"type": "blob", "linetypeScale": 1e16})", R"(entities[0]: "linetypeScale" must be a number greater than 0)"},
    });
}

TEST(ExchangeEntities, CommonKeysAreRead) {
    const ex::Entity red = accepted(R"({"type": "point", "position": [0, 0, 0], "color": [255, 0, 0], "layer": "Walls",
        "lineweight": 211, "linetypeScale": null, "linetype": "DASH"})");
    // Red is in the lowest byte, green and blue follow, and an index goes into the highest: [0, 0,
    // 255, 5] is 5 * 0x1000000 + 255 * 0x10000 = 0x05FF0000, and [1.0, 2, 3] is 0x030201. The 1.0
    // is accepted because a colour asks for a whole value, however it is written.
    EXPECT_EQ(red.color, std::optional<std::uint32_t>(255));
    EXPECT_EQ(red.layer, 1u);
    EXPECT_EQ(red.lineweight, std::optional<std::int16_t>(211));
    EXPECT_EQ(red.linetype_scale, 1);
    // Linetypes are found without regard to case: "DASH" is the first linetype, "Dash". Layers are
    // compared exactly, so "walls" in the next record does not find "Walls" and ends up on layer
    // 0.
    EXPECT_EQ(red.linetype, ex::Dashes::linetype(0));
    const ex::Entity indexed = accepted(R"({"type": "point", "position": [0, 0, 0], "color": [0, 0, 255, 5],
        "linetype": "bylayer", "lineweight": null, "layer": "walls", "linetypeScale": 0.5})");
    EXPECT_EQ(indexed.color, std::optional<std::uint32_t>(0x05FF0000u));
    EXPECT_EQ(indexed.linetype, ex::Dashes::by_layer());
    // null reads like an absent key: the lineweight stays unset here, and the scale of the record
    // above is 1.
    EXPECT_FALSE(indexed.lineweight);
    EXPECT_EQ(indexed.layer, 0u);
    EXPECT_EQ(indexed.linetype_scale, 0.5);
    const ex::Entity plain = accepted(R"({"type": "point", "position": [0, 0, 0], "color": [1.0, 2, 3],
        "linetype": "byblock"})");
    EXPECT_EQ(plain.color, std::optional<std::uint32_t>(0x030201u));
    // "byblock" comes out as continuous, while "bylayer" and a missing linetype give the same
    // result as each other.
    EXPECT_EQ(plain.linetype, ex::Dashes::continuous());
    EXPECT_EQ(accepted(R"({"type": "point", "position": [0, 0, 0]})").linetype, ex::Dashes::by_layer());
}

// Entities on layers the file does not define go to layer "0", and the
// document says which: by layer name, the first few locations and a count.
TEST(ExchangeEntities, EntitiesOnUndefinedLayersAreNoted) {
    std::string entities = R"({"type": "point", "position": [0, 0, 0], "layer": "Walls"})";
    // The points on "Doors" are entities[1] to entities[7]. The records appended below follow as 8
    // for the spline, 9 for the circle, 10 for the dimension with the rotation 400 and 11 for the
    // one that is kept. Skipped records keep their index, which is why the last one is
    // entities[11].
    for (int i = 1; i <= 7; ++i) entities += R"(, {"type": "point", "position": [0, 0, 0], "layer": "Doors"})";
    // Skipped records, and a dimension skipped for its rotation, move nothing.
    entities += R"(, {"type": "spline", "layer": "Doors"}, {"type": "circle", "center": [0, 0, 0], "radius": 0, "layer": "Doors"},
        {"type": "dimension", "kind": "linear", "measurement": 1, "rotation": 400, "style": "D", "start": [0, 0, 0],
         "end": [1, 0, 0], "textAt": [0, 1, 0], "parts": [{"type": "line", "start": [0, 0, 0], "end": [1, 0, 0], "layer": "Gone"}]},
        {"type": "dimension", "kind": "linear", "measurement": 1, "style": "D", "start": [0, 0, 0], "end": [1, 0, 0],
         "textAt": [0, 1, 0], "layer": "walls", "parts": [{"type": "line", "start": [0, 0, 0], "end": [1, 0, 0], "layer": "Doors"}]})";
    auto doc = read_entity(entities, R"("dimensionStyles": [{"name": "D", "textHeight": 2.5, "ends": "arrow", "decimals": 2,
        "separator": ".", "lengthFactor": 1, "endSize": 2.5, "extensionOffset": 0.625, "extensionBeyond": 1.25,
        "gap": 0.625}], "layers": [{"name": "Walls"}],
        "blocks": [{"name": "B", "entities": [{"type": "point", "position": [0, 0, 0], "layer": "Doors"}]}])");
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->entities.at(0).layer, 1u);
    EXPECT_EQ(doc->entities.at(1).layer, 0u);
    // The nine on "Doors" are the point in the block, seven points in model space and the part
    // inside the last dimension. Five places are listed and the other four counted. The block
    // comes first because blocks are read before model space. "Gone" is absent since its dimension
    // was skipped, and the single entity on "walls" gets the singular wording.
    const std::vector<std::string> expected = {
        R"(9 entities name the layer "Doors", which the file does not define, and were put on layer "0": )"
        "blocks[0].entities[0], entities[1], entities[2], entities[3], entities[4] and 4 more",
        R"(1 entity names the layer "walls", which the file does not define, and was put on layer "0": entities[11])",
    };
    EXPECT_EQ(doc->moved_to_layer_0.lines(), expected);

    // Sixteen names are listed, the entities of further ones counted.
    std::string many;
    // L0 to L17 are 18 undefined names with one entity each. Sixteen get a line of their own, and
    // the entities of the last two share one more: 16 + 1 = 17 lines.
    for (int i = 0; i < 18; ++i)
        many += (i ? ", " : "") + std::string(R"({"type": "point", "position": [0, 0, 0], "layer": "L)") + std::to_string(i) + "\"}";
    auto spread = read_entity(many);
    ASSERT_TRUE(spread) << spread.error();
    const auto lines = spread->moved_to_layer_0.lines();
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines.back(), R"(2 entities name further layers that the file does not define and were put on layer "0")");
    // The same kind of record with its layer defined, so that nothing is noted and a caller can
    // test for empty.
    auto none = read_entity(R"({"type": "point", "position": [0, 0, 0], "layer": "Walls"})", kStyles);
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->moved_to_layer_0.empty());
}

// Type names are compared with their case, so "Line" is unknown. A name goes into the reason when
// it has at most 32 characters and no control character; otherwise the reason has no name. This
// keeps long or unprintable text from a file out of the reasons, and the two lengths 32 and 33 fix
// the limit.
TEST(ExchangeEntities, UnknownTypesAreSkipped) {
    EXPECT_EQ(skipped(R"({"type": "Line"})"), "unknown type \"Line\"");
    EXPECT_EQ(skipped(R"({"type": ")" + std::string(32, 'x') + "\"}"), "unknown type \"" + std::string(32, 'x') + "\"");
    EXPECT_EQ(skipped(R"({"type": ")" + std::string(33, 'x') + "\"}"), "unknown type");
    EXPECT_EQ(skipped(R"({"type": "a\tb"})"), "unknown type");
}

// A key that is missing or has the wrong form refuses the whole document, unlike geometry that is
// merely degenerate, which is skipped. The arc with radius 0 and no "startAngle" shows which comes
// first: its keys are read before its radius is judged.
TEST(ExchangeEntities, ValueRuleMessages) {
    // A coordinate may reach 1e15 but not 1.0000001e15, and a null position counts as missing.
    // Bulges need one number per point, so two for three points are refused. Triangle indices
    // count from 0 and must be below the number of positions: with four positions 3 is the
    // highest, and 2.0 is refused because it is not written as a whole number.
    expect_entity_messages({
        {R"({"type": "line", "end": [0, 0, 0]})", R"(entities[0]: "start" is missing)"},
        {R"({"type": "line", "start": [1, 2], "end": [0, 0, 0]})",
         R"(entities[0]: "start" must be [x, y, z] with finite numbers)"},
        {R"({"type": "line", "start": [1, 2, "3"], "end": [0, 0, 0]})",
         R"(entities[0]: "start" must be [x, y, z] with finite numbers)"},
        {R"({"type": "line", "start": [1.0000001e15, 0, 0], "end": [0, 0, 0]})",
         R"(entities[0]: "start" must be [x, y, z] with finite numbers)"},
        {R"({"type": "circle", "center": [0, 0, 0]})", R"(entities[0]: "radius" is missing)"},
        {R"({"type": "circle", "center": [0, 0, 0], "radius": "1"})",
         R"(entities[0]: "radius" must be a finite number of at most 1e15)"},
        {R"({"type": "circle", "center": [0, 0, 0], "radius": 1, "normal": [0, 0]})",
         R"(entities[0]: "normal" must be [x, y, z] with finite numbers)"},
        {R"({"type": "arc", "center": [0, 0, 0], "radius": 0})", R"(entities[0]: "startAngle" is missing)"},
        {R"({"type": "arc", "center": [0, 0, 0], "radius": 1, "startAngle": 0})", R"(entities[0]: "endAngle" is missing)"},
        {R"({"type": "ellipse", "center": [0, 0, 0], "major": [1, 0, 0], "ratio": 1, "startParam": 0})",
         R"(entities[0]: "endParam" is missing)"},
        {R"({"type": "polyline"})", R"(entities[0]: "points" must be an array of [x, y, z] points)"},
        {R"({"type": "polyline", "points": [[0, 0]]})", R"(entities[0]: "points" must hold [x, y, z] points with finite numbers)"},
        {R"({"type": "polyline", "points": [[0, 0, 0]], "closed": 1})", R"(entities[0]: "closed" must be true or false)"},
        {R"({"type": "polyline", "points": [[0, 0, 0], [1, 0, 0], [2, 0, 0]], "bulges": [0, 1]})",
         R"(entities[0]: "bulges" must be an array with one number per point)"},
        {R"({"type": "polyline", "points": [[0, 0, 0], [1, 0, 0], [2, 0, 0]], "bulges": [0, 1, 1000001]})",
         R"(entities[0]: "bulges" must hold finite numbers of at most 1e6)"},
        {R"({"type": "polyline", "points": [[0, 0, 0], [1, 0, 0]], "width": -1})",
         R"(entities[0]: "width" must be a finite number of at least 0)"},
        {R"({"type": "polyline", "points": [[0, 0, 0], [1, 0, 0]], "width": "2"})",
         R"(entities[0]: "width" must be a finite number of at least 0)"},
        {R"({"type": "mesh", "positions": [[0, 0, 0]]})", R"(entities[0]: "triangles" must be an array of vertex indices)"},
        {R"({"type": "mesh", "positions": [[0, 0, 0], [1, 0, 0]], "triangles": [0, 1]})",
         R"(entities[0]: "triangles" must hold three indices per triangle)"},
        {R"({"type": "mesh", "positions": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]], "triangles": [0, 1, 4]})",
         R"(entities[0]: a triangle index is not a whole number below 4)"},
        {R"({"type": "mesh", "positions": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]], "triangles": [0, 1, 2.0]})",
         R"(entities[0]: a triangle index is not a whole number below 4)"},
        {R"({"type": "ray", "point": [0, 0, 0]})", R"(entities[0]: "direction" is missing)"},
        {R"({"type": "point", "position": null})", R"(entities[0]: "position" is missing)"},
    });
}

TEST(ExchangeEntities, CurvesAndMeshes) {
    const auto arc = std::get<ex::Arc>(
        accepted(R"({"type": "arc", "center": [1, 2, 3], "radius": 2, "startAngle": 370, "endAngle": -10})").shape);
    // Angles are kept as given and not brought into 0 to 360, so code that uses them has to expect
    // 370 as well as -10.
    EXPECT_EQ(arc.start_angle, 370);
    EXPECT_EQ(arc.end_angle, -10);
    // The normal was left out and defaults to the z axis.
    EXPECT_EQ(arc.normal, (ex::Point3{0, 0, 1}));
    const auto circle = std::get<ex::Circle>(
        accepted(R"({"type": "circle", "center": [0, 0, 0], "radius": 1, "normal": [0, 0, 5]})").shape);
    // A given normal is brought to length 1, here from [0, 0, 5].
    EXPECT_EQ(circle.normal, (ex::Point3{0, 0, 1}));
    const auto ray = std::get<ex::XLine>(accepted(R"({"type": "ray", "point": [0, 0, 0], "direction": [2, 0, 0]})").shape);
    // Rays and xlines share one shape, and this flag is what tells them apart.
    EXPECT_TRUE(ray.ray);
    EXPECT_EQ(ray.direction, (ex::Point3{1, 0, 0}));
    EXPECT_FALSE(std::get<ex::XLine>(accepted(R"({"type": "xline", "point": [0, 0, 0], "direction": [0, 1, 0]})").shape).ray);
    const auto line = std::get<ex::Line>(accepted(R"({"type": "line", "start": [1e15, 0, 0], "end": [1e15, 0, 0]})").shape);
    // A line of zero length is accepted and not skipped as degenerate, in contrast to a circle
    // with radius 0. The coordinate 1e15 is exactly at the limit.
    EXPECT_EQ(line.start, line.end);
    const auto ellipse = std::get<ex::Ellipse>(accepted(
        R"({"type": "ellipse", "center": [0, 0, 0], "major": [2, 0, 0], "ratio": 1, "startParam": 0, "endParam": 360})")
                                                   .shape);
    // The major axis keeps its length of 2, since that length is part of the size of the ellipse;
    // a normal or a direction is reduced to length 1. The ratio 1 is the highest accepted.
    EXPECT_EQ(ellipse.major, (ex::Point3{2, 0, 0}));
    const auto poly = std::get<ex::Polyline>(accepted(
        R"({"type": "polyline", "points": [[0, 0, 0], [0, 0, 0]], "bulges": null, "width": -0.0, "closed": true})").shape);
    // Two points are enough even if they coincide, as only their number is judged here.
    EXPECT_EQ(poly.points.size(), 2u);
    EXPECT_TRUE(poly.bulges.empty());
    // -0.0 is not below 0 and passes the check of the width, but the sign must not be kept. A
    // comparison with 0 would not notice it, because -0.0 equals 0.0.
    EXPECT_FALSE(std::signbit(poly.width));
    EXPECT_TRUE(poly.closed);
    const auto mesh = std::get<ex::Mesh>(accepted(
        R"({"type": "mesh", "positions": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]], "triangles": [0, 1, 1, 0, 1, 2]})").shape);
    // Six indices make two triangles. (0, 1, 1) names a vertex twice and is dropped, (0, 1, 2)
    // stays. The fourth position is used by neither and does no harm.
    ASSERT_EQ(mesh.triangles.size(), 1u);
    EXPECT_EQ(mesh.triangles[0], (std::array<std::uint32_t, 3>{0, 1, 2}));
}

TEST(ExchangeEntities, DegenerateGeometryIsSkipped) {
    // The values sit close to the borders: a ratio must be above 0 and at most 1, so 1.0000001 is
    // out; a polyline needs two points; a mesh whose single triangle repeats a vertex has none
    // left. A zero normal or direction cannot be brought to length 1. A scale of 1e-13 on one axis
    // is treated like 0, although it is not equal to it.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "circle", "center": [0, 0, 0], "radius": 0})", "degenerate circle"},
        {R"({"type": "circle", "center": [0, 0, 0], "radius": -1})", "degenerate circle"},
        {R"({"type": "circle", "center": [0, 0, 0], "radius": 1, "normal": [0, 0, 0]})", "degenerate circle"},
        {R"({"type": "arc", "center": [0, 0, 0], "radius": 0, "startAngle": 0, "endAngle": 1})", "degenerate arc"},
        {R"({"type": "ellipse", "center": [0,0,0], "major": [1,0,0], "ratio": 1.0000001, "startParam": 0, "endParam": 1})",
         "degenerate ellipse"},
        {R"({"type": "ellipse", "center": [0,0,0], "major": [1,0,0], "ratio": 0, "startParam": 0, "endParam": 1})",
         "degenerate ellipse"},
        {R"({"type": "ellipse", "center": [0,0,0], "major": [0,0,0], "ratio": 1, "startParam": 0, "endParam": 1})",
         "degenerate ellipse"},
        {R"({"type": "ray", "point": [0, 0, 0], "direction": [0, 0, 0]})", "degenerate ray"},
        {R"({"type": "xline", "point": [0, 0, 0], "direction": [0, 0, 0]})", "degenerate xline"},
        {R"({"type": "polyline", "points": [[0, 0, 0]]})", "degenerate polyline"},
        {R"({"type": "polyline", "points": []})", "degenerate polyline"},
        {R"({"type": "mesh", "positions": [[0, 0, 0]], "triangles": [0, 0, 0]})", "degenerate mesh"},
        {R"({"type": "mesh", "positions": [], "triangles": []})", "degenerate mesh"},
        {R"({"type": "text", "position": [0, 0, 0], "height": 1, "text": "   "})", "degenerate text"},
        {R"({"type": "text", "position": [0, 0, 0], "height": 0, "text": "a"})", "degenerate text"},
        {R"({"type": "mtext", "position": [0, 0, 0], "height": 1, "text": "\n\n", "codes": "x"})", "degenerate mtext"},
        {R"({"type": "insert", "block": "B", "position": [0, 0, 0], "scale": [1, 0, 1]})", "degenerate insert"},
        {R"({"type": "insert", "block": "B", "position": [0, 0, 0], "scale": [1, 1e-13, 1]})", "degenerate insert"},
    };
    // The helper also demands that the document itself reads, so one degenerate entity must not
    // cost the user the rest of the file.
    for (const auto& [entity, reason] : cases) EXPECT_EQ(skipped(entity), reason) << entity;
}

TEST(ExchangeEntities, ListLimits) {
    // The entity counter runs over all lists of one document and is checked
    // before any element is read.
    const auto points = [](std::size_t n) {
        std::string out = "[";
        for (std::size_t i = 0; i < n; ++i) out += i > 0 ? ",[0,0,0]" : "[0,0,0]";
        return out + "]";
    };
    // Exactly 1000000 points are accepted and one more is refused, so the limit itself is still
    // allowed.
    auto at_limit = read_entity(R"({"type": "polyline", "points": )" + points(1000000) + "}");
    ASSERT_TRUE(at_limit) << at_limit.error();
    auto over = read_entity(R"({"type": "polyline", "points": )" + points(1000001) + "}");
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), R"(entities[0]: "points" has more than 1000000 points)");
    // A list longer than any record may hold keeps only its size, which
    // refuses it; the members after it still read.
    std::string triangles = R"({"type": "mesh", "triangles": [)";
    // 3000003 indices are 1000001 triangles, one over the limit. Each index is 0 and valid for the
    // one position, so it is the number that refuses the mesh. "positions" is placed behind the
    // long list on purpose, to have a member that follows it.
    for (std::size_t i = 0; i < 3000003; ++i) triangles += i > 0 ? ",0" : "0";
    triangles += R"(], "positions": [[0, 0, 0]]})";
    auto too_many = read_entity(triangles);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error(), "entities[0]: more than 1000000 triangles");

    std::string many = "\"entities\": [";
    // The elements are plain numbers, which keeps the text small. They are not valid records
    // either, so the message shows whether the count or an element was checked first.
    for (std::size_t i = 0; i < 10000000; ++i) many += i > 0 ? ",1" : "1";
    many += "]";
    // Blocks are read before model space: one entity there, and the root's
    // 10000000 are one too many.
    auto root_full = read(many + R"(, "blocks": [{"name": "B", "entities": [{"type": "point", "position": [0, 0, 0]}]}])");
    ASSERT_FALSE(root_full);
    EXPECT_EQ(root_full.error(), "more than 10000000 entities");
    auto exactly = read(many);
    ASSERT_FALSE(exactly);  // the count passes; the first element is then refused
    EXPECT_EQ(exactly.error(), "entities[0]: an entity must be an object");
}

}  // namespace
