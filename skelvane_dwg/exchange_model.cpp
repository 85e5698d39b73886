// Model space handed to a receiver while it is read. The drawing builder
// needs the pictures of model space's dimensions before it converts any
// record (they become blocks, and blocks come first), so a first pass over
// the list's text reads only the records that may be dimensions, and keeps
// them in byte form; a second pass reads every other record and hands each
// over at once, so the records are never all held. The list's text is
// given back behind each pass.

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

// The records the first pass read, in the list's order: what reading each
// did to the reader, and the accepted ones in byte form.
class EarlyRecords {
public:
    void add(std::size_t index, const std::optional<Entity>& entity, Effects effects) {
        if (!effects.empty()) effects_.emplace_back(indices_.size(), std::move(effects));
        indices_.push_back(static_cast<std::uint32_t>(index));
        accepted_.push_back(entity.has_value());
        if (entity) records_.add(*entity);
    }
    // Whether the next record the first pass read is the element `index`.
    bool next_is(std::size_t index) const noexcept { return next_ < indices_.size() && indices_[next_] == index; }
    // The next record: its effects done to `reader`, and the entity when
    // accepted.
    std::optional<Entity> take(Reader& reader) {
        if (next_effects_ < effects_.size() && effects_[next_effects_].first == next_) {
            reader.take_effects(effects_[next_effects_].second);
            effects_[next_effects_++].second = {};
        }
        return accepted_[next_++] ? records_.take() : std::nullopt;
    }

private:
    std::vector<std::uint32_t> indices_;  // a kept list has fewer than 2^32 elements
    std::vector<bool> accepted_;
    std::vector<std::pair<std::size_t, Effects>> effects_;  // by position in indices_
    RecordStore records_;
    std::size_t next_ = 0;
    std::size_t next_effects_ = 0;
};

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
    std::string at;
    auto at_index = [&](std::size_t i) { return location(at, "entities", i); };

    // The first pass reads with a copy of the reader, which notes what each
    // record did to it, so that the second pass does it to this reader in
    // the list's order without reading the record again. A record that
    // fails here is left to the second pass, which fails there with the
    // same error, so the pictures gathered so far are never used.
    Pictures pictures;
    EarlyRecords early;
    {
        Reader first = *this;
        ElementCursor cursor(list);
        for (std::size_t i = 0; const auto text = cursor.next(); ++i) {
            if (may_be_dimension(*text)) {
                Effects effects;
                first.note_effects(&effects);
                auto entity = first.read_element(cursor, at_index(i));
                first.note_effects(nullptr);
                if (!entity) break;
                if (*entity) {
                    if (auto* dim = get_if<Dimension>(&(*entity)->shape)) {
                        pictures.add(dim->parts);
                        dim->parts = {};
                    }
                }
                early.add(i, *entity, std::move(effects));
            }
            behind.reached(*text);
        }
    }
    model.begin(doc, std::move(pictures));
    behind.restart();

    ElementCursor cursor(list);
    std::optional<Entity> entity;
    for (std::size_t i = 0; i < cursor.size(); ++i) {
        if (early.next_is(i)) {
            behind.reached(*cursor.next());
            if (auto kept = early.take(*this)) model.add(std::move(*kept));
            continue;
        }
        TRY(read_next(cursor, at_index(i), entity));
        behind.reached(cursor.element());
        if (entity) model.add(std::move(*entity));
    }
    return {};
}

}  // namespace skelvane_dwg::exchange
