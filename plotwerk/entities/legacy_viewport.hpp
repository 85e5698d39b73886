#pragma once
// Drawings of the R12 era and of AC1012/AC1014 keep most of a paper-space
// viewport's view settings in the "MVIEW" group of its "ACAD" extended data.
// This module finds that group, builds it for the writers of old formats and
// copies it back into a viewport after reading. It keeps no state.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/entities/views.hpp"
#include "plotwerk/table.hpp"
#include "plotwerk/tables.hpp"
#include "plotwerk/xdata.hpp"

namespace plotwerk::legacy_viewport {

// The index range [start, end) of the first well-formed group: start is the
// "MVIEW" text, end one past the "}" that closes its "{" (nested braces
// counted). Nothing when there is no closed group.
std::optional<std::pair<std::size_t, std::size_t>> mview_range(const std::vector<XDataValue>& values) noexcept;

// A fresh "ACAD" record for the viewport: a copy of its own "ACAD" record
// (any letter case) with the group replaced in place, or appended. Angles
// are written in degrees; frozen layers in the order of `layers`.
ExtendedDataRecord record(const Viewport& viewport, const Table<Layer>& layers);

// A layer name as stored in the group to a layer handle; nothing for an
// unknown layer.
using LayerLookup = std::function<std::optional<Handle>(std::string_view name)>;

// Copies the group of the viewport's "ACAD" record into its view, snap,
// grid, status and frozen-layer settings. A missing or malformed group
// leaves the viewport unchanged. `degrees`: the two angles are stored in
// degrees (DWG files) rather than radians (DXF and R12 files).
void restore_impl(Viewport& viewport, const LayerLookup& layer_handle, bool degrees);

}  // namespace plotwerk::legacy_viewport
