// Object context data records as the authoring application writes them:
// aligned-dimension and text contexts of R2010 and R2018 drawings, whose
// records hold no file-dictionary flag. Each builds strictly into a
// context with its values, whose DXF groups are those of the DXF writer's
// layout; its values come back the same through a DWG file (written again
// without the flag) and through a DXF file; and a record cut one byte short
// is still damage.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/context_data.hpp"
#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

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

// A drawing built from the record alone, `cut` bytes short.
testing::Built build_record(const RealRecord& k, std::size_t cut = 0) {
    testing::Bytes record = bytes_of(k.hex);
    record.resize(record.size() - cut);
    const auto handle_start = static_cast<std::int64_t>(record.size()) * 8 - k.handle_stream_bits;
    testing::ObjectsSection s(k.version);
    s.add(k.handle, testing::frame_record(record, testing::family_of(k.version), handle_start));
    return testing::build(s, [&](CadDocument& doc) { testing::add_classes(doc, {{k.class_name, "AcDbObjectContextData"}}, k.class_number); });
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

}  // namespace
}  // namespace plotwerk::io::dwg
