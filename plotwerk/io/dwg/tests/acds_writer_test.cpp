// The data store section as written: its segment layout, that our reader
// finds each payload under its handle again, the section kept as read when
// the payloads did not change, and solids of AC1027 and later files
// carrying their SAB data through a whole write and read.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/io/dwg/acds_reader.hpp"
#include "plotwerk/io/dwg/acds_writer.hpp"
#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_reader_restore.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using dwg_writer::AcdsEntry;
using Bytes = std::vector<std::byte>;

constexpr std::string_view kSabAsmEnd{"\x0E\x03" "End\x0E\x02" "of\x0E\x03" "ASM\x0D\x04" "data", 20};

// Frames the body with the start and end markers, 34 bytes in all, so that the reader can
// recognise the payload.
Bytes sab(std::string_view body) {
    Bytes b;
    for (std::string_view part : {std::string_view("ASM BinaryFile"), body, kSabAsmEnd})
        for (char c : part) b.push_back(static_cast<std::byte>(c));
    return b;
}

// Reads n bytes, low byte first, without a bounds check; n may be at most 8. Each byte is widened
// to 64 bits before the shift, since shifting an int by 32 or more is undefined.
std::uint64_t le(const Bytes& b, std::size_t at, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= std::uint64_t{std::to_integer<std::uint8_t>(b[at + i])} << (8 * i);
    return v;
}
// A segment starts with two signature bytes followed by a name of exactly six characters, so the
// name is read from bytes 2 to 7.
std::string name_at(const Bytes& b, std::size_t at) {
    std::string s;
    for (std::size_t i = 2; i < 8; ++i) s.push_back(static_cast<char>(b[at + i]));
    return s;
}

TEST(AcdsWriter, SegmentLayout) {
    CadDocument doc;
    // With no entries and no store kept in the document there is nothing to write, and the result
    // is empty rather than a bare header.
    EXPECT_TRUE(dwg_writer::acds_data(doc, DxfVersion::AC1032, {}).empty());

    const std::vector<AcdsEntry> entries{{Handle(0x2F), sab("first")}, {Handle(0x1A), sab("second payload")}};
    const Bytes s = dwg_writer::acds_data(doc, DxfVersion::AC1032, entries);
    ASSERT_GE(s.size(), 128u);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(s.data()), 4), "jard");
    EXPECT_EQ(le(s, 52, 4), s.size());
    // The 8 matches the index slots checked below: slots 1 to 7 for the seven segments, and slot
    // 0, which stays empty.
    EXPECT_EQ(le(s, 32, 4), 8u);

    // The segment index names every segment by its offset and size; the
    // segments follow each other from offset 128 in the writer's order.
    const std::size_t segidx = le(s, 24, 4);
    ASSERT_EQ(name_at(s, segidx), "segidx");
    // Each pair is a segment's index and name, in file order. The two orders differ: the segment
    // index itself has number 1 but is written last.
    const std::pair<std::uint32_t, const char*> order[] = {{2, "_data_"}, {3, "_data_"}, {4, "datidx"}, {5, "schdat"},
                                                           {6, "schidx"}, {7, "search"}, {1, "segidx"}};
    std::size_t at = 128;
    for (const auto& [index, name] : order) {
        // The slots follow the 48-byte segment header, 12 bytes each: an 8-byte offset, then a
        // 4-byte size. Index 2 is therefore found at segidx + 72.
        const std::size_t entry = segidx + 48 + 12 * index;
        EXPECT_EQ(le(s, entry, 8), at) << name;
        const std::size_t size = le(s, entry + 8, 4);
        // The size stands both in the index and in the segment's own header, and the two must
        // agree. Adding it to at then proves that the next segment follows without a gap.
        EXPECT_EQ(le(s, at + 16, 8), size) << name;
        EXPECT_EQ(size % 16, 0u) << name;
        EXPECT_EQ(name_at(s, at), name);
        EXPECT_EQ(le(s, at + 8, 4), index) << name;
        at += size;
    }
    // The last segment has to end exactly at the end of the section, so no bytes are left over.
    EXPECT_EQ(at, s.size());
    EXPECT_EQ(le(s, segidx + 48, 8), 0u);

    // Data entries and index entries in the list's order.
    EXPECT_EQ(le(s, 128 + 48 + 8, 8), 0x2Fu);
    // The second record's entry lies 20 bytes behind the first, in the same data segment. Its
    // handle is 8 bytes into the entry, at 128 + 48 + 20 + 8 = 204.
    EXPECT_EQ(le(s, 128 + 48 + 20 + 8, 8), 0x1Au);
    const std::size_t datidx = le(s, segidx + 48 + 12 * 4, 8);
    EXPECT_EQ(le(s, datidx + 48, 4), 2u);
    // Index entries start at 56 and take 12 bytes each, so this reads the second field of the
    // second entry. Its value 20 is where the second 20-byte data entry begins, counted from the
    // first.
    EXPECT_EQ(le(s, datidx + 56 + 12 + 4, 4), 20u);

    // Search triples sorted by handle: (0x1A, 1, 1) then (0x2F, 1, 0).
    const Bytes search = dwg_writer::build_acds_search_segment(std::vector<std::uint32_t>{0x2F, 0x1A});
    EXPECT_EQ(search.size(), 192u);
    // For two handles the triples begin at 48 + 12 + 16 + 16 = 92, and each takes three 8-byte
    // values, so the second one begins at 116.
    const std::size_t triples = 48 + 12 + 2 * 8 + 16;
    // The third value of a triple is the handle's position in the unsorted list: 0x1A was second
    // and has 1, 0x2F was first and has 0.
    const std::uint64_t expected[] = {0x1A, 1, 1, 0x2F, 1, 0};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(le(search, triples + 8 * i, 8), expected[i]) << i;

    // Our reader takes each payload back under its handle.
    HandleSet none;
    // The empty candidate set rules out pairing by count, so each payload has to be found through
    // its own record.
    const auto pairs = dwg_reader::extract_acds_record_blobs(s, none);
    ASSERT_EQ(pairs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(pairs[i].first, entries[i].first);
        EXPECT_EQ(Bytes(reinterpret_cast<const std::byte*>(pairs[i].second.data()),
                        reinterpret_cast<const std::byte*>(pairs[i].second.data()) + pairs[i].second.size()),
                  entries[i].second);
    }
}

TEST(AcdsWriter, KeepsTheSectionAsReadWhilePayloadsAreUnchanged) {
    const std::vector<AcdsEntry> entries{{Handle(0x40), sab("solid")}};
    CadDocument doc;
    doc.source_version = static_cast<std::uint8_t>(DxfVersion::AC1032);
    // These four bytes are no valid section, so getting them back shows that the store is copied
    // and not built again.
    doc.acds_data = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'k', 'e', 'p', 't'});
    // The fingerprint covers the handle and the payload bytes. It has to match the entries being
    // written, along with the version, before the stored section is used again.
    doc.sab_fingerprints = {dwg_reader::sab_fingerprint(Handle(0x40), entries[0].second)};
    const Bytes kept{std::byte{'k'}, std::byte{'e'}, std::byte{'p'}, std::byte{'t'}};
    EXPECT_EQ(dwg_writer::acds_data(doc, DxfVersion::AC1032, entries), kept);
    // Another version, or changed payloads, get a section of their own.
    EXPECT_NE(dwg_writer::acds_data(doc, DxfVersion::AC1027, entries), kept);
    const std::vector<AcdsEntry> changed{{Handle(0x40), sab("solid, changed")}};
    const Bytes rebuilt = dwg_writer::acds_data(doc, DxfVersion::AC1032, changed);
    EXPECT_NE(rebuilt, kept);
    // A rebuilt section takes nothing from the stale store: a document without one gives the same
    // bytes.
    EXPECT_EQ(dwg_writer::acds_data(CadDocument{}, DxfVersion::AC1032, changed), rebuilt);
    // No payloads left: a store as read that held none is kept, one that
    // held some is not written.
    EXPECT_TRUE(dwg_writer::acds_data(doc, DxfVersion::AC1032, {}).empty());
    doc.sab_fingerprints.clear();
    EXPECT_EQ(dwg_writer::acds_data(doc, DxfVersion::AC1032, {}), kept);
}

// A section that cannot be fetched gives nullopt, so the tests can tell a missing section from one
// with unexpected content.
std::optional<Bytes> section_of(const Bytes& file, std::string_view name) {
    DwgContainerReader reader(std::make_shared<const Bytes>(file), false);
    const DwgFileHeaderInfo info = reader.read_file_header().value();
    auto bytes = reader.get_section_buffer(std::string(name), info);
    if (!bytes) return std::nullopt;
    return *bytes;
}

// Turns the binary model back into SAT text, because the tests start from text and the file holds
// SAB. A model that cannot be decoded gives an empty string, which then fails the comparison with
// the sample.
std::string model_of(const AcisData& d) {
    auto r = acis::SabReader::read_with_consumed(d.sab);
    return r ? acis::SatWriter::write(r->document) : std::string();
}

class AcdsFile : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(AcdsFile, SolidsCarryTheirModelThroughTheDataStore) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    Solid3D solid = Solid3D::make();
    // The entity starts with text only, and without the terminator. Writing it at these versions
    // must therefore convert the model to SAB before it can go into the data store.
    solid.acis_data.sat = AcisData::strip_sat_terminator(acis::testing::kSampleSolidSat);
    const Handle s = f.doc.add_entity(solid).value();
    Region region = Region::make();
    region.acis_data.sat = solid.acis_data.sat;
    const Handle r = f.doc.add_entity(region).value();
    // A modeler that the writer cannot store would be listed here as a left-out entity, which
    // gives a clearer failure than a missing entity after the read.
    for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(f.doc))
        EXPECT_FALSE(k.entity) << dwg_writer::left_out_kind_line(k);

    const Bytes file = dwg_writer::write_to_vec(f.doc).value();
    const auto store = section_of(file, "AcDb:AcDsPrototype_1b");
    ASSERT_TRUE(store);
    CadDocument back = dwg_reader::DwgReader::from_bytes(file, {}).read().value();
    for (Handle h : {s, r}) {
        const EntityType* e = back.get_entity(h);
        ASSERT_TRUE(e) << h.to_string();
        // Both handles name modelers, so whatever is not a Solid3D must be the Region; that second
        // lookup is not checked.
        const AcisData* data = e->get_if<Solid3D>() ? &e->get_if<Solid3D>()->acis_data : &e->get_if<Region>()->acis_data;
        EXPECT_TRUE(data->is_binary);
        EXPECT_EQ(model_of(*data), acis::testing::kSampleSolidSat) << h.to_string();
    }

    // Written again at its own version, the drawing keeps the store as read.
    const Bytes again = dwg_writer::write_to_vec(back).value();
    // Comparing the whole section shows that reading and writing kept the handles and payloads,
    // since a change in either would lead to a new section.
    EXPECT_EQ(section_of(again, "AcDb:AcDsPrototype_1b"), store);
}

// The version names become test name suffixes, for which GoogleTest allows only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Versions, AcdsFile, ::testing::Values(DxfVersion::AC1027, DxfVersion::AC1032),
                         [](const auto& info) { return std::string(dxf_version_name(info.param)); });

// The parameterised tests are registered as Versions/AcdsFile, so this plain suite with the same
// base name does not clash with them.
TEST(AcdsFile, KeptStoreOnlyForTheSourceVersion) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1027);
    f.doc.source_version = static_cast<std::uint8_t>(DxfVersion::AC1027);
    const std::vector<std::uint8_t> kept{'j', 'a', 'r', 'd', 0, 1, 2, 3};
    f.doc.acds_data = std::make_shared<const std::vector<std::uint8_t>>(kept);
    const auto store = section_of(dwg_writer::write_to_vec(f.doc).value(), "AcDb:AcDsPrototype_1b");
    ASSERT_TRUE(store);
    // The eight bytes must come back with their own length, without padding from the container.
    EXPECT_EQ(store->size(), kept.size());
    // Only the target version changes. The store belongs to AC1027, and the drawing has no
    // payloads from which to build another, so the section disappears.
    f.doc.version = DxfVersion::AC1032;
    EXPECT_FALSE(section_of(dwg_writer::write_to_vec(f.doc).value(), "AcDb:AcDsPrototype_1b"));
}

// The AC1021 layout carries the data store too: a drawing read from such a
// file writes its store back, and reads it again.
TEST(AcdsFileAc21, KeepsTheDrawingsStore) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1021);
    f.doc.source_version = static_cast<std::uint8_t>(DxfVersion::AC1021);
    const std::vector<std::uint8_t> kept{'j', 'a', 'r', 'd', 0, 1, 2, 3};
    f.doc.acds_data = std::make_shared<const std::vector<std::uint8_t>>(kept);
    const Bytes file = dwg_writer::write_to_vec(f.doc).value();
    const auto store = section_of(file, "AcDb:AcDsPrototype_1b");
    ASSERT_TRUE(store);
    EXPECT_EQ(*store, Bytes(reinterpret_cast<const std::byte*>(kept.data()),
                            reinterpret_cast<const std::byte*>(kept.data()) + kept.size()));
    CadDocument back = dwg_reader::DwgReader::from_bytes(file, {}).read().value();
    // The reader has to hand on the raw bytes even though they hold no segments, because a later
    // write depends on them.
    ASSERT_TRUE(back.acds_data);
    EXPECT_EQ(*back.acds_data, kept);
    // Without a store, none is written.
    f.doc.acds_data.reset();
    EXPECT_FALSE(section_of(dwg_writer::write_to_vec(f.doc).value(), "AcDb:AcDsPrototype_1b"));
}

}  // namespace
}  // namespace plotwerk::io::dwg
