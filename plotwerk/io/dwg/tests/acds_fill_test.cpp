// The data-store fill of modeler entities before a DXF file is written.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dwg/dwg_reader_acds_fill.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dwg;

const std::string kTextEnd = "End-of-ACIS-data";
// Each word follows a tag byte and its own length. The literal is split because a hex escape would
// otherwise swallow letters such as the E of End.
const std::string kAsmEnd("\x0E\x03" "End\x0E\x02" "of\x0E\x03" "ASM\x0D\x04" "data", 20);

// Overwrites bytes in place, lowest first, so s must already reach at + bytes.
void put_le(std::string& s, std::size_t at, std::uint64_t v, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One "_data_" segment with an entry per (handle, payload); the object data
// follows the entry table.
std::string segment(const std::vector<std::pair<std::uint64_t, std::string>>& entries) {
    // The zero fill covers the header and entry fields that are not set below. Two entries put the
    // object data at 48 + 40 = 88.
    std::string s(48 + 20 * entries.size(), '\0');
    s[0] = '\xAC', s[1] = '\xD5';
    std::memcpy(s.data() + 2, "_data_", 6);
    std::string data;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t e = 48 + 20 * i;
        put_le(s, e, 20, 4);
        put_le(s, e + 8, entries[i].first, 8);
        // Offsets count from the end of the entry table, and this one is taken before its payload
        // is appended: the first is 0, the second the length of the first payload.
        put_le(s, e + 16, data.size(), 4);
        data += entries[i].second;
    }
    s += data;
    // The size covers header, table and data, so it can only be written once the data is in place.
    put_le(s, 16, s.size(), 8);
    return s;
}

std::span<const std::byte> bytes_of(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

std::string text_of(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(AcdsFill, EndMarks) {
    const std::string data = "ASM BinaryFile...End-of-ACIS-data..." + kAsmEnd;
    const auto d = bytes_of(data);
    // The result is the position just past the mark: the text mark starts at 17 and is 16 long,
    // giving 33.
    EXPECT_EQ(acds::end_mark(d, data.size(), 0), std::optional<std::size_t>(17 + kTextEnd.size()));
    // A search from 20 has passed the start of the text mark, so it finds the binary one, which
    // closes the data.
    EXPECT_EQ(acds::end_mark(d, data.size(), 20), std::optional<std::size_t>(data.size()));
    // The limit lies before the start here; in the next check it cuts through the mark, which runs
    // to 33.
    EXPECT_FALSE(acds::end_mark(d, 10, 20));
    EXPECT_FALSE(acds::end_mark(d, 20, 0));
}

TEST(AcdsFill, BlobsOfCandidateEntries) {
    const std::string first = "ASM BinaryFile one " + kAsmEnd;
    const std::string second = "ACIS BinaryFile two " + kTextEnd;
    // An 80-byte header splits the word "three" in this payload. The blob expected below has the
    // header removed and both halves joined.
    std::string with_header = "ASM BinaryFile th";
    std::string header(80, 'x');
    header[0] = '\xAC', header[1] = '\xD5';
    std::memcpy(header.data() + 2, "blob01", 6);
    with_header += header + "ree " + kAsmEnd;
    // Handle 0x10 comes back in a second segment with another payload, and 0x12 has no blob, so
    // four candidates give three results.
    const std::string data = segment({{0x10, first}, {0x11, second}, {0x12, "no blob in here at all"}, {0x13, with_header}}) +
                             segment({{0x10, "ASM BinaryFile later " + kAsmEnd}});
    const HandleSet candidates{Handle{0x10}, Handle{0x11}, Handle{0x12}, Handle{0x13}};
    const auto blobs = acds::data_store_blobs(bytes_of(data), candidates);
    ASSERT_EQ(blobs.size(), 3u);
    EXPECT_EQ(text_of(blobs.at(Handle{0x10})), first);  // the first record found wins
    EXPECT_EQ(text_of(blobs.at(Handle{0x11})), second);
    EXPECT_EQ(text_of(blobs.at(Handle{0x13})), "ASM BinaryFile three " + kAsmEnd);

    // 0x10 and 0x13 also have blobs in the data, but only requested handles are returned.
    const auto only = acds::data_store_blobs(bytes_of(data), HandleSet{Handle{0x11}});
    EXPECT_EQ(only.size(), 1u);
}

TEST(AcdsFill, FillsFlaggedEmptySolidsFromTheKeptSection) {
    CadDocument doc = CadDocument::make();
    // The pair counts the entities filled, then the candidates left empty; a new document has
    // neither.
    EXPECT_EQ(acds::fill("/nonexistent.dwg", doc), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));

    const auto flagged = [](auto entity, std::uint64_t h) {
        entity.common.handle = Handle{h};
        entity.common.acis_in_data_section = true;
        return EntityType(std::move(entity));
    };
    (void)doc.add_entity(flagged(Solid3D::make(), 0x10));
    (void)doc.add_entity(flagged(Surface::make(SurfaceKind::Plane), 0x11));
    (void)doc.add_entity(flagged(Region::make(), 0x12));  // never found
    // Flagged like the others, but its SAT text means it is no candidate: the count below is 3,
    // not 4, and the text must survive the fill.
    Body has_data = Body::make();
    has_data.acis_data.sat = "kept";
    (void)doc.add_entity(flagged(has_data, 0x13));

    // Without a section kept by the read the file is read again; here it
    // is missing, so every candidate stays empty.
    EXPECT_EQ(acds::fill("/nonexistent.dwg", doc), (std::pair<std::uint64_t, std::uint64_t>{0, 3}));

    // Only two of the three candidates have an entry, hence 2 filled and 1 left. The path still
    // names no file, so the blobs can only come from acds_data.
    const std::string data = segment({{0x10, "ASM BinaryFile a " + kAsmEnd}, {0x11, "ASM BinaryFile b " + kAsmEnd}});
    doc.acds_data = std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end());
    EXPECT_EQ(acds::fill("/nonexistent.dwg", doc), (std::pair<std::uint64_t, std::uint64_t>{2, 1}));
    const Solid3D* solid = doc.get_entity(Handle{0x10})->get_if<Solid3D>();
    EXPECT_TRUE(solid->acis_data.is_binary);
    EXPECT_EQ(text_of(solid->acis_data.sab), "ASM BinaryFile a " + kAsmEnd);
    EXPECT_FALSE(doc.get_entity(Handle{0x11})->get_if<Surface>()->acis_data.sab.empty());
    EXPECT_TRUE(doc.get_entity(Handle{0x12})->get_if<Region>()->acis_data.sab.empty());
    EXPECT_EQ(doc.get_entity(Handle{0x13})->get_if<Body>()->acis_data.sat, "kept");
}

}  // namespace
