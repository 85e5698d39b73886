// Element frames, reference lists and name entries of the 32-bit partition
// layouts, on small byte fixtures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

using Bytes = std::vector<std::byte>;
namespace per = rvt::research::partition_element_records;
namespace r23 = rvt::partition_element_records_2023;
namespace names = rvt::research::partition_names;

// Appends the value's bytes as they lie in memory, so fields come out in the host's byte order.
template <typename T>
void put(Bytes& b, T v) {
    std::byte raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
}
// Overwrites bytes in place and never grows the buffer: at + sizeof(T) must not exceed b.size().
template <typename T>
void put_at(Bytes& b, std::size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof(T));
}

constexpr std::uint16_t kHeaderTag = 0x0155;
// The scans take the marker as an argument, so the tests use this fixed one for every release
// instead of looking one up. The fixtures write the same bytes and header tag; a change to either
// here reaches both sides.
const r23::RecordMarker kMarker = [] {
    r23::RecordMarker m;
    m.bytes = {std::byte{0x10}, std::byte{0x02}, std::byte{0xFF}, std::byte{0xFF},
               std::byte{0xFF}, std::byte{0xFF}, std::byte{0x20}, std::byte{0x03}};
    m.element_header_tag = kHeaderTag;
    return m;
}();

// The defaults make a frame that decodes, so a test changes just the field it is about. The own id
// 500 is declared by scan and closes the reference list. All ones in option and container stand
// for none, and the box is the minimum x, y, z followed by the maximum.
struct Frame {
    std::uint32_t id = 500;
    std::uint16_t header = kHeaderTag;
    std::int64_t category = -2000011;
    std::uint32_t option = 0xFFFFFFFF;
    std::uint32_t container = 0xFFFFFFFF;
    std::uint32_t kind = 0xFFFFEF7F;
    std::uint16_t class_tag = 77;
    double box[6] = {0, 0, 0, 2, 4, 3};
    std::vector<std::uint32_t> refs = {355, 500};
    std::uint32_t ref_count_override = 0;  // 0: the size of refs
    bool layout_2008 = false;
};

// The frame's bytes, starting at its frame start.
Bytes frame_bytes(const Frame& f) {
    // Distance from the frame start to the marker. The fields up to the category are placed from
    // the start and the later ones back from the marker, so the 2008 layout moves only the later
    // ones.
    const std::size_t back = f.layout_2008 ? 48 : 52;
    // Room for the 8 marker bytes and six doubles after the marker offset; the reference list is
    // appended behind them. With back = 52 that makes 108 bytes before the count.
    Bytes b(back + 56, std::byte{0});
    put_at(b, 0, f.id);
    put_at(b, 8, f.header);
    put_at(b, 14, f.category);
    const std::size_t m = back;
    // With the marker at 52 the option lies at 26, four bytes after the category ends at 22. With
    // the marker at 48 it lies at 22, directly behind the category.
    put_at(b, m - 26, f.option);
    put_at(b, m - 22, f.container);
    put_at(b, m - 14, f.kind);
    put_at(b, m - 6, f.class_tag);
    std::memcpy(b.data() + m, kMarker.bytes.data(), 8);
    for (int k = 0; k < 6; ++k) put_at(b, m + 8 + 8 * static_cast<std::size_t>(k), f.box[k]);
    // An override of 0 falls back to the size of refs, so a stored count of 0 needs refs to be
    // empty. Any other override writes a count that the slots need not match.
    put<std::uint32_t>(b, f.ref_count_override ? f.ref_count_override : static_cast<std::uint32_t>(f.refs.size()));
    for (const auto r : f.refs) put(b, r);
    return b;
}

// The frame start equals lead, which is the offset the scan reports. The lead is filled with 0xAA,
// the 16 bytes behind the frame with zeros.
Bytes stream_with(std::size_t lead, const Bytes& frame) {
    Bytes b(lead, std::byte{0xAA});
    b.insert(b.end(), frame.begin(), frame.end());
    b.resize(b.size() + 16, std::byte{0});
    return b;
}

// A chain record of the 32-bit layout around body: id, size, header tag,
// the body, 8 bytes, the size again.
Bytes chain_record(std::uint32_t id, const Bytes& body) {
    Bytes b;
    put(b, id);
    // The size counts the 16 header bytes and the body, but not the closing words. A body of 24
    // bytes gives 40.
    const auto len = static_cast<std::uint32_t>(16 + body.size());
    put(b, len);
    put(b, kHeaderTag);
    b.resize(16, std::byte{0});
    b.insert(b.end(), body.begin(), body.end());
    // The body ends at len, so this leaves 8 zero bytes before the repeated size at len + 8. That
    // is len bytes after the end of the first size word.
    b.resize(len + 8, std::byte{0});
    put(b, len);
    return b;
}

// Gathers what one scan returns and what it reports through pointers. Of the counts, the tests pin
// 0 as marker hits, 1 as own declared ids, 2 as frames outside the stream, 6 as decoded frames and
// 7 as ids taken from an enclosing record.
struct ScanResult {
    std::vector<per::PartitionElementRecord> records;
    std::array<std::uint64_t, 21> counts{};
    std::vector<per::LeftOutElement> left_out;
};

// The default declared set holds the type 355, the frame's own id 500 and the chain record's id
// 900. Ids such as 4242 are undeclared because they are missing here.
ScanResult scan(const Bytes& stream, std::uint32_t release = 2014, std::set<std::uint32_t> declared = {355, 500, 900}) {
    ScanResult r;
    r.records = r23::scan_stream_records("Partitions/7", stream, release, declared, kMarker, &r.counts, &r.left_out);
    return r;
}

// A list is a 32-bit count and then 64-bit slots. A count of 0 is refused, 1024 is accepted, and a
// count of 3 with two stored slots fails instead of giving a shorter list.
TEST(PartitionReferenceLists, CountsAndSlots) {
    struct Case {
        std::uint32_t count;
        std::size_t stored;
        bool decodes;
    } cases[] = {{0, 0, false}, {1, 1, true}, {3, 3, true}, {3, 2, false}, {1025, 0, false}, {1024, 1024, true}};
    for (const auto& c : cases) {
        Bytes b;
        put(b, c.count);
        for (std::size_t k = 0; k < c.stored; ++k) put<std::uint64_t>(b, k + 1);
        const auto list = per::decode_reference_list(b, 0);
        EXPECT_EQ(list.has_value(), c.decodes) << c.count << " " << c.stored;
        if (list) {
            EXPECT_EQ(list->size(), c.count);
        }
    }
    // The last occurrence counts: 7 stands at positions 1 and 3 of a, and the answer is 9, not 5.
    // In b nothing stands before 7, and in z the slot before it is 0, which is no reference.
    const std::vector<std::uint64_t> a{5, 7, 9, 7}, b{7, 9}, z{0, 7};
    EXPECT_EQ(per::slot_before(a, 7), 9u);
    EXPECT_FALSE(per::slot_before(b, 7));
    EXPECT_FALSE(per::slot_before(z, 7));

    // Two lists stand back to back, {3} and {8, last}, and the owner is the final slot of the
    // second. A value of 0 or one that needs more than 32 bits gives no owner.
    for (const std::uint64_t last : {std::uint64_t{0}, std::uint64_t{1} << 32, std::uint64_t{42}}) {
        Bytes two;
        put<std::uint32_t>(two, 1);
        put<std::uint64_t>(two, 3);
        put<std::uint32_t>(two, 2);
        put<std::uint64_t>(two, 8);
        put<std::uint64_t>(two, last);
        EXPECT_EQ(per::decode_owner_reference(two, 0), last == 42 ? std::optional<std::uint32_t>(42) : std::nullopt);
    }
}

TEST(PartitionReferenceLists, ClassTableAndSearch) {
    EXPECT_EQ(per::recovered_class(-2000011), "Wall");
    EXPECT_EQ(per::recovered_class(-2001263), "BuildingPad");
    EXPECT_FALSE(per::recovered_class(-2000051));  // model lines are not exported
    // Nearly every byte equals the needle's first byte, so the search meets many false starts
    // before the match at 69. Cutting the view to 71 bytes drops the needle's last byte at index
    // 71, and a view of 2 bytes is shorter than the needle.
    Bytes hay(100, std::byte{1});
    hay[70] = std::byte{2};
    hay[71] = std::byte{3};
    const Bytes needle{std::byte{1}, std::byte{2}, std::byte{3}};
    EXPECT_EQ(per::find_subslice(hay, needle), 69u);
    EXPECT_FALSE(per::find_subslice(std::span(hay).first(71), needle));
    EXPECT_FALSE(per::find_subslice(std::span(hay).first(2), needle));
}

TEST(PartitionFrames2023, DecodesAnOwnDeclaredFrame) {
    Frame f;
    f.option = 1234;
    const auto r = scan(stream_with(20, frame_bytes(f)));
    ASSERT_EQ(r.records.size(), 1u);
    const auto& rec = r.records[0];
    // The offset is that of the frame start, not of the marker, which lies 52 bytes further on at
    // 72.
    EXPECT_EQ(rec.offset, 20u);
    EXPECT_EQ(rec.element_id, 500u);
    EXPECT_FALSE(rec.id_assigned);
    EXPECT_EQ(rec.category, -2000011);
    EXPECT_EQ(rec.class_tag, 77);
    EXPECT_EQ(rec.placement_kind, 0xFFFFEF7Fu);
    // The 32-bit all-ones word must come out as the shared constant for no container, not as a
    // plain number.
    EXPECT_EQ(rec.container_reference, per::kNoContainer);
    EXPECT_EQ(rec.design_option, 1234u);
    // No chain record surrounds this frame, so there is no size to report.
    EXPECT_EQ(rec.size_word, 0u);
    EXPECT_EQ(rec.references, (std::vector<std::uint64_t>{355, 500}));
    EXPECT_EQ(rec.upper_corner[1], 4.0);
    EXPECT_EQ(r.counts[0], 1u);  // hit
    EXPECT_EQ(r.counts[1], 1u);  // own-declared
    EXPECT_EQ(r.counts[6], 1u);  // decoded
}

// Each refused frame must leave exactly one entry that gives the reason, the stream and the frame
// start, but no element id. The flat box is the counterexample: a maximum z equal to the minimum
// is still valid.
TEST(PartitionFrames2023, LeavesOutWhatDoesNotRead) {
    struct Case {
        const char* what;
        Frame frame;
        std::size_t lead;
        const char* label;  // nullptr: decodes
        std::uint64_t offset;
    };
    auto with = [](auto change) {
        Frame f;
        change(f);
        return f;
    };
    // A coordinate that is not a number or too large is reported as frame_outside_stream;
    // box_not_valid is for readable corners in the wrong order. The last case keeps the declared
    // id 500, which does not count without the header tag beside it.
    const Case cases[] = {
        {"category below the range", with([](Frame& f) { f.category = -2100001; }), 10, "category_out_of_range", 10},
        {"category above the range", with([](Frame& f) { f.category = -1989999; }), 10, "category_out_of_range", 10},
        {"maximum below minimum", with([](Frame& f) { f.box[3] = -1; }), 10, "box_not_valid", 10},
        {"flat box", with([](Frame& f) { f.box[5] = 0; }), 10, nullptr, 10},
        {"not a number", with([](Frame& f) { f.box[2] = std::nan(""); }), 10, "frame_outside_stream", 10},
        {"too large", with([](Frame& f) { f.box[4] = 1e31; }), 10, "frame_outside_stream", 10},
        {"undeclared id, no enclosing record", with([](Frame& f) { f.id = 4242; }), 10, "no_declared_id", 10},
        {"declared id without the header tag", with([](Frame& f) { f.header = 1; }), 10, "no_declared_id", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = scan(stream_with(c.lead, frame_bytes(c.frame)));
        if (!c.label) {
            EXPECT_EQ(r.records.size(), 1u);
            continue;
        }
        EXPECT_TRUE(r.records.empty());
        ASSERT_EQ(r.left_out.size(), 1u);
        EXPECT_EQ(r.left_out[0].label, c.label);
        EXPECT_EQ(r.left_out[0].offset, c.offset);
        EXPECT_EQ(r.left_out[0].stream, "Partitions/7");
        EXPECT_FALSE(r.left_out[0].element_id);
    }
}

TEST(PartitionFrames2023, FrameBeforeTheStreamStart) {
    // The marker at 40 would need a frame start at 40 - 52 = -12. The hit is still counted and
    // reported, with 0 as its offset.
    Bytes b(40, std::byte{0});
    b.insert(b.end(), kMarker.bytes.begin(), kMarker.bytes.end());
    b.resize(200, std::byte{0});
    const auto r = scan(b);
    EXPECT_TRUE(r.records.empty());
    ASSERT_EQ(r.left_out.size(), 1u);
    EXPECT_EQ(r.left_out[0].label, "frame_outside_stream");
    EXPECT_EQ(r.left_out[0].offset, 0u);
    EXPECT_EQ(r.counts[2], 1u);
}

TEST(PartitionFrames2023, ReleaseOf2008ReadsFourBytesCloser) {
    Frame f;
    f.layout_2008 = true;
    // The marker lies at 8 + 48 = 56. Release 2008 steps back 48 to the true start at 8. Release
    // 2009 steps back 52 to 4 and reads the category at 18, while it is stored at 22.
    const auto stream = stream_with(8, frame_bytes(f));
    const auto old = scan(stream, 2008);
    ASSERT_EQ(old.records.size(), 1u);
    EXPECT_EQ(old.records[0].offset, 8u);
    EXPECT_EQ(old.records[0].category, -2000011);
    // Read as 2009 the frame would start 4 bytes before the stream's first
    // byte of it, and its category word lands elsewhere.
    const auto newer = scan(stream, 2009);
    EXPECT_TRUE(newer.records.empty());
}

// A frame without a usable id takes that of the chain record around it if it is a placed instance
// and its reference list names that record. For the curtain panel category the id word must also
// be empty: an undeclared 5 there blocks the assignment. Refused frames end as no_declared_id.
TEST(PartitionFrames2023, TakesTheIdOfTheEnclosingInstance) {
    struct Case {
        const char* what;
        std::int64_t category;
        std::uint32_t own;
        std::vector<std::uint32_t> refs;
        std::uint32_t kind;
        bool assigned;
    } cases[] = {
        {"nested frame naming its record", -2000023, 0xFFFFFFFF, {900}, 0xFFFFEF7F, true},
        {"record not in the reference list", -2000023, 0xFFFFFFFF, {901}, 0xFFFFEF7F, false},
        {"not a placed instance", -2000023, 0xFFFFFFFF, {900}, 0xFFFF8000, false},
        {"curtain panel with its own id word", -2000170, 5, {900}, 0xFFFFEF7F, false},
        {"curtain panel without an id word", -2000170, 0xFFFFFFFF, {900}, 0xFFFFEF7F, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame f;
        f.id = c.own;
        f.category = c.category;
        f.refs = c.refs;
        f.kind = c.kind;
        // The frame sits 24 bytes into the body, so it starts at 16 + 24 = 40 in the record and
        // not at the record's own start.
        Bytes body(24, std::byte{0});
        const auto frame = frame_bytes(f);
        body.insert(body.end(), frame.begin(), frame.end());
        const auto r = scan(stream_with(0, chain_record(900, body)));
        if (c.assigned) {
            ASSERT_EQ(r.records.size(), 1u);
            EXPECT_EQ(r.records[0].element_id, 900u);
            EXPECT_TRUE(r.records[0].id_assigned);
            EXPECT_EQ(r.counts[7], 1u);
        } else {
            EXPECT_TRUE(r.records.empty());
            ASSERT_EQ(r.left_out.size(), 1u);
            EXPECT_EQ(r.left_out[0].label, "no_declared_id");
        }
    }
}

// A bad list does not cost the record: the frame is still returned, with no references. The id 500
// is read from the frame itself, so it does not depend on the list.
TEST(PartitionFrames2023, ReferenceListsThatDoNotRead) {
    for (const std::uint32_t count : {0u, 1025u}) {
        Frame f;
        f.refs = {};
        f.ref_count_override = count;
        const auto r = scan(stream_with(4, frame_bytes(f)));
        ASSERT_EQ(r.records.size(), 1u) << count;
        EXPECT_TRUE(r.records[0].references.empty());
    }
    // Here a count of 0 is a list that reads and is empty, unlike decode_reference_list, which
    // gives nothing for it.
    EXPECT_EQ(r23::u32_list(Bytes{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}}, 0)->size(), 0u);
}

// Asking for a stream's counts adds an entry the first time and finds it again later. Entries keep
// the order in which the streams were first named, so Partitions/1 stays first with 2.
TEST(PartitionFrames2023, StagesAddEntriesByName) {
    r23::RecordStages stages;
    ++stages.counts_mut("Partitions/1")[8];
    ++stages.counts_mut("Partitions/2")[8];
    ++stages.counts_mut("Partitions/1")[8];
    ASSERT_EQ(stages.stages.size(), 2u);
    EXPECT_EQ(stages.stages[0].counts[8], 2u);
    EXPECT_EQ(stages.stages[1].counts[8], 1u);
}

// An entry is the word 1, the id, the length in UTF-16 units, the units and a filler word behind
// them. The length counts units, not bytes: "Door" stores 4 and takes 8 bytes.
Bytes name_entry(std::uint32_t id, const std::u16string& name, std::uint32_t length_override = 0) {
    Bytes b;
    put<std::uint32_t>(b, 1);
    put(b, id);
    put<std::uint32_t>(b, length_override ? length_override : static_cast<std::uint32_t>(name.size()));
    for (const char16_t c : name) put<std::uint16_t>(b, c);
    put<std::uint32_t>(b, 0xEEEEEEEE);
    return b;
}

TEST(PartitionNames2023, NameEntries) {
    struct Case {
        const char* what;
        Bytes entry;
        bool kept;
    } cases[] = {
        {"plain name", name_entry(10, u"Basic Wall"), true},
        {"length 0", name_entry(10, u"", 0), false},
        {"length 129", name_entry(10, std::u16string(129, u'a')), false},
        {"length 128", name_entry(10, std::u16string(128, u'a')), true},
        {"undeclared id", name_entry(11, u"Basic Wall"), false},
        {"private use", name_entry(10, u"A\uE001"), false},
        {"replacement character", name_entry(10, u"A\uFFFD"), false},
        {"control character", name_entry(10, u"A\u0085"), false},
        {"single non-ASCII character", name_entry(10, u"\u00E9"), false},
        {"single ASCII letter", name_entry(10, u"A"), true},
        {"non-ASCII with another character", name_entry(10, u"\u00E9t"), true},
    };
    for (const auto& c : cases) {
        // Votes are made anew for each case, so no name carries over. decided() is called on an
        // rvalue and uses the votes up.
        names::NameVotes votes;
        names::note_name_entries(c.entry, {10}, votes);
        EXPECT_EQ(std::move(votes).decided().contains(10), c.kept) << c.what;
    }
    names::NameVotes none;
    names::note_name_entries(name_entry(10, u"A"), {}, none);
    EXPECT_TRUE(std::move(none).decided().empty());
}

TEST(PartitionNames2023, EntriesOfEveryPartitionForEachDeclaredSet) {
    Bytes first = name_entry(10, u"Basic Wall");
    const Bytes door = name_entry(12, u"Door");
    first.insert(first.end(), door.begin(), door.end());
    auto f = scanner_fixtures::file_of({{"Partitions/1", first}, {"Partitions/2", name_entry(14, u"Roof")}});
    using Names = std::map<std::uint32_t, std::string>;
    // The expected map joins both partitions: 10 and 12 stand back to back in the first, 14 alone
    // in the second.
    const Names all{{10, "Basic Wall"}, {12, "Door"}, {14, "Roof"}};
    EXPECT_EQ(names::name_entries_2023(f, {10, 12, 14}), all);
    // Another set asked later gets its own answer, and the first set its
    // answer again.
    EXPECT_EQ(names::name_entries_2023(f, {12, 14}), (Names{{12, "Door"}, {14, "Roof"}}));
    EXPECT_EQ(names::name_entries_2023(f, {10, 12, 14}), all);
    EXPECT_TRUE(names::name_entries_2023(f, {}).empty());
}

// There is no majority rule: three votes for Generic against one for Other still leave 10 without
// a name. Repeating the same name does no harm, as 12 shows.
TEST(PartitionNames2023, AnIdNamedTwoWaysIsNamedByNeither) {
    names::NameVotes votes;
    for (const auto* name : {u"Generic", u"Generic", u"Other", u"Generic"}) names::note_name_entries(name_entry(10, name), {10, 12}, votes);
    names::note_name_entries(name_entry(12, u"Kept"), {10, 12}, votes);
    names::note_name_entries(name_entry(12, u"Kept"), {10, 12}, votes);
    const auto decided = std::move(votes).decided();
    EXPECT_FALSE(decided.contains(10));
    EXPECT_EQ(decided.at(12), "Kept");
}

TEST(PartitionNames2023, ElementDataNames) {
    // 2014's element-data frame (tag 593), the id, then a framed name.
    auto record = [](std::uint32_t id, const std::u16string& name) {
        // The last two bytes are the tag with its low byte first: 0x0251 is 593.
        Bytes b{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0x51}, std::byte{0x02}};
        put<std::uint32_t>(b, 1);
        put(b, id);
        // Four zero bytes separate the id from the name's own six-byte frame head, which is
        // followed by the length and the units.
        b.resize(b.size() + 4, std::byte{0});
        b.insert(b.end(), {std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0x30}, std::byte{0x00}});
        put<std::uint32_t>(b, static_cast<std::uint32_t>(name.size()));
        for (const char16_t c : name) put<std::uint16_t>(b, c);
        return b;
    };
    Bytes b = record(20, u"Generic - 8\"");
    const auto more = record(21, u"X");  // one character: skipped before 2019
    b.insert(b.end(), more.begin(), more.end());
    const auto found = names::find_element_data_names_32(b, 2014, {20, 21});
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(found.at(20), "Generic - 8\"");
    // The same bytes read as 2024 give nothing, and neither does an empty declared set.
    EXPECT_TRUE(names::find_element_data_names_32(b, 2024, {20}).empty());
    EXPECT_TRUE(names::find_element_data_names_32(b, 2014, {}).empty());
}

}  // namespace

namespace {

// Cuts a stream at every length, from empty to whole, to show that the readers never need bytes
// past the end. The stream holds a chain record with a nested frame, a frame with its own id and a
// name entry.
TEST(PartitionFrames2023, TruncatedStreamsReadWhatIsWhole) {
    Frame nested_frame;
    nested_frame.id = 0xFFFFFFFF;
    nested_frame.refs = {900};
    Bytes body(24, std::byte{0});
    const auto nested = frame_bytes(nested_frame);
    body.insert(body.end(), nested.begin(), nested.end());
    // The nested frame is 116 bytes, so the body has 140 and the chain record 168. The frame of
    // element 500 starts at 168 and the name entry at 288.
    Bytes whole = chain_record(900, body);
    const auto own = frame_bytes(Frame{});
    whole.insert(whole.end(), own.begin(), own.end());
    const auto entry = name_entry(355, u"Level 1");
    whole.insert(whole.end(), entry.begin(), entry.end());
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        const std::span<const std::byte> cut(whole.data(), n);
        std::array<std::uint64_t, 21> counts{};
        // The left-out list is optional: with nullptr the scan still has to keep its counts.
        const auto records = r23::scan_stream_records("Partitions/1", cut, 2014, {355, 500, 900}, kMarker, &counts, nullptr);
        EXPECT_LE(records.size(), 2u);
        // Every marker hit must end in one place, as a record or in one of the four refusal counts
        // 2 to 5. A new reason for refusing a frame needs its count in this sum.
        EXPECT_EQ(counts[0], records.size() + counts[2] + counts[3] + counts[4] + counts[5]);
        names::NameVotes votes;
        names::note_name_entries(cut, {355}, votes);
        EXPECT_LE(std::move(votes).decided().size(), 1u);
    }
    // The uncut stream gives both frames: the nested one under 900 and the later one under its own
    // id 500.
    EXPECT_EQ(scan(whole).records.size(), 2u);
}

}  // namespace
