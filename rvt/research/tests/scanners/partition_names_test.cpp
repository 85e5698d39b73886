// Framed and counted names, MEP type names, the element names of the 64-bit
// layouts and the type and family lookups, on small byte fixtures.

#include <gtest/gtest.h>

#include "rvt/research/partition_id_objects.hpp"
#include "rvt/research/partition_name_candidates.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using partition_fixture::Builder;
using partition_fixture::Bytes;
namespace pn = rvt::research::partition_names;

// Builds four 0xFF bytes, a tag, a 32-bit count and the UTF-16 text: 10 bytes plus 2 per unit. A
// nonzero count_override is written in place of the true count, to make a frame that lies about
// its length; 0 means the true count.
Bytes frame(std::uint16_t tag, const std::u16string& text, std::uint32_t count_override = 0) {
    Builder b;
    b.fill(4, 0xFF).put(tag);
    if (count_override) {
        b.put(count_override);
        for (const char16_t c : text) b.put<std::uint16_t>(c);
    } else {
        b.counted(text);
    }
    return b.b;
}

TEST(FramedNames, FirstFrameOnlyAndTheNameTest) {
    // The first frame decides even when a good one follows.
    Builder zero;
    zero.fill(3, 0).bytes(frame(7, u"", 0)).bytes(frame(7, u"Door"));
    EXPECT_FALSE(pn::framed_string(zero.b, 0, zero.size(), 7));
    Builder big;
    // 257 units need 514 bytes and 608 follow the count, so the frame is not refused for running
    // out of data.
    big.bytes(frame(7, u"Door", 257)).fill(600, 0);
    EXPECT_FALSE(pn::framed_string(big.b, 0, big.size(), 7));

    Builder good;
    good.fill(2, 0).bytes(frame(7, u"Door")).fill(4, 0);
    // The 0xFF bytes and the tag occupy 2..8, before the end at 9, while the count and text go on
    // to 20.
    const auto found = pn::framed_string(good.b, 0, 9, 7);  // the text may run past end
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, "Door");
    // The second value is the offset just after the text: 2 bytes of padding, 10 of head and 8 for
    // four characters, so a caller can read on from there.
    EXPECT_EQ(found->second, 2u + 10 + 8);
    // Starting at 3 leaves three of the four 0xFF bytes, which is no head.
    EXPECT_FALSE(pn::framed_string(good.b, 3, 9, 7));  // the head must start inside
    // An end beyond the buffer is refused, not cut back to its size.
    EXPECT_FALSE(pn::framed_string(good.b, 0, good.size() + 1, 7));

    // Each text goes through both readers, with one expected answer for each, because their name
    // tests are not the same.
    struct Case {
        std::u16string text;
        bool framed;
        bool mep;
    };
    // Blank text and a control character (U+0085) fail in both readers. The replacement character
    // U+FFFD separates them: the framed reader refuses it and the MEP reader lets it through.
    const Case cases[] = {
        {u"   ", false, false}, {u"A\u0085B", false, false}, {u"A\uFFFDB", false, true}, {u"Basic Wall", true, true}};
    for (const auto& c : cases) {
        Builder f;
        f.bytes(frame(7, c.text));
        EXPECT_EQ(pn::framed_string(f.b, 0, f.size(), 7).has_value(), c.framed);
        Builder m;  // an MEP type record of id 900
        // The id stands at 0 and again at 56, and a 32-bit zero at 302 ends at 306, which is where
        // the counted name has to begin.
        m.put<std::uint64_t>(900).put_at<std::uint64_t>(56, 900).put_at<std::uint32_t>(302, 0);
        m.b.resize(306);
        m.counted(c.text);
        EXPECT_EQ(pn::find_mep_curve_type_names(m.b, {900}).size(), c.mep ? 1u : 0u);
    }
}

TEST(FramedNames, NamesEndingAtAnOffsetAndInAWindow) {
    Builder one;
    one.fill(6, 0).counted(u"Roof");
    // The reader is given only the end of the name and must find the count in front of it by
    // trying lengths backwards.
    EXPECT_EQ(pn::name_ending_at(one.b, one.size()), "Roof");
    // The longer reading would take in the shorter one's count, a control
    // character, so only the shorter one is a name.
    Builder two;
    // The buffer is 14 bytes. Five units back from the end start at 4, and the count at 0 is
    // indeed 5, but those units begin with U+0003. Three units back start at 8, and the count at 4
    // is 3, which gives "abc".
    two.put<std::uint32_t>(5).put<std::uint32_t>(3);
    for (const char16_t c : std::u16string(u"abc")) two.put<std::uint16_t>(c);
    EXPECT_EQ(pn::name_ending_at(two.b, two.size()), "abc");
    EXPECT_FALSE(pn::name_ending_at(two.b, two.size() - 1));
    EXPECT_FALSE(pn::name_ending_at(two.b, two.size() + 1));

    const std::array<std::byte, 10> stop{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{9},
                                         std::byte{0},    std::byte{1},    std::byte{0},    std::byte{0},    std::byte{0}};
    Builder w;
    w.bytes(frame(0xFFFF, u"Skip")).bytes(frame(5, u"X")).bytes(frame(5, u"Wall"));
    // The frame tagged 0xFFFF is passed over, so "Skip" is not returned even though it comes
    // first.
    EXPECT_EQ(pn::first_framed_name(w.b, 0, stop, false), "X");
    EXPECT_EQ(pn::first_framed_name(w.b, 0, stop, true), "Wall");  // one-character names skipped
    Builder late;  // a frame in the last bytes of the window is read whole
    // The frame runs from 1530 to 1548; only its beginning has to be in the window.
    late.fill(1530, 0).bytes(frame(5, u"Late"));
    EXPECT_EQ(pn::first_framed_name(late.b, 0, stop, false), "Late");
    Builder stopped;
    stopped.b.assign(stop.begin(), stop.end());
    stopped.bytes(frame(5, u"After"));
    // The flag does two things: with true the stop bytes end the search and short names are
    // skipped, with false the search goes past the stop bytes and finds "After".
    EXPECT_FALSE(pn::first_framed_name(stopped.b, 0, stop, true));
    EXPECT_EQ(pn::first_framed_name(stopped.b, 0, stop, false), "After");
}

TEST(FramedNames, ElementDataNamesOfThe32BitLayouts) {
    auto record = [](std::uint32_t id, const std::u16string& name) {
        Builder b;  // the 2019 element-data frame (tag 612), the id, then the name
        b.fill(4, 0xFF).put<std::uint16_t>(612).put<std::uint32_t>(1).put(id).fill(4, 0).bytes(frame(3, name));
        return b.b;
    };
    Builder same;
    same.bytes(record(41, u"Oak")).bytes(record(41, u"Oak")).bytes(record(42, u"Ash")).bytes(record(42, u"Elm"));
    // Element 41 has two records that agree and is kept. Element 42 is called both Ash and Elm, so
    // it is dropped rather than given either name.
    EXPECT_EQ(pn::find_element_data_names_32(same.b, 2019, {41, 42}), (std::map<std::uint32_t, std::string>{{41, "Oak"}}));
    EXPECT_TRUE(pn::find_element_data_names_32(same.b, 2024, {41, 42}).empty());
    // With no ids asked for, nothing is returned, whatever the bytes hold.
    EXPECT_TRUE(pn::find_element_data_names_32(same.b, 2019, {}).empty());
}

pn::ElementNames names_of(std::initializer_list<std::pair<const std::uint32_t, pn::NameEntry>> names,
                          std::initializer_list<std::pair<const std::uint32_t, std::set<std::uint32_t>>> mentions) {
    return {names, mentions};
}

TEST(TypeResolution, TypesAndFamilies) {
    const auto names = names_of({{10, {"T1", -5}}, {11, {"T2", -5}}, {12, {"Other", -6}}}, {});
    const std::vector<std::uint64_t> one{12, 10, 10, 1ull << 32, 99};
    // Of the five ids, 12 has another category, 10 appears twice but counts once, 1 << 32 does not
    // fit a 32-bit id, and 99 is the element itself. That leaves 10 as the single type.
    EXPECT_EQ(pn::resolve_type(names, one, -5, 99), 10u);
    const std::vector<std::uint64_t> two{10, 11};
    // Two different types of the right category are ambiguous, so there is no answer, not the
    // first one.
    EXPECT_FALSE(pn::resolve_type(names, two, -5, 99));
    EXPECT_FALSE(pn::resolve_type(names, one, -5, 10));  // its own id does not count
    EXPECT_FALSE(pn::resolve_type({}, one, -5, 99));

    // A single mention is the family without further test.
    EXPECT_EQ(pn::resolve_family(names_of({}, {{1, {7}}}), 1), 7u);
    // With candidates 2 and 3, the mentions between them decide: 2 mentions 3 and 3 does not
    // mention 2, so 2 is the family. When they mention each other, as in the next case, neither
    // stands out and the result is empty.
    EXPECT_EQ(pn::resolve_family(names_of({}, {{1, {2, 3}}, {2, {3}}, {3, {}}}), 1), 2u);
    EXPECT_FALSE(pn::resolve_family(names_of({}, {{1, {2, 3}}, {2, {3}}, {3, {2}}}), 1));
    EXPECT_FALSE(pn::resolve_family(names_of({}, {{1, {}}}), 1));
    EXPECT_FALSE(pn::resolve_family(names_of({}, {}), 1));
}

// A name entry of the 64-bit layouts: id, counted name, category.
Bytes name_entry(std::uint64_t id, const std::u16string& name, std::int64_t category) {
    Builder b;
    b.put(id).counted(name).put(category);
    return b.b;
}

// A chain record of the 2024 layout around body (closing tag 0x05AB).
Bytes chain(std::uint64_t id, const Bytes& body) {
    Builder b;
    // The length covers what lies between its two copies: 2 bytes of tag, 2 of padding, the body,
    // 8 zero bytes and a 32-bit zero, so 16 plus the body. The 24-byte body used below gives 40.
    const auto len = static_cast<std::uint32_t>(16 + body.size());
    b.put(id).put(len).put<std::uint16_t>(0x05AB - 12).fill(2, 0).bytes(body).fill(8, 0).put<std::uint32_t>(0).put<std::uint32_t>(len);
    return b.b;
}

TEST(ElementNames, EntriesMergedByPartitionWithMentions) {
    // Outer spaces stay in the name; the blank test only refuses names made of nothing else.
    EXPECT_EQ(pn::find_name_entries_64(name_entry(5, u" Oak ", -2000011), {5}).front().second.name, " Oak ");
    EXPECT_TRUE(pn::find_name_entries_64(name_entry(5, u"   ", -2000011), {5}).empty());
    EXPECT_TRUE(pn::find_name_entries_64(name_entry(5, u"A\tB", -2000011), {5}).empty());
    EXPECT_TRUE(pn::find_name_entries_64(name_entry(5, u"Oak", -2000011), {6}).empty());

    partition_fixture::FileSpec spec;
    spec.year = 2024;
    spec.declared = {5, 6, 7, 8, 9};
    Builder p5, p7;
    // Type 6 mentions family 7 (same category) and 9 (another category) and
    // its own id; 8 is named two ways in one partition.
    Builder mention;
    mention.put<std::uint64_t>(7).put<std::uint64_t>(9).put<std::uint64_t>(6);
    p5.bytes(chain(6, mention.b))
        .bytes(name_entry(5, u"Old", -2000011))
        .bytes(name_entry(6, u"Type", -2000011))
        .bytes(name_entry(7, u"Family", -2000011))
        .bytes(name_entry(9, u"Else", -2000014))
        .bytes(name_entry(8, u"One", -2000011))
        .bytes(name_entry(8, u"Two", -2000011));
    // Element 5 is named in both partitions, and the entry in the higher-numbered one is expected
    // to win.
    p7.bytes(name_entry(5, u"New", -2000011));
    spec.partitions = {{"Partitions/5", p5.b}, {"Partitions/7", p7.b}};
    auto file = partition_fixture::open_file(spec);
    const auto names = pn::memoised_element_names(file);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->names.at(5).name, "New");
    // Two names within one partition have no order to settle them, so the element loses its name.
    // This differs from element 5, whose names are in different partitions.
    EXPECT_FALSE(names->names.contains(8));
    EXPECT_EQ(names->names.at(9).category, -2000014);
    // Only 7 remains in the set: 9 belongs to another category and 6 is the type's own id.
    EXPECT_EQ(names->mentions, (std::map<std::uint32_t, std::set<std::uint32_t>>{{6, {7}}}));
    // A second call on the same file must return the same object, so the pointers are compared and
    // not the contents.
    EXPECT_EQ(pn::memoised_element_names(file).get(), names.get());

    spec.year = 2023;
    auto old = partition_fixture::open_file(spec);
    // For 2023 the same partitions give an object with no names in it.
    EXPECT_TRUE(pn::memoised_element_names(old)->names.empty());
}

TEST(SmallScanners, IdObjectsAndNameCandidates) {
    namespace pio = rvt::research::partition_id_objects;
    Builder b;
    b.put<std::uint32_t>(1).put<std::uint32_t>(7).put<std::uint32_t>(0);
    // The words 7 and 0 at offset 4 are the low and high halves of the 64-bit id 7. The result
    // pairs the id with that offset.
    EXPECT_EQ(pio::find_id_objects(b.b, {7}), (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{7, 4}}));
    Builder upper;
    upper.put<std::uint32_t>(1).put<std::uint32_t>(7).put<std::uint32_t>(1);
    // A high half of 1 makes the value 2^32 + 7, so looking at the low word alone would report a
    // false match.
    EXPECT_TRUE(pio::find_id_objects(upper.b, {7}).empty());
    // Without the last two bytes the id at 4..12 is incomplete and must not be read.
    EXPECT_TRUE(pio::find_id_objects(Bytes(b.b.begin(), b.b.end() - 2), {7}).empty());
    EXPECT_TRUE(pio::find_id_objects(b.b, {}).empty());

    namespace pnc = rvt::research::partition_name_candidates;
    // The first two texts are equal once the outer spaces are trimmed, so the set holds Level 2
    // once. Garage falls in no bucket and is left out.
    const std::vector<std::string_view> texts{"  Level 2 ", "Level 2", "Glass", "Garage"};
    EXPECT_EQ(pnc::collect_name_candidates(texts),
              (std::set<std::pair<pnc::NameBucket, std::string>>{{pnc::NameBucket::Material, "Glass"},
                                                                   {pnc::NameBucket::Level, "Level 2"}}));
}

}  // namespace
