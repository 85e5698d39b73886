// Object context data records as the authoring application writes them:
// aligned-dimension and text contexts of R2010 and R2018 drawings, whose
// records hold no file-dictionary flag. Each builds strictly into a
// context with its values, whose DXF groups are those of the DXF writer's
// layout; its values come back the same through a DWG file (written again
// without the flag) and through a DXF file; and a record cut one byte short
// is still damage. The same for multileader and hatch contexts that the
// encoder writes, with the flag and without it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/context_data.hpp"
#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/multileader_groups.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace cd = object_reader::context_data;

struct RealRecord {
    std::uint64_t handle;
    DxfVersion version;
    std::int16_t class_number;
    const char* class_name;
    const char* hex;
    std::int64_t handle_stream_bits;
    cd::Values values;  // what the record holds
};

cd::Values with_body(Handle scale, cd::Body body) {
    cd::Values v;
    v.class_version = 4;
    v.is_default = true;
    v.scale = scale;
    v.holds_dictionary_flag = false;
    v.body = std::move(body);
    return v;
}

cd::Values aligned(Handle scale, Handle block, Vector2 text, bool f294, bool f71, std::uint8_t v280, Vector3 point) {
    cd::Dimension d;
    d.block = block;
    d.text_location = text;
    d.f294 = f294, d.f71 = f71, d.v280 = v280;
    d.first_point = point;
    return with_body(scale, d);
}

cd::Values text(Handle scale, Vector2 insertion, Vector2 alignment) {
    return with_body(scale, cd::Text{0, 0.0, insertion, alignment});
}

constexpr const char* kAligned = "ACDB_ALDIMOBJECTCONTEXTDATA_CLASS";
constexpr const char* kText = "ACDB_TEXTOBJECTCONTEXTDATA_CLASS";

std::vector<RealRecord> real_records() {
    const DxfVersion r2010 = DxfVersion::AC1024, r2018 = DxfVersion::AC1032;
    return {
        {0x427, r2010, 511, kAligned,
         "43c08109e4068256141e096e6b179017d3e55342981ad030000057507825b90c5e4017d3e55342909ad024021021328a7a90221f", 75,
         aligned(Handle(0x4F), Handle(0x443), {122.69880043744467, 219.0012576976978}, true, false, 0,
                 {120.19880043744466, 218.0637576976978, 0})},
        {0x42C, r2010, 511, kAligned,
         "43c0810b2406826c521661a5f297d01bce105fc7e49ad0100000d903669e078e5f4022dfa465b4eb1ad0240210215a8a7a90227f", 75,
         aligned(Handle(0x4F), Handle(0x44F), {127.16549833983551, 220.56634485948913}, false, false, 0,
                 {126.21921501123815, 221.4008286325155, 0})},
        {0x352, r2018, 518, kAligned,
         "458080d4a40641200ecf612de48fa81009f7fd3705ad8808110060418675ee453ea01009f7fd3705ad88130549080c01480725480d13",
         90,
         aligned(Handle(0x1C9), Handle(0x344), {466.2771086523717, 225.42882239690152}, false, true, 16,
                 {472.67893509758505, 225.42882239690152, 0})},
        {0x35F, r2018, 518, kAligned,
         "458080d7e40641340257e14333afa804056a3fd72ced2808110060418675ee513ea00c0fc7f768794d28130679080b05480725480d4f",
         90,
         aligned(Handle(0x1C9), Handle(0x353), {473.81861376416964, 203.24145427563872}, false, true, 16,
                 {474.17893509758505, 206.32076799775223, 0})},
        {0x2AE, r2018, 517, kText,
         "454080aba406413451d4e4a28732fa81e15dde33becad68000000000000000000000000000000000804202ad52010d", 56,
         text(Handle(0x10D), {473.57893509758514, 219.18348404706148}, {0, 0})},
        {0x40D, r2018, 517, kText,
         "45408103640641340082465c7d3cfa80006ce0a3c3b8d4800082465c7d3cfa80006ce0a3c258d6808042040c52010d", 56,
         text(Handle(0x10D), {473.8901807190996, 214.90250465313147}, {473.8901807190996, 217.40250465313147})},
    };
}

testing::Bytes bytes_of(const std::string& hex) {
    testing::Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::byte>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// One context record as it stands in a file: its bytes from the type code
// on and the bits of its handle stream.
struct Record {
    std::uint64_t handle;
    DxfVersion version;
    std::int16_t class_number;
    std::string class_name;
    testing::Bytes bytes;
    std::int64_t handle_stream_bits;
};

// A drawing built from the record alone, `cut` bytes short.
testing::Built build_record(const Record& k, std::size_t cut = 0) {
    testing::Bytes record = k.bytes;
    record.resize(record.size() - cut);
    const auto handle_start = static_cast<std::int64_t>(record.size()) * 8 - k.handle_stream_bits;
    testing::ObjectsSection s(k.version);
    s.add(k.handle, testing::frame_record(record, testing::family_of(k.version), handle_start));
    return testing::build(s, [&](CadDocument& doc) {
        testing::add_classes(doc, {{k.class_name.c_str(), "AcDbObjectContextData"}}, k.class_number);
    });
}

testing::Built build_record(const RealRecord& k, std::size_t cut = 0) {
    return build_record(Record{k.handle, k.version, k.class_number, k.class_name, bytes_of(k.hex), k.handle_stream_bits},
                        cut);
}

std::vector<std::int32_t> codes_of(const PreservedPairs& pairs) {
    std::vector<std::int32_t> codes;
    for (const auto& [code, value] : pairs) codes.push_back(code);
    return codes;
}

TEST(RealContextRecords, BuildStrictlyWithTheirValues) {
    for (const RealRecord& k : real_records()) {
        SCOPED_TRACE(::testing::Message() << std::hex << k.handle);
        testing::Built b = build_record(k);
        EXPECT_TRUE(b.outcome.diagnostics.empty()) << b.outcome.diagnostics.front().message;
        EXPECT_EQ(b.outcome.failed, 0u);
        const ObjectType* o = b.doc.get_object(Handle(k.handle));
        const ObjectContextData* c = o ? o->get_if<ObjectContextData>() : nullptr;
        ASSERT_NE(c, nullptr) << "not built as context data";
        EXPECT_EQ(c->class_name, k.class_name);
        EXPECT_TRUE(c->without_dictionary_flag);
        EXPECT_TRUE(c->is_default);
        EXPECT_EQ(c->scale_handle, k.values.scale);
        cd::Values expected = k.values;
        expected.holds_dictionary_flag = true;  // groups hold no such flag
        EXPECT_TRUE(cd::context_values_from_groups(*c) == expected);
        // The groups after the common part are those of the DXF writer's
        // layout of the kind.
        const std::vector<std::int32_t> codes = codes_of(c->data.pairs);
        const std::vector<std::int32_t> common = {100, 70, 290, 100, 340};
        std::vector<std::int32_t> body = k.class_name == std::string(kText)
                                             ? std::vector<std::int32_t>{100, 70, 50, 10, 20, 11, 21}
                                             : std::vector<std::int32_t>{100, 2,   293, 10,  20,  30,  294, 140, 298, 291,
                                                                         70,  292, 71,  280, 295, 296, 297, 100, 11,  21, 31};
        std::vector<std::int32_t> laid_out = common;
        laid_out.insert(laid_out.end(), body.begin(), body.end());
        ASSERT_GE(codes.size(), laid_out.size());
        EXPECT_EQ(std::vector<std::int32_t>(codes.end() - static_cast<std::ptrdiff_t>(laid_out.size()), codes.end()), laid_out);
    }
}

// Read directly, each record is taken whole without the flag; the layout
// with it runs past the record's data.
TEST(RealContextRecords, DecodeWholeWithoutTheFlag) {
    for (const RealRecord& k : real_records()) {
        SCOPED_TRACE(::testing::Message() << std::hex << k.handle);
        auto reader = DwgObjectReader::create({}, k.version, {}).value();
        const testing::Bytes bytes = bytes_of(k.hex);
        auto rec = reader.read_raw_record(bytes, static_cast<std::uint64_t>(k.handle_stream_bits)).value();
        (void)read_common_non_entity_data(reader, rec.reader, rec.type_code);
        EXPECT_EQ(rec.type_code, static_cast<std::uint16_t>(k.class_number));
        const auto values = cd::read_context_values(rec.reader, k.class_name, reader.dwg_version(), k.version);
        ASSERT_TRUE(values);
        EXPECT_TRUE(*values == k.values);
        EXPECT_TRUE(rec.reader.check_error());
        EXPECT_EQ(rec.reader.main_remaining_bits(), 0);
    }
}

TEST(RealContextRecords, CutOneByteShortIsDamage) {
    for (const RealRecord& k : real_records()) {
        SCOPED_TRACE(::testing::Message() << std::hex << k.handle);
        testing::Built b = build_record(k, 1);
        ASSERT_EQ(b.outcome.diagnostics.size(), 1u);
        EXPECT_EQ(b.outcome.diagnostics[0].code, "record-decode-failed");
        EXPECT_EQ(b.outcome.diagnostics[0].handle, k.handle);
        EXPECT_EQ(b.outcome.failed, 1u);
        EXPECT_EQ(b.doc.get_object(Handle(k.handle)), nullptr);
    }
}

// Put into a drawing of its version, the context is written to a DWG file
// without the flag, as read, and reads back with the same values; written
// to a DXF file, it reads back with the same values.
TEST(RealContextRecords, ValuesComeBackThroughDwgAndDxf) {
    for (const RealRecord& k : real_records()) {
        SCOPED_TRACE(::testing::Message() << std::hex << k.handle);
        testing::Built b = build_record(k);
        const ObjectType* built = b.doc.get_object(Handle(k.handle));
        ASSERT_TRUE(built && built->get_if<ObjectContextData>());
        testing::WriterFixture f = testing::writer_fixture(k.version);
        f.doc.classes.add_or_update(DxfClass::make(k.class_name, "AcDbObjectContextData"));
        const Handle h = testing::add_test_object(f.doc, "CONTEXT", *built);

        testing::WrittenRecord w = testing::written_record(f.doc, h);
        (void)read_common_non_entity_data(w.reader, w.record.reader, w.record.type_code);
        const auto written =
            cd::read_context_values(w.record.reader, k.class_name, w.reader.dwg_version(), k.version);
        ASSERT_TRUE(written);
        EXPECT_TRUE(*written == k.values) << "the record as read";
        EXPECT_EQ(w.record.reader.main_remaining_bits(), 0);

        const testing::ReadBack back = testing::write_and_read_twice(f.doc);
        for (const CadDocument* doc : {&back.first, &back.second}) {
            const ObjectType* o = doc->objects.find(h);
            const ObjectContextData* c = o ? o->get_if<ObjectContextData>() : nullptr;
            ASSERT_NE(c, nullptr) << "not read back as context data";
            EXPECT_TRUE(c->without_dictionary_flag);
            EXPECT_TRUE(cd::context_values_from_groups(*c) == cd::context_values_from_groups(*built->get_if<ObjectContextData>()));
        }

        auto dxf = dxf::writer::DxfWriter{f.doc, static_cast<std::uint8_t>(k.version), false}.write_to_vec();
        ASSERT_TRUE(dxf) << dxf.error().to_string();
        auto read = dxf::reader::testing::read_dxf(std::string(dxf->begin(), dxf->end()));
        ASSERT_TRUE(read) << read.error().to_string();
        const ObjectType* o = read->document.objects.find(h);
        const ObjectContextData* c = o ? o->get_if<ObjectContextData>() : nullptr;
        ASSERT_NE(c, nullptr) << "not read back from DXF as context data";
        EXPECT_EQ(c->class_name, k.class_name);
        EXPECT_FALSE(c->without_dictionary_flag);
        EXPECT_TRUE(cd::context_values_from_groups(*c) == cd::context_values_from_groups(*built->get_if<ObjectContextData>()));
    }
}

// ---- contexts the encoder writes ----

constexpr const char* kMultiLeader = "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS";
constexpr const char* kHatchScale = "ACDB_HATCHSCALECONTEXTDATA_CLASS";
constexpr const char* kHatchView = "ACDB_HATCHVIEWCONTEXTDATA_CLASS";
const Handle kScale(0x41);

// The record the DWG writer makes of the context in a drawing of the
// version that has its class.
Record written(DxfVersion v, const ObjectContextData& context) {
    testing::WriterFixture f = testing::writer_fixture(v);
    f.doc.classes.add_or_update(DxfClass::make(context.class_name, "AcDbObjectContextData"));
    const Handle h = testing::add_test_object(f.doc, "CONTEXT", ObjectType(context));
    testing::WrittenRecord w = testing::written_record(f.doc, h);
    const auto bytes = w.record.reader.main().bytes();
    return {h.value, v, static_cast<std::int16_t>(w.record.type_code), context.class_name,
            testing::Bytes(bytes.begin(), bytes.end()), w.record.reader.handle_stream_size};
}

const ObjectContextData* built_context(const testing::Built& b, const Record& k) {
    const ObjectType* o = b.doc.get_object(Handle(k.handle));
    return o ? o->get_if<ObjectContextData>() : nullptr;
}

// The context written to a DXF file of its version and read back.
std::optional<ObjectContextData> through_dxf(const ObjectContextData& context, DxfVersion v) {
    testing::WriterFixture f = testing::writer_fixture(v);
    const Handle h = testing::add_test_object(f.doc, "CONTEXT", ObjectType(context));
    auto dxf = dxf::writer::DxfWriter{f.doc, static_cast<std::uint8_t>(v), false}.write_to_vec();
    EXPECT_TRUE(dxf) << dxf.error().to_string();
    if (!dxf) return std::nullopt;
    auto read = dxf::reader::testing::read_dxf(std::string(dxf->begin(), dxf->end()));
    EXPECT_TRUE(read) << read.error().to_string();
    if (!read) return std::nullopt;
    const ObjectType* o = read->document.objects.find(h);
    if (!o || !o->get_if<ObjectContextData>()) return std::nullopt;
    return *o->get_if<ObjectContextData>();
}

// A multileader context with a text and `roots` leader roots of `lines`
// two-point lines each.
MultiLeaderAnnotContext leaders(int roots, int lines, const char* text = "Note", double scale = 1) {
    MultiLeaderAnnotContext c;
    c.overall_scale = scale;
    c.has_text_contents = true;
    c.text_label = text;
    c.text_location = {4, 5, 0};
    for (int r = 0; r < roots; ++r) {
        LeaderRoot& root = c.leader_roots.emplace_back();
        root.leader_index = r;
        root.has_last_leader_line_point = true;
        root.last_leader_line_point = {4, 5.0 + r, 0};
        root.dogleg_length = 0.36;
        for (int l = 0; l < lines; ++l) {
            LeaderLine& line = root.lines.emplace_back();
            line.points = {{static_cast<double>(l), static_cast<double>(r), 0}, {4, 5.0 + r, 0}};
            line.line_index = r * lines + l;
        }
    }
    return c;
}

// The points of each line, root by root.
std::vector<std::vector<std::vector<Vector3>>> line_points(const MultiLeaderAnnotContext& c) {
    std::vector<std::vector<std::vector<Vector3>>> out;
    for (const LeaderRoot& root : c.leader_roots) {
        auto& lines = out.emplace_back();
        for (const LeaderLine& line : root.lines) lines.push_back(line.points);
    }
    return out;
}

ObjectContextData multileader_object(const MultiLeaderAnnotContext& context, DxfVersion v, bool is_default,
                                     bool flagless) {
    ObjectContextData o;
    o.class_name = kMultiLeader;
    o.is_default = is_default;
    o.scale_handle = kScale;
    o.without_dictionary_flag = flagless;
    o.data.pairs = {{100, "AcDbObjectContextData"}, {70, "4"}, {290, is_default ? "1" : "0"},
                    {100, "AcDbAnnotScaleObjectContextData"}, {340, "41"}, {100, "AcDbMLeaderObjectContextData"}};
    for (auto& pair : dxf::writer::multileader_context_groups(context, v)) o.data.pairs.push_back(std::move(pair));
    return o;
}

struct MultiLeaderCase {
    const char* what;
    int roots, lines;
    bool is_default;
    bool flagless;  // the record holds no file-dictionary flag
    const char* text = "Note";
    double scale = 1;

    MultiLeaderAnnotContext context() const { return leaders(roots, lines, text, scale); }
};

// The authoring application's records hold no file-dictionary flag; our
// writer's hold it. Read with the flag, a flagless record takes its default
// flag for the file-dictionary flag and the next bit for the default flag.
// Read without it, a record with the flag may run through its data without
// an error, but not to its end (the last case).
const MultiLeaderCase kMultiLeaderCases[] = {
    {"one root, without the flag", 1, 2, true, true},
    {"two roots of two lines, without the flag", 2, 2, true, true},
    {"one root, with the flag", 1, 2, true, false},
    {"two roots of two lines, with the flag", 2, 2, false, false},
    {"two roots of two lines, with the flag, that read without it run through", 2, 2, true, false, "xxx", 2},
    {"no roots, without the flag", 0, 0, true, true},
    {"no roots, with the flag", 0, 0, false, false},
};
constexpr DxfVersion kMultiLeaderVersions[] = {DxfVersion::AC1021, DxfVersion::AC1024, DxfVersion::AC1032};

TEST(WrittenMultileaderContexts, BuildStrictlyWithTheirValues) {
    for (const DxfVersion v : kMultiLeaderVersions)
        for (const MultiLeaderCase& k : kMultiLeaderCases) {
            SCOPED_TRACE(::testing::Message() << dxf_version_name(v) << ", " << k.what);
            const ObjectContextData source = multileader_object(k.context(), v, k.is_default, k.flagless);
            const Record record = written(v, source);
            testing::Built b = build_record(record);
            EXPECT_TRUE(b.outcome.diagnostics.empty()) << b.outcome.diagnostics.front().message;
            const ObjectContextData* c = built_context(b, record);
            ASSERT_NE(c, nullptr) << "not built as context data";
            EXPECT_EQ(c->is_default, k.is_default);
            // Before R2010 no record holds the flag.
            EXPECT_EQ(c->without_dictionary_flag, k.flagless && v >= DxfVersion::AC1024);
            EXPECT_EQ(c->scale_handle, kScale);
            EXPECT_EQ(b.doc.context_data_links.at(Handle(record.handle)), kScale);
            const auto read = dxf::reader::multileader_context_of(*c);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->leader_roots.size(), static_cast<std::size_t>(k.roots));
            const auto expected = dxf::reader::multileader_context_of(source);
            EXPECT_EQ(line_points(*read), line_points(*expected));
            // Before R2010 a line's settings are the multileader's own.
            if (v >= DxfVersion::AC1024) {
                EXPECT_TRUE(*read == *expected);
            }
        }
}

// Short of its last byte, neither reading takes the record: a strict read
// keeps it as read, as it keeps the multileader contexts it cannot decode,
// and says so.
TEST(WrittenMultileaderContexts, CutOneByteShortIsDamage) {
    for (const DxfVersion v : kMultiLeaderVersions)
        for (const MultiLeaderCase& k : kMultiLeaderCases) {
            SCOPED_TRACE(::testing::Message() << dxf_version_name(v) << ", " << k.what);
            const Record record = written(v, multileader_object(k.context(), v, k.is_default, k.flagless));
            testing::Built b = build_record(record, 1);
            ASSERT_EQ(b.outcome.diagnostics.size(), 1u);
            EXPECT_EQ(b.outcome.diagnostics[0].code, "auxiliary-object-preserved");
            const ObjectType* o = b.doc.get_object(Handle(record.handle));
            ASSERT_NE(o, nullptr);
            EXPECT_NE(o->get_if<UnsupportedObject>(), nullptr);
        }
}

// Written to DWG again, a flagless context stays flagless (its record holds
// the default flag where the flag would be) and one with the flag keeps it;
// through DXF the values are the same.
TEST(WrittenMultileaderContexts, ValuesComeBackThroughDwgAndDxf) {
    for (const DxfVersion v : {DxfVersion::AC1024, DxfVersion::AC1032})
        for (const MultiLeaderCase& k : kMultiLeaderCases) {
            SCOPED_TRACE(::testing::Message() << dxf_version_name(v) << ", " << k.what);
            const MultiLeaderAnnotContext context = k.context();
            const Record record = written(v, multileader_object(context, v, k.is_default, k.flagless));
            testing::Built b = build_record(record);
            const ObjectContextData* c = built_context(b, record);
            ASSERT_NE(c, nullptr);

            const Record again = written(v, *c);
            auto reader = DwgObjectReader::create({}, v, {}).value();
            auto rec = reader.read_raw_record(again.bytes, static_cast<std::uint64_t>(again.handle_stream_bits)).value();
            DwgMergedReader& r = rec.reader;
            (void)read_common_non_entity_data(reader, r, rec.type_code);
            EXPECT_EQ(r.main().read_bit_short(), 4);
            if (!k.flagless) {
                EXPECT_TRUE(r.main().read_bit()) << "the file-dictionary flag";
            }
            EXPECT_EQ(r.main().read_bit(), k.is_default);
            EXPECT_EQ(Handle(r.read_handle()), kScale);
            const MultiLeaderAnnotContext back =
                object_reader::entities::read_multileader_annotation_context(r, reader.dwg_version(), true);
            EXPECT_TRUE(r.check_error());
            EXPECT_EQ(r.main_remaining_bits(), 0);
            EXPECT_EQ(back.leader_roots, dxf::reader::multileader_context_of(*c)->leader_roots);

            const std::optional<ObjectContextData> dxf = through_dxf(*c, v);
            ASSERT_TRUE(dxf) << "not read back from DXF as context data";
            EXPECT_EQ(dxf->is_default, k.is_default);
            EXPECT_FALSE(dxf->without_dictionary_flag);
            EXPECT_TRUE(*dxf::reader::multileader_context_of(*dxf) == *dxf::reader::multileader_context_of(*c));
        }
}

// A hatch part with dashed pattern lines, a loop that only refers, a
// polyline loop with a bulge and a loop of a line and an arc.
HatchScaleContext hatch_part() {
    HatchScaleContext h;
    h.pattern_lines = {{0.5, {1, 2}, {0, 3}, {1.0, -0.5}}, {0, {}, {1, 1}, {}}};
    h.first_real = 2.5;
    h.first_point = {1, 2, 3};
    PolylineEdge polyline;
    polyline.closed = true;
    polyline.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5}};
    BoundaryPath square;
    square.flags = 2;
    square.edges = {polyline};
    BoundaryPath edges;
    edges.flags = 1;
    edges.edges = {LineEdge{{0, 0}, {2, 0}}, CircularArcEdge{{1, 0}, 1, 0, 30 * 0.017453292519943295, true}};
    h.loops = {{std::nullopt, 1, true}, {square, 2, false}, {edges, 1, false}};
    return h;
}

ObjectContextData hatch_object(const char* class_name, DxfVersion v, bool flagless) {
    cd::Values values;
    values.class_version = 3;
    values.is_default = true;
    values.scale = kScale;
    cd::Hatch hatch{hatch_part(), std::nullopt};
    if (class_name == std::string_view(kHatchView))
        hatch.view = cd::HatchView{Handle(0x42), {1, 2, 3}, 30 * 0.017453292519943295, true};
    values.body = hatch;
    ObjectContextData o;
    o.class_name = class_name;
    o.is_default = true;
    o.scale_handle = kScale;
    o.hatch = hatch.context;
    o.without_dictionary_flag = flagless;
    o.data.pairs = cd::context_data_groups(values, class_name, {}, std::nullopt, v);
    return o;
}

// The hatch contexts the encoder writes, in both layouts, build strictly
// with their hatch and viewport part, and reach a DXF file with them.
TEST(WrittenHatchContexts, BuildWithTheirValuesAndReachTheDxf) {
    for (const DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1024, DxfVersion::AC1032})
        for (const char* name : {kHatchScale, kHatchView})
            for (const bool flagless : {false, true}) {
                SCOPED_TRACE(::testing::Message() << dxf_version_name(v) << ", " << name << (flagless ? ", without the flag" : ""));
                const ObjectContextData source = hatch_object(name, v, flagless);
                const Record record = written(v, source);
                testing::Built b = build_record(record);
                EXPECT_TRUE(b.outcome.diagnostics.empty()) << b.outcome.diagnostics.front().message;
                const ObjectContextData* c = built_context(b, record);
                ASSERT_NE(c, nullptr) << "not built as context data";
                ASSERT_TRUE(c->hatch);
                EXPECT_TRUE(*c->hatch == hatch_part());
                EXPECT_EQ(c->without_dictionary_flag, flagless && v >= DxfVersion::AC1024);
                EXPECT_EQ(b.doc.context_data_links.at(Handle(record.handle)), kScale);
                const auto values = cd::context_values_from_groups(*c);
                ASSERT_TRUE(values);
                EXPECT_TRUE(*values == *cd::context_values_from_groups(source));

                const std::optional<ObjectContextData> dxf = through_dxf(*c, v);
                ASSERT_TRUE(dxf) << "not read back from DXF as context data";
                ASSERT_TRUE(dxf->hatch) << "no hatch part in the DXF";
                EXPECT_TRUE(*dxf->hatch == hatch_part());
                EXPECT_TRUE(*cd::context_values_from_groups(*dxf) == *values);
            }
}

// Short of its last byte, a hatch context is damage.
TEST(WrittenHatchContexts, CutOneByteShortIsDamage) {
    for (const char* name : {kHatchScale, kHatchView}) {
        SCOPED_TRACE(name);
        const Record record = written(DxfVersion::AC1032, hatch_object(name, DxfVersion::AC1032, false));
        testing::Built b = build_record(record, 1);
        ASSERT_EQ(b.outcome.diagnostics.size(), 1u);
        EXPECT_EQ(b.outcome.diagnostics[0].code, "record-decode-failed");
        EXPECT_EQ(b.doc.get_object(Handle(record.handle)), nullptr);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
