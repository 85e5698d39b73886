#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/objects/dictionary.hpp"

namespace plotwerk {
namespace {

using namespace std::string_literals;

// Texts on both sides of the in-place limit, a shared marker text, a
// marker-like text that is not one, and texts holding NUL bytes.
const std::string kTexts[] = {
    "",
    "abcdefg",
    "abcdefgh",
    "a text well past the size of one word",
    "RTVSPost2010Prop28ColorIndex",
    "RTVSPost2010Prop99ColorIndex",
    "RTVS",
    "a\0b"s,
    "long text\0with a NUL inside"s,
};

TEST(XRecordText, KeepsEveryTextThroughCopyAndMove) {
    for (const std::string& s : kTexts) {
        SCOPED_TRACE(s);
        const XRecordText t(s);
        EXPECT_EQ(t.view(), s);
        EXPECT_EQ(t.str(), s);
        EXPECT_EQ(t.size(), s.size());
        EXPECT_EQ(t.empty(), s.empty());

        XRecordText copy = t;
        EXPECT_EQ(copy, t);
        XRecordText moved = std::move(copy);
        EXPECT_EQ(moved.view(), s);
        EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty

        // Assigned over each other kind of text, in both directions.
        for (const std::string& other : kTexts) {
            XRecordText a(other);
            a = t;
            EXPECT_EQ(a.view(), s);
            XRecordText b(s);
            b = XRecordText(other);
            EXPECT_EQ(b.view(), other);
            EXPECT_EQ(a == b, s == other) << other;
        }
        XRecordText self(s);
        self = *&self;
        EXPECT_EQ(self.view(), s);
    }
}

TEST(XRecordText, CopiesOutliveTheOriginal) {
    // A shared block stays while any copy holds it; the copies of a
    // drawing's entries are taken and dropped in any order.
    std::vector<XRecordText> copies;
    {
        XRecordText original("a text long enough for a block of its own");
        for (int i = 0; i < 3; ++i) copies.push_back(original);
    }
    copies.erase(copies.begin());
    for (const XRecordText& c : copies) EXPECT_EQ(c.view(), "a text long enough for a block of its own");
}

TEST(XRecordValue, KeepsEveryKindThroughCopyAndMove) {
    const std::vector<XRecordValue> values = {
        XRecordValue(Vector3{1, 2, 3}),
        XRecordValue(std::vector<std::uint8_t>{1, 2, 3}),
        XRecordValue(std::vector<std::uint8_t>{}),
        XRecordValue(std::string("text")),
        XRecordValue(2.5),
        XRecordValue(std::int64_t{-5}),
        XRecordValue(std::int32_t{-5}),
        XRecordValue(Handle(0x2A)),
        XRecordValue(true),
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        XRecordValue copy = values[i];
        EXPECT_EQ(copy, values[i]) << i;
        XRecordValue moved = std::move(copy);
        EXPECT_EQ(moved, values[i]) << i;
        for (std::size_t j = 0; j < values.size(); ++j) EXPECT_EQ(values[i] == values[j], i == j) << i << " " << j;
    }
    // Held numbers read and compare as numbers.
    EXPECT_EQ(std::get<XRecordInt64>(values[5]).get(), -5);
    EXPECT_EQ(std::get<XRecordHandle>(values[7]).get(), Handle(0x2A));
    EXPECT_EQ(XRecordValue(0.0), XRecordValue(-0.0));
    const XRecordValue nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(nan, nan);
    // A point or chunk moved from reads as the empty value of its kind.
    XRecordPoint p(Vector3{1, 2, 3});
    XRecordPoint q = std::move(p);
    EXPECT_EQ(*p, Vector3{});  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(q->z, 3);
}

}  // namespace
}  // namespace plotwerk
