// The DGN line-style objects: the name test, the property helpers and the
// definition and components decoded from their typed properties.

#include "plotwerk/io/dxf/reader/dgn_line_style_reader.hpp"

#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
namespace ls = plotwerk::objects::dgn_linestyle;
using objects::semantic_property::SemanticHandle;
using Pairs = std::vector<std::pair<int, std::string>>;
using Props = std::vector<SemanticProperty>;

// Appends a group 0 pair as the start of a following record, to give the object reader a boundary
// to stop at. Reading that pair back shows that the reader left it in the stream; had it been
// swallowed, the following object would lose its name. Failures use EXPECT because the ASSERT
// macros cannot be used in a function that returns a value.
DgnLineStyleObject read_one(std::string_view name, Pairs pairs) {
    pairs.push_back({0, "NEXT"});
    auto stream = fixtures::pair_stream(pairs);
    auto got = read_dgn_line_style_object(*stream, name);
    EXPECT_TRUE(got.has_value()) << got.error().to_string();
    auto next = stream->read_pair();
    EXPECT_TRUE(next && *next && (*next)->value == "NEXT");
    return std::move(*got);
}

TEST(DgnLineStyles, NamesInAnyLetterCase) {
    for (const char* name : {"LSDEFINITION", "lsdefinition", "LsPointComponent", "LSSYMBOLCOMPONENT",
                             "LSCOMPOUNDCOMPONENT", "LSINTERNALCOMPONENT", "LSSTROKEPATTERNCOMPONENT"})
        EXPECT_TRUE(is_dgn_line_style_name(name)) << name;
    // Near misses: a letter too many, a shortened name, a leading space and nothing at all. Letter
    // case is forgiven, but the name has to match whole and is not trimmed.
    for (const char* name : {"LSPOINTCOMPONENTS", "LSSTROKEPATTERN", " LSDEFINITION", ""})
        EXPECT_FALSE(is_dgn_line_style_name(name)) << name;
}

TEST(DgnLineStyles, TakingPropertiesAndStrokePatterns) {
    const std::string m = "AcDbLSStrokePatternComponent";
    // Repeated values of a group are handed out in file order. The 3 in group 93 asks for three
    // strokes, while group 43 has only two reals under this marker; the 9.0 under Other must not
    // fill the gap.
    Props p = {{m, std::int32_t{3}, 93},
               {m, true, 292},
               {m, 1.5, 43},
               {m, 2.5, 43},
               {"Other", 9.0, 43},
               {m, std::int32_t{7}, 281},
               {m, std::uint8_t{200}, 92},
               {m, std::int32_t{4}, 41},
               {m, true, 292},
               {m, true, 292},
               {m, true, 292},
               {m, std::int16_t{-2}, 94}};
    const ls::DgnLsStrokePattern s = read_dgn_stroke_pattern_dxf(p, m);
    EXPECT_EQ(s.option_bits, 3);
    // Integer widths are interchangeable: the 200 arrives as an eight-bit value, the -2 checked
    // below as a sixteen-bit one.
    EXPECT_EQ(s.first_number, 200);
    EXPECT_EQ(s.first_real, 0.0) << "an integer is no real";
    ASSERT_EQ(s.strokes.size(), 3u);
    EXPECT_EQ(s.strokes[0].first_real, 1.5);
    // The third stroke finds no real left after 1.5 and 2.5, so it keeps 0.0 rather than repeating
    // the last value.
    EXPECT_EQ(s.strokes[2].first_real, 0.0);
    EXPECT_EQ(s.strokes[0].first_number, -2);
    EXPECT_TRUE(s.strokes[2].first_flag);
    // Values left in the queues are dropped; other markers are untouched.
    EXPECT_EQ(p, (Props{{"Other", 9.0, 43}}));

    // A hostile count builds at most the capped number of strokes.
    Props hostile = {{m, std::int32_t{2000000000}, 93}};
    // Only the count is given, so these strokes hold nothing but defaults; without the cap two
    // billion of them would be built.
    EXPECT_EQ(read_dgn_stroke_pattern_dxf(hostile, m).strokes.size(), 100000u);
    Props negative = {{m, std::int32_t{-1}, 93}, {m, 1.0, 43}};
    EXPECT_TRUE(read_dgn_stroke_pattern_dxf(negative, m).strokes.empty());
    EXPECT_TRUE(negative.empty()) << "the queues are taken whatever the count";
}

TEST(DgnLineStyles, DefinitionAndComponentsFromTheirGroups) {
    // The handle and the 330 pair come before the 100 marker and do not turn up among the leftover
    // properties. Groups after the marker fill the definition's fields and leave the list as they
    // are taken.
    const DgnLineStyleObject def = read_one("LSDEFINITION", {{5, "2A"},
                                                             {330, "C"},
                                                             {100, "AcDbLSDefinition"},
                                                             {1, "Dashed"},
                                                             {1, "second"},
                                                             {90, "3"},
                                                             {310, "0102030405060708"},
                                                             {290, "1"},
                                                             {40, "2.5"},
                                                             {340, "4F"}});
    EXPECT_EQ(def.handle, Handle(0x2A));
    EXPECT_EQ(def.data.class_name, "LSDEFINITION");
    ASSERT_TRUE(def.value.has_value());
    const auto& d = std::get<ls::DgnLsDefinition>(*def.value);
    EXPECT_EQ(d.name, "Dashed");
    EXPECT_EQ(d.first_number, 3);
    // The 310 chunk holds only eight bytes; the other half of the array is expected to be zero, as
    // the short initializer list leaves it.
    EXPECT_EQ(d.guid, (std::array<std::uint8_t, 16>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(d.first_flag);
    EXPECT_EQ(d.first_real, 2.5);
    EXPECT_EQ(d.reference, Handle(0x4F));
    ASSERT_EQ(def.properties.size(), 1u) << "the second name stays";
    EXPECT_EQ(def.properties[0].value, SemanticPropertyValue(std::string("second")));

    // The number of entries follows the 340 handles, not the 2 in group 91. Handles and 41 reals
    // are paired by position: 51 gets 0.5, 52 gets 1.5 and 53, with no real left, gets 0.
    const DgnLineStyleObject compound = read_one("LSCOMPOUNDCOMPONENT", {{100, "AcDbLSCompoundComponent"},
                                                                         {1, "c"},
                                                                         {91, "2"},
                                                                         {340, "51"},
                                                                         {41, "0.5"},
                                                                         {340, "52"},
                                                                         {41, "1.5"},
                                                                         {340, "53"}});
    const auto& c = std::get<ls::DgnLsComponent>(*compound.value);
    EXPECT_EQ(c.kind, 1);
    EXPECT_EQ(c.first_real, 1.0) << "an absent 40";
    EXPECT_EQ(
        std::get<ls::DgnLsCompound>(c.data).entries,
        (std::vector<ls::DgnLsCompoundEntry>{{0.5, Handle(0x51)}, {1.5, Handle(0x52)}, {0, Handle(0x53)}}));
    EXPECT_TRUE(compound.properties.empty()) << "91 is taken";

    // Here the count does set the size: 93 is 2, so of the three 341 handles the last, 63, makes
    // no symbol. It is still taken from the properties, which end up empty.
    const DgnLineStyleObject point = read_one("LSPOINTCOMPONENT", {{100, "AcDbLSPointComponent"},
                                                                   {93, "2"},
                                                                   {340, "60"},
                                                                   {341, "61"},
                                                                   {41, "0.25"},
                                                                   {341, "62"},
                                                                   {341, "63"},
                                                                   {92, "7"}});
    const auto& pc = std::get<ls::DgnLsPoint>(std::get<ls::DgnLsComponent>(*point.value).data);
    EXPECT_EQ(pc.reference, Handle(0x60));
    ASSERT_EQ(pc.symbols.size(), 2u);
    EXPECT_EQ(pc.symbols[0].symbol, Handle(0x61));
    EXPECT_EQ(pc.symbols[0].first_real, 0.25);
    EXPECT_EQ(pc.symbols[0].first_number, 7);
    EXPECT_EQ(pc.symbols[1].symbol, Handle(0x62));
    EXPECT_TRUE(point.properties.empty());

    // With no real given, the component's own and both of the symbol's stand at 1.0, where a
    // stroke's missing real is 0.0.
    const DgnLineStyleObject symbol =
        read_one("LSSYMBOLCOMPONENT", {{100, "AcDbLSSymbolComponent"}, {290, "1"}});
    const auto& sc = std::get<ls::DgnLsComponent>(*symbol.value);
    const auto& sd = std::get<ls::DgnLsSymbol>(sc.data);
    EXPECT_EQ(sc.first_real, 1.0);
    EXPECT_EQ(sd.first_real, 1.0);
    EXPECT_EQ(sd.second_real, 1.0);
    EXPECT_TRUE(sd.first_flag);

    // Groups 93 and 43 under the internal component's marker build a nested stroke pattern, while
    // 96 and 297 go to the component itself.
    const DgnLineStyleObject internal =
        read_one("LSINTERNALCOMPONENT",
                 {{100, "AcDbLSInternalComponent"}, {93, "1"}, {43, "3"}, {96, "4"}, {297, "1"}});
    const auto& in = std::get<ls::DgnLsInternal>(std::get<ls::DgnLsComponent>(*internal.value).data);
    ASSERT_EQ(in.pattern.strokes.size(), 1u);
    EXPECT_EQ(in.pattern.strokes[0].first_real, 3.0);
    EXPECT_EQ(in.first_number, 4);
    EXPECT_TRUE(in.flag);
}

}  // namespace
