// The records a heavy polyline is written with (its vertices, a polyface
// mesh's face, its SEQEND) keep their handles and their own fields (layer,
// line type and its scale, colour, true colour, line weight, extended data)
// from DXF, text or binary, through DWG and back, twice: the second trip
// writes the file the first wrote (its seed apart). A handle that names a vertex names
// it still, and no record given a handle by the read takes one of theirs.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/entities/vertex_records.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"

namespace plotwerk::io::dwg {
namespace {

using dxf::reader::fixtures::Pairs;
using dxf::reader::fixtures::concat;
namespace checker = dxf::writer::testing;

// One record written with the polyline, as the model holds it.
struct Record {
    Handle handle;
    std::string layer, linetype;
    Color color;
    std::int16_t line_weight = 0;
    double linetype_scale = 1;
    std::string data;  // the text of its "ACAD" data
    friend bool operator==(const Record&, const Record&) = default;
    friend void PrintTo(const Record& r, std::ostream* os) {
        *os << fmt::format("{:X} {} '{}' colour {} {:06X} weight {} scale {} '{}'", r.handle.value, r.layer,
                           r.linetype, static_cast<int>(r.color.kind()), r.color.rgb_value() | r.color.palette_index(),
                           r.line_weight, r.linetype_scale, r.data);
    }
};

std::string data_text(const ExtendedData& data) {
    const ExtendedDataRecord* acad = data.get_record("ACAD");
    return acad && !acad->values.empty() ? std::string(acad->values[0].as_text().value_or("")) : std::string{};
}

Record record_of(const EntityCommon& c) {
    const VertexFields f = vertex_fields_of(c);
    return {c.handle,      c.layer.str(), f.linetype.str(), f.color, f.line_weight.to_dxf(), f.linetype_scale,
            data_text(c.extended_data())};
}

// A vertex of the kinds that keep their fields apart, as it is written.
Record vertex_of(const EntityCommon& polyline, const VertexRecord& v) {
    return record_of(vertex_record_common(polyline, v.handle, &v));
}

// The records of the drawing's one heavy polyline, and its SEQEND's handle.
struct Written {
    std::vector<Record> records;
    std::optional<Handle> seqend;
};
Written written_with(const EntityType& e) {
    Written out;
    if (const Polyline2D* p = e.get_if<Polyline2D>()) {
        for (const Vertex2D& v : p->vertices) out.records.push_back(vertex_of(p->common, v.record));
        out.seqend = p->seqend.handle;
    } else if (const Polyline3D* p3 = e.get_if<Polyline3D>()) {
        for (const Vertex3DPolyline& v : p3->vertices) out.records.push_back(vertex_of(p3->common, v.record));
        out.seqend = p3->seqend.handle;
    } else if (const PolygonMesh* m = e.get_if<PolygonMesh>()) {
        for (const PolygonMeshVertex& v : m->vertices) out.records.push_back(vertex_of(m->common, v.record));
        out.seqend = m->seqend.handle;
    } else if (const PolyfaceMesh* f = e.get_if<PolyfaceMesh>()) {
        for (const PolyfaceVertex& v : f->vertices) out.records.push_back(record_of(v.common));
        for (const PolyfaceFace& face : f->faces) out.records.push_back(record_of(face.common));
        out.seqend = f->seqend.handle;
    }
    return out;
}

struct Kind {
    const char* name;
    Pairs head;                  // the POLYLINE's own groups after its common ones
    std::string vertex_flags;
    bool face;                   // a polyface mesh: a face record follows
};

Pairs vertex(std::string handle, Pairs own, const Kind& kind, std::string x) {
    return concat({{{0, "VERTEX"}, {5, std::move(handle)}, {330, "100"}}, own,
                   {{10, std::move(x)}, {20, "0"}, {30, "0"}, {70, kind.vertex_flags}}});
}

// A file without handles given to some records, whose seed lies at the
// first vertex's handle: the polyline at 100 on L1 in red, its three
// vertices (one with fields of its own and data, one on another layer in a
// true colour, one as its polyline gives it), a polyface mesh's face, the
// SEQEND; a line that names the second vertex; a line without a handle.
Pairs drawing(const Kind& kind, std::string_view version) {
    const Pairs header = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, std::string(version)},
                          {9, "$HANDSEED"}, {5, "1F1"}, {0, "ENDSEC"}};
    const Pairs tables = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {70, "1"},
                          {0, "LTYPE"}, {5, "40"}, {2, "DASHED"}, {70, "0"}, {3, "__ __"}, {72, "65"}, {73, "2"},
                          {40, "0.75"}, {49, "0.5"}, {74, "0"}, {49, "-0.25"}, {74, "0"}, {0, "ENDTAB"},
                          {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "2"}, {0, "LAYER"}, {5, "41"}, {2, "L1"},
                          {70, "0"}, {62, "7"}, {6, "Continuous"}, {0, "LAYER"}, {5, "42"}, {2, "L2"}, {70, "0"},
                          {62, "7"}, {6, "Continuous"}, {0, "ENDTAB"}, {0, "ENDSEC"}};
    Pairs records = concat({{{0, "POLYLINE"}, {5, "100"}, {8, "L1"}, {62, "1"}, {66, "1"}, {10, "0"}, {20, "0"},
                             {30, "0"}},
                            kind.head});
    records = concat({records,
                      vertex("1F2", {{8, "L1"}, {6, "DASHED"}, {62, "3"}, {370, "50"}, {48, "2.5"}}, kind, "0"),
                      {{1001, "ACAD"}, {1000, "first"}},
                      vertex("1F3", {{8, "L2"}, {62, "5"}, {420, "1122867"}}, kind, "1"),
                      vertex("1F4", {{8, "L1"}, {62, "1"}}, kind, "2")});
    if (kind.face)
        records = concat({records, {{0, "VERTEX"}, {5, "1F5"}, {330, "100"}, {8, "L2"}, {62, "4"}, {370, "30"},
                                    {10, "0"}, {20, "0"}, {30, "0"}, {70, "128"}, {71, "1"}, {72, "2"}, {73, "3"}}});
    records = concat({records,
                      {{0, "SEQEND"}, {5, "1F6"}, {330, "100"}, {8, "L1"}},
                      {{0, "LINE"}, {5, "110"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"},
                       {31, "0"}, {1001, "ACAD"}, {1000, "names"}, {1005, "1F3"}},
                      {{0, "LINE"}, {8, "0"}, {10, "5"}, {20, "0"}, {30, "0"}, {11, "6"}, {21, "1"}, {31, "0"}}});
    return concat({header, tables, {{0, "SECTION"}, {2, "ENTITIES"}}, records, {{0, "ENDSEC"}, {0, "EOF"}}});
}

std::vector<Record> expected(const Kind& kind, bool true_colour) {
    const Color colour = Color::rgb(0x11, 0x22, 0x33);
    std::vector<Record> out = {
        {Handle(0x1F2), "L1", "DASHED", Color::index(3), 50, 2.5, "first"},
        {Handle(0x1F3), "L2", "", true_colour ? colour : Color::index(static_cast<std::uint8_t>(colour.approximate_index())),
         -1, 1, ""},
        {Handle(0x1F4), "L1", "", Color::index(1), -1, 1, ""},
    };
    // A polyface mesh's vertex keeps its own common data whole: one read
    // without a colour is by layer.
    if (kind.face) out.push_back({Handle(0x1F5), "L2", "", Color::index(4), 30, 1, ""});
    return out;
}

// What each step holds: the records and the SEQEND as read, the line that
// names the second vertex still naming it, and the line read without a
// handle (its handle is returned) holding none of theirs.
Handle check(const CadDocument& d, const Kind& kind, std::string_view step, bool true_colour) {
    SCOPED_TRACE(step);
    for (const Notification& n : d.notifications.notifications())
        EXPECT_NE(n.subject, NoteSubject::new_handle) << n.message;
    const EntityType* polyline = d.get_entity(Handle(0x100));
    if (!polyline) {
        ADD_FAILURE() << "no polyline";
        return {};
    }
    const Written w = written_with(*polyline);
    EXPECT_EQ(w.records, expected(kind, true_colour));
    EXPECT_EQ(w.seqend, std::optional<Handle>(Handle(0x1F6)));
    const EntityType* naming = d.get_entity(Handle(0x110));
    const ExtendedDataRecord* acad = naming ? naming->common().extended_data().get_record("ACAD") : nullptr;
    EXPECT_TRUE(acad && acad->values.size() == 2 && acad->values[1].as_handle() == Handle(0x1F3));
    Handle fresh{};
    for (const SharedEntity& e : d.entities)
        if (const Line* l = e->get_if<Line>(); l && l->start.x == 5) fresh = l->common.handle;
    EXPECT_GT(fresh.value, 0x1F6u) << "the line read without a handle";
    return fresh;
}

CadDocument read_dxf(const std::vector<std::uint8_t>& file) {
    auto read = dxf::reader::fixtures::read_drawing(std::string(file.begin(), file.end()), false);
    EXPECT_TRUE(read) << read.error().to_string();
    return read ? std::move(read->document) : CadDocument{};
}

std::vector<checker::Pair> write_dxf(const CadDocument& d, bool binary, std::vector<std::uint8_t>& file) {
    auto bytes = dxf::writer::DxfWriter{d, dxf::writer::DxfWriter::kDrawingVersion, binary}.write_to_vec();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    file = bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
    return checker::read_pairs(file);
}

// A file's pairs but the value of $HANDSEED: every DXF -> DWG trip raises
// the seed of any drawing by one, whatever it holds.
std::vector<checker::Pair> without_seed(std::vector<checker::Pair> pairs) {
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i)
        if (pairs[i] == checker::Pair{9, "$HANDSEED"}) pairs[i + 1].second.clear();
    return pairs;
}

TEST(VertexRecords, KeepTheirHandlesAndFieldsOnEveryRoad) {
    const Kind kinds[] = {
        {"2D polyline", {{70, "0"}}, "0", false},
        {"3D polyline", {{70, "8"}}, "32", false},
        {"polygon mesh", {{70, "16"}, {71, "3"}, {72, "1"}}, "64", false},
        {"polyface mesh", {{70, "64"}, {71, "3"}, {72, "1"}}, "192", true},
    };
    // Binary DXF below AC1021 is written as AC1024: the first trip would
    // change the version.
    const std::pair<bool, std::string_view> forms[] = {
        {false, "AC1015"}, {false, "AC1032"}, {true, "AC1024"}, {true, "AC1032"}};
    for (const Kind& kind : kinds)
        for (const auto& [binary, version] : forms) {
            SCOPED_TRACE(fmt::format("{} {} {}", kind.name, version, binary ? "binary" : "text"));
            const Pairs pairs = drawing(kind, version);
            const std::string input =
                binary ? dxf::reader::fixtures::binary_dxf(pairs) : dxf::reader::fixtures::text_dxf(pairs);
            const CadDocument read = read_dxf(std::vector<std::uint8_t>(input.begin(), input.end()));
            const Handle fresh = check(read, kind, "DXF", true);
            // A true colour is kept from AC1018 on; before, it goes as its
            // nearest index.
            const bool true_colour = version != "AC1015";
            const CadDocument dwg = testing::via_dwg(read);
            EXPECT_EQ(check(dwg, kind, "DXF -> DWG", true_colour), fresh);
            std::vector<std::uint8_t> file;
            const auto first = write_dxf(dwg, binary, file);
            const CadDocument again = read_dxf(file);
            EXPECT_EQ(check(again, kind, "DXF -> DWG -> DXF", true_colour), fresh);
            const CadDocument dwg_again = testing::via_dwg(again);
            EXPECT_EQ(check(dwg_again, kind, "DXF -> DWG -> DXF -> DWG", true_colour), fresh);
            const auto second = write_dxf(dwg_again, binary, file);
            EXPECT_EQ(check(read_dxf(file), kind, "DXF -> DWG -> DXF -> DWG -> DXF", true_colour), fresh);
            EXPECT_EQ(checker::check_dxf(first), std::vector<std::string>{});
            EXPECT_EQ(without_seed(first), without_seed(second)) << "the second trip writes another file";
        }
}

}  // namespace
}  // namespace plotwerk::io::dwg
