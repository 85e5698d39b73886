// Model space handed to a receiver while it is read. The drawing builder
// needs the pictures of model space's dimensions before it converts any
// record (they become blocks, and blocks come first), so a first pass over
// the list's text reads only the records that may be dimensions; a second
// pass reads every record and hands it over at once, so the records are
// never all held. The list's text is given back behind each pass. A
// receiver may also take replays of the second and the first pass, to read
// the records again after the read (see Replay).

#include <cstring>

#include "skelvane_dwg/exchange_reader.hpp"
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

// The second pass once more, with a copy of the reader (so nothing is
// counted or skipped twice), the text given back behind it again.
// With `dimensions`, only the records that are dimensions (the first pass
// once more).
class TextReplay final : public Replay {
public:
    TextReplay(const Reader& reader, std::string_view list, bool dimensions)
        : reader_(reader), cursor_(list), behind_(list, reader_.give_back), dimensions_(dimensions) {}

    std::expected<std::optional<Entity>, std::string> next() override {
        while (const auto text = cursor_.next()) {
            at_.clear();
            fmt::format_to(std::back_inserter(at_), "entities[{}]", index_++);
            std::optional<Entity> entity;
            if (!dimensions_ || may_be_dimension(*text)) {
                json element = TRY(parse_element(*text));
                entity = TRY(reader_.read_entity(element, at_));
            }
            behind_.reached(*text);
            if (entity && (!dimensions_ || get_if<Dimension>(&entity->shape))) return entity;
        }
        return std::optional<Entity>{};
    }

private:
    Reader reader_;
    ElementCursor cursor_;
    Behind behind_;
    std::string at_;
    std::size_t index_ = 0;
    bool dimensions_;
};

}  // namespace

void hand_over(Document& doc, ModelSpace& model) {
    std::vector<std::vector<Entity>> pictures;
    for (Entity& e : doc.entities)
        if (auto* dim = get_if<Dimension>(&e.shape)) pictures.push_back(std::exchange(dim->parts, {}));
    std::deque<Entity> entities = std::move(doc.entities);
    doc.entities.clear();
    model.begin(doc, std::move(pictures));
    while (!entities.empty()) {
        Entity e = std::move(entities.front());
        entities.pop_front();
        model.add(std::move(e));
    }
}

Result<void> Reader::read_model_space(json value, Document& doc, ModelSpace& model) {
    const auto list = list_text(value, source);
    if (!list) {
        // A list held as values, or none: read whole, then handed over.
        TRY(read_entities_into(std::move(value), "entities", doc.entities));
        hand_over(doc, model);
        return {};
    }
    Behind behind(*list, give_back);

    // The first pass reads with a copy of the reader, so that nothing is
    // counted or skipped twice. A record that fails here fails the second
    // pass too, at or before it (the copy counts no more than the reader
    // does), so the read ends with that error and the pictures gathered so
    // far are never used.
    std::size_t count = 0;
    std::vector<std::vector<Entity>> pictures;
    {
        Reader first = *this;
        bool gathering = true;
        (void)for_each_element_text(*list, [&](std::string_view text) -> Result<void> {
            ++count;
            if (gathering && count <= kMaxEntities && may_be_dimension(text)) {
                auto element = parse_element(text);
                auto entity = element ? first.read_entity(*element, "entities")
                                      : Result<std::optional<Entity>>(std::unexpected(element.error()));
                if (!entity) {
                    gathering = false;
                } else if (*entity) {
                    if (auto* dim = get_if<Dimension>(&(*entity)->shape)) pictures.push_back(std::move(dim->parts));
                }
            }
            behind.reached(text);
            return {};
        });
    }
    TRY(count_entities(count));
    model.replay(std::make_unique<TextReplay>(*this, *list, false), std::make_unique<TextReplay>(*this, *list, true));
    model.begin(doc, std::move(pictures));
    behind.restart();

    std::string at;
    std::size_t i = 0;
    return for_each_element_text(*list, [&](std::string_view text) -> Result<void> {
        at.clear();
        fmt::format_to(std::back_inserter(at), "entities[{}]", i++);
        std::optional<Entity> entity;
        {
            json element = TRY(parse_element(text));
            entity = TRY(read_entity(element, at));
        }
        behind.reached(text);
        if (entity) model.add(std::move(*entity));
        return {};
    });
}

}  // namespace skelvane_dwg::exchange
