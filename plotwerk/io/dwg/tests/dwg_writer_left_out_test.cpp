// The kinds a DWG file leaves out are counted by kind, so that the front
// ends can say what did not reach the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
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
    RegisteredClassObject data;
    data.handle = doc.allocate_handle().value();
    data.data.class_name = "ACME_DATA";
    data.data.pairs.push_back({90, "7"});
    doc.objects.insert_or_assign(data.handle, data);

    std::vector<std::string> lines;
    for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(doc)) lines.push_back(dwg_writer::left_out_line(k));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "left out 2 CAMERA entities: read without its fields, so there is nothing to encode");
    const std::string object = "left out 1 ACME_DATA object: read without its record, so there is nothing to encode";
    EXPECT_NE(std::find(lines.begin(), lines.end(), object), lines.end());
    // The file is still written, without them.
    EXPECT_TRUE(dwg_writer::write_to_vec(doc).has_value());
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
    for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(f.doc)) lines.push_back(dwg_writer::left_out_line(k));
    for (const auto& [kind, n] : styles) {
        const std::string line = fmt::format("left out {} {} {}: not writable in a file of this version", n, kind,
                                             n == 1 ? "object" : "objects");
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
