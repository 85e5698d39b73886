// Tables written by our writer read back into the records they came from.

#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader::fixtures;

// Changes at least one record in each of seven tables and uses values that differ from the
// defaults, so that a field lost on the way shows up. Text styles come before line types and
// dimension styles, which refer to Notes by handle.
CadDocument drawing_with_tables() {
    CadDocument doc;
    // Holds the document by reference, so each call takes a fresh handle from the same document
    // that receives the record and no two records share one.
    auto next = [&doc] { return *doc.allocate_handle(); };

    Layer walls = Layer::make("Walls");
    walls.handle = next();
    walls.color = Color::rgb(10, 20, 30);
    walls.off = true;
    walls.frozen = true;
    walls.line_weight = LineWeight::value(35);
    walls.transparency = Transparency::value(100);
    walls.description = "Outer walls";
    walls.plotting = false;
    doc.layers.add_or_replace(walls);

    // A style without font data reads back with the usual font flags.
    doc.text_styles.get_mut("Standard")->font_flags = 34;
    TextStyle notes = TextStyle::make("Notes");
    notes.handle = next();
    notes.font_file = "arial.ttf";
    notes.font_family = "Arial";
    notes.font_flags = 34;
    notes.width_factor = 0.8;
    notes.oblique_angle = 0.25;
    notes.backwards = true;
    doc.text_styles.add_or_replace(notes);

    LineType gas = LineType::make("Gas", "Gas line");
    gas.handle = next();
    gas.pattern_length = 1.25;
    LineTypeElement dash;
    dash.length = 0.5;
    LineTypeElement label;
    label.length = -0.75;
    label.embedded = LineTypeElement::Embedded::Text;
    label.text = "GAS";
    // The link to the style is a handle and not a name, so notes needs its handle before this
    // line.
    label.style_handle = notes.handle;
    label.scale = 0.1;
    label.offset_x = -0.1;
    label.offset_y = -0.05;
    gas.elements = {dash, label};
    doc.line_types.add_or_replace(gas);

    DimStyle arch = DimStyle::make("Arch");
    arch.handle = next();
    arch.dimasz = 0.25;
    arch.dimtad = 1;
    arch.dimdec = 3;
    // Handle and name must point to the same style: the reader derives the name from the handle,
    // and a mismatch would fail the comparison.
    arch.dimtxsty_handle = notes.handle;
    arch.text_style_name = "Notes";
    arch.dimclrd = Color::index(3);
    doc.dim_styles.add_or_replace(arch);

    Ucs ucs = Ucs::make("Front");
    ucs.handle = next();
    ucs.origin = {1, 2, 3};
    ucs.x_axis = {0, 1, 0};
    ucs.y_axis = {0, 0, 1};
    doc.ucss.add_or_replace(ucs);

    View view = View::make("Plan");
    view.handle = next();
    view.center = {5, 6};
    view.height = 20;
    view.width = 30;
    view.direction = {0, 0, 1};
    view.twist_angle = 0.5;
    doc.views.add_or_replace(view);

    AppId app = AppId::make("MyApp");
    app.handle = next();
    doc.app_ids.add_or_replace(app);

    BlockRecord door = BlockRecord::make("Door");
    door.handle = next();
    door.insertion_units = 4;
    door.explodable = false;
    // Its BLOCK and ENDBLK come back from the BLOCKS section with these.
    door.block_entity_handle = next();
    door.block_end_handle = next();
    doc.block_records.add_or_replace(door);
    return doc;
}

// Compares keys, table handle and records. The loop stops at the shorter table, so a missing
// record is reported by the key check without reading past the end, and the remaining records are
// still compared.
template <typename T>
void expect_same_table(const Table<T>& read, const Table<T>& written, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read.keys(), written.keys());
    EXPECT_EQ(read.handle(), written.handle());
    for (std::size_t i = 0; i < std::min(read.size(), written.size()); ++i) {
        SCOPED_TRACE(written.at(i).name);
        EXPECT_EQ(read.at(i), written.at(i));
    }
}

// A layer without a plot style of its own is written with the drawing's
// default one, and reads back naming it.
CadDocument with_default_plot_styles(CadDocument doc) {
    // Finds the dictionary that has an entry named Normal and takes its default entry, which is
    // the handle the expected layers must carry.
    std::optional<Handle> normal;
    for (const auto& [h, o] : doc.objects)
        if (const DictionaryWithDefault* d = o.get_if<DictionaryWithDefault>())
            for (const DictionaryEntry& e : d->entries)
                if (e.name == "Normal") normal = d->default_entry;
    // Without such a dictionary there is nothing to fill in and the document is returned as it
    // came.
    if (!normal) return doc;
    // Layers that already name a plot style keep it.
    for (std::size_t i = 0; i < doc.layers.size(); ++i)
        if (Layer& l = doc.layers.at(i); !l.plot_style_handle) l.plot_style_handle = normal;
    return doc;
}

TEST(TablesRoundTrip, WriterOutputReadsBack) {
    // The expected document is adjusted before it is written, so the same object serves as input
    // and as the yardstick for both formats.
    const CadDocument doc = with_default_plot_styles(drawing_with_tables());
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        auto read = write_and_read(doc, io::dxf::writer::DxfWriter::kDrawingVersion, binary);
        ASSERT_TRUE(read.has_value()) << read.error().to_string();
        const CadDocument& back = read->document;
        expect_same_table(back.layers, doc.layers, "LAYER");
        expect_same_table(back.line_types, doc.line_types, "LTYPE");
        expect_same_table(back.text_styles, doc.text_styles, "STYLE");
        expect_same_table(back.dim_styles, doc.dim_styles, "DIMSTYLE");
        expect_same_table(back.ucss, doc.ucss, "UCS");
        expect_same_table(back.views, doc.views, "VIEW");
        expect_same_table(back.app_ids, doc.app_ids, "APPID");
        expect_same_table(back.vports, doc.vports, "VPORT");
        expect_same_table(back.block_records, doc.block_records, "BLOCK_RECORD");
    }
}

}  // namespace
