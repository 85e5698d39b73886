// The fields of a proxy record from its groups: a later group of a field
// replaces an earlier one, 94 (the end of the references) is no bit count,
// and the string data is split from the end of the payload.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "plotwerk/objects/proxy_fields.hpp"

namespace plotwerk::objects {
namespace {

using Groups = std::vector<std::pair<std::int32_t, std::string>>;

TEST(ProxyFields, LaterGroupsReplaceEarlierOnes) {
    const Groups groups = {{91, "  506"}, {91, "507"}, {93, "8"},  {161, "  24"},
                           {96, "16"},    {94, "40"},  {70, "1"}, {95, "131073"}};
    const ProxyRecordFields f = proxy_record_fields(groups);
    EXPECT_EQ(f.class_id, 507);
    EXPECT_EQ(f.data_bits, 24u);
    EXPECT_EQ(f.string_bits, 16u);
    EXPECT_TRUE(f.data_is_dxf);
    EXPECT_EQ(f.format(), 131073u);
    // The two halves win over the word when either is not 0.
    EXPECT_EQ(proxy_record_fields(Groups{{95, "131073"}, {71, "3"}, {97, "5"}}).format(), 5u << 16 | 3u);
    // A count that is not a non-negative integer is 0; a class id that does
    // not read is none.
    const ProxyRecordFields bad = proxy_record_fields(Groups{{93, "-8"}, {96, "x"}, {91, "1.5"}});
    EXPECT_EQ(bad.data_bits, 0u);
    EXPECT_EQ(bad.string_bits, 0u);
    EXPECT_EQ(bad.class_id, std::nullopt);
    EXPECT_EQ(proxy_record_fields(Groups{{94, "16"}}).string_bits, 0u);
}

TEST(ProxyFields, StringDataIsTheEndOfThePayload) {
    // (object data bits, string data bits, payload bytes) and the split.
    const std::tuple<std::optional<std::uint32_t>, std::uint32_t, std::size_t, ProxyPayloadSplit> cases[] = {
        {13, 16, 4, {13, 2, 16}},
        // Without a count of its own the object data has all its bits.
        {std::nullopt, 12, 5, {24, 3, 12}},
        // A count is at most what its part holds.
        {64, 8, 3, {16, 2, 8}},
        {8, 64, 4, {0, 0, 32}},
        {20, 0, 3, {20, 3, 0}},
        {0, 0, 0, {0, 0, 0}},
    };
    for (const auto& [data_bits, string_bits, bytes, split] : cases) {
        ProxyRecordFields f;
        f.data_bits = data_bits;
        f.string_bits = string_bits;
        EXPECT_EQ(f.split(bytes), split) << bytes << " bytes, " << string_bits << " string bits";
    }
}

}  // namespace
}  // namespace plotwerk::objects
