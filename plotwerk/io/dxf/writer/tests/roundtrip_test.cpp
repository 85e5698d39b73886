// Written drawings read back through the DXF reader.

#include <gtest/gtest.h>

#include <algorithm>

#include "dxf_checker.hpp"
#include "sample_drawings.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/encode.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::Pair;
using testing::read_pairs;
using testing::sample_drawing;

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

// One section as the writer makes it of the drawing.
std::vector<Pair> section_pairs(const CadDocument& doc, DxfResult<void> (SectionWriter::*section)()) {
    std::vector<std::uint8_t> out;
    DxfSink sink(out);
    DxfTextWriter w(sink, std::nullopt);
    SectionWriter s(w, doc, DxfVersion::AC1024);
    EXPECT_TRUE((s.*section)());
    return read_pairs(out);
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
            // Written again at the version it was read with, it gives the same
            // bytes.
            EXPECT_EQ(write_bytes(*read, written, binary), first);
        }
    }
}

TEST(DxfRoundTrip, SampleDrawingModelAndSecondWrite) {
    const CadDocument doc = sample_drawing(false);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        auto first = write_bytes(doc, DxfVersion::AC1024, binary);
        auto read = read_back(first);
        ASSERT_TRUE(read) << read.error().to_string();
        // Objects of kinds without a reader yet come back as their groups,
        // whose texts keep the form they were read in, and so do a layout's
        // plot settings and a table style; the rest is compared as read.
        for (auto& [h, obj] : read->objects) {
            if (obj.get_if<UnsupportedObject>())
                if (const ObjectType* original = doc.get_object(h)) obj = *original;
            if (Layout* l = obj.get_if_mut<Layout>()) l->preserved_pairs.reset();
            if (TableStyle* t = obj.get_if_mut<TableStyle>()) t->preserved_pairs.reset();
        }
        // Every header value, table record, block and object the writer writes
        // reads back as it was.
        EXPECT_EQ(section_pairs(*read, &SectionWriter::write_header), section_pairs(doc, &SectionWriter::write_header));
        EXPECT_EQ(section_pairs(*read, &SectionWriter::write_tables), section_pairs(doc, &SectionWriter::write_tables));
        EXPECT_EQ(section_pairs(*read, &SectionWriter::write_blocks), section_pairs(doc, &SectionWriter::write_blocks));
        EXPECT_EQ(section_pairs(*read, &SectionWriter::write_objects), section_pairs(doc, &SectionWriter::write_objects));
        // Every model- and paper-space entity is read.
        for (const char* space : {"*Model_Space", "*Paper_Space"})
            for (Handle h : doc.block_records.get(space)->entity_handles)
                EXPECT_TRUE(read->entity_index.contains(h)) << space << " " << h.value;
        for (const SharedEntity& e : read->entities) {
            // A block's BLOCK entity is read from the BLOCKS section; the
            // drawing in memory keeps only its handle in the block record.
            if (e->get_if<Block>()) continue;
            SCOPED_TRACE(fmt::format("{} {:X}", e->entity_type(), e->handle().value));
            auto it = doc.entity_index.find(e->handle());
            ASSERT_NE(it, doc.entity_index.end());
            const EntityType& original = *doc.entities[it->second];
            EntityType same = *e;
            // The reader records the paper-space group the writer adds.
            if (!original.common().paper_space) same.common_mut().paper_space.reset();
            EntityType expected = original;
            if (MText* m = expected.get_if_mut<MText>()) {
                // Written with paragraph codes and an explicit direction.
                std::string scratch;
                m->value = std::string(paragraph_breaks(m->value, scratch));
                if (!m->direction) m->direction = Vector3{std::cos(m->rotation), std::sin(m->rotation), 0};
            }
            if (Spline* s = expected.get_if_mut<Spline>(); s && s->flags.rational) {
                // Written with one weight per control point, 1.0 where the
                // list is shorter.
                s->weights.resize(s->control_points.size(), 1.0);
            }
            EXPECT_EQ(same, expected);
        }
        // Written again, the drawing read gives the same bytes.
        EXPECT_EQ(write_bytes(*read, DxfVersion::AC1024, binary), first);
    }
}

TEST(DxfRoundTrip, InsertWithAttributesWritesAgainTheSame) {
    const CadDocument doc = sample_drawing(true);
    for (DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1024, DxfVersion::AC1032}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(fmt::format("{} {}", dxf_version_name(v), binary ? "binary" : "text"));
            auto first = write_bytes(doc, v, binary);
            auto read = read_back(first);
            ASSERT_TRUE(read) << read.error().to_string();
            read->objects = doc.objects;
            const Insert* with_attributes = nullptr;
            for (const SharedEntity& e : read->entities)
                if (const Insert* i = e->get_if<Insert>(); i && !i->attributes.empty()) with_attributes = i;
            ASSERT_NE(with_attributes, nullptr);
            ASSERT_EQ(with_attributes->attributes.size(), 2u);
            EXPECT_EQ(with_attributes->attributes[1].tag, "TAG2");
            EXPECT_EQ(with_attributes->attributes[1].value, "two");
            EXPECT_TRUE(with_attributes->seqend.handle.has_value());
            const DxfVersion written = binary && v < DxfVersion::AC1021 ? DxfVersion::AC1024 : v;
            EXPECT_EQ(write_bytes(*read, written, binary), first);
        }
    }
}

// A text's tab and carets go to a text file in the caret forms the reader
// turns back ("1.^I" of a numbered MTEXT line, as the authoring application
// writes it), to a binary file as they are; both read back as written.
TEST(DxfRoundTrip, TextsKeepTabsAndCarets) {
    struct Case {
        std::string text, line;
    } cases[] = {
        {"1.\tFirst", "1.^IFirst"},
        {"\t", "^I"},
        {"a^b", "a^ b"},
        {"a^ b", "a^  b"},
        {"^", "^ "},
        {"^J and ^I as typed", "^ J and ^ I as typed"},
        {"^\tx", "^ ^Ix"},
    };
    CadDocument doc;
    for (const Case& c : cases) {
        MText m;
        m.value = c.text;
        ASSERT_TRUE(doc.add_entity(m));
    }
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const auto bytes = write_bytes(doc, DxfVersion::AC1032, binary);
        const std::vector<Pair> pairs = read_pairs(bytes);
        for (const Case& c : cases)
            EXPECT_NE(std::ranges::find(pairs, Pair{1, binary ? c.text : c.line}), pairs.end()) << c.line;
        auto read = read_back(bytes);
        ASSERT_TRUE(read) << read.error().to_string();
        std::vector<std::string> back;
        for (const SharedEntity& e : read->entities)
            if (const MText* m = e->get_if<MText>()) back.push_back(m->value);
        ASSERT_EQ(back.size(), std::size(cases));
        for (std::size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], cases[i].text);
    }
}

// An application whose name DXF cannot hold is written under a name of its
// own, and every 1001 names it so: the extended data of the model and the
// groups kept as read of a record of an unknown kind alike.
TEST(DxfRoundTrip, KeptGroupsNameTheApplicationAsItsRecord) {
    const std::string text =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nAPPID\n5\n9\n"
        "70\n2\n0\nAPPID\n5\n13\n330\n9\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n2\nMY APP\n70\n0\n"
        "0\nAPPID\n5\n14\n330\n9\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n2\nMYAPP\n70\n0\n0\nENDTAB\n"
        "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
        "1001\nMY APP\n1070\n1\n0\nACME_WIDGET\n5\n2B\n8\n0\n100\nAcDbEntity\n1001\nMY APP\n1070\n2\n0\nENDSEC\n"
        "0\nEOF\n";
    auto reader = reader::DxfReader::from_bytes(std::as_bytes(std::span(text)));
    ASSERT_TRUE(reader);
    auto doc = std::move(*reader).read();
    ASSERT_TRUE(doc) << doc.error().to_string();
    const std::vector<Pair> pairs = read_pairs(write_bytes(*doc, DxfVersion::AC1032, false));
    std::vector<std::string> applications;
    for (const Pair& p : pairs)
        if (p.first == 1001) applications.push_back(p.second);
    EXPECT_EQ(applications, (std::vector<std::string>{"MYAPP1", "MYAPP1"}));
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
