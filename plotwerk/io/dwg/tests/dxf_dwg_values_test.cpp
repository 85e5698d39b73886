// Values of the kinds whose DWG records hold more than a bare copy of the
// geometry, set in a drawing, written to DXF and read, then carried two
// ways: written to DXF again, and written to DWG, read and written to DXF.
// Each road keeps every value where the DWG record of the version has a
// place for it.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace c = objects::class_object;
using Pair = dxf::writer::testing::Pair;
using Pairs = std::vector<Pair>;

std::vector<std::uint8_t> write_dxf(const CadDocument& doc, DxfVersion v, bool binary = false) {
    auto bytes = dxf::writer::DxfWriter{doc, static_cast<std::uint8_t>(v), binary}.write_to_vec();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

CadDocument read_dxf(const std::vector<std::uint8_t>& text) {
    auto reader = dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(text)));
    EXPECT_TRUE(reader);
    if (!reader) return {};
    auto doc = std::move(*reader).read();
    EXPECT_TRUE(doc) << doc.error().to_string();
    return doc ? std::move(*doc) : CadDocument{};
}

CadDocument read_dwg(std::vector<std::byte> bytes) {
    dwg_reader::DwgReadOptions options;
    options.entity_records = false;
    auto doc = dwg_reader::DwgReader::from_bytes(std::move(bytes), options).read();
    EXPECT_TRUE(doc) << doc.error().to_string();
    return doc ? std::move(*doc) : CadDocument{};
}

// The handles of what the drawing holds beside the writer fixture's.
struct Made {
    testing::WriterFixture f;
    Handle material, layer_material, image, table_style, leader_style, sun, viewport, leader, insert, definition;
    Handle viewport_sun;  // owned by the viewport
    Handle active, model_layout, plot_style;
    // The block begins of a resolved block of an external reference, of
    // an external reference, and of a block on a layer of its own.
    Handle dependent_block, xref_block, framed_block;
    // Records whose 70 holds the bits.
    struct Flagged {
        const char* type;
        Handle handle;
        int bits;
    };
    std::vector<Flagged> flagged;
};

// A block record with its block begin on the layer.
Handle add_block(CadDocument& doc, BlockRecord b, std::string_view layer) {
    b.handle = doc.allocate_handle().value();
    b.block_entity_handle = doc.allocate_handle().value();
    b.block_end_handle = doc.allocate_handle().value();
    Block begin = Block::make(b.name);
    begin.common.handle = b.block_entity_handle;
    begin.common.owner_handle = b.handle;
    begin.common.layer = InternedName(layer);
    doc.block_records.add(b).value();
    (void)doc.add_loaded_entity(begin).value();
    return b.block_entity_handle;
}

Made drawing(DxfVersion v) {
    Made m{testing::writer_fixture(v)};
    CadDocument& doc = m.f.doc;

    Material wood;
    wood.name = "Wood";
    m.layer_material = testing::add_test_object(doc, "Wood", wood);
    doc.layers.get_mut("Walls")->material_handle = m.layer_material;
    doc.line_types.get_mut("Dashed")->referenced = true;

    // A standard material holds its maps' transforms only.
    Material by_layer;
    by_layer.name = "ByLayer";
    by_layer.diffuse_map.transform[0] = by_layer.diffuse_map.transform[5] = 0.0208333333333333;
    by_layer.bump_map.transform[12] = 2.5;
    by_layer.refraction_map.transform[3] = -1.0;
    m.material = testing::add_test_object(doc, "ByLayer", by_layer);

    ImageDefinition image;
    image.file_name = "plan.png";
    image.size_in_pixels = {640, 480};
    image.resolution_units = 5;
    m.image = testing::add_test_object(doc, "Plan", image);

    // The groups of a table style as the authoring application writes
    // them: the data row, then the title row, then the header row, every
    // border visible, no fill (the colour 257).
    m.table_style = testing::add_test_object(doc, "Authored", TableStyle::make("Standard"));
    TableStyle& style = *doc.get_object_mut(m.table_style)->get_if_mut<TableStyle>();
    std::vector<std::pair<std::int32_t, std::string>> groups{
        {5, fmt::format("{:X}", m.table_style.value)}, {330, fmt::format("{:X}", style.owner_handle.value)},
        {100, "AcDbTableStyle"}, {3, "Standard"}, {70, "0"}, {71, "0"}, {40, "0.06"}, {41, "0.06"},
        {280, "0"},  {281, "0"}};
    for (const auto& [height, alignment] : {std::pair{"0.18", "2"}, {"0.25", "5"}, {"0.125", "5"}}) {
        for (Pair p : Pairs{{7, "Standard"}, {140, height}, {170, alignment}, {62, "0"}, {63, "257"}, {283, "0"}})
            groups.emplace_back(p.first, p.second);
        for (int k = 0; k < 6; ++k)
            for (Pair p : Pairs{{274 + k, "-2"}, {284 + k, "1"}, {64 + k, "0"}}) groups.emplace_back(p.first, p.second);
    }
    style.preserved_pairs = groups;

    MultiLeaderStyle leaders;
    leaders.name = "Notes";
    leaders.text_attachment_direction = 1;
    leaders.text_bottom_attachment = 9;
    leaders.text_top_attachment = 9;
    leaders.text_extended_to_leader_end = true;
    leaders.second_text = "Second";
    m.leader_style = testing::add_test_object(doc, "Notes", leaders);

    doc.header.chamferc = 1.5;
    doc.header.chamferd = 0.75;

    // A named plot style of a layer, the drawing's current material, the
    // drawing's last saver and model space's uniform scaling.
    m.plot_style = testing::add_test_object(doc, "Normal", PlaceHolder{});
    doc.layers.get_mut("Walls")->plot_style_handle = m.plot_style;
    doc.header.current_material_handle = m.material;
    doc.summary_info.last_saved_by = "drafter";
    doc.block_records.get_mut("*Model_Space")->scale_uniformly = true;

    c::Sun sun;
    sun.class_version = 1;
    sun.is_on = true;
    sun.julian_day = 2459000;
    sun.time_ms = 54000000;  // 15:00
    ClassObject sun_object;
    sun_object.value.mut() = sun;
    m.sun = testing::add_test_object(doc, "Sun", sun_object);

    // The model layout names the active viewport configuration.
    m.active = doc.vports.get("*Active")->handle;
    for (auto& [h, o] : doc.objects)
        if (Layout* l = o.get_if_mut<Layout>(); l && l->name == "Model") {
            l->last_active_viewport = m.active;
            m.model_layout = h;
        }

    BlockRecord dependent = BlockRecord::make("XR|B1");
    dependent.xref_dependent = dependent.xref_resolved = true;
    m.dependent_block = add_block(doc, dependent, "0");
    BlockRecord xref = BlockRecord::make("XR");
    xref.is_xref = true;
    xref.xref_path = "xr.dwg";
    m.xref_block = add_block(doc, xref, "0");
    Layer frame = Layer::make("Frame");
    frame.handle = doc.allocate_handle().value();
    doc.layers.add(frame).value();
    m.framed_block = add_block(doc, BlockRecord::make("Framed"), "Frame");

    // Bits 16 (dependent), 32 (resolved) and 64 (referenced) of a record of
    // each table.
    for (const int bits : {16, 32, 64, 112}) {
        const std::string name = fmt::format("F{}", bits);
        const auto flag = [&](auto record, const char* type) {
            record.xref_dependent = bits & 16, record.xref_resolved = bits & 32, record.referenced = bits & 64;
            record.handle = doc.allocate_handle().value();
            m.flagged.push_back({type, record.handle, bits});
            return record;
        };
        doc.layers.add(flag(Layer::make(name), "LAYER")).value();
        doc.line_types.add(flag(LineType::make(name), "LTYPE")).value();
        doc.text_styles.add(flag(TextStyle::make(name), "STYLE")).value();
        doc.app_ids.add(flag(AppId::make(name), "APPID")).value();
        doc.views.add(flag(View::make(name), "VIEW")).value();
        doc.ucss.add(flag(Ucs::make(name), "UCS")).value();
        doc.vports.add(flag(VPort::make(name), "VPORT")).value();
        doc.dim_styles.add(flag(DimStyle::make(name), "DIMSTYLE")).value();
    }
    BlockRecord alone = BlockRecord::make("XR|B2");
    alone.xref_dependent = true;
    m.flagged.push_back({"BLOCK", add_block(doc, alone, "0"), 16});
    BlockRecord referenced = BlockRecord::make("XR2");
    referenced.is_xref = referenced.referenced = true;
    referenced.xref_path = "xr2.dwg";
    m.flagged.push_back({"BLOCK", add_block(doc, referenced, "0"), 4 | 64});

    Viewport viewport = Viewport::make();
    viewport.common.owner_handle = doc.header.paper_space_block_record;
    viewport.viewport_id = 2;
    viewport.default_lighting_on = false;
    viewport.default_lighting_type = 0;
    viewport.brightness = 0.25;
    viewport.contrast = 0.5;
    viewport.ambient_color = Color::index(30);
    m.viewport = doc.add_entity(viewport).value();
    ObjectType viewport_sun(sun_object);
    m.viewport_sun = doc.allocate_handle().value();
    viewport_sun.set_handle(m.viewport_sun);
    viewport_sun.set_owner_handle(m.viewport);
    doc.objects.insert_or_assign(m.viewport_sun, std::move(viewport_sun));
    doc.get_entity_mut(m.viewport)->get_if_mut<Viewport>()->sun_handle = m.viewport_sun;

    Leader leader = Leader::make();
    leader.vertices = {{0, 0, 0}, {4, 3, 0}};
    leader.annotation_offset = {0.5, -3.0, 0};
    m.leader = doc.add_entity(leader).value();

    // A multi-line attribute definition in block A, and its attribute on
    // an insert of the block: the embedded texts sit in the middle, with a
    // style, direction and normal of their own.
    TextStyle notes = TextStyle::make("Notes");
    notes.handle = doc.allocate_handle().value();
    (void)doc.text_styles.add(notes);
    AttributeMText text;
    text.value = "FIRST\\PSECOND";
    text.style = "Notes";
    text.normal = {0, 0, -1};
    text.direction = Vector3{0.6, 0.8, 0};
    text.rotation = std::atan2(0.8, 0.6);
    text.insertion_point = {1, 1, 0};
    text.height = 0.5;
    text.rectangle_width = 6;
    text.defined_height = 1.5;
    text.attachment_point = 5;
    text.drawing_direction = 5;
    text.line_spacing_style = 2;
    text.line_spacing_factor = 1.25;
    AttributeDefinition definition = AttributeDefinition::make("PART", "Part?", "FIRST\\PSECOND");
    definition.common.owner_handle = m.f.block;
    definition.mtext_flag = 4;
    definition.is_multiline = true;
    definition.mtext.mut() = text;
    m.definition = doc.add_entity(definition).value();
    doc.block_records.get_mut("A")->has_attribute_definitions = true;
    Insert insert = Insert::make("A", {10, 10, 0});
    AttributeEntity attribute = AttributeEntity::make("PART", "FIRST\\PSECOND");
    attribute.common.handle = doc.allocate_handle().value();
    attribute.mtext_flag = 2;
    attribute.is_multiline = true;
    attribute.mtext.mut() = text;
    insert.attributes.push_back(attribute);
    m.insert = doc.add_entity(insert).value();
    return m;
}

// The groups of the record of the type whose group 5 (a dimension style's
// 105) is the handle, its values without the padding of the text form.
Pairs record(const Pairs& pairs, std::string_view type, Handle h) {
    const std::string handle = fmt::format("{:X}", h.value);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first != 0 || pairs[i].second != type) continue;
        Pairs groups;
        for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j)
            groups.emplace_back(pairs[j].first, std::string(support::text::trim(pairs[j].second)));
        const int code = type == "DIMSTYLE" ? 105 : 5;
        if (std::find(groups.begin(), groups.end(), Pair{code, handle}) != groups.end()) return groups;
    }
    return {};
}

std::vector<std::string> values(const Pairs& groups, int code) {
    std::vector<std::string> out;
    for (const auto& [c, v] : groups)
        if (c == code) out.push_back(v);
    return out;
}

std::vector<double> numbers(const Pairs& groups, int code) {
    std::vector<double> out;
    for (const std::string& v : values(groups, code)) out.push_back(std::stod(v));
    return out;
}

// The groups after the embedded object's marker.
Pairs embedded(const Pairs& groups) {
    const auto at = std::find(groups.begin(), groups.end(), Pair{101, "Embedded Object"});
    return at == groups.end() ? Pairs{} : Pairs(at + 1, groups.end());
}

class DxfDwgValues : public ::testing::TestWithParam<DxfVersion> {
protected:
    void SetUp() override {
        const DxfVersion v = GetParam();
        made = drawing(v);
        CadDocument read = read_dxf(write_dxf(made.f.doc, v));
        roads.push_back({"DXF", dxf::writer::testing::read_pairs(write_dxf(read, v))});
        read.version = v;
        auto dwg = dwg_writer::write_to_vec(read);
        ASSERT_TRUE(dwg) << dwg.error().to_string();
        roads.push_back({"DWG", dxf::writer::testing::read_pairs(write_dxf(read_dwg(std::move(*dwg)), v))});
    }
    bool at_least(DxfVersion v) const { return GetParam() >= v; }

    struct Road {
        const char* name;
        Pairs pairs;
    };
    Made made;
    std::vector<Road> roads;
};

TEST_P(DxfDwgValues, LayerKeepsItsMaterialAndLineTypeItsReferencedFlag) {
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const Pairs layer = record(road.pairs, "LAYER", made.f.walls);
        ASSERT_FALSE(layer.empty());
        // Layers hold materials from AC1021 on.
        EXPECT_EQ(values(layer, 347), at_least(DxfVersion::AC1021)
                                          ? std::vector<std::string>{fmt::format("{:X}", made.layer_material.value)}
                                          : std::vector<std::string>{});
        // A DWG read keeps only a line type's external-reference state.
        const Handle dashed = made.f.doc.line_types.get("Dashed")->handle;
        const bool kept = std::string_view(road.name) == "DXF";
        EXPECT_EQ(values(record(road.pairs, "LTYPE", dashed), 70), std::vector<std::string>{kept ? "64" : "0"});
    }
}

TEST_P(DxfDwgValues, StandardMaterialKeepsItsMapTransforms) {
    const Material& m = *made.f.doc.get_object(made.material)->get_if<Material>();
    auto as_vector = [](const std::array<double, 16>& t) { return std::vector<double>(t.begin(), t.end()); };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const Pairs material = record(road.pairs, "MATERIAL", made.material);
        ASSERT_FALSE(material.empty());
        EXPECT_EQ(numbers(material, 43), as_vector(m.diffuse_map.transform));
        EXPECT_EQ(numbers(material, 47), as_vector(m.specular_map.transform));
        EXPECT_EQ(numbers(material, 49), as_vector(m.reflection_map.transform));
        EXPECT_EQ(numbers(material, 142), as_vector(m.opacity_map.transform));
        EXPECT_EQ(numbers(material, 144), as_vector(m.bump_map.transform));
        EXPECT_EQ(numbers(material, 147), as_vector(m.refraction_map.transform));
        EXPECT_EQ(values(material, 72), std::vector<std::string>{"0"});
        // The material of the layer, with identity maps, holds its own
        // groups in full.
        EXPECT_EQ(numbers(record(road.pairs, "MATERIAL", made.layer_material), 43), as_vector(kIdentityMatrix4));
    }
}

TEST_P(DxfDwgValues, TableStyleKeepsItsRowsInPlaceAndItsBordersVisible) {
    // The second row of the groups is the title row.
    const CadDocument read = read_dxf(write_dxf(made.f.doc, GetParam()));
    const ObjectType* o = read.get_object(made.table_style);
    ASSERT_TRUE(o && o->get_if<TableStyle>());
    EXPECT_DOUBLE_EQ(o->get_if<TableStyle>()->title_row.text_height, 0.25);
    EXPECT_DOUBLE_EQ(o->get_if<TableStyle>()->header_row.text_height, 0.125);
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const Pairs style = record(road.pairs, "TABLESTYLE", made.table_style);
        ASSERT_FALSE(style.empty());
        EXPECT_EQ(numbers(style, 140), (std::vector<double>{0.18, 0.25, 0.125}));
        EXPECT_EQ(numbers(style, 170), (std::vector<double>{2, 5, 5}));
        // A DWG record of AC1024 or later holds no fill colour for a row
        // without a fill: the row keeps the colour a row starts with.
        const bool colour_kept = std::string_view(road.name) == "DXF" || !at_least(DxfVersion::AC1024);
        EXPECT_EQ(values(style, 63), (std::vector<std::string>(3, colour_kept ? "257" : "7")));
        for (int k = 0; k < 6; ++k) EXPECT_EQ(values(style, 284 + k), (std::vector<std::string>(3, "1"))) << k;
    }
}

TEST_P(DxfDwgValues, ImageDefinitionKeepsItsResolutionUnits) {
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(values(record(road.pairs, "IMAGEDEF", made.image), 281), std::vector<std::string>{"5"});
    }
}

TEST_P(DxfDwgValues, ViewportKeepsItsLighting) {
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const Pairs viewport = record(road.pairs, "VIEWPORT", made.viewport);
        ASSERT_FALSE(viewport.empty());
        // Viewports are lit from AC1021 on.
        const bool lit = at_least(DxfVersion::AC1021);
        using Values = std::vector<std::string>;
        EXPECT_EQ(values(viewport, 292), lit ? Values{"0"} : Values{});
        EXPECT_EQ(values(viewport, 282), lit ? Values{"0"} : Values{});
        EXPECT_EQ(values(viewport, 63), lit ? Values{"30"} : Values{});
        EXPECT_EQ(numbers(viewport, 141), lit ? std::vector<double>{0.25} : std::vector<double>{});
        EXPECT_EQ(numbers(viewport, 142), lit ? std::vector<double>{0.5} : std::vector<double>{});
    }
}

// A viewport names the sun it owns (361) where its record has a place for
// it, from AC1021 on; the sun names its viewport as owner on every road.
TEST_P(DxfDwgValues, ViewportNamesTheSunItOwns) {
    const std::string viewport = fmt::format("{:X}", made.viewport.value);
    const std::string sun = fmt::format("{:X}", made.viewport_sun.value);
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(values(record(road.pairs, "VIEWPORT", made.viewport), 361),
                  at_least(DxfVersion::AC1021) ? std::vector<std::string>{sun} : std::vector<std::string>{});
        EXPECT_EQ(values(record(road.pairs, "SUN", made.viewport_sun), 330), std::vector<std::string>{viewport});
    }
}

TEST_P(DxfDwgValues, ModelLayoutKeepsItsActiveViewportConfiguration) {
    ASSERT_FALSE(made.active.is_null());
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(values(record(road.pairs, "LAYOUT", made.model_layout), 331),
                  std::vector<std::string>{fmt::format("{:X}", made.active.value)});
    }
}

TEST_P(DxfDwgValues, SunKeepsItsTimeInMilliseconds) {
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(values(record(road.pairs, "SUN", made.sun), 92), std::vector<std::string>{"54000000"});
    }
}

TEST_P(DxfDwgValues, MultileaderStyleKeepsItsAttachments) {
    using Values = std::vector<std::string>;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const Pairs style = record(road.pairs, "MLEADERSTYLE", made.leader_style);
        ASSERT_FALSE(style.empty());
        // The record holds them from AC1024 on, the extension flag from
        // AC1027.
        const bool attached = at_least(DxfVersion::AC1024);
        EXPECT_EQ(values(style, 179), attached ? Values{"2"} : Values{});
        EXPECT_EQ(values(style, 271), attached ? Values{"1"} : Values{});
        EXPECT_EQ(values(style, 272), attached ? Values{"9"} : Values{});
        EXPECT_EQ(values(style, 273), attached ? Values{"9"} : Values{});
        EXPECT_EQ(values(style, 298), at_least(DxfVersion::AC1027) ? Values{"1"} : Values{});
        // The second text has no place in the DWG record.
        EXPECT_EQ(values(style, 304), std::string_view(road.name) == "DXF" ? Values{"Second"} : Values{});
    }
}

TEST_P(DxfDwgValues, LeaderKeepsItsAnnotationOffset) {
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const Pairs leader = record(road.pairs, "LEADER", made.leader);
        EXPECT_EQ(numbers(leader, 213), std::vector<double>{0.5});
        EXPECT_EQ(numbers(leader, 223), std::vector<double>{-3.0});
    }
}

TEST_P(DxfDwgValues, BlockWithAttributeDefinitionsKeepsItsFlag) {
    const Handle begin = made.f.doc.block_records.get("A")->block_entity_handle;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(values(record(road.pairs, "BLOCK", begin), 70), std::vector<std::string>{"2"});
    }
}

// A block's external-reference flags (16 dependent, 32 resolved, 4 an
// external reference) and the one layer of its block begin.
TEST_P(DxfDwgValues, BlockBeginKeepsItsFlagsAndItsOneLayer) {
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(values(record(road.pairs, "BLOCK", made.dependent_block), 70), std::vector<std::string>{"48"});
        EXPECT_EQ(values(record(road.pairs, "BLOCK", made.xref_block), 70), std::vector<std::string>{"4"});
        EXPECT_EQ(values(record(road.pairs, "BLOCK", made.framed_block), 8), std::vector<std::string>{"Frame"});
        EXPECT_EQ(values(record(road.pairs, "BLOCK", made.dependent_block), 8), std::vector<std::string>{"0"});
    }
}

// Bits 16, 32 and 64 of the records of every table through DXF, text and
// binary. A DWG record holds 16 and 32, from AC1021 as one state
// (either gives both), and not 64: its first flag bit is set on every
// record and not read back.
TEST_P(DxfDwgValues, TableRecordsKeepTheirFlagBits) {
    const CadDocument binary = read_dxf(write_dxf(made.f.doc, GetParam(), true));
    std::vector<Road> all = roads;
    all.push_back({"binary DXF", dxf::writer::testing::read_pairs(write_dxf(binary, GetParam()))});
    for (const Road& road : all) {
        SCOPED_TRACE(road.name);
        const bool dwg = std::string_view(road.name) == "DWG";
        for (const Made::Flagged& r : made.flagged) {
            SCOPED_TRACE(fmt::format("{} {}", r.type, r.bits));
            int bits = r.bits;
            if (dwg) bits = (bits & ~64) | (at_least(DxfVersion::AC1021) && (bits & 48) ? 48 : 0);
            EXPECT_EQ(values(record(road.pairs, r.type, r.handle), 70), std::vector<std::string>{std::to_string(bits)});
        }
    }
}

TEST_P(DxfDwgValues, MultilineAttributesKeepTheirEmbeddedText) {
    // Attributes hold a multi-line text from AC1032 on.
    const bool multiline = at_least(DxfVersion::AC1032);
    const EntityType* insert = made.f.doc.get_entity(made.insert);
    const Handle attribute = insert->get_if<Insert>()->attributes.front().common.handle;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        for (const auto& [type, h] : {std::pair{"ATTDEF", made.definition}, std::pair{"ATTRIB", attribute}}) {
            SCOPED_TRACE(type);
            const Pairs text = embedded(record(road.pairs, type, h));
            if (!multiline) {
                EXPECT_TRUE(text.empty());
                continue;
            }
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(values(text, 71), std::vector<std::string>{"5"});
            EXPECT_EQ(values(text, 72), std::vector<std::string>{"5"});
            EXPECT_EQ(numbers(text, 46), std::vector<double>{1.5});
            EXPECT_EQ(values(text, 73), std::vector<std::string>{"2"});
            EXPECT_EQ(numbers(text, 44), std::vector<double>{1.25});
            EXPECT_EQ(values(text, 1), std::vector<std::string>{"FIRST\\PSECOND"});
            // The text's own style, normal, direction and rotation, not
            // the attribute's.
            EXPECT_EQ(values(text, 7), std::vector<std::string>{"Notes"});
            EXPECT_EQ(numbers(text, 230), std::vector<double>{-1});
            EXPECT_EQ(numbers(text, 11), std::vector<double>{0.6});
            EXPECT_EQ(numbers(text, 21), std::vector<double>{0.8});
            ASSERT_EQ(numbers(text, 50).size(), 1u);
            EXPECT_NEAR(numbers(text, 50)[0], 53.13010235415598, 1e-9);
        }
    }
}

TEST_P(DxfDwgValues, HeaderKeepsItsChamferLengthAndAngle) {
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        for (const auto& [name, value] : {std::pair{"$CHAMFERC", 1.5}, std::pair{"$CHAMFERD", 0.75}}) {
            SCOPED_TRACE(name);
            const auto at = std::find(road.pairs.begin(), road.pairs.end(), Pair{9, name});
            ASSERT_TRUE(at != road.pairs.end() && at + 1 != road.pairs.end());
            EXPECT_EQ((at + 1)->first, 40);
            EXPECT_EQ(std::stod((at + 1)->second), value);
        }
    }
}

TEST_P(DxfDwgValues, LayerKeepsItsPlotStyle) {
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(values(record(road.pairs, "LAYER", made.f.walls), 390),
                  std::vector<std::string>{fmt::format("{:X}", made.plot_style.value)});
    }
}

// The current material from AC1021 on, the last saver with every summary.
TEST_P(DxfDwgValues, HeaderKeepsItsCurrentMaterialAndLastSaver) {
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        EXPECT_EQ(dxf::writer::testing::header_variable(road.pairs, "$CMATERIAL"),
                  (at_least(DxfVersion::AC1021) ? Pairs{{347, fmt::format("{:X}", made.material.value)}} : Pairs{}));
        EXPECT_EQ(dxf::writer::testing::header_variable(road.pairs, "$LASTSAVEDBY"), (Pairs{{1, "drafter"}}));
    }
}

// Model space keeps its scaling as every block record does.
TEST_P(DxfDwgValues, ModelSpaceKeepsItsScaling) {
    if (!at_least(DxfVersion::AC1021)) GTEST_SKIP() << "no scaling before AC1021";
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const Pairs model = record(road.pairs, "BLOCK_RECORD", made.f.doc.header.model_space_block_record);
        ASSERT_FALSE(model.empty());
        EXPECT_EQ(values(model, 281), std::vector<std::string>{"1"});
        EXPECT_EQ(values(record(road.pairs, "BLOCK_RECORD", made.f.block), 281), std::vector<std::string>{"0"});
    }
}

// The jog angle is written within 5 and 90 degrees, in the dimension style
// and in the header alike: the bounds themselves come back equal through
// DWG, a value beyond them as the bound.
TEST(DxfDwgJogAngle, BoundsOfFiveAndNinetyDegreesComeBackEqual) {
    constexpr double kDegree = 0.017453292519943295;
    const struct {
        double written, read;
    } cases[] = {{5 * kDegree, 5 * kDegree},
                 {90 * kDegree, 90 * kDegree},
                 {30 * kDegree, 30 * kDegree},
                 {2 * kDegree, 5 * kDegree},
                 {120 * kDegree, 90 * kDegree}};
    for (DxfVersion v : {DxfVersion::AC1021, DxfVersion::AC1032})
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("{} {}", dxf_version_name(v), c.written / kDegree));
            CadDocument doc;
            doc.version = v;
            DimStyle jog = DimStyle::make("Jog");
            jog.handle = doc.allocate_handle().value();
            jog.dimjogang = c.written;
            doc.dim_styles.add(jog).value();
            doc.header.dimjogang = c.written;
            const CadDocument back = testing::read_drawing(dwg_writer::write_to_vec(doc).value());
            ASSERT_NE(back.dim_styles.get("Jog"), nullptr);
            EXPECT_EQ(back.dim_styles.get("Jog")->dimjogang, c.read);
            EXPECT_EQ(back.header.dimjogang, c.read);
        }
}

INSTANTIATE_TEST_SUITE_P(Versions, DxfDwgValues,
                         ::testing::Values(DxfVersion::AC1018, DxfVersion::AC1024, DxfVersion::AC1032),
                         testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
