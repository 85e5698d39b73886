#include <gtest/gtest.h>

#include "plotwerk/xdata.hpp"

namespace plotwerk {
namespace {

using V = XDataValue;
const V open = V::control_string("{");
const V close = V::control_string("}");

TEST(ExtendedData, MergeCases) {
    struct Case {
        const char* name;
        std::vector<V> stored;
        std::vector<V> incoming;
        std::vector<V> want;
    };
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
