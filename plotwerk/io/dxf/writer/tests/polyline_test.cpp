// Polyline, mesh and viewport bodies: record forms, sub-record handles and
// the paper-space marks.

#include <gtest/gtest.h>

#include <algorithm>

#include "dxf_checker.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "sample_drawings.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::add;
using testing::check_dxf;
using testing::header_variable;
using testing::Pair;
using testing::read_pairs;
using Pairs = std::vector<Pair>;

// Shared path for the tests here: the document is written at version v, the bytes are split into
// pairs, and check_dxf must report no complaint, so each test also checks the structure of its
// whole output. A failed write records a test failure and yields an empty list.
Pairs write(const CadDocument& doc, DxfVersion v) {
    auto bytes = DxfWriter{doc, static_cast<std::uint8_t>(v), false}.write_to_vec();
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().to_string());
    if (!bytes) return {};
    Pairs pairs = read_pairs(*bytes);
    EXPECT_EQ(check_dxf(pairs), std::vector<std::string>{});
    return pairs;
}

// (record type, groups) of every record in ENTITIES.
std::vector<std::pair<std::string, Pairs>> entity_records(const Pairs& pairs) {
    // A small state machine over the flat pair list. A group 0 inside the section opens a new
    // record, and later pairs are appended to the record opened last.
    std::vector<std::pair<std::string, Pairs>> out;
    bool inside = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // SECTION and ENDSEC are group 0 pairs as well, so they are tested before the record
        // branch, otherwise they would be listed as entities. The section name follows as the next
        // pair, hence the look ahead with its bounds check. That name pair is then visited while
        // out is still empty and is dropped by the last condition.
        if (pairs[i] == Pair{0, "SECTION"}) inside = i + 1 < pairs.size() && pairs[i + 1].second == "ENTITIES";
        else if (pairs[i] == Pair{0, "ENDSEC"}) inside = false;
        else if (inside && pairs[i].first == 0) out.emplace_back(pairs[i].second, Pairs{});
        else if (inside && !out.empty()) out.back().second.push_back(pairs[i]);
    }
    return out;
}

std::vector<std::string> types(const std::vector<std::pair<std::string, Pairs>>& records) {
    std::vector<std::string> out;
    for (const auto& [t, g] : records) out.push_back(t);
    return out;
}

bool has(const Pairs& r, Pair p) { return std::find(r.begin(), r.end(), p) != r.end(); }

// Gives the first match only, so for a code repeated per vertex this is the first vertex's value.
// Integer values keep their padding, which is why expectations read "     3" and not "3". The
// "<absent>" text lets a test assert that a group was not written.
std::string value(const Pairs& r, int code) {
    for (const Pair& p : r)
        if (p.first == code) return p.second;
    return "<absent>";
}

// Three vertices at (0,0), (1,2) and (2,4). Only the polyline has a start width; the vertices are
// left without one of their own.
Polyline2D triangle(std::uint16_t flags) {
    Polyline2D p;
    p.flags = flags;
    p.start_width = 0.5;
    for (double x : {0.0, 1.0, 2.0}) p.vertices.push_back({{x, x * 2, 0}});
    return p;
}

// The light-weight form needs both a version from AC1015 on and plain content. The last two cases
// use AC1032 and still expect the heavy form, once because of the polyline's flags and once
// because of a single flagged vertex.
TEST(PolylineBodies, TwoDimensionalFormsAndHandles) {
    struct Case {
        const char* name;
        std::uint16_t flags;
        std::uint8_t vertex_flag;
        DxfVersion version;
        std::vector<std::string> records;
    } cases[] = {
        {"light-weight at AC1015", 1, 0, DxfVersion::AC1015, {"LWPOLYLINE"}},
        {"heavy before AC1015", 1, 0, DxfVersion::AC1014, {"POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND"}},
        {"spline fit", 4, 0, DxfVersion::AC1032, {"POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND"}},
        {"vertex flag", 0, 1, DxfVersion::AC1032, {"POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CadDocument doc;
        Polyline2D p = triangle(c.flags);
        // Only the middle vertex is marked, so the last case shows that one flagged vertex
        // switches the whole polyline to the heavy form.
        p.vertices[1].flags = c.vertex_flag;
        add(doc, p);
        // Taken before writing, because the vertices and SEQEND have no handles yet and the writer
        // numbers them from this value.
        const Handle first = compute_max_handle(doc);
        auto records = entity_records(write(doc, c.version));
        ASSERT_EQ(types(records), c.records);
        if (records.size() == 1) {
            EXPECT_EQ(value(records[0].second, 90), "     3");
            EXPECT_EQ(value(records[0].second, 70), "     1");
            EXPECT_EQ(value(records[0].second, 40), "0.5");  // the default width for a vertex without one
            continue;
        }
        for (std::size_t i = 1; i < records.size(); ++i) {
            // Sub-records take consecutive handles in output order: the first VERTEX (i = 1) gets
            // first itself, and SEQEND (i = 4) gets first + 3. They are compared as upper-case hex
            // without padding.
            EXPECT_EQ(value(records[i].second, 5), fmt::format("{:X}", first.value + i - 1));
            if (records[i].first == "VERTEX") {
                // Group 50 is expected on each vertex even though the test never sets a tangent.
                EXPECT_EQ(value(records[i].second, 50), "0.0");
            }
        }
    }
}

TEST(PolylineBodies, StoredHandlesMeshesAndPaperSpace) {
    CadDocument doc;
    Polyline3D p3 = Polyline3D::from_points({{0, 0, 0}, {1, 0, 1}, {1, 1, 2}});
    // The middle vertex keeps no stored handle, so the polyline mixes stored handles with one the
    // writer has to supply.
    p3.vertices[0].record.handle = Handle(0x4F00);
    p3.vertices[2].record.handle = Handle(0x5000);  // above everything else: the seed must still pass it
    add(doc, p3, "*Paper_Space");
    PolyfaceMesh mesh;
    for (double x : {0.0, 1.0, 2.0, 3.0}) mesh.add_vertex(PolyfaceVertex::make({x, 0, 0}));
    // Polyface faces count their vertices from 1, while the Mesh faces below count from 0.
    mesh.add_face(PolyfaceFace::triangle(1, 2, 3));
    mesh.add_face(PolyfaceFace::quad(1, 2, 3, 4));
    add(doc, mesh);
    Mesh sub;
    sub.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    sub.faces = {{{0, 1, 2}}, {{0, 1, 2, 3}}};
    add(doc, sub);
    LwPolyline lw = LwPolyline::from_points({{0, 0}, {1, 1}});
    lw.vertices[0].id = 7;
    add(doc, lw);
    // One version on each side of the point where vertex ids start to be written.
    for (DxfVersion v : {DxfVersion::AC1021, DxfVersion::AC1024}) {
        SCOPED_TRACE(dxf_version_name(v));
        Pairs pairs = write(doc, v);
        auto records = entity_records(pairs);
        // The paper-space polyline was added first but comes out last, after the model-space
        // entities. The indices below rely on this order: 0 to 7 polyface mesh, 8 MESH, 9
        // LWPOLYLINE, 10 to 14 the 3D polyline.
        EXPECT_EQ(types(records),
                  (std::vector<std::string>{"POLYLINE", "VERTEX", "VERTEX", "VERTEX", "VERTEX", "VERTEX", "VERTEX",
                                            "SEQEND", "MESH", "LWPOLYLINE", "POLYLINE", "VERTEX", "VERTEX", "VERTEX",
                                            "SEQEND"}));
        // The polyface mesh: vertices first with 70 192, then faces with 70 128; no 74 for index 0.
        for (std::size_t i = 1; i <= 4; ++i) EXPECT_EQ(value(records[i].second, 70), "   192");
        EXPECT_EQ(value(records[5].second, 70), "   128");
        EXPECT_EQ(value(records[5].second, 74), "<absent>");
        EXPECT_EQ(value(records[6].second, 74), "     4");
        // Group 93 is the length of the face list, where each face is preceded by its vertex
        // count: (1 + 3) + (1 + 4) = 9.
        EXPECT_TRUE(has(records[8].second, {93, "     9"}));
        // Comparing two truth values covers both versions in one line: the id 7 must appear at
        // AC1024 and must not at AC1021.
        EXPECT_EQ(value(records[9].second, 91) == "     7", v >= DxfVersion::AC1024);
        // The paper-space 3D polyline: stored vertex handles kept, 67 on
        // the polyline and its SEQEND only.
        EXPECT_EQ(value(records[11].second, 5), "4F00");
        EXPECT_EQ(value(records[13].second, 5), "5000");
        for (std::size_t i = 10; i < records.size(); ++i)
            EXPECT_EQ(has(records[i].second, {67, "     1"}), records[i].first != "VERTEX") << i;
    }
}

TEST(ViewportBody, NumbersAndStatus) {
    CadDocument doc;
    struct Case {
        std::int16_t stored_number;
        bool on;
        bool off_screen;
        const char* status;  // 68
        const char* number;  // 69
    } cases[] = {
        {0, true, false, "     1", "     1"},
        {2, true, false, "     2", "     2"},
        {0, false, false, "     0", "     3"},
        {0, true, true, "    -1", "     4"},
    };
    // All four viewports share one document, since numbers are given out across the layout: the
    // stored 2 is kept and the viewports with 0 end up as 1, 3 and 4. The last case is both on and
    // off screen, and off screen wins with status -1.
    for (const Case& c : cases) {
        Viewport v;
        v.viewport_id = c.stored_number;
        v.status_flags.is_on = c.on;
        v.is_off_screen = c.off_screen;
        // Half pi in radians, expected in group 51 as 90.0 degrees.
        v.twist_angle = 1.5707963267948966;
        // The second entry is a null handle and must be left out, so exactly one 331 is counted
        // below.
        v.frozen_layers = {doc.layers.get("0")->handle, Handle{}};
        add(doc, v, "*Paper_Space");
    }
    for (DxfVersion version : {DxfVersion::AC1015, DxfVersion::AC1032}) {
        auto records = entity_records(write(doc, version));
        ASSERT_EQ(records.size(), std::size(cases));
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Pairs& r = records[i].second;
            EXPECT_EQ(value(r, 68), cases[i].status) << i;
            EXPECT_EQ(value(r, 69), cases[i].number) << i;
            EXPECT_EQ(value(r, 51), "90.0");
            EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const Pair& p) { return p.first == 331; }), 1);
            // Group 170 is expected from AC1018 on and must be missing at AC1015.
            EXPECT_EQ(value(r, 170) == "<absent>", version < DxfVersion::AC1018);
        }
    }
}

// With a last active viewport, the layout's viewports that are on are
// stacked from it (68 1), the others following by number; the off and
// off-screen ones keep 0 and -1.
TEST(ViewportBody, StackedFromTheLayoutsLastActiveViewport) {
    CadDocument doc;
    std::vector<Handle> handles;
    // The first element spells out std::pair so that the list has a type; the bare braces after it
    // are converted to the same one.
    for (const auto& [on, off_screen] :
         {std::pair{true, false}, {true, false}, {false, false}, {true, true}, {true, false}}) {
        Viewport v;
        v.status_flags.is_on = on;
        v.is_off_screen = off_screen;
        handles.push_back(add(doc, v, "*Paper_Space"));
    }
    Layout* layout = doc.get_object_mut(doc.block_records.get("*Paper_Space")->layout_handle)->get_if_mut<Layout>();
    // Set after the viewports are added, because their handles exist only then. The fifth viewport
    // is chosen so that the stacking order differs from the order of creation.
    layout->last_active_viewport = handles[4];
    std::vector<std::string> statuses;
    for (const auto& [type, r] : entity_records(write(doc, DxfVersion::AC1015))) statuses.push_back(value(r, 68));
    // The fifth viewport gets 1, then the remaining ones that are on, the first and second, get 2
    // and 3.
    EXPECT_EQ(statuses, (std::vector<std::string>{"     2", "     3", "     0", "    -1", "     1"}));
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
