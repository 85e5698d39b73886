// Blocks, their order of creation, and paper-space layouts with viewports.

#include <algorithm>

#include "skelvane_dwg/exchange_reader.hpp"

namespace skelvane_dwg::exchange {

// Turns the "blocks" and "layouts" arrays of an exchange document into Block and Layout values,
// and works out an order in which each block follows the blocks it inserts. Reading blocks fills
// block_names, which read_entities uses to resolve inserts, so it has to come before the layouts
// are read. Layer names must be known earlier still, since entities and viewports look them up.
// Blocks are referred to by their index in the array, and block_order takes and returns those same
// indices. A malformed value ends the read with an error that names its path, while a viewport
// without size is only noted and left out.
Result<std::vector<Block>> Reader::read_blocks(const Value* value) {
    auto list = array_or_empty(value, "blocks");
    if (!list) return std::unexpected(std::move(list.error()));
    const Value* elements = *list;
    if (elements == nullptr) return std::vector<Block>{};
    // The limit is tested before anything is reserved, so an oversized array costs no memory here.
    if (elements->size() > kMaxBlocks) return fail("more than {} blocks", kMaxBlocks);

    // All names first, so that entities may insert blocks later in the list.
    UsedNames used;
    std::vector<std::string> names;
    names.reserve(elements->size());
    for (std::size_t i = 0; i < elements->size(); ++i) {
        const Value& element = (*elements)[i];
        const Value* name = element.is_object() ? member(element, "name") : nullptr;
        if (name == nullptr || !name->is_string()) {
            return fail("{}: a block must be an object with a \"name\" string", At{"blocks", i});
        }
        const std::string_view raw = name->text();
        // The key is the name as the document spells it, and the value is the block's index.
        // Duplicates are judged on this raw text, before symbol_name and unique_name shape the
        // name that is stored.
        if (!block_names.emplace(raw, i).second) {
            return fail("{}: the block name \"{}\" is used twice", At{"blocks", i}, raw);
        }
        names.push_back(unique_name(symbol_name(raw), used));
    }

    // Each pass of this loop adds one block or returns, so out[i] is always the block whose index
    // block_names holds. Skipping an element here would shift the later blocks and make inserts
    // point at the wrong ones.
    std::vector<Block> out;
    out.reserve(elements->size());
    for (std::size_t i = 0; i < elements->size(); ++i) {
        const Value& element = (*elements)[i];
        const std::string where = fmt::format("blocks[{}].entities", i);
        auto entities = read_entities(present(element, "entities"), where);
        if (!entities) return std::unexpected(std::move(entities.error()));
        auto attributes = fields(member(element, "attributes"), At{"blocks", i}.text());
        if (!attributes) return std::unexpected(std::move(attributes.error()));
        out.push_back({std::move(names[i]), std::move(*entities), std::move(*attributes)});
    }
    return out;
}

// Walks the insert graph depth first and lists a block once all the blocks it inserts are listed.
// If block 0 inserts 1 and block 1 inserts 2, the order is 2, 1, 0. Each Insert::block must be
// below blocks.size(), because it is used as an index without a test. A cycle or too deep a
// nesting is an error.
Result<std::vector<std::size_t>> block_order(const std::vector<Block>& blocks) {
    const std::size_t n = blocks.size();
    std::vector<std::vector<std::size_t>> deps(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (const Entity& entity : blocks[i].entities) {
            if (const auto* insert = std::get_if<Insert>(&entity.shape)) deps[i].push_back(insert->block);
        }
        // A block inserted many times is one dependency: inserts of 2, 1, 2 become 1, 2. Sorting
        // comes first because unique only removes neighbors that are equal.
        std::ranges::sort(deps[i]);
        const auto repeats = std::ranges::unique(deps[i]);
        deps[i].erase(repeats.begin(), repeats.end());
    }

    // InProgress means that the block is on the stack now; Done means that its depth is final and
    // it is in the order.
    enum class Mark : std::uint8_t { Unvisited, InProgress, Done };
    std::vector<Mark> marks(n, Mark::Unvisited);
    // Levels of nesting, counting the block itself: 1 for a block without inserts, otherwise one
    // more than its deepest dependency.
    std::vector<std::size_t> depth(n, 0);
    std::vector<std::size_t> order;
    order.reserve(n);
    // A block being visited and the position in its dependency list to go on from when it is on
    // top again.
    struct Frame {
        std::size_t block;
        std::size_t next;
    };
    // An explicit stack keeps a long chain of blocks off the call stack. This matters because the
    // depth limit is only tested when a block is finished, after the chain below it has been
    // walked.
    std::vector<Frame> stack;
    for (std::size_t root = 0; root < n; ++root) {
        if (marks[root] != Mark::Unvisited) continue;
        marks[root] = Mark::InProgress;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const std::vector<std::size_t>& own = deps[top.block];
            if (top.next < own.size()) {
                // The position moves on before the push below, which may reallocate the stack and
                // leave top dangling. After a push, top must not be used until the loop fetches it
                // again.
                const std::size_t dep = own[top.next++];
                if (marks[dep] == Mark::Unvisited) {
                    marks[dep] = Mark::InProgress;
                    stack.push_back({dep, 0});
                } else if (marks[dep] == Mark::InProgress) {
                    // A dependency still on the stack leads back to itself. A block that inserts
                    // itself directly is caught here too, as it is marked before its dependencies
                    // are visited.
                    return fail("the block \"{}\" contains itself (through \"{}\")", blocks[dep].name,
                                blocks[top.block].name);
                }
                continue;
            }
            // All dependencies are Done by now, so their depths can be relied on: with depths 1
            // and 3 below it, this block gets 4.
            std::size_t d = 1;
            for (const std::size_t dep : own) d = std::max(d, depth[dep] + 1);
            if (d > kMaxBlockDepth) return fail("blocks are nested more than {} deep", kMaxBlockDepth);
            depth[top.block] = d;
            marks[top.block] = Mark::Done;
            order.push_back(top.block);
            stack.pop_back();
        }
    }
    return order;
}

namespace {

// [width, height] (a third number accepted and ignored), each in (0, 100000].
bool within_paper(double v) { return v > 0 && v <= 100000; }

}  // namespace

Result<std::vector<Layout>> Reader::read_layouts(const Value* list) {
    std::vector<Layout> out;
    if (list == nullptr || list->is_null()) return out;
    const Value& value = *list;
    if (!value.is_array()) return fail("\"layouts\" must be an array");
    if (value.size() > kMaxLayouts) return fail("more than {} layouts", kMaxLayouts);
    // "MODEL" counts as taken from the start, as that name belongs to model space.
    UsedNames used{"MODEL"};
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const Value& element = value[i];
        const std::string at = At{"layouts", i}.text();
        if (!element.is_object()) return fail("{}: a layout must be an object", at);
        const Value* name = member(element, "name");
        if (name == nullptr || !name->is_string()) return fail("{}: \"name\" must be a string", at);
        Layout layout;
        layout.name = unique_name(symbol_name(name->text()), used);

        const Value* paper = member(element, "paper");
        const auto size = paper != nullptr ? plan_point(*paper) : std::nullopt;
        // A missing "paper", one that is not a point and one out of range all end in the same
        // error. [420, 297] passes, [0, 297] does not.
        if (!size || !within_paper((*size)[0]) || !within_paper((*size)[1])) {
            return fail("{}: \"paper\" must be [width, height] in millimeters", at);
        }
        layout.paper = *size;

        if (const Value* viewports_value = member(element, "viewports")) {
            const Value& viewports = *viewports_value;
            if (!viewports.is_array()) return fail("\"viewports\" must be an array");
            if (viewports.size() > kMaxViewports) return fail("{}: more than {} viewports", at, kMaxViewports);
            const std::string where_list = fmt::format("layouts[{}].viewports", i);
            for (std::size_t j = 0; j < viewports.size(); ++j) {
                const Value& vp = viewports[j];
                const std::string where = At{where_list, j}.text();
                if (!vp.is_object()) return fail("{}: a viewport must be an object", where);
                Viewport viewport;
                const Value* center = member(vp, "center");
                const auto c = center != nullptr ? plan_point(*center) : std::nullopt;
                if (!c) return fail("{}: \"center\" must be [x, y]", where);
                viewport.center = *c;
                // Each key is paired with the field it fills, so the three required numbers share
                // one error path.
                for (auto [key, field] : {std::pair{"width", &viewport.width}, std::pair{"height", &viewport.height},
                                          std::pair{"viewHeight", &viewport.view_height}}) {
                    auto v = required_number(vp, key, where);
                    if (!v) return std::unexpected(std::move(v.error()));
                    *field = *v;
                }
                // Numbers that can be read but give no area drop just this viewport, and the
                // layout keeps its others. The keys below are not looked at for a dropped
                // viewport. Writing the last test as a negated comparison makes it catch NaN as
                // well.
                if (!within_paper(viewport.width) || !within_paper(viewport.height) || !(viewport.view_height > 0)) {
                    skip("viewport of no size");
                    continue;
                }
                auto twist = number_or(vp, "twist", where, 0);
                if (!twist) return std::unexpected(std::move(twist.error()));
                viewport.twist = *twist;
                auto frame = flag(vp, "frame", where);
                if (!frame) return std::unexpected(std::move(frame.error()));
                viewport.frame = *frame;
                if (const Value* frozen = member(vp, "frozen")) {
                    if (!frozen->is_array()) return fail("\"frozen\" must be an array");
                    for (const Value& entry : *frozen) {
                        // Entries that are not strings and names of unknown layers are passed
                        // over, since there is nothing to freeze for them.
                        if (!entry.is_string()) continue;
                        const auto it = layer_names.find(entry.text());
                        if (it != layer_names.end()) viewport.frozen.push_back(it->second);
                    }
                }
                auto target = point(vp, "target", where);
                if (!target) return std::unexpected(std::move(target.error()));
                viewport.target = *target;
                layout.viewports.push_back(std::move(viewport));
            }
        }

        const std::string where = fmt::format("layouts[{}].entities", i);
        auto entities = read_entities(present(element, "entities"), where);
        if (!entities) return std::unexpected(std::move(entities.error()));
        layout.entities = std::move(*entities);
        out.push_back(std::move(layout));
    }
    return out;
}

}  // namespace skelvane_dwg::exchange
