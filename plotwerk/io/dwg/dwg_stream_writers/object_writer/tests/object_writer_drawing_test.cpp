// A drawing written as an objects section and read back record by record
// with the record reader and the entity decoders: table records, blocks
// with their entities, dictionaries and layouts, at each version.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace ent = object_reader::entities;

using Fixture = testing::WriterFixture;
Fixture drawing(DxfVersion v) { return testing::writer_fixture(v); }

// Pairs a reader with its own copy of the offsets, keyed by raw handle value. The copy is needed
// because the reader takes over the other map, and the tests look up a record's offset before
// asking the reader for it.
struct ReadBack {
    DwgObjectReader reader;
    std::map<std::uint64_t, std::uint32_t> offsets;
};

// Fills both maps from the writer's list. emplace keeps the first entry for a key, so a handle
// listed twice takes up one place in the map.
ReadBack read_back(const ObjectsSectionOutput& out, DxfVersion v) {
    DwgObjectReader::HandleOffsets offsets;
    std::map<std::uint64_t, std::uint32_t> ordered;
    for (const auto& [h, off] : out.handle_offsets) {
        offsets.emplace(Handle(h), off);
        ordered.emplace(h, off);
    }
    return {DwgObjectReader::create(out.objects_data, v, std::move(offsets)).value(), ordered};
}

class DrawingReadBack : public ::testing::TestWithParam<DxfVersion> {};

// Writes the fixture drawing once, then looks up each record through its handle and decodes it.
// Table records and layouts are checked through their common data, and the chosen entities through
// their geometry as well.
TEST_P(DrawingReadBack, EveryRecordReadsBack) {
    const DxfVersion v = GetParam();
    const Fixture f = drawing(v);
    const CadDocument& doc = f.doc;
    const auto out = DwgObjectWriter::write_with_class_metadata(DwgObjectWriter::create(doc).value()).value();
    const ReadBack rb = read_back(out, v);
    // The map folds repeated handles together while the list keeps them, so 40 list entries with
    // one repeat would leave 39 here.
    EXPECT_EQ(rb.offsets.size(), out.handle_offsets.size()) << "a handle was written twice";

    // Every table record, with its name and owner.
    auto table_record = [&](Handle h, std::uint16_t type, Handle table, std::string_view name) {
        SCOPED_TRACE(std::string(name));
        auto rec = rb.reader.read_record_at(rb.offsets.at(h.value));
        // A failed ASSERT returns from this lambda only, so the loops below still go on to the
        // remaining records.
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->type_code, type);
        const NonEntityCommonData c = read_common_non_entity_data(rb.reader, rec->reader, rec->type_code);
        EXPECT_EQ(c.common.handle, h);
        EXPECT_EQ(c.owner, table);
        // Strings may sit in a stream of their own; where the record has none, the name is read
        // from the main stream, directly after the common data.
        DwgBitReader& t = rec->reader.text ? *rec->reader.text : rec->reader.main();
        EXPECT_EQ(t.read_variable_text(), name);
        EXPECT_FALSE(rec->reader.main().has_error());
    };
    // The expected type codes are literals, so a wrong constant on the writing side fails here
    // instead of agreeing with itself.
    for (const Layer& l : doc.layers) table_record(l.handle, 51, doc.layers.handle(), l.name);
    for (const TextStyle& s : doc.text_styles) table_record(s.handle, 53, doc.text_styles.handle(), s.name);
    for (const LineType& lt : doc.line_types) table_record(lt.handle, 57, doc.line_types.handle(), lt.name);
    for (const VPort& p : doc.vports) table_record(p.handle, 65, doc.vports.handle(), p.name);
    for (const AppId& a : doc.app_ids) table_record(a.handle, 67, doc.app_ids.handle(), a.name);
    for (const DimStyle& d : doc.dim_styles) table_record(d.handle, 69, doc.dim_styles.handle(), d.name);
    for (const BlockRecord& b : doc.block_records) {
        table_record(b.handle, 49, doc.block_records.handle(), b.name);
        // The block record only names its BLOCK and ENDBLK entities by handle; both must have been
        // written as records too.
        EXPECT_TRUE(rb.offsets.contains(b.block_entity_handle.value)) << b.name;
        EXPECT_TRUE(rb.offsets.contains(b.block_end_handle.value)) << b.name;
    }

    // The entities decode to what was written, on the layer they name.
    auto entity = [&](Handle h, std::uint16_t type) {
        auto rec = rb.reader.read_record_at(rb.offsets.at(h.value));
        // EXPECT is used here because ASSERT needs a function returning void, and this lambda
        // returns the decoded pair.
        EXPECT_TRUE(rec);
        EXPECT_EQ(rec->type_code, type);
        const EntityCommonData c = read_common_entity_data(rb.reader, rec->reader, rec->type_code);
        EXPECT_EQ(c.common.handle, h);
        // The common data must be read first: it leaves the reader at the start of the body, and
        // the decoder is also given the result.
        auto body = ent::decode_entity_body(rb.reader, rec->reader, rec->type_code, c);
        EXPECT_FALSE(rec->reader.main().has_error());
        return std::make_pair(c, body.value());
    };
    const auto [line_common, line_body] = entity(f.model_line, 19);
    EXPECT_EQ(line_common.layer, f.walls);
    EXPECT_EQ(line_common.entity_mode, 2);
    const auto& line = std::get<ent::LineData>(line_body);
    // The coordinates and radii expected here come from the fixture, so changing its geometry
    // means changing them too.
    EXPECT_EQ(line.start, (DwgPoint3{1, 2, 0}));
    EXPECT_EQ(line.end, (DwgPoint3{3, 2, 0}));
    const auto [arc_common, arc_body] = entity(f.arc, 17);
    EXPECT_EQ(std::get<ent::ArcData>(arc_body).radius, 2.0);
    EXPECT_EQ(std::get<ent::CircleData>(entity(f.circle, 18).second).center, (DwgPoint3{-1, 0, 4}));
    EXPECT_EQ(std::get<ent::PointData>(entity(f.point, 27).second).position, (DwgPoint3{7, 8, 9}));
    const auto [block_common, block_body] = entity(f.block_line, 19);
    // Mode 2, seen above, marks an entity of model space. Mode 0 marks one whose owner is stored
    // explicitly, which is why the owner is compared here.
    EXPECT_EQ(block_common.entity_mode, 0);
    EXPECT_EQ(block_common.owner, f.block);
    EXPECT_EQ(std::get<ent::LineData>(block_body).end, (DwgPoint3{0, 0, 5}));

    // The named object dictionary and the layouts reach the file.
    ASSERT_TRUE(rb.offsets.contains(doc.header.named_objects_dictionary.value));
    // Counting the layouts keeps the loop from passing without having checked anything.
    std::size_t layouts = 0;
    for (const auto& [h, o] : doc.objects) {
        if (!o.get_if<Layout>()) continue;
        ++layouts;
        auto rec = rb.reader.read_record_at(rb.offsets.at(h.value));
        ASSERT_TRUE(rec);
        const NonEntityCommonData c = read_common_non_entity_data(rb.reader, rec->reader, rec->type_code);
        EXPECT_EQ(c.common.handle, h);
        EXPECT_FALSE(rec->reader.main().has_error());
    }
    EXPECT_GE(layouts, 2u);
}

// The version name becomes the suffix of each test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Versions, DrawingReadBack,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
                                           DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032),
                         [](const auto& info) { return std::string(dxf_version_name(info.param)); });

// The phases come in their order: control objects, table records, then
// each block record with its BLOCK, entities and ENDBLK, then objects.
TEST(DwgObjectWriterOrder, BlocksAndEntitiesInOrder) {
    const Fixture f = drawing(DxfVersion::AC1015);
    const CadDocument& doc = f.doc;
    const auto out = DwgObjectWriter::write_with_class_metadata(DwgObjectWriter::create(doc).value()).value();
    std::vector<std::uint64_t> order;
    // The list is in the order of writing, so an index in it tells when a record was written.
    for (const auto& [h, off] : out.handle_offsets) order.push_back(h);
    // A handle that was not written gives order.size(), one past the last real position.
    auto pos = [&](Handle h) { return std::find(order.begin(), order.end(), h.value) - order.begin(); };
    const BlockRecord& model = *doc.block_records.get("*Model_Space");
    EXPECT_LT(pos(doc.dim_styles.handle()), pos(doc.layers.get("0")->handle));
    EXPECT_LT(pos(doc.dim_styles.get("Standard")->handle), pos(model.handle));
    // Adding one demands direct neighbours, not just the right order: with the model space record
    // at 20, BLOCK must be at 21 and the first line at 22. The point is the last entity, so ENDBLK
    // must follow it at once.
    EXPECT_EQ(pos(model.handle) + 1, pos(model.block_entity_handle));
    EXPECT_EQ(pos(model.block_entity_handle) + 1, pos(f.model_line));
    EXPECT_EQ(pos(f.model_line) + 1, pos(f.arc));
    EXPECT_EQ(pos(f.point) + 1, pos(model.block_end_handle));
    EXPECT_LT(pos(doc.block_records.get("A")->block_end_handle), pos(doc.header.named_objects_dictionary));

    // R2000 links: the middle entity of a chain of consecutive handles
    // carries no links; the first and last name their neighbours.
    const ReadBack rb = read_back(out, DxfVersion::AC1015);
    auto links = [&](Handle h) {
        auto rec = rb.reader.read_record_at(rb.offsets.at(h.value)).value();
        const EntityCommonData c = read_common_entity_data(rb.reader, rec.reader, rec.type_code);
        // A link the record does not carry becomes a null handle, so both ends of the chain can be
        // compared like any other link.
        return std::make_pair(c.previous_entity.value_or(Handle{}), c.next_entity.value_or(Handle{}));
    };
    EXPECT_EQ(links(f.model_line), std::make_pair(Handle{}, f.arc));
    EXPECT_EQ(links(f.point), std::make_pair(f.circle, Handle{}));
}

// Checks the fixed-size area at the end of a line type record that holds the texts of its dashes.
// Only this one record is written, by a direct call, and its fields are read in file order until
// the area is reached.
TEST(DwgObjectWriterTables, LineTypeStringArea) {
    // Holds the size of the area in bytes and the place in it where the dash's text is expected to
    // start.
    struct Case {
        DxfVersion version;
        std::size_t area;
        std::size_t offset;
    };
    for (const Case c : {Case{DxfVersion::AC1014, 256, 1}, Case{DxfVersion::AC1015, 256, 0},
                         Case{DxfVersion::AC1021, 512, 0}}) {
        Fixture f = drawing(c.version);
        auto w = DwgObjectWriter::create(f.doc).value();
        w.write_line_type(*f.doc.line_types.get("Dashed"));
        // Builds the section output by hand from the writer's own buffers, since the full write is
        // not run. The only record therefore starts at offset 0.
        const ReadBack rb = read_back(
            ObjectsSectionOutput{.objects_data = w.objects_data, .handle_offsets = w.handle_offsets}, c.version);
        auto rec = rb.reader.read_record_at(0).value();
        read_common_non_entity_data(rb.reader, rec.reader, rec.type_code);
        DwgBitReader& t = rec.reader.text ? *rec.reader.text : rec.reader.main();
        DwgBitReader& m = rec.reader.main();
        EXPECT_EQ(t.read_variable_text(), "Dashed");
        // Up to AC1018 the flags are a bit, a short and a bit; later versions merge them into one
        // short. The values are dropped, but reading the wrong form would misplace the fields that
        // follow.
        if (c.version <= DxfVersion::AC1018) {
            m.read_bit();
            m.read_bit_short();
            m.read_bit();
        } else {
            m.read_bit_short();
        }
        EXPECT_EQ(t.read_variable_text(), "- - -");
        EXPECT_EQ(m.read_bit_double(), 1.5);
        EXPECT_EQ(m.read_byte(), 65);
        // The loop below reads exactly two dashes, so another count has to stop the test before
        // the reads go astray.
        ASSERT_EQ(m.read_byte(), 2);
        std::int16_t text_offset = -1;
        for (int i = 0; i < 2; ++i) {
            m.read_bit_double();
            const std::int16_t off = m.read_bit_short();
            // The second dash is the one with text, and its short is the start of that text within
            // the area. The other dash fields are read only to move past them.
            if (i == 1) text_offset = off;
            m.read_bytes(16);
            m.read_bit_double();
            m.read_bit_double();
            m.read_bit_short();
        }
        // The starting value of -1 turns into a huge number in this cast, so it cannot match an
        // expected offset.
        EXPECT_EQ(static_cast<std::size_t>(text_offset), c.offset) << dxf_version_name(c.version);
        const std::vector<std::byte> area = m.read_bytes(c.area);
        EXPECT_FALSE(m.has_error());
        // Characters take two bytes in the 512-byte area and one in the other. The text has three,
        // so for AC1014 G is at byte 1, S at 3 and the ending zero at 4; for AC1021 they are at 0,
        // 4 and 6, low byte first.
        const std::size_t unit = c.area == 512 ? 2 : 1;
        EXPECT_EQ(area[c.offset], std::byte{'G'});
        EXPECT_EQ(area[c.offset + 2 * unit], std::byte{'S'});
        EXPECT_EQ(area[c.offset + 3 * unit], std::byte{0});
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
