#pragma once
// The post-passes that refine an assembled model, as the export steps call
// them: the saved-mesh pass replaces record boxes by saved meshes, the
// family-form passes replace them by the extrusions and revolutions of their
// families, the Revit property sets add the parameters the elements and
// their types save, the set placement moves parameter values into the
// standard sets, and the base quantities can be left out. (The multistory
// stairs are copied by their own step, multistory_stairs.hpp.)

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/progress.hpp"
#include "rvt/reader.hpp"

namespace rvt::ifc {

namespace saved_meshes {

struct SavedMeshOutcome {
    std::uint64_t meshed = 0;  // candidate bodies replaced by a mesh
    std::uint64_t candidates = 0;
    std::uint64_t refused = 0;
    std::uint64_t triangles = 0;  // written into replaced bodies
    std::uint64_t embedded_walls = 0;
    std::uint64_t embedded_replaced = 0;
    std::uint64_t embedded_refused = 0;
    std::optional<std::string> message;  // why the pass stopped early
};

// The body source and class of a product whose record box a saved mesh may
// replace.
bool is_replaceable_box(std::string_view class_name, const std::vector<entities::Property>& properties);

// Replaces record-box bodies by saved-graphics meshes.
std::expected<SavedMeshOutcome, rvt::error::Error> attach_scoped_with_control(RevitFile& file, IfcModel& model,
                                                                            bool doors_and_windows_only,
                                                                            const WalkerControl& control);

// Gives every replaceable record box "SavedMeshRefusal" = "not_offered: " +
// reason; the number marked.
std::uint64_t note_not_offered(IfcModel& model, std::string_view reason);

}  // namespace saved_meshes

namespace family_extrusions {
// What the family extrusion pass did and refused (family_form_pass*.cpp).
struct FamilyExtrusionOutcome {
    std::uint64_t offered = 0;
    std::uint64_t shared_ids = 0;
    std::uint64_t families_read = 0;
    std::uint64_t families_built = 0;
    std::uint64_t replaced = 0;
    std::uint64_t without_family_solids = 0;
    std::uint64_t not_placed = 0;
    std::uint64_t mesh_not_compared = 0;
    std::uint64_t volume_mismatch = 0;
    std::uint64_t vertex_mismatch = 0;
    std::uint64_t sample_mismatch = 0;
    std::uint64_t profile_not_written = 0;
    std::uint64_t replaced_with_arcs = 0;
    bool operator==(const FamilyExtrusionOutcome&) const = default;
};
// Replaces saved meshes of family instances by the extrusions of their
// families where those reproduce the mesh.
std::expected<FamilyExtrusionOutcome, rvt::error::Error> attach_with_control(RevitFile& file, IfcModel& model,
                                                                          const WalkerControl& control);
}  // namespace family_extrusions

namespace family_revolutions {
// Adds the revolved form of a standalone family file as one proxy; the
// number of products added.
std::expected<std::uint64_t, rvt::error::Error> attach(RevitFile& file, IfcModel& model, const WalkerControl& control);
}  // namespace family_revolutions

namespace revit_property_sets {
std::expected<void, rvt::error::Error> attach(RevitFile& file, IfcModel& model);
}

namespace revit_set_placement {
struct Counts {
    std::uint64_t a = 0, b = 0, c = 0;
};
std::expected<Counts, rvt::error::Error> attach(RevitFile& file, IfcModel& model);
}  // namespace revit_set_placement

// The number of base-quantity properties removed.
std::uint64_t leave_out_base_quantities(IfcModel& model);

}  // namespace rvt::ifc
