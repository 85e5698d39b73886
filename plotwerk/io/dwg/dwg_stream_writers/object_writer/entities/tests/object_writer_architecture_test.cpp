// Architectural entities and objects written with the body of the record
// they were read with behind their current common data, and the errors of
// the body extraction.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/architecture.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::read_drawing;

// One record of a drawing as the reader frames it: its bytes between size
// and CRC and its handle-stream size.
struct Record {
    std::vector<std::uint8_t> bytes;
    std::uint64_t handle_bits = 0;
};

Record record_in(const CadDocument& doc, Handle h) {
    const testing::WrittenRecord w = testing::written_record(doc, h);
    Record r;
    for (std::byte b : *w.record.reader.main().data()) r.bytes.push_back(static_cast<std::uint8_t>(b));
    r.handle_bits = static_cast<std::uint64_t>(w.record.reader.handle_stream_size);
    return r;
}

ArchStoredRecord stored(const Record& r, DxfVersion v) {
    return {std::as_bytes(std::span(r.bytes)), r.handle_bits, static_cast<std::uint8_t>(v)};
}

void expect_same_body(const ArchitectureRecordBody& a, const ArchitectureRecordBody& b) {
    EXPECT_EQ(a.data.data(), b.data.data());
    EXPECT_EQ(a.data.bit_count, b.data.bit_count);
    EXPECT_EQ(a.string_data.data(), b.string_data.data());
    ASSERT_EQ(a.references.size(), b.references.size());
    for (std::size_t i = 0; i < a.references.size(); ++i) {
        EXPECT_EQ(a.references[i].handle, b.references[i].handle);
        EXPECT_EQ(a.references[i].kind, b.references[i].kind);
    }
}

class ArchitectureEncoder : public ::testing::TestWithParam<DxfVersion> {};

// A line's record stands in for the stored wall: its body goes behind the
// entity's new layer; with the class listed the record takes its number,
// without it the stored type code, so it reads back as the line.
TEST_P(ArchitectureEncoder, EntityBodyFollowsEditedCommonData) {
    const DxfVersion v = GetParam();
    for (bool listed : {true, false}) {
        SCOPED_TRACE(listed);
        testing::WriterFixture f = testing::writer_fixture(v);
        const Record line = record_in(f.doc, f.model_line);
        const auto before = architecture_record_body("AEC_WALL", stored(line, v), v).value();

        UnknownEntity wall = UnknownEntity::make("AEC_WALL");
        wall.common = f.doc.get_entity(f.model_line)->common();
        wall.common.layer = InternedName("0");
        wall.raw_record = line.bytes;
        wall.raw_record_bits = line.handle_bits;
        wall.dwg_version = static_cast<std::uint8_t>(v);
        *f.doc.get_entity_mut(f.model_line) = EntityType(wall);
        if (listed) f.doc.classes.add_or_update(testing::entity_class("AEC_WALL", "AecDbWall"));
        // Read from a file of the version written: its classes are kept.
        f.doc.source_version = static_cast<std::uint8_t>(v);

        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        const EntityType* e = back.get_entity(f.model_line);
        ASSERT_TRUE(e);
        EXPECT_EQ(std::string(e->common().layer), "0");
        if (!listed) {
            ASSERT_TRUE(e->get_if<Line>());
            EXPECT_EQ(e->get_if<Line>()->end, (Vector3{3, 2, 0}));
            continue;
        }
        const ExtendedEntity* x = e->get_if<ExtendedEntity>();
        ASSERT_TRUE(x && x->data.arch.get().native_record) << e->entity_type();
        EXPECT_EQ(x->data.class_name, "AEC_WALL");
        const classes::arch::ArchEntityData& arch = x->data.arch.get();
        EXPECT_EQ(arch.dxf_name, "AEC_WALL");
        EXPECT_EQ(arch.class_name, "AecDbWall");
        EXPECT_EQ(arch.native_version, static_cast<std::uint8_t>(v));
        const auto record =
            ArchStoredRecord{std::as_bytes(std::span(*arch.native_record)), arch.handle_stream_bits, 255};
        const auto after = architecture_record_body("AEC_WALL", record, v).value();
        EXPECT_EQ(after.type_code, static_cast<std::uint16_t>(back.classes.get_by_name("AEC_WALL")->class_number));
        expect_same_body(before, after);
    }
}

// A group's record stands in for the stored wall style: its body is kept,
// and the extended data its record held is written back unless the drawing
// models extended data for the object, which then replaces it.
TEST_P(ArchitectureEncoder, ObjectBodyAndExtendedData) {
    const DxfVersion v = GetParam();
    for (bool modelled : {false, true}) {
        SCOPED_TRACE(modelled);
        testing::WriterFixture f = testing::writer_fixture(v);
        Group g;
        g.description = "walls";
        g.entities = {f.model_line};
        const Handle h = testing::add_test_object(f.doc, "STYLE", ObjectType(g));
        ExtendedDataRecord stored_xdata("ACAD");
        stored_xdata.values = {XDataValue::string("as read")};
        f.doc.object_xdata[h].add_record(stored_xdata);
        const Record group = record_in(f.doc, h);
        const auto before = architecture_object_body("AECDBWALLSTYLE", stored(group, v), v).value();
        EXPECT_EQ(before.extended_data_blocks.size(), 1u);

        f.doc.object_xdata.erase(h);
        if (modelled) {
            ExtendedDataRecord edited("ACAD");
            edited.values = {XDataValue::string("edited")};
            f.doc.object_xdata[h].add_record(edited);
        }
        ArchObject style;
        style.handle = h;
        style.owner_handle = f.doc.objects.find(h)->owner_handle();
        style.data.class_name = "AECDBWALLSTYLE";
        style.data.payload = group.bytes;
        f.doc.objects.insert_or_assign(h, ObjectType(style));
        std::vector<std::byte> kept;
        for (std::uint8_t b : group.bytes) kept.push_back(static_cast<std::byte>(b));
        f.doc.raw_records[h.value] =
            StoredRawRecord{0, std::make_shared<const std::vector<std::byte>>(std::move(kept)),
                            static_cast<std::int64_t>(group.handle_bits), static_cast<std::uint8_t>(v)};
        f.doc.classes.add_or_update(DxfClass::make("AECDBWALLSTYLE", "AecDbWallStyle"));

        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        const ObjectType* o = back.objects.find(h);
        ASSERT_TRUE(o && o->get_if<ArchObject>());
        const auto after =
            architecture_object_body("AECDBWALLSTYLE", architecture_object_record(back, *o->get_if<ArchObject>()), v).value();
        expect_same_body(before, after);
        const ExtendedData& xdata = back.object_xdata.at(h);
        ASSERT_EQ(xdata.records().size(), 1u);
        EXPECT_EQ(xdata.records()[0].values, (modelled ? std::vector{XDataValue::string("edited")}
                                                        : std::vector{XDataValue::string("as read")}));
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ArchitectureEncoder,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
                                           DxfVersion::AC1024, DxfVersion::AC1032),
                         testing::version_name);

// What stops a write before anything is encoded: no stored record (the
// extractor's own text), a record of another version, a record that does
// not read.
TEST(ArchitectureEncoder, ExtractionErrors) {
    EXPECT_EQ(architecture_record_body("AEC_WALL", std::nullopt, DxfVersion::AC1018).error().to_string(),
              "Not implemented: Arch entity AEC_WALL has no DWG class body");
    EXPECT_EQ(architecture_object_body("AECDBWALLSTYLE", std::nullopt, DxfVersion::AC1018).error().to_string(),
              "Not implemented: Arch object AECDBWALLSTYLE has no DWG class body");

    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    const Record line = record_in(f.doc, f.model_line);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint8_t version;
        const char* error;  // the start of the write's error
    } cases[] = {
        {"of another version", line.bytes, static_cast<std::uint8_t>(DxfVersion::AC1015),
         "Not implemented: Cannot encode Arch entity AEC_WALL at handle"},
        {"cut short", std::vector<std::uint8_t>(line.bytes.begin(), line.bytes.begin() + 3), 255, "Parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WriterFixture d = testing::writer_fixture(DxfVersion::AC1018);
        UnknownEntity wall = UnknownEntity::make("AEC_WALL");
        wall.raw_record = c.bytes;
        wall.dwg_version = c.version;
        d.doc.add_entity(wall).value();
        const auto written = dwg_writer::write_to_vec(d.doc);
        ASSERT_FALSE(written);
        EXPECT_TRUE(written.error().to_string().starts_with(c.error)) << written.error().to_string();
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
