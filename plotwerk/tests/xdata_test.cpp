/*
 * Checks that one extended data value survives storage, copying and moving whatever its payload,
 * and that merging a record into stored data puts each value in its expected place. The first test
 * drives one list of values through accessors, assignments and comparisons. The others build
 * ExtendedData from named records, merge or remove, then look at the order and content left
 * behind.
 */
#include <gtest/gtest.h>

#include "plotwerk/xdata.hpp"

namespace plotwerk {
namespace {

using V = XDataValue;
// Group marks have to be control strings: a plain string with the same text is a different value.
const V open = V::control_string("{");
const V close = V::control_string("}");

TEST(XDataValue, EveryKindKeepsItsValueThroughCopyAndMove) {
    // Texts of up to 14 bytes are held in place, longer ones on the heap:
    // both sides of that limit, and every other payload.
    const std::string long_text(40, 'x');
    // The checks below pick values by position, so a new one belongs at the end. It must also
    // differ from all the others, since the loop compares every pair.
    const std::vector<V> values = {
        V::string(""),
        V::string("-2000018"),
        V::string("fourteen chars"),
        V::string("fifteen chars!!"),
        V::string(long_text),
        V::control_string("{"),
        V::layer_name("A-GLAZ"),
        V::binary_data({1, 2, 3}),
        V::database_handle(Handle(0x1F)),
        V::point(V::Kind::WorldDirection, {1, 2, 3}),
        V::real(1.5),
        V::distance(-2),
        V::scale_factor(0.25),
        V::integer16(-7),
        V::integer32(70000),
    };
    // With 14 text bytes held in place, two bytes are left for everything else.
    EXPECT_EQ(sizeof(V), 16u);
    EXPECT_EQ(*values[1].as_text(), "-2000018");
    EXPECT_EQ(*values[3].as_text(), "fifteen chars!!");
    EXPECT_EQ(*values[4].as_text(), long_text);
    EXPECT_TRUE(values[5].is_control("{"));
    EXPECT_EQ(*values[6].as_text(), "A-GLAZ");
    EXPECT_EQ(values[6].group_code(), 1003);
    EXPECT_EQ(std::vector<std::uint8_t>(values[7].as_bytes()->begin(), values[7].as_bytes()->end()),
              (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(values[8].as_handle(), Handle(0x1F));
    EXPECT_EQ(values[9].as_point(), (Vector3{1, 2, 3}));
    EXPECT_EQ(values[9].kind(), V::Kind::WorldDirection);
    EXPECT_EQ(values[11].as_real(), -2.0);
    // The sign has to survive the 16-bit payload: read as unsigned, -7 would come back as 65529.
    EXPECT_EQ(values[13].as_integer(), -7);
    EXPECT_EQ(values[14].as_integer(), 70000);
    // Each payload answers only its own accessor.
    EXPECT_FALSE(values[1].as_bytes());
    EXPECT_FALSE(values[7].as_text());
    EXPECT_FALSE(values[10].as_integer());
    EXPECT_FALSE(values[14].as_real());
    for (std::size_t i = 0; i < values.size(); ++i) {
        V copy = values[i];
        EXPECT_EQ(copy, values[i]) << i;
        V moved = std::move(copy);
        EXPECT_EQ(moved, values[i]) << i;
        copy = moved;  // a moved-from value takes a new one
        EXPECT_EQ(copy, values[i]) << i;
        // Puts the next value over this one, the last wrapping round to the first, so that
        // assignment also crosses kinds and storage: the 14-byte text gives way to a 15-byte one,
        // the long text to a brace.
        moved = values[(i + 1) % values.size()];
        EXPECT_EQ(moved, values[(i + 1) % values.size()]) << i;
        for (std::size_t j = 0; j < values.size(); ++j)
            if (j != i) { EXPECT_FALSE(values[i] == values[j]) << i << " " << j; }
    }
    EXPECT_FALSE(V::string("a") == V::control_string("a"));
    EXPECT_FALSE(V::string(long_text) == V::string(long_text + "y"));
}

TEST(ExtendedData, MergeCases) {
    struct Case {
        const char* name;
        std::vector<V> stored;
        std::vector<V> incoming;
        std::vector<V> want;
    };
    // A stored group is replaced from its opening brace to the matching close, so the nested case
    // shrinks from five values to three. A stored group without its close is not matched, and the
    // incoming one goes to the end. Outside groups each incoming value uses up one stored value of
    // its kind: 1 replaces 9, then 2 finds no second integer16 and is appended after 0.5.
    const Case cases[] = {
        {"group replaces group",
         {V::integer16(5), open, V::string("old"), close, V::real(1.5)},
         {open, V::string("a"), close},
         {V::integer16(5), open, V::string("a"), close, V::real(1.5)}},
        {"nested group replaced whole",
         {open, open, V::string("x"), close, close},
         {open, V::string("y"), close},
         {open, V::string("y"), close}},
        {"unclosed base group gets appended",
         {open, V::string("x")},
         {open, V::string("y"), close},
         {open, V::string("x"), open, V::string("y"), close}},
        {"value by value",
         {V::integer16(9), V::real(0.5)},
         {V::integer16(1), V::integer16(2)},
         {V::integer16(1), V::real(0.5), V::integer16(2)}},
        {"empty incoming keeps base", {V::real(2)}, {}, {V::real(2)}},
    };
    for (const auto& c : cases) {
        ExtendedData data;
        ExtendedDataRecord r("APP");
        r.values = c.stored;
        data.add_record(r);
        ExtendedDataRecord in("APP");
        in.values = c.incoming;
        data.merge_modeled_record(in);
        // The merge must reuse the stored APP record, not add a second. The assertion also guards
        // the indexing below; when it fails, the remaining cases do not run.
        ASSERT_EQ(data.records().size(), 1u) << c.name;
        EXPECT_EQ(data.records()[0].values, c.want) << c.name;
    }
}

TEST(ExtendedData, MergedRecordGoesLastAndLookupIsExact) {
    ExtendedData data;
    data.add_record(ExtendedDataRecord("A"));
    data.add_record(ExtendedDataRecord("B"));
    data.add_record(ExtendedDataRecord("C"));
    ExtendedDataRecord in("A");
    in.values = {V::real(1)};
    // Merging takes A out of its place and puts it behind C, so positions noted before a merge no
    // longer hold.
    data.merge_modeled_record(in);
    ASSERT_EQ(data.records().size(), 3u);
    EXPECT_EQ(data.records()[0].application_name, "B");
    EXPECT_EQ(data.records()[1].application_name, "C");
    EXPECT_EQ(data.records()[2].application_name, "A");
    EXPECT_EQ(data.get_record("a"), nullptr);
    ASSERT_NE(data.get_record("A"), nullptr);
    EXPECT_TRUE(data.remove_record("B").has_value());
    EXPECT_FALSE(data.remove_record("B").has_value());
    // A new application's record is created when none is stored.
    data.merge_modeled_record(ExtendedDataRecord("NEW"));
    EXPECT_EQ(data.records().back().application_name, "NEW");
}

}  // namespace
}  // namespace plotwerk
