// Level objects and the hosted-level pass, level parameter objects of 2024
// files and the level parameters of record-built elements.

#include <gtest/gtest.h>

#include "rvt/research/partition_level_parameters.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/levels.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using partition_fixture::Builder;
using partition_fixture::Bytes;
using rvt::DecodedElement;
using rvt::InstanceField;
namespace psm = rvt::research::partition_schema_mvp;
namespace lv = psm::levels;
namespace plp = rvt::research::partition_level_parameters;
using Kind = InstanceField::Kind;

Bytes level_object(std::uint64_t element, std::uint64_t level) {
    Builder b;
    b.put<std::uint32_t>(1).put(element).put(level);
    return b.b;
}

DecodedElement element(std::string cls, std::optional<std::uint32_t> id, std::vector<std::uint32_t> refs = {},
                       std::optional<double> z = {}) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    if (z) psm::push(e.fields, "m_locationZ", psm::float8(*z));
    if (!refs.empty()) {
        std::vector<InstanceField> items;
        for (auto r : refs) items.push_back(psm::element_ref(r));
        psm::push(e.fields, "m_referenceIds", InstanceField::list_of(std::move(items)));
    }
    return e;
}

std::optional<std::uint32_t> level_of(const DecodedElement& e) { return psm::first_ref_id(e.fields, "m_levelId"); }
std::string source_of(const DecodedElement& e) {
    const auto* f = psm::first_of(e.fields, "m_levelBindSource", Kind::Text);
    return f ? f->text : "";
}

TEST(LevelObjects, OnePairPerElementOverAllPartitions) {
    namespace plr = rvt::research::partition_level_records;
    // Element 5 is given Level 100 in two streams, which agree. Element 6 gets 100 in one and both
    // 101 and 100 in the next, so it is dropped, not settled by order or by count.
    const Bytes a = partition_fixture::Builder{}.bytes(level_object(5, 100)).bytes(level_object(6, 100)).b;
    const Bytes b = partition_fixture::Builder{}.bytes(level_object(5, 100)).bytes(level_object(6, 101)).bytes(level_object(6, 100)).b;
    const Bytes c = partition_fixture::Builder{}
                        .bytes(level_object(7, 102))             // not a known Level
                        .bytes(level_object(8, 100))             // not declared
                        .bytes(level_object(9, 100 | 1ull << 32))  // upper half set
                        .b;
    const std::vector<std::span<const std::byte>> streams{a, b, c};
    // The Level is compared as a full 64-bit value: 100 | 1ull << 32 has 100 in its low half and
    // is still refused.
    EXPECT_EQ(plr::level_objects_of(streams, {5, 6, 7, 9}, {100, 101}), (std::map<std::uint32_t, std::uint32_t>{{5, 100}}));
    EXPECT_TRUE(plr::level_objects_of(streams, {}, {100, 101}).empty());
    // Through the file, every partition is read.
    partition_fixture::FileSpec spec;
    spec.declared = {5, 6};
    spec.partitions = {{"Partitions/2", a}, {"Partitions/9", level_object(5, 100)}};
    auto file = partition_fixture::open_file(spec);
    EXPECT_EQ(plr::scan_level_objects(file, {5, 6}, {100}), (std::map<std::uint32_t, std::uint32_t>{{5, 100}, {6, 100}}));
}

TEST(LevelPasses, HostsAndLevelObjects) {
    const lv::LevelElevations levels{{4, 10.0}, {5, 0.0}, {7, 0.0}, {20, 20.0}};
    std::vector<DecodedElement> list;
    auto stair = element("Stair", 50);
    // The stair must have its Level before the pass runs, since the railing that lists it takes
    // over that Level 7.
    lv::bind_record_level(stair, 7, "x");
    list.push_back(stair);
    list.push_back(element("Stair", 51));               // no Level
    list.push_back(element("Railing", 60, {50}));        // one stair with a Level
    list.push_back(element("Railing", 61, {50, 51}));    // two stairs
    list.push_back(element("Railing", 62, {51}));        // a stair without a Level
    // Both ids listed by fixture 70 lead to Level 4, so it is bound. Fixture 71 lists 300 for
    // Level 4 and 302 for Level 5 and is left open.
    list.push_back(element("PlumbingFixture", 70, {300, 301}));
    list.push_back(element("PlumbingFixture", 71, {300, 302}));
    // Both items point to Level 4 at 10.0. At height 12 that is the highest Level not above the
    // item; at 25 Level 20 at 20.0 lies in between, and the item stays unbound.
    list.push_back(element("Furniture", 80, {300}, 12.0));
    list.push_back(element("Furniture", 81, {300}, 25.0));
    const std::map<std::uint32_t, std::uint32_t> objects{{300, 4}, {301, 4}, {302, 5}};
    std::array<std::vector<DecodedElement>*, 1> lists{&list};
    lv::resolve_hosted_levels_with(objects, levels, lists);
    EXPECT_EQ(level_of(list[2]), 7u);
    EXPECT_EQ(source_of(list[2]), "partition_element_record_host");
    EXPECT_FALSE(level_of(list[3]));
    EXPECT_FALSE(level_of(list[4]));
    EXPECT_EQ(level_of(list[5]), 4u);
    EXPECT_EQ(source_of(list[5]), "partition_element_record_plumbing_level_object");
    EXPECT_FALSE(level_of(list[6]));
    EXPECT_EQ(level_of(list[7]), 4u);
    EXPECT_EQ(source_of(list[7]), "partition_element_record_level_object");
    EXPECT_FALSE(level_of(list[8]));

    // An element table that does not parse binds nothing, railings included.
    std::vector<DecodedElement> railing{stair, element("Railing", 60, {50})};
    std::array<std::vector<DecodedElement>*, 1> just{&railing};
    // The railing lists one stair that has a Level, which was enough above; nullopt in place of
    // the level objects stops that step too.
    lv::resolve_hosted_levels_with(std::nullopt, levels, just);
    EXPECT_FALSE(level_of(railing[1]));
}

// A parameter object: the needle, the element id, 0, the Level word, then
// the words from b + 16 on.
Bytes parameter_object(std::uint32_t element, std::uint32_t level, std::uint32_t fifth, std::size_t size,
                       std::initializer_list<std::pair<std::size_t, std::uint32_t>> words = {}) {
    // The needle is the first six bytes, so b, the base of the offsets, is byte 6: the element at
    // b, 0 at b + 4, the Level at b + 8, fifth at b + 12 and free words from b + 16. That is why
    // each extra word goes to 6 + at. The size counts from the needle, not from b.
    Builder b;
    b.put<std::uint16_t>(0x02D3).put<std::uint32_t>(1).put(element).put<std::uint32_t>(0).put(level).put(fifth);
    b.b.resize(size);
    for (const auto& [at, v] : words) b.put_at<std::uint32_t>(6 + at, v);
    return b.b;
}

TEST(LevelParameters, BaseTopAndStairLayouts) {
    const plp::LevelNames names{{11, "Level 1"}, {12, "Level 2"}, {13, "Level 3"}};
    // The top Level is the word at b + 150. In object 501 that word is 0 from the padding, which
    // names no Level, and just the base is reported.
    const Bytes base = parameter_object(500, 11, 0, 400, {{146, 0}, {150, 12}, {154, 0}, {158, 0xFFFFFFF3}});
    const Bytes plain = parameter_object(501, 11, 0, 400);
    const Bytes stair = parameter_object(502, 0xFFFFFFFF, 0, 400, {{115, 11}, {147, 12}});
    // A stair's two Levels stand 32 bytes apart, at 115 and 147. Object 503 also has 12 and 13 at
    // 129 and 161, a second such pair, so neither is chosen; object 504 has Level 11 in both
    // places. Both objects then yield no entry at all.
    const Bytes twice = parameter_object(503, 0xFFFFFFFF, 0, 400, {{115, 11}, {147, 12}, {129, 12}, {161, 13}});
    const Bytes same = parameter_object(504, 0xFFFFFFFF, 0, 400, {{115, 11}, {147, 11}});
    const Bytes short_window = parameter_object(505, 11, 0, 50);
    Builder one;
    one.bytes(base).bytes(plain).bytes(stair).bytes(twice).bytes(same).bytes(short_window).bytes(
        parameter_object(505, 12, 0, 50, {{150, 13}}));
    // Repeats of an element do not replace the first object: 500 keeps base Level 11 despite the
    // 13 in the second stream, and 505 keeps 11 despite the 12 right behind it.
    const Bytes again = parameter_object(500, 13, 0, 30);
    const std::vector<std::span<const std::byte>> streams{one.b, again};
    const auto found = plp::parameters_in(streams, names);
    EXPECT_EQ(found.at(500), (plp::LevelParameters{"Level 1", "Level 2", std::nullopt}));
    EXPECT_EQ(found.at(501), (plp::LevelParameters{"Level 1", std::nullopt, std::nullopt}));
    EXPECT_EQ(found.at(502), (plp::LevelParameters{"Level 1", std::nullopt, std::pair<std::string, std::string>{"Level 1", "Level 2"}}));
    EXPECT_FALSE(found.contains(503));
    EXPECT_FALSE(found.contains(504));
    EXPECT_EQ(found.at(505), (plp::LevelParameters{"Level 1", std::nullopt, std::nullopt}));
    EXPECT_TRUE(plp::parameters_in(streams, {}).empty());

    partition_fixture::FileSpec spec;
    spec.year = 2025;
    auto later = partition_fixture::open_file(spec);
    const auto none = plp::level_parameters(later, 2025);
    EXPECT_TRUE(none.parameters.empty() && none.names.empty() && none.elevations.empty());
}

}  // namespace
