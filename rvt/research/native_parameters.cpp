/*
 * Decodes a binary element record into a graph of objects and the pointers between them, guided by
 * the class schema. decode_graph_in keeps a queue of objects, and one Cursor reads them back to
 * back, since the record gives no offsets and each object starts where the previous one ended. For
 * each object class_in goes through the inherited classes, field_as interprets a field's modifier
 * and plain its kind, calling each other for nested data. Pointers met on the way are collected as
 * targets and queued. Class layouts come from a PlanCache, and every failure ends the decoding.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/native_parameters.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <set>

#include <fmt/format.h>

#include "rvt/budget.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace rvt::research::native_parameters {

using rvt::error::Error;
using schema_registry::Class;
using schema_registry::Field;

namespace {

// Applies to each array on its own, before its items are reserved or read; the values budget
// limits the record as a whole.
constexpr std::uint64_t kContainerBudget = 100000;
constexpr std::uint32_t kStringUnitBudget = 1000000;
// A field with this flag gets no key, and class_in passes over it without consuming bytes.
constexpr std::uint16_t kHidden = 2;

Error fail(std::string message) { return Error::invalid_input(std::move(message)); }

// Reports the stop before returning the error. Both object checks in decode_graph_in end here, so
// the limit is noted under one name.
std::unexpected<Error> object_budget_stop() {
    rvt::budget::stopped("native_graph_objects");
    return std::unexpected(fail("native graph object budget exceeded"));
}

template <typename T>
using Result = std::expected<T, Error>;

// The first three groups are stored little-endian and are turned round, while the last eight bytes
// keep their order: bytes 00 to 0f become "03020100-0504-0706-0809-0a0b0c0d0e0f". The span must
// hold 16 bytes.
std::string guid_text(std::span<const std::byte> b) {
    auto h = [&](std::size_t i) { return std::to_integer<unsigned>(b[i]); };
    return fmt::format("{:02x}{:02x}{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}", h(3),
                       h(2), h(1), h(0), h(5), h(4), h(7), h(6), h(8), h(9), h(10), h(11), h(12), h(13), h(14), h(15));
}

// Whether any unit of a little-endian UTF-16 text is a surrogate (its high
// byte D8 to DF).
bool holds_surrogate(std::span<const std::byte> units) noexcept {
    for (std::size_t i = 1; i < units.size(); i += 2)
        if ((std::to_integer<unsigned>(units[i]) & 0xF8u) == 0xD8u) return true;
    return false;
}

// Stores a non-negative number as unsigned, so a 5 from a signed field and a 5 from an unsigned
// one have the same form. Readers of signed fields must therefore be ready for both forms.
Fv signed_value(std::int64_t v) { return v >= 0 ? Fv::u64(static_cast<std::uint64_t>(v)) : Fv::i64(v); }

}  // namespace

// One reading position over one record, together with the limits and class plans used on the way.
// The bytes, registry, cache, selection and catalog are only referred to and must outlive it. It
// cannot be copied, because its destructor hands its plans back to the cache. After a failed read
// the position may lie in the middle of a value, so the cursor is not to be read from further.
class Cursor {
public:
    Cursor(std::span<const std::byte> bytes, std::uint64_t pos, const schema_registry::Registry& registry, PlanCache& cache,
           GraphBudgets budgets, const std::vector<std::string>* selection,
           const native_extensible_storage::Catalog* catalog = nullptr)
        : bytes_(bytes), pos_(pos), registry_(registry), cache_(cache), budgets_(budgets), selection_(selection),
          catalog_(catalog) {
        auto& front = cache_.front_;
        // Plans carry marks for the selected fields, so they are taken over only when both
        // selections are absent or both are equal. They are moved out, and the front gets plans
        // back when this cursor is destroyed.
        same_front_ = front.selection.has_value() == (selection_ != nullptr) && (!selection_ || *front.selection == *selection_);
        if (same_front_) {
            known_ = std::move(front.plans);
            known_by_tag_ = std::move(front.by_tag);
            known_while_emptied_ = front.emptied;
        }
    }
    // The plans known go to the cache's front for the next cursor.
    ~Cursor() {
        auto& front = cache_.front_;
        if (!same_front_) front.selection = selection_ ? std::optional(*selection_) : std::nullopt;
        front.plans = std::move(known_);
        front.by_tag = std::move(known_by_tag_);
        // The count travels with the plans, so the next cursor can tell whether the shared cache
        // was emptied since they were gathered.
        front.emptied = known_while_emptied_;
    }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Grows with each pointer read, in reading order; decode_graph_in clears it before each object
    // so that the targets belong to that object alone.
    std::vector<Target> targets;
    std::vector<FieldSpan> spans;
    // 0 records no spans, 1 records those of every class read, and any other value only those of
    // the class span_class.
    std::uint16_t span_mode = 0;
    std::uint16_t span_class = 0;

    std::uint64_t position() const noexcept { return pos_; }
    std::uint64_t values_used() const noexcept { return used_; }

    // Every value read passes here, so the failures are kept out of line.
    Result<std::span<const std::byte>> take(std::uint64_t n) {
        // The first test catches a sum that wraps round, the second compares with what is left. In
        // 10 bytes at position 8, asking for 4 fails because 4 exceeds 2, and the position does
        // not move. The subtraction needs pos_ to be no larger than the data, which every advance
        // keeps true.
        if (pos_ + n < pos_ || n > bytes_.size() - pos_) [[unlikely]]
            return take_failure(n);
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    // Reads 1, 2, 4 or, for any other width, 8 bytes, so callers must pass one of these four. The
    // result is zero-extended, and signed kinds are narrowed again in plain.
    Result<std::uint64_t> uint(int width) {
        const auto n = static_cast<std::uint64_t>(width);
        if (pos_ + n < pos_ || n > bytes_.size() - pos_) [[unlikely]]
            return take_failure(n);
        const std::uint64_t at = pos_;
        pos_ += n;
        switch (width) {
        case 1: return *support::read_le_at<std::uint8_t>(bytes_, at);
        case 2: return *support::read_le_at<std::uint16_t>(bytes_, at);
        case 4: return *support::read_le_at<std::uint32_t>(bytes_, at);
        default: return *support::read_le_at<std::uint64_t>(bytes_, at);
        }
    }
    Result<std::uint32_t> u32() {
        auto v = uint(4);
        if (!v) return std::unexpected(v.error());
        return static_cast<std::uint32_t>(*v);
    }

    // The plan stays alive as long as the cursor (see held_). A plan this
    // cursor knows already is answered here; plan_of looks up the rest and
    // refuses what the recursion budget does not allow.
    Result<const ClassPlan*> plan(std::uint16_t tag, std::uint64_t depth) {
        if (known_while_emptied_ == cache_.emptied_ && tag < known_by_tag_.size()) {
            const ClassPlan* p = known_by_tag_[tag];
            // A class with bases uses one level per class of its chain. With a recursion budget of
            // 64, a chain of 5 at depth 60 reaches 64 and is left to plan_of, which returns the
            // error.
            if (p && depth < budgets_.recursion && depth + p->chain.size() - 1 < budgets_.recursion) return p;
        }
        return plan_of(tag, depth);
    }
    Result<const ClassPlan*> plan_of(std::uint16_t tag, std::uint64_t depth);
    // Reads one object; in skipping mode (build false) the result is Null.
    Result<Fv> class_in(std::uint16_t tag, std::uint64_t depth, bool top, bool build);
    Result<Fv> field_as(const Field& f, std::uint8_t modifier, bool counted, std::uint32_t count, std::uint64_t depth,
                        bool build);

private:
    [[gnu::cold, gnu::noinline]] std::unexpected<Error> take_failure(std::uint64_t n) const {
        if (pos_ + n < pos_) return std::unexpected(fail("native value size overflow"));
        return std::unexpected(fail(fmt::format("truncated native field at {}", pos_)));
    }
    bool skip_scalars(const Field& f, std::uint64_t n, std::uint64_t depth) noexcept;
    Result<Fv> special(const Class& cls, const Field& f, std::uint64_t depth, bool build, bool& handled);
    Result<Fv> plain(const Field& f, std::uint64_t depth, bool build);

    std::span<const std::byte> bytes_;
    std::uint64_t pos_ = 0;
    const schema_registry::Registry& registry_;
    PlanCache& cache_;
    GraphBudgets budgets_;
    const std::vector<std::string>* selection_ = nullptr;
    const native_extensible_storage::Catalog* catalog_ = nullptr;
    std::uint64_t used_ = 0;
    // The plans this cursor has already been given, sorted by tag. A record
    // asks for the same few classes over and over, and finding a plan in the
    // shared cache compares whole selections. They are forgotten whenever
    // the shared cache is emptied, so the cache sees the same requests.
    std::vector<std::pair<std::uint16_t, std::shared_ptr<const ClassPlan>>> known_;
    // The plans of known_ by tag (null where none is known yet): every
    // object read asks for its plan, and a sorted search for each was a
    // tenth of a record's decoding.
    std::vector<const ClassPlan*> known_by_tag_;
    std::uint64_t known_while_emptied_ = 0;
    // The plans given out that neither known_ nor the shared cache may hold
    // any more (forgotten on an emptying, or never cached): a reader up the
    // stack may still be reading by one. Plans are handed out as plain
    // pointers, as a record reads hundreds of objects and counting
    // references to a shared plan for each was a tenth of its decoding.
    std::vector<std::shared_ptr<const ClassPlan>> held_;
    bool same_front_ = false;  // the cache's front held this selection's plans
};

namespace {

// The unit of the cache budget: all fields of the chain, 8 for the plan itself and one for each
// selected name. Each tag of the chain must be in the registry, which plan_of has checked by then.
std::uint64_t plan_cost(const ClassPlan& p, const schema_registry::Registry& reg) {
    std::uint64_t fields = 0;
    for (auto tag : p.chain) fields += reg.by_tag(tag)->fields.size();
    return fields + 8 + (p.selection ? p.selection->size() : 0);
}

// Gives every keyed field the position of its key among the sorted names. Keys {b, a} and {c} give
// the names a, b, c and the slots {1, 0} and {2}. Fields without a key, or not chosen by only, get
// no slot but keep their place, so slots can be indexed like the class's fields. only must have
// the shape of keys.
KeySet key_set(const std::vector<std::vector<std::string>>& keys, const std::vector<std::vector<bool>>* only) {
    std::vector<std::string> names;
    std::size_t fields = 0;
    for (std::size_t c = 0; c < keys.size(); ++c)
        for (std::size_t i = 0; i < keys[c].size(); ++i)
            if (!keys[c][i].empty() && (!only || (*only)[c][i])) {
                names.push_back(keys[c][i]);
                ++fields;
            }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    KeySet set;
    // More fields than distinct names means that two fields share a slot; class_in then has to
    // watch for the second write.
    set.shared_slots = fields > names.size();
    std::vector<std::string_view> views(names.begin(), names.end());
    set.names = graph_value::intern_names(std::span<const std::string_view>(views));
    set.slots.resize(keys.size());
    for (std::size_t c = 0; c < keys.size(); ++c)
        for (std::size_t i = 0; i < keys[c].size(); ++i) {
            std::optional<std::size_t> slot;
            if (!keys[c][i].empty() && (!only || (*only)[c][i]))
                slot = static_cast<std::size_t>(std::lower_bound(names.begin(), names.end(), keys[c][i]) - names.begin());
            set.slots[c].push_back(slot);
        }
    return set;
}

}  // namespace

// Looks in four places, cheapest first: the table by tag, this cursor's sorted list, the shared
// cache, and last it builds the plan from the registry. Each hit checks the recursion budget
// again, because the same plan may be asked for at a greater depth than before.
Result<const ClassPlan*> Cursor::plan_of(std::uint16_t tag, std::uint64_t depth) {
    const std::uint64_t rec = budgets_.recursion;
    if (depth >= rec) return std::unexpected(fail("native class recursion budget exceeded"));
    // Comes before every lookup below, so that after an emptying the shared cache is asked again
    // instead of an old entry being used.
    if (known_while_emptied_ != cache_.emptied_) {
        for (auto& k : known_) held_.push_back(std::move(k.second));
        known_.clear();
        known_by_tag_.clear();
        known_while_emptied_ = cache_.emptied_;
    }
    if (tag < known_by_tag_.size() && known_by_tag_[tag]) {
        const ClassPlan* p = known_by_tag_[tag];
        if (depth + p->chain.size() - 1 >= rec) return std::unexpected(fail("native class recursion budget exceeded"));
        return p;
    }
    const auto remember = [&](const ClassPlan* p) {
        if (tag >= known_by_tag_.size()) known_by_tag_.resize(std::size_t{tag} + 1, nullptr);
        known_by_tag_[tag] = p;
    };
    // This iterator doubles as the insertion point further down, so known_ must not change between
    // here and the emplace.
    const auto known = std::lower_bound(known_.begin(), known_.end(), tag, [](const auto& k, std::uint16_t t) { return k.first < t; });
    if (known != known_.end() && known->first == tag) {
        remember(known->second.get());
        if (depth + known->second->chain.size() - 1 >= rec) return std::unexpected(fail("native class recursion budget exceeded"));
        return known->second.get();
    }
    if (auto it = cache_.plans_.find(PlanCache::KeyView{selection_, tag}); it != cache_.plans_.end()) {
        const ClassPlan* p = it->second.first.get();
        known_.emplace(known, tag, it->second.first);
        remember(p);
        if (depth + p->chain.size() - 1 >= rec) return std::unexpected(fail("native class recursion budget exceeded"));
        return p;
    }
    std::optional<std::vector<std::string>> sel;
    if (selection_) sel = *selection_;
    auto p = std::make_shared<ClassPlan>();
    const Class* c = registry_.by_tag(tag);
    if (!c) return std::unexpected(fail(fmt::format("unknown inline native class {}", tag)));
    p->chain.push_back(tag);
    // Tags below 12 are not treated as classes, so such a parent ends the chain. The chain runs
    // from the class itself to its outermost base.
    while (c->parent.tag >= 12) {
        const Class* parent = registry_.by_tag(c->parent.tag);
        if (!parent) return std::unexpected(fail(fmt::format("unknown inline native class {}", c->parent.tag)));
        // Also ends a chain of parents that leads back to itself. rec - depth cannot wrap, as
        // depth was tested at the top.
        if (p->chain.size() >= rec - depth) return std::unexpected(fail("native class recursion budget exceeded"));
        p->chain.push_back(c->parent.tag);
        c = parent;
    }
    // Counts each visible name over the whole chain. A name found once stays plain, while an "x"
    // declared in both A and B becomes "A::x" and "B::x", so neither value hides the other.
    std::map<std::string_view, std::size_t> occurs;
    for (auto t : p->chain)
        for (const auto& f : registry_.by_tag(t)->fields)
            if (!(f.flags & kHidden)) ++occurs[f.name];
    p->keys.resize(p->chain.size());
    p->selected.resize(p->chain.size());
    for (std::size_t ci = 0; ci < p->chain.size(); ++ci) {
        const Class& cls = *registry_.by_tag(p->chain[ci]);
        for (const auto& f : cls.fields) {
            std::string k;
            // A hidden field keeps an empty key, so that positions in keys still match those in
            // the class's fields.
            if (!(f.flags & kHidden)) k = occurs[f.name] == 1 ? f.name : fmt::format("{}::{}", cls.name, f.name);
            bool chosen = sel && !k.empty() && std::find(sel->begin(), sel->end(), k) != sel->end();
            p->keys[ci].push_back(std::move(k));
            p->selected[ci].push_back(chosen);
        }
    }
    p->full = key_set(p->keys, nullptr);
    if (sel) {
        p->selection = sel;
        p->selected_set = key_set(p->keys, &p->selected);
    }
    std::set<std::string_view> seen;
    // Goes from the outermost base to the class itself, the order in which class_in reads, so the
    // collision noted is the first one a read meets.
    for (std::size_t ci = p->chain.size(); ci-- > 0 && !p->first_colliding;)
        for (std::size_t i = 0; i < p->keys[ci].size(); ++i) {
            const auto& k = p->keys[ci][i];
            if (k.empty()) continue;
            if (!seen.insert(k).second) {
                p->first_colliding = std::make_pair(ci, i);
                break;
            }
        }
    const std::uint64_t cost = plan_cost(*p, registry_);
    if (cost <= cache_.budget_) {
        // Clears the whole cache when the new plan does not fit beside the others. Raising the
        // count tells cursors that the plans they remember are out of date; a plan larger than the
        // whole budget is never stored and causes no emptying.
        if (cache_.cost_ + cost > cache_.budget_) {
            cache_.plans_.clear();
            cache_.cost_ = 0;
            ++cache_.emptied_;
        }
        auto& slot = cache_.plans_[PlanCache::Key{std::move(sel), tag}];
        // If the entry was already filled, its cost is taken back before the new one is added,
        // which keeps the total in step with the plans held.
        if (slot.first) cache_.cost_ -= std::min(cache_.cost_, slot.second);
        slot = {p, cost};
        cache_.cost_ += cost;
    }
    // Kept for this cursor whether or not the shared cache took it, so a
    // class whose plan the cache cannot hold is not built again (and held
    // again) for each of its objects.
    known_.emplace(known, tag, p);
    remember(p.get());
    return p.get();
}

namespace {

// Whether a field has the kind and modifier of one that special() reads;
// only those are worth comparing names for.
bool special_shaped(const Field& f) noexcept {
    return (f.kind == 14 && (f.modifier == 1 || f.modifier == 84)) || (f.kind == 10 && f.modifier == 0);
}

}  // namespace

// Reads the few fields whose layout depends on their class and name. handled stays true when such
// a field fails, so that class_in passes the error on unchanged; when it is false no byte has been
// consumed and the ordinary read can start at the same position.
Result<Fv> Cursor::special(const Class& cls, const Field& f, std::uint64_t depth, bool build, bool& handled) {
    handled = true;
    // The kinds are compared first: they rule out almost every field
    // without comparing names.
    if (f.kind == 14 && f.modifier == 1 && cls.name == "ESEntity" && f.name == field_names::blob) {
        const std::uint64_t at = pos_;
        auto d = uint(4);
        if (!d) return std::unexpected(d.error());
        const auto disc = static_cast<std::int32_t>(static_cast<std::uint32_t>(*d));
        // An absent entity consists of the four discriminator bytes alone.
        if (disc == 0) {
            if (!build) return Fv{};
            return Fv::object({{"discriminator", Fv::u64(0)}, {"offset", Fv::u64(at)}, {"state", Fv::str("serialized_absent")}});
        }
        if (disc == -1) {
            auto g = take(16);
            if (!g) return std::unexpected(g.error());
            auto guid = guid_text(*g);
            // The schema is demanded here, at the reference, because without it the entity's
            // values could not be read and nothing after them could be located.
            if (!catalog_ || !catalog_->contains(guid))
                return std::unexpected(fail(fmt::format("ES entity schema catalog absent for {}", guid)));
            // The entity's values follow the record's objects; the graph
            // decoder reads them with the schema.
            targets.push_back({guid, at, 0xFFFFFFFFu, 0});
            if (!build) return Fv{};
            return Fv::object({{"discriminator", Fv::i64(-1)},
                               {"offset", Fv::u64(at)},
                               {"schema_guid", Fv::str(std::move(guid))},
                               {"state", Fv::str("serialized_present")}});
        }
        return std::unexpected(fail(fmt::format("unqualified ES entity discriminator {}", disc)));
    }
    if (f.kind == 10 && f.modifier == 0 && cls.name == "ClassDefinitionRef" && f.name == field_names::ref) {
        auto t = uint(2);
        if (!t) return std::unexpected(t.error());
        if (!build) return Fv{};
        // A tag missing from the registry is no failure here: class_name is left null and the tag
        // is kept.
        const Class* c = registry_.by_tag(static_cast<std::uint32_t>(*t));
        return Fv::object({{"class_name", c ? Fv::str(c->name) : Fv{}}, {"class_tag", Fv::u64(*t)}});
    }
    // Modifier 84 is read here as 81, a counted list whose items have modifier 81 - 80 = 1, that
    // is, pointers. Each of them adds a target like any other pointer.
    if (f.kind == 14 && f.modifier == 84 && cls.name == "VarSketchObj" && f.name == field_names::params)
        return field_as(f, 81, f.counted(), f.element_count.value_or(0), depth, build);
    handled = false;
    return Fv{};
}

// Steps over n plain scalars of a field that are not built when the full
// read would accept them all (depth and value budgets left, the bytes
// there, valid bools, finite floats), counting them as the full read does;
// false, with nothing read, leaves them to the full read and its refusals.
// Most fields of a record, and most array elements, are skipped scalars.
inline bool Cursor::skip_scalars(const Field& f, std::uint64_t n, std::uint64_t depth) noexcept {
    if (n == 0) return true;
    // With a budget of 100 values and 98 used, three more do not fit, so the full read runs and
    // stops at the exact value that exceeds the budget.
    if (depth >= budgets_.recursion || used_ >= budgets_.values || n > budgets_.values - used_) return false;
    std::size_t width = 0;
    // These widths must equal the ones plain reads for the same kinds, or a skipped field would
    // shift everything after it.
    switch (f.kind) {
        case 1: case 2: width = 1; break;
        case 3: width = 2; break;
        case 4: case 5: case 6: width = 4; break;
        case 7: case 11: width = 8; break;
        default: return false;
    }
    // Dividing the remaining bytes avoids the overflow that n * width could have.
    if (n > (bytes_.size() - pos_) / width) return false;
    // Only bools and floating-point numbers can hold refused bytes; for the other kinds the
    // condition fails at once and nothing is looked at.
    for (std::uint64_t k = 0; k < n && (f.kind == 1 || f.kind == 6 || f.kind == 7); ++k) {
        const std::size_t at = pos_ + static_cast<std::size_t>(k) * width;
        if (f.kind == 1 && std::to_integer<unsigned>(bytes_[at]) > 1) return false;
        if (f.kind == 6 && !std::isfinite(std::bit_cast<float>(*support::read_le_at<std::uint32_t>(bytes_, at)))) return false;
        if (f.kind == 7 && !std::isfinite(std::bit_cast<double>(*support::read_le_at<std::uint64_t>(bytes_, at)))) return false;
    }
    used_ += n;
    pos_ += static_cast<std::size_t>(n) * width;
    return true;
}

// Reads the fields of a class and of its bases into one object. The selection applies to a top
// object only, and objects nested inside it use the full set of keys. Fields that are not wanted
// are still read, because their length is known only by going through them.
Result<Fv> Cursor::class_in(std::uint16_t tag, std::uint64_t depth, bool top, bool build) {
    if (depth >= budgets_.recursion) return std::unexpected(fail("native class recursion budget exceeded"));
    auto planned = plan(tag, depth);
    if (!planned) return std::unexpected(planned.error());
    const ClassPlan& p = **planned;
    const bool use_selected = top && selection_ && p.selected_set;
    const KeySet& set = use_selected ? *p.selected_set : p.full;
    std::vector<Fv> values;
    std::vector<bool> set_marks;
    if (build) {
        // Every slot starts out null.
        values.resize(set.names->size());
        if (set.shared_slots) set_marks.assign(set.names->size(), false);
    }
    // The bases come first in the bytes: for the chain {C, B, A} the fields of A are read, then
    // those of B, then those of C.
    for (std::size_t ci = p.chain.size(); ci-- > 0;) {
        const Class& cls = *registry_.by_tag(p.chain[ci]);
        for (std::size_t i = 0; i < cls.fields.size(); ++i) {
            const Field& f = cls.fields[i];
            if (f.flags & kHidden) continue;
            // The one non-zero flag accepted on a visible field; any other flag refuses the
            // object, as its layout is not known here.
            const bool refct = f.flags == 4 && f.kind == 4 && f.modifier == 0 && cls.name == "VarExpr" &&
                               f.name == field_names::refCt;
            if (f.flags != 0 && !refct)
                return std::unexpected(fail(fmt::format("unsupported native field flags {}.{}: {}", cls.name, f.name, f.flags)));
            // Fields of a base count as deeper than those of the class itself. In a chain of three
            // at depth 0 the outermost base's fields are at depth 3 and the class's own at depth
            // 1.
            const std::uint64_t fdepth = depth + ci + 1;
            const std::uint64_t start = pos_;
            const bool building = build && (!use_selected || p.selected[ci][i]);
            // A field that is not built never reaches the duplicate test on its slot, so the
            // collision noted in the plan is reported here. Skipping an object thus refuses it as
            // building it would.
            if (!building && p.first_colliding == std::make_pair(ci, i))
                return std::unexpected(fail(fmt::format("ambiguous native field key {} in declaring class {} (tag {})",
                                                        p.keys[ci][i], cls.name, cls.tag)));
            if (!building && f.modifier == 0 && skip_scalars(f, 1, fdepth)) {
                if (span_mode == 1 || (span_mode != 0 && cls.tag == span_class)) spans.push_back({f.name, start, pos_, cls.tag});
                continue;
            }
            // The value is made in place: a record reads hundreds of fields,
            // and passing each value on through a helper was a move apiece.
            const bool special_field = special_shaped(f);
            bool handled = false;
            Result<Fv> value = special_field ? special(cls, f, fdepth, building, handled)
                                             : field_as(f, f.modifier, f.counted(), f.element_count.value_or(0), fdepth, building);
            // special declined and read nothing, so the field takes the ordinary path from the
            // same position.
            if (special_field && !handled)
                value = field_as(f, f.modifier, f.counted(), f.element_count.value_or(0), fdepth, building);
            if (!value) {
                if (handled) return std::unexpected(value.error());
                // Each enclosing object adds its own class, field and position in front, so the
                // text of a nested failure reads from the outside in.
                return std::unexpected(fail(fmt::format("{}.{} at {}: {}", cls.name, f.name, pos_, value.error().text())));
            }
            // Noted only after the field was read in full. Spans of a nested object come before
            // the span of the field that contains it.
            if (span_mode == 1 || (span_mode != 0 && cls.tag == span_class)) spans.push_back({f.name, start, pos_, cls.tag});
            if (building) {
                auto slot = set.slots[ci][i];
                if (!slot) continue;
                if (set.shared_slots) {
                    // Two fields with one key would overwrite each other's value, so the second
                    // one is an error.
                    if (set_marks[*slot])
                        return std::unexpected(fail(fmt::format("ambiguous native field key {} in declaring class {} (tag {})",
                                                                p.keys[ci][i], cls.name, cls.tag)));
                    set_marks[*slot] = true;
                }
                values[*slot] = std::move(*value);
            }
        }
    }
    if (!build) return Fv{};
    graph_value::Obj o;
    o.names = set.names;
    o.values = std::move(values);
    return Fv::obj(std::move(o));
}

// Reads one value by kind alone, the modifier having been dealt with in field_as. Scalars are made
// even when build is false; class_in and the array reader drop them.
Result<Fv> Cursor::plain(const Field& f, std::uint64_t depth, bool build) {
    auto num = [&](int width) { return uint(width); };
    switch (f.kind) {
        case 1: {
            auto v = num(1);
            if (!v) return std::unexpected(v.error());
            if (*v > 1) return std::unexpected(fail("invalid native bool"));
            return Fv::boolean(*v == 1);
        }
        case 2: case 5: {
            auto v = num(f.kind == 2 ? 1 : 4);
            if (!v) return std::unexpected(v.error());
            return Fv::u64(*v);
        }
        case 3: case 4: case 11: {
            const int width = f.kind == 3 ? 2 : f.kind == 4 ? 4 : 8;
            auto v = num(width);
            if (!v) return std::unexpected(v.error());
            // Restores the sign lost in the zero-extended read: the two bytes of 0xFFFE arrive as
            // 65534 and become -2.
            std::int64_t s = width == 2 ? static_cast<std::int16_t>(*v)
                             : width == 4 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*v))
                                          : static_cast<std::int64_t>(*v);
            return signed_value(s);
        }
        case 6: case 7: {
            auto v = num(f.kind == 6 ? 4 : 8);
            if (!v) return std::unexpected(v.error());
            double d = f.kind == 6 ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(*v)))
                                   : std::bit_cast<double>(*v);
            if (!std::isfinite(d)) return std::unexpected(fail(f.kind == 6 ? "nonfinite native float" : "nonfinite native double"));
            // Infinity and NaN fail the read, but a finite number beyond 1e30 in magnitude, such
            // as 1e31, is accepted as null.
            return std::fabs(d) <= 1e30 ? Fv::f64(d) : Fv{};
        }
        case 9: {
            auto g = take(16);
            if (!g) return std::unexpected(g.error());
            if (!build) return Fv{};
            Fv::List bytes;
            // The bytes stay in stored order; only guid_text turns the first groups round.
            for (auto b : *g) bytes.push_back(Fv::u64(std::to_integer<std::uint8_t>(b)));
            return Fv::object({{"guid_bytes", Fv::list(std::move(bytes))}});
        }
        case 13: {
            if (!f.element) return std::unexpected(fail("nested schema absent"));
            if (depth + 1 >= budgets_.recursion)
                return std::unexpected(fail(fmt::format("native field recursion budget exceeded ({})", budgets_.recursion)));
            const Field& e = *f.element;
            // The nested schema brings its own modifier and count, so an element can itself be an
            // array, a pointer or a text.
            return field_as(e, e.modifier, e.counted(), e.element_count.value_or(0), depth + 1, build);
        }
        case 14: {
            if (f.references.size() != 1) return std::unexpected(fail("inline native reference schema count"));
            // The object lies in place, with no token or tag before it, so its class has to come
            // from the schema's single reference. It adds no entry to the queue.
            return class_in(f.references[0].tag, depth + 1, false, build);
        }
        default: return std::unexpected(fail(fmt::format("unsupported native scalar {}", f.kind)));
    }
}

// The modifier is a parameter of its own, and not taken from f, because an array reads its items
// through the same field with another modifier.
Result<Fv> Cursor::field_as(const Field& f, std::uint8_t modifier, bool counted, std::uint32_t count, std::uint64_t depth,
                            bool build) {
    if (depth >= budgets_.recursion)
        return std::unexpected(fail(fmt::format("native field recursion budget exceeded ({})", budgets_.recursion)));
    if (used_ >= budgets_.values) {
        // A budget stop marks the run partial, so it can be repeated with raised limits.
        rvt::budget::stopped("native_graph_values");
        return std::unexpected(fail(fmt::format("native field value budget exceeded ({})", budgets_.values)));
    }
    // Arrays count as well as their items: a list of three integers uses four values, whether it
    // is built or skipped.
    ++used_;
    auto array = [&](std::uint64_t n, std::uint8_t element_modifier) -> Result<Fv> {
        if (n > kContainerBudget) return std::unexpected(fail("native container count budget exceeded"));
        if (!build && element_modifier == 0 && skip_scalars(f, n, depth + 1)) return Fv{};
        Fv::List items;
        // Reserves at most 1024 items in advance, so a large count in a short record does not
        // claim memory before the items turn out to be missing.
        if (build) items.reserve(std::min<std::uint64_t>(n, 1024));
        for (std::uint64_t k = 0; k < n; ++k) {
            auto v = field_as(f, element_modifier, false, 0, depth + 1, build);
            if (!v) return std::unexpected(v.error());
            if (build) items.push_back(std::move(*v));
        }
        return build ? Fv::list(std::move(items)) : Fv{};
    };
    if (modifier == 0) return plain(f, depth, build);
    // Four bytes of token, followed by a two-byte class tag only for modifiers 1 and 2 with a
    // non-zero token. A null pointer and every modifier 3 reference therefore take 4 bytes and the
    // others 6. Modifier 3 names a token but adds no target, hence no edge.
    if ((modifier == 1 || modifier == 2 || modifier == 3) && f.kind == 14) {
        const std::uint64_t at = pos_;
        auto token = u32();
        if (!token) return std::unexpected(token.error());
        std::optional<std::uint16_t> cls;
        if (modifier != 3 && *token != 0) {
            auto t = uint(2);
            if (!t) return std::unexpected(t.error());
            if (*t < 12 || !registry_.by_tag(static_cast<std::uint32_t>(*t)))
                return std::unexpected(fail(fmt::format("unknown native pointer class {}", *t)));
            cls = static_cast<std::uint16_t>(*t);
            // Added even when the value is not built: the object pointed to lies in the record all
            // the same and must be read to reach what follows it.
            targets.push_back({std::nullopt, at, *token, *cls});
        }
        // The offset kept in the value is that of the token, the same one its edge carries, so a
        // pointer value can be matched with its edge.
        return build ? Fv::pointer_value(*token, cls, at) : Fv{};
    }
    // The count comes from the schema and takes no bytes in the record. What remains after
    // subtracting 16 is the items' modifier: 16 gives plain values, 17 pointers.
    if (modifier >= 16 && modifier <= 19) {
        if (!counted) return std::unexpected(fail("fixed array schema count absent"));
        return array(count, static_cast<std::uint8_t>(modifier - 16));
    }
    // The count precedes the items in the record. The items' modifier is the rest above 80, so 80
    // holds plain values and 83 bare tokens.
    if (modifier >= 80 && modifier <= 83) {
        auto n = u32();
        if (!n) return std::unexpected(n.error());
        return array(*n, static_cast<std::uint8_t>(modifier - 80));
    }
    if (modifier == 96 && f.kind == 8) {
        auto n = u32();
        if (!n) return std::unexpected(n.error());
        if (*n > kStringUnitBudget) return std::unexpected(fail("native string unit budget exceeded"));
        // The count is in UTF-16 units of two bytes each, and is widened first so that doubling it
        // cannot overflow 32 bits.
        auto units = take(std::uint64_t{*n} * 2);
        if (!units) return std::unexpected(units.error());
        // A skipped text without surrogates is valid as it is; any other
        // text is decoded, which judges it.
        if (!build && !holds_surrogate(*units)) return Fv{};
        auto text = support::text::utf16le_strict(*units);
        if (!text) return std::unexpected(fail(text.error().message));
        return build ? Fv::str(std::move(*text)) : Fv{};
    }
    return std::unexpected(fail(fmt::format("unsupported native modifier {}", modifier)));
}

// Builds both indexes on the first call and keeps them, so the graph must be complete by then:
// edges or objects added later are not found. call_once lets several threads ask at the same time.
// Each key lists its positions in ascending order.
const PointerLookup& ObjectGraph::lookup() const {
    std::call_once(*once_, [this] {
        for (std::size_t i = 0; i < edges.size(); ++i) lookup_->by_edge[{edges[i].source, edges[i].offset}].push_back(i);
        for (std::size_t i = 0; i < objects.size(); ++i) lookup_->by_token[objects[i].token].push_back(i);
    });
    return *lookup_;
}

// Returns the first match, or null. The pointer leads into spans and ends with it.
const FieldSpan* ObjectFields::span(std::uint16_t tag, std::string_view name) const noexcept {
    for (const auto& s : spans)
        if (s.class_tag == tag && s.name == name) return &s;
    return nullptr;
}

namespace {

constexpr std::string_view kLengthSpec = "autodesk.spec.aec:length-2.0.1";

// The field form in which an entity value of the schema field's type and
// container is stored.
Result<Field> entity_field_form(const native_extensible_storage::Field& f, const schema_registry::Registry& registry) {
    // The numbers are the field kinds that plain and field_as read. A "double" in container 0
    // becomes kind 7 with modifier 0, which is eight bytes; an "int" in container 1 becomes kind 4
    // with modifier 80, a count followed by four-byte values.
    static const std::map<std::string_view, std::uint8_t> kKinds{{"int", 4},    {"bool", 1},  {"char", 2},    {"short", 3},
                                                                 {"float", 6},  {"double", 7}, {"int64_t", 11}, {"TCHAR", 8}};
    Field form;
    form.name = f.name;
    const bool text = f.type_name == "TCHAR";
    if (const auto it = kKinds.find(f.type_name); it != kKinds.end()) {
        form.kind = it->second;
    } else if (const Class* c = registry.named(f.type_name)) {
        form.kind = 14;
        // A type that is no scalar must be a registered class, and is read as an object lying in
        // place.
        form.references.push_back({0, c->tag, false});
    } else {
        return std::unexpected(fail(fmt::format("ES type absent from saved Formats registry: {}", f.type_name)));
    }
    switch (f.container_type) {
        case 0: form.modifier = text ? 96 : 0; break;
        case 1:
            if (text) return std::unexpected(fail("ES character-string array needs explicit element wrapper"));
            form.modifier = 80;
            break;
        case 2:
            // A map is read as a counted list of pair objects, so its type must be a registered
            // class with a pair's name.
            if (!f.type_name.starts_with("std::pair<")) return std::unexpected(fail("ES map element lacks pair declaration"));
            form.modifier = 80;
            break;
        default: return std::unexpected(fail(fmt::format("unqualified ES container {}", f.container_type)));
    }
    return form;
}

// Reads the values of one entity, field by field in index order; the
// cursor's failures pass through as they are.
Result<Fv> read_entity(Cursor& cursor, const native_extensible_storage::Schema& schema,
                       const schema_registry::Registry& registry) {
    // Sorts pointers, which leaves the catalog's schema in its own order.
    std::vector<const native_extensible_storage::Field*> fields;
    for (const auto& f : schema.fields) fields.push_back(&f);
    std::sort(fields.begin(), fields.end(), [](const auto* a, const auto* b) { return a->index < b->index; });
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->index != i) return std::unexpected(fail("ES field indices are not unique and contiguous"));
    auto read = nlohmann::json::array();
    for (const auto* f : fields) {
        auto form = entity_field_form(*f, registry);
        if (!form) return std::unexpected(form.error());
        const std::uint64_t start = cursor.position();
        // The forms made above never have a fixed count, so none is passed on.
        auto value = cursor.field_as(*form, form->modifier, false, 0, 1, true);
        if (!value) return std::unexpected(value.error());
        const std::string spec = f->spec_type_id.value_or("");
        // start and end are byte offsets in the record. A unit is stated only for the length data
        // type, compared in full with its version; for others it is null and the status tells
        // whether a type was saved at all.
        read.push_back({
            {"index", f->index},
            {"name", f->name},
            {"type_name", f->type_name},
            {"container_type", f->container_type},
            {"spec_type_id", f->spec_type_id ? nlohmann::json(*f->spec_type_id) : nlohmann::json()},
            {"subschema_guid", f->subschema_guid ? nlohmann::json(*f->subschema_guid) : nlohmann::json()},
            {"start", start},
            {"end", cursor.position()},
            {"raw_value", value->to_json()},
            {"value_semantics", "serialized_value"},
            {"serialized_unit_type_id",
             spec == kLengthSpec ? nlohmann::json("autodesk.unit.unit:millimeters-1.0.1") : nlohmann::json()},
            {"unit_status", spec == kLengthSpec ? "qualified_es_default_metric_length"
                            : spec.empty()      ? "no_saved_spec"
                                                : "unqualified_spec_storage_units"},
        });
    }
    return Fv::from_value({{"fields", std::move(read)}, {"schema_guid", schema.guid}, {"schema_name", schema.name}});
}

// An object still to be read. A schema GUID marks a storage entity, which has no class tag of its
// own; the root waits under token 0.
struct Queued {
    std::uint32_t token = 0;
    std::uint16_t tag = 0;
    std::optional<std::string> es_schema_guid;
};

}  // namespace

// Reads the root and then everything it leads to, first in, first out. This order is part of the
// format as read here: the objects must be taken exactly as they were queued, or each would be
// decoded from another one's bytes.
Result<ObjectGraph> decode_graph_in(std::span<const std::byte> record, const schema_registry::Registry& registry,
                                    GraphBudgets budgets, const native_extensible_storage::Catalog* catalog,
                                    const std::vector<std::string>* selection, PlanCache& cache) {
    if (budgets.values == 0 || budgets.objects == 0 || budgets.recursion == 0)
        return std::unexpected(fail("native graph resource budgets must be positive"));
    if (record.size() < 2) return std::unexpected(fail("truncated root object tag"));
    // Must precede the cursor, whose constructor already takes plans from the cache.
    cache.adopt_schema(registry.digest);
    Cursor cursor(record, 2, registry, cache, budgets, selection, catalog);
    const auto root = *support::read_le_at<std::uint16_t>(record, 0);
    std::deque<Queued> queue{{0, root, std::nullopt}};
    // Token to object index and class tag, for the objects read or queued so far.
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint16_t>> tokens;
    ObjectGraph graph;
    graph.record_length = record.size();
    // Each queued entry is bounded by the object budget.
    while (!queue.empty()) {
        auto [token, tag, guid] = std::move(queue.front());
        queue.pop_front();
        if (graph.objects.size() >= budgets.objects) return object_budget_stop();
        const std::uint64_t start = cursor.position();
        cursor.targets.clear();
        // Equals the position the object is about to get, as nothing is added to the graph before
        // it; its edges use it as their source.
        const std::uint64_t index = graph.objects.size();
        if (guid) {
            const auto schema = catalog ? catalog->find(*guid) : native_extensible_storage::Catalog::const_iterator{};
            if (!catalog || schema == catalog->end()) return std::unexpected(fail("ES schema unavailable"));
            auto value = read_entity(cursor, schema->second, registry);
            if (!value) return std::unexpected(value.error());
            graph.objects.push_back({"ExtensibleStorageEntity", std::move(*value), start, cursor.position(), token, 0});
        } else {
            const Class* cls = tag >= 12 ? registry.by_tag(tag) : nullptr;
            if (!cls) return std::unexpected(fail("graph class absent"));
            auto value = cursor.class_in(tag, 0, true, true);
            if (!value)
                return std::unexpected(fail(fmt::format("graph {} starts{}: {}", cls->name, start, value.error().text())));
            graph.objects.push_back({cls->name, std::move(*value), start, cursor.position(), token, tag});
        }
        for (const auto& t : cursor.targets) {
            std::uint64_t target = 0;
            // A token seen before leads to the object already read or queued, so shared objects
            // are read once and cycles come to an end. 0xFFFFFFFF is exempt: every pointer
            // carrying it has an object of its own.
            if (auto it = tokens.find(t.token); it != tokens.end() && t.token != 0xFFFFFFFFu) {
                if (it->second.second != t.class_tag)
                    return std::unexpected(fail(fmt::format("shared native pointer token {} at {} changes class from {} to {}",
                                                            t.token, t.offset, it->second.second, t.class_tag)));
                target = it->second.first;
            } else {
                // The index the target will have once the queue reaches it. After the root alone
                // is read there is one object and an empty queue, so its first target gets 1 and,
                // with that one queued, the next gets 2.
                target = graph.objects.size() + queue.size();
                if (target >= budgets.objects) return object_budget_stop();
                queue.push_back({t.token, t.class_tag, t.es_schema_guid});
                if (t.token != 0xFFFFFFFFu) tokens[t.token] = {target, t.class_tag};
            }
            graph.edges.push_back({index, t.offset, target, t.token, t.class_tag});
        }
    }
    // Bytes left over mean that some object was read with the wrong length, so the whole graph is
    // refused.
    if (cursor.position() != record.size())
        return std::unexpected(fail(fmt::format("native graph leaves {} unconsumed bytes", record.size() - cursor.position())));
    graph.values_read = cursor.values_used();
    return graph;
}

// One cache per thread, which needs no locking, and therefore a pointer to use on this thread
// only. A registry without a digest gets null, as its plans could not be told from those of
// another schema.
PlanCache* PlanCache::shared_for(const std::string& digest) {
    if (digest.empty()) return nullptr;
    thread_local PlanCache shared;
    shared.adopt_schema(digest);
    return &shared;
}

// Decodes every field, as no selection is given. No catalog is given either, so a record with a
// present storage entity is refused.
Result<ObjectGraph> decode_graph_with_limits(std::span<const std::byte> record, const schema_registry::Registry& registry,
                                             GraphBudgets budgets) {
    // Used only when the registry has no digest; its plans end with this call.
    PlanCache local(1'000'000);
    PlanCache* shared = PlanCache::shared_for(registry.digest);
    return decode_graph_in(record, registry, budgets, nullptr, nullptr, shared ? *shared : local);
}

// Reads a single object at a known offset and follows none of its pointers. Bytes after its end
// are ignored, unlike in a whole graph, and end tells the caller where the object stopped.
Result<ObjectFields> decode_object_fields_spanning(std::span<const std::byte> body, const schema_registry::Registry& registry,
                                                   std::uint64_t start, std::uint16_t class_tag, GraphBudgets budgets,
                                                   std::uint16_t span_mode, std::uint16_t span_class) {
    // A start equal to the size passes here, and the first field that needs a byte then fails as
    // truncated.
    if (start > body.size()) return std::unexpected(fail("native object offset outside bounded body"));
    const Class* cls = class_tag >= 12 ? registry.by_tag(class_tag) : nullptr;
    if (!cls) return std::unexpected(fail("native object class absent"));
    PlanCache local(1'000'000);
    PlanCache* shared = PlanCache::shared_for(registry.digest);
    Cursor cursor(body, start, registry, shared ? *shared : local, budgets, nullptr);
    cursor.span_mode = span_mode;
    cursor.span_class = span_class;
    auto value = cursor.class_in(class_tag, 0, false, true);
    if (!value) return std::unexpected(value.error());
    ObjectFields out;
    out.spans = std::move(cursor.spans);
    out.class_name = cls->name;
    out.value = std::move(*value);
    out.start = start;
    out.end = cursor.position();
    out.class_tag = class_tag;
    return out;
}

}  // namespace rvt::research::native_parameters
