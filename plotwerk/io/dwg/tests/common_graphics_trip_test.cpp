// The graphics an entity carries in its common data (92, or 160 from
// AC1024, with the 310 chunks) go both roads, DXF -> DWG -> DXF and
// DWG -> DXF -> DWG, in text and in binary DXF, byte for byte; a kind whose
// own groups use 92 (a hatch's boundary paths, a mesh's counts) keeps them.
// (A kind the library has no reader for goes to DWG only with the record it
// was read with, so it takes the DXF road alone, in the reader's tests.)

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace plotwerk::io::dwg {
namespace {

// More bytes than two 310 chunks hold, different for each entity.
std::vector<std::uint8_t> graphics(std::uint8_t seed) {
    std::vector<std::uint8_t> out(300);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return out;
}

CadDocument via_dxf_form(const CadDocument& doc, bool binary) {
    const auto bytes = dxf::writer::DxfWriter{doc, dxf::writer::DxfWriter::kDrawingVersion, binary}.write_to_vec();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    if (!bytes) return {};
    auto reader = dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(*bytes)));
    EXPECT_TRUE(reader);
    if (!reader) return {};
    auto read = std::move(*reader).read();
    EXPECT_TRUE(read) << read.error().to_string();
    return read ? std::move(*read) : CadDocument{};
}

struct Drawing {
    testing::WriterFixture f;
    std::vector<std::pair<std::string, Handle>> kinds;
};

Drawing drawing(DxfVersion v) {
    Drawing d{testing::writer_fixture(v)};
    CadDocument& doc = d.f.doc;
    std::uint8_t seed = 1;
    auto add = [&](std::string name, EntityType e) {
        e.common_mut().rare_fields_mut().proxy_graphics = graphics(seed++);
        d.kinds.emplace_back(std::move(name), doc.add_entity(std::move(e)).value());
    };
    Line line = Line::make();
    line.end = {4, 3, 0};
    add("LINE", line);
    add("IMAGE", RasterImage::make("", {1, 1, 0}, 64, 32));
    add("WIPEOUT", Wipeout::polygonal({{0, 0}, {4, 0}, {4, 3}}, 0));
    Hatch hatch = Hatch::make();
    BoundaryPath path;
    path.flags = 3;  // an outer polyline path
    path.edges.emplace_back(PolylineEdge{{{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, true});
    hatch.boundary_paths.push_back(path);
    add("HATCH", hatch);
    // A kind that only its own application draws: other programs show its
    // graphics.
    doc.classes.add_or_update(testing::entity_class("RTEXT", "AcDbRText"));
    ExtendedEntity text;
    text.data.variant = ExtendedEntityData::Variant::RemoteText;
    text.data.pairs = {{100, "RText"}, {10, "1"}, {20, "2"}, {30, "0"}, {210, "0"}, {220, "0"}, {230, "1"},
                       {50, "0"}, {40, "2.5"}, {7, "Standard"}, {70, "0"}, {1, "$(getvar,dwgname)"}};
    add("RTEXT", text);
    if (v >= DxfVersion::AC1024) {
        Mesh mesh = Mesh::make();
        mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh.faces = {MeshFace{{0, 1, 2}}};
        add("MESH", mesh);
    }
    return d;
}

const EntityType& at(const CadDocument& doc, Handle h) {
    static const EntityType none{Point::make()};
    const EntityType* e = doc.get_entity(h);
    EXPECT_TRUE(e) << h.to_string();
    return e ? *e : none;
}

class CommonGraphicsTrip : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(CommonGraphicsTrip, EveryRoadKeepsTheBytes) {
    const Drawing d = drawing(GetParam());
    for (const bool binary : {false, true}) {
        const CadDocument dxf = via_dxf_form(d.f.doc, binary);
        const CadDocument dxf_dwg = testing::via_dwg(dxf);
        const CadDocument dxf_dwg_dxf = via_dxf_form(dxf_dwg, binary);
        const CadDocument dwg = testing::via_dwg(d.f.doc);
        const CadDocument dwg_dxf = via_dxf_form(dwg, binary);
        const CadDocument dwg_dxf_dwg = testing::via_dwg(dwg_dxf);
        for (const auto& [kind, h] : d.kinds) {
            SCOPED_TRACE(kind + (binary ? " binary" : " text"));
            const EntityType& made = at(d.f.doc, h);
            for (const CadDocument* doc : {&dxf, &dxf_dwg, &dxf_dwg_dxf, &dwg, &dwg_dxf, &dwg_dxf_dwg}) {
                const EntityType& e = at(*doc, h);
                EXPECT_EQ(e.common().rare_fields().proxy_graphics, made.common().rare_fields().proxy_graphics);
                if (const Hatch* hatch = e.get_if<Hatch>()) {
                    EXPECT_EQ(hatch->boundary_paths, made.get_if<Hatch>()->boundary_paths);
                }
                if (const Mesh* mesh = e.get_if<Mesh>()) {
                    EXPECT_EQ(mesh->vertices, made.get_if<Mesh>()->vertices);
                    EXPECT_EQ(mesh->faces, made.get_if<Mesh>()->faces);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, CommonGraphicsTrip,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1024,
                                           DxfVersion::AC1032),
                         testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
