#include "plotwerk/passes/dangling.hpp"

#include <optional>

#include "plotwerk/current_records.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/document_table_order.hpp"
#include "plotwerk/entities/sub_record_handles.hpp"

namespace plotwerk::passes {

namespace {

// The handles that name a record. The tables, their records, the blocks'
// begins and ends and the objects are few and are gathered at once; an
// entity is found where the drawing keeps it (the place after the last one
// found first, as a block's list names them in order, then the index),
// checked against the entity found there. Only a handle none of those
// holds asks for the set of every entity's and its records' handles, built
// then, once: a drawing whose references all name something builds no set
// as large as the drawing.
class NamedHandles {
public:
    explicit NamedHandles(const CadDocument& doc) : doc_(doc) {
        for_each_table(doc, [&](const auto& table) {
            few_.insert(table.handle());
            for (const auto& r : table) few_.insert(r.handle);
        });
        for (const BlockRecord& b : doc.block_records) {
            few_.insert(b.block_entity_handle);
            few_.insert(b.block_end_handle);
        }
        for (const auto& [key, object] : doc.objects) few_.insert(key);
        few_.erase(Handle{});
    }

    bool contains(Handle h) const {
        if (h.is_null()) return false;
        if (few_.contains(h)) return true;
        const auto& entities = doc_.entities;
        if (after_last_ < entities.size() && entities[after_last_]->handle() == h) {
            ++after_last_;
            return true;
        }
        if (auto it = doc_.entity_index.find(h);
            it != doc_.entity_index.end() && it->second < entities.size() && entities[it->second]->handle() == h) {
            after_last_ = it->second + 1;
            return true;
        }
        return entity_records().contains(h);
    }

private:
    // Every entity's handle and those of the records it is written with.
    const HandleSet& entity_records() const {
        if (!entity_records_) {
            HandleSet& all = entity_records_.emplace();
            // Sized once for the entities that make most of it: a set grown
            // insert by insert holds its old and new tables at once.
            all.reserve(doc_.entities.size());
            for (const SharedEntity& e : doc_.entities) {
                all.insert(e->handle());
                // An insert holds its attributes and the end marker behind
                // them, a polyline its vertices.
                for_each_sub_record_handle(*e, [&all](Handle h) { all.insert(h); });
            }
            all.erase(Handle{});
        }
        return *entity_records_;
    }

    const CadDocument& doc_;
    HandleSet few_;
    mutable std::size_t after_last_ = 0;
    mutable std::optional<HandleSet> entity_records_;
};

// The visitors take the drawing for change; a visitor that changes no
// handle leaves every field (and every entity's sharing) as it was.
CadDocument& looked_at(const CadDocument& doc) { return const_cast<CadDocument&>(doc); }

template <typename T>
Handle record_named(const Table<T>& table, std::string_view name) {
    const T* r = table.get(name);
    return r ? r->handle : Handle{};
}

const Dictionary* dictionary_at(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.get_object(h);
    return o ? o->get_if<Dictionary>() : nullptr;
}

// The named-object dictionary: the header's when it is one, else the first
// ownerless dictionary that holds a standard entry.
Handle find_root_dictionary(const CadDocument& doc) {
    if (dictionary_at(doc, doc.header.named_objects_dictionary)) return doc.header.named_objects_dictionary;
    for (const auto& [key, object] : doc.objects)
        if (const Dictionary* d = object.get_if<Dictionary>(); d && d->owner_handle.is_null())
            if (d->get("ACAD_GROUP") || d->get("ACAD_LAYOUT")) return key;
    return Handle{};
}

// A dangling slot of a current record: the current dimension style's own
// reference where the row takes one (else the record a new drawing names),
// or the record of its name where the drawing always names one; none when
// there is no such record. Nothing for the references a drawing may leave
// unset.
std::optional<Handle> settled(const CadDocument& doc, const NamedHandles& named, const CurrentRecord& r) {
    const HeaderVariables& hv = doc.header;
    auto record_of = [&](std::string_view name) -> Handle {
        Handle found{};
        current_records::with_table(doc, r.kind, [&](const auto& table) { found = record_named(table, name); });
        return found;
    };
    if (r.style_field) {
        const DimStyle* dim_style = doc.dim_styles.get(hv.dimstyle);
        if (dim_style && dim_style->*r.style_field && named.contains(*(dim_style->*r.style_field)))
            return *(dim_style->*r.style_field);
        return record_of(r.initial);
    }
    if (r.unset == Unset::None) return std::nullopt;
    switch (r.naming) {
    case Naming::Fixed: return record_of(r.fixed);
    case Naming::Name:
        if (r.kind == RecordKind::MLineStyle) {
            // The entry of the styles' dictionary of its name.
            if (const Dictionary* styles = dictionary_at(doc, hv.acad_mlinestyle_dictionary))
                if (auto h = styles->get(hv.*r.name); h && named.contains(*h)) return *h;
            return Handle{};
        }
        return record_of(hv.*r.name);
    case Naming::Arrow:
    case Naming::None: break;
    }
    return std::nullopt;
}

std::size_t settle_header(CadDocument& doc, const NamedHandles& named) {
    HeaderVariables& hv = doc.header;
    std::size_t changed = 0;
    auto settle = [&](Handle& h, Handle found) {
        if (h.is_null() || named.contains(h)) return;
        h = found;
        ++changed;
    };
    settle(hv.named_objects_dictionary, find_root_dictionary(doc));
    const Dictionary* root = dictionary_at(doc, hv.named_objects_dictionary);
    auto entry = [&](std::string_view name) {
        std::optional<Handle> h = root ? root->get(name) : std::nullopt;
        return h && named.contains(*h) ? *h : Handle{};
    };
    settle(hv.acad_group_dictionary, entry("ACAD_GROUP"));
    settle(hv.acad_mlinestyle_dictionary, entry("ACAD_MLINESTYLE"));
    settle(hv.acad_layout_dictionary, entry("ACAD_LAYOUT"));
    settle(hv.acad_plotsettings_dictionary, entry("ACAD_PLOTSETTINGS"));
    settle(hv.acad_plotstylename_dictionary, entry("ACAD_PLOTSTYLENAME"));
    settle(hv.acad_material_dictionary, entry("ACAD_MATERIAL"));
    settle(hv.acad_color_dictionary, entry("ACAD_COLOR"));
    settle(hv.acad_visualstyle_dictionary, entry("ACAD_VISUALSTYLE"));
    // After the dictionaries: a multiline style is found in its own.
    for (const CurrentRecord& r : current_records::all())
        if (const std::optional<Handle> found = settled(doc, named, r)) settle(hv.*r.handle, *found);
    return changed;
}

std::size_t prune(std::vector<Handle>& list, const NamedHandles& present) {
    const std::size_t before = list.size();
    std::erase_if(list, [&](Handle h) { return !h.is_null() && !present.contains(h); });
    return before - list.size();
}

}  // namespace

std::size_t settle_dangling_references(CadDocument& doc) {
    const NamedHandles named(doc);
    std::size_t changed = settle_header(doc, named);
    for (BlockRecord& b : doc.block_records) {
        changed += prune(b.entity_handles, named);
        changed += prune(b.block_references, named);
    }
    return changed;
}

std::vector<DanglingReference> find_dangling_references(const CadDocument& doc) {
    const NamedHandles named(doc);
    std::vector<DanglingReference> out;
    visit_document_handles(looked_at(doc), [&](Handle& h, RefTarget t) {
        if (!h.is_null() && !named.contains(h)) out.push_back({h, broad_target(t)});
    });
    return out;
}

std::uint64_t above_referenced_handles(const CadDocument& doc) {
    return HandleAllocator::above([&](auto&& f) { visit_document_handles(looked_at(doc), [&](Handle& h, RefTarget) { f(h); }); });
}

bool references_any(const CadDocument& doc, const HandleSet& handles) {
    bool found = false;
    visit_document_handles(looked_at(doc), [&](Handle& h, RefTarget) { found = found || handles.contains(h); });
    return found;
}

std::size_t clear_references_to(CadDocument& doc, const HandleSet& handles) {
    std::size_t cleared = 0;
    visit_document_handles(doc, [&](Handle& h, RefTarget) {
        if (!h.is_null() && handles.contains(h)) {
            h = Handle{};
            ++cleared;
        }
    });
    return cleared;
}

}  // namespace plotwerk::passes
