// Data objects of the partition streams, their owners, counted texts, the
// latest-copy rule, room number and name entries, and parameter entries.

#include <gtest/gtest.h>

#include <random>

#include "rvt/research/native_document.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_parameters.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"
#include "support/byte_cursor.hpp"

namespace {

using namespace scanner_fixtures;
namespace pdo = rvt::research::partition_data_objects;
namespace prp = rvt::partition_room_parameters;
namespace ppa = rvt::research::partition_parameters;

// The result starts with the four count bytes that counted_text writes, followed by two bytes per
// character. CountedTexts strips those four bytes when it needs bare units.
Bytes utf16(std::string_view ascii) {
    Stream s;
    s.counted_text(0, ascii);
    return s.bytes();
}

// The splitting rule written out plainly, with a direct Adler-32 per candidate.
pdo::ObjectList brute_force(std::span<const std::byte> b) {
    pdo::ObjectList out;
    auto u32 = [&](std::size_t at) { return *support::read_le_at<std::uint32_t>(b, at); };
    // A record is a 16-byte front, the payload and a closing u32, so 20 bytes must remain before
    // the front is read. Without this bound the reads at k + 4 and k + 12 could run past the end,
    // and u32 dereferences its result unchecked.
    for (std::size_t k = 0; k + 20 <= b.size();) {
        // Held in 64 bits so that k + 20 + v cannot wrap around when the four length bytes are
        // random and large.
        const std::uint64_t v = u32(k + 12);
        // The order of the tests matters: the range check has to pass before the closing length at
        // k + 16 + v is read, and the checksum comes last because it walks the whole payload. The
        // minimum of 4 keeps the head word at k + 16 inside the payload.
        if (u32(k + 4) == 0 && v >= 4 && k + 20 + v <= b.size() && u32(k + 16 + v) == v &&
            adler(b.subspan(k + 16, v)) == u32(k + 8)) {
            out.emplace_back(k, pdo::DataObject{k + 20 + v, u32(k), u32(k + 16)});
            // Jumping over the whole record keeps records nested in an accepted payload out of the
            // list.
            k += 20 + v;
        } else {
            // Records follow no alignment, so a refused position moves on by a single byte. A
            // damaged record is therefore searched inside as well.
            ++k;
        }
    }
    return out;
}

TEST(DataObjects, EqualABruteForceScanOnRandomStreams) {
    std::mt19937 rng(20);
    for (int round = 0; round < 40; ++round) {
        Bytes s;
        const int pieces = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < pieces; ++i) {
            // Sizes run from 4 to 703, so none of these payloads is refused for being too short.
            Bytes payload(4 + rng() % 700);
            // At least a quarter of the bytes are zero, which produces many positions whose second
            // word is zero and so drives both scanners into the later tests.
            for (auto& x : payload) x = static_cast<std::byte>(rng() % 4 == 0 ? 0 : rng() & 0xFF);
            Bytes rec = data_object(rng(), payload);
            switch (rng() % 4) {
                // Bytes 8 to 11 hold the checksum. One flipped bit there makes the record fail
                // while its two lengths still agree.
                case 0: rec[8 + rng() % 4] ^= std::byte{1}; break;  // a damaged checksum
                // The intact inner record is shifted by 0 to 4 bytes within the outer payload. The
                // outer one is accepted first, so the inner one must not appear.
                case 1: rec = data_object(rng(), cat({Bytes(rng() % 5), rec})); break;  // a record inside another's payload
                default: break;
            }
            Bytes noise(rng() % 300);
            for (auto& x : noise) x = static_cast<std::byte>(rng() % 3 == 0 ? 0 : rng() & 0xFF);
            s = cat({s, noise, rec});
        }
        EXPECT_EQ(pdo::data_objects(s), brute_force(s)) << "round " << round;
    }
}

TEST(DataObjects, RecordRules) {
    EXPECT_TRUE(pdo::data_objects(Bytes(19)).empty());
    // Twenty bytes are enough for a frame, but the length reads as 0 here, below the minimum of 4.
    EXPECT_TRUE(pdo::data_objects(Bytes(20)).empty());
    const Bytes four{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    // The frame is well formed and its payload is one byte short of the minimum, so the length
    // alone causes the refusal.
    Bytes three = data_object(5, {std::byte{1}, std::byte{2}, std::byte{3}});
    EXPECT_TRUE(pdo::data_objects(three).empty());
    Bytes nonzero = data_object(5, four);
    // Byte 4 belongs to the second word, which has to be zero.
    nonzero[4] = std::byte{1};
    EXPECT_TRUE(pdo::data_objects(nonzero).empty());

    const Bytes a = data_object(7, four), b = data_object(8, Bytes(300, std::byte{9}));
    const auto two = pdo::data_objects(cat({a, b}));
    ASSERT_EQ(two.size(), 2u);
    // The first record takes 16 + 4 + 4 = 24 bytes, so both sides are 24: an end is the position
    // just past the closing length.
    EXPECT_EQ(two[1].first, two[0].second.end);
    EXPECT_EQ(two[1].second.id, 8u);
    // The head is the first payload word read little-endian: 01 02 03 04 gives 0x04030201.
    EXPECT_EQ(two[0].second.head, 0x04030201u);
    EXPECT_EQ(pdo::data_objects(data_object(9, cat({Bytes(8), a}))).size(), 1u);  // the inner record is not reported

    // Payloads that start at a block boundary and just before one.
    Bytes payload(300);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::byte>(i * 7 + 3);
    // The payload begins 16 bytes into the record, so the leads put it at 256 and at 255.
    for (std::size_t lead : {240u, 239u})
        EXPECT_EQ(pdo::data_objects(cat({Bytes(lead, std::byte{0xEE}), data_object(1, payload)})).size(), 1u) << lead;
}

TEST(DataObjects, KeptPerStreamOnTheFile) {
    Bytes payload(40, std::byte{0x21});
    auto file = file_of({{"Partitions/5", cat({Bytes(8, std::byte{0xEE}), data_object(7, payload)})}});
    const auto first = pdo::memoised_partition_data_objects(file, "Partitions/5");
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_EQ((*first)->size(), 1u);
    EXPECT_EQ((*first)->front().first, 8u);
    EXPECT_EQ((*first)->front().second.id, 7u);
    // Comparing the pointers shows that the second call hands back the kept list and not an equal
    // new one.
    EXPECT_EQ(pdo::memoised_partition_data_objects(file, "Partitions/5")->get(), first->get());
    // A stream that cannot be inflated fails again on the next call.
    for (int call = 0; call < 2; ++call) EXPECT_FALSE(pdo::memoised_partition_data_objects(file, "Partitions/6"));
}

TEST(NativeRecordIndex, ReplacedUnderItsKey) {
    namespace nd = rvt::research::native_document;
    auto file = file_of({{"Partitions/1", Bytes(8)}});
    EXPECT_FALSE(nd::remembered_record_index(file, 102));
    nd::RecordIndex index;
    index.entries.push_back({102, 5, 3, 0x40, 100, 64});
    nd::remember_record_index(file, 102, index);
    // A weak pointer is taken on purpose: a shared one would keep the first index alive, and
    // expired() could not show that the file has released it.
    std::weak_ptr<const nd::RecordIndex> first = nd::remembered_record_index(file, 102);
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(first.lock()->entries.size(), 1u);
    // Remembering again under the same key replaces the entries and does not merge them, even when
    // the new index is empty.
    nd::remember_record_index(file, 102, {});
    EXPECT_TRUE(first.expired());  // the first index is let go
    EXPECT_TRUE(nd::remembered_record_index(file, 102)->entries.empty());
    EXPECT_FALSE(nd::remembered_record_index(file, 103));
}

TEST(DataObjects, Owners) {
    // Each entry is a start position with its end, id and head.
    const pdo::ObjectList list = {{100, {400, 1, 0}}, {400, {300000, 2, 0}}};
    const struct {
        std::uint64_t position;
        std::optional<std::uint32_t> owner;
    } cases[] = {{119, {}}, {120, 1}, {419, {}}, {420, 2}, {300000, {}}, {200400, 2}, {200401, {}}};
    // An object owns positions from 20 bytes after its start, so 119 has no owner and 120 belongs
    // to object 1. At 419 the first object has ended and the second does not own yet. The reach
    // also stops 200000 bytes after the start: 200400 is owned, 200401 is not, although object 2
    // ends at 300000.
    for (const auto& c : cases) {
        const auto o = pdo::owning_object(list, c.position);
        EXPECT_EQ(o ? std::optional(o->second.id) : std::nullopt, c.owner) << c.position;
    }
}

TEST(DataObjects, CountedTexts) {
    Stream s;
    s.counted_text(0, "Level").put<std::uint32_t>(20, 0);
    EXPECT_EQ(pdo::utf16_entry(s.bytes(), 0), "Level");
    // A count of zero is no text, so the caller gets an empty optional and not an empty string.
    EXPECT_FALSE(pdo::utf16_entry(s.bytes(), 20));
    Stream big;
    big.counted_text(0, std::string(256, 'a'));
    EXPECT_TRUE(pdo::utf16_entry(big.bytes(), 0));
    // This overwrites the same stream from position 0. With the check before it, it fixes the
    // limit: 256 characters are read, 257 are not.
    big.counted_text(0, std::string(257, 'a'));
    EXPECT_FALSE(pdo::utf16_entry(big.bytes(), 0));
    Stream nul;
    // The explicit length of 3 keeps the NUL in the string; built from the literal alone it would
    // end at "ab".
    nul.counted_text(0, std::string("ab\0", 3));
    EXPECT_FALSE(pdo::utf16_entry(nul.bytes(), 0));
    const Bytes counted = utf16("hello");
    const Bytes units(counted.begin() + 4, counted.end());
    EXPECT_EQ(pdo::utf16_at(units, 0, 5), "hello");
    // Five units from byte 2 need bytes up to 12, and there are 10.
    EXPECT_FALSE(pdo::utf16_at(units, 2, 5));
    // 65 units take 130 of the 200 bytes, so the refusal comes from the count and not from a lack
    // of room.
    EXPECT_FALSE(pdo::utf16_at(Bytes(200, std::byte{0x41}), 0, 65));
}

TEST(LatestCopy, HighestGenerationWins) {
    // Offers are id, generation, value. For id 1 the late offer of generation 3 cannot displace
    // generation 7. Id 2 has two values at its highest generation and stays undecided, and the
    // older "z" does not step in. For id 3 generation 9 overrides the dispute at 7. Equal values,
    // as for id 4, are no dispute.
    prp::LatestCopy<std::string> l;
    l.offer(1, 2, "a");
    l.offer(1, 7, "b");
    l.offer(1, 3, "c");
    l.offer(2, 7, "x");
    l.offer(2, 7, "y");
    l.offer(2, 5, "z");
    l.offer(3, 7, "x");
    l.offer(3, 7, "y");
    l.offer(3, 9, "w");
    l.offer(4, 1, "same");
    l.offer(4, 1, "same");
    // Both conversions consume the object, so a copy is used here. The options keep an undecided
    // id with an empty value, while into_values leaves it out.
    const auto options = prp::LatestCopy<std::string>(l).into_options();
    EXPECT_FALSE(options.at(2));
    EXPECT_EQ(std::move(l).into_values(), (std::map<std::uint32_t, std::string>{{1, "b"}, {3, "w"}, {4, "same"}}));
}

TEST(RoomParameters, NumberAndNameEntries) {
    auto scan = [](std::vector<std::pair<std::string, Bytes>> streams, std::uint32_t release, std::set<std::uint32_t> ids) {
        auto f = file_of(streams);
        return prp::scan_room_parameter_entries(f, release, ids);
    };
    using Result = std::map<std::uint32_t, prp::RoomNumberName>;
    EXPECT_EQ(scan({{"Partitions/1", room_entries(2023, 9, "101", "Kitchen")}}, 2023, {9}), (Result{{9, {"101", "Kitchen"}}}));
    EXPECT_EQ(scan({{"Partitions/1", room_entries(2024, 9, "", "Hall")}}, 2024, {9}), (Result{{9, {"", "Hall"}}}));
    for (std::uint32_t release : {2007u, 2028u}) EXPECT_TRUE(scan({{"Partitions/1", room_entries(2023, 9, "1", "A")}}, release, {9}).empty());
    Bytes high = room_entries(2024, 9, "1", "A");
    high[8] = std::byte{1};  // the upper half of the 64-bit id
    EXPECT_TRUE(scan({{"Partitions/1", high}}, 2024, {9}).empty());
    EXPECT_TRUE(scan({{"Partitions/1", room_entries(2023, 9, "1", "A", 1021)}}, 2023, {9}).empty());  // id ends past the window
    // One less than the refused distance is accepted, which pins the window's edge to the byte.
    EXPECT_EQ(scan({{"Partitions/1", room_entries(2023, 9, "1", "A", 1020)}}, 2023, {9}).size(), 1u);
    EXPECT_TRUE(scan({{"Partitions/1", room_entries(2023, 9, std::string(65, '1'), "A")}}, 2023, {9}).empty());
    EXPECT_TRUE(scan({{"Partitions/1", room_entries(2023, 9, "1", std::string(257, 'a'))}}, 2023, {9}).empty());
    EXPECT_EQ(scan({{"Partitions/1", room_entries(2023, 9, "1", std::string(256, 'a'))}}, 2023, {9}).size(), 1u);
    // The partition number acts as the generation, so the entry of partition 7 replaces that of
    // partition 2.
    EXPECT_EQ(scan({{"Partitions/2", room_entries(2023, 9, "1", "Old")}, {"Partitions/7", room_entries(2023, 9, "1", "New")}}, 2023, {9}),
              (Result{{9, {"1", "New"}}}));
    // Two copies in one partition disagree on the number, and the whole entry is lost although the
    // names agree.
    EXPECT_TRUE(scan({{"Partitions/7", cat({room_entries(2023, 9, "1", "A"), room_entries(2023, 9, "2", "A")})}}, 2023, {9}).empty());
    EXPECT_EQ(scan({{"Partitions/7", cat({room_entries(2023, 9, "1", "A"), room_entries(2023, 9, "1", "A")})}}, 2023, {9}).size(), 1u);
}

TEST(Parameters, EntriesByIdAndDefinitions) {
    constexpr std::int64_t kText = -1001405, kInt = -1001000, kNumber = -1002000;
    Stream payload;
    payload.put<std::uint32_t>(0, 0xABCD);
    payload.put<double>(40, 2.5).put<std::int64_t>(48, kNumber);  // value before the id
    payload.put<std::int64_t>(60, kInt).put<std::uint32_t>(68, 1);
    payload.put<std::int64_t>(80, kText).counted_text(88, "Mark A");
    payload.put<std::int64_t>(4, kNumber);  // an id in the first 8 bytes of the range is no number entry
    payload.resize(140);
    Stream empty_text;
    empty_text.put<std::int64_t>(8, kText).put<std::uint32_t>(16, 0).resize(40);
    Stream definition;
    // The group text starts at 8 and ends at 78, after 4 count bytes and 33 units. The text "x"
    // fills bytes 83 to 88, and "Fire Zone" follows at 89. The scan must pass over "x" to reach
    // the name.
    definition.counted_text(8, "autodesk.parameter.group:identity").counted_text(8 + 4 + 2 * 34 + 3, "x").counted_text(8 + 4 + 68 + 9, "Fire Zone");
    definition.resize(200);
    auto f = file_of({{"Partitions/3", cat({data_object(500, payload.bytes()), data_object(1200, definition.bytes())})},
                      {"Partitions/5", cat({data_object(501, payload.bytes()), data_object(502, empty_text.bytes())})},
                      {"Partitions/6", data_object(1300, definition.bytes())}});
    const auto entries = ppa::scan_parameter_entries(f, 2024, {500, 502}, {{kText, ppa::EntryKind::Integer}, {kNumber, ppa::EntryKind::Number},
                                                                            {kText, ppa::EntryKind::Text}});
    EXPECT_EQ(entries.at(kText).at(500), ppa::EntryValue{std::string("Mark A")});  // the later listing holds
    EXPECT_EQ(entries.at(kText).at(502), ppa::EntryValue{std::string()});
    EXPECT_EQ(entries.at(kNumber), (std::map<std::uint32_t, ppa::EntryValue>{{500, 2.5}}));
    // Object 502 is asked for but its text is empty, so this scan leaves it out, whereas
    // scan_parameter_entries above returns an empty string for it.
    EXPECT_EQ(ppa::scan_text_parameter(f, 2024, {500, 501, 502}, kText), (std::map<std::uint32_t, std::string>{{500, "Mark A"}, {501, "Mark A"}}));
    EXPECT_EQ(ppa::scan_integer_parameter(f, 2024, {501}, kInt), (std::map<std::uint32_t, std::uint32_t>{{501, 1}}));
    EXPECT_EQ(ppa::scan_integer_parameters(f, 2024, {500}, {kInt}).at(kInt).at(500), 1u);
    EXPECT_TRUE(ppa::find_parameter_definitions(f, 2024).empty());  // one name, two ids
    // The same id in two partitions counts as copies of one definition, so the name stays usable.
    auto g = file_of({{"Partitions/3", data_object(1200, definition.bytes())}, {"Partitions/4", data_object(1200, definition.bytes())}});
    EXPECT_EQ(ppa::find_parameter_definitions(g, 2024), (std::map<std::string, std::uint32_t>{{"Fire Zone", 1200}}));
    // The unary plus turns each lambda into a plain function pointer; without it the list would
    // have two unrelated element types.
    for (auto* scanner : {+[](rvt::RevitFile& h) { return ppa::scan_text_parameter(h, 2023, {500}, kText).size(); },
                          +[](rvt::RevitFile& h) { return ppa::find_parameter_definitions(h, 2023).size(); }})
        EXPECT_EQ(scanner(f), 0u);
}

}  // namespace
