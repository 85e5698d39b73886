// The kinds a DWG file leaves out are counted by kind, so that the front
// ends can say what did not reach the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

TEST(DwgWriterLeftOut, KindsWithoutEncoderCountedByKind) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    CadDocument& doc = f.doc;
    // Known kinds read without what their record is made from.
    for (int i = 0; i < 2; ++i) {
        ExtendedEntity x;
        x.data.variant = ExtendedEntityData::Variant::Camera;
        (void)doc.add_entity(x).value();
    }
    // A control record of a script, read with its fields: named by its
    // record's kind.
    ExtendedEntity repeat;
    repeat.data.variant = ExtendedEntityData::Variant::RepeatControl;
    repeat.data.pairs.push_back({70, "3"});
    (void)doc.add_entity(repeat).value();
    RegisteredClassObject data;
    data.handle = doc.allocate_handle().value();
    data.data.class_name = "ACME_DATA";
    data.data.pairs.push_back({90, "7"});
    doc.objects.insert_or_assign(data.handle, data);

    std::vector<std::string> lines;
    for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(doc))
        lines.push_back(dwg_writer::left_out_kind_line(k));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "left out 2 CAMERA entities: read without its fields, so there is nothing to encode");
    const std::string object = "left out 1 ACME_DATA object: read without its record, so there is nothing to encode";
    EXPECT_NE(std::find(lines.begin(), lines.end(), object), lines.end());
    const std::string control = "left out 1 REPEAT entity: no DWG encoder";
    EXPECT_NE(std::find(lines.begin(), lines.end(), control), lines.end()) << fmt::format("{}", fmt::join(lines, "\n"));
    // The file is still written, without them.
    EXPECT_TRUE(dwg_writer::write_to_vec(doc).has_value());
}

// What a record holds past its DWG fields: a text longer than its field is
// cut to what the version's form holds, an application's extended data
// past what a record holds of one is left out (another application's
// stays). Each is said with the record's kind and handle and counted with
// what the file leaves out; the file reads back with what it kept.
TEST(DwgWriterLeftOut, TextsAndExtendedDataPastTheirFieldsAreSaid) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        CadDocument& doc = f.doc;
        AppId app = AppId::make("MYAPP");
        app.handle = doc.allocate_handle().value();
        ASSERT_TRUE(doc.app_ids.add(app));
        MText m = MText::make();
        m.value = std::string(75000, 'm');
        const Handle mtext = doc.add_entity(EntityType(m)).value();
        Line line = Line::between({0, 0, 0}, {1, 1, 0});
        ExtendedDataRecord many("MYAPP"), few("ACAD");
        for (int i = 0; i < 10000; ++i) many.values.push_back(XDataValue::string(fmt::format("value {}", i)));
        few.values.push_back(XDataValue::integer16(7));
        line.common.extended_data_mut().add_record(many);
        line.common.extended_data_mut().add_record(few);
        const Handle with_xdata = doc.add_entity(EntityType(line)).value();
        // A vertex's data is its own record's: the polyline is written.
        Polyline3D polyline = Polyline3D::make();
        Vertex3DPolyline vertex;
        vertex.record.handle = doc.allocate_handle().value();
        vertex.record.xdata.mut().add_record(many);
        vertex.record.xdata.mut().add_record(few);
        polyline.vertices.push_back(vertex);
        const Handle with_vertex = doc.add_entity(EntityType(polyline)).value();
        XRecord x;
        x.handle = doc.allocate_handle().value();
        x.entries = {{1, std::string(70000, 'r')}};
        doc.objects.insert_or_assign(x.handle, ObjectType(x));

        NotificationCollection notes;
        std::vector<dwg_writer::LeftOutKind> parts;
        const std::vector<std::byte> file = dwg_writer::write_to_vec(doc, nullptr, &notes, &parts).value();
        // A string takes its code, its length and its text: code-page bytes
        // (and the code page) before R2007, UTF-16 units from it.
        std::size_t bytes = 0;
        for (const XDataValue& value : many.values)
            bytes += v >= DxfVersion::AC1021 ? 3 + 2 * value.as_text()->size() : 4 + value.as_text()->size();
        std::vector<std::string> said;
        for (const Notification& n : notes.notifications())
            if (n.subject == NoteSubject::shortened) said.push_back(n.message);
        const std::vector<std::string> expected = {
            fmt::format("MTEXT {:X}: a text of 75000 characters is cut to its first 32767, as much as its DWG field "
                        "holds",
                        mtext.value),
            fmt::format("LINE {:X}: the extended data of MYAPP is left out: its {} bytes pass the 32767 a DWG record "
                        "holds for one application",
                        with_xdata.value, bytes),
            fmt::format("VERTEX {:X}: the extended data of MYAPP is left out: its {} bytes pass the 32767 a DWG "
                        "record holds for one application",
                        vertex.record.handle.value, bytes),
            fmt::format("XRECORD {:X}: a text of 70000 characters is cut to its first 65535, as much as its DWG "
                        "field holds",
                        x.handle.value),
        };
        EXPECT_EQ(said, expected);
        std::vector<std::string> lines;
        for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(doc, parts))
            lines.push_back(dwg_writer::left_out_kind_line(k));
        for (const char* line : {
                 "left out the extended data of an application of 1 LINE entity: more than the 32767 bytes a DWG "
                 "record holds for one application",
                 "left out the extended data of an application of 1 VERTEX entity: more than the 32767 bytes a "
                 "DWG record holds for one application",
                 "left out the end of a text of 1 MTEXT entity: longer than its DWG field holds",
                 "left out the end of a text of 1 XRECORD object: longer than its DWG field holds"})
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

        const CadDocument back = dwg_reader::DwgReader::from_bytes(file, {}).read().value();
        EXPECT_EQ(back.get_entity(mtext)->get_if<MText>()->value, std::string(32767, 'm'));
        const ExtendedData& kept = back.get_entity(with_xdata)->common().extended_data();
        EXPECT_EQ(kept.get_record("MYAPP"), nullptr);
        ASSERT_NE(kept.get_record("ACAD"), nullptr);
        EXPECT_EQ(kept.get_record("ACAD")->values, few.values);
        const Polyline3D* polyline_back = back.get_entity(with_vertex)->get_if<Polyline3D>();
        ASSERT_TRUE(polyline_back && polyline_back->vertices.size() == 1);
        const ExtendedData& vertex_kept = polyline_back->vertices[0].record.xdata.get();
        EXPECT_EQ(vertex_kept.get_record("MYAPP"), nullptr);
        ASSERT_NE(vertex_kept.get_record("ACAD"), nullptr);
        EXPECT_EQ(vertex_kept.get_record("ACAD")->values, few.values);
        const XRecord* xrecord = back.objects.find(x.handle)->get_if<XRecord>();
        ASSERT_NE(xrecord, nullptr);
        ASSERT_EQ(xrecord->entries.size(), 1u);
        EXPECT_EQ(xrecord->entries[0].value, XRecordValue(std::string(65535, 'r')));
    }
}

// Custom properties past the 65535 a SummaryInfo counts: the first 65535
// are written and read back, and the rest are said and counted.
TEST(DwgWriterLeftOut, CustomPropertiesPastTheSectionsCount) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    for (int i = 0; i < 65537; ++i) f.doc.summary_info.custom_properties.emplace_back(fmt::format("P{}", i), "v");
    f.doc.summary_info.custom_properties.emplace_back("", "");  // nothing to write
    NotificationCollection notes;
    std::vector<dwg_writer::LeftOutKind> parts;
    const std::vector<std::byte> file = dwg_writer::write_to_vec(f.doc, nullptr, &notes, &parts).value();
    std::vector<std::string> said;
    for (const Notification& n : notes.notifications())
        if (n.subject == NoteSubject::shortened) said.push_back(n.message);
    EXPECT_EQ(said, std::vector<std::string>{
                        "summary: 65537 custom properties are cut to the first 65535, as many as its DWG section counts"});
    std::vector<std::string> lines;
    for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(f.doc, parts))
        lines.push_back(dwg_writer::left_out_kind_line(k));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "left out 2 custom properties: more than the 65535 a DWG file holds"),
              lines.end());
    const CadDocument back = dwg_reader::DwgReader::from_bytes(file, {}).read().value();
    ASSERT_EQ(back.summary_info.custom_properties.size(), 65535u);
    EXPECT_EQ(back.summary_info.custom_properties.back().first, "P65534");
}

// Handed to the writer all the same, such an entity is an error that fails
// the file, never a record left empty.
TEST(DwgWriterLeftOut, AnExtendedEntityWithoutItsFieldsIsAnError) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    ExtendedEntity x;
    x.data.variant = ExtendedEntityData::Variant::PointCloudEx;
    const Handle h = f.doc.add_entity(x).value();
    DwgObjectWriter w = DwgObjectWriter::create(f.doc).value();
    const auto written = w.write_entity(*f.doc.get_entity(h));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().to_string(),
              fmt::format("Not implemented: DWG writer for entity ACDBPOINTCLOUDEX at handle {:X}: read without its "
                          "fields, so there is nothing to encode",
                          h.value));
    EXPECT_TRUE(w.handle_offsets.empty());
    const auto section = DwgObjectWriter::write_with_class_metadata(std::move(w));
    ASSERT_FALSE(section);
    EXPECT_EQ(section.error().to_string(), written.error().to_string());
}

TEST(DwgWriterLeftOut, NothingForADrawingOfWrittenKinds) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    // The new drawing's table style has no encoder yet; without it every
    // record of the drawing is written.
    std::vector<Handle> styles;
    for (const auto& [h, o] : f.doc.objects)
        if (o.get_if<TableStyle>()) styles.push_back(h);
    for (Handle h : styles) f.doc.objects.erase(h);
    EXPECT_TRUE(dwg_writer::left_out_kinds(f.doc).empty());
}

// Before R2004 the table and multileader style dictionaries are removed
// with their styles: each is named with its reason.
TEST(DwgWriterLeftOut, StylesAnOlderFileCannotCarryAreNamed) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1015);
    std::map<std::string, std::size_t> styles;
    for (const auto& [h, o] : f.doc.objects)
        if (o.get_if<TableStyle>() || o.get_if<MultiLeaderStyle>()) ++styles[std::string(o.dxf_name())];
    ASSERT_FALSE(styles.empty());
    std::vector<std::string> lines;
    for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(f.doc))
        lines.push_back(dwg_writer::left_out_kind_line(k));
    for (const auto& [kind, n] : styles) {
        const std::string line = fmt::format("left out {} {} {}: not writable in a file of this version", n, kind,
                                             n == 1 ? "object" : "objects");
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
