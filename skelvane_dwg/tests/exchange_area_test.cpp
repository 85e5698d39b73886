// Boundary loops, hatches, wipeouts, images and dimensions.

#include "skelvane_dwg/tests/exchange_fixture.hpp"

namespace {

using namespace exchange_test;

// Member text without braces around it, which read_one puts at the top level of the document. It
// declares the style "D" that kDimension refers to; without it every dimension here would fail on
// its style name.
const char* kStyles = R"("dimensionStyles": [{"name": "D", "textHeight": 2.5, "ends": "arrow", "decimals": 2,
    "separator": ".", "lengthFactor": 1, "endSize": 2.5, "extensionOffset": 0.625, "extensionBeyond": 1.25,
    "gap": 0.625}])";

// Also member text without braces, so a caller opens the object before it and appends the closing
// brace. The loop stops at its third corner and does not repeat the first, which the reader
// accepts.
const char* kSquare = R"("loops": [[[0, 0, 0], [1, 0, 0], [1, 1, 0]]])";

// A member in extra wins over one of the same name in base, so a case can break a single member of
// a valid entity: with(kImage, R"("u": null)") is an image whose "u" counts as missing.
std::string with(std::string_view base, std::string_view extra) { return with_members(base, extra); }

// u has length 2 and v length 1. The pixel sizes expected in the Images test follow from that
// ratio, so changing either vector changes those numbers.
const std::string kImage = R"({"type": "image", "source": "a.png", "origin": [0, 0, 0], "u": [2, 0, 0], "v": [0, 1, 0]})";
const std::string kDimension = R"({"type": "dimension", "kind": "linear", "measurement": 5, "style": "D",
    "start": [0, 0, 0], "end": [5, 0, 0], "textAt": [2, 1, 0], "parts": []})";

// The text becomes the content of the "entities" array. It may hold several entities separated by
// commas, as the Images and Dimensions tests pass, and the first one is entities[0] in messages.
std::expected<ex::Document, std::string> read_one(const std::string& entity) { return read_entity(entity, kStyles); }

TEST(ExchangeArea, Messages) {
    const std::string hatch = std::string(R"({"type": "hatch", "solid": true, )") + kSquare + "}";
    // Every fault inside a pattern line gives this one message. An explicit null for "angle" or
    // "origin" is such a fault, although either member may be left out, as LoopsAndHatches shows.
    const std::string line_message =
        R"(entities[0]: a pattern line must be {"angle": degrees, "origin": [x, y], "offset": [x, y], "dashes": [...]} with finite numbers and at most 64 dashes)";
    // Several cases sit just past a limit: 4097 bytes of source against 4096, a fade of 90.5
    // against 90, 1000001 pixels against 1000000. The pixel count 640.0 is refused because it is
    // written as a fraction, even though its value is whole. A part of an unsupported type is
    // reported under "entities[0]: parts[0]", while a fault within a supported part starts at
    // "parts[0]" alone.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"type": "hatch"})", R"(entities[0]: "loops" must be an array of point lists)"},
        {R"({"type": "wipeout", "loops": {}})", R"(entities[0]: "loops" must be an array of point lists)"},
        {R"({"type": "wipeout", "loops": [1]})", R"(entities[0]: "loops" must be an array of [x, y, z] points)"},
        {R"({"type": "wipeout", "loops": [[[0, 0]]]})", R"(entities[0]: "loops" must hold [x, y, z] points with finite numbers)"},
        {with(hatch, R"("pattern": 1)"), R"(entities[0]: "pattern" must be a string)"},
        {with(hatch, R"("solid": "yes")"), R"(entities[0]: "solid" must be true or false)"},
        {with(hatch, R"("lines": {})"), R"(entities[0]: "lines" must be an array)"},
        {with(hatch, R"("lines": [{}])"), line_message},
        {with(hatch, R"("lines": [{"offset": [0, 1], "angle": null}])"), line_message},
        {with(hatch, R"("lines": [{"offset": [0, 1], "origin": null}])"), line_message},
        {with(hatch, R"("lines": [{"offset": [0]}])"), line_message},
        {with(hatch, R"("lines": [{"offset": [0, 1], "dashes": [1, "2"]}])"), line_message},
        {with(kImage, R"("source": 1)"), R"(entities[0]: "source" must be a string)"},
        {with(kImage, R"("source": ")" + std::string(4097, 's') + "\""), R"(entities[0]: "source" is longer than 4096 bytes)"},
        {with(kImage, R"("u": null)"), R"(entities[0]: "u" is missing)"},
        {with(kImage, R"("fade": 90.5)"), R"(entities[0]: "fade" must be from 0 to 90)"},
        {with(kImage, R"("pixels": [640.0, 480])"), R"(entities[0]: "pixels" must be [width, height], whole numbers up to 1000000)"},
        {with(kImage, R"("pixels": [1000001, 1])"), R"(entities[0]: "pixels" must be [width, height], whole numbers up to 1000000)"},
        {with(kImage, R"("pixels": [-1, 1])"), R"(entities[0]: "pixels" must be [width, height], whole numbers up to 1000000)"},
        {with(kImage, R"("clip": {})"), R"(entities[0]: "clip" must be at most 10000 corners)"},
        {with(kImage, R"("clip": [[1.5, 0]])"), R"(entities[0]: "clip" must hold [x, y] corners from 0 to 1)"},
        {with(kDimension, R"("kind": "Linear")"),
         R"(entities[0]: "kind" must be "linear", "aligned", "radius", "diameter", "angular", "ordinate", "arc" or "jogged")"},
        {with(kDimension, R"("kind": null)"), R"(entities[0]: "kind" must be a string)"},
        {with(kDimension, R"("measurement": null)"), R"(entities[0]: "measurement" is missing)"},
        {with(kDimension, R"("text": 5)"), R"(entities[0]: "text" must be a string)"},
        {with(kDimension, R"("style": 5)"), R"(entities[0]: "style" must be a string)"},
        {with(kDimension, R"("style": "d")"), R"(entities[0]: there is no dimension style "d")"},
        {with(kDimension, R"("textAt": null)"), R"(entities[0]: "textAt" is missing)"},
        {with(kDimension, R"("parts": null)"), R"(entities[0]: "parts" must be an array of at most 1000 entities)"},
        {with(kDimension, R"("parts": [{"type": "circle"}])"), "entities[0]: parts[0] must be a line, polyline, text or hatch"},
        {with(kDimension, R"("parts": [{"type": "line", "start": [0, 0, 0], "end": [1, 0, 0]}, 1])"),
         "entities[0]: parts[1] must be a line, polyline, text or hatch"},
        {with(kDimension, R"("parts": [{"type": "line", "end": [1, 0, 0]}])"), R"(parts[0]: "start" is missing)"},
    };
    for (const auto& [entity, message] : cases) {
        auto doc = read_one(entity);
        ASSERT_FALSE(doc) << entity;
        // Compares the whole message and not just its start, so any change of wording in the
        // reader has to be repeated in the table.
        EXPECT_EQ(doc.error(), message) << entity;
    }
}

TEST(ExchangeArea, LoopsAndHatches) {
    // Of the four loops only the second survives. The first is empty, the third has two points and
    // the fourth is one point given twice, so none of them encloses an area.
    auto doc = read_one(R"({"type": "hatch", "solid": false, "pattern": "ANSI31",
        "loops": [[], [[0,0,5],[1,0,5],[1,0,5],[1,1,5],[0,0,5]], [[0,0,1],[1,0,1]], [[2,2,2],[2,2,2]]],
        "lines": [{"offset": [0, 1]}, {"angle": 45, "origin": [1, 2, 3], "offset": [1, 0], "dashes": [1, -0.5]}]})");
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->entities.size(), 1u);
    const auto& hatch = std::get<ex::Hatch>(doc->entities[0].shape);
    ASSERT_EQ(hatch.loops.size(), 1u);
    // The five points shrink to three corners: the second (1, 0) repeats its neighbor and the last
    // (0, 0) repeats the first, and both are dropped.
    EXPECT_EQ(hatch.loops[0], (ex::PlanLoop{{0, 0}, {1, 0}, {1, 1}}));
    // The elevation is the z of the loop that was kept, not the 1 or 2 of the dropped ones.
    EXPECT_EQ(hatch.elevation, 5);
    EXPECT_EQ(hatch.pattern, "ANSI31");
    ASSERT_EQ(hatch.lines.size(), 2u);
    EXPECT_EQ(hatch.lines[0].angle, 0);
    // An omitted origin becomes (0, 0), as an omitted angle becomes 0. For the second line, the
    // third number of [1, 2, 3] is ignored.
    EXPECT_EQ(hatch.lines[0].origin, (ex::Point2{0, 0}));
    EXPECT_EQ(hatch.lines[1].origin, (ex::Point2{1, 2}));
    EXPECT_EQ(hatch.lines[1].dashes, (std::vector<double>{1, -0.5}));

    // Input that is well formed but draws nothing is no error: the read succeeds, the entity is
    // left out and its reason is recorded in skipped. The fourth case has an offset of [1, 0] at
    // angle 0, which shifts the pattern line along itself and so never yields a second row. The
    // wipeout goes out and back, and without its closing point it has only two corners.
    const std::pair<std::string, const char*> degenerate[] = {
        {R"({"type": "hatch", "solid": true, "loops": []})", "degenerate hatch"},
        {R"({"type": "hatch", "solid": true, "loops": [[[0,0,0],[1,0,0]], [[0,0,0],[0,0,0],[0,0,0]]]})", "degenerate hatch"},
        {std::string(R"({"type": "hatch", )") + kSquare + "}", "degenerate hatch"},
        {std::string(R"({"type": "hatch", "lines": [{"angle": 0, "offset": [1, 0]}], )") + kSquare + "}", "degenerate hatch"},
        {R"({"type": "wipeout", "loops": [[[0,0,0],[1,0,0],[0,0,0]]]})", "degenerate wipeout"},
    };
    for (const auto& [entity, reason] : degenerate) {
        auto d = read_one(entity);
        ASSERT_TRUE(d) << d.error();
        EXPECT_TRUE(d->entities.empty()) << entity;
        EXPECT_TRUE(d->skipped.contains(reason)) << entity;
    }
    // The counterparts of the refused cases: an offset across the line is usable, and a solid fill
    // keeps the hatch even when its only pattern line is not.
    for (const char* accepted : {R"({"type": "hatch", "lines": [{"angle": 0, "offset": [0, 1]}], )",
                                 R"({"type": "hatch", "solid": true, "lines": [{"angle": 0, "offset": [1, 0]}], )"}) {
        auto d = read_one(std::string(accepted) + kSquare + "}");
        ASSERT_TRUE(d) << d.error();
        EXPECT_EQ(d->entities.size(), 1u) << accepted;
    }
    // A wipeout holds a single loop. The first usable one is taken, together with its elevation of
    // 3, and the second loop is not turned into another entity.
    auto wipeout = read_one(R"({"type": "wipeout", "loops": [[[0,0,3],[1,0,3],[1,1,3]], [[5,5,0],[6,5,0],[6,6,0]]]})");
    ASSERT_TRUE(wipeout) << wipeout.error();
    const auto& w = std::get<ex::Wipeout>(wipeout->entities.at(0).shape);
    EXPECT_EQ(w.loop, (ex::PlanLoop{{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_EQ(w.elevation, 3);
}

TEST(ExchangeArea, Images) {
    // Four images go in and three come out: in the last one v is parallel to u, so the picture has
    // no area and is counted as degenerate.
    auto doc = read_one(kImage + ", " + with(kImage, R"("pixels": [640, 0], "fade": 2.5, "clip": [[0, 0], [1, 1]])") +
                        ", " + with(kImage, R"("pixels": [640, 480], "clip": [[0, 0], [1, 0], [0.5, 0.5, 7]])") + ", " +
                        with(kImage, R"("v": [4, 0, 0])"));
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->entities.size(), 3u);
    const auto& computed = ex::get<ex::Image>(doc->entities[0].shape);
    // Without "pixels" the size is computed from the vectors: lengths 2 and 1 give 1000 by 500.
    EXPECT_EQ(computed.pixel_width, 1000u);
    EXPECT_EQ(computed.pixel_height, 500u);
    EXPECT_EQ(computed.source, "a.png");
    const auto& faded = ex::get<ex::Image>(doc->entities[1].shape);
    // One zero in [640, 0] discards the pair as a whole. The given width of 640 is not kept, and
    // both values are computed as for the first image.
    EXPECT_EQ(faded.pixel_width, 1000u);
    EXPECT_EQ(faded.pixel_height, 500u);
    // A fade is stored as a whole number, and 2.5 is rounded up to 3.
    EXPECT_EQ(faded.fade, 3);
    // Two corners enclose no area, so this clip is dropped while its image stays.
    EXPECT_TRUE(faded.clip.empty());
    const auto& clipped = ex::get<ex::Image>(doc->entities[2].shape);
    EXPECT_EQ(clipped.pixel_width, 640u);
    EXPECT_EQ(clipped.pixel_height, 480u);
    // Only the first two numbers of a corner are read: the 7 is ignored and is not held to the
    // range from 0 to 1.
    EXPECT_EQ(clipped.clip, (std::vector<ex::Point2>{{0, 0}, {1, 0}, {0.5, 0.5}}));
    EXPECT_EQ(doc->skipped.at("degenerate image"), 1u);
}

TEST(ExchangeArea, Dimensions) {
    const std::string text(1500, 'x');
    // The \t stands in a raw string, so it reaches the JSON parser as an escape and becomes a tab
    // there. The fourth dimension differs from kDimension only in its rotation of -361, which
    // makes it degenerate, while the 360 of the first is accepted.
    auto doc = read_one(
        with(kDimension, R"("kind": "ordinate", "rotation": 360, "text": "a\tb)" + text + R"(",
            "parts": [{"type": "polyline", "points": [[0, 0, 0]]},
                      {"type": "line", "start": [0, 0, 0], "end": [1, 0, 0], "layer": "none"},
                      {"type": "mtext", "position": [0, 0, 0], "height": 1, "text": "5"}])") +
        ", " + with(kDimension, R"("kind": "ordinate", "axis": "y", "line": [9, 9, 9], "vertex": [8, 8, 8])") + ", " +
        with(kDimension, R"("kind": "ordinate", "axis": "Y")") + ", " + with(kDimension, R"("rotation": -361)"));
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->entities.size(), 3u);
    const auto& first = ex::get<ex::Dimension>(doc->entities[0].shape);
    // An ordinate dimension measures X unless "axis" is exactly "y". It is missing here, and the
    // third dimension's capital "Y" gives X as well.
    EXPECT_EQ(first.kind, ex::DimensionKind::OrdinateX);
    ASSERT_TRUE(first.text);
    // The tab is removed and the rest is cut to 1000 characters: a, b and 998 of the 1500 x.
    EXPECT_EQ(first.text->size(), 1000u);
    EXPECT_TRUE(first.text->starts_with("abxx"));
    // Without "line" and "vertex" these points fall back to the dimension's end, [5, 0, 0], and
    // start, [0, 0, 0]. The second dimension gives both and keeps its own.
    EXPECT_EQ(first.line, (ex::Point3{5, 0, 0}));
    EXPECT_EQ(first.vertex, (ex::Point3{0, 0, 0}));
    EXPECT_EQ(first.style, 0u);
    // The polyline has a single point and is left out, so three parts become two. The line stays
    // although its layer "none" is not declared.
    ASSERT_EQ(first.parts.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ex::Line>(first.parts[0].shape));
    EXPECT_TRUE(ex::holds<ex::MText>(first.parts[1].shape));
    const auto& second = ex::get<ex::Dimension>(doc->entities[1].shape);
    EXPECT_EQ(second.kind, ex::DimensionKind::OrdinateY);
    EXPECT_EQ(second.line, (ex::Point3{9, 9, 9}));
    EXPECT_EQ(second.vertex, (ex::Point3{8, 8, 8}));
    EXPECT_EQ(ex::get<ex::Dimension>(doc->entities[2].shape).kind, ex::DimensionKind::OrdinateX);
    EXPECT_EQ(doc->skipped.at("degenerate dimension"), 1u);
    // A part that is left out is counted in the same document-wide tally as a skipped entity.
    EXPECT_EQ(doc->skipped.at("degenerate polyline"), 1u);
}

}  // namespace
