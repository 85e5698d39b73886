#pragma once
// The pieces of the saved-mesh pass that its tests reach: the pass's
// tables, the per-element work the batch extractor calls, the wall tables
// made before the graphics are read, the write-back of what was measured,
// and the small readers of tags, meshing notes and saved faces.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/ifc/export_passes.hpp"
#include "rvt/ifc/mesh_volume.hpp"
#include "rvt/ifc/mesh_wall_quantities.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/native_saved_scene.hpp"
#include "rvt/research/partition_schema_mvp/curtain_members.hpp"

namespace rvt::ifc::saved_meshes {

using research::native_saved_graphics::Primitive;
using research::native_saved_scene::SavedElement;
using Ids = std::map<std::uint64_t, std::vector<entities::EntityIndex>>;
using entities::EntityIndex;
using mesh_volume::AxisPrism;
using mesh_volume::BeamQuantities;
using mesh_volume::ColumnQuantities;
using mesh_wall_quantities::OpeningBox;
using mesh_wall_quantities::WallMeshQuantities;
using research::partition_schema_mvp::curtain::KeptEnds;
using research::partition_schema_mvp::curtain::MullionAxes;
using research::partition_schema_mvp::curtain::MullionKeptEnds;
template <typename T>
using Measured = std::vector<std::pair<EntityIndex, T>>;

// The opening boxes of one wall and its plan angle (0 when it has none).
struct WallOpenings {
    std::vector<OpeningBox> boxes;
    double angle = 0.0;
};

// A curtain mullion's saved mesh seen as a prism along its stored axis;
// the cap centroids and the axis in world coordinates.
struct MemberMesh {
    AxisPrism prism;
    EntityIndex entity = 0;
    entities::Point3 first_end;
    entities::Point3 second_end;
    std::array<double, 2> cap_areas{};
    entities::Point3 axis;
    std::optional<KeptEnds> kept_ends;
};

// What the pass collects before the saved graphics are read and what the
// per-element work fills while they arrive.
struct SavedMeshPassState {
    Ids candidates;
    std::set<std::uint64_t> graphics_seen;
    std::map<std::uint32_t, std::optional<std::int64_t>> categories;
    SavedMeshOutcome outcome;
    std::vector<std::pair<EntityIndex, std::string>> refusals;
    std::vector<entities::IfcEntity>& entities;
    std::map<std::uint64_t, EntityIndex> embedded_walls = {};
    Ids walls = {};
    std::map<EntityIndex, WallOpenings> wall_openings = {};
    std::set<std::uint64_t> read_wall_ids = {};
    Measured<WallMeshQuantities> wall_quantities = {};
    Ids beams = {};
    Measured<BeamQuantities> beam_quantities = {};
    Ids columns = {};
    Measured<ColumnQuantities> column_quantities = {};
    Ids ceilings_without_area = {};
    Measured<double> covering_areas = {};
    Ids family_coverings_without_area = {};
    std::shared_ptr<const MullionAxes> mullion_axes = {};
    std::shared_ptr<const MullionKeptEnds> mullion_kept_ends = {};
    Measured<double> mesh_volumes = {};
    std::vector<MemberMesh> member_meshes = {};
    Measured<double> column_volumes = {};
    Measured<double> column_lengths = {};
    Measured<double> plate_widths = {};
};

// The element id a tag names: an optional "+" and decimal digits.
std::optional<std::uint64_t> tag_element_id(std::string_view tag);

// The one refusal text of the meshing notes that are not harmless, or none.
std::optional<std::string> partial_refusal(std::span<const std::string> notes);

// The element's faces joined into one mesh in the coordinate system at
// `origin` turned by `angle` about the vertical; triangles naming points
// outside their face are dropped.
body_geometry::Mesh local_mesh(std::span<const Primitive> primitives, entities::Point3 origin, std::optional<double> angle);

// One level triangle of a face: the first corner's height in thousandths,
// the corners, the area and whether its (oriented) normal points up.
struct HorizontalTriangle {
    std::int64_t level = 0;
    std::array<entities::Point3, 3> corners;
    double area = 0.0;
    bool up = false;
};
using Corners = std::array<entities::Point3, 3>;

// One entry per triangle of the face; none for a triangle that is out of
// range, degenerate or not level within a cosine of 0.999.
std::vector<std::optional<HorizontalTriangle>> horizontal_triangles(const Primitive& primitive);
// For each triangle, the triangle that represents its piece: triangles
// share a piece when a chain of shared corners (to 1e-6) links them.
std::vector<std::size_t> part_roots(std::span<const Corners> triangles);
std::size_t pieces(std::span<const Corners> triangles);
// Whether the faces' triangles form one piece.
bool one_part(std::span<const Primitive> primitives);
// The area of a flat top and bottom of one piece each that agree to 0.1 %.
std::optional<double> one_piece_face_area(std::span<const Primitive> primitives);

// The built-in category of every element id of a walk; none where the
// elements of one id disagree or have none.
std::map<std::uint32_t, std::optional<std::int64_t>> categories_of(const ElementList* elements);

// The entities of one Revit class of coverings, by element id, when none of
// the coverings of that id has a gross area yet.
Ids coverings_without_area(const std::vector<entities::IfcEntity>& entities, const std::set<EntityIndex>& wholes,
                           bool doors_and_windows_only, std::string_view revit_class);

// The walls opened only by curtain walls embedded in them (2024 to 2027).
void find_embedded_walls(SavedMeshPassState& state, RevitFile& file, const research::native_graph_reads::RecordWalk& walk);
// The opening boxes of every wall and the walls whose cut records were read.
void find_wall_openings(SavedMeshPassState& state, RevitFile& file, const IfcModel& model,
                        const research::native_graph_reads::RecordWalk& walk);

// For each mullion, whether each end (first, second) continues into a
// neighbour of the same section along the same axis.
std::vector<std::array<bool, 2>> partner_ends(std::span<const MemberMesh> members);

// Writes the measured quantities into the elements' quantity sets.
void write_back(SavedMeshPassState& state);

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
