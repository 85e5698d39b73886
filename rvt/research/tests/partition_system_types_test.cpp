// Type picks, type names from element data and the railing type searches
// of 2024-layout files, on synthesised partition streams.

#include <gtest/gtest.h>

#include "rvt/research/partition_schema_mvp/types.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

using namespace scanner_fixtures;
namespace ty = rvt::research::partition_schema_mvp::types;
using rvt::DecodedElement;
using rvt::InstanceField;
using partition_fixture::Builder;

constexpr std::array<std::byte, 10> kHeader2024{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xD3},
                                                std::byte{0x02}, std::byte{0x01}, std::byte{0},    std::byte{0},    std::byte{0}};

// An element-data block of a type: the header, the 64-bit id and a framed name.
Bytes type_block(std::uint64_t id, std::u16string name) {
    Builder b;
    // The filler puts the header at offset 5 and the id at 15, right behind the header's ten
    // bytes. The cut of end_block below counts on these offsets.
    b.fill(5, 0x11).bytes(Bytes(kHeader2024.begin(), kHeader2024.end())).put(id).fill(6, 0x22);
    b.fill(4, 0xFF).put<std::uint16_t>(0x0042).counted(name).fill(4, 0x33);
    return b.b;
}

std::vector<std::string> type_fields(const DecodedElement& e) {
    std::vector<std::string> out;
    // Fields keep their stored order, and a value that is not text is shown by its reference id,
    // so one comparison covers names, values and order.
    for (const auto& [n, v] : e.fields)
        out.push_back(n + "=" + (v.kind == InstanceField::Kind::Text ? v.text : std::to_string(v.reference_id())));
    return out;
}

TEST(SystemTypes, PicksBecomeTypeFields) {
    std::vector<DecodedElement> list(4);
    std::vector<DecodedElement*> elements;
    for (auto& e : list) elements.push_back(&e);
    const ty::TypeNames names{{10, "Generic - 200mm"}, {11, std::nullopt}, {12, "Unused"}};
    // A pick is an element index and a type id. Index 9 lies past the four elements and must be
    // ignored, not followed. Type 11 has an entry without a name and 13 has no entry; neither
    // leaves even an m_type_id.
    ty::attach_type_picks(elements, {{0, 10}, {1, 11}, {2, 13}, {3, 10}, {9, 10}}, names);
    EXPECT_EQ(type_fields(list[0]), (std::vector<std::string>{"m_type_id=10", "m_type_name=Generic - 200mm"}));
    EXPECT_TRUE(list[1].fields.empty());  // undecided
    EXPECT_TRUE(list[2].fields.empty());  // absent
    EXPECT_EQ(type_fields(list[3]), type_fields(list[0]));
    ty::attach_type_picks(elements, {{1, 10}}, {});
    EXPECT_TRUE(list[1].fields.empty());
}

TEST(SystemTypes, TypeDataNamesLatestCopyWins) {
    Bytes end_block = type_block(15, u"Late");
    // Nineteen bytes remain: five of filler, ten of header and the low half of the id. The block
    // comes last in its stream, so nothing behind it can complete the read.
    end_block.resize(5 + 10 + 4);  // the id runs past the stream
    auto file = file_of({
        {"Partitions/2", cat({type_block(12, u"C")})},
        {"Partitions/3", cat({type_block(10, u"A"), type_block(12, u"C"), type_block(12, u"D"), type_block(0x10000000Dull, u"High"),
                              type_block(14, u"Unwanted")})},
        {"Partitions/7", cat({type_block(10, u"B"), end_block})},
        {"Partitions/5", type_block(11, u"X")},
        {"Partitions/+5", type_block(11, u"Y")},
    });
    // Id 10 takes B from stream 7 over A from stream 3. Id 11 is undecided because 5 and +5
    // disagree, and 12 stays C although stream 3 also holds D. 13 is absent, since 0x10000000D
    // matches it in the low 32 bits alone.
    const auto names = ty::type_data_names(file, kHeader2024, {10, 11, 12, 13, 15, 16});
    EXPECT_EQ(names, (ty::TypeNames{{10, "B"}, {11, std::nullopt}, {12, "C"}}));
}

constexpr std::uint16_t kBase = 0x100, kAttr = 0x101, kSymbolInfo = 0x102, kBaluster = 0x103;

Bytes payload(std::uint16_t tag, const Bytes& body) {
    Builder b;
    b.put<std::uint32_t>(0xFFFF0000u | tag).bytes(body);
    return b.b;
}

// A railing type's attribute object, its name before the baluster pattern.
Bytes attribute(std::uint32_t id, std::u16string name) {
    Builder b;
    b.fill(6, 0x44);
    // An empty name drops the pattern tag as well, so object 901 exists but offers no name to
    // read.
    if (!name.empty()) b.counted(name).fill(4, 0xFF).put<std::uint16_t>(kBaluster);
    b.fill(6, 0x44);
    return data_object(id, payload(kAttr, b.b));
}

// A railing's data object holding the values at odd offsets.
Bytes railing(std::uint32_t id, std::vector<std::uint32_t> values) {
    Builder b;
    b.fill(3, 0x55);
    // Values start at body offsets 3, 8 and 13; the step of five gives neighbours different
    // alignments.
    for (const auto v : values) b.put(v).fill(1, 0x55);
    return data_object(id, payload(kBase, b.b));
}

TEST(SystemTypes, RailingPicksFromTheirDataObjects) {
    partition_fixture::FileSpec spec;
    spec.schema = {{kBase, "BaseRailing"}, {kAttr, "StairsRailingAttr"}, {kSymbolInfo, "SymbolInfo"}, {kBaluster, "BalusterPattern"}};
    spec.partitions = {
        {"Partitions/1", cat({attribute(900, u"900mm"), attribute(901, u""), attribute(902, u"Kept"), attribute(902, u"Other")})},
        {"Partitions/4", cat({attribute(902, u"Pipe"), railing(50, {7, 900, 8}), railing(51, {900, 901}), railing(52, {7}),
                              railing(53, {901}), railing(54, {902, 902})})},
    };
    auto file = partition_fixture::open_file(spec);
    // Railing 50 holds one attribute id, 900. 51 holds two different ones and gets no pick, while
    // 54 repeats 902 and counts as one. 52 names no attribute, 55 has no object, and 901 is picked
    // although it has no name.
    const auto found = ty::railing_picks(file, {{0, 50}, {1, 51}, {2, 52}, {3, 53}, {4, 54}, {5, 55}});
    EXPECT_EQ(found.picks, (std::vector<ty::TypePick>{{0, 900}, {3, 901}, {4, 902}}));
    EXPECT_EQ(found.attribute_names, (std::map<std::uint32_t, std::string>{{900, "900mm"}, {902, "Pipe"}}));

    // The streams keep the same objects, but with no BaseRailing tag in the schema no pick comes
    // out.
    spec.schema.erase(kBase);
    auto without = partition_fixture::open_file(spec);
    EXPECT_TRUE(ty::railing_picks(without, {{0, 50}}).picks.empty());
}

// An id object of a type (1, the id, 0), the SymbolInfo tag 71 bytes after
// the id, and a name before the baluster pattern at the given distance.
Bytes id_object(std::uint32_t id, std::uint16_t tag, std::u16string name, std::size_t name_at) {
    Builder b;
    b.fill(4, 0x66).put<std::uint32_t>(1).put(id).put<std::uint32_t>(0);
    b.put_at<std::uint16_t>(4 + 4 + 71, tag);
    // name_at must be at least 73, or this resize would cut off the tag, which ends 73 bytes after
    // the start of the id.
    b.b.resize(4 + 4 + name_at, std::byte{0x66});
    b.counted(name).fill(4, 0xFF).put<std::uint16_t>(kBaluster).fill(800, 0x66);
    return b.b;
}

TEST(SystemTypes, RailingNamesFromIdObjects) {
    partition_fixture::FileSpec spec;
    spec.schema = {{kSymbolInfo, "SymbolInfo"}, {kBaluster, "BalusterPattern"}};
    spec.partitions = {
        {"Partitions/2", cat({id_object(900, kSymbolInfo, u"Old", 300), id_object(903, kSymbolInfo, u"Same", 300)})},
        {"Partitions/6", cat({id_object(900, kSymbolInfo, u"New", 300), id_object(901, 0x7777, u"Wrong tag", 300),
                              id_object(902, kSymbolInfo, u"Too far", 760)})},
    };
    auto file = partition_fixture::open_file(spec);
    // 900 takes the name of the later stream, and 903, found in the earlier one alone, keeps that.
    // A name 300 bytes after the id is found, one at 760 is not.
    EXPECT_EQ(ty::railing_id_object_names(file, {900, 901, 902, 903}), (ty::TypeNames{{900, "New"}, {903, "Same"}}));
}

}  // namespace
