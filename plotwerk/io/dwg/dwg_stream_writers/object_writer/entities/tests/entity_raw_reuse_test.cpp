// Entities that go back to a file as read: an unchanged entity of a drawing
// read from a file of the target version is copied from R2004 on, anything
// the record can no longer vouch for makes it encoded, and an unknown
// entity reaches the file only through its stored record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::read_drawing;

// The fixture drawing written at `v` and read back: its entities carry the
// records they were read with. Handles are kept, so the model line is found
// under its own.
struct ReadFixture {
    CadDocument doc;
    Handle line;
};
ReadFixture read_fixture(DxfVersion v) {
    const testing::WriterFixture f = testing::writer_fixture(v);
    return {read_drawing(dwg_writer::write_to_vec(f.doc).value()), f.model_line};
}

// Changes an entity while keeping the record it was read with, as a pass
// that forgot to drop it would.
void change_keeping_record(CadDocument& doc, Handle h, const std::function<void(EntityType&)>& change) {
    const RawRecord raw = doc.get_entity(h)->common().raw_record;
    EntityType* e = doc.get_entity_mut(h);
    change(*e);
    e->common_mut().raw_record = raw;
}

struct ReuseCase {
    const char* name;
    DxfVersion read_at;
    std::function<void(CadDocument&, Handle)> prepare;
    bool copied;
};

TEST(EntityRawReuse, DecidesWhenTheRecordAsReadIsCopied) {
    const auto unchanged = [](CadDocument&, Handle) {};
    const ReuseCase cases[] = {
        {"unchanged R2004", DxfVersion::AC1018, unchanged, true},
        {"unchanged R2007", DxfVersion::AC1021, unchanged, true},
        {"R2000 is always encoded", DxfVersion::AC1015, unchanged, false},
        {"written at another version", DxfVersion::AC1018,
         [](CadDocument& d, Handle) { d.version = DxfVersion::AC1021; }, false},
        {"R2010 without the handle-stream size", DxfVersion::AC1024, unchanged, false},
        {"R2010 with the kept record", DxfVersion::AC1024,
         [](CadDocument& d, Handle h) {
             d.raw_records[h.value] = StoredRawRecord{19, d.get_entity(h)->common().raw_record, 0,
                                                      static_cast<std::uint8_t>(DxfVersion::AC1024)};
         },
         true},
        {"extended data of a registered application", DxfVersion::AC1018,
         [](CadDocument& d, Handle h) {
             change_keeping_record(d, h, [](EntityType& e) {
                 ExtendedDataRecord r("ACAD");
                 r.values.push_back(XDataValue::string("kept"));
                 e.common_mut().extended_data_mut().add_record(r);
             });
         },
         true},
        {"extended data of an application the drawing lacks", DxfVersion::AC1018,
         [](CadDocument& d, Handle h) {
             change_keeping_record(d, h, [](EntityType& e) {
                 ExtendedDataRecord r("NOT_REGISTERED");
                 r.values.push_back(XDataValue::string("x"));
                 e.common_mut().extended_data_mut().add_record(r);
             });
         },
         false},
        {"paper space mode outside the paper-space block", DxfVersion::AC1018,
         [](CadDocument& d, Handle h) {
             change_keeping_record(d, h, [](EntityType& e) { e.common_mut().paper_space = 1; });
         },
         false},
    };
    for (const ReuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto [doc, line] = read_fixture(c.read_at);
        ASSERT_TRUE(doc.get_entity(line)->common().raw_record);
        c.prepare(doc, line);
        const DwgObjectWriter w = DwgObjectWriter::create(doc).value();
        EXPECT_EQ(w.reusable_raw_record(*doc.get_entity(line)).has_value(), c.copied);
    }

    // Changed through the document, the entity loses its record.
    auto [doc, line] = read_fixture(DxfVersion::AC1018);
    doc.get_entity_mut(line)->get_if_mut<Line>()->end = {9, 9, 0};
    EXPECT_FALSE(DwgObjectWriter::create(doc).value().reusable_raw_record(*doc.get_entity(line)));

    // An attribute's extension dictionary owner override keeps the
    // entity encoded.
    doc = read_fixture(DxfVersion::AC1018).doc;
    DwgObjectWriter w = DwgObjectWriter::create(doc).value();
    w.owner_overrides.emplace(line, Handle(1));
    EXPECT_FALSE(w.reusable_raw_record(*doc.get_entity(line)));
}

// A stale record goes to the file as it is: the copy, not the model, is
// what reads back.
TEST(EntityRawReuse, TheCopiedRecordIsWhatReadsBack) {
    for (const DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1021}) {
        SCOPED_TRACE(std::string(dxf_version_name(v)));
        auto [doc, line] = read_fixture(v);
        const Line before = *doc.get_entity(line)->get_if<Line>();
        change_keeping_record(doc, line, [](EntityType& e) { e.get_if_mut<Line>()->end = {40, 40, 0}; });
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(doc).value());
        ASSERT_TRUE(back.get_entity(line));
        EXPECT_EQ(back.get_entity(line)->get_if<Line>()->end, before.end);

        // Written at another version the model is encoded.
        doc.version = v == DxfVersion::AC1018 ? DxfVersion::AC1021 : DxfVersion::AC1018;
        const CadDocument other = read_drawing(dwg_writer::write_to_vec(doc).value());
        EXPECT_EQ(other.get_entity(line)->get_if<Line>()->end, (Vector3{40, 40, 0}));
    }
}

// An unknown entity has no encoder: its stored record of the target version
// (or of any version) is copied; another version's record refuses the
// write, since the file would lose the entity.
TEST(EntityRawReuse, UnknownEntitiesOnlyThroughTheirStoredRecord) {
    struct Case {
        DxfVersion read_at;
        std::uint8_t stored_version;
        bool written;
    };
    for (const Case c : {Case{DxfVersion::AC1018, static_cast<std::uint8_t>(DxfVersion::AC1018), true},
                         Case{DxfVersion::AC1015, 255, true},
                         Case{DxfVersion::AC1018, static_cast<std::uint8_t>(DxfVersion::AC1015), false}}) {
        SCOPED_TRACE(std::string(dxf_version_name(c.read_at)) + " stored " +
                     std::to_string(c.stored_version));
        auto [doc, line] = read_fixture(c.read_at);
        const EntityType& read = *doc.get_entity(line);
        UnknownEntity u = UnknownEntity::make("ACME_LINE");
        u.common = read.common();
        const auto& bytes = *read.common().raw_record;
        u.raw_record.emplace(bytes.size());
        std::memcpy(u.raw_record->data(), bytes.data(), bytes.size());
        u.dwg_version = c.stored_version;
        const Line as_read = *read.get_if<Line>();
        doc.entities[doc.entity_index.at(line)] = std::make_shared<EntityType>(EntityType(std::move(u)));

        const auto written = dwg_writer::write_to_vec(doc);
        if (!c.written) {
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().to_string(),
                      "Not implemented: Cannot encode custom entity ACME_LINE at handle " + line.to_string() + " as DWG " +
                          std::string(dxf_version_name(c.read_at)) + ": compatible raw DWG data is required");
            EXPECT_TRUE(dwg_writer::left_out_kinds(doc).empty());
            continue;
        }
        const CadDocument back = read_drawing(written.value());
        const EntityType* e = back.get_entity(line);
        ASSERT_TRUE(e);
        for (const auto& k : dwg_writer::left_out_kinds(doc)) EXPECT_NE(k.kind, "ACME_LINE");
        const BlockRecord* model = back.block_records.get("*Model_Space");
        ASSERT_TRUE(model);
        EXPECT_NE(std::find(model->entity_handles.begin(), model->entity_handles.end(), line),
                  model->entity_handles.end());
        ASSERT_TRUE(e->get_if<Line>());
        EXPECT_EQ(e->get_if<Line>()->end, as_read.end);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
