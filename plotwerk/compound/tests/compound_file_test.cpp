/*
 * Encodes compound files built in memory, decodes them through StructuredStoragePayload and checks
 * both the resulting tree and the bytes that encode gives back. Small helpers supply the streams
 * and storages, and several tests then overwrite header, FAT or directory fields of the encoded
 * file to get damaged input. Those patches use fixed offsets, so they depend on the writer's
 * 512-byte sectors and on how it numbers directory entries. A decoded payload that nobody edited
 * must encode to its input, even when the tree read from it was cut.
 */
#include "plotwerk/compound/compound_file.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support/compound_file.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace plotwerk::compound {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace byte_writer;

// The multiplier is odd, so the values repeat only after 256 bytes, and two seeds below 256 differ
// at every index.
Bytes pattern(std::size_t n, unsigned seed) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 131 + seed) & 0xFF);
    return v;
}

// Reads little-endian without a bounds check, so at + 4 must not exceed the size. The top byte is
// widened to unsigned first because shifting an int of 0x80 or more by 24 would reach the sign
// bit.
std::uint32_t u32_at(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24));
}

// The content goes in as plain bytes even when they form a property set or VBA data; which kind
// the stream becomes is settled when the file is decoded.
CompoundEntry raw_stream(std::string name, const Bytes& data) {
    return {CompoundStream{std::move(name), {BinaryRecord::split(data)}, {}, {}, 0}};
}

CompoundEntry storage(std::string name, std::vector<CompoundEntry> entries) {
    CompoundStorage s;
    s.name = std::move(name);
    s.entries = std::move(entries);
    return {std::move(s)};
}

CompoundFile file_of(std::vector<CompoundEntry> entries) {
    CompoundFile f;
    f.root.entries = std::move(entries);
    return f;
}

// Where directory entry i of a file our writer made starts.
std::size_t entry_at(const Bytes& file, std::size_t i) { return (u32_at(file, 48) + 1) * std::size_t{512} + 128 * i; }

// A property-set stream with one set holding one 32-bit value.
Bytes property_stream() {
    // The header takes 28 bytes and the set's table entry 20 (format identifier and offset), so
    // the section starts at 28 + 20 = 48. The section is 24 bytes long and the stream 72.
    Bytes b{0xFE, 0xFF, 0, 0, 6, 0, 2, 0};
    b.resize(24, 0);
    append_le(b, std::uint32_t{1});
    b.resize(44, 0x11);
    append_le(b, std::uint32_t{48});
    append_le(b, std::uint32_t{24});  // section: size, one property, its value
    append_le(b, std::uint32_t{1});
    append_le(b, std::uint32_t{2});
    // Counted from the section's start: 8 bytes of size and count plus one 8-byte identifier and
    // offset pair put the value at 16.
    append_le(b, std::uint32_t{16});
    append_le(b, std::uint32_t{3});
    append_le(b, std::int32_t{42});
    return b;
}

// A VBA project: a directory naming one module whose source starts at 3.
std::vector<CompoundEntry> vba_project(const std::string& storage_name, const std::string& dir_name) {
    Bytes dir;
    // Each record is a 16-bit id, a 32-bit length and the data, so the empty record 43 still takes
    // six bytes.
    auto rec = [&](std::uint16_t id, const Bytes& data) {
        append_le(dir, id);
        append_le(dir, static_cast<std::uint32_t>(data.size()));
        append_bytes(dir, data);
    };
    rec(3, {0xE4, 0x04});
    rec(25, {'M'});
    rec(26, {'M'});
    rec(49, {3, 0, 0, 0});
    rec(43, {});
    // Three filler bytes, matching the offset 3 in record 49; change both together or the source
    // is sought in the wrong place.
    Bytes module{7, 7, 7};
    append_bytes(module, compress_container(Bytes{'S', 'u', 'b'}));
    return {storage(storage_name, {raw_stream(dir_name, compress_container(dir)), raw_stream("M", module)})};
}

// Decodes the file and gives its tree.
CompoundStorage tree_of(const Bytes& file) {
    const auto p = StructuredStoragePayload::decode(file);
    // An ASSERT cannot be used in a function that returns a value, so a failed decode is recorded
    // here and an empty tree returned.
    EXPECT_TRUE(p.storage);
    return p.storage ? p.storage->root : CompoundStorage{};
}

// Searches depth first in entry order and gives the first stream whose name matches exactly, case
// included; storage names are not compared. The pointer leads into s, so the tree must outlive it.
// Null when nothing matches.
const CompoundStream* find_stream(const CompoundStorage& s, std::string_view name) {
    for (const CompoundEntry& e : s.entries) {
        if (const auto* st = std::get_if<CompoundStream>(&e.value); st && st->name == name) return st;
        if (const auto* sub = std::get_if<CompoundStorage>(&e.value))
            if (const CompoundStream* found = find_stream(*sub, name)) return found;
    }
    return nullptr;
}

TEST(CompoundFileWriter, LaysOutSectorsAndDirectory) {
    const Bytes empty = file_of({}).encode();
    ASSERT_EQ(empty.size(), 3u * 512);  // header, directory, FAT
    // Header fields: 44 counts the FAT sectors, 60 is the first mini FAT sector and 64 their
    // number. In a directory entry 116 is the start sector and 120 the size; the root's pair
    // describes the mini stream, which is absent here.
    EXPECT_EQ(u32_at(empty, 44), 1u);
    EXPECT_EQ(u32_at(empty, 60), 0xFFFFFFFEu);
    EXPECT_EQ(u32_at(empty, 64), 0u);
    EXPECT_EQ(u32_at(empty, entry_at(empty, 0) + 116), 0xFFFFFFFEu);
    EXPECT_EQ(u32_at(empty, entry_at(empty, 0) + 120), 0u);

    // 4096 bytes is the smallest size stored in regular sectors: 8 for the data, one each for
    // directory and FAT, plus the header make 11.
    const Bytes regular = file_of({raw_stream("S", pattern(4096, 1))}).encode();
    EXPECT_EQ(regular.size(), 11u * 512);  // eight stream sectors, directory, FAT
    EXPECT_EQ(u32_at(regular, entry_at(regular, 1) + 116), 0u);
    // One byte less moves the stream to 64-byte mini sectors. 4095 bytes need 64 of them, so mini
    // FAT entry 62 points to 63, entry 63 ends the chain and entry 64 is free.
    const Bytes mini = file_of({raw_stream("S", pattern(4095, 1))}).encode();
    EXPECT_EQ(u32_at(mini, 64), 1u);  // one mini FAT sector
    const std::size_t mini_fat = (u32_at(mini, 60) + 1) * std::size_t{512};
    EXPECT_EQ(u32_at(mini, mini_fat + 4 * 62), 63u);
    EXPECT_EQ(u32_at(mini, mini_fat + 4 * 63), 0xFFFFFFFEu);  // 64 mini sectors
    EXPECT_EQ(u32_at(mini, mini_fat + 4 * 64), 0xFFFFFFFFu);

    // Children sorted by length, then upper case; the middle one the root.
    const Bytes three = file_of({raw_stream("B", {}), raw_stream("a", {}), raw_stream("AA", {})}).encode();
    // Sorted, the names run a, B, AA. B is entry 1 and becomes the root's child (76), with a as
    // left sibling (68) and AA as right (72). Comparing without upper-casing would put B before a
    // and make a the middle.
    EXPECT_EQ(u32_at(three, entry_at(three, 0) + 76), 1u);
    EXPECT_EQ(u32_at(three, entry_at(three, 1) + 68), 2u);
    EXPECT_EQ(u32_at(three, entry_at(three, 1) + 72), 3u);
    // Byte 67 is the node colour, 1 for black and 0 for red: the top sibling is black and its two
    // leaves red.
    const std::vector<int> colours{three[entry_at(three, 1) + 67], three[entry_at(three, 2) + 67], three[entry_at(three, 3) + 67]};
    EXPECT_EQ(colours, (std::vector<int>{1, 0, 0}));
    const Bytes one = file_of({raw_stream("only", {})}).encode();
    EXPECT_EQ(one[entry_at(one, 1) + 67], 1);

    // 110 FAT sectors: one DIFAT sector names the last of them.
    const CompoundFile large = file_of({raw_stream("Big", pattern(13900 * 512, 3))});
    // 13900 data sectors, one directory, 110 FAT and one DIFAT sector make 14012. At 128 entries
    // each, 109 FAT sectors cover only 13952, and the header has room for just 109 FAT sector
    // numbers.
    const Bytes big = large.encode();
    EXPECT_EQ(u32_at(big, 44), 110u);
    ASSERT_EQ(u32_at(big, 72), 1u);
    const std::size_t difat = (u32_at(big, 68) + 1) * std::size_t{512};
    // The writer places FAT sectors in a row, so the 110th follows the one in the header's last
    // slot, 108. The DIFAT sector's final four bytes link to the next one; here they end the
    // chain.
    EXPECT_EQ(u32_at(big, difat), u32_at(big, 76 + 4 * 108) + 1);
    EXPECT_EQ(u32_at(big, difat + 4), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(big, difat + 508), 0xFFFFFFFEu);
    EXPECT_EQ(tree_of(big), large.root);
}

TEST(CompoundFile, TreesRoundTripAndUnchangedPayloadsStayByteForByte) {
    std::vector<CompoundEntry> entries{raw_stream("Small", pattern(100, 1)), raw_stream("Big", pattern(5000, 2)),
                                       storage("Sub", {raw_stream("Inner", pattern(10, 3))}), raw_stream("Empty", {})};
    for (CompoundEntry& e : vba_project("VBA", "dir")) entries.push_back(std::move(e));
    CompoundFile file = file_of(std::move(entries));
    file.root.entries.push_back(raw_stream("\x05SummaryInformation", property_stream()));
    const Bytes image = file.encode();

    // The strict reader accepts what we write.
    auto strict = support::cfb::CompoundFile::open(std::vector<std::byte>(reinterpret_cast<const std::byte*>(image.data()),
                                                                          reinterpret_cast<const std::byte*>(image.data()) + image.size()));
    ASSERT_TRUE(strict) << strict.error().message;
    EXPECT_TRUE(strict->find("/VBA/dir"));

    // With foreign bytes on both sides, the decoder has to find where the image begins and also
    // where it ends.
    Bytes payload = pattern(100, 9);
    append_bytes(payload, image);
    append_bytes(payload, Bytes(7, 0xEE));
    const auto p = StructuredStoragePayload::decode(payload);
    EXPECT_EQ(BinaryRecord::join(p.leading), pattern(100, 9));
    EXPECT_EQ(BinaryRecord::join(p.trailing), Bytes(7, 0xEE));
    ASSERT_TRUE(p.storage);
    const CompoundStorage& root = p.storage->root;
    EXPECT_EQ(root.name, "Root Entry");
    EXPECT_EQ(BinaryRecord::join(std::get<std::vector<BinaryRecord>>(find_stream(root, "Big")->content.value)), pattern(5000, 2));
    EXPECT_EQ(BinaryRecord::join(std::get<std::vector<BinaryRecord>>(find_stream(root, "Inner")->content.value)), pattern(10, 3));
    const auto& props = std::get<CompoundPropertySetStream>(find_stream(root, "\x05SummaryInformation")->content.value);
    EXPECT_EQ(std::get<std::int32_t>(props.sets.at(0).properties.at(0).value.value), 42);
    EXPECT_TRUE(std::holds_alternative<VbaDirectoryStream>(find_stream(root, "dir")->content.value));
    EXPECT_EQ(std::get<VbaModuleStream>(find_stream(root, "M")->content.value).source, "Sub");
    EXPECT_EQ(p.encode(), payload);

    // A changed tree is laid out afresh; unchanged streams keep their bytes.
    StructuredStoragePayload changed = p;
    // Only the copy is edited, so root still refers to the unchanged tree in p and serves for the
    // comparison below.
    changed.storage->root.entries.push_back(raw_stream("Added", pattern(30, 4)));
    const Bytes rewritten = changed.encode();
    EXPECT_NE(rewritten, payload);
    const auto again = StructuredStoragePayload::decode(rewritten);
    ASSERT_TRUE(again.storage);
    EXPECT_EQ(BinaryRecord::join(again.leading), pattern(100, 9));
    EXPECT_TRUE(find_stream(again.storage->root, "Added"));
    EXPECT_EQ(std::get<VbaModuleStream>(find_stream(again.storage->root, "M")->content.value),
              std::get<VbaModuleStream>(find_stream(root, "M")->content.value));
}

// VBA names are matched whatever their case, while Other becomes a property set by its content
// alone. Bytes too short for a property set stay raw.
TEST(CompoundFile, StreamKindsByNameAndContent) {
    std::vector<CompoundEntry> entries = vba_project("vba", "DIR");
    entries.push_back(raw_stream("Other", property_stream()));
    entries.push_back(raw_stream("\x05Broken", {0xFE, 0xFF, 1}));
    const CompoundStorage root = tree_of(file_of(std::move(entries)).encode());
    EXPECT_TRUE(std::holds_alternative<VbaDirectoryStream>(find_stream(root, "DIR")->content.value));
    EXPECT_TRUE(std::holds_alternative<VbaModuleStream>(find_stream(root, "M")->content.value));
    EXPECT_TRUE(std::holds_alternative<CompoundPropertySetStream>(find_stream(root, "Other")->content.value));
    EXPECT_TRUE(std::holds_alternative<std::vector<BinaryRecord>>(find_stream(root, "\x05Broken")->content.value));
}

TEST(CompoundFile, DamagedFilesAreCutOrKeptRaw) {
    const CompoundFile sample = file_of({storage("Sub", {raw_stream("Inner", pattern(10, 3))}), raw_stream("Big", pattern(5000, 2))});
    const Bytes good = sample.encode();
    // Flat order: 0 root, 1 Sub, 2 Inner, 3 Big; Big fills sectors 0 to 9.
    const struct {
        const char* what;
        std::function<void(Bytes&)> damage;
        // Whether a tree is still expected; when not, the whole input must end up in leading and
        // check stays empty.
        bool readable;
        std::function<void(const CompoundStorage&)> check;
    } cases[] = {
        {"sector shift 13", [](Bytes& b) { b[30] = 13; }, false, nullptr},
        {"mini shift equal to the sector shift", [](Bytes& b) { b[32] = 9; }, false, nullptr},
        {"no root entry", [&](Bytes& b) { b[entry_at(good, 0) + 66] = 1; }, false, nullptr},
        {"FAT chain looping back", [&](Bytes& b) {
             // Header slot 76 names the first FAT sector. Pointing entry 4 back to 1 gives the
             // chain 0, 1, 2, 3, 4, 1, so reading stops after five sectors, 2560 bytes.
             const std::size_t fat = (u32_at(b, 76) + 1) * std::size_t{512};
             put_le(b, fat + 4 * 4, std::uint32_t{1});
         },
         true,
         [](const CompoundStorage& root) {
             const auto& big = std::get<std::vector<BinaryRecord>>(find_stream(root, "Big")->content.value);
             const Bytes whole = pattern(5000, 2);
             EXPECT_EQ(BinaryRecord::join(big), Bytes(whole.begin(), whole.begin() + 5 * 512));
         }},
        {"sibling pointing back at its storage", [&](Bytes& b) { put_le(b, entry_at(good, 2) + 72, std::uint32_t{1}); }, true,
         [](const CompoundStorage& root) {
             // Inner's right sibling (72) now names Sub, the storage holding it. The link is
             // dropped, so Sub keeps one entry. Sub comes back second, after Big, although the
             // sample lists it first.
             ASSERT_EQ(root.entries.size(), 2u);
             EXPECT_EQ(std::get<CompoundStorage>(root.entries[1].value).entries.size(), 1u);
         }},
        {"child pointing at the root", [&](Bytes& b) { put_le(b, entry_at(good, 1) + 76, std::uint32_t{0}); }, true,
         [](const CompoundStorage& root) { EXPECT_TRUE(std::get<CompoundStorage>(root.entries[1].value).entries.empty()); }},
        {"empty root name", [&](Bytes& b) { b[entry_at(good, 0) + 64] = 0; }, true,
         [](const CompoundStorage& root) { EXPECT_EQ(root.name, "Root Entry"); }},
        {"stream beyond its chain", [&](Bytes& b) { put_le(b, entry_at(good, 3) + 120, std::uint32_t{9000}); }, true,
         [](const CompoundStorage& root) {
             // The size field claims 9000 bytes, but the chain has ten sectors, so 5120 bytes come
             // back, including the padding after the original 5000.
             EXPECT_EQ(BinaryRecord::join(std::get<std::vector<BinaryRecord>>(find_stream(root, "Big")->content.value)).size(), 5120u);
         }},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        c.damage(b);
        const auto p = StructuredStoragePayload::decode(b);
        EXPECT_EQ(p.storage.has_value(), c.readable) << c.what;
        // Holds for every case: the damage is written back as it was, not repaired from the tree.
        EXPECT_EQ(p.encode(), b) << c.what;
        if (!c.readable) {
            EXPECT_EQ(BinaryRecord::join(p.leading), b) << c.what;
        }
        if (c.check && p.storage) c.check(p.storage->root);
    }
}

TEST(CompoundFile, CrossLinkedChainsCannotMultiplyMemory) {
    // Forty empty streams made to claim the big stream's chain: far more
    // bytes than the file holds, so the payload stays raw.
    std::vector<CompoundEntry> entries{raw_stream("Big", pattern(40000, 1))};
    for (int i = 0; i < 40; ++i) entries.push_back(raw_stream("E" + std::to_string(i), {}));
    Bytes b = file_of(std::move(entries)).encode();
    // Entry 0 is the root and 1 is Big, so 2 to 41 are the forty empty streams. Read in full, 41
    // streams of 40000 bytes would take 1,640,000 bytes from a file of about 47,000.
    for (std::size_t i = 2; i < 42; ++i) {
        put_le(b, entry_at(b, i) + 116, u32_at(b, entry_at(b, 1) + 116));
        put_le(b, entry_at(b, i) + 120, std::uint32_t{40000});
    }
    const auto p = StructuredStoragePayload::decode(b);
    EXPECT_FALSE(p.storage);
    EXPECT_EQ(p.encode(), b);
}

TEST(CompoundFile, DeepStoragesAndVersionFourFiles) {
    CompoundEntry deep = raw_stream("Leaf", {1});
    for (int i = 0; i < 300; ++i) deep = storage("S" + std::to_string(i), {std::move(deep)});
    const Bytes file = file_of({std::move(deep)}).encode();
    const auto p = StructuredStoragePayload::decode(file);
    ASSERT_TRUE(p.storage);
    std::size_t depth = 0;
    // Follows the first entry of each storage and counts the storages below the root. The
    // outermost is S299; with 256 levels kept, S44 is the last and comes back empty, so the loop
    // ends there.
    for (const CompoundStorage* s = &p.storage->root; !s->entries.empty(); ++depth) {
        const auto* sub = std::get_if<CompoundStorage>(&s->entries[0].value);
        if (!sub) break;
        s = sub;
    }
    EXPECT_EQ(depth, 256u);
    // The tree lost its deepest levels on reading, yet the unedited payload still encodes to the
    // full file.
    EXPECT_EQ(p.encode(), file);

    const std::vector<cfb_test::StreamSpec> streams{{"Small", cfb_test::to_bytes("mini stream data")},
                                                    {"Dir/Large", std::vector<std::byte>(9000, std::byte{5})}};
    // Version 4 files use 4096-byte sectors, which the encoder under test is not seen to write
    // here, so a separate test writer builds this one. Small lies in the mini stream, Large in
    // regular sectors.
    const std::vector<std::byte> v4 = cfb_test::Writer(4).build(streams);
    const Bytes v4_bytes(reinterpret_cast<const std::uint8_t*>(v4.data()), reinterpret_cast<const std::uint8_t*>(v4.data()) + v4.size());
    const CompoundStorage root = tree_of(v4_bytes);
    EXPECT_EQ(BinaryRecord::join(std::get<std::vector<BinaryRecord>>(find_stream(root, "Small")->content.value)),
              Bytes({'m', 'i', 'n', 'i', ' ', 's', 't', 'r', 'e', 'a', 'm', ' ', 'd', 'a', 't', 'a'}));
    EXPECT_EQ(BinaryRecord::join(std::get<std::vector<BinaryRecord>>(find_stream(root, "Large")->content.value)), Bytes(9000, 5));
}

}  // namespace
}  // namespace plotwerk::compound
