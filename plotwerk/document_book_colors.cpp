// Book colours named by entities: DXF names a colour-book colour only by
// its "book$colour" text; the drawing keeps the book colour object's handle
// and colour beside it.

#include "plotwerk/code_page.hpp"
#include "plotwerk/document.hpp"
#include "support/text.hpp"

namespace plotwerk {

namespace {

struct BookColorEntry {
    Handle handle;
    Color color;
    std::string book_name;
    std::string color_name;
};

const BookColorEntry* match(const std::vector<BookColorEntry>& list, const EntityCommon& c) {
    const EntityCommonRare& rare = c.rare_fields();
    if (rare.book_color_handle)
        for (const BookColorEntry& e : list)
            if (e.handle == *rare.book_color_handle) return &e;
    if (!rare.color_name) return nullptr;
    const auto [book, color] = split_color_book_name(*rare.color_name);
    if (!book || !color) return nullptr;
    for (const BookColorEntry& e : list)
        if (support::text::equals_ignore_ascii_case(e.book_name, *book) &&
            support::text::equals_ignore_ascii_case(e.color_name, *color))
            return &e;
    return nullptr;
}

void apply(const BookColorEntry& e, EntityCommon& c) {
    EntityCommonRare& rare = c.rare_fields_mut();
    rare.book_color_handle = e.handle;
    c.color = e.color;
    rare.color_name = join_color_book_name(e.book_name, e.color_name);
}

}  // namespace

void CadDocument::resolve_book_colors() {
    std::vector<BookColorEntry> list;
    for (const auto& [key, obj] : objects)
        if (const BookColor* b = obj.get_if<BookColor>()) list.push_back({b->handle, b->color, b->book_name, b->color_name});
    if (list.empty()) return;
    for (SharedEntity& slot : entities_mut_keep_raw()) {
        const BookColorEntry* own = match(list, slot->common());
        bool attributes = false;
        if (const Insert* insert = slot->get_if<Insert>())
            for (const AttributeEntity& a : insert->attributes) attributes = attributes || match(list, a.common);
        if (!own && !attributes) continue;  // copied only when something changes
        if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
        if (own) apply(*own, slot->common_mut());
        if (Insert* insert = slot->get_if_mut<Insert>())
            for (AttributeEntity& a : insert->attributes)
                if (const BookColorEntry* e = match(list, a.common)) apply(*e, a.common);
    }
}

}  // namespace plotwerk
