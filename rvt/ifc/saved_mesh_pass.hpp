#pragma once
// The pieces of the saved-mesh pass that its tests reach: the pass's
// tables, the per-element work the batch extractor calls, and the small
// readers of tags, meshing notes and saved faces.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/ifc/export_passes.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/native_saved_scene.hpp"

namespace rvt::ifc::saved_meshes {

using research::native_saved_graphics::Primitive;
using research::native_saved_scene::SavedElement;
using Ids = std::map<std::uint64_t, std::vector<entities::EntityIndex>>;

// What the pass collects before the saved graphics are read and what the
// per-element work fills while they arrive.
struct SavedMeshPassState {
    Ids candidates;
    std::set<std::uint64_t> graphics_seen;
    std::map<std::uint32_t, std::optional<std::int64_t>> categories;
    SavedMeshOutcome outcome;
    std::vector<std::pair<entities::EntityIndex, std::string>> refusals;
    std::vector<entities::IfcEntity>& entities;
};

// The element id a tag names: an optional "+" and decimal digits.
std::optional<std::uint64_t> tag_element_id(std::string_view tag);

// The one refusal text of the meshing notes that are not harmless, or none.
std::optional<std::string> partial_refusal(std::span<const std::string> notes);

// The element's faces joined into one mesh in the coordinate system at
// `origin` turned by `angle` about the vertical; triangles naming points
// outside their face are dropped.
body_geometry::Mesh local_mesh(std::span<const Primitive> primitives, entities::Point3 origin, std::optional<double> angle);

// Replaces the element's "SavedMeshRefusal" note.
void note_refusal(std::vector<entities::IfcEntity>& entities, entities::EntityIndex index, std::string text);

// The work for one saved element.
void accept(SavedMeshPassState& state, SavedElement element);

// The pass over a given record walk.
std::expected<SavedMeshOutcome, rvt::error::Error> attach_with_walk(RevitFile& file, IfcModel& model,
                                                                    bool doors_and_windows_only,
                                                                    const WalkerControl& control,
                                                                    const research::native_graph_reads::RecordWalk& walk);

}  // namespace rvt::ifc::saved_meshes
