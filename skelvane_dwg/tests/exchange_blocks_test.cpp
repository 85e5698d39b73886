// Blocks, block order and nesting, layouts and viewports.

#include "skelvane_dwg/tests/exchange_fixture.hpp"

namespace {

using namespace exchange_test;

// The name is pasted in without JSON escaping, so it must not contain a quote or a backslash.
std::string insert_of(std::string_view block) {
    return R"({"type": "insert", "position": [0, 0, 0], "block": ")" + std::string(block) + "\"}";
}

// Builds one block whose entities are inserts of the given names, in order. A name listed twice
// gives two inserts, which the Order test uses; an empty list gives an empty entities array.
std::string block(std::string_view name, std::initializer_list<std::string_view> inserts) {
    std::string out = R"({"name": ")" + std::string(name) + R"(", "entities": [)";
    // JSON allows no trailing comma, so the separator goes before each item except the first.
    bool first = true;
    for (std::string_view target : inserts) {
        if (!first) out += ", ";
        first = false;
        out += insert_of(target);
    }
    return out + "]}";
}

// Returns a bare "blocks" member without braces, ready to be handed to read().
std::string blocks(std::initializer_list<std::string> list) {
    std::string out = "\"blocks\": [";
    bool first = true;
    for (const std::string& b : list) {
        if (!first) out += ", ";
        first = false;
        out += b;
    }
    return out + "]";
}

// Messages come in two forms. A list of the wrong type is named by its quoted path, as in
// "blocks[0].entities", while a fault in an element starts with the element's position and a
// colon.
TEST(ExchangeBlocks, Messages) {
    expect_messages({
        {R"("blocks": {})", R"("blocks" must be an array)"},
        {R"("blocks": [{"name": "A"}, {"name": 1}])", R"(blocks[1]: a block must be an object with a "name" string)"},
        {R"("blocks": ["A"])", R"(blocks[0]: a block must be an object with a "name" string)"},
        {R"("blocks": [{"name": "A"}, {"name": "A"}])", R"(blocks[1]: the block name "A" is used twice)"},
        {R"("blocks": [{"name": "A", "entities": {}}])", R"("blocks[0].entities" must be an array)"},
        {R"("blocks": [{"name": "A", "entities": [{"type": "point"}]}])",
         R"(blocks[0].entities[0]: "position" is missing)"},
        {R"("blocks": [{"name": "A", "attributes": [{"tag": ""}]}])", R"(blocks[0]: a field's "tag" must not be empty)"},
        {R"("blocks": [{"name": "A", "entities": [{"type": "insert", "block": "B", "position": [0, 0, 0]}]}])",
         R"(blocks[0].entities[0]: the block "B" is not in "blocks")"},
    });
}

TEST(ExchangeBlocks, NamesAndContents) {
    // Two blocks whose names differ only in case are allowed, unlike an exact repeat, which the
    // Messages test shows to be an error.
    auto doc = read(R"("blocks": [{"name": "A", "attributes": [{"tag": "T", "height": 1, "position": [0, 0, 0]}],
                                   "entities": [{"type": "insert", "block": "a", "position": [1, 2, 3]}]},
                                  {"name": "a"}, {"name": "*U|1"}],
                       "entities": [{"type": "insert", "block": "*U|1", "position": [0, 0, 0]}])");
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->blocks.size(), 3u);
    EXPECT_EQ(doc->blocks[0].name, "A");
    // Table names must differ by more than case, so "a" after "A" becomes "a_2". In the third name
    // the asterisk becomes an underscore and the bar becomes $0$, so "*U|1" turns into "_U$0$1".
    EXPECT_EQ(doc->blocks[1].name, "a_2");
    EXPECT_EQ(doc->blocks[2].name, "_U$0$1");
    ASSERT_EQ(doc->blocks[0].attributes.size(), 1u);
    ASSERT_EQ(doc->blocks[0].entities.size(), 1u);
    // An insert is resolved by the name as written in the file, with exact case, and stored as an
    // index into blocks. Matching without regard to case would lead "a" back to block A itself,
    // which would then be a cycle.
    EXPECT_EQ(std::get<ex::Insert>(doc->blocks[0].entities[0].shape).block, 1u);
    EXPECT_EQ(std::get<ex::Insert>(doc->entities[0].shape).block, 2u);
    // A inserts the later block a, which therefore comes first.
    EXPECT_EQ(doc->block_order, (std::vector<std::size_t>{1, 0, 2}));
}

TEST(ExchangeBlocks, Order) {
    struct Case {
        std::string blocks;
        std::vector<std::size_t> order;
    };
    // Blocks are taken in file order, each one preceded by those it inserts. In the second case A
    // needs C and B, and B needs C, giving 2, 1, 0, with C listed once despite three inserts. In
    // the third, D is pulled ahead of B, while C keeps its turn after them: 0, 3, 1, 2.
    const Case cases[] = {
        {blocks({block("A", {}), block("B", {}), block("C", {})}), {0, 1, 2}},
        {blocks({block("A", {"C", "B", "C"}), block("B", {"C"}), block("C", {})}), {2, 1, 0}},
        {blocks({block("A", {}), block("B", {"D"}), block("C", {}), block("D", {})}), {0, 3, 1, 2}},
    };
    for (const Case& c : cases) {
        auto doc = read(c.blocks);
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_EQ(doc->block_order, c.order) << c.blocks;
    }
}

TEST(ExchangeBlocks, Cycles) {
    // The message names the block where the cycle was entered, then the one whose insert leads
    // back to it. In the third case B inserts C, C inserts D and D inserts B, so it reports B
    // through D, and the unrelated X is not mentioned.
    const std::pair<std::string, std::string> cases[] = {
        {blocks({block("A", {"A"})}), R"(the block "A" contains itself (through "A"))"},
        {blocks({block("A", {"B"}), block("B", {"A"})}), R"(the block "A" contains itself (through "B"))"},
        {blocks({block("X", {}), block("B", {"C"}), block("C", {"D"}), block("D", {"B"})}),
         R"(the block "B" contains itself (through "D"))"},
        // The names in the message are the table names.
        {blocks({block("a|b", {"a|b"})}), R"(the block "a$0$b" contains itself (through "a$0$b"))"},
    };
    for (const auto& [text, message] : cases) {
        auto doc = read(text);
        ASSERT_FALSE(doc) << text;
        EXPECT_EQ(doc.error(), message);
    }
}

TEST(ExchangeBlocks, NestingDepthLimit) {
    // A chain of n blocks, each inserting the next: depth n.
    const auto chain = [](std::size_t n) {
        std::string out = "\"blocks\": [";
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) out += ", ";
            const std::string name = "B" + std::to_string(i);
            // Every block but the last inserts its successor; the last is empty and ends the
            // chain.
            out += i + 1 < n ? block(name, {"B" + std::to_string(i + 1)}) : block(name, {});
        }
        return out + "]";
    };
    auto ok = read(chain(256));
    ASSERT_TRUE(ok) << ok.error();
    // The innermost block, B255, has to come first and the outermost, B0, last, so this chain
    // comes out in reverse file order.
    EXPECT_EQ(ok->block_order.front(), 255u);
    EXPECT_EQ(ok->block_order.back(), 0u);
    // The limit is inclusive: 256 levels are read, and one more refuses the whole file.
    auto deep = read(chain(257));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), "blocks are nested more than 256 deep");
}

// A complete layout on its own, so a test adds or replaces just the member it is about.
std::string layout(std::string_view extra) { return with_members(R"({"name": "Sheet", "paper": [210, 297]})", extra); }

// All members a viewport needs are present, so in the cases below the member passed in extra is
// the only fault.
std::string viewport(std::string_view extra) {
    return with_members(R"({"center": [100, 100], "width": 50, "height": 40, "viewHeight": 10, "target": [1, 2, 3]})",
                        extra);
}

TEST(ExchangeLayouts, Messages) {
    struct Case {
        std::string members;
        std::string message;
    };
    // Some cases also fix the order of the checks: the viewport with "width": "1" lacks
    // "viewHeight" too, but the wrong type of its width is reported first. A paper side of 0 or of
    // 100001 is an error, whereas a viewport with such a size is merely skipped, as the next test
    // shows.
    const Case cases[] = {
        {R"("layouts": {})", R"("layouts" must be an array)"},
        {R"("layouts": [1])", "layouts[0]: a layout must be an object"},
        {R"("layouts": [{"paper": [1, 1]}])", R"(layouts[0]: "name" must be a string)"},
        {R"("layouts": [{"name": "S"}])", R"(layouts[0]: "paper" must be [width, height] in millimeters)"},
        {R"("layouts": [{"name": "S", "paper": [0, 297]}])", R"(layouts[0]: "paper" must be [width, height] in millimeters)"},
        {R"("layouts": [{"name": "S", "paper": [210]}])", R"(layouts[0]: "paper" must be [width, height] in millimeters)"},
        {R"("layouts": [{"name": "S", "paper": [100001, 1]}])",
         R"(layouts[0]: "paper" must be [width, height] in millimeters)"},
        {"\"layouts\": [" + layout(R"("viewports": {})") + "]", R"("viewports" must be an array)"},
        {"\"layouts\": [" + layout(R"("viewports": [1])") + "]", "layouts[0].viewports[0]: a viewport must be an object"},
        {"\"layouts\": [" + layout(R"("viewports": [{"width": 1}])") + "]",
         R"(layouts[0].viewports[0]: "center" must be [x, y])"},
        {"\"layouts\": [" + layout(R"("viewports": [{"center": [0, 0], "width": 1, "height": 1}])") + "]",
         R"(layouts[0].viewports[0]: "viewHeight" is missing)"},
        {"\"layouts\": [" + layout(R"("viewports": [{"center": [0, 0], "width": "1"}])") + "]",
         R"(layouts[0].viewports[0]: "width" must be a finite number of at most 1e15)"},
        {"\"layouts\": [" + layout("\"viewports\": [" + viewport(R"("frame": 1)") + "]") + "]",
         R"(layouts[0].viewports[0]: "frame" must be true or false)"},
        {"\"layouts\": [" + layout("\"viewports\": [" + viewport(R"("frozen": "A")") + "]") + "]",
         R"("frozen" must be an array)"},
        {"\"layouts\": [" + layout("\"viewports\": [" + viewport(R"("target": [0, 0])") + "]") + "]",
         R"(layouts[0].viewports[0]: "target" must be [x, y, z] with finite numbers)"},
        {"\"layouts\": [" + layout("\"viewports\": [" + viewport(R"("target": null)") + "]") + "]",
         R"(layouts[0].viewports[0]: "target" is missing)"},
        {"\"layouts\": [" + layout("\"viewports\": [" + viewport(R"("twist": [])") + "]") + "]",
         R"(layouts[0].viewports[0]: "twist" must be a finite number of at most 1e15)"},
        {"\"layouts\": [" + layout(R"("entities": [1])") + "]", "layouts[0].entities[0]: an entity must be an object"},
    };
    for (const Case& c : cases) {
        auto doc = read(c.members);
        ASSERT_FALSE(doc) << c.members;
        EXPECT_EQ(doc.error(), c.message) << c.members;
    }
}

TEST(ExchangeLayouts, LayoutsAndViewports) {
    // Three viewports without a usable size, a good one, and a number that is no viewport. The
    // first also has a null target, yet it is skipped without an error, so the size is checked
    // before the target is required.
    const std::string viewports = "\"viewports\": [" + viewport(R"("width": 0, "target": null)") + ", " +
                                  viewport(R"("height": 100001)") + ", " + viewport(R"("viewHeight": 0)") + ", " +
                                  viewport(R"("twist": 30, "frame": true, "frozen": ["Walls", "walls", 3, "Nope", "Walls"],
                                     "center": [5, 6, 7])") +
                                  ", 1]";
    auto doc = read(R"("layers": [{"name": "Walls"}], "layouts": [)" + layout(R"("name": "Model")") + ", " +
                    layout(R"("name": "MODEL", "paper": [210, 297, 0], "entities": [{"type": "point", "position": [0, 0, 0]}])") +
                    ", " + layout(viewports) + "]");
    ASSERT_FALSE(doc);  // the last viewport is not an object, and its position counts the skipped ones
    EXPECT_EQ(doc.error(), "layouts[2].viewports[4]: a viewport must be an object");

    // The same document without the faulty last viewport: the list ends in the four characters ",
    // 1]", which are cut off before a closing bracket is put back.
    doc = read(R"("layers": [{"name": "Walls"}], "layouts": [)" + layout(R"("name": "Model")") + ", " +
               layout(R"("name": "MODEL", "paper": [210, 297, 0], "entities": [{"type": "point", "position": [0, 0, 0]}])") +
               ", " + layout(viewports.substr(0, viewports.size() - 4) + "]") + "]");
    ASSERT_TRUE(doc) << doc.error();
    ASSERT_EQ(doc->layouts.size(), 3u);
    // The name Model counts as taken from the start, whatever its case, so the first layout gets
    // _2 and MODEL, which now collides with both, gets _3.
    EXPECT_EQ(doc->layouts[0].name, "Model_2");
    EXPECT_EQ(doc->layouts[1].name, "MODEL_3");
    // The third number of the paper size is ignored, as is that of the viewport's center below.
    EXPECT_EQ(doc->layouts[1].paper, (ex::Point2{210, 297}));
    EXPECT_EQ(doc->layouts[1].entities.size(), 1u);
    const ex::Layout& sheet = doc->layouts[2];
    ASSERT_EQ(sheet.viewports.size(), 1u);
    const ex::Viewport& vp = sheet.viewports[0];
    EXPECT_EQ(vp.center, (ex::Point2{5, 6}));
    EXPECT_EQ(vp.twist, 30);
    EXPECT_TRUE(vp.frame);
    // The result holds layer indexes. Only the exact spelling "Walls" matches; "walls", the number
    // 3 and the unknown "Nope" are dropped without an error, and the repeated name stays repeated.
    // The index is 1 although Walls is the first layer in the file, so index 0 belongs to a layer
    // the file does not list.
    EXPECT_EQ(vp.frozen, (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(vp.target, (ex::Point3{1, 2, 3}));
    // One each for the width of 0, the height of 100001 and the view height of 0.
    EXPECT_EQ(doc->skipped.at("viewport of no size"), 3u);
}

TEST(ExchangeLayouts, ViewportLimit) {
    const auto with = [](std::size_t n) {
        std::string list = "\"viewports\": [";
        // The viewports are identical and all valid, so none is skipped and the count alone
        // decides the outcome.
        for (std::size_t i = 0; i < n; ++i) list += (i > 0 ? ", " : "") + viewport("");
        return "\"layouts\": [" + layout(list + "]") + "]";
    };
    auto ok = read(with(1000));
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->layouts[0].viewports.size(), 1000u);
    // Going over the limit refuses the whole file; the list is not shortened to 1000.
    auto over = read(with(1001));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "layouts[0]: more than 1000 viewports");
}

}  // namespace
