// Texts, multi-line texts, attribute fields and inserts.

#include "skelvane_dwg/tests/exchange_fixture.hpp"

namespace {

using namespace exchange_test;

// Gives the inserts a block to refer to, at index 0. read_entity writes it after "entities", so a
// block is found even though it stands later in the text than its insert.
const char* kBlocks = R"("blocks": [{"name": "B"}])";

// A valid text or mtext; both types accept the same base members. Since extra overrides them, a
// row can replace "text" without writing the key twice.
std::string text_entity(std::string_view type, std::string_view extra) {
    return with_members(R"({"type": ")" + std::string(type) + R"(", "position": [1, 2, 3], "height": 2, "text": "Hi"})", extra);
}

// The smallest field the reader accepts; "value", "prompt" and "align" may be left out.
std::string field(std::string_view extra) { return with_members(R"({"tag": "T", "height": 1, "position": [0, 0, 0]})", extra); }

// The attributes are pasted in as raw JSON, so a caller can also pass something that is not a list
// of fields.
std::string insert_with(std::string_view attributes) {
    return R"({"type": "insert", "block": "B", "position": [0, 0, 0], "attributes": )" + std::string(attributes) + "}";
}

TEST(ExchangeText, Messages) {
    // The long texts are one character over their limits of 1000, 10000 and 40000. Block names are
    // matched exactly, so "b" does not find "B". A tag of 1001 characters gets the same message as
    // a blank one. The rows with only a "tag" show that it is checked before the missing height
    // and position.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"type": "text", "position": [0, 0, 0], "height": 1})", R"(entities[0]: "text" must be a string)"},
        {text_entity("text", R"("text": ")" + std::string(1001, 'x') + "\""),
         R"(entities[0]: "text" is longer than 1000 characters)"},
        {text_entity("mtext", R"("text": ")" + std::string(10001, 'x') + "\""),
         R"(entities[0]: "text" is longer than 10000 characters)"},
        {text_entity("text", R"("align": "Left")"), R"(entities[0]: "align" must be "left", "center" or "right")"},
        {text_entity("mtext", R"("attach": "center")"), R"(entities[0]: "attach" must be "top", "middle" or "bottom")"},
        {text_entity("mtext", R"("codes": 1)"), R"(entities[0]: "codes" must be a text)"},
        {text_entity("mtext", R"("codes": ")" + std::string(40001, 'c') + "\""), R"(entities[0]: "codes" are too long)"},
        {text_entity("text", R"("style": 1)"), R"(entities[0]: "style" must be a string)"},
        {text_entity("text", R"("widthFactor": 100.5)"), R"(entities[0]: "widthFactor" must be from 0.01 to 100)"},
        {text_entity("text", R"("oblique": -85.5)"), R"(entities[0]: "oblique" must be from -85 to 85 degrees)"},
        {text_entity("text", R"("normal": [0, 0, 1])"), R"(entities[0]: a text's "normal" and "direction" go together)"},
        {text_entity("mtext", R"("normal": [0, 0, 1], "direction": [0, 0, 0])"),
         R"(entities[0]: a text's "normal" and "direction" must not be zero)"},
        {R"({"type": "insert", "position": [0, 0, 0]})", R"(entities[0]: "block" must be a string)"},
        {R"({"type": "insert", "block": "b", "position": [0, 0, 0]})", R"(entities[0]: the block "b" is not in "blocks")"},
        {insert_with("{}"), R"(entities[0]: "attributes" must be a list of at most 100 fields)"},
        {insert_with("[1]"), "entities[0]: a field must be an object"},
        {insert_with(R"([{"tag": 1}])"), R"(entities[0]: "tag" must be a string)"},
        {insert_with(R"([{"tag": "  "}])"), R"(entities[0]: a field's "tag" must not be empty)"},
        {insert_with(R"([{"tag": ")" + std::string(1001, 't') + "\"}]"), R"(entities[0]: a field's "tag" must not be empty)"},
        {insert_with("[" + field(R"("align": "middle")") + "]"),
         R"(entities[0]: a field's "align" must be "left", "center" or "right")"},
        {insert_with("[" + field(R"("height": 0)") + "]"), R"(entities[0]: a field's "height" must be above 0)"},
        {insert_with("[" + field(R"("prompt": 1)") + "]"),
         R"(entities[0]: a field's "prompt" must be a string of at most 1000 characters)"},
        {insert_with("[" + field(R"("value": ")" + std::string(1001, 'v') + "\"") + "]"),
         R"(entities[0]: a field's "value" must be a string of at most 1000 characters)"},
        {insert_with("[" + field(R"("position": null)") + "]"), R"(entities[0]: "position" is missing)"},
        {insert_with("[" + field(R"("invisible": 1)") + "]"), R"(entities[0]: "invisible" must be true or false)"},
    };
    for (const auto& [entity, message] : cases) {
        // The block is passed for every row; without it the insert rows would stop at the unknown
        // block and never reach their attributes.
        auto doc = read_entity(entity, kBlocks);
        ASSERT_FALSE(doc) << entity;
        EXPECT_EQ(doc.error(), message) << entity;
    }
    // Builds 101 valid fields, one over the limit, so only their number can be the cause of the
    // refusal.
    std::string many = "[";
    for (int i = 0; i < 101; ++i) many += (i > 0 ? ", " : "") + field("");
    auto over = read_entity(insert_with(many + "]"), kBlocks);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), R"(entities[0]: "attributes" must be a list of at most 100 fields)");
}

// The limits count characters of the decoded text, so a text written with
// escapes is measured as what it says, before it is decoded.
TEST(ExchangeText, LimitsCountDecodedCharacters) {
    // Each escape takes six characters in the JSON but decodes to one, so 60000 written characters
    // count as 10000 and are just within the limit.
    std::string escaped;
    for (int i = 0; i < 10000; ++i) escaped += "\\u00e9";
    auto at_limit = read_entity(text_entity("mtext", R"("text": ")" + escaped + "\""));
    ASSERT_TRUE(at_limit) << at_limit.error();
    // size() counts bytes, and this letter takes two in UTF-8, hence 20000 for 10000 characters.
    EXPECT_EQ(ex::get<ex::MText>(at_limit->entities.at(0).shape).text.size(), 20000u);
    // The escaped line feed is the one character too many, the 10001st.
    auto over = read_entity(text_entity("mtext", R"("text": ")" + escaped + "\\n\""));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), R"(entities[0]: "text" is longer than 10000 characters)");
    // A long text is refused by its limit in the order of the keys.
    auto before = read_entity(R"({"type": "mtext", "height": 2, "text": ")" + std::string(1 << 20, 'x') + "\"}");
    // The position is checked before the text, so its absence is reported although the text has
    // 1048576 characters.
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error(), R"(entities[0]: "position" is missing)");
}

TEST(ExchangeText, TextsAreRead) {
    // The values are chosen at or beyond the edges. A text's widthFactor and oblique are accepted
    // at their bounds and refused past them, while an mtext's width, line spacing and mask are
    // pulled into range without an error.
    auto doc = read_entity(text_entity("text", R"("text": "a\tb", "align": "center", "style": "stand\u00e4rd",
                                           "widthFactor": 0.01, "oblique": 85, "rotation": 30,
                                           "normal": [0, 0, 2], "direction": [3, 0, 0])") +
                           ", " +
                           text_entity("mtext", R"("text": "a\nb\rc", "align": null, "attach": "bottom",
                                           "width": -5, "lineSpacing": 10, "mask": 0, "codes": "x\ny")") +
                           ", " + text_entity("mtext", R"("lineSpacing": 0.1, "mask": 9)") + ", " +
                           text_entity("text", R"("text": ")" + std::string(1000, 'x') + "\""));
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->entities.size(), 4u);
    const auto& text = ex::get<ex::Text>(doc->entities[0].shape);
    EXPECT_EQ(text.text, "a b");
    EXPECT_EQ(text.align, ex::Align::Center);
    // Only ASCII letters are put in upper case, so the umlaut keeps its form.
    EXPECT_EQ(text.look.style, "STAND\u00e4RD");
    EXPECT_EQ(text.look.width_factor, 0.01);
    EXPECT_EQ(text.look.oblique, 85);
    EXPECT_EQ(text.rotation, 30);
    ASSERT_TRUE(text.plane);
    // Both vectors are scaled to length 1: [0, 0, 2] is divided by 2 and [3, 0, 0] by 3. A zero
    // vector has no direction to keep, and the reader refuses it.
    EXPECT_EQ(text.plane->normal, (ex::Point3{0, 0, 1}));
    EXPECT_EQ(text.plane->direction, (ex::Point3{1, 0, 0}));
    const auto& mtext = ex::get<ex::MText>(doc->entities[1].shape);
    // An mtext keeps its line feeds, but a carriage return becomes a blank, as a tab does in a
    // plain text.
    EXPECT_EQ(mtext.text, "a\nb c");
    // A null "align" counts as left out and gives the default.
    EXPECT_EQ(mtext.align, ex::Align::Left);
    EXPECT_EQ(mtext.attach, ex::Attach::Bottom);
    // A negative width becomes 0.
    EXPECT_EQ(mtext.width, 0);
    // Line spacing is held between 0.25 and 4, so 10 becomes 4 here and 0.1 becomes 0.25 in the
    // next entity. The mask is held between 1 and 5 in the same way: 0 becomes 1 and 9 becomes 5.
    EXPECT_EQ(mtext.line_spacing, 4);
    EXPECT_EQ(mtext.mask, std::optional<double>(1));
    // Unlike the text, the codes do not keep a line feed; it becomes a blank.
    EXPECT_EQ(mtext.codes, std::optional<std::string>("x y"));
    EXPECT_FALSE(mtext.plane);
    const auto& defaults = ex::get<ex::MText>(doc->entities[2].shape);
    EXPECT_EQ(defaults.attach, ex::Attach::Top);
    EXPECT_EQ(defaults.line_spacing, 0.25);
    EXPECT_EQ(defaults.mask, std::optional<double>(5));
    EXPECT_FALSE(defaults.codes);
    // Exactly 1000 characters pass, the counterpart of the 1001 refused above.
    EXPECT_EQ(ex::get<ex::Text>(doc->entities[3].shape).text.size(), 1000u);
}

TEST(ExchangeText, InsertsAndFields) {
    // The first insert leaves out scale to show the default, and the second sets attributes to
    // null, which reads as an empty list.
    auto doc = read_entity(insert_with("[" + field(R"("tag": " part\tno x ", "prompt": "P\n", "value": "50%",
                               "align": "right", "rotation": 90, "invisible": true, "style": "notes")") +
                                       "]") +
                               R"(, {"type": "insert", "block": "B", "position": [1, 2, 3], "attributes": null,
                                    "scale": [2, -1, 1e-12], "rotation": 45})",
                           kBlocks);
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->entities.size(), 2u);
    const auto& first = std::get<ex::Insert>(doc->entities[0].shape);
    EXPECT_EQ(first.block, 0u);
    EXPECT_EQ(first.scale, (ex::Point3{1, 1, 1}));
    ASSERT_EQ(first.attributes.size(), 1u);
    const ex::Field& f = first.attributes[0];
    // The tag loses its outer blanks, and the tab and blank inside become underscores, so no white
    // space is left.
    EXPECT_EQ(f.tag, "part_no_x");
    // The line feed becomes a blank that stays at the end: a prompt is not trimmed as a tag is.
    EXPECT_EQ(f.prompt, "P ");
    EXPECT_EQ(f.value, "50%");
    EXPECT_EQ(f.align, ex::Align::Right);
    EXPECT_EQ(f.rotation, 90);
    EXPECT_TRUE(f.invisible);
    EXPECT_EQ(f.look.style, "NOTES");
    const auto& second = std::get<ex::Insert>(doc->entities[1].shape);
    EXPECT_EQ(second.position, (ex::Point3{1, 2, 3}));
    // A negative factor and one close to zero are both kept as written, with no clamping.
    EXPECT_EQ(second.scale, (ex::Point3{2, -1, 1e-12}));
    EXPECT_EQ(second.rotation, 45);
    EXPECT_TRUE(second.attributes.empty());
}

}  // namespace
