// Model space handed to a receiver while it is read. The drawing builder
// needs the pictures of model space's dimensions before it converts any
// record (they become blocks, and blocks come first), so a first pass over
// the list's text reads only the records that may be dimensions; a second
// pass reads every record and hands it over at once, so the records are
// never all held. The list's text is given back behind each pass.

#include <cstring>

#include "skelvane_dwg/exchange_reader.hpp"
#include "skelvane_dwg/exchange_store.hpp"
#include "support/try.hpp"

namespace skelvane_dwg::exchange {

namespace {

constexpr std::size_t kGiveBackStep = std::size_t{1} << 20;

// Gives back the text of a list behind the reading position, a stretch of
// at least kGiveBackStep bytes at a time.
class Behind {
public:
    Behind(std::string_view list, const std::function<void(std::string_view)>& give_back)
        : list_(list), give_back_(give_back) {}

    void reached(std::string_view element) {
        if (!give_back_) return;
        const auto end = static_cast<std::size_t>(element.data() + element.size() - list_.data());
        if (end - given_ < kGiveBackStep) return;
        give_back_(list_.substr(given_, end - given_));
        given_ = end;
    }
    // The next pass reads from the start again.
    void restart() {
        if (give_back_ && given_ < list_.size()) give_back_(list_.substr(given_));
        given_ = 0;
    }

private:
    std::string_view list_;
    const std::function<void(std::string_view)>& give_back_;
    std::size_t given_ = 0;
};

// A record's type can only read "dimension" when its text holds the word
// or writes letters as \u escapes.
bool may_be_dimension(std::string_view text) {
    return text.find("dimension") != std::string_view::npos || text.find("\\u") != std::string_view::npos;
}

}  // namespace

void hand_over(Document& doc, ModelSpace& model) {
    Pictures pictures;
    for (Entity& e : doc.entities) {
        if (auto* dim = get_if<Dimension>(&e.shape)) {
            pictures.add(dim->parts);
            dim->parts = {};
        }
    }
    std::deque<Entity> entities = std::move(doc.entities);
    doc.entities.clear();
    model.begin(doc, std::move(pictures));
    while (!entities.empty()) {
        Entity e = std::move(entities.front());
        entities.pop_front();
        model.add(std::move(e));
    }
}

Result<void> Reader::read_model_space(const Value* value, Document& doc, ModelSpace& model) {
    if (value == nullptr || !value->is_list()) {
        // A list held as values, or none: read whole, then handed over.
        TRY(read_entities_into(value, "entities", doc.entities));
        hand_over(doc, model);
        return {};
    }
    const KeptList& list = value->list();
    TRY(count_entities(list.starts.size()));
    Behind behind(list.text, give_back);

    // The first pass reads with a copy of the reader, so that nothing is
    // counted or skipped twice. A record that fails here fails the second
    // pass too, at or before it, so the read ends with that error and the
    // pictures gathered so far are never used.
    Pictures pictures;
    {
        Reader first = *this;
        ElementCursor cursor(list);
        while (const auto text = cursor.next()) {
            if (may_be_dimension(*text)) {
                auto entity = first.read_element(*text, "entities");
                if (!entity) break;
                if (*entity) {
                    if (auto* dim = get_if<Dimension>(&(*entity)->shape)) pictures.add(dim->parts);
                }
            }
            behind.reached(*text);
        }
    }
    model.begin(doc, std::move(pictures));
    behind.restart();

    std::string at;
    ElementCursor cursor(list);
    std::optional<Entity> entity;
    for (std::size_t i = 0;; ++i) {
        at.clear();
        fmt::format_to(std::back_inserter(at), "entities[{}]", i);
        if (!TRY(read_next(cursor, at, entity))) return {};
        behind.reached(cursor.element());
        if (entity) model.add(std::move(*entity));
    }
}

}  // namespace skelvane_dwg::exchange
