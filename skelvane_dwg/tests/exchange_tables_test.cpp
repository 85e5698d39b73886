// Linetypes, layers, text styles and dimension styles.

#include "skelvane_dwg/tests/exchange_fixture.hpp"

namespace {

using namespace exchange_test;

// Each row puts one fault in an otherwise readable linetype and compares the whole message,
// including the array index. A missing list, an empty one, a plain number and thirteen numbers
// share one message because the list check covers both type and length. The value 1e16 is finite
// as a double but is still refused with the text for numbers that are not finite.
TEST(ExchangeTables, LinetypeMessages) {
    expect_messages({
        {R"("linetypes": {})", R"("linetypes" must be an array)"},
        {R"("linetypes": [1])", "linetypes[0]: a linetype must be an object"},
        {R"("linetypes": [{"dashes": [1]}])", R"(linetypes[0]: "name" must be a string)"},
        {R"("linetypes": [{"name": "D", "description": 3, "dashes": [1]}])",
         R"(linetypes[0]: "description" must be a string)"},
        {R"("linetypes": [{"name": "D"}])", R"(linetypes[0]: "dashes" must hold 1 to 12 numbers)"},
        {R"("linetypes": [{"name": "D", "dashes": []}])", R"(linetypes[0]: "dashes" must hold 1 to 12 numbers)"},
        {R"("linetypes": [{"name": "D", "dashes": [1,1,1,1,1,1,1,1,1,1,1,1,1]}])",
         R"(linetypes[0]: "dashes" must hold 1 to 12 numbers)"},
        {R"("linetypes": [{"name": "D", "dashes": 1}])", R"(linetypes[0]: "dashes" must hold 1 to 12 numbers)"},
        {R"("linetypes": [{"name": "D", "dashes": [1, "2"]}])", R"(linetypes[0]: "dashes" must be finite numbers)"},
        {R"("linetypes": [{"name": "D", "dashes": [1e16]}])", R"(linetypes[0]: "dashes" must be finite numbers)"},
    });
}

TEST(ExchangeTables, LinetypesAreNamedAndReserved) {
    // The doubled backslash leaves an escape for the JSON parser, which turns it into a line feed.
    // The decoded description has 3 + 300 = 303 characters. The expected result has 2 + 253 = 255,
    // so the line feed is dropped before the cut; cutting first would leave only 252 of the c's.
    const std::string description = "a\\nb" + std::string(300, 'c');
    // Of the seven linetypes written, the first three have reserved names, matched in any letter
    // case, and are skipped without an error. The fourth, fifth and seventh are kept, which gives
    // the indexes 0, 1 and 2 that the layers below refer to.
    auto doc = read(R"("linetypes": [
        {"name": "ByLayer", "dashes": [1]}, {"name": "BYBLOCK", "dashes": [1]},
        {"name": "continuous", "dashes": [1]}, {"name": " Dash ", "dashes": [0.5, -0.25, 0],
         "description": ")" + description + R"("},
        {"name": "DASH", "dashes": [1]}, {"name": "dash", "dashes": [2]}, {"name": "Dot", "dashes": [0]}],
      "layers": [{"name": "L1", "linetype": "dash"}, {"name": "L2", "linetype": "ByLayer"},
                 {"name": "L3", "linetype": "nothing"}, {"name": "L4", "linetype": "dot"},
                 {"name": "L5", "linetype": " dash "}, {"name": "L6", "linetype": "Continuous"}])");
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->linetypes.size(), 3u);
    EXPECT_EQ(doc->linetypes[0].name, "Dash");
    // Zero and negative dashes are kept as written; only their number and size are checked.
    EXPECT_EQ(doc->linetypes[0].dashes, (std::vector<double>{0.5, -0.25, 0}));
    EXPECT_EQ(doc->linetypes[0].description, "ab" + std::string(253, 'c'));
    // " Dash " and "DASH" are different raw names whose table names clash;
    // "dash" repeats "DASH" and is dropped.
    EXPECT_EQ(doc->linetypes[1].name, "DASH_2");
    // The value 1 comes from "DASH", not the 2 of "dash", so the first linetype of a repeated raw
    // name wins.
    EXPECT_EQ(doc->linetypes[1].dashes, (std::vector<double>{1}));
    EXPECT_EQ(doc->linetypes[2].name, "Dot");
    // Six layers are written but seven come back: the reader puts one of its own at index 0 when
    // no layer "0" is given. L1 is therefore layers[1], and the indexes below are one higher than
    // the positions in the JSON.
    ASSERT_EQ(doc->layers.size(), 7u);
    // References are looked up by raw name without regard to case, not by table name. "dash" finds
    // the entry written as "DASH", now called "DASH_2", and not the one whose table name is
    // "Dash".
    EXPECT_EQ(doc->layers[1].linetype, std::optional<std::size_t>(1));
    EXPECT_FALSE(doc->layers[2].linetype);  // by layer is not allowed for layers
    // An unknown linetype name is no error; the layer is left without one.
    EXPECT_FALSE(doc->layers[3].linetype);
    EXPECT_EQ(doc->layers[4].linetype, std::optional<std::size_t>(2));
    // The blanks count in the lookup, so " dash " matches " Dash " at index 0 and not "DASH" at
    // index 1. Trimming the reference first would give the wrong linetype.
    EXPECT_EQ(doc->layers[5].linetype, std::optional<std::size_t>(0));
    // Continuous was never stored as a linetype, so a layer that asks for it holds no index.
    EXPECT_FALSE(doc->layers[6].linetype);
}

// The index in a message is the position in the JSON array, which the layer added by the reader
// does not shift. The "off" row also sets "visible" to false, because "off" is not examined on a
// visible layer and its bad value would pass unnoticed.
TEST(ExchangeTables, LayerMessages) {
    expect_messages({
        {R"("layers": 1)", R"("layers" must be an array)"},
        {R"("layers": ["A"])", "layers[0]: a layer must be an object"},
        {R"("layers": [{"name": "A"}, {"name": 1}])", R"(layers[1]: "name" must be a string)"},
        {R"("layers": [{"name": "A", "color": [1, 2]}])",
         R"(layers[0]: "color" must be [r, g, b] or [r, g, b, index] with whole numbers from 0 to 255)"},
        {R"("layers": [{"name": "A", "visible": 1}])", R"(layers[0]: "visible" must be true or false)"},
        {R"("layers": [{"name": "A", "visible": false, "off": "yes"}])", R"(layers[0]: "off" must be true or false)"},
        {R"("layers": [{"name": "A", "locked": 0}])", R"(layers[0]: "locked" must be true or false)"},
        {R"("layers": [{"name": "A", "transparency": 90.5}])",
         R"(layers[0]: "transparency" must be a number from 0 to 90)"},
        {R"("layers": [{"name": "A", "transparency": -1}])",
         R"(layers[0]: "transparency" must be a number from 0 to 90)"},
        {R"("layers": [{"name": "A", "transparency": "5"}])",
         R"(layers[0]: "transparency" must be a number from 0 to 90)"},
        {R"("layers": [{"name": "A", "linetype": 1}])", R"(layers[0]: "linetype" must be a string)"},
        {R"("layers": [{"name": "A", "lineweight": 24}])", R"(layers[0]: "lineweight" must be one of 0, 5, 9, ... 211)"},
    });
}

TEST(ExchangeTables, LayersAreRead) {
    // This list has its own "0", so no further layer is added and the indexes match the JSON
    // positions. Unlike linetypes, layers with the same raw name are all kept and renamed.
    auto doc = read(R"("layers": [
        {"name": "0", "locked": true, "color": [1, 2, 3]},
        {"name": " 0"}, {"name": "Walls", "transparency": 90, "lineweight": 25},
        {"name": "Walls", "visible": false}, {"name": "WALLS", "visible": false, "off": true},
        {"name": "Hidden", "off": "not looked at"}],
      "entities": [{"type": "point", "position": [0, 0, 0], "layer": "Walls"},
                   {"type": "point", "position": [0, 0, 0], "layer": "WALLS"},
                   {"type": "point", "position": [0, 0, 0], "layer": "walls"}])");
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->layers.size(), 6u);
    EXPECT_EQ(doc->layers[0].name, "0");
    EXPECT_TRUE(doc->layers[0].locked);
    // Red goes into the lowest byte, green into the next and blue above it: 1 + 2 * 256 + 3 *
    // 65536 is 0x030201.
    EXPECT_EQ(doc->layers[0].color, std::optional<std::uint32_t>(0x030201));
    // The blank is trimmed from " 0", which then clashes with the first layer and gets a suffix.
    EXPECT_EQ(doc->layers[1].name, "0_2");
    EXPECT_EQ(doc->layers[2].name, "Walls");
    EXPECT_EQ(doc->layers[2].transparency, 90);
    EXPECT_EQ(doc->layers[2].lineweight, std::optional<std::int16_t>(25));
    EXPECT_EQ(doc->layers[3].name, "Walls_2");
    EXPECT_FALSE(doc->layers[3].visible);
    // An invisible layer is not off unless "off" says so; the two flags are held apart.
    EXPECT_FALSE(doc->layers[3].off);
    // Table names clash without regard to case. "WALLS" meets "Walls", and the suffix _2 is
    // already taken by "Walls_2", so the next number is used.
    EXPECT_EQ(doc->layers[4].name, "WALLS_3");
    EXPECT_TRUE(doc->layers[4].off);
    EXPECT_TRUE(doc->layers[5].visible);
    EXPECT_FALSE(doc->layers[5].off);
    // References go to the first layer of a raw name, exactly.
    ASSERT_EQ(doc->entities.size(), 3u);
    // "Walls" is written at 2 and 3, and the reference takes the first. "WALLS" matches only its
    // own spelling at 4. No layer is spelled "walls", so that entity falls back to layer 0 without
    // an error.
    EXPECT_EQ(doc->entities[0].layer, 2u);
    EXPECT_EQ(doc->entities[1].layer, 4u);
    EXPECT_EQ(doc->entities[2].layer, 0u);
}

TEST(ExchangeTables, TableLimits) {
    // Builds the text of an array holding the same element n times: many(3, "1") gives "[1,1,1]".
    const auto many = [](std::size_t n, const std::string& element) {
        std::string out = "[";
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) out += ',';
            out += element;
        }
        return out + "]";
    };
    struct Case {
        std::string member;
        std::string element;
        // The largest count that is still accepted; the loop tries this count and one more.
        std::size_t limit;
        std::string message;
    };
    // Limits apply to the elements written, not to those kept: repeated linetypes and text styles
    // collapse into one entry, yet one copy too many is still refused. Dimension styles cannot be
    // tested with valid copies, since a repeated name is itself an error, so they use the bad
    // element "1".
    const Case cases[] = {
        {"layers", R"({"name": "L"})", 100000, "more than 100000 layers"},
        {"linetypes", R"({"name": "T", "dashes": [1]})", 10000, "more than 10000 linetypes"},
        {"textStyles", R"({"name": "S"})", 4000, "more than 4000 text styles"},
        {"dimensionStyles", "1", 4000, "more than 4000 dimension styles"},
        {"blocks", "1", 100000, "more than 100000 blocks"},
        {"layouts", "1", 1000, "more than 1000 layouts"},
    };
    for (const Case& c : cases) {
        // For the rows with bad elements, getting the count message here also shows that the count
        // is checked before the first element is read.
        auto over = read("\"" + c.member + "\": " + many(c.limit + 1, c.element));
        ASSERT_FALSE(over) << c.member;
        EXPECT_EQ(over.error(), c.message);
        auto at = read("\"" + c.member + "\": " + many(c.limit, c.element));
        if (c.element != "1") {
            EXPECT_TRUE(at) << c.member << ": " << at.error();
        } else {
            // Only the count is at stake here: the elements themselves are bad.
            ASSERT_FALSE(at);
            EXPECT_NE(at.error(), c.message);
        }
    }
}

TEST(ExchangeTables, TextStyles) {
    // A fatal assertion inside expect_messages leaves only that helper, so the reads further down
    // still run after a failed row.
    expect_messages({
        {R"("textStyles": {})", R"("textStyles" must be an array)"},
        {R"("textStyles": [[]])", "textStyles[0]: a text style must be an object"},
        {R"("textStyles": [{}])", R"(textStyles[0]: "name" must be a string)"},
        {R"("textStyles": [{"name": "S", "style": 1}])", R"(textStyles[0]: "style" must be a string)"},
        {R"("textStyles": [{"name": "S", "widthFactor": 0.009}])", R"(textStyles[0]: "widthFactor" must be from 0.01 to 100)"},
        {R"("textStyles": [{"name": "S", "oblique": 85.5}])", R"(textStyles[0]: "oblique" must be from -85 to 85 degrees)"},
        {R"("textStyles": [{"name": "S", "height": -0.5}])", R"(textStyles[0]: "height" must be 0 or more)"},
        {R"("textStyles": [{"name": "S", "height": "2"}])",
         R"(textStyles[0]: "height" must be a finite number of at most 1e15)"},
        {R"("textStyles": [{"name": "S", "font": 1}])", R"(textStyles[0]: "font" must be a string)"},
        {R"("textStyles": [{"name": "S", "file": []}])", R"(textStyles[0]: "file" must be a string)"},
        {R"("textStyles": [{"name": "S", "bold": 1}])", R"(textStyles[0]: "bold" must be true or false)"},
        {R"("textStyles": [{"name": "S", "italic": "no"}])", R"(textStyles[0]: "italic" must be true or false)"},
    });
    // The JSON text starts with an escaped tab followed by 300 letters. The tab is removed before
    // the cut to 255, so 255 letters remain and not 254.
    const std::string font = "\\t" + std::string(300, 'f');
    // The bounds 100 and -85 are accepted, as is a height of 0. "NOTES" repeats the key of "Notes"
    // and is dropped before its other members are checked; otherwise its height of -1 and its bold
    // text would fail the document.
    auto doc = read(R"("textStyles": [
        {"name": "Notes", "height": 0, "widthFactor": 100, "oblique": -85, "font": ")" + font + R"(", "bold": true},
        {"name": "NOTES", "height": -1, "bold": "bad"},
        {"name": "stra\u00dfe", "file": "a.ttf", "italic": true}, {"name": "STRA\u00dfE"}, {"name": "STRASSE"}])");
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->text_styles.size(), 3u);
    const ex::TextStyle& notes = doc->text_styles[0];
    EXPECT_EQ(notes.name, "Notes");
    // The key is the name with ASCII letters in upper case, and repeats are found by it. The name
    // itself keeps its spelling.
    EXPECT_EQ(notes.key, "NOTES");
    EXPECT_EQ(notes.font, std::string(255, 'f'));
    EXPECT_EQ(notes.width_factor, 100);
    EXPECT_EQ(notes.oblique, -85);
    EXPECT_TRUE(notes.bold);
    EXPECT_FALSE(notes.italic);
    // The sharp s is outside ASCII and stays as it is, so the two spellings with it share a key
    // and the second is dropped, while "STRASSE" has a key of its own.
    EXPECT_EQ(doc->text_styles[1].key, "STRA\u00dfE");
    EXPECT_EQ(doc->text_styles[1].file, "a.ttf");
    EXPECT_TRUE(doc->text_styles[1].italic);
    // Another key in ASCII upper case, but the same table name in full upper case.
    EXPECT_EQ(doc->text_styles[2].key, "STRASSE");
    EXPECT_EQ(doc->text_styles[2].name, "STRASSE_2");
}

// Returns a complete, valid dimension style with the given members replaced or added. A required
// member is taken away by setting it to null, which the reader reports as missing.
std::string dimension_style(std::string_view changes) {
    return with_members(R"({"name": "D", "textHeight": 2.5, "ends": "arrow", "decimals": 2, "separator": ".",
        "lengthFactor": 1, "endSize": 2.5, "extensionOffset": 0.625, "extensionBeyond": 1.25, "gap": 0.625})",
                        changes);
}

TEST(ExchangeTables, DimensionStyleMessages) {
    struct Case {
        std::string changes;
        std::string message;
    };
    // A textHeight of -1 and one of 0 give different messages, because the sign is checked before
    // zero is ruled out. A lengthFactor above its upper bound of 1000000 shares the message of the
    // lower bound. Words such as "arrow" must match in case.
    const Case cases[] = {
        {R"("name": 1)", R"(dimensionStyles[0]: "name" must be a string)"},
        {R"("textHeight": null)", R"(dimensionStyles[0]: "textHeight" is missing)"},
        {R"("textHeight": "1")", R"(dimensionStyles[0]: "textHeight" must be a finite number of at most 1e15)"},
        {R"("textHeight": -1)", R"(dimensionStyles[0]: "textHeight" must be 0 or more)"},
        {R"("textHeight": 0)", R"(dimensionStyles[0]: "textHeight" must be greater than 0)"},
        {R"("ends": 1)", R"(dimensionStyles[0]: "ends" must be a string)"},
        {R"("ends": "Arrow")", R"(dimensionStyles[0]: "ends" must be "arrow", "tick", "dot" or "none")"},
        {R"("decimals": null)", R"(dimensionStyles[0]: "decimals" is missing)"},
        {R"("decimals": 2.5)", R"(dimensionStyles[0]: "decimals" must be a whole number from 0 to 8)"},
        {R"("decimals": 9)", R"(dimensionStyles[0]: "decimals" must be a whole number from 0 to 8)"},
        {R"("decimals": -1)", R"(dimensionStyles[0]: "decimals" must be a whole number from 0 to 8)"},
        {R"("separator": 0)", R"(dimensionStyles[0]: "separator" must be a string)"},
        {R"("separator": ";")", R"(dimensionStyles[0]: "separator" must be "." or ",")"},
        {R"("separator": "..")", R"(dimensionStyles[0]: "separator" must be "." or ",")"},
        {R"("lengthFactor": 0)", R"(dimensionStyles[0]: "lengthFactor" must be greater than 0)"},
        {R"("lengthFactor": 1000001)", R"(dimensionStyles[0]: "lengthFactor" must be greater than 0)"},
        {R"("lengthFactor": null)", R"(dimensionStyles[0]: "lengthFactor" is missing)"},
        {R"("endSize": -1)", R"(dimensionStyles[0]: "endSize" must be 0 or more)"},
        {R"("extensionOffset": null)", R"(dimensionStyles[0]: "extensionOffset" is missing)"},
        {R"("extensionBeyond": true)",
         R"(dimensionStyles[0]: "extensionBeyond" must be a finite number of at most 1e15)"},
        {R"("gap": -0.1)", R"(dimensionStyles[0]: "gap" must be 0 or more)"},
        {R"("textLevel": 1)", R"(dimensionStyles[0]: "textLevel" must be true or false)"},
        {R"("secondExtension": "no")", R"(dimensionStyles[0]: "secondExtension" must be true or false)"},
        {R"("lengthFormat": "metric")", R"(dimensionStyles[0]: unknown length format "metric")"},
        {R"("lengthFormat": 2)", "dimensionStyles[0]: the length format must be a string"},
        {R"("textStyle": 1)", R"(dimensionStyles[0]: "textStyle" must be a string)"},
        // Two bad members: the earlier in reading order is reported.
        {R"("gap": -1, "ends": "arrows")", R"(dimensionStyles[0]: "ends" must be "arrow", "tick", "dot" or "none")"},
        {R"("separator": ";", "decimals": 9)", R"(dimensionStyles[0]: "decimals" must be a whole number from 0 to 8)"},
    };
    for (const Case& c : cases) {
        // Every record has just one style, so the messages all carry index 0.
        auto doc = read("\"dimensionStyles\": [" + dimension_style(c.changes) + "]");
        ASSERT_FALSE(doc) << c.changes;
        EXPECT_EQ(doc.error(), c.message) << c.changes;
    }
    expect_messages({
        {R"("dimensionStyles": 1)", R"("dimensionStyles" must be an array)"},
        {R"("dimensionStyles": [1])", "dimensionStyles[0]: a dimension style must be an object"},
    });
    // An exact repeat of a dimension style name is an error, where linetypes and text styles drop
    // the repeat and layers rename it. The message names the second of the two.
    auto twice = read("\"dimensionStyles\": [" + dimension_style(R"("name": "Standard")") + ", " +
                      dimension_style(R"("name": "Standard")") + "]");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error(), R"(dimensionStyles[1]: the dimension style "Standard" is there twice)");
}

TEST(ExchangeTables, DimensionStylesAreRead) {
    // The second style sits on the upper bounds of decimals and lengthFactor and uses a tiny but
    // positive textHeight, which passes the check against 0. Its name differs from the first only
    // in case, so it is renamed, not refused.
    auto doc = read("\"dimensionStyles\": [" + dimension_style(R"("name": "Standard")") + ", " +
                    dimension_style(R"("name": "STANDARD", "decimals": 8, "lengthFactor": 1000000, "ends": "dot",
                        "separator": ",", "textAbove": true, "firstExtension": false, "lengthFormat": "fractional",
                        "textStyle": "notes", "textHeight": 1e-9)") +
                    "]");
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->dimension_styles.size(), 2u);
    const ex::DimensionStyle& first = doc->dimension_styles[0];
    EXPECT_EQ(first.name, "Standard");
    EXPECT_EQ(first.ends, ex::Ends::Arrow);
    EXPECT_EQ(first.decimals, 2);
    EXPECT_EQ(first.separator, '.');
    // This style gives no length format and gets 2; "fractional" in the second style becomes 5.
    EXPECT_EQ(first.length_format, 2);
    // Both extension flags default to true and text_above to false, so leaving a flag out does not
    // always mean false.
    EXPECT_TRUE(first.first_extension);
    EXPECT_TRUE(first.second_extension);
    EXPECT_FALSE(first.text_above);
    EXPECT_EQ(first.text_style, "");
    EXPECT_EQ(first.extension_offset, 0.625);
    const ex::DimensionStyle& second = doc->dimension_styles[1];
    EXPECT_EQ(second.name, "STANDARD_2");
    EXPECT_EQ(second.ends, ex::Ends::Dot);
    EXPECT_EQ(second.decimals, 8);
    EXPECT_EQ(second.length_factor, 1000000);
    EXPECT_EQ(second.separator, ',');
    EXPECT_TRUE(second.text_above);
    EXPECT_FALSE(second.first_extension);
    EXPECT_EQ(second.length_format, 5);
    // The reference is held in ASCII upper case, the form of TextStyle::key. This document has no
    // text styles at all, so reading does not require the named style to exist.
    EXPECT_EQ(second.text_style, "NOTES");
}

}  // namespace
