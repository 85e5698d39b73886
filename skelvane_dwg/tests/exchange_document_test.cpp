// The exchange document as a whole: root members, names, units, the
// skipped counter and unit vectors.

#include <fstream>
#include <sstream>

#include "skelvane_dwg/tests/exchange_fixture.hpp"
#include "support/text.hpp"

namespace {

using namespace exchange_test;

TEST(ExchangeDocument, MinimalDocumentHasTheDefaults) {
    auto doc = read("");
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->units, 0);
    EXPECT_EQ(doc->length_format, 2);
    EXPECT_EQ(doc->length_precision, 4);
    EXPECT_EQ(doc->linetype_scale, 1);
    EXPECT_EQ(doc->current_layer, 0u);
    ASSERT_EQ(doc->layers.size(), 1u);
    EXPECT_EQ(doc->layers[0].name, "0");
    EXPECT_TRUE(doc->layers[0].visible);
    EXPECT_FALSE(doc->layers[0].linetype);
    EXPECT_TRUE(doc->blocks.empty());
    EXPECT_TRUE(doc->entities.empty());
    EXPECT_TRUE(doc->layouts.empty());
    EXPECT_TRUE(doc->skipped.empty());
}

TEST(ExchangeDocument, RootMessages) {
    auto not_object = read_text("[1]");
    ASSERT_FALSE(not_object);
    EXPECT_EQ(not_object.error(), "the JSON must be an object");

    const std::pair<const char*, const char*> cases[] = {
        {R"({"version": 1})", R"("format" must be "skelvane-exchange")"},
        {R"({"format": "Skelvane-exchange", "version": 1})", R"("format" must be "skelvane-exchange")"},
        {R"({"format": "skelvane-exchange"})", R"("version" must be 1)"},
        {R"({"format": "skelvane-exchange", "version": 1.0})", R"("version" must be 1)"},
        {R"({"format": "skelvane-exchange", "version": 1e0})", R"("version" must be 1)"},
        {R"({"format": "skelvane-exchange", "version": -1})", R"("version" must be 1)"},
        {R"({"format": "skelvane-exchange", "version": "1"})", R"("version" must be 1)"},
        {R"({"format": "skelvane-exchange", "version": 2})", "version 2 is not supported (only 1)"},
    };
    for (const auto& [text, message] : cases) {
        auto doc = read_text(text);
        ASSERT_FALSE(doc) << text;
        EXPECT_EQ(doc.error(), message) << text;
    }

    expect_messages({
        {R"("units": 4)", R"("units" must be a string)"},
        {R"("units": "Meters")", R"(unknown "units" "Meters")"},
        {R"("lengthFormat": "Decimal")", R"(lengthFormat: unknown length format "Decimal")"},
        {R"("lengthFormat": 2)", "lengthFormat: the length format must be a string"},
        {R"("lengthPrecision": 9)", R"("lengthPrecision" must be 0 to 8)"},
        {R"("lengthPrecision": 4.0)", R"("lengthPrecision" must be 0 to 8)"},
        {R"("lengthPrecision": -1)", R"("lengthPrecision" must be 0 to 8)"},
        {R"("lengthPrecision": "4")", R"("lengthPrecision" must be a number)"},
        {R"("linetypeScale": 0)", R"("linetypeScale" must be a number greater than 0)"},
        {R"("linetypeScale": "2")", R"("linetypeScale" must be a number greater than 0)"},
        {R"("linetypeScale": 1e16)", R"("linetypeScale" must be a number greater than 0)"},
        {R"("currentLayer": 0)", R"("currentLayer" must be a string)"},
        // The first violation in reading order wins.
        {R"("layers": [1], "units": "parsecs")", R"(unknown "units" "parsecs")"},
    });
}

TEST(ExchangeDocument, RootValuesAreRead) {
    struct Case {
        const char* members;
        std::int16_t units;
        std::int16_t lunits;
        std::int16_t precision;
    };
    const Case cases[] = {
        {R"("units": null, "lengthFormat": null, "lengthPrecision": null)", 0, 2, 4},
        {R"("units": "unitless", "lengthFormat": "engineering", "lengthPrecision": 0)", 0, 3, 0},
        {R"("units": "inches", "lengthFormat": "architectural", "lengthPrecision": 8)", 1, 4, 8},
        {R"("units": "feet", "lengthFormat": "fractional")", 2, 5, 4},
        {R"("units": "millimeters")", 4, 2, 4},
        {R"("units": "centimeters")", 5, 2, 4},
        {R"("units": "meters")", 6, 2, 4},
        {R"("units": "kilometers")", 7, 2, 4},
        {R"("units": "none")", 0, 2, 4},
    };
    for (const Case& c : cases) {
        auto doc = read(c.members);
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_EQ(doc->units, c.units) << c.members;
        EXPECT_EQ(doc->length_format, c.lunits) << c.members;
        EXPECT_EQ(doc->length_precision, c.precision) << c.members;
    }
}

TEST(ExchangeDocument, RepeatedAndUnknownMembers) {
    // The last of a repeated member counts; unknown members change nothing.
    auto doc = read(R"("units": "feet", "units": "meters", "colour": [1], "linetypeScale": 2.5)");
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->units, 6);
    EXPECT_EQ(doc->linetype_scale, 2.5);
}

TEST(ExchangeDocument, CurrentLayerIsLookedUpExactly) {
    const char* layers = R"("layers": [{"name": "A"}, {"name": "Walls"}])";
    const std::pair<const char*, std::size_t> cases[] = {
        {R"("currentLayer": "Walls")", 2}, {R"("currentLayer": "walls")", 0},
        {R"("currentLayer": "Doors")", 0}, {R"("currentLayer": null)", 0}};
    for (const auto& [current, index] : cases) {
        auto doc = read(std::string(layers) + ", " + current);
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_EQ(doc->current_layer, index) << current;
    }
}

TEST(ExchangeDocument, ParseRefusesBadJson) {
    for (const char* text : {"{", "{} x", "{\"a\": 1,}", "nul"}) {
        auto value = ex::parse(text);
        ASSERT_FALSE(value) << text;
        EXPECT_TRUE(value.error().starts_with("the JSON is not valid: ")) << value.error();
    }
    EXPECT_TRUE(ex::parse("{} \t\r\n"));
    // 128 levels pass, 129 do not; brackets inside strings do not count.
    const std::string ok = std::string(128, '[') + "\"[[[\"" + std::string(128, ']');
    EXPECT_TRUE(ex::parse(ok));
    const std::string deep = std::string(129, '[') + std::string(129, ']');
    auto refused = ex::parse(deep);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("the JSON is not valid: "));
}

// The reader that parses entity records one at a time gives what the value
// tree gives (the fixture compares both) on the texts that a splitter of
// lists could get wrong.
TEST(ExchangeDocument, RecordByRecordReadingAgreesWithTheValueTree) {
    const char* line = R"({"type": "line", "start": [0, 0, 0], "end": [1, 0, 0]})";
    const std::string cases[] = {
        // Brackets, braces, commas and escaped quotes inside strings.
        R"("layers": [{"name": "a]b,\"}{[c"}], "entities": [{"type": "text", "layer": "a]b,\"}{[c", "position": [0, 0, 0],
            "height": 1, "text": "x\"],[{y\\"}])",
        // A later duplicate member wins, in the root and in a block.
        std::string(R"("entities": [)") + line + R"(], "entities": [)" + line + "," + line + "]",
        std::string(R"("blocks": [{"name": "B", "entities": [], "entities": [)") + line + "]}]",
        // Lists that are not arrays, empty lists, white space everywhere.
        R"("entities": {"type": "line"})", R"("entities" : [ ] )", R"("entities": null)", R"("entities": "x")",
        R"("blocks": [ 1 ])", R"("blocks": [{"name": "B", "entities": 5}])", R"("layouts": [{"name": "L", "entities": [3]}])",
        std::string(R"("layouts": [ { "name" : "L" , "entities" : [ )") + line + R"( ] } ])",
        // Entity errors after good records, and a key written with escapes.
        std::string(R"("entities": [)") + line + R"(, {"type": "circle"}])",
        std::string(R"("enti\u0074ies": [)") + line + "]",
    };
    for (const auto& members : cases) (void)exchange_test::read(members);
    // Errors of the JSON itself come before any check of the document.
    for (const char* text : {"{\"entities\": [1,]}", "{\"format\": 1} x", "[1, 2"}) {
        auto doc = ex::read_text(text);
        ASSERT_FALSE(doc) << text;
        EXPECT_TRUE(doc.error().starts_with("the JSON is not valid: ")) << doc.error();
        EXPECT_EQ(doc.error(), ex::parse(text).error());
    }
    auto array_root = ex::read_text("[1, 2, 3]");
    ASSERT_FALSE(array_root);
    EXPECT_EQ(array_root.error(), "the JSON must be an object");
}

TEST(ExchangeDocument, NumbersKeepTheirKind) {
    auto value = ex::parse(R"([1, -1, 1.0, 18446744073709551615])");
    ASSERT_TRUE(value);
    EXPECT_TRUE((*value)[0].is_number_unsigned());
    EXPECT_TRUE((*value)[1].is_number_integer() && !(*value)[1].is_number_unsigned());
    EXPECT_TRUE((*value)[2].is_number_float());
    EXPECT_TRUE((*value)[3].is_number_unsigned());
}

TEST(ExchangeNames, SymbolName) {
    const std::pair<std::string, std::string> cases[] = {
        {"Walls", "Walls"},
        {" \t\u3000 ", "_"},
        {"", "_"},
        {"A|B", "A$0$B"},
        {"1,5", "1.5"},
        {"a\tb", "a_b"},
        {"\ta b\t", "a b"},
        {"<>/\\\":;?*=`", "___________"},
        {"x\u0085y\u007f", "x_y_"},
        {"Mauer-\u00e4\u00df", "Mauer-\u00e4\u00df"},
        {"a\n", "a"},
        {std::string(300, 'x'), std::string(255, 'x')},
        // The cut at 255 characters may leave white space at the end.
        {std::string(254, 'x') + " yy", std::string(254, 'x')},
        {std::string(254, 'x') + "\u00e9\u00e9", std::string(254, 'x') + "\u00e9"},
    };
    for (const auto& [raw, expected] : cases) EXPECT_EQ(ex::symbol_name(raw), expected) << raw;
}

TEST(ExchangeNames, UniqueName) {
    ex::UsedNames used{"0"};
    EXPECT_EQ(ex::unique_name("Walls", used), "Walls");
    EXPECT_EQ(ex::unique_name("Walls", used), "Walls_2");
    EXPECT_EQ(ex::unique_name("walls", used), "walls_3");
    EXPECT_EQ(ex::unique_name("0", used), "0_2");
    EXPECT_EQ(ex::unique_name("Walls_2", used), "Walls_2_2");
    EXPECT_EQ(ex::unique_name("Walls_4", used), "Walls_4");
    EXPECT_EQ(ex::unique_name("WALLS", used), "WALLS_5");  // _4 was taken by a name of its own
    EXPECT_EQ(ex::unique_name("stra\u00dfe", used), "stra\u00dfe");
    EXPECT_EQ(ex::unique_name("STRASSE", used), "STRASSE_2");  // full upper-casing: ß is SS

    const std::string long_name(255, 'n');
    EXPECT_EQ(ex::unique_name(long_name, used), long_name);
    EXPECT_EQ(ex::unique_name(long_name, used), std::string(253, 'n') + "_2");
    // Characters, not bytes, are counted when cutting.
    const std::string wide = [] {
        std::string s;
        for (int i = 0; i < 255; ++i) s += "\u00e9";
        return s;
    }();
    EXPECT_EQ(ex::unique_name(wide, used), wide);
    const std::string second = ex::unique_name(wide, used);
    EXPECT_EQ(support::text::count_code_points(second), 255u);
    EXPECT_TRUE(second.ends_with("\u00e9_2"));
}

TEST(ExchangeDocument, InsunitsCodes) {
    EXPECT_EQ(ex::insunits_code("meters"), 6);
    EXPECT_FALSE(ex::insunits_code("metres"));
    EXPECT_FALSE(ex::insunits_code("Meters"));
}

TEST(ExchangeDocument, UnitVector) {
    EXPECT_FALSE(ex::unit({0, 0, 0}));
    EXPECT_FALSE(ex::unit({-0.0, 0, 0}));
    auto big = ex::unit({1e300, 1e300, 0});
    ASSERT_TRUE(big);
    EXPECT_NEAR((*big)[0], 0.70710678118654752, 1e-15);
    EXPECT_NEAR((*big)[1], 0.70710678118654752, 1e-15);
    EXPECT_EQ((*big)[2], 0);
    auto tiny = ex::unit({0, 0, 5e-320});
    ASSERT_TRUE(tiny);
    EXPECT_EQ(*tiny, (ex::Point3{0, 0, 1}));
    auto neg = ex::unit({0, -2, 0});
    ASSERT_TRUE(neg);
    EXPECT_EQ(*neg, (ex::Point3{0, -1, 0}));
}

TEST(ExchangeDocument, SkippedReasonsAreCappedAndOrdered) {
    // 20 distinct unknown types: 16 named reasons, the rest under "other".
    std::string entities;
    for (int i = 0; i < 20; ++i) {
        if (i > 0) entities += ", ";
        entities += "{\"type\": \"kind" + std::string(1, static_cast<char>('a' + i)) + "\"}";
    }
    entities += R"(, {"type": "kinda"}, {"type": "circle", "center": [0, 0, 0], "radius": 0})";
    auto doc = read_entity(entities);
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->skipped.size(), 17u);
    EXPECT_EQ(doc->skipped.at("unknown type \"kinda\""), 2u);
    EXPECT_EQ(doc->skipped.at("other"), 5u);  // kindq..kindt and the circle
    EXPECT_FALSE(doc->skipped.contains("degenerate circle"));
    std::string previous;
    for (const auto& [reason, count] : doc->skipped) {
        EXPECT_LT(previous, reason);
        previous = reason;
    }
}

TEST(ExchangeDocument, ExampleFileReads) {
    std::ifstream in(std::string(SKELVANE_SOURCE_DIR) + "/examples/two-rooms.json", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    auto doc = read_text(text.str());
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_FALSE(doc->entities.empty());
    EXPECT_TRUE(doc->skipped.empty());
}

}  // namespace
