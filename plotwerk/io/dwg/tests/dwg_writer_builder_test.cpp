// Whole drawings written as DWG files and built back into drawings by the
// DWG document builder: the same tables, blocks, entities and layouts.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back_fixture.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::read_drawing;

// Collecting into a sorted set makes the comparisons below independent of table order. A record
// that was lost, added or renamed shows up; two records with equal names would count as one.
template <typename T>
std::set<std::string> names(const Table<T>& table) {
    std::set<std::string> out;
    for (const T& r : table) out.insert(r.name);
    return out;
}

// Counts entities per type rather than listing them, so two lines and a circle give 2 and 1.
// Losing one of several entities of a type therefore still fails the comparison. Block markers are
// left out of the count on both sides.
std::map<std::string, int> entity_kinds(const CadDocument& doc) {
    std::map<std::string, int> out;
    for (const SharedEntity& e : doc.entities)
        if (!is_block_marker(*e)) ++out[std::string(e->entity_type())];
    return out;
}

// Layouts sit among the other objects of the drawing, so they are picked out by type and compared
// by name, not by handle.
std::set<std::string> layout_names(const CadDocument& doc) {
    std::set<std::string> out;
    for (const auto& [h, o] : doc.objects)
        if (const Layout* l = o.get_if<Layout>()) out.insert(l->name);
    return out;
}

class DwgWriterBuildsBack : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(DwgWriterBuildsBack, SameTablesBlocksEntitiesAndLayouts) {
    const testing::WriterFixture f = testing::writer_fixture(GetParam());
    const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
    EXPECT_EQ(names(back.layers), names(f.doc.layers));
    EXPECT_EQ(names(back.line_types), names(f.doc.line_types));
    EXPECT_EQ(names(back.text_styles), names(f.doc.text_styles));
    EXPECT_EQ(names(back.block_records), names(f.doc.block_records));
    EXPECT_EQ(names(back.dim_styles), names(f.doc.dim_styles));
    EXPECT_EQ(entity_kinds(back), entity_kinds(f.doc));
    EXPECT_EQ(layout_names(back), layout_names(f.doc));
    const Layer* walls = back.layers.get("Walls");
    ASSERT_TRUE(walls);
    EXPECT_EQ(walls->color, Color::index(3));
    EXPECT_EQ(walls->line_type, "Dashed");
    const LineType* dashed = back.line_types.get("Dashed");
    ASSERT_TRUE(dashed);
    // The size is asserted first because the next check indexes element 1, the one that carries
    // the text.
    ASSERT_EQ(dashed->elements.size(), 2u);
    EXPECT_EQ(dashed->elements[1].text, "GAS");
    const BlockRecord* a = back.block_records.get("A");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->entity_handles.size(), 1u);
    const Line* in_block = back.get_entity(a->entity_handles[0])->get_if<Line>();
    ASSERT_TRUE(in_block);
    EXPECT_EQ(in_block->end, (Vector3{0, 0, 5}));
    // The line is looked up by the handle it had in the fixture, so this also requires the writer
    // and the builder to keep entity handles unchanged.
    const Line* line = back.get_entity(f.model_line)->get_if<Line>();
    ASSERT_TRUE(line);
    EXPECT_EQ(std::string_view(line->common.layer), "Walls");
    EXPECT_EQ(line->start, (Vector3{1, 2, 0}));
}

INSTANTIATE_TEST_SUITE_P(Versions, DwgWriterBuildsBack,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1024,
                                           DxfVersion::AC1032),
                         [](const auto& info) { return std::string(dxf_version_name(info.param)); });

}  // namespace
}  // namespace plotwerk::io::dwg
