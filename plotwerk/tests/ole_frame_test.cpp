/*
 * Builds small OLE payloads byte by byte and checks how Ole2Frame decodes them, writes them back
 * and derives the object type. A payload is an optional 98-byte frame header followed by a
 * compound file; the header is either understood, kept raw or absent, and encoding must return the
 * same bytes in the first two cases. Further tests read the user type from the CompObj stream,
 * also from damaged files, and split data into numbered records. The byte helpers write in place,
 * so their buffers must have their full size beforehand.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "plotwerk/entities/entity.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace plotwerk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first: 0xFFFFFFFE is stored as FE FF FF FF. There is no bounds check on the position.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A compound file of 512-byte sectors: the sector table in sector 0, the
// directory (root and CompObj) in sector 1, the CompObj stream in sector 2.
// The root entry's class starts with the given byte (0: no class).
Bytes compound_file(const std::string& user_type, std::uint32_t declared_length, std::uint8_t root_class = 0) {
    // The 512-byte header and three sectors. Sector n starts at 512 * (n + 1), so the directory in
    // sector 1 is at 1024 and the stream in sector 2 at 1536.
    Bytes b(512 * 4, 0);
    const std::uint8_t sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(b.data(), sig, 8);
    // Sector sizes are stored as powers of two: 9 for 512 bytes and 6 for mini sectors of 64.
    put16(b, 30, 9);
    put16(b, 32, 6);
    put32(b, 48, 1);           // first directory sector
    // This is the size below which streams live in the mini stream. With the usual 4096, the
    // 64-byte CompObj stream would be looked for there, and this file has none.
    put32(b, 56, 0);           // streams are read from regular sectors
    put32(b, 60, 0xFFFFFFFE);  // no mini sector table
    put32(b, 68, 0xFFFFFFFE);  // no further table sectors
    // The header lists up to 109 table sectors; the first slot names sector 0 and the others are
    // marked free.
    for (std::size_t i = 0; i < 109; ++i) put32(b, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    const std::size_t fat = 512, dir = 1024, stream = 1536;
    for (std::size_t i = 0; i < 128; ++i) put32(b, fat + 4 * i, 0xFFFFFFFF);
    // Sector 0 is marked as the table itself. The directory and the stream fill one sector each,
    // so both chains end at once.
    put32(b, fat, 0xFFFFFFFD);
    put32(b, fat + 4, 0xFFFFFFFE);
    put32(b, fat + 8, 0xFFFFFFFE);
    auto entry = [&](std::size_t at, const std::u16string& name, std::uint8_t type, std::uint32_t start, std::uint32_t size) {
        for (std::size_t i = 0; i < name.size(); ++i) put16(b, at + 2 * i, name[i]);
        // The name length is in bytes and counts the terminator: "Root Entry" has 10 characters
        // and gives 22.
        put16(b, at + 64, static_cast<std::uint16_t>(2 * name.size() + 2));
        b[at + 66] = type;
        put32(b, at + 116, start);
        put32(b, at + 120, size);
    };
    entry(dir, u"Root Entry", 5, 0xFFFFFFFE, 0);
    if (root_class != 0) {
        // Only the first byte varies, so 0x15, 0x16 and 0x17 make class ids that are otherwise
        // equal.
        const std::uint8_t clsid[16] = {root_class, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
        std::memcpy(b.data() + dir + 80, clsid, 16);
    }
    entry(dir + 128, u"\u0001CompObj", 2, 2, 64);
    // The length counts the terminating zero, so "Paint" needs 6. It is passed separately from the
    // text to let tests declare a wrong one; the zero itself comes from the cleared buffer.
    put32(b, stream + 28, declared_length);
    std::memcpy(b.data() + stream + 32, user_type.data(), user_type.size());
    return b;
}

Bytes frame_header(std::array<double, 12> corners) {
    // Two bytes for the leading value and 12 doubles of 8 bytes each: 2 + 96 = 98.
    Bytes h(98, 0);
    put16(h, 0, 0x80);
    std::memcpy(h.data() + 2, corners.data(), 96);
    return h;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(OleFrame, Defaults) {
    const Ole2Frame f = Ole2Frame::make();
    EXPECT_EQ(f.upper_left, (Vector3{1, 1, 0}));
    EXPECT_EQ(f.lower_right, (Vector3{0, 0, 0}));
    EXPECT_EQ(f.object_type, 2);
    EXPECT_EQ(f.version, 2);
    EXPECT_EQ(f.envelope.kind, OleFrameEnvelope::Kind::None);
    EXPECT_TRUE(f.encoded_payload().empty());
}

TEST(OleFrame, HeaderRecognisedOrKeptRaw) {
    const Bytes file = compound_file("Paint", 6);
    // Corners (x0, y0, z0), (x1, y0, z0), (x1, y1, z1), (x0, y1, z1) of the
    // rectangle from (0, 10, 0) to (20, 0, 0).
    const Bytes good = concat(frame_header({0, 10, 0, 20, 10, 0, 20, 0, 0, 0, 0, 0}), file);
    Ole2Frame::Decoded d = Ole2Frame::decode_payload(good);
    EXPECT_EQ(d.envelope.kind, OleFrameEnvelope::Kind::Structured);
    EXPECT_EQ(d.envelope.value, 0x80);
    EXPECT_EQ(d.upper_left, (Vector3{0, 10, 0}));
    EXPECT_EQ(d.lower_right, (Vector3{20, 0, 0}));
    EXPECT_TRUE(d.payload.leading.empty());
    // Decoding returns separate parts, and all four are copied into a new frame because the header
    // is rebuilt from the envelope and corners.
    Ole2Frame f = Ole2Frame::make();
    f.payload = d.payload;
    f.envelope = d.envelope;
    f.upper_left = d.upper_left;
    f.lower_right = d.lower_right;
    EXPECT_EQ(f.encoded_payload(), good);
    const BoundingBox3D box = EntityType(f).bounding_box();
    // The box orders the coordinates: the upper left corner has the larger y, so min takes y from
    // the lower right corner and max from the upper left.
    EXPECT_EQ(box.min, (Vector3{0, 0, 0}));
    EXPECT_EQ(box.max, (Vector3{20, 10, 0}));

    // Each header has one number off the rectangle: the fourth corner's x is 1e16 instead of 0, or
    // the second corner's y is 10.01 instead of 10. The header is then kept as raw bytes and the
    // corners stay at their defaults.
    for (const Bytes& header : {frame_header({0, 10, 0, 20, 10, 0, 20, 0, 0, 1e16, 0, 0}),
                                frame_header({0, 10, 0, 20, 10.01, 0, 20, 0, 0, 0, 0, 0})}) {
        const Bytes raw = concat(header, file);
        Ole2Frame::Decoded r = Ole2Frame::decode_payload(raw);
        EXPECT_EQ(r.envelope.kind, OleFrameEnvelope::Kind::Raw);
        EXPECT_EQ(r.upper_left, (Vector3{1, 1, 0}));
        Ole2Frame g = Ole2Frame::make();
        g.payload = r.payload;
        g.envelope = r.envelope;
        EXPECT_EQ(g.encoded_payload(), raw);
    }

    Ole2Frame::Decoded bare = Ole2Frame::decode_payload(file);
    EXPECT_EQ(bare.envelope.kind, OleFrameEnvelope::Kind::None);
    EXPECT_EQ(bare.lower_right, (Vector3{0, 0, 0}));
    EXPECT_TRUE(bare.payload.storage.has_value());
}

TEST(OleFrame, ObjectTypeFromData) {
    // The header's type 12 bytes past the corners, else the class of the
    // compound file's root (a static metafile or bitmap is a static
    // picture), else embedded.
    const std::array<double, 12> corners{0, 10, 0, 20, 10, 0, 20, 0, 0, 0, 0, 0};
    auto frame = [&](std::optional<std::uint32_t> stored, std::uint8_t root_class) {
        Bytes header = frame_header(corners);
        if (stored) {
            // The longer header has 30 bytes after the corners, and the type sits at 98 + 12 =
            // 110.
            header.resize(98 + 30, 0);
            put32(header, 110, *stored);
        }
        const Ole2Frame::Decoded d = Ole2Frame::decode_payload(concat(header, compound_file("Paint", 6, root_class)));
        Ole2Frame f = Ole2Frame::make();
        f.payload = d.payload;
        f.envelope = d.envelope;
        return f.object_type_from_data();
    };
    struct Case {
        std::optional<std::uint32_t> stored;
        std::uint8_t root_class;
        std::uint16_t type;
    };
    // A stored type of 1, 2 or 3 wins over the class, as in type 1 with class 0x15. The 7 and the
    // 0 are not types, so the class decides: 0x15 gives 3, and no class gives 2. In a failure
    // message 99 stands for no stored type.
    for (const Case& c : {Case{3, 0, 3}, Case{1, 0x15, 1}, Case{2, 0x16, 2}, Case{7, 0x15, 3}, Case{std::nullopt, 0x15, 3},
                          Case{std::nullopt, 0x16, 3}, Case{std::nullopt, 0x17, 2}, Case{0, 0, 2}})
        EXPECT_EQ(frame(c.stored, c.root_class), c.type) << (c.stored ? *c.stored : 99) << " " << int(c.root_class);
    // A raw header keeps the type at the same place.
    Bytes raw = frame_header({0, 10, 0, 20, 10.01, 0, 20, 0, 0, 0, 0, 0});
    raw.resize(98 + 30, 0);
    put32(raw, 110, 1);
    const Ole2Frame::Decoded d = Ole2Frame::decode_payload(concat(raw, compound_file("Paint", 6)));
    Ole2Frame f = Ole2Frame::make();
    f.payload = d.payload;
    f.envelope = d.envelope;
    // Without this check the test could pass by way of a structured header and prove nothing about
    // raw ones.
    ASSERT_EQ(f.envelope.kind, OleFrameEnvelope::Kind::Raw);
    EXPECT_EQ(f.object_type_from_data(), 1);
}

TEST(OleFrame, UserType) {
    EXPECT_EQ(ole_user_type(compound_file("Paint", 6)), "Paint");
    // The compound file is found by searching, so 100 unrelated bytes in front do no harm.
    EXPECT_EQ(ole_user_type(concat(Bytes(100, 7), compound_file("Paint", 6))), "Paint");
    EXPECT_EQ(ole_user_type(compound_file("Paint", 0)), std::nullopt);
    // The text starts at byte 32 of a 64-byte stream, which leaves room for 32 bytes, not 40.
    EXPECT_EQ(ole_user_type(compound_file("Paint", 40)), std::nullopt);  // longer than the stream
    EXPECT_EQ(ole_user_type(Bytes(600, 0)), std::nullopt);
    Bytes cut = compound_file("Paint", 6);
    cut.resize(1536);  // the stream's sector is missing
    EXPECT_EQ(ole_user_type(cut), std::nullopt);

    // Files of 4096-byte sectors keep their sectors after a whole first
    // sector, not right after the 512-byte header.
    std::vector<std::byte> comp_obj(64, std::byte{0});
    comp_obj[28] = std::byte{6};
    std::memcpy(comp_obj.data() + 32, "Paint", 5);
    // The 5000-byte stream needs more than one 4096-byte sector, so a wrong sector start would
    // show. The stream name is written as two literals because the C of CompObj is a hex digit and
    // would otherwise be read as part of the \x01 escape.
    const std::vector<std::byte> v4 = cfb_test::Writer(4).build({{"Other", std::vector<std::byte>(5000, std::byte{1})},
                                                                  {"\x01" "CompObj", comp_obj}});
    EXPECT_EQ(ole_user_type(Bytes(reinterpret_cast<const std::uint8_t*>(v4.data()),
                                  reinterpret_cast<const std::uint8_t*>(v4.data()) + v4.size())),
              "Paint");
}

TEST(BinaryRecords, SplitAndJoin) {
    const Bytes data{1, 2, 3, 4, 5};
    // Five bytes in records of two give sizes 2, 2 and 1, numbered from 0. A record size of 0
    // yields five records, just as a size of 1 would.
    const auto records = compound::BinaryRecord::split(data, 2);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].number, 2u);
    EXPECT_EQ(compound::BinaryRecord::split(data, 0).size(), 5u);
    // The records are joined by their numbers, not by their order in the vector.
    std::vector<compound::BinaryRecord> shuffled{records[2], records[0], records[1]};
    EXPECT_EQ(compound::BinaryRecord::join(shuffled), data);
}

}  // namespace
}  // namespace plotwerk
