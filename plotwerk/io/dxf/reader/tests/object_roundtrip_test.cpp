// Objects written by our DXF writer read back as the records they came
// from, and the drawing read back writes the same bytes again.

#include <numbers>

#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace {

using namespace plotwerk;
using io::dxf::writer::DxfWriter;

Dictionary& dictionary(CadDocument& doc, Handle h) { return *doc.get_object_mut(h)->get_if_mut<Dictionary>(); }

// Files an object, with the next handle, under its key in the dictionary
// that the named-objects dictionary holds as group.
template <typename T>
void file_under(CadDocument& doc, std::string_view group, std::string key, T object) {
    const Handle owner = *dictionary(doc, doc.header.named_objects_dictionary).get(group);
    object.handle = *doc.allocate_handle();
    object.owner_handle = owner;
    dictionary(doc, owner).add_entry(std::move(key), object.handle);
    doc.objects.insert_or_assign(object.handle, std::move(object));
}

// A new drawing (dictionaries, layouts, the plot-style placeholder, the
// standard styles) with a dictionary of its own holding xrecords, a page
// setup, a second multiline style, a material with a file map and a
// procedural one, a visual style and page settings on the paper layout.
CadDocument drawing_with_objects() {
    CadDocument doc;
    auto next = [&doc] { return *doc.allocate_handle(); };
    const Handle root = doc.header.named_objects_dictionary;

    Dictionary mine = Dictionary::make(next(), root);
    XRecord data;
    data.handle = next();
    data.owner_handle = mine.handle;
    data.entries = {{1, std::string("text")},
                    {40, 2.5},
                    {70, std::int16_t{-3}},
                    {90, std::int32_t{70000}},
                    {160, std::int64_t{1} << 40},
                    {280, std::uint8_t{200}},
                    {290, true},
                    {10, Vector3{1, 2, 3}},
                    {310, std::vector<std::uint8_t>{0xDE, 0xAD}},
                    {340, mine.handle},
                    {390, root},
                    {1000, std::string("extended")}};
    data.synchronize_object_references();
    mine.add_entry("Data", data.handle);
    mine.set_entry_hard_owner("Data", true);
    XRecord empty;
    empty.handle = next();
    empty.owner_handle = mine.handle;
    mine.add_entry("Empty", empty.handle);
    dictionary(doc, root).add_entry("MY_DATA", mine.handle);
    doc.objects.insert_or_assign(mine.handle, mine);
    doc.objects.insert_or_assign(data.handle, data);
    doc.objects.insert_or_assign(empty.handle, empty);

    PlotSettings setup = PlotSettings::make("A4 setup");
    setup.printer_name = "plotter.pc3";
    setup.paper_size_name = "ISO_A4";
    setup.paper.paper_width = 210;
    setup.paper.paper_height = 297;
    setup.paper.margin_left = 7.5;
    setup.paper.plot_flags = PlotFlags::from_bits(688);
    setup.plot_type = 1;
    setup.plot_rotation = 1;
    setup.standard_scale_type = 16;
    setup.shade_plot_custom_dpi = 150;
    file_under(doc, "ACAD_PLOTSETTINGS", "A4 setup", std::move(setup));

    MLineStyle triple = MLineStyle::make("Triple");
    triple.description = "three lines";
    triple.flags.fill_on = true;
    triple.fill_color = Color::index(3);
    triple.start_angle = std::numbers::pi / 3;
    triple.elements = {{"BYLAYER", 0.5, Color::index(1)}, {"Dashed", 0, Color::by_layer()}, {"BYBLOCK", -0.5, Color::by_block()}};
    file_under(doc, "ACAD_MLINESTYLE", "Triple", std::move(triple));

    Material brick;
    brick.name = "Brick";
    brick.description = "fired clay";
    brick.ambient = {1, 0.5, 0x00C0FFEEu};
    brick.diffuse = {1, 1.0, 0xFF000000u};
    brick.diffuse_map.source = 1;
    brick.diffuse_map.file_name = "brick.png";
    brick.diffuse_map.transform[3] = 2.5;
    brick.bump_map.source = 2;
    MaterialTexture veins{1, {1, 0.5, 255u}, {}, std::nullopt};
    brick.bump_map.texture = MaterialTexture{2, {}, {}, MaterialTextureList{{{"veins", veins}, {"grain", {}}}, 1}};
    brick.gloss = 0.25;
    brick.self_illumination = 2.5;
    brick.channel_flags = 63;
    file_under(doc, "ACAD_MATERIAL", "Brick", std::move(brick));

    VisualStyle shaded;
    shaded.description = "Shaded";
    shaded.style_type = 6;
    shaded.face_lighting_model = 2;
    shaded.edge_style = 4;
    shaded.stored_properties = shaded.core_properties();
    file_under(doc, "ACAD_VISUALSTYLE", "Shaded", std::move(shaded));

    for (auto& [h, object] : doc.objects)
        if (Layout* l = object.get_if_mut<Layout>(); l && l->name == "Layout1") {
            l->page_setup_name = "A4 setup";
            l->paper.paper_width = 210;
            l->plot_type = 1;
            l->limits_max = {420, 297};
        }
    return doc;
}

TEST(ObjectRoundTrip, WrittenObjectsReadBackAsTheirRecords) {
    const CadDocument doc = drawing_with_objects();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        auto first = DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1024), binary}.write_to_vec();
        ASSERT_TRUE(first.has_value()) << first.error().to_string();
        auto read = io::dxf::reader::fixtures::read_drawing(std::string(first->begin(), first->end()), false);
        ASSERT_TRUE(read.has_value()) << read.error().to_string();
        const CadDocument& back = read->document;

        std::size_t kept_as_groups = 0;
        for (const auto& [h, object] : doc.objects) {
            SCOPED_TRACE(fmt::format("{} {:X}", object.dxf_name(), h.value));
            const ObjectType* got = back.get_object(h);
            ASSERT_NE(got, nullptr);
            // The kinds this reader reads come back as they were; a layout
            // also keeps the plot-settings groups it was read with.
            ObjectType same = *got;
            if (Layout* l = same.get_if_mut<Layout>()) {
                EXPECT_TRUE(l->preserved_pairs.has_value());
                l->preserved_pairs.reset();
                // The writer marks the model layout's page settings as such.
                EXPECT_EQ(l->paper.plot_flags.model_type, l->name == "Model");
                l->paper.plot_flags.model_type = false;
            }
            // A multileader style's name is its dictionary key, not a group,
            // and the writer names the ByBlock line type where the style
            // names none; a table style keeps the groups it was read with, and
            // its rows name their text styles, whose handles have no group.
            if (MultiLeaderStyle* m = same.get_if_mut<MultiLeaderStyle>()) {
                const MultiLeaderStyle& written = *object.get_if<MultiLeaderStyle>();
                m->name = written.name;
                if (!written.leader_line_type_handle) {
                    EXPECT_EQ(m->leader_line_type_handle, doc.line_types.get("ByBlock")->handle);
                    m->leader_line_type_handle.reset();
                }
            }
            // An xrecord takes the name of the dictionary entry that names it.
            if (XRecord* x = same.get_if_mut<XRecord>()) {
                std::string entry;
                for (const auto& [dh, d] : back.objects)
                    if (const Dictionary* dict = d.get_if<Dictionary>())
                        for (const DictionaryEntry& e : dict->entries)
                            if (e.handle == h) entry = e.name;
                EXPECT_FALSE(entry.empty());
                EXPECT_EQ(x->name, entry);
                x->name = object.get_if<XRecord>()->name;
            }
            if (TableStyle* t = same.get_if_mut<TableStyle>()) {
                EXPECT_TRUE(t->preserved_pairs.has_value());
                t->preserved_pairs.reset();
                const TableStyle& written = *object.get_if<TableStyle>();
                t->data_row.text_style_handle = written.data_row.text_style_handle;
                t->header_row.text_style_handle = written.header_row.text_style_handle;
                t->title_row.text_style_handle = written.title_row.text_style_handle;
            }
            switch (object.tag()) {
            case 0:   // dictionary
            case 1:   // layout
            case 2:   // xrecord
            case 4:   // multiline style
            case 7:   // page setup
            case 8:   // multileader style
            case 9:   // table style
            case 15:  // visual style
            case 16:  // material
            case 22:  // placeholder
            case 23:  // dictionary with default
                EXPECT_EQ(same, object);
                break;
            default:
                EXPECT_EQ(got->tag(), 36u);
                ++kept_as_groups;
            }
        }
        EXPECT_EQ(kept_as_groups, 0u);
        EXPECT_EQ(back.header.named_objects_dictionary, doc.header.named_objects_dictionary);
        EXPECT_EQ(back.header.acad_layout_dictionary, doc.header.acad_layout_dictionary);

        auto second = DxfWriter{back, static_cast<std::uint8_t>(DxfVersion::AC1024), binary}.write_to_vec();
        ASSERT_TRUE(second.has_value()) << second.error().to_string();
        EXPECT_EQ(*second, *first);
    }
}

}  // namespace
