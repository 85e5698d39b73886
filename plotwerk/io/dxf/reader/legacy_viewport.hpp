#pragma once
// R12 drawings keep a viewport's view settings in the "MVIEW" group of its
// "ACAD" extended data; these read them back into the viewport.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/entities/views.hpp"
#include "plotwerk/xdata.hpp"

namespace plotwerk::io::dxf::reader::legacy_viewport {

// The index range [first, last] from the first "MVIEW" text that a control
// text starting with "{" follows, to the "}" that closes it (nested groups
// counted); nothing when there is no such group or it is not closed.
std::optional<std::pair<std::size_t, std::size_t>> mview_range(const std::vector<XDataValue>& values) noexcept;

// Upper-case layer name to layer handle; nothing for an unknown layer.
using LayerLookup = std::function<std::optional<Handle>(std::string_view upper_name)>;

// Sets the viewport's view, snap, grid and frozen layers from its R12
// "MVIEW" group; a viewport without a complete group is left unchanged.
void restore_impl(Viewport& viewport, const LayerLookup& layer_handle);

}  // namespace plotwerk::io::dxf::reader::legacy_viewport
