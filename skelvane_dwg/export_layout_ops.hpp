#pragma once
// Layout lookups and additions the builder needs of the drawing.

#include <string_view>

#include "plotwerk/document.hpp"

namespace skelvane_dwg::export_ {

// The layout whose name equals `name` with ASCII letters folded.
const plotwerk::Layout* find_layout_folded(const plotwerk::CadDocument& cad, std::string_view name);
// The layout of exactly that name.
plotwerk::Layout* find_layout_mut(plotwerk::CadDocument& cad, std::string_view name);

// Creates a layout with its own paper-space block record.
plotwerk::DxfResult<void> add_layout(plotwerk::CadDocument& cad, std::string_view name);

// Adds the entity to the block record of the named layout: "Layout '{}' not
// found", or "Block record for layout '{}' not found".
plotwerk::DxfResult<plotwerk::Handle> add_entity_to_layout(plotwerk::CadDocument& cad, plotwerk::EntityType entity,
                                                           std::string_view layout);

}  // namespace skelvane_dwg::export_
