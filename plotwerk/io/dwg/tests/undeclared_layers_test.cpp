// Layers that entities stand on and the drawing's layer table lacks: the
// DXF reader makes them, so that DXF -> DWG -> DXF keeps every entity on
// its layer.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/tests/format_trip.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::dxf;
using testing::read_dxf_text;
using testing::via_dwg;
using testing::via_dxf;

std::string line_on(std::string_view layer, std::string_view x) {
    return dxf({{0, "LINE"}, {8, layer}, {10, x}, {20, "0"}, {30, "0"}, {11, x}, {21, "5"}, {31, "0"}});
}

std::string circle_on(std::string_view layer) {
    return dxf({{0, "CIRCLE"}, {8, layer}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "2"}});
}

const std::string kSectionEnd = dxf({{0, "ENDSEC"}});
const std::string kEof = dxf({{0, "EOF"}});

// A block "HOLE" whose circle stands on `layer`, and an insert of it.
std::string blocks_with_circle_on(std::string_view layer) {
    return dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "HOLE"}, {70, "0"}, {10, "0"}, {20, "0"},
                {30, "0"}, {3, "HOLE"}}) +
           circle_on(layer) + dxf({{0, "ENDBLK"}, {8, "0"}}) + kSectionEnd;
}

std::string insert_on(std::string_view layer) {
    return dxf({{0, "INSERT"}, {8, layer}, {2, "HOLE"}, {10, "20"}, {20, "0"}, {30, "0"}});
}

// The layer of every line, circle and insert, in the order of the list.
std::vector<std::string> entity_layers(const CadDocument& doc) {
    std::vector<std::string> out;
    for (const SharedEntity& e : doc.entities)
        if (e->get_if<Line>() || e->get_if<Circle>() || e->get_if<Insert>()) out.emplace_back(e->layer());
    return out;
}

void expect_layers_kept(const CadDocument& read, const std::vector<std::string>& layers) {
    const CadDocument dwg = via_dwg(read);
    const CadDocument back = via_dxf(dwg);
    for (const CadDocument* doc : {&read, &dwg, &back}) {
        EXPECT_EQ(entity_layers(*doc), layers);
        for (const std::string& name : layers) {
            const Layer* l = doc->layers.get(name);
            ASSERT_NE(l, nullptr) << name;
            EXPECT_FALSE(l->handle.is_null()) << name;
        }
    }
}

TEST(UndeclaredLayers, EntitiesOnlyDrawingKeepsItsLayers) {
    // What simple CAM tools write: no HEADER, no TABLES, the block's circle
    // on a layer of its own.
    const std::string text = blocks_with_circle_on("HOLES") + dxf({{0, "SECTION"}, {2, "ENTITIES"}}) +
                             line_on("CUT", "0") + line_on("ENGRAVE", "1") + line_on("CUT", "2") + insert_on("ENGRAVE") +
                             kSectionEnd + kEof;
    const CadDocument read = read_dxf_text(text);
    expect_layers_kept(read, {"HOLES", "CUT", "ENGRAVE", "CUT", "ENGRAVE"});
    // Made with default properties, in the order of first use, after "0".
    std::vector<std::string> names;
    for (const Layer& l : read.layers) names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"0", "HOLES", "CUT", "ENGRAVE"}));
    const Layer& cut = *read.layers.get("CUT");
    EXPECT_EQ(cut, [&] {
        Layer l = Layer::make("CUT");
        l.handle = cut.handle;
        return l;
    }());
    // What was made is said, once.
    ASSERT_EQ(read.notifications.size(), 1u);
    EXPECT_EQ(read.notifications.notifications()[0].message,
              "Made 3 layers that the file uses but does not define, with default properties: \"HOLES\", \"CUT\", "
              "\"ENGRAVE\"");
}

TEST(UndeclaredLayers, TableThatLacksOneUsedLayer) {
    const std::string tables =
        dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "2"}, {0, "LAYER"}, {2, "0"}, {70, "0"},
             {62, "7"}, {6, "CONTINUOUS"}, {0, "LAYER"}, {2, "Walls"}, {70, "0"}, {62, "1"}, {6, "CONTINUOUS"},
             {0, "ENDTAB"}}) +
        kSectionEnd;
    // "WALLS" is the table's "Walls" (names are compared without case);
    // "Doors" is not in the table.
    const std::string text = tables + dxf({{0, "SECTION"}, {2, "ENTITIES"}}) + line_on("Walls", "0") +
                             line_on("Doors", "1") + line_on("WALLS", "2") + kSectionEnd + kEof;
    const CadDocument read = read_dxf_text(text);
    EXPECT_EQ(read.layers.size(), 3u);
    EXPECT_EQ(read.layers.get("Walls")->color, Color::index(1));
    EXPECT_EQ(read.layers.get("Doors")->color, Color::index(7));
    const CadDocument back = via_dxf(via_dwg(read));
    // A DWG record names its layer by handle, so the third line comes back
    // on the layer's own spelling.
    EXPECT_EQ(entity_layers(back), (std::vector<std::string>{"Walls", "Doors", "Walls"}));
    EXPECT_EQ(back.layers.get("Walls")->color, Color::index(1));
    EXPECT_EQ(back.layers.get("Doors")->color, Color::index(7));
}

}  // namespace
}  // namespace plotwerk::io::dwg
