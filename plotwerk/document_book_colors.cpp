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

// The book colours of the drawing, found by handle and by their two names
// (ignoring ASCII case); of several that match, the first in the objects'
// order. Built once, so that each entity costs one look-up, not a walk of
// every book colour.
class BookColorIndex {
public:
    explicit BookColorIndex(const CadDocument& doc) {
        for (const auto& [key, obj] : doc.objects)
            if (const BookColor* b = obj.get_if<BookColor>()) {
                const std::size_t at = list_.size();
                list_.push_back({b->handle, b->color, b->book_name, b->color_name});
                by_handle_.try_emplace(b->handle, at);
                by_name_.try_emplace(name_key(b->book_name, b->color_name), at);
            }
    }
    bool empty() const noexcept { return list_.empty(); }

    const BookColorEntry* match(const EntityCommon& c) const {
        const EntityCommonRare& rare = c.rare_fields();
        if (rare.book_color_handle)
            if (auto it = by_handle_.find(*rare.book_color_handle); it != by_handle_.end()) return &list_[it->second];
        if (!rare.color_name) return nullptr;
        const auto [book, color] = split_color_book_name(*rare.color_name);
        if (!book || !color) return nullptr;
        auto it = by_name_.find(name_key(*book, *color));
        return it == by_name_.end() ? nullptr : &list_[it->second];
    }

private:
    using NameKey = std::pair<std::string, std::string>;
    static NameKey name_key(std::string_view book, std::string_view color) {
        return {support::text::to_ascii_lower(book), support::text::to_ascii_lower(color)};
    }
    std::vector<BookColorEntry> list_;
    HandleHashMap<std::size_t> by_handle_;
    absl::flat_hash_map<NameKey, std::size_t> by_name_;
};

void apply(const BookColorEntry& e, EntityCommon& c) {
    EntityCommonRare& rare = c.rare_fields_mut();
    rare.book_color_handle = e.handle;
    c.color = e.color;
    rare.color_name = join_color_book_name(e.book_name, e.color_name);
}

}  // namespace

void CadDocument::resolve_book_colors() {
    const BookColorIndex index(*this);
    if (index.empty()) return;
    for (SharedEntity& slot : entities_mut_keep_raw()) {
        const BookColorEntry* own = index.match(slot->common());
        bool attributes = false;
        if (const Insert* insert = slot->get_if<Insert>())
            for (const AttributeEntity& a : insert->attributes) attributes = attributes || index.match(a.common);
        if (!own && !attributes) continue;  // copied only when something changes
        if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
        if (own) apply(*own, slot->common_mut());
        if (Insert* insert = slot->get_if_mut<Insert>())
            for (AttributeEntity& a : insert->attributes)
                if (const BookColorEntry* e = index.match(a.common)) apply(*e, a.common);
    }
}

}  // namespace plotwerk
