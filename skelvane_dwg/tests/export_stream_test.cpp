// The drawing builder fed while the exchange document is read gives the
// drawing, the summary and the failures that building the whole document
// gives.

#include "skelvane_dwg/export.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "skelvane_dwg/export_ahead.hpp"
#include "skelvane_dwg/tests/exchange_fixture.hpp"

namespace {

namespace ex = skelvane_dwg::exchange;
namespace xp = skelvane_dwg::export_;
using exchange_test::root;

using Outcome = std::expected<xp::Built, std::string>;

Outcome whole(std::string_view text) {
    auto doc = ex::read_text(text);
    if (!doc) return std::unexpected(doc.error());
    return xp::build(std::move(*doc));
}

Outcome streamed(std::string_view text) {
    xp::Builder builder;
    auto doc = ex::read_text(text, builder);
    if (!doc) return std::unexpected(doc.error());
    EXPECT_TRUE(doc->entities.empty());
    return builder.finish(std::move(*doc));
}

std::string dxf(const xp::Built& built) {
    plotwerk::io::dxf::writer::DxfWriter writer{built.document};
    auto bytes = writer.write_to_vec();
    if (!bytes) return "cannot write: " + bytes.error().to_string();
    return std::string(bytes->begin(), bytes->end());
}

void expect_same(const Outcome& a, const Outcome& b, std::string_view text) {
    ASSERT_EQ(a.has_value(), b.has_value()) << text << "\n" << (a ? b.error() : a.error());
    if (!a) {
        EXPECT_EQ(a.error(), b.error()) << text;
        return;
    }
    EXPECT_EQ(a->summary.text(), b->summary.text()) << text;
    EXPECT_TRUE(dxf(*a) == dxf(*b)) << text;
}

const char* kStyles = R"("dimensionStyles": [
    {"name": "D", "textHeight": 2.5, "ends": "dot", "decimals": 2, "separator": ".", "lengthFactor": 1, "endSize": 2.5,
     "extensionOffset": 0.625, "extensionBeyond": 1.25, "gap": 0.625},
    {"name": "E", "textHeight": 2.5, "ends": "none", "decimals": 2, "separator": ".", "lengthFactor": 1, "endSize": 2.5,
     "extensionOffset": 0.625, "extensionBeyond": 1.25, "gap": 0.625}])";

std::string dimension(std::string_view kind, double x, std::string_view parts) {
    return fmt::format(R"({{"type": "{}", "kind": "linear", "measurement": 10, "style": "D", "start": [{}, 0, 0],
        "end": [{}, 0, 0], "textAt": [5, 2, 0], "parts": [{}]}})",
                       kind, x, x + 10, parts);
}

const std::string kLine = R"({"type": "line", "start": [0, 1, 0], "end": [10, 1, 0]})";
const std::string kText = R"({"type": "text", "position": [5, 2, 0], "height": 2.5, "text": "10.00"})";

// Model space, blocks and layouts of every kind that takes part in the
// order: dimensions in blocks, in model space (one spelled with an escape,
// one skipped for its rotation) and in a layout, inserts with attributes,
// images, skipped records.
std::string rich_document() {
    return root(std::string(kStyles) + R"(,
        "layers": [{"name": "Walls", "color": [255, 0, 0]}, {"name": "Dims"}],
        "layouts": [{"name": "Sheet", "paper": [420, 297],
            "viewports": [{"center": [200, 150], "width": 300, "height": 200, "viewHeight": 50, "target": [0, 0, 0]}],
            "entities": [)" + dimension("dimension", 0, kLine) + R"(]}],
        "entities": [)" + kLine + ", " + dimension("dimension", 0, kLine + ", " + kText) + R"(,
            {"type": "insert", "block": "Door", "position": [20, 0, 0], "rotation": 30,
             "attributes": [{"tag": "NO", "value": "D1", "position": [20, -3, 0], "height": 1}]},
            {"type": "circle", "center": [5, 5, 0], "radius": 0}, {"type": "spline"},
            )" + dimension("dimensio\\u006e", 3, R"({"type": "hatch", "solid": true, "loops": [[[0, 0, 0], [1, 0, 0], [1, 1, 0]]]})") + R"(,
            {"type": "dimension", "kind": "radius", "measurement": 1, "rotation": 400, "style": "E", "start": [0, 0, 0],
             "end": [1, 0, 0], "textAt": [1, 1, 0], "parts": [)" + kLine + R"(]},
            {"type": "image", "source": "a.png", "origin": [0, 0, 0], "u": [2, 0, 0], "v": [0, 1, 0]},
            {"type": "mtext", "position": [0, 20, 0], "height": 2, "width": 30, "text": "Two\nlines", "attach": "bottom"},
            )" + dimension("dimension", 7, "") + R"(],
        "blocks": [{"name": "Door", "entities": [)" + kLine + ", " + dimension("dimension", 0, kText) + R"(],
            "attributes": [{"tag": "NO", "position": [0, -3, 0], "height": 1}]}])");
}

TEST(ExportStream, GivesTheDrawingOfTheWholeDocument) {
    const std::string cases[] = {
        rich_document(),
        root(""),
        root(R"("entities": null, "layers": [{"name": "A"}])"),
        root(std::string(kStyles) + R"(, "entities": [)" + dimension("dimension", 0, kLine) + "]"),
        exchange_test::root(R"("blocks": [{"name": "B", "entities": []}], "entities": [{"type": "insert", "block": "B", "position": [1, 2, 0]}])"),
    };
    for (const std::string& text : cases) expect_same(whole(text), streamed(text), text);
}

// The DXF and summary of a builder that lends model space's plain entities
// to the writer, which makes them again from their records in byte form.
std::string lent_dxf(xp::Builder& builder, std::expected<ex::Document, std::string> doc, std::string* summary,
                     std::size_t* held) {
    if (!doc) return "cannot read: " + doc.error();
    auto built = builder.finish(std::move(*doc));
    if (!built) return "cannot build: " + built.error();
    *summary = built->summary.text();
    *held = built->document.entities.size();
    plotwerk::io::dxf::writer::DxfWriter writer{built->document};
    writer.model_space_source = builder.model_space_source(built->document);
    auto bytes = writer.write_to_vec();
    if (!bytes) return "cannot write: " + bytes.error().to_string();
    return std::string(bytes->begin(), bytes->end());
}

void expect_lent_same(std::string_view text, std::expected<ex::Document, std::string> doc, xp::Builder& builder) {
    const Outcome a = whole(text);
    ASSERT_TRUE(a) << a.error();
    std::string summary;
    std::size_t held = 0;
    const std::string lent = lent_dxf(builder, std::move(doc), &summary, &held);
    EXPECT_EQ(summary, a->summary.text());
    // Only the entities of model space and its pictures of the kinds kept
    // whole stay held.
    if (a->summary.entities > 0) {
        EXPECT_LT(held, a->document.entities.size()) << text.substr(0, 200);
    }
    EXPECT_TRUE(lent == dxf(*a)) << text.substr(0, 2000) << "\n" << lent.substr(0, 400);
}

// Every lent kind among kinds that stay held (a polyline out of its plane,
// a mesh, an insert with attributes, a wipeout, dimensions, an image) and
// skipped records.
std::string plain_and_held_document() {
    return root(std::string(kStyles) + R"(,
        "layers": [{"name": "Walls", "color": [255, 0, 0]}],
        "blocks": [{"name": "Door", "entities": [)" + kLine + R"(],
            "attributes": [{"tag": "NO", "position": [0, -3, 0], "height": 1}]}],
        "entities": [{"type": "point", "position": [3, 4, 5], "layer": "Walls"}, )" + kLine + R"(,
            {"type": "polyline", "points": [[0, 0, 0], [1, 0, 1], [1, 1, 0]]},
            {"type": "xline", "point": [1, 1, 0], "direction": [1, 1, 0]},
            {"type": "insert", "block": "Door", "position": [20, 0, 0],
             "attributes": [{"tag": "NO", "value": "D1", "position": [20, -3, 0], "height": 1}]},
            {"type": "ray", "point": [1, 1, 1], "direction": [1, 0, 0], "color": [0, 0, 255]},
            {"type": "arc", "center": [0, 0, 0], "radius": 1, "startAngle": 0, "endAngle": 10},
            {"type": "mesh", "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 2]},
            {"type": "polyline", "points": [[0, 0, 0], [2, 0, 0], [2, 2, 0]], "bulges": [1, 0, 0], "closed": true},
            {"type": "circle", "center": [5, 5, 0], "radius": 2}, {"type": "spline"},
            {"type": "wipeout", "loops": [[[0,0,3],[1,0,3],[1,1,3]]]},
            {"type": "ellipse", "center": [0, 0, 0], "major": [2, 0, 0], "ratio": 0.5, "startParam": 0, "endParam": 90},
            {"type": "hatch", "solid": true, "loops": [[[0, 0, 0], [1, 0, 0], [1, 1, 0]]]}, )" +
                dimension("dimension", 3, kLine) + ", " + kText + R"(,
            {"type": "image", "source": "a.png", "origin": [0, 0, 0], "u": [2, 0, 0], "v": [0, 1, 0]},
            {"type": "mtext", "position": [0, 20, 0], "height": 2, "width": 30, "text": "Two\nlines"}, )" + kLine + R"(,
            {"type": "hatch", "pattern": "ANSI31", "elevation": 2, "loops": [[[0, 0, 2], [2, 0, 2], [2, 2, 2]]],
             "lines": [{"angle": 45, "origin": [0, 0], "offset": [0, 1], "dashes": [1, -0.5]}]},
            {"type": "text", "position": [-0.0, 0.1, 1e15], "height": 1, "text": "\u00e9 plane", "normal": [0, 0, 1],
             "direction": [1, 1, 0], "style": "x", "widthFactor": 0.8, "oblique": 10, "align": "right", "rotation": 12345678901,
             "color": [1, 2, 3, 4], "lineweight": 25, "linetypeScale": 2.5, "layer": "Walls"},
            {"type": "mtext", "position": [1, 2, 3], "height": 2, "text": "m", "codes": "{\\fArial|b1;x}", "mask": 1.5,
             "lineSpacing": 2, "rotation": 30, "attach": "middle", "align": "center"},
            {"type": "insert", "block": "Door", "position": [5, 5, 0], "scale": [2, -3, 1], "rotation": -90}])");
}

// Model-space dimensions whose pictures hold parts of every kind a part may
// be: those listed from their kind alone (lines, texts, hatches) between
// those read whole (polylines in and out of their plane).
std::string picture_of_every_kind() {
    const std::string parts = kLine + R"(,
        {"type": "polyline", "points": [[0, 0, 0], [1, 0, 1], [1, 1, 0]], "layer": "Walls"},
        {"type": "hatch", "pattern": "ANSI31", "loops": [[[0, 0, 2], [2, 0, 2], [2, 2, 2]]],
         "lines": [{"angle": 45, "origin": [0, 0], "offset": [0, 1], "dashes": [1, -0.5]}]},
        {"type": "polyline", "points": [[0, 0, 0], [2, 0, 0], [2, 2, 0]], "bulges": [1, 0, 0], "closed": true},
        )" + kText + R"(, {"type": "hatch", "solid": true, "loops": [[[0, 0, 0], [1, 0, 0], [1, 1, 0]]]})";
    return root(std::string(kStyles) + R"(,
        "layers": [{"name": "Walls", "color": [255, 0, 0]}],
        "entities": [)" + dimension("dimension", 0, parts) + ", " + kLine + ", " + dimension("dimension", 5, parts) + "]");
}

std::vector<std::string> lending_cases() {
    return {plain_and_held_document(), rich_document(), picture_of_every_kind(), root(""),
            root(R"("entities": [)" + kLine + ", " + kText + "]")};
}

TEST(ExportStream, LentEntitiesGiveTheBytesOfHeldOnes) {
    for (const std::string& text : lending_cases()) {
        xp::Builder builder(true);
        auto doc = ex::read_text(text, builder);
        expect_lent_same(text, std::move(doc), builder);
    }
}

// The DWG writer asks for model space before the pictures, lists the lent
// inserts under their block and hands out handles above the lent ones.
TEST(ExportStream, LentEntitiesGiveTheDwgBytesOfHeldOnes) {
    namespace dwg = plotwerk::io::dwg::dwg_writer;
    for (const std::string& text : lending_cases()) {
        const Outcome a = whole(text);
        ASSERT_TRUE(a) << a.error();
        const auto held = dwg::write_to_vec(a->document);
        ASSERT_TRUE(held) << held.error().to_string();
        xp::Builder builder(true);
        auto doc = ex::read_text(text, builder);
        ASSERT_TRUE(doc) << doc.error();
        auto built = builder.finish(std::move(*doc));
        ASSERT_TRUE(built) << built.error();
        if (a->summary.entities > 0) {
            EXPECT_LT(built->document.entities.size(), a->document.entities.size());
        }
        const auto source = builder.model_space_source(built->document);
        const auto lent = dwg::write_to_vec(built->document, &source);
        ASSERT_TRUE(lent) << lent.error().to_string();
        EXPECT_TRUE(*lent == *held) << text.substr(0, 200);
    }
}

// The DWG writer's timing line counts every entity it writes, those lent
// to it among them: as many as the summary says were written.
TEST(ExportStream, TheDwgTimingLineCountsTheLentEntities) {
    const std::string text = plain_and_held_document();
    for (const bool lend : {false, true}) {
        SCOPED_TRACE(lend ? "lent" : "held");
        xp::Builder builder(lend);
        auto doc = ex::read_text(text, builder);
        ASSERT_TRUE(doc) << doc.error();
        auto built = builder.finish(std::move(*doc));
        ASSERT_TRUE(built) << built.error();
        const auto source = builder.model_space_source(built->document);
        ::setenv("PERF", "", 1);
        ::testing::internal::CaptureStderr();
        const bool written = plotwerk::io::dwg::dwg_writer::write_to_vec(built->document, &source).has_value();
        const std::string err = ::testing::internal::GetCapturedStderr();
        ::unsetenv("PERF");
        EXPECT_TRUE(written);
        EXPECT_NE(err.find(fmt::format(" version=AC1032 entities={} objects=", built->summary.entities)), std::string::npos)
            << err;
    }
}

// A document that notes more than 16 skipped reasons and layers: the
// notes of reading it streamed, and its lent drawing, are those of a whole
// read.
void expect_notes_in_order(const std::string& text) {
    auto read_whole = ex::read_text(text);
    ASSERT_TRUE(read_whole) << read_whole.error();
    ASSERT_GT(read_whole->skipped.size(), 16u);
    ASSERT_GT(read_whole->moved_to_layer_0.lines().size(), 16u);
    xp::Builder builder(true);
    auto read_streamed = ex::read_text(text, builder);
    ASSERT_TRUE(read_streamed) << read_streamed.error();
    EXPECT_EQ(read_streamed->skipped, read_whole->skipped);
    EXPECT_EQ(read_streamed->moved_to_layer_0.lines(), read_whole->moved_to_layer_0.lines());
    expect_lent_same(text, std::move(read_streamed), builder);
}

// The records that may be dimensions are read ahead of the others; what
// reading them notes (skipped reasons, entities moved to layer "0", by the
// record and by its parts) is noted in the list's order all the same, with
// the caps on reasons and layer names falling where a whole read puts them.
TEST(ExportStream, NotesInTheOrderOfTheList) {
    std::string entities;
    for (int i = 0; i < 40; ++i) {
        if (i) entities += ",\n";
        const std::string layer = fmt::format("L{}", i);
        switch (i % 4) {
        case 0:  // read ahead: on an undefined layer, its parts too, one of them degenerate
            entities += fmt::format(R"({{"type": "dimension", "kind": "linear", "measurement": 1, "style": "D",
                "start": [0, 0, 0], "end": [1, 0, 0], "textAt": [0, 1, 0], "layer": "{}", "rotation": {},
                "parts": [{{"type": "line", "start": [0, 0, 0], "end": [1, 0, 0], "layer": "P{}"}},
                          {{"type": "polyline", "points": [[0, 0, 0]]}}]}})",
                                    layer, i % 8 == 4 ? 400 : 0, i);
            break;
        case 1:  // read ahead for its escape
            entities += fmt::format(R"({{"type": "kin\u0064{}", "layer": "{}"}}, {{"type": "text", "position": [0, 0, 0],
                "height": 1, "text": "\u00e9", "layer": "{}"}})", i, layer, layer);
            break;
        case 2: entities += fmt::format(R"({{"type": "kind{}"}}, {{"type": "point", "position": [0, 0, 0], "layer": "{}"}})", i, layer); break;
        default: entities += fmt::format(R"({{"type": "circle", "center": [0, 0, 0], "radius": 0, "layer": "{}"}})", layer); break;
        }
    }
    const std::string text = root(std::string(kStyles) + R"(, "entities": [)" + entities + "]");
    expect_notes_in_order(text);
}

// The R12 writers, DXF and DWG, read only the entities the drawing holds.
TEST(ExportStream, RefusesR12OfLentEntities) {
    const std::string text = root(R"("entities": [)" + kLine + "]");
    xp::Builder builder(true);
    auto doc = ex::read_text(text, builder);
    ASSERT_TRUE(doc) << doc.error();
    auto built = builder.finish(std::move(*doc));
    ASSERT_TRUE(built) << built.error();
    plotwerk::io::dxf::writer::DxfWriter writer{built->document};
    writer.model_space_source = builder.model_space_source(built->document);
    writer.version = 1;
    auto bytes = writer.write_to_vec();
    ASSERT_FALSE(bytes);
    EXPECT_NE(bytes.error().to_string().find("does not hold its entities"), std::string::npos) << bytes.error().to_string();
    built->document.version = plotwerk::DxfVersion::AC1009;
    auto dwg = plotwerk::io::dwg::dwg_writer::write_to_vec(built->document, &writer.model_space_source);
    ASSERT_FALSE(dwg);
    EXPECT_NE(dwg.error().to_string().find("does not hold its entities"), std::string::npos) << dwg.error().to_string();
}

TEST(ExportStream, FailsAsTheWholeDocumentFails) {
    const std::string bad_line = R"({"type": "line", "start": [0, 0, 0]})";
    const std::string cases[] = {
        // A record fails after model space has begun to be converted.
        root(std::string(kStyles) + R"(, "entities": [)" + kLine + ", " + dimension("dimension", 0, kLine) + ", " + bad_line + "]"),
        // A dimension whose picture fails, after a record that fails first.
        root(std::string(kStyles) + R"(, "entities": [)" + bad_line + ", " + dimension("dimension", 0, bad_line) + "]"),
        root(std::string(kStyles) + R"(, "entities": [)" + dimension("dimension", 0, bad_line) + ", " + kLine + "]"),
        // A layout fails after model space was converted whole.
        root(R"("entities": [)" + kLine + R"(], "layouts": [{"name": "L"}])"),
        root(R"("entities": {})"),
    };
    for (const std::string& text : cases) {
        const Outcome a = whole(text);
        EXPECT_FALSE(a) << text;
        expect_same(a, streamed(text), text);
    }
}

// A file whose model space spans many stretches of the read: its pages are
// given back as the records are read, in both passes.
TEST(ExportStream, ReadsAFileInStretches) {
    std::string entities;
    for (int i = 0; i < 40000; ++i) {
        if (i) entities += ",\n";
        if (i % 9999 == 0) entities += dimension("dimension", i, kLine + ", " + kText);
        else entities += fmt::format(R"({{"type": "line", "start": [{}, 0, 0], "end": [{}, 1, 0]}})", i, i + 1);
    }
    const std::string text = root(std::string(kStyles) + R"(, "entities": [)" + entities + "]");
    ASSERT_GT(text.size(), std::size_t{2} << 20);
    const std::string path = ::testing::TempDir() + "stretches.json";
    std::ofstream(path, std::ios::binary) << text;

    xp::Builder builder;
    auto doc = ex::read_file(path, 1u << 30, builder);
    ASSERT_TRUE(doc) << doc.error();
    const Outcome read = builder.finish(std::move(*doc));
    expect_same(whole(text), read, "stretches.json");
    ASSERT_TRUE(read);
    // 40000 records, the two parts of each of the five dimensions, one dot.
    EXPECT_EQ(read->summary.text(), "wrote 40011 entities, 7 blocks, 1 layer");

    // Lent: the records are made again after the file is no longer mapped.
    xp::Builder lending(true);
    auto again = ex::read_file(path, 1u << 30, lending);
    expect_lent_same(text, std::move(again), lending);
    std::filesystem::remove(path);
}

// A model space of many stretches, read on several threads: what reading
// notes (skipped reasons, entities moved to layer "0") comes in the list's
// order, and a record that fails in a late stretch, in either pass, fails
// the read as it fails a whole read, the records before it in other
// stretches notwithstanding.
TEST(ExportStream, ReadsStretchesOnThreadsAsOneThreadReadsThem) {
    const auto document = [](int bad_at, std::string_view bad) {
        std::string entities;
        for (int i = 0; i < 60000; ++i) {
            if (i) entities += ",\n";
            if (i == bad_at) entities += bad;
            else if (i % 997 == 0) entities += dimension("dimension", i, kLine + ", " + kText);
            else if (i % 1009 == 0) entities += fmt::format(R"({{"type": "kind{}"}})", i % 30);
            else if (i % 1013 == 0) entities += fmt::format(R"({{"type": "point", "position": [0, 0, 0], "layer": "L{}"}})", i % 40);
            else entities += fmt::format(R"({{"type": "line", "start": [{}, 0, 0], "end": [{}, 1, 0]}})", i, i + 1);
        }
        return root(std::string(kStyles) + R"(, "entities": [)" + entities + "]");
    };
    const std::string text = document(-1, "");
    ASSERT_GT(text.size(), std::size_t{3} << 20);
    expect_notes_in_order(text);

    const std::string bad_line = R"({"type": "line", "start": [0, 0, 0]})";
    const std::pair<std::string, std::string> failing[] = {
        {bad_line, "entities[55555]: "}, {dimension("dimension", 0, bad_line), "parts[0]: "}};
    for (const auto& [bad, message] : failing) {
        const std::string failing_text = document(55555, bad);
        const Outcome a = whole(failing_text);
        ASSERT_FALSE(a);
        EXPECT_TRUE(a.error().starts_with(message)) << a.error();
        expect_same(a, streamed(failing_text), bad);
    }
}

// What making an entity throws on the helper (running out of memory)
// reaches the caller once the entities made before it are taken, and again
// on every later call; it never ends the program on the helper's thread.
TEST(MadeAhead, WhatMakingThrowsReachesTheCallerInTurn) {
    int made = 0;
    xp::MadeAhead ahead([&]() -> xp::MadeAhead::Made {
        if (made == 300) throw std::bad_alloc();
        ++made;
        return plotwerk::EntityType(plotwerk::Point{});
    });
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(ahead.next().has_value()) << i;
    EXPECT_THROW(ahead.next(), std::bad_alloc);
    EXPECT_THROW(ahead.next(), std::bad_alloc);
}

}  // namespace
