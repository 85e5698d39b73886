// The fields of a proxy record from its groups: a later group of a field
// replaces an earlier one, 94 (the end of the references) is no bit count,
// and the string data is split from the end of the payload.

#include <gtest/gtest.h>

#include <optional>
#include <string>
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
    struct Case {
        const char* name;
        std::optional<std::uint32_t> data_bits;
        std::uint32_t string_bits;
        std::size_t payload_bytes;
        ProxyPayloadSplit split;
    };
    const Case cases[] = {
        {"both counts", 13, 16, 4, {13, 2, 16}},
        {"no data count: all of its bytes", std::nullopt, 12, 5, {24, 3, 12}},
        {"data count beyond its bytes", 64, 8, 3, {16, 2, 8}},
        {"string count beyond the payload", 8, 64, 4, {0, 0, 32}},
        {"no string data", 20, 0, 3, {20, 3, 0}},
        {"empty payload", 0, 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProxyRecordFields f;
        f.data_bits = c.data_bits;
        f.string_bits = c.string_bits;
        EXPECT_EQ(f.split(c.payload_bytes), c.split);
    }
}

}  // namespace
}  // namespace plotwerk::objects
