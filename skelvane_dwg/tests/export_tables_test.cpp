/*
 * Builds small drawings from JSON members through build_members and checks what the export put
 * into the document: table records, layouts, viewports and header values. The tests share no
 * state; each makes its own document and reads it from there. Records are found by name, entities
 * by following the handles in a block record, and a looked-up pointer is asserted before it is
 * used, so a missing record ends the test instead of crashing it.
 */
#include "skelvane_dwg/export.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "skelvane_dwg/tests/export_fixture.hpp"

namespace {

namespace xp = skelvane_dwg::export_;
using plotwerk::Color;

using export_test::build_members;

TEST(ExportTables, LinetypesAndTextStyles) {
    auto built = build_members(R"("linetypes": [{"name": "Dash", "description": "- -", "dashes": [0.5, -0.25, 0]}],
        "textStyles": [{"name": "standard", "font": "Arial", "file": "arial.ttf", "bold": true, "italic": true,
                        "height": 2, "oblique": 30},
                       {"name": "Plain"}])");
    const auto& cad = built.document;
    const auto* dash = cad.line_types.get("Dash");
    ASSERT_TRUE(dash);
    EXPECT_EQ(dash->elements.size(), 3u);
    // The length adds the dashes without their signs: 0.5 + 0.25 + 0 = 0.75. A signed sum would
    // give 0.25.
    EXPECT_DOUBLE_EQ(dash->pattern_length, 0.75);
    EXPECT_EQ(dash->alignment, 'A');
    EXPECT_FALSE(dash->handle.is_null());

    // "standard" updates the drawing's own style.
    const plotwerk::CadDocument fresh;
    const auto* standard = cad.text_styles.get("Standard");
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->name, "Standard");
    // An unchanged handle shows that the existing record was updated in place, so whatever already
    // refers to the style by handle still finds it.
    EXPECT_EQ(standard->handle, fresh.text_styles.get("Standard")->handle);
    // This is the 34 that Plain gets below plus 50331648 (2^24 + 2^25) for a style that asks for
    // bold and italic.
    EXPECT_EQ(standard->font_flags, 50331682);
    EXPECT_EQ(standard->font_family, "Arial");
    EXPECT_EQ(standard->font_file, "arial.ttf");
    EXPECT_DOUBLE_EQ(standard->oblique_angle, 30 * xp::kDegrees);
    const auto* plain = cad.text_styles.get("Plain");
    ASSERT_TRUE(plain);
    // With no font or file given, the style still gets a usable font file.
    EXPECT_EQ(plain->font_file, "simplex.shx");
    EXPECT_EQ(plain->font_flags, 34);
}

TEST(ExportTables, LayerVisibilityAndTransparency) {
    auto built = build_members(R"("layers": [
        {"name": "Hidden", "visible": false},
        {"name": "Current", "visible": false},
        {"name": "Shown", "off": true, "transparency": 50},
        {"name": "Faint", "transparency": 90, "lineweight": 35}],
        "currentLayer": "Current")");
    const auto& cad = built.document;
    // An invisible layer is frozen, except the current one, which is turned off instead because
    // AutoCAD does not let the current layer be frozen. Shown stays on despite its "off" member,
    // since visibility comes from "visible". Transparency goes from percent to a byte, rounded: 50
    // gives 127.5, so 128, and 90 gives 229.5, so 230.
    struct Case {
        const char* name;
        bool frozen, off;
        std::uint8_t transparency;
    } cases[] = {
        {"Hidden", true, false, 0},
        {"Current", false, true, 0},
        {"Shown", false, false, 128},
        {"Faint", false, false, 230},
    };
    for (const auto& c : cases) {
        const auto* l = cad.layers.get(c.name);
        ASSERT_TRUE(l) << c.name;
        EXPECT_EQ(l->frozen, c.frozen) << c.name;
        EXPECT_EQ(l->off, c.off) << c.name;
        EXPECT_EQ(l->transparency, plotwerk::Transparency::value(c.transparency)) << c.name;
        EXPECT_EQ(l->color, Color::index(7)) << c.name;
    }
    EXPECT_EQ(cad.header.clayer, "Current");
    // The four layers given plus the one a new drawing already has.
    EXPECT_EQ(built.summary.layers, 5u);
}

// A dimension style with every required member; later members override.
std::string dim(std::string_view members) {
    // The defaults hold no name, so each caller has to give one; beyond that it lists just the
    // members its case varies.
    return exchange_test::with_members(R"({"textHeight": 2.5, "ends": "arrow", "decimals": 2, "separator": ".", "lengthFactor": 1,
        "endSize": 2.5, "extensionOffset": 0.625, "extensionBeyond": 1.25, "gap": 0.625})", members);
}

TEST(ExportTables, DimensionStyles) {
    auto built = build_members(R"("textStyles": [{"name": "Notes"}],
        "blocks": [{"name": "_dotsmall", "entities": []}], "dimensionStyles": [)" +
                               dim(R"("name": "Ticks", "ends": "tick", "endSize": 0.2, "extensionBeyond": 0.1,
                                      "textHeight": 3, "textStyle": "notes")") +
                               "," + dim(R"("name": "Bare", "ends": "none", "textStyle": "missing")") + "," +
                               dim(R"("name": "Dots", "ends": "dot")") + "," +
                               dim(R"("name": "STANDARD", "textHeight": 5)") + "]");
    const auto& cad = built.document;
    const auto* ticks = cad.dim_styles.get("Ticks");
    ASSERT_TRUE(ticks);
    // For ticks the one endSize of 0.2 lands in both dimtsz and dimasz, and extensionBeyond also
    // sets dimdle.
    EXPECT_DOUBLE_EQ(ticks->dimtsz, 0.2);
    EXPECT_DOUBLE_EQ(ticks->dimdle, 0.1);
    EXPECT_DOUBLE_EQ(ticks->dimasz, 0.2);
    // The input says "notes" and the style is "Notes": the reference is matched without regard to
    // case.
    EXPECT_EQ(ticks->dimtxsty_handle, cad.text_styles.get("Notes")->handle);
    const auto* bare = cad.dim_styles.get("Bare");
    ASSERT_TRUE(bare);
    EXPECT_DOUBLE_EQ(bare->dimasz, 2.5);
    // No arrowhead still needs a block: the style points to _NONE by handle, so the export has to
    // add that record although the input does not list it.
    EXPECT_EQ(bare->dimblk, "_NONE");
    ASSERT_TRUE(cad.block_records.get("_NONE"));
    EXPECT_EQ(bare->dimblk_handle, cad.block_records.get("_NONE")->handle);
    // An unknown text style falls back to Standard rather than leaving a null handle.
    EXPECT_EQ(bare->dimtxsty_handle, cad.text_styles.get("Standard")->handle);
    // The user's own block of that name serves as the dot arrowhead.
    const auto* dots = cad.dim_styles.get("Dots");
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->dimblk_handle, cad.block_records.get("_dotsmall")->handle);
    EXPECT_EQ(cad.block_records.get("_DOTSMALL")->name, "_dotsmall");
    // "STANDARD" updates the drawing's own style.
    const auto* standard = cad.dim_styles.get("Standard");
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->name, "Standard");
    EXPECT_DOUBLE_EQ(standard->dimtxt, 5);
    // The given _dotsmall and the added _NONE. A second dot block made beside the user's own would
    // raise this to 3.
    EXPECT_EQ(built.summary.blocks, 2u);
}

TEST(ExportTables, DotArrowheadBlockIsMade) {
    auto built = build_members(R"("dimensionStyles": [)" + dim(R"("name": "Dots", "ends": "dot")") + "]");
    const auto& cad = built.document;
    const auto* block = cad.block_records.get("_DOTSMALL");
    ASSERT_TRUE(block);
    ASSERT_EQ(block->entity_handles.size(), 1u);
    const auto* dot = cad.get_entity(block->entity_handles[0])->get_if<plotwerk::LwPolyline>();
    ASSERT_TRUE(dot);
    EXPECT_TRUE(dot->is_closed());
    // A bulge of 1 is a half circle, so two vertices on a closed polyline make a full one. Around
    // a centre line of radius 0.25, a width of 0.5 reaches from the centre out to 0.5, which fills
    // the dot.
    EXPECT_DOUBLE_EQ(dot->constant_width, 0.5);
    ASSERT_EQ(dot->vertices.size(), 2u);
    EXPECT_DOUBLE_EQ(dot->vertices[0].bulge, 1);
    EXPECT_DOUBLE_EQ(dot->vertices[1].x, 0.25);
    // By-block colour lets the arrowhead take the colour of the dimension that uses it.
    EXPECT_EQ(dot->common.color, Color::by_block());
}

TEST(ExportLayouts, PageSetupViewportsAndDefpoints) {
    auto built = build_members(R"("layers": [{"name": "Walls"}],
        "layouts": [
          {"name": "layout1", "paper": [297, 210],
           "viewports": [{"center": [100, 100], "width": 50, "height": 40, "viewHeight": 30, "twist": 90, "target": [0, 0, 0],
                          "frame": false, "frozen": ["Walls"]},
                         {"center": [10, 10], "width": 5, "height": 5, "viewHeight": 3, "frame": true, "target": [1, 2, 3]}],
           "entities": [{"type": "line", "start": [0, 0, 0], "end": [1, 1, 0]}]},
          {"name": "Plan", "paper": [420, 297],
           "viewports": [{"center": [1, 1], "width": 2, "height": 2, "viewHeight": 3, "target": [0, 0, 0]}]}])");
    const auto& cad = built.document;
    const plotwerk::Layout* layout = nullptr;
    std::size_t layouts = 0;
    // Layouts sit among the drawing's other objects, keyed by handle, so finding one by name means
    // scanning them all.
    for (const auto& [h, object] : cad.objects)
        if (const auto* l = object.get_if<plotwerk::Layout>()) {
            ++layouts;
            if (l->name == "Layout1") layout = l;
        }
    EXPECT_EQ(layouts, 3u);  // Model, the reused Layout1 and the new Plan
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->paper_size_name, "ISO_A4_(297.00_x_210.00_MM)");
    EXPECT_EQ(layout->printer_name, "none_device");
    EXPECT_EQ(layout->paper_units, 1);
    EXPECT_EQ(layout->limits_max, (plotwerk::Vector2{297, 210}));

    const auto* defpoints = cad.layers.get("Defpoints");
    ASSERT_TRUE(defpoints);
    // A viewport without a frame goes on this layer: it does not plot, so the border stays off the
    // paper while the view itself remains.
    EXPECT_FALSE(defpoints->plotting);
    EXPECT_EQ(built.summary.layers, 2u);  // taken before Defpoints

    const auto* paper = cad.block_records.get("*Paper_Space");
    // The order matters for the indices below: the layout's entities come first, then its
    // viewports as listed.
    ASSERT_EQ(paper->entity_handles.size(), 3u);
    EXPECT_TRUE(cad.get_entity(paper->entity_handles[0])->get_if<plotwerk::Line>());
    const auto* first = cad.get_entity(paper->entity_handles[1])->get_if<plotwerk::Viewport>();
    const auto* second = cad.get_entity(paper->entity_handles[2])->get_if<plotwerk::Viewport>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->viewport_id, 2);
    EXPECT_EQ(second->viewport_id, 3);
    // acos(0) is pi/2, the 90 degrees of the input in radians.
    EXPECT_DOUBLE_EQ(first->twist_angle, std::acos(0.0));
    EXPECT_EQ(first->common.layer, "Defpoints");
    EXPECT_EQ(second->common.layer, "0");
    ASSERT_EQ(first->frozen_layers.size(), 1u);
    EXPECT_EQ(first->frozen_layers[0], cad.layers.get("Walls")->handle);
    // A new layout gets its own paper-space block; its first viewport of
    // ours is number 2 there too.
    const plotwerk::Layout* plan = nullptr;
    for (const auto& [h, object] : cad.objects)
        if (const auto* l = object.get_if<plotwerk::Layout>(); l && l->name == "Plan") plan = l;
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->paper_size_name, "ISO_A3_(420.00_x_297.00_MM)");
    const plotwerk::BlockRecord* plan_space = nullptr;
    // The block is found through the layout's handle, so the test does not depend on the name the
    // new paper space gets.
    for (const auto& b : cad.block_records)
        if (b.handle == plan->block_record_handle) plan_space = &b;
    ASSERT_TRUE(plan_space);
    ASSERT_FALSE(plan_space->entity_handles.empty());
    // Taken from the end, because the new block may hold other entities before this viewport.
    const auto* ours = cad.get_entity(plan_space->entity_handles.back())->get_if<plotwerk::Viewport>();
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->viewport_id, 2);
    // This viewport leaves out "frame", which counts as false.
    EXPECT_EQ(ours->common.layer, "Defpoints");
    // Paper-space content is not measured.
    EXPECT_EQ(cad.header.extmin, plotwerk::CadDocument().header.extmin);
}

TEST(ExportLayouts, PaperSizeNames) {
    // A sheet may be 0.4 off a standard size on each side and still take its name, but 0.5 makes
    // it custom. The sides match in either orientation, and the name carries the measures as
    // given, not the standard ones.
    struct Case {
        const char* paper;
        const char* name;
    } cases[] = {
        {"[210.4, 297.4]", "ISO_A4_(210.40_x_297.40_MM)"},
        {"[210.5, 297]", "Custom_(210.50_x_297.00_MM)"},
        {"[1189, 841]", "ISO_A0_(1189.00_x_841.00_MM)"},
    };
    for (const auto& c : cases) {
        auto built = build_members(std::string(R"("layouts": [{"name": "Layout1", "paper": )") + c.paper + "}]");
        for (const auto& [h, object] : built.document.objects) {
            const auto* l = object.get_if<plotwerk::Layout>();
            if (l && l->name == "Layout1") {
                EXPECT_EQ(l->paper_size_name, c.name) << c.paper;
            }
        }
    }
}

TEST(ExportLayouts, ASinglePointFramesWithTheDefaultHeight) {
    auto built = build_members(R"("entities": [{"type": "point", "position": [5, 5, 0]}])");
    const auto& cad = built.document;
    EXPECT_EQ(cad.header.extmin, (plotwerk::Vector3{5, 5, 0}));
    EXPECT_EQ(cad.header.extmax, (plotwerk::Vector3{5, 5, 0}));
    // One point gives extents of no height, and a view of height 0 would show nothing, so a fixed
    // height is used.
    EXPECT_DOUBLE_EQ(cad.vports.get("*Active")->view_height, 10);
}

}  // namespace
