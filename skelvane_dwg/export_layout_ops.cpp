/*
 * Looks up layouts by scanning the objects of a drawing and places entities on them. One lookup
 * folds ASCII case and the other needs the exact name; add_entity_to_layout uses the exact one, so
 * a caller holding a name in another case must first take the stored spelling. An entity reaches a
 * layout by being given the layout's block record as owner before it is handed to the drawing.
 */
#include "skelvane_dwg/export_layout_ops.hpp"

#include <fmt/format.h>

#include "support/text.hpp"

namespace skelvane_dwg::export_ {

const plotwerk::Layout* find_layout_folded(const plotwerk::CadDocument& cad, std::string_view name) {
    for (const auto& [handle, object] : cad.objects)
        if (const auto* layout = object.get_if<plotwerk::Layout>();
            layout && support::text::equals_ignore_ascii_case(layout->name, name))
            return layout;
    return nullptr;
}

plotwerk::Layout* find_layout_mut(plotwerk::CadDocument& cad, std::string_view name) {
    for (auto& [handle, object] : cad.objects)
        if (auto* layout = object.get_if_mut<plotwerk::Layout>(); layout && layout->name == name) return layout;
    return nullptr;
}

plotwerk::DxfResult<void> add_layout(plotwerk::CadDocument&, std::string_view) {
    // The drawing cannot make a layout with its own paper-space block yet.
    return std::unexpected(plotwerk::DxfError::not_implemented("adding a layout to a drawing"));
}

plotwerk::DxfResult<plotwerk::Handle> add_entity_to_layout(plotwerk::CadDocument& cad, plotwerk::EntityType entity,
                                                           std::string_view layout) {
    const plotwerk::Layout* found = find_layout_mut(cad, layout);
    if (!found) return std::unexpected(plotwerk::DxfError::custom(fmt::format("Layout '{}' not found", layout)));
    const plotwerk::Handle owner = found->block_record_handle;
    bool has_record = false;
    // A null owner never counts as a match, even if some record also has a null handle.
    for (const auto& record : cad.block_records) has_record = has_record || (!owner.is_null() && record.handle == owner);
    if (!has_record)
        return std::unexpected(
            plotwerk::DxfError::custom(fmt::format("Block record for layout '{}' not found", layout)));
    // Owner and paper-space mark have to be set before the move below gives the entity away.
    entity.common_mut().owner_handle = owner;
    entity.common_mut().paper_space = 1;
    return cad.add_entity(std::move(entity));
}

}  // namespace skelvane_dwg::export_
