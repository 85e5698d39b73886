#include "plotwerk/passes/handle_moves.hpp"

#include <algorithm>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/current_records.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/document_table_order.hpp"
#include "plotwerk/entities/sub_record_handles.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/passes/handle_fields.hpp"

namespace plotwerk::passes {

namespace {

using T = RefTarget;

// One of the records that shared a handle, where it stands now.
struct Candidate {
    RecordFamily family;
    Handle at;
    bool moved = false;
    bool block_marker = false;  // a block's begin or end, which its block record alone names
    Handle block;               // for an entity, the block record that lists it
    Handle references;          // for a reference to a block, the block's record, by its name
    // Its table, its object kind or whether it is a dimension; else the
    // broad kind of its family.
    RefTarget kind = T::Any;
    // Every handle its fields name, as the file gave them, with what each
    // field names, sorted by handle.
    std::vector<std::pair<Handle, RefTarget>> names;
    // For an entity, where it stands among the drawing's entities (the
    // order the file gave them).
    std::size_t order = 0;
};

// Whether a field of the kind may name a record of the family (none: any).
bool may_name(RefTarget field, std::optional<RecordFamily> family) {
    if (!family) return true;
    switch (broad_target(field)) {
    case T::Record: return *family == RecordFamily::TableRecord;
    case T::Entity: return *family == RecordFamily::Entity;
    case T::Object: return *family == RecordFamily::Object;
    default: return true;
    }
}

// What a record is to a field that names it: its family (none: any), its
// kind where a field names exactly that kind, and what it is as narrowly as
// the fields tell (its table, its object kind, whether it is a dimension).
struct Named {
    std::optional<RecordFamily> family;
    RefTarget kind = T::Any;
    RefTarget exact = T::Any;
};

// Which way a field links its record to the one it names: back to what
// owns or uses the record (its owner, its reactors), as owning what it
// names (a dictionary's entry, an extension dictionary), or forward (what
// the record uses: a style, a boundary, a dimension, its data).
enum class Link : std::uint8_t { Forward, Owning, Back };

constexpr Link link_of(RefTarget t) {
    if (t == T::Owner || t == T::Reactor || t == T::AnyKept) return Link::Back;
    if (t == T::Entry || t == T::Dictionary) return Link::Owning;
    return Link::Forward;
}

bool matches(RefTarget field, RecordFamily family, RefTarget kind);

// How a record's field names another: by a field that may name such a
// record (a block record's entity list names no object), exactly by a field
// of its kind (an image's reactor field names an image definition reactor),
// as what it owns (a dictionary's entry, an extension dictionary), or as
// the other end of a link the other record's field makes: what a link back
// names links forward to its holder, and what an owning link names links
// back to it; or by its owner (what the holder owns). How closely a field
// answers, most closely first: as the other half of an ownership (an entry
// or an extension dictionary and the owner), by a field of the holder's
// own kind (a style, a dimension), by one of its family, or by one that
// names whatever the file put there.
enum class By : std::uint8_t { Family, Kind, Owning, Owned, AnsweringBack, AnsweringOwning };
enum class Closeness : std::uint8_t { Untyped, Family, Kind, Ownership };
constexpr Closeness kAnswers[] = {Closeness::Ownership, Closeness::Kind, Closeness::Family, Closeness::Untyped};

bool answers(RefTarget field, const Named& as, Link asked, Closeness closeness) {
    const Link link = link_of(field);
    if (asked == Link::Back ? link == Link::Back : link != Link::Back) return false;
    if (as.family && !matches(field, *as.family, as.exact)) return false;
    // What a dictionary lists is an object.
    if (field == T::Entry && as.family && *as.family != RecordFamily::Object) return false;
    const RefTarget broad = broad_target(field);
    const Closeness how = link == Link::Owning || field == T::Owner ? Closeness::Ownership
                          : broad == T::Any                         ? Closeness::Untyped
                          : broad == field                          ? Closeness::Family
                                                                    : Closeness::Kind;
    return how == closeness;
}

bool names_as(RefTarget field, const Named& as, By by, Closeness closeness = {}) {
    switch (by) {
    case By::Kind: return field == as.kind;
    case By::Owning: return field == T::Entry || field == T::Dictionary;
    case By::Owned: return field == T::Owner;
    case By::AnsweringBack: return answers(field, as, Link::Back, closeness);
    case By::AnsweringOwning: return answers(field, as, Link::Owning, closeness);
    case By::Family: break;
    }
    return may_name(field, as.family);
}

RefTarget object_target(const ObjectType& o) {
    if (o.get_if<Dictionary>() || o.get_if<DictionaryWithDefault>()) return T::Dictionary;
    if (o.get_if<Layout>()) return T::Layout;
    if (o.get_if<ImageDefinition>()) return T::ImageDefinition;
    if (o.get_if<ImageDefinitionReactor>()) return T::ImageDefinitionReactor;
    if (o.get_if<MultiLeaderStyle>()) return T::MultiLeaderStyle;
    if (o.get_if<MLineStyle>()) return T::MLineStyle;
    if (o.get_if<TableStyle>()) return T::TableStyle;
    if (o.get_if<VisualStyle>()) return T::VisualStyle;
    if (o.get_if<Material>()) return T::Material;
    if (o.get_if<XRecord>()) return T::XRecord;
    if (o.get_if<Scale>()) return T::Scale;
    if (o.get_if<PlaceHolder>()) return T::PlaceHolder;
    if (o.get_if<BlockVisibilityParameter>()) return T::BlockElement;
    if (const DynamicBlockObject* d = o.get_if<DynamicBlockObject>()) {
        // A parameter, grip or action, not the graph, a representation or a
        // solid's history.
        const DynamicBlockKind k = d->value.allocated() ? d->value.get().kind : DynamicBlockKind::None;
        if (k != DynamicBlockKind::EvaluationGraph && k != DynamicBlockKind::SolidHistory &&
            k != DynamicBlockKind::SolidHistoryOperation && d->data.class_name.starts_with("BLOCK"))
            return T::BlockElement;
    }
    return T::Object;
}

RefTarget entity_target(const EntityType& e) {
    if (e.get_if<Viewport>()) return T::Viewport;
    if (e.get_if<Insert>() || e.get_if<TableEntity>()) return T::BlockReference;
    if (e.get_if<AttributeDefinition>()) return T::AttributeDefinition;
    return e.get_if<Dimension>() || e.get_if<Leader>() || e.get_if<MultiLeader>() ? T::Dimension : T::Entity;
}

// Whether a field of the kind may name a record of the family and kind.
bool matches(RefTarget field, RecordFamily family, RefTarget kind) {
    if (field == T::Reactor) return family != RecordFamily::TableRecord && kind != T::XRecord;
    if (field == T::Viewing) return kind == T::VPort || kind == T::View || kind == T::Viewport;
    if (field == T::BlockReference)
        return family == RecordFamily::Entity && (kind == T::BlockReference || kind == T::Dimension);
    if (field == T::BlockSelection) return family == RecordFamily::Entity || kind == T::BlockElement;
    if (field == T::RepresentedEntity) return family == RecordFamily::Entity;
    const RefTarget broad = broad_target(field);
    switch (broad) {
    case T::Record:
        if (family != RecordFamily::TableRecord) return false;
        break;
    case T::Entity:
        if (family != RecordFamily::Entity) return false;
        break;
    case T::Object:
        if (family != RecordFamily::Object) return false;
        break;
    default: return true;
    }
    return field == broad || kind == field;
}
bool matches(RefTarget field, const Candidate& c) { return matches(field, c.family, c.kind); }

// Collects what a record names: its fields, and what the drawing keeps for
// a table record or an object under its handle (extension dictionary,
// reactors).
struct Names {
    std::vector<std::pair<Handle, RefTarget>>& into;
    void operator()(Handle& h, RefTarget t) const {
        if (!h.is_null()) into.emplace_back(h, t);
    }
};

void add_kept_for(const CadDocument& doc, Handle at, std::vector<std::pair<Handle, RefTarget>>& names) {
    if (auto it = doc.extension_dictionaries.find(at); it != doc.extension_dictionaries.end())
        names.emplace_back(it->second, T::Dictionary);
    if (auto it = doc.object_reactors.find(at); it != doc.object_reactors.end())
        for (Handle h : it->second) names.emplace_back(h, T::Reactor);
}

// The dynamic block a block representation's data names as the one its
// block was made from, if the object is such data.
Handle representation_source(const ObjectType& o) {
    const DynamicBlockObject* d = o.get_if<DynamicBlockObject>();
    if (!d || !d->value.allocated()) return {};
    const auto* r = std::get_if<BlockRepresentationData>(&d->value.get().payload);
    return r ? r->handle : Handle{};
}

// The name of the block an entity references, if it references one.
const std::string* referenced_block(const EntityType& e) {
    if (const Insert* i = e.get_if<Insert>()) return &i->block_name;
    if (const TableEntity* t = e.get_if<TableEntity>()) return &t->block_name;
    if (const Dimension* d = e.get_if<Dimension>()) return &d->base().block_name;
    return nullptr;
}

// The record of the family standing under h, if any (the first table that
// holds one, for a table record).
std::optional<Candidate> standing(CadDocument& doc, RecordFamily family, Handle h) {
    Candidate c{family, h, false, false, {}, {}, T::Any, {}};
    bool found = false;
    switch (family) {
    case RecordFamily::TableRecord:
        for_each_table(doc, [&](auto& table) {
            if (found) return;
            if (auto* r = table.with_handle(h)) {
                found = true;
                c.kind = target_of(kind_of_records<std::remove_cvref_t<decltype(*r)>>());
                visit_table_record_handles(*r, Names{c.names});
            }
        });
        // Else a table's control, which names what is kept for it.
        for_each_table(doc, [&](const auto& table) { found = found || table.handle() == h; });
        break;
    case RecordFamily::Entity:
        if (auto it = doc.entity_index.find(h); it != doc.entity_index.end() && it->second < doc.entities.size()) {
            EntityType& e = *doc.entities[it->second];
            found = e.handle() == h;
            c.order = it->second;
            c.kind = entity_target(e);
            c.block_marker = is_block_marker(e);
            // Only read: a visitor that changes nothing writes nothing.
            visit_entity_handles(e, Names{c.names});
            // A reference to a block names its record by the block's name
            // (a DXF read gives it the record's handle only later).
            if (const std::string* block = referenced_block(e); block && !block->empty())
                if (const BlockRecord* b = doc.block_records.get(*block)) c.references = b->handle;
        }
        break;
    case RecordFamily::Object:
        if (ObjectType* o = doc.objects.find_mut(h)) {
            found = true;
            c.kind = object_target(*o);
            visit_object_handles(*o, Names{c.names});
        }
        break;
    }
    if (!found) return std::nullopt;
    // An entity keeps its own; what stands beside the records under an
    // entity's handle may be a record's that shared it.
    if (family != RecordFamily::Entity) add_kept_for(doc, h, c.names);
    std::ranges::sort(c.names);
    c.names.erase(std::ranges::unique(c.names).begin(), c.names.end());
    return c;
}

// A record written with an entity (an attribute, a vertex, a SEQEND) under
// h: what an attribute's fields name.
Candidate sub_record(Handle h, AttributeEntity* attribute) {
    Candidate c{RecordFamily::Entity, h, false, false, {}, {}, T::Entity, {}};
    if (attribute) visit_attribute_handles(*attribute, Names{c.names});  // only read
    std::ranges::sort(c.names);
    return c;
}

// Every record the file gave each handle a record moved off: those standing
// under it, then those that moved off it, in the order moved (a table
// record of a second table at the handle is seen through its own move
// only). The records written with an entity, standing or moved, are found
// in one walk over the entities. One walk over the moves, however many
// share a handle.
HandleHashMap<std::vector<Candidate>> candidates(CadDocument& doc, const HandleMoves& moves) {
    HandleHashMap<std::vector<Candidate>> shared;
    shared.reserve(moves.all().size());
    HandleHashMap<std::optional<Candidate>> moved_with;  // a record written with an entity, by its new handle
    for (const HandleMove& m : moves.all()) {
        if (!m.in.is_null()) moved_with.try_emplace(m.to);
        auto [it, fresh] = shared.try_emplace(m.from);
        if (!fresh) continue;
        for (RecordFamily family : {RecordFamily::TableRecord, RecordFamily::Entity, RecordFamily::Object})
            if (auto c = standing(doc, family, m.from)) it->second.push_back(std::move(*c));
    }
    for (const SharedEntity& e : doc.entities) {
        // An insert's attributes come first among its records.
        Insert* insert = e->get_if_mut<Insert>();
        std::size_t k = 0;
        for_each_sub_record_handle(std::as_const(*e), [&](Handle h) {
            AttributeEntity* a = insert && k < insert->attributes.size() ? &insert->attributes[k] : nullptr;
            ++k;
            if (auto it = shared.find(h); it != shared.end()) it->second.push_back(sub_record(h, a));
            if (auto it = moved_with.find(h); it != moved_with.end()) it->second = sub_record(h, a);
        });
    }
    for (const HandleMove& m : moves.all()) {
        std::optional<Candidate> c;
        if (m.in.is_null()) c = standing(doc, m.family, m.to);
        else if (auto it = moved_with.find(m.to); it != moved_with.end()) c = std::move(it->second);
        if (c) {
            c->moved = true;
            shared.find(m.from)->second.push_back(std::move(*c));
        }
    }
    // The block each entity among them stands in, from the block records'
    // lists (the entities' owners are given from those lists only later):
    // one walk over the lists.
    HandleHashMap<std::vector<Candidate*>> entities;
    for (auto& [handle, pool] : shared)
        for (Candidate& c : pool)
            if (c.family == RecordFamily::Entity) entities[c.at].push_back(&c);
    if (!entities.empty())
        for (const BlockRecord& r : doc.block_records)
            for (Handle e : r.entity_handles)
                if (auto it = entities.find(e); it != entities.end())
                    for (Candidate* c : it->second) c->block = r.handle;
    return shared;
}

bool is_holder(const Candidate& c, const FieldHolder& holder) {
    using K = FieldHolder::Kind;
    if (c.at != holder.handle) return false;
    switch (holder.kind) {
    case K::TableRecord: return c.family == RecordFamily::TableRecord;
    case K::Entity: return c.family == RecordFamily::Entity;
    case K::Object: return c.family == RecordFamily::Object;
    default: return false;
    }
}

// How the field's holder stood in the file: its handle, what it is (no
// family for the header and the side tables), its owner, the block whose
// entities its fields name (for a sort table the block it orders, else the
// block it stands in), the handle of the entity a record written with one
// is written with, whether other records shared its handle, and the blocks
// whose attribute definitions it names (a multileader's, a table's).
class SharedHandle;
struct HolderAsRead {
    Handle handle;
    Named as;
    Handle owner;
    Handle block;
    Handle within;
    bool shares = false;
    const SharedHandle* own = nullptr;  // the records that shared its handle, where others did
    std::span<const Handle> attribute_blocks;
    // How many times the holder named the handle before in a field of this
    // kind (a block record lists each reference to it once, a record each
    // of its reactors).
    std::size_t named_before = 0;
};

// The families in the order the references that may name any of them
// favour: an object, then an entity, then a table record, then a block's
// begin or end.
int rank(const Candidate& c) {
    if (c.block_marker) return 3;
    switch (c.family) {
    case RecordFamily::Object: return 0;
    case RecordFamily::Entity: return 1;
    case RecordFamily::TableRecord: return 2;
    }
    return 3;
}

// Whether a field of the kind may name a block's begin or end. Its block
// record names it by its begin and end handles alone, which the move
// itself set; otherwise only what links back to it does (what it owns,
// what reacts to it). Every other field that names an entity (a block
// record's list of its entities above all) names one of the block's own,
// whatever the begin or end named as read.
bool may_name_block_marker(RefTarget t) { return t == T::Owner || t == T::Reactor || t == T::AnyKept; }

// Whether a field of the kind may name the record (its holder aside).
bool may_be_named(const Candidate& c, RefTarget t) {
    return matches(t, c) && (!c.block_marker || may_name_block_marker(t));
}

// The records that shared one handle, indexed once so that a field costs
// the same however many records its handle had: those a field of each kind
// may name (built when a field of the kind first asks, favoured first),
// those that name each handle, those standing at each handle and, of the
// entities, those each block lists.
class SharedHandle {
public:
    explicit SharedHandle(std::vector<Candidate> candidates) : all_(std::move(candidates)) {
        for (std::uint32_t i = 0; i < all_.size(); ++i) {
            Candidate& c = all_[i];
            for (const auto& [named, t] : c.names) naming_[named].emplace_back(i, t);
            c.names = {};
            at_[c.at].push_back(i);
            if (c.family == RecordFamily::Entity && !c.block_marker && !c.block.is_null())
                members_[c.block].push_back(i);
            // Only those a block record's list may name: its holder, a block
            // record, is never among them, so the n-th is found at once.
            if (!c.references.is_null() && may_be_named(c, T::BlockReference))
                referencing_[c.references].push_back(i);
        }
        // The references to a block in the order the file gave them, as its
        // record lists them.
        for (auto& [block, list] : referencing_)
            std::ranges::stable_sort(list, {}, [&](std::uint32_t i) { return all_[i].order; });
    }
    const Candidate& operator[](std::uint32_t i) const { return all_[i]; }

    // Those a field of the kind may name, the favoured first (the first of
    // the favoured family, the one that kept the handle before one that
    // moved).
    std::span<const std::uint32_t> matching(RefTarget t) {
        for (const auto& [target, list] : matching_)
            if (target == t) return list;
        std::vector<std::uint32_t> list;
        for (std::uint32_t i = 0; i < all_.size(); ++i)
            if (may_be_named(all_[i], t)) list.push_back(i);
        std::ranges::stable_sort(list, {}, [&](std::uint32_t i) { return std::pair(rank(all_[i]), all_[i].moved); });
        return matching_.emplace_back(t, std::move(list)).second;
    }
    std::span<const std::uint32_t> standing_at(Handle h) const { return find(at_, h); }
    // Those that name the handle as names_as tells and that a field of the
    // kind t may name, each once, in ascending order: gathered when first
    // asked, so that every field after costs a lookup however many name
    // the handle.
    std::span<const std::uint32_t> naming_as(Handle named, const Named& as, By by, RefTarget t,
                                             Closeness closeness = {}) const {
        // The whole question is the key: whatever names_as reads of it tells
        // one question from another.
        const std::uint8_t family = as.family ? 1 + static_cast<std::uint8_t>(*as.family) : 0;
        auto [it, fresh] = naming_as_.try_emplace(
            NamingAs{named.value, static_cast<std::uint8_t>(by), closeness, family, as.kind, as.exact, t});
        if (fresh) {
            std::vector<std::uint32_t>& list = it->second;
            for (const auto& [i, field] : find(naming_, named))
                if (names_as(field, as, by, closeness) && may_be_named(all_[i], t)) list.push_back(i);
            std::ranges::sort(list);
            list.erase(std::ranges::unique(list).begin(), list.end());
        }
        return it->second;
    }
    std::span<const std::uint32_t> members_of(Handle block) const { return find(members_, block); }
    std::span<const std::uint32_t> referencing(Handle block) const { return find(referencing_, block); }

private:
    template <typename V>
    static std::span<const V> find(const HandleHashMap<std::vector<V>>& map, Handle h) {
        auto it = map.find(h);
        return it == map.end() ? std::span<const V>{} : std::span<const V>(it->second);
    }
    // The handle, how and how closely, the family, kind and exact kind named
    // as, and the field's kind.
    using NamingAs =
        std::tuple<std::uint64_t, std::uint8_t, Closeness, std::uint8_t, RefTarget, RefTarget, RefTarget>;
    std::vector<Candidate> all_;
    std::vector<std::pair<RefTarget, std::vector<std::uint32_t>>> matching_;
    HandleHashMap<std::vector<std::pair<std::uint32_t, RefTarget>>> naming_;
    mutable absl::flat_hash_map<NamingAs, std::vector<std::uint32_t>> naming_as_;
    HandleHashMap<std::vector<std::uint32_t>> at_;
    HandleHashMap<std::vector<std::uint32_t>> members_;
    HandleHashMap<std::vector<std::uint32_t>> referencing_;
};

// What one holder's listings of a handle named so far (a group's members
// listed under one handle), and how many of the favoured order of the
// records they may name lie behind them.
struct Listings {
    HandleSet named;
    std::size_t passed = 0;
};

// The records a field may name: those of its kind but its holder.
class Pool {
public:
    Pool(const SharedHandle& shared, std::span<const std::uint32_t> matching, RefTarget t, const FieldHolder& holder)
        : shared_(&shared), t_(t), holder_(&holder), matching_(matching), size_(matching.size()) {
        for (std::uint32_t i : shared.standing_at(holder.handle))
            if (may_be_named(shared[i], t) && is_holder(shared[i], holder)) --size_;
    }
    std::size_t size() const noexcept { return size_; }
    // The favoured one, of a pool that is not empty.
    const Candidate& first() const {
        for (std::uint32_t i : matching_)
            if (!is_holder((*shared_)[i], *holder_)) return (*shared_)[i];
        return (*shared_)[matching_.front()];
    }
    // The one record of the pool that names the handle (see names_as), if
    // only one does.
    const Candidate* the_one_naming(Handle named, const Named& as, By by = By::Family) const {
        const auto [found, count] = naming(named, as, by, {});
        return count == 1 ? found : nullptr;
    }
    // The records of the pool that are the other end of the holder's link
    // (see names_as): the one that answers it most closely, else those
    // that answer it as closely (a tie, decided among them alone). A holder
    // that names the handle again by a link of the kind (a record's
    // reactors, two of them at one handle) names the next of those that
    // answer it, the closest first, while there are more.
    struct Answering {
        const Candidate* one = nullptr;
        std::span<const std::uint32_t> tied;  // the holder may be among them
    };
    Answering answering(Handle named, const Named& as, RefTarget t, std::size_t again) const {
        const By by = link_of(t) == Link::Back ? By::AnsweringBack : By::AnsweringOwning;
        for (const Closeness closeness : kAnswers) {
            const auto [found, count] = naming(named, as, by, closeness);
            if (again == 0 && count != 0)
                return count == 1 ? Answering{found, {}}
                                  : Answering{nullptr, shared_->naming_as(named, as, by, t_, closeness)};
            if (again < count) return {nth_naming(named, as, by, closeness, again), {}};
            again -= count;
        }
        return {};
    }
    // Of the tied, the one entity the block lists, if only one; else the
    // first (the one that kept the handle before one that moved, those
    // that moved in the order they moved).
    const Candidate& decided(std::span<const std::uint32_t> tied, Handle block) const {
        const Candidate* member = nullptr;
        const Candidate* first = nullptr;
        std::size_t members = 0;
        for (std::uint32_t i : tied) {
            if (!contains(i)) continue;
            const Candidate& c = (*shared_)[i];
            if (!first) first = &c;
            if (!block.is_null() && c.family == RecordFamily::Entity && !c.block_marker && c.block == block) {
                member = &c;
                ++members;
            }
        }
        return members == 1 ? *member : *first;
    }
    // The one entity of the pool that the block lists (not the block's
    // begin or end), if only one; of several, where asked, the one that kept
    // the handle (the first of the block's, which lists those first).
    const Candidate* the_one_member_of(Handle block, bool else_kept = false) const {
        const std::span<const std::uint32_t> members = shared_->members_of(block);
        if (const Candidate* c = the_one_of(members); c || !else_kept) return c;
        for (std::uint32_t i : members)
            if (contains(i)) return (*shared_)[i].moved ? nullptr : &(*shared_)[i];
        return nullptr;
    }
    // The n-th reference of the pool to the block record, if there are
    // that many.
    const Candidate* the_nth_referencing(Handle block, std::size_t n) const {
        const std::span<const std::uint32_t> references = shared_->referencing(block);
        return n < references.size() ? &(*shared_)[references[n]] : nullptr;
    }
    // The one entity of the pool that one of the blocks (sorted, each
    // once) lists, if only one: through the blocks' lists or through the
    // pool, whichever is shorter, so that a table naming many blocks costs
    // no more than one naming a few.
    const Candidate* the_one_member_of_any(std::span<const Handle> blocks) const {
        const Candidate* found = nullptr;
        const auto one = [&](std::uint32_t i) {
            if (found) return false;
            found = &(*shared_)[i];
            return true;
        };
        if (blocks.size() <= matching_.size()) {
            for (Handle b : blocks)
                for (std::uint32_t i : shared_->members_of(b))
                    if (contains(i) && !one(i)) return nullptr;
            return found;
        }
        for (std::uint32_t i : matching_) {
            const Candidate& c = (*shared_)[i];
            const bool member = c.family == RecordFamily::Entity && !c.block_marker && !c.block.is_null() &&
                                std::ranges::binary_search(blocks, c.block);
            if (member && !is_holder(c, *holder_) && !one(i)) return nullptr;
        }
        return found;
    }
    // The favoured one of the pool that none of the listings named, if
    // any. Those the listings passed over stay passed over, since what they
    // named only grows: the next listing goes on from there, so that each
    // costs the same however many came before it.
    const Candidate* first_not_in(Listings& listed) const {
        for (; listed.passed < matching_.size(); ++listed.passed) {
            const Candidate& c = (*shared_)[matching_[listed.passed]];
            if (!is_holder(c, *holder_) && !listed.named.contains(c.at)) return &c;
        }
        return nullptr;
    }
    // The favoured one of the pool that is not of the family, if any. The
    // pool is ordered by rank, each rank of one family: the family's run is
    // passed over at once, however many records it holds.
    const Candidate* first_but(RecordFamily family) const {
        for (auto it = matching_.begin(); it != matching_.end();) {
            const Candidate& c = (*shared_)[*it];
            if (c.family == family) {
                const int r = rank(c);
                it = std::partition_point(it, matching_.end(),
                                          [&](std::uint32_t i) { return rank((*shared_)[i]) == r; });
                continue;
            }
            if (!is_holder(c, *holder_)) return &c;
            ++it;
        }
        return nullptr;
    }

private:
    // The first record of the pool that names the handle (see names_as),
    // and how many do.
    std::pair<const Candidate*, std::size_t> naming(Handle named, const Named& as, By by,
                                                    Closeness closeness) const {
        if (named.is_null()) return {nullptr, 0};
        const std::span<const std::uint32_t> naming = shared_->naming_as(named, as, by, t_, closeness);
        // The holder is no part of the pool: what stands at its handle is
        // all of it that may be among them.
        std::size_t holders = 0;
        for (std::uint32_t i : shared_->standing_at(holder_->handle))
            holders += is_holder((*shared_)[i], *holder_) && std::ranges::binary_search(naming, i);
        for (std::uint32_t i : naming)
            if (!is_holder((*shared_)[i], *holder_)) return {&(*shared_)[i], naming.size() - holders};
        return {nullptr, 0};
    }
    // The n-th record of the pool that names the handle (see names_as), of
    // fewer than n: none. Found at once: only the holder, which stands at
    // its own handle, is passed over.
    const Candidate* nth_naming(Handle named, const Named& as, By by, Closeness closeness, std::size_t n) const {
        const std::span<const std::uint32_t> naming = shared_->naming_as(named, as, by, t_, closeness);
        std::vector<std::size_t> passed;
        for (std::uint32_t i : shared_->standing_at(holder_->handle))
            if (is_holder((*shared_)[i], *holder_))
                if (auto at = std::ranges::lower_bound(naming, i); at != naming.end() && *at == i)
                    passed.push_back(static_cast<std::size_t>(at - naming.begin()));
        std::ranges::sort(passed);
        for (std::size_t at : passed) n += at <= n;
        return n < naming.size() ? &(*shared_)[naming[n]] : nullptr;
    }
    bool contains(std::uint32_t i) const {
        return may_be_named((*shared_)[i], t_) && !is_holder((*shared_)[i], *holder_);
    }
    const Candidate* the_one_of(std::span<const std::uint32_t> indices) const {
        const Candidate* found = nullptr;
        for (std::uint32_t i : indices)
            if (contains(i)) {
                if (found) return nullptr;
                found = &(*shared_)[i];
            }
        return found;
    }
    const SharedHandle* shared_;
    RefTarget t_;
    const FieldHolder* holder_;
    std::span<const std::uint32_t> matching_;
    std::size_t size_;
};

// Whether a record that shared the holder's handle, not the holder, names
// h, the handle the candidate had, by a field that may name it.
bool owned_elsewhere(const HolderAsRead& read, const FieldHolder& holder, Handle h, const Candidate& c) {
    if (!read.own) return false;
    const Named as{c.family, c.kind, c.kind};
    for (std::uint32_t i : read.own->naming_as(h, as, By::Family, T::Any))
        if (!is_holder((*read.own)[i], holder)) return true;
    return false;
}

// The handle the field names after the moves (see the header): the holder
// itself for a handle of its extended data that names it (or the entity a
// record written with one is written with, where the handle names that);
// the one record of the field's kind; else the one that names the holder;
// else the one of the block whose entities the holder's fields name (a
// sort table's, a block's record's, a layout's, an entity's own); else the
// one whose extension dictionary is the holder's owner; else the one of the
// favoured family (the one that kept the handle among several).
Handle decide(SharedHandle& shared, const FieldHolder& holder, const HolderAsRead& read, RefTarget t, Handle h) {
    // A tag that names the handle its holder had names the holder (a
    // block representation's entity names itself as often as the entity
    // of its block it was made from).
    const bool data = t == T::Data || t == T::RepresentedEntity;
    if (data && h == read.handle) return holder.handle;
    if (data && !holder.within.is_null() && h == read.within) return holder.within;
    Pool pool(shared, shared.matching(t), t, holder);
    // A sun that lights nothing among them belongs to whatever owns it.
    if (pool.size() == 0 && t == T::Viewing) {
        t = T::Owner;
        pool = Pool(shared, shared.matching(t), t, holder);
    }
    // A field that names the handle its holder had, where no other record
    // there is of a kind it names, names the holder (a visibility state
    // keeps its own parameter); a link (an owner, a reactor, an entry, an
    // extension dictionary) never names its own record.
    if (pool.size() == 0)
        return h == read.handle && link_of(t) == Link::Forward && read.as.family &&
                       matches(t, *read.as.family, read.as.exact)
                   ? holder.handle
                   : h;
    if (pool.size() == 1) return pool.first().at;
    // A block record's list of the references to it: one that references
    // its block, each once where several at the handle do.
    if (t == T::BlockReference)
        if (const Candidate* c = pool.the_nth_referencing(holder.handle, read.named_before)) return c->at;
    // A block record's list of its entities: the one its block holds (a
    // table, a dimension or a multileader that names the block stands
    // elsewhere); of several, the one that kept the handle, since the list
    // names each that moved by the handle it took.
    if (holder.kind == FieldHolder::Kind::TableRecord && t == T::Entity)
        if (const Candidate* c = pool.the_one_member_of(holder.handle, true)) return c->at;
    // An entity's or an object's reactor names first the one record there
    // whose owner is the holder (a dimension's break data), unless a record
    // that shared the holder's handle names it too, by a field that may name
    // it: that one may be its owner (a dictionary that lists it, an xrecord
    // whose data holds it).
    if (t == T::Reactor && read.named_before == 0 && read.as.family &&
        *read.as.family != RecordFamily::TableRecord)
        if (const Candidate* c = pool.the_one_naming(read.handle, Named{}, By::Owned);
            c && !owned_elsewhere(read, holder, h, *c))
            return c->at;
    // A link back (an owner, a reactor) and an owning link (an entry, an
    // extension dictionary) name the record at the other end of the link:
    // the one that names the holder back; of several that answer alike,
    // one of them.
    if (link_of(t) != Link::Forward) {
        Pool::Answering a = pool.answering(read.handle, read.as, t, read.named_before);
        if (!a.one && a.tied.empty() && read.named_before > 0) a = pool.answering(read.handle, read.as, t, 0);
        if (a.one) return a.one->at;
        if (!a.tied.empty()) return pool.decided(a.tied, read.block).at;
    } else {
        if (broad_target(read.as.kind) != read.as.kind)
            if (const Candidate* c = pool.the_one_naming(read.handle, read.as, By::Kind)) return c->at;
        if (const Candidate* c = pool.the_one_naming(read.handle, read.as)) return c->at;
    }
    // An attribute definition of a block the holder names.
    if (t == T::AttributeDefinition)
        if (const Candidate* c = pool.the_one_member_of_any(read.attribute_blocks)) return c->at;
    // The one of the block whose entities the holder's fields name (not the
    // block's begin or end, which no such field names). An entity may stand
    // at its block record's own handle, which then names only the block
    // where the field may name the block's record (a dynamic block's
    // selection names entities and elements only).
    if (!read.block.is_null() && (read.block != h || !matches(t, RecordFamily::TableRecord, T::BlockRecord)))
        if (const Candidate* c = pool.the_one_member_of(read.block)) return c->at;
    // The one whose extension dictionary (or dictionary entry) is the
    // holder's owner; an owner that is the handle the field names tells
    // nothing of it.
    if (read.owner != h)
        if (const Candidate* c = pool.the_one_naming(read.owner, Named{}, By::Owning)) return c->at;
    // A dictionary's reactor keeps the record that kept the handle, but a
    // table record, which it reacts to only where the record names it.
    if (t == T::AnyKept) {
        for (std::uint32_t i : shared.standing_at(h))
            if (shared[i].family != RecordFamily::TableRecord && !is_holder(shared[i], holder)) return h;
        const Candidate* c = pool.first_but(RecordFamily::TableRecord);
        return c ? c->at : h;
    }
    // An entity whose handle other records shared reacts to an entity
    // before an object, which would have named it back.
    if (t == T::Reactor && holder.kind == FieldHolder::Kind::Entity && read.shares)
        if (const Candidate* c = pool.first_but(RecordFamily::Object)) return c->at;
    const Candidate& favoured = pool.first();
    return favoured.moved ? favoured.at : h;
}

// Follows the moves over every field of the drawing, with what the rules
// need to know of each field's holder as the file gave it.
class Follower {
public:
    Follower(CadDocument& doc, const HandleMoves& moves) : doc_(doc) {
        bool entities = false;
        for (auto& [h, pool] : candidates(doc, moves)) {
            for (const Candidate& c : pool) entities = entities || c.family == RecordFamily::Entity;
            shared_.emplace(h, SharedHandle(std::move(pool)));
        }
        as_read_.reserve(moves.all().size());
        for (const HandleMove& m : moves.all()) as_read_.try_emplace(m.to, m.from);
        // The objects' owners, the sort tables' and the layouts' blocks and
        // the blocks the representations' data name, before any is
        // rewritten.
        std::vector<std::pair<Handle, Handle>> representations;  // (data, the block it was made from)
        for (const auto& [key, object] : doc.objects) {
            if (const Handle owner = object.owner_handle(); !owner.is_null()) owners_.emplace(key, owner);
            if (const SortEntitiesTable* t = object.get_if<SortEntitiesTable>(); t && !t->block_handle.is_null())
                sorted_blocks_.emplace(key, t->block_handle);
            if (const Layout* l = object.get_if<Layout>(); l && !l->block_record_handle.is_null())
                layout_blocks_.emplace(key, l->block_record_handle);
            if (const Handle made_from = representation_source(object); !made_from.is_null())
                representations.emplace_back(key, made_from);
        }
        // Where the entities stand only matters where entities shared a
        // handle: the block that lists each, an insert's attributes' insert,
        // and the blocks whose attribute definitions an entity names, as the
        // file gave them.
        if (!entities) return;
        for (const BlockRecord& r : doc.block_records) {
            for (Handle e : r.entity_handles) listed_in_.try_emplace(e, r.handle);
            // A block representation's tag: the block it was made from.
            if (auto x = doc.object_xdata.find(r.handle); x != doc.object_xdata.end())
                if (const ExtendedDataRecord* tag = x->second.get_record("AcDbBlockRepBTag"))
                    for (const XDataValue& v : tag->values)
                        if (const std::optional<Handle> b = v.as_handle()) {
                            made_from_.try_emplace(r.handle, *b);
                            break;
                        }
        }
        // A representation whose record carries no tag: the block its data
        // names, the data standing in the record's extension dictionary.
        for (const auto& [data, made_from] : representations)
            if (const Handle own = block_of_object(data); !own.is_null()) made_from_.try_emplace(own, made_from);
        for (const SharedEntity& e : doc.entities) {
            std::vector<Handle> blocks;
            auto name = [&](const std::optional<Handle>& b) {
                if (b && !b->is_null()) blocks.push_back(*b);
            };
            if (const Insert* i = e->get_if<Insert>())
                for (const AttributeEntity& a : i->attributes) within_.try_emplace(a.common.handle, i->common.handle);
            if (const MultiLeader* m = e->get_if<MultiLeader>()) {
                name(m->block_content_handle);
                name(m->context.block_content_handle);
            }
            if (const TableEntity* t = e->get_if<TableEntity>())
                for (const TableRow& row : t->rows)
                    for (const TableCell& cell : row.cells)
                        for (const CellContent& content : cell.contents) name(content.block_handle);
            if (!blocks.empty()) attribute_blocks_.emplace(e->handle(), std::move(blocks));
        }
    }

    void operator()(const FieldHolder& holder, Handle& h, RefTarget t) {
        auto it = shared_.find(h);
        if (it == shared_.end()) return;
        HolderAsRead read = as_read(holder);
        // An owner, an entry, or a handle of extended data that says nothing
        // of what it names is no part of the block the holder's fields name;
        // a representation's tag names one of the block it was made from.
        if (t == T::RepresentedEntity) read.block = represented_block(holder);
        else if (read.block.is_null() && t != T::Owner && t != T::Entry && t != T::Data)
            read.block = block_of(holder);
        if (t == T::AttributeDefinition) read.attribute_blocks = attribute_blocks_of(holder, read);
        if (t == T::BlockReference || link_of(t) != Link::Forward)
            read.named_before = listed_[{holder.handle.value, h.value, t}]++;
        // A group that lists the handle again lists another of the records
        // that shared it, while one is left: each member once.
        if (t == T::Entity && holder.kind == FieldHolder::Kind::Object) {
            const ObjectType* o = doc_.objects.find(holder.handle);
            if (o && o->get_if<Group>()) {
                Listings& listed = members_listed_[{holder.handle.value, h.value}];
                const Candidate* other =
                    listed.named.empty() ? nullptr
                                         : Pool(it->second, it->second.matching(t), t, holder).first_not_in(listed);
                h = other ? other->at : decide(it->second, holder, read, t, h);
                listed.named.insert(h);
                return;
            }
        }
        h = decide(it->second, holder, read, t, h);
    }

private:
    Handle read_as(Handle h) const {
        auto r = as_read_.find(h);
        return r != as_read_.end() ? r->second : h;
    }

    HolderAsRead as_read(const FieldHolder& holder) const {
        HolderAsRead read;
        using K = FieldHolder::Kind;
        if (holder.kind == K::TableRecord) read.as = {RecordFamily::TableRecord, T::Record};
        if (holder.kind == K::Entity) read.as = {RecordFamily::Entity, T::Entity};
        if (holder.kind == K::Object) {
            const ObjectType* o = doc_.objects.find(holder.handle);
            read.as = {RecordFamily::Object, o ? object_target(*o) : T::Object};
        }
        if (holder.kind == K::Header) return read;
        read.as.exact = exact_kind(holder, read.as);
        if (holder.kind == K::Object) {
            if (auto o = owners_.find(holder.handle); o != owners_.end()) read.owner = o->second;
            if (auto b = sorted_blocks_.find(holder.handle); b != sorted_blocks_.end()) read.block = b->second;
        }
        read.handle = read_as(holder.handle);
        if (auto it = shared_.find(read.handle); it != shared_.end()) read.own = &it->second;
        read.shares = read.own != nullptr;
        if (!holder.within.is_null()) read.within = read_as(holder.within);
        return read;
    }

    // What the holder is, as narrowly as the fields tell.
    RefTarget exact_kind(const FieldHolder& holder, const Named& as) const {
        using K = FieldHolder::Kind;
        if (holder.kind == K::Entity && holder.within.is_null())
            if (const EntityType* e = doc_.get_entity(holder.handle)) return entity_target(*e);
        if (holder.kind == K::TableRecord) {
            RefTarget kind = as.kind;
            bool found = false;
            for_each_table(doc_, [&](const auto& table) {
                if (found) return;
                if (const auto* r = table.with_handle(holder.handle)) {
                    found = true;
                    kind = target_of(kind_of_records<std::remove_cvref_t<decltype(*r)>>());
                }
            });
            return kind;
        }
        return as.kind;
    }

    // The block a representation's tag on the holder names an entity of:
    // the one the holder's block was made from, where its record's tag
    // names one, else the holder's own.
    Handle represented_block(const FieldHolder& holder) {
        const Handle own = block_of(holder);
        auto it = made_from_.find(own);
        if (it == made_from_.end()) return own;
        const FieldHolder record{FieldHolder::Kind::TableRecord, own};
        return resolved(record, as_read(record), T::BlockRecord, it->second);
    }

    // The blocks whose attribute definitions the holder names, where they
    // stand after the moves, sorted and each once: found once for the
    // holder, whose fields are visited together, however many of its
    // fields name one.
    std::span<const Handle> attribute_blocks_of(const FieldHolder& holder, const HolderAsRead& read) {
        if (holder.handle == blocks_holder_) return blocks_;
        blocks_holder_ = holder.handle;
        blocks_.clear();
        if (auto b = attribute_blocks_.find(holder.handle); b != attribute_blocks_.end())
            for (Handle named : b->second) blocks_.push_back(resolved(holder, read, T::BlockRecord, named));
        std::ranges::sort(blocks_);
        blocks_.erase(std::ranges::unique(blocks_).begin(), blocks_.end());
        return blocks_;
    }

    // The handle the field of the holder names (itself where no record
    // moved off it).
    Handle resolved(const FieldHolder& holder, const HolderAsRead& read, RefTarget t, Handle h) {
        auto it = shared_.find(h);
        return it == shared_.end() ? h : decide(it->second, holder, read, t, h);
    }

    // The block the holder stands in, as far as the drawing tells: the
    // one that lists an entity (or the entity a record is written with),
    // a layout's, and for any other object the one up its owners (a
    // dynamic block's records stand in the extension dictionary of the
    // block's record, a field in an attribute's).
    Handle block_of(const FieldHolder& holder) {
        using K = FieldHolder::Kind;
        if (holder.kind == K::Entity) return block_of_entity(holder.within.is_null() ? holder.handle : holder.within);
        if (holder.kind == K::Object || (holder.kind == K::Keyed && doc_.objects.find(holder.handle)))
            return block_of_object(holder.handle);
        return {};
    }

    Handle block_of_entity(Handle e) const {
        auto it = listed_in_.find(e);
        if (it == listed_in_.end()) it = listed_in_.find(read_as(e));
        return it != listed_in_.end() ? it->second : Handle{};
    }

    Handle block_of_object(Handle key) {
        constexpr int kDepth = 16;  // owners nest a few deep; a cycle ends here
        Handle at = key;
        std::vector<Handle> chain;
        Handle block;
        for (int depth = 0; depth < kDepth; ++depth) {
            if (auto m = object_blocks_.find(at); m != object_blocks_.end()) {
                block = m->second;
                break;
            }
            chain.push_back(at);
            if (auto l = layout_blocks_.find(at); l != layout_blocks_.end()) {
                const FieldHolder layout{FieldHolder::Kind::Object, at};
                block = resolved(layout, as_read(layout), T::BlockRecord, l->second);
                break;
            }
            auto o = owners_.find(at);
            if (o == owners_.end()) break;
            const FieldHolder object{FieldHolder::Kind::Object, at};
            const Handle owner = resolved(object, as_read(object), T::Owner, o->second);
            if (doc_.block_records.with_handle(owner)) {
                block = owner;
                break;
            }
            if (doc_.objects.find(owner)) {
                at = owner;
                continue;
            }
            block = block_of_entity(owner);
            if (block.is_null())
                if (auto w = within_.find(owner); w != within_.end()) block = block_of_entity(w->second);
            break;
        }
        for (Handle c : chain) object_blocks_.insert_or_assign(c, block);
        return block;
    }

    CadDocument& doc_;
    HandleHashMap<SharedHandle> shared_;
    HandleHashMap<Handle> as_read_;  // a record that moved: the handle the file gave it
    HandleHashMap<Handle> owners_, sorted_blocks_, layout_blocks_;
    HandleHashMap<Handle> listed_in_;                        // an entity: the block record that lists it
    HandleHashMap<Handle> within_;                           // a record written with an entity: the entity
    HandleHashMap<std::vector<Handle>> attribute_blocks_;    // the blocks an entity names
    HandleHashMap<Handle> object_blocks_;                    // found so far
    HandleHashMap<Handle> made_from_;                        // a block representation: its block as read
    std::optional<Handle> blocks_holder_;                    // the holder blocks_ are of
    std::vector<Handle> blocks_;
    // A holder's references to it so far (a block record's, a link's), by
    // the handle they name and the kind of field.
    absl::flat_hash_map<std::tuple<std::uint64_t, std::uint64_t, RefTarget>, std::size_t> listed_;
    // A group and a handle it lists: what its listings named.
    absl::flat_hash_map<std::pair<std::uint64_t, std::uint64_t>, Listings> members_listed_;
};

}  // namespace

void follow_moves(CadDocument& doc, const HandleMoves& moves) {
    if (moves.empty()) return;
    Follower follow(doc, moves);
    visit_document_fields(doc, [&](const FieldHolder& holder, Handle& h, RefTarget t) { follow(holder, h, t); },
                          FieldScope::WithExtendedData);
}

}  // namespace plotwerk::passes
