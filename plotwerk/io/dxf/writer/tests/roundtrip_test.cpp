// Written drawings read back through the DXF reader.

#include <gtest/gtest.h>

#include "dxf_checker.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::Pair;
using testing::read_pairs;

std::vector<std::uint8_t> write_bytes(const CadDocument& doc, DxfVersion v, bool binary) {
    auto bytes = DxfWriter{doc, static_cast<std::uint8_t>(v), binary}.write_to_vec();
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().to_string());
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

DxfResult<CadDocument> read_back(const std::vector<std::uint8_t>& bytes) {
    auto reader = reader::DxfReader::from_bytes(std::as_bytes(std::span(bytes)));
    if (!reader) return std::unexpected(reader.error());
    return std::move(*reader).read();
}

// The HEADER section the writer makes of the drawing.
std::vector<Pair> header_pairs(const CadDocument& doc) {
    std::vector<std::uint8_t> out;
    DxfSink sink(out);
    DxfTextWriter w(sink, std::nullopt);
    SectionWriter s(w, doc, DxfVersion::AC1024);
    EXPECT_TRUE(s.write_header());
    return read_pairs(out);
}

Handle add(CadDocument& doc, EntityType e, std::string_view block = "*Model_Space") {
    if (const BlockRecord* record = doc.block_records.get(block)) e.common_mut().owner_handle = record->handle;
    auto h = doc.add_entity(std::move(e));
    EXPECT_TRUE(h.has_value());
    return *h;
}

CadDocument sample_drawing() {
    CadDocument doc;
    add(doc, Line::between({0, 0, 0}, {10, 5, 0}));
    Arc arc;
    arc.center = {1, 2, 0};
    arc.radius = 3;
    arc.start_angle = 3.141592653589793;
    arc.end_angle = 6.283185307179586;
    add(doc, arc);
    Circle circle;
    circle.radius = 2.5;
    circle.thickness = 2;
    circle.normal = {0, 0, -1};
    add(doc, circle);
    Text text;
    text.value = "Hello";
    text.insertion_point = {1, 1, 0};
    add(doc, text);
    MText mtext;
    mtext.value = std::string(300, 'x') + "\\Pline two";
    add(doc, mtext);
    Spline spline = Spline::from_control_points(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
    add(doc, spline);
    add(doc, Insert::make("*Paper_Space", {5, 5, 0}));
    add(doc, Line::between({0, 0, 0}, {1, 1, 1}), "*Paper_Space");
    return doc;
}

constexpr DxfVersion kVersions[] = {DxfVersion::AC1012, DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018,
                                    DxfVersion::AC1021, DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032};

TEST(DxfRoundTrip, EmptyDrawingAtEveryVersionAndForm) {
    const CadDocument doc;
    for (DxfVersion v : kVersions) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(fmt::format("{} {}", dxf_version_name(v), binary ? "binary" : "text"));
            auto first = write_bytes(doc, v, binary);
            EXPECT_EQ(testing::check_dxf(read_pairs(first)), std::vector<std::string>{});
            auto read = read_back(first);
            ASSERT_TRUE(read) << read.error().to_string();
            const DxfVersion written = binary && v < DxfVersion::AC1021 ? DxfVersion::AC1024 : v;
            EXPECT_EQ(read->version, written);
            EXPECT_EQ(read->objects.size(), doc.objects.size());
            // Written again at the version it was read with, it gives the same bytes.
            EXPECT_EQ(write_bytes(*read, written, binary), first);
        }
    }
}

TEST(DxfRoundTrip, SampleDrawingModelAndSecondWrite) {
    const CadDocument doc = sample_drawing();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        auto first = write_bytes(doc, DxfVersion::AC1024, binary);
        auto read = read_back(first);
        ASSERT_TRUE(read) << read.error().to_string();
        // Every header value the writer writes reads back as it was.
        EXPECT_EQ(header_pairs(*read), header_pairs(doc));
        ASSERT_EQ(read->entities.size(), doc.entities.size());
        std::size_t kept_as_read = 0;
        for (const SharedEntity& e : read->entities) {
            SCOPED_TRACE(fmt::format("{} {:X}", e->entity_type(), e->handle().value));
            auto it = doc.entity_index.find(e->handle());
            ASSERT_NE(it, doc.entity_index.end());
            const EntityType& original = *doc.entities[it->second];
            if (e->get_if<UnknownEntity>() && !original.get_if<UnknownEntity>()) {
                // A kind the reader does not read yet is kept with its pairs.
                ++kept_as_read;
                continue;
            }
            EntityType same = *e;
            // The reader records the paper-space group the writer adds.
            if (!original.common().paper_space) same.common_mut().paper_space.reset();
            EXPECT_EQ(same, original);
        }
        if (kept_as_read == 0) {
            EXPECT_EQ(write_bytes(*read, DxfVersion::AC1024, binary), first);
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
