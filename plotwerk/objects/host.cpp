#include "plotwerk/objects/host.hpp"

#include <algorithm>

#include "plotwerk/document.hpp"
#include "support/text.hpp"

namespace plotwerk::classes::arch::host {

bool is_architecture_class_name(std::string_view name) {
    const std::string upper = support::text::to_ascii_upper(support::text::trim(name));
    return upper.starts_with("AEC") || upper.starts_with("AAEC") || upper.starts_with("ABST_");
}

bool is_architecture_entity(const CadDocument& doc, Handle h) {
    const EntityType* e = doc.get_entity(h);
    const ExtendedEntity* x = e ? e->get_if<ExtendedEntity>() : nullptr;
    return x && x->data.variant == ExtendedEntityData::Variant::Named && is_architecture_class_name(x->data.class_name);
}

std::optional<Handle> owning_entity(const CadDocument& doc, Handle h) {
    constexpr int kMaxHandles = 24;
    Handle current = h;
    for (int looked = 0; looked < kMaxHandles; ++looked) {
        if (doc.get_entity(current)) return current;
        const std::optional<Handle> owner = doc.object_owner(current);
        if (!owner || owner->is_null() || *owner == current) return std::nullopt;
        current = *owner;
    }
    return std::nullopt;
}

std::vector<Handle> entities_anchored_to(const CadDocument& doc, Handle host) {
    std::vector<Handle> out;
    for (const auto& [key, object] : doc.objects) {
        const AssociativeObject* a = object.get_if<AssociativeObject>();
        if (!a) continue;
        const objects::AssocDependency* dep = std::get_if<objects::AssocDependency>(&a->data);
        if (const auto* geom = std::get_if<objects::AssocGeomDependency>(&a->data)) dep = &geom->dependency;
        if (!dep || dep->handle_a != host) continue;
        const std::optional<Handle> e = owning_entity(doc, a->owner_handle);
        if (e && *e != host && std::find(out.begin(), out.end(), *e) == out.end()) out.push_back(*e);
    }
    return out;
}

std::vector<Handle> objects_owned_by(const CadDocument& doc, Handle h) {
    constexpr int kMaxSteps = 24;
    std::vector<Handle> out;
    for (const auto& [key, obj] : doc.objects) {
        Handle current = key;
        const ObjectType* o = &obj;
        for (int step = 0; step < kMaxSteps && o; ++step) {
            const Handle owner = o->owner_handle();
            if (owner.is_null() || owner == current) break;
            if (owner == h) {
                out.push_back(key);
                break;
            }
            current = owner;
            o = doc.objects.find(owner);
        }
    }
    return out;
}

}  // namespace plotwerk::classes::arch::host
