// The exchange document as a whole: root members, names, units, the
// skipped counter and unit vectors.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "skelvane_dwg/exchange_json.hpp"
#include "skelvane_dwg/exchange_store.hpp"
#include "skelvane_dwg/tests/exchange_fixture.hpp"
#include "support/text.hpp"

namespace {

using namespace exchange_test;

// The defaults that readers of a document can count on when the root names nothing beyond what it
// must. The layer "0" exists although no "layers" member defines it, so current_layer 0 is a
// usable index from the start, and its linetype stays unset rather than naming one.
TEST(ExchangeDocument, MinimalDocumentHasTheDefaults) {
    auto doc = read("");
    // ASSERT leaves the test when the read failed, so the members below are not reached through a
    // result without a value. The EXPECT lines after it go on past a mismatch and report each
    // wrong default on its own.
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

// Checks that the root is refused in a fixed order: its kind first, then "format", then "version",
// then the other members. read_text is given a whole text here, while expect_messages is given
// just the members to put into a root that is otherwise accepted.
TEST(ExchangeDocument, RootMessages) {
    auto not_object = read_text("[1]");
    ASSERT_FALSE(not_object);
    EXPECT_EQ(not_object.error(), "the JSON must be an object");

    // The format name is compared with its case. 1.0 and 1e0 equal 1 in value but are not written
    // as whole numbers, so they get the general message, as do -1 and the string "1". A whole
    // number such as 2 gets a message of its own that names the version found.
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

    // "lengthPrecision" tells a wrong type from a wrong value: "4" is not a number, whereas 4.0 is
    // a number but not a whole one and falls under the range message together with 9 and -1.
    // "linetypeScale" has one message for a string, for zero and for 1e16, which is finite but too
    // large.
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

// Each case states the three integers that must come out of the names and numbers of the root, so
// a change to the code tables or to a default shows here.
TEST(ExchangeDocument, RootValuesAreRead) {
    struct Case {
        const char* members;
        std::int16_t units;
        std::int16_t lunits;
        std::int16_t precision;
    };
    // null reads like an absent member and gives the defaults 0, 2 and 4; members that a case
    // leaves out do the same. "unitless" and "none" are two names for code 0. The codes jump from
    // 2 for feet to 4 for millimeters, so they cannot be derived from a position in a list of
    // names. Precisions 0 and 8 are the two ends of the accepted range.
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

// The unknown member stands between two known ones and holds an array, so the test shows both that
// it raises no error and that reading carries on behind it.
TEST(ExchangeDocument, UnknownMembersChangeNothing) {
    auto doc = read(R"("units": "meters", "colour": [1], "linetypeScale": 2.5)");
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->units, 6);
    EXPECT_EQ(doc->linetype_scale, 2.5);
}

// The index counts in doc->layers, where "0" holds the first place: "A" is 1 and "Walls" is 2. A
// name in another case, a name without a layer and null fall back to 0 without an error, so a file
// with a stale current layer still reads.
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

// Errors of the JSON itself come before any check of the document.
TEST(ExchangeDocument, RefusesJsonThatIsNotValid) {
    // Columns count from 1 and point to where the trouble begins. A text that ends too early is
    // reported one past its last character: "{" has one character, hence column 2. A bad word or
    // number is reported at its first character, a bad escape at its backslash, and too deep
    // nesting at the bracket that goes over the limit, the 129th. The bytes C0 AF are an overlong
    // form of a slash, which UTF-8 forbids.
    const std::pair<std::string, std::string> cases[] = {
        {"{", "the JSON is not valid: the text ends inside an object at line 1, column 2"},
        {"{} x", "the JSON is not valid: only white space may follow the value at line 1, column 4"},
        {"{\"a\": 1,}", "the JSON is not valid: a key should be here at line 1, column 9"},
        {"nul", "the JSON is not valid: a value should be here at line 1, column 1"},
        {"{\"entities\": [1,]}", "the JSON is not valid: a value should be here at line 1, column 17"},
        // Before a bad member of the document that comes first.
        {R"({"format": "other", "version": 1, "x": [1, 2)", "the JSON is not valid: the text ends inside an array at line 1, column 45"},
        {"[\"\\ud800\"]", "the JSON is not valid: a high surrogate escape must be followed by a low surrogate escape at line 1, column 3"},
        {"[\"a\u0001\"]", "the JSON is not valid: a control character must be written as an escape in a string at line 1, column 4"},
        {"[\"\xC0\xAF\"]", "the JSON is not valid: a string is not valid UTF-8 at line 1, column 3"},
        {"[1e309]", "the JSON is not valid: the number 1e309 is too large at line 1, column 2"},
        {std::string(129, '[') + std::string(129, ']'), "the JSON is not valid: nesting is deeper than 128 levels at line 1, column 129"},
    };
    for (const auto& [text, message] : cases) {
        auto doc = ex::read_text(text);
        ASSERT_FALSE(doc) << text;
        EXPECT_EQ(doc.error(), message) << text;
    }
    // 128 levels pass, brackets inside strings do not count; white space
    // and a byte order mark around the value are allowed.
    EXPECT_TRUE(ex::check_json(std::string(128, '[') + "\"[[[\"" + std::string(128, ']')));
    // The byte order mark may come before the value, and the white space after it does not count
    // as trailing text, unlike the x in "{} x" above.
    EXPECT_TRUE(ex::check_json("\xEF\xBB\xBF{} \t\r\n"));
    // A surrogate pair is accepted where the lone high half above is not. A number too small for a
    // double passes, although one that is too large is refused, and 18446744073709551616, one
    // above the largest unsigned 64-bit integer, passes as well.
    EXPECT_TRUE(ex::check_json(R"(["\u00e9\ud83d\ude00", 1e-400, -0, 18446744073709551616])"));
    // This text is valid JSON, so it gets through the first check and is refused by the document
    // check, whose message has no line and column.
    auto array_root = ex::read_text("[1, 2, 3]");
    ASSERT_FALSE(array_root);
    EXPECT_EQ(array_root.error(), "the JSON must be an object");
}

// The records of the entity lists are checked as they are read, but a fault
// of the JSON still comes first: the message is that of the whole check,
// whatever the records before it (or read before it) hold, with or without a
// receiver of model space.
TEST(ExchangeDocument, FaultsInRecordsComeBeforeTheDocument) {
    // A receiver of model space that discards what it is given. It lets the loop below run the
    // overload of read_text that takes a receiver, where the sole result of interest is the error.
    struct Dropped : ex::ModelSpace {
        void begin(ex::Document&, ex::Pictures) override {}
        void add(ex::Entity&&) override {}
    };
    // Four levels surround this value once it is in the text: the root, the "blocks" array, the
    // block and its "entities" array. With 125 more the depth is 129, one over the limit of 128;
    // the 124 used further down reach exactly 128.
    const std::string deep = std::string(125, '[') + std::string(125, ']');
    // In the first text the line without "start" would be refused as a record, and the misspelt
    // true follows in the second record. A reader that stopped at the first bad record would
    // report entities[0] and hide the JSON error. The others vary the place and the kind: lists of
    // layouts and blocks, a number too large, crossed brackets, a missing comma, an unknown escape
    // and a string without an end.
    const std::string texts[] = {
        root(R"("entities": [{"type": "line"}, {"type": "line", "start": [0, 0, 0], "end": [1, 0, 0], "x": tru}])"),
        root(R"("layouts": [{"name": "L", "paper": [1, 1], "entities": [{"a": 1,}]}], "entities": [{"type": "dimension"}])"),
        root(R"("entities": [{"type": "dimension"}, {"type": "circle", "center": [0, 0, 0], "radius": 1e999}])"),
        root(R"("entities": [{"type": "line"}, {"type": "line"}}])"),
        root(R"("entities": [{"type": "line", "start": [0, 0, 0}, "end": [1, 0, 0]]}])"),
        root(R"("entities": [{"type": "line"} 5])"),
        root(R"("entities": [{"type": "text", "text": "a\x"}])"),
        root(R"("blocks": [{"name": "B", "entities": [)" + deep + "]}]"),
        root(R"("entities": [{"type": "line"}, "open)"),
    };
    for (const std::string& text : texts) {
        // The expected message is taken from check_json instead of being written out, so the test
        // binds the two ways of reading to the whole check and not to a certain wording.
        const auto whole = ex::check_json(text);
        ASSERT_FALSE(whole) << text;
        auto doc = ex::read_text(text);
        ASSERT_FALSE(doc) << text;
        EXPECT_EQ(doc.error(), whole.error()) << text;
        Dropped model;
        auto streamed = ex::read_text(text, model);
        ASSERT_FALSE(streamed) << text;
        EXPECT_EQ(streamed.error(), whole.error()) << text;
    }
    // One level less is within the limit, and the record is refused as a
    // record.
    const std::string within = std::string(124, '[') + std::string(124, ']');
    // The message speaks of the entity and not of nesting, which proves that the depth check let
    // the text pass and that the array was then looked at as a record.
    auto doc = read(R"("blocks": [{"name": "B", "entities": [)" + within + "]}]");
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error(), "blocks[0].entities[0]: an entity must be an object");
}

// A member given twice in one object: the last one is read, at the root,
// in a record and for the kept entity lists; keys are compared as written
// once decoded, and the nearest object counts.
TEST(ExchangeDocument, RepeatedMembersReadTheLastOne) {
    // Feet would give 2 and meters gives 6, so the result tells which of the two was read. The
    // line break belongs to the raw string and is plain white space between the members.
    auto units = read_text(root(R"("units": "feet",
 "units": "meters")"));
    ASSERT_TRUE(units) << units.error();
    EXPECT_EQ(units->units, 6);

    const std::string line = R"({"type": "line", "start": [0, 0, 0], "end": [1, 0, 0], "end": [2, 0, 0]})";
    // The circle in the first list has no center and would be refused if it were read as a record.
    // The list that is replaced must therefore be dropped without a look at its records. Inside
    // each line, "end" is repeated too, and the x value 2 comes from the later one.
    auto doc = read(R"("entities": [{"type": "circle"}], "entities": [)" + line + ", " + line + "]");
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->entities.size(), 2u);
    EXPECT_EQ(std::get<ex::Line>(doc->entities[0].shape).end[0], 2);

    const std::pair<std::string, std::size_t> blocks[] = {
        {R"({"name": "B", "entities": [], "enti\u0074ies": [)" + line + "]}", 1},
        {R"({"name": "B", "enti\u0074ies": [)" + line + R"(], "entities": []})", 0},
        {R"({"name": "A", "name": "B", "entities": [)" + line + ", " + line + "]}", 2},
    };
    for (const auto& [block, count] : blocks) {
        auto read_block = read(R"("blocks": [)" + block + "]");
        ASSERT_TRUE(read_block) << block << ": " << read_block.error();
        ASSERT_EQ(read_block->blocks.size(), 1u);
        EXPECT_EQ(read_block->blocks[0].name, "B");
        EXPECT_EQ(read_block->blocks[0].entities.size(), count) << block;
    }
}

// Lists kept as text and read one record at a time: brackets, braces,
// commas and escaped quotes inside strings, white space everywhere, lists
// that are not arrays, and a key written with escapes.
TEST(ExchangeDocument, ListsReadRecordByRecord) {
    const char* line = R"({"type": "line", "start": [0, 0, 0], "end": [1, 0, 0]})";
    struct Case {
        std::string members;
        std::size_t entities;
        std::size_t block_entities;
    };
    // The first case is hard for a scan that looks for the end of a record. The layer name holds
    // brackets, a comma and an escaped quote, and the text ends in an escaped backslash followed
    // by the real closing quote; taking that quote as escaped would run past the end of the
    // string. null stands for an empty list. The last case has its key written with an escape.
    const Case cases[] = {
        {R"("layers": [{"name": "a]b,\"}{[c"}], "entities": [{"type": "text", "layer": "a]b,\"}{[c", "position": [0, 0, 0],
            "height": 1, "text": "x\"],[{y\\"}])", 1, 0},
        {R"("entities" : [ ] )", 0, 0},
        {R"("entities": null)", 0, 0},
        {std::string(R"("blocks": [ { "name" : "B" , "entities" : [ )") + line + " , " + line + R"( ] } ])", 0, 2},
        {std::string(R"("enti\u0074ies": [)") + line + "]", 1, 0},
    };
    for (const Case& c : cases) {
        auto doc = read(c.members);
        ASSERT_TRUE(doc) << c.members << ": " << doc.error();
        EXPECT_EQ(doc->entities.size(), c.entities) << c.members;
        // A case without blocks expects 0 here, so the empty list of blocks is not indexed.
        EXPECT_EQ(doc->blocks.empty() ? 0 : doc->blocks[0].entities.size(), c.block_entities) << c.members;
    }
    // The messages show how a place is named: a list that is not an array is quoted with its path,
    // as in "blocks[0].entities", while a bad element is named by its path and index before a
    // colon.
    expect_messages({
        {R"("entities": {"type": "line"})", R"("entities" must be an array)"},
        {R"("entities": "x")", R"("entities" must be an array)"},
        {R"("blocks": [ 1 ])", R"(blocks[0]: a block must be an object with a "name" string)"},
        {R"("blocks": [{"name": "B", "entities": 5}])", R"("blocks[0].entities" must be an array)"},
        {R"("layouts": [{"name": "L", "paper": [1, 1], "entities": [3]}])", "layouts[0].entities[0]: an entity must be an object"},
    });
}

// The values of the text as the readers see them: numbers keep their kind
// and read as the nearest double, strings decode their escapes and are
// measured without being decoded.
TEST(ExchangeDocument, ValuesOfTheText) {
    const std::string numbers = R"([1, -1, 1.0, 18446744073709551615, 18446744073709551616, -0, -9223372036854775808,
        0.1, 2.5e-3, 123456789012345678901234567890, 1e-400, 4.9e-324, 1.7976931348623157e308, 0.30000000000000004])";
    const std::string strings = R"({"a": "x\n\u00e9\ud83d\ude00\"", "b": "plain", "c": "\\", "\u0064e": 1,)"
                                R"("e": "aé€😀bcdefghijé€😀klmno", "f": "abcdefgh\u00e9ijklmnop€qrstuvwx\n"})";
    // The lambda is run on two trees, one read directly and one read from a kept list, so both
    // ways must give the same values. A failed ASSERT inside it leaves the lambda and not the
    // test.
    auto expect_numbers = [](const ex::Value& v) {
        ASSERT_EQ(v.size(), 14u);
        EXPECT_TRUE(v[0].is_unsigned());
        EXPECT_TRUE(v[1].is_signed());
        EXPECT_EQ(v[1].signed_value(), -1);
        EXPECT_EQ(v[2].kind(), ex::Value::Kind::Float);
        // Index 3 holds the largest unsigned 64-bit integer and keeps its kind. Index 4 is one
        // more and becomes a Float. Index 5 is -0, which counts as signed because of its minus
        // sign, and index 6 is the smallest signed 64-bit integer.
        EXPECT_TRUE(v[3].is_unsigned());
        EXPECT_EQ(v[3].unsigned_value(), 18446744073709551615u);
        EXPECT_EQ(v[4].kind(), ex::Value::Kind::Float);
        EXPECT_TRUE(v[5].is_signed());
        EXPECT_EQ(v[6].signed_value(), INT64_MIN);
        const char* literals[] = {"0.1", "2.5e-3", "123456789012345678901234567890", "1e-400", "4.9e-324",
                                  "1.7976931348623157e308", "0.30000000000000004"};
        // The seven literals are the elements from index 7 to 13. They are compared exactly with
        // strtod, without a tolerance, since reading a number one unit too high or low in its last
        // place would change coordinates. 4.9e-324 and 1.7976931348623157e308 are the smallest and
        // the largest positive doubles, and 1e-400 is below what a double can hold.
        for (std::size_t i = 0; i < std::size(literals); ++i)
            EXPECT_EQ(v[7 + i].as_double(), std::strtod(literals[i], nullptr)) << literals[i];
    };
    auto expect_strings = [](const ex::Value& o) {
        EXPECT_EQ(o.find("a")->text(), "x\n\u00e9\U0001F600\"");
        // x, the line feed, é, the emoji and the quote make five characters, whatever the number
        // of escapes that write them.
        EXPECT_EQ(o.find("a")->chars_up_to(100), 5u);
        EXPECT_EQ(o.find("a")->chars_up_to(2), 3u);  // counting stops past the limit
        // In UTF-8 these five characters take 1 + 1 + 2 + 4 + 1 = 9 bytes, measured on the decoded
        // string and not on the escapes.
        EXPECT_EQ(o.find("a")->bytes_up_to(100), 9u);
        // Longer texts, with characters of several bytes across eight-byte
        // steps, plain and with escapes among plain runs.
        EXPECT_EQ(o.find("e")->chars_up_to(100), 21u);
        // A result of one more than the limit is enough for a caller to know that the text is too
        // long: 11 for the limit 10, although the text has 21 characters.
        EXPECT_EQ(o.find("e")->chars_up_to(10), 11u);
        EXPECT_EQ(o.find("f")->chars_up_to(100), 27u);
        EXPECT_EQ(o.find("f")->chars_up_to(9), 10u);
        EXPECT_EQ(o.find("b")->text(), "plain");
        EXPECT_EQ(o.find("c")->text(), "\\");
        // The key is de once decoded, so its first letter alone must not find it.
        EXPECT_EQ(o.find("d"), nullptr);
        ASSERT_NE(o.find("de"), nullptr);  // a key written with an escape
        EXPECT_EQ(o.find("de")->unsigned_value(), 1u);
    };
    // One tree serves for several reads, and each read replaces what root() gives. The checks of
    // one text therefore come before the next read.
    ex::Tree tree;
    tree.read(numbers);
    expect_numbers(tree.root());
    tree.read(strings);
    expect_strings(tree.root());

    // The same as elements of a kept list, checked while they are read.
    const std::string text = "{\"entities\": [" + numbers + ", " + strings + "]}";
    // The check of the whole text also notes where the entity list is, and read_element then reads
    // one element of it by its index. These elements are not entity records, which does not matter
    // here: check_json looks at the JSON and not at what a record must hold.
    ex::KeptLists lists;
    ASSERT_TRUE(ex::check_json(text, &lists));
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_TRUE(tree.read_element(lists[0], 0));
    expect_numbers(tree.root());
    ASSERT_TRUE(tree.read_element(lists[0], 1));
    expect_strings(tree.root());
}

// Both values lie within 0 to 8 but are not unsigned whole numbers as read: 4.0 is a Float and -0
// is signed. The precision is refused by that kind, not by its size.
TEST(ExchangeDocument, NumbersKeepTheirKindInTheDocument) {
    expect_messages({{R"("lengthPrecision": 4.0)", R"("lengthPrecision" must be 0 to 8)"},
                     {R"("lengthPrecision": -0)", R"("lengthPrecision" must be 0 to 8)"}});
}

// White space at the ends is removed before characters are replaced: "\ta b\t" gives "a b", while
// the tab within "a\tb" becomes an underscore. A name with nothing left becomes "_" so that it is
// not empty. Two characters have replacements of their own, the bar and the comma. The cut counts
// characters: 254 x and one é are 255 characters but 256 bytes.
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

// Each call adds its result to used, so the outcome depends on the calls before it. Names are
// compared without case, yet the spelling asked for is kept: "walls" meets Walls and Walls_2 and
// becomes walls_3. "0" is taken beforehand. A free name that looks like a numbered one, such as
// Walls_4, is kept as it is.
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
    // The name is already at the limit of 255 characters, so two are cut from its end to make room
    // for the suffix: 253 + 2 = 255.
    EXPECT_EQ(ex::unique_name(long_name, used), std::string(253, 'n') + "_2");
    // Characters, not bytes, are counted when cutting.
    const std::string wide = [] {
        std::string s;
        // Appended in a loop because é takes two bytes in UTF-8 and the string constructor repeats
        // a single char. The result has 255 characters in 510 bytes.
        for (int i = 0; i < 255; ++i) s += "\u00e9";
        return s;
    }();
    EXPECT_EQ(ex::unique_name(wide, used), wide);
    const std::string second = ex::unique_name(wide, used);
    EXPECT_EQ(support::text::count_code_points(second), 255u);
    // An é directly before the suffix shows that the cut fell between two characters and did not
    // leave half of one.
    EXPECT_TRUE(second.ends_with("\u00e9_2"));
}

// Other spellings and other cases give an empty result instead of a default code, which lets a
// caller tell an unknown unit from unit 0.
TEST(ExchangeDocument, InsunitsCodes) {
    EXPECT_EQ(ex::insunits_code("meters"), 6);
    EXPECT_FALSE(ex::insunits_code("metres"));
    EXPECT_FALSE(ex::insunits_code("Meters"));
}

// A vector of zero length has no direction and gives an empty result, also when a zero carries a
// minus sign. Callers must test the result before they use it.
TEST(ExchangeDocument, UnitVector) {
    EXPECT_FALSE(ex::unit({0, 0, 0}));
    EXPECT_FALSE(ex::unit({-0.0, 0, 0}));
    // The square of 1e300 is beyond the range of a double, so a length taken straight from the sum
    // of squares would be infinite and the result zero.
    auto big = ex::unit({1e300, 1e300, 0});
    ASSERT_TRUE(big);
    EXPECT_NEAR((*big)[0], 0.70710678118654752, 1e-15);
    EXPECT_NEAR((*big)[1], 0.70710678118654752, 1e-15);
    EXPECT_EQ((*big)[2], 0);
    // The opposite end: the square of 5e-320 is 0 in a double, so a plain length would make this
    // vector look like the zero vector. It must still give its direction exactly.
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
    // The types run from kinda to kindt, in that order, so the first 16 reasons to get a name are
    // those up to kindp.
    for (int i = 0; i < 20; ++i) {
        if (i > 0) entities += ", ";
        entities += "{\"type\": \"kind" + std::string(1, static_cast<char>('a' + i)) + "\"}";
    }
    // The second kinda comes after the names have run out but still counts under its existing
    // reason, giving 2. The circle would need a new reason and goes to "other" with the four types
    // left: 4 + 1 = 5.
    entities += R"(, {"type": "kinda"}, {"type": "circle", "center": [0, 0, 0], "radius": 0})";
    auto doc = read_entity(entities);
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->skipped.size(), 17u);
    EXPECT_EQ(doc->skipped.at("unknown type \"kinda\""), 2u);
    EXPECT_EQ(doc->skipped.at("other"), 5u);  // kindq..kindt and the circle
    EXPECT_FALSE(doc->skipped.contains("degenerate circle"));
    std::string previous;
    // Strictly rising reasons mean that the order does not follow the text: "other" was first
    // needed after 16 reasons, yet it sorts before them.
    for (const auto& [reason, count] : doc->skipped) {
        EXPECT_LT(previous, reason);
        previous = reason;
    }
}

TEST(ExchangeDocument, ExampleFileReads) {
    // Binary mode hands the bytes to the reader as they are on disk, without a conversion of line
    // ends.
    std::ifstream in(std::string(SKELVANE_SOURCE_DIR) + "/examples/two-rooms.json", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    auto doc = read_text(text.str());
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_FALSE(doc->entities.empty());
    // An entity that is skipped does not fail the read, so success alone would not show that the
    // whole example was understood.
    EXPECT_TRUE(doc->skipped.empty());
}

}  // namespace
