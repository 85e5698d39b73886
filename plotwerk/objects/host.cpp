#include "plotwerk/objects/host.hpp"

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

std::vector<Handle> entities_anchored_to(const CadDocument&, Handle) { return {}; }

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
