// The header's current records travel by handle in DWG and by name in DXF:
// a DWG names them after the records its handles give, and a DXF's names
// become the handles of the records they name.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"

namespace plotwerk::io::dwg {
namespace {

using dxf::writer::testing::Pair;

// A drawing whose current records are none of a new drawing's, named in
// its header; the handles stay those of a new drawing.
CadDocument drawing_with_current_records() {
    CadDocument doc;
    auto handle = [&] { return doc.allocate_handle().value(); };
    HeaderVariables& h = doc.header;
    LineType dashed = LineType::make("Dashed", "- - -");
    dashed.handle = handle();
    LineType hidden = LineType::make("Hidden", "_ _ _");
    hidden.handle = handle();
    TextStyle notes = TextStyle::make("Notes");
    notes.handle = handle();
    notes.font_file = "romans";
    TextStyle dims = TextStyle::make("Dims");
    dims.handle = handle();
    dims.font_file = "simplex";
    DimStyle arch = DimStyle::make("Arch");
    arch.handle = handle();
    BlockRecord tick = BlockRecord::make("_ArchTick");
    tick.handle = handle();
    tick.block_entity_handle = handle();
    tick.block_end_handle = handle();
    Ucs front = Ucs::make("Front");
    front.handle = handle();
    front.x_axis = {1, 0, 0};
    front.y_axis = {0, 0, 1};
    h.celtype = "Dashed";
    h.dimltype = "Hidden";
    h.dimltex1 = "DASHED";  // names are looked up ignoring case
    h.textstyle = "Notes";
    h.dimtxsty = "Dims";
    h.dimstyle = "Arch";
    h.dimblk = "ArchTick";
    h.ucsname = "Front";
    doc.line_types.add(dashed).value();
    doc.line_types.add(hidden).value();
    doc.text_styles.add(notes).value();
    doc.text_styles.add(dims).value();
    doc.dim_styles.add(arch).value();
    doc.block_records.add(tick).value();
    doc.ucss.add(front).value();

    MLineStyle twin = MLineStyle::make("Twin");
    twin.handle = handle();
    twin.owner_handle = h.acad_mlinestyle_dictionary;
    twin.elements = {MLineStyleElement{}, MLineStyleElement{}};
    twin.elements[1].offset = -0.5;
    doc.objects.find_mut(h.acad_mlinestyle_dictionary)->get_if_mut<Dictionary>()->add_entry("Twin", twin.handle);
    h.cmlstyle = "Twin";
    doc.objects.insert_or_assign(twin.handle, std::move(twin));
    return doc;
}

// The names and values of the header variables of a written DXF.
std::vector<std::pair<std::string, std::string>> names_in_dxf(const CadDocument& doc) {
    const auto text = dxf::writer::DxfWriter{doc}.write_to_vec();
    EXPECT_TRUE(text);
    if (!text) return {};
    const std::vector<Pair> pairs = dxf::writer::testing::read_pairs(*text);
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* name : {"$CELTYPE", "$TEXTSTYLE", "$DIMSTYLE", "$CMLSTYLE", "$DIMBLK", "$DIMTXSTY", "$DIMLTYPE",
                             "$DIMLTEX1", "$DIMLTEX2", "$UCSNAME", "$PUCSNAME"}) {
        const std::vector<Pair> value = dxf::writer::testing::header_variable(pairs, name);
        out.emplace_back(name, value.size() == 1 ? value[0].second : "(" + std::to_string(value.size()) + " pairs)");
    }
    return out;
}

TEST(HeaderNames, CurrentRecordsKeepTheirNamesThroughDwgAndDxf) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"$CELTYPE", "Dashed"}, {"$TEXTSTYLE", "Notes"}, {"$DIMSTYLE", "Arch"},  {"$CMLSTYLE", "Twin"},
        {"$DIMBLK", "ArchTick"}, {"$DIMTXSTY", "Dims"},  {"$DIMLTYPE", "Hidden"}, {"$DIMLTEX1", "Dashed"},
        {"$DIMLTEX2", ""},       {"$UCSNAME", "Front"},  {"$PUCSNAME", ""},
    };
    // A DWG of the drawing: its header holds the handles alone, and
    // reading names the records they give.
    const CadDocument from_dwg = testing::via_dwg(drawing_with_current_records());
    EXPECT_EQ(names_in_dxf(from_dwg), expected);
    // Its DXF, read, then written to DWG and read again: the names become
    // the handles of the records they name.
    const CadDocument from_dxf = testing::via_dxf(from_dwg);
    EXPECT_EQ(names_in_dxf(from_dxf), expected);
    const CadDocument again = testing::via_dwg(from_dxf);
    EXPECT_EQ(names_in_dxf(again), expected);
    EXPECT_EQ(again.header.current_line_type_handle, again.line_types.get("Dashed")->handle);
    EXPECT_EQ(again.header.ucs_name_handle, again.ucss.get("Front")->handle);
}

TEST(HeaderNames, ANameWithoutARecordKeepsItsText) {
    CadDocument doc;
    doc.header.celtype = "Missing";
    doc.header.ucsname = "Nowhere";
    const HeaderVariables h = dwg_writer::prepare_header(doc, ObjectsSectionOutput{});
    // The DWG falls back to the records it must name, and to none.
    EXPECT_EQ(h.current_line_type_handle, doc.line_types.get("ByLayer")->handle);
    EXPECT_TRUE(h.ucs_name_handle.is_null());
    // The DXF writes the names as they stand.
    const auto text = dxf::writer::DxfWriter{doc}.write_to_vec();
    ASSERT_TRUE(text);
    const std::vector<Pair> pairs = dxf::writer::testing::read_pairs(*text);
    EXPECT_EQ(dxf::writer::testing::header_variable(pairs, "$CELTYPE"), (std::vector<Pair>{{6, "Missing"}}));
    EXPECT_EQ(dxf::writer::testing::header_variable(pairs, "$UCSNAME"), (std::vector<Pair>{{2, "Nowhere"}}));
}

// A DXF of a version without $CMATERIAL, taken to DWG as to-dwg takes it:
// the DWG names the drawing's ByLayer material, a new drawing's current
// material, where the header names none.
TEST(HeaderNames, ADxfWithoutTheCurrentMaterialGivesTheByLayerMaterialInDwg) {
    CadDocument doc;
    for (const char* name : {"Global", "ByLayer", "ByBlock"}) {
        Material m;
        m.name = name;
        m.handle = doc.allocate_handle().value();
        m.owner_handle = doc.header.acad_material_dictionary;
        doc.objects.find_mut(m.owner_handle)->get_if_mut<Dictionary>()->add_entry(name, m.handle);
        doc.objects.insert_or_assign(m.handle, std::move(m));
    }
    const auto text = dxf::writer::DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1018), false}.write_to_vec();
    ASSERT_TRUE(text);
    EXPECT_TRUE(dxf::writer::testing::header_variable(dxf::writer::testing::read_pairs(*text), "$CMATERIAL").empty());
    CadDocument read = testing::read_dxf_text(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    read.version = DxfVersion::AC1032;
    const CadDocument back = testing::via_dwg(read);
    const ObjectType* current = back.objects.find(back.header.current_material_handle);
    ASSERT_TRUE(current && current->get_if<Material>());
    EXPECT_EQ(current->get_if<Material>()->name, "ByLayer");
}

}  // namespace
}  // namespace plotwerk::io::dwg
