// Model space handed to a receiver while it is read. The drawing builder
// needs the pictures of model space's dimensions before it converts any
// record (they become blocks, and blocks come first), so a first pass over
// the list's text reads only the records that may be dimensions, and keeps
// them in byte form; a second pass reads every other record and hands each
// over at once, so the records are never all held. The list's text is
// given back behind each pass. Both passes read stretches of the list on
// up to four threads, with copies of the reader, and take them in the
// list's order, as one thread would have read them.

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "plotwerk/parallel_chunks.hpp"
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
    // From `from` bytes into the list on.
    Behind(std::string_view list, const std::function<void(std::string_view)>& give_back, std::size_t from = 0)
        : list_(list), give_back_(give_back), given_(from) {}

    void reached(std::string_view element) {
        if (!give_back_) return;
        const auto end = static_cast<std::size_t>(element.data() + element.size() - list_.data());
        if (end - given_ < kGiveBackStep) return;
        give_back_(list_.substr(given_, end - given_));
        given_ = end;
    }
    // Gives back all behind `element`, however little.
    void reached_all(std::string_view element) {
        if (!give_back_) return;
        const auto end = static_cast<std::size_t>(element.data() + element.size() - list_.data());
        if (end <= given_) return;
        give_back_(list_.substr(given_, end - given_));
        given_ = end;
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
    // The records of `other`, none of which is taken yet, behind these.
    void append(EarlyRecords&& other) {
        const std::size_t base = indices_.size();
        indices_.insert(indices_.end(), other.indices_.begin(), other.indices_.end());
        accepted_.insert(accepted_.end(), other.accepted_.begin(), other.accepted_.end());
        for (auto& [at, effects] : other.effects_) effects_.emplace_back(base + at, std::move(effects));
        records_.append(std::move(other.records_));
        other = EarlyRecords();
    }
    std::size_t size() const noexcept { return indices_.size(); }
    // The elements read, ascending.
    std::span<const std::uint32_t> indices() const noexcept { return indices_; }
    // f(position, entities counted) for each record that counted some.
    template <typename F>
    void for_each_counted(F&& f) const {
        for (const auto& [at, effects] : effects_)
            if (effects.counted != 0) f(at, effects.counted);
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

// The passes read the list a stretch at a time: from an element on, those
// that start within `bytes` of it (one at least). The second pass hands
// the records of a stretch over at once, so its stretches are shorter: the
// records read ahead, a few stretches of them, stay few.
constexpr std::size_t kRestStretchBytes = std::size_t{256} << 10;

std::vector<std::size_t> stretch_starts(const KeptList& list, std::size_t bytes) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < list.starts.size(); ++i)
        if (out.empty() || list.starts[i] - list.starts[out.back()] >= bytes) out.push_back(i);
    return out;
}

// The end of stretch k of those starting at `starts`.
std::size_t stretch_end(const KeptList& list, const std::vector<std::size_t>& starts, std::size_t k) {
    return k + 1 < starts.size() ? starts[k + 1] : list.starts.size();
}

// What the first pass read of one stretch: its records that may be
// dimensions, in order, up to one that failed, and their pictures.
struct Stretch {
    EarlyRecords early;
    Pictures pictures;
    bool failed = false;
};

// Reads the elements [first, end) of the list that may be dimensions with
// `reader`, stopping at the first that fails, and gives back their text.
void read_stretch(Reader& reader, const KeptList& list, std::size_t first, std::size_t end, Stretch& out) {
    out = Stretch();
    Behind behind(list.text, reader.give_back, list.starts[first]);
    std::string at;
    ElementCursor cursor(list);
    cursor.seek(first);
    std::string_view last;
    for (std::size_t i = first; i < end; ++i) {
        const auto text = cursor.next();
        if (!text) break;
        last = *text;
        if (may_be_dimension(*text)) {
            Effects effects;
            reader.note_effects(&effects);
            auto entity = reader.read_element(cursor, location(at, "entities", i));
            reader.note_effects(nullptr);
            if (!entity) {
                out.failed = true;
                return;
            }
            if (*entity) {
                if (auto* dim = get_if<Dimension>(&(*entity)->shape)) {
                    out.pictures.add(dim->parts);
                    dim->parts = {};
                }
            }
            out.early.add(i, *entity, std::move(effects));
        }
        behind.reached(*text);
    }
    if (!last.empty()) behind.reached_all(last);
}

// What the second pass read of one stretch ahead of handing it over: the
// records the first pass did not read, in order, up to one that failed,
// each with what reading it did to the reader.
struct Rest {
    std::vector<std::uint32_t> indices;
    std::vector<std::optional<Entity>> entities;
    std::vector<Effects> effects;
};

// Reads the elements [first, end) of the list but those of `read` with
// `reader`, up to the first that fails.
void read_rest(Reader& reader, const KeptList& list, std::span<const std::uint32_t> read, std::size_t first,
               std::size_t end, Rest& out) {
    out.indices.clear();
    out.entities.clear();
    out.effects.clear();
    std::string at;
    ElementCursor cursor(list);
    cursor.seek(first);
    auto next_read = std::lower_bound(read.begin(), read.end(), first);
    for (std::size_t i = first; i < end && cursor.next(); ++i) {
        if (next_read != read.end() && *next_read == i) {
            ++next_read;
            continue;
        }
        Effects effects;
        reader.note_effects(&effects);
        auto entity = reader.read_element(cursor, location(at, "entities", i));
        reader.note_effects(nullptr);
        if (!entity) return;
        out.indices.push_back(static_cast<std::uint32_t>(i));
        out.entities.push_back(std::move(*entity));
        out.effects.push_back(std::move(effects));
    }
}

// A copy of `reader` for each of `n` threads.
std::vector<std::unique_ptr<Reader>> copies_of(const Reader& reader, unsigned n) {
    std::vector<std::unique_ptr<Reader>> out;
    for (unsigned t = 0; t < n; ++t) out.push_back(std::make_unique<Reader>(reader));
    return out;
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
    std::string at;
    auto at_index = [&](std::size_t i) { return location(at, "entities", i); };

    // The first pass reads with copies of the reader, which note what each
    // record did to them, so that the second pass does it to this reader in
    // the list's order without reading the record again. Each thread reads
    // stretches of the list with a copy of its own, and the stretches are
    // taken in order up to one holding a record that failed. A record that
    // fails here is left to the second pass, which fails there with the
    // same error, so the pictures gathered so far are never used. Only one
    // copy reading the whole list sees the entities that the records before
    // a record counted, so when they pass the limit the list is read again
    // that way, to stop where it would stop.
    Pictures pictures;
    EarlyRecords early;
    {
        const std::vector<std::size_t> starts = stretch_starts(list, kGiveBackStep);
        const auto copies = copies_of(*this, plotwerk::chunk_threads(starts.size()));
        const std::uint64_t counted_before = entity_count;
        std::uint64_t counted = counted_before;
        const auto take = [&](Stretch& stretch) {
            const bool whole = !stretch.failed;
            early.append(std::move(stretch.early));
            pictures.append(std::move(stretch.pictures));
            return whole;
        };
        plotwerk::run_chunks_in_order<Stretch>(
            starts.size(), static_cast<unsigned>(copies.size()),
            [&](std::size_t k, Stretch& stretch, unsigned t) {
                // Each stretch counts from where the pass began.
                copies[t]->entity_count = counted_before;
                read_stretch(*copies[t], list, starts[k], stretch_end(list, starts, k), stretch);
            },
            [&](std::size_t, Stretch& stretch) {
                stretch.early.for_each_counted([&](std::size_t, std::size_t c) { counted += c; });
                return counted <= kMaxEntities && take(stretch);
            });
        if (counted > kMaxEntities) {
            early = EarlyRecords();
            pictures = Pictures();
            Reader copy = *this;
            Stretch all;
            read_stretch(copy, list, 0, list.starts.size(), all);
            take(all);
        }
    }
    model.begin(doc, std::move(pictures));
    // Each stretch of the first pass gave its text back behind it; the
    // second gives back from the start again.
    Behind behind(list.text, give_back);

    // The second pass: the other records, read ahead a stretch at a time on
    // the threads by copies of the reader, each handed over in the list's
    // order with what reading it did done to this reader. A record that
    // failed ahead, or one whose entities counted may pass the limit, is
    // read here instead, as one thread reads it.
    ElementCursor cursor(list);
    std::optional<Entity> entity;
    std::optional<std::string> failure;
    const auto read_here = [&](std::size_t i) {
        cursor.seek(i);
        if (auto r = read_next(cursor, at_index(i), entity); !r) {
            failure = std::move(r.error());
            return false;
        }
        behind.reached(cursor.element());
        if (entity) model.add(std::move(*entity));
        return true;
    };
    const std::vector<std::size_t> starts = stretch_starts(list, kRestStretchBytes);
    // Made here: this reader changes while the copies read.
    const auto copies = copies_of(*this, plotwerk::chunk_threads(starts.size()));
    const std::span<const std::uint32_t> read_first = early.indices();
    plotwerk::run_chunks_in_order<Rest>(
        starts.size(), static_cast<unsigned>(copies.size()),
        [&](std::size_t k, Rest& rest, unsigned t) {
            // Counted here against the limit, not on the copy.
            copies[t]->entity_count = 0;
            read_rest(*copies[t], list, read_first, starts[k], stretch_end(list, starts, k), rest);
        },
        [&](std::size_t k, Rest& rest) {
            std::size_t j = 0;
            for (std::size_t i = starts[k]; i < stretch_end(list, starts, k); ++i) {
                if (early.next_is(i)) {
                    cursor.seek(i);
                    behind.reached(*cursor.next());
                    if (auto kept = early.take(*this)) model.add(std::move(*kept));
                    continue;
                }
                const bool ahead = j < rest.indices.size() && rest.indices[j] == i;
                if (ahead && entity_count + rest.effects[j].counted <= kMaxEntities) {
                    cursor.seek(i);
                    behind.reached(*cursor.next());
                    take_effects(rest.effects[j]);
                    if (rest.entities[j]) model.add(std::move(*rest.entities[j]));
                    ++j;
                    continue;
                }
                if (!read_here(i)) return false;
                if (ahead) ++j;
            }
            return true;
        });
    if (failure) return std::unexpected(std::move(*failure));
    return {};
}

}  // namespace skelvane_dwg::exchange
