#pragma once
// The materials of recovered elements: the Material elements of the
// project, the type materials of elements and their refinements (columns
// whose type shows only the unnamed material take the materials of the
// walls they are joined to; rendered-content families show the unnamed
// material; instance parameters name materials of their own).

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/native_family_forms.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/native_type_materials.hpp"
#include "rvt/research/partition_materials.hpp"
#include "rvt/research/partition_name_candidates.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::materials {

// The name of geometry that shows no material.
inline constexpr std::string_view kUnnamed = "<Unnamed>";

// Replaces the element's m_type_material fields by one per name, in order.
void set_type_materials(DecodedElement& e, const std::vector<std::string>& names);

// Type id → the names of the materials its geometry uses; an empty list
// marks a type known to have none.
using TypeMaterialMap = std::map<std::uint32_t, std::vector<std::string>>;

// Appends the materials of each element's type (m_type_material per name,
// or m_type_without_geometry for a type without any); elements whose type
// came from a native record keep what they have.
void attach_type_materials(const TypeMaterialMap& map, std::vector<DecodedElement>& elements);

// What a family's own document says of the materials its types show: the
// materials only hidden forms carry, and whether a visible form shows no
// material (or might, through nested families or an incomplete read).
enum class UnnamedForm : std::uint8_t { None, Visible, Possible };
struct FamilyMaterialFacts {
    std::set<std::uint32_t> hidden_only;
    UnnamedForm unnamed = UnnamedForm::None;
    bool operator==(const FamilyMaterialFacts&) const = default;
};
// The facts of one family document, with the documents of the families it
// nests (by family id); none for a document without forms or nested
// instances.
std::optional<FamilyMaterialFacts> family_material_facts(const native_family_forms::Document& document,
                                                         const std::map<std::uint64_t, native_family_forms::Document>& nested);

// What the refinement reads: the material names of the element table's
// ids (none when the table cannot be read), the geometry-material tables of
// the types, and the material facts of families by id.
struct RefineReads {
    std::function<std::optional<partition_materials::MaterialNames>()> material_names;
    std::function<std::expected<native_type_materials::GeometryMaps, rvt::error::Error>(const native_graph_reads::Ids& types,
                                                                                     const std::set<std::uint32_t>& known)>
        geometry_maps;
    std::function<std::map<std::uint64_t, FamilyMaterialFacts>(const std::set<std::uint64_t>& families)> family_facts;
};
struct Refined {
    std::set<std::uint32_t> per_instance;  // types whose instances also take their instance parameters' materials
    std::set<std::uint32_t> dropped;       // types removed from the map
};
// Corrects the map against the types' own geometry-material tables and
// their families' documents; drops (2023 to 2027) the types known to have no
// material and no table.
Refined refine_type_materials(std::uint32_t release, TypeMaterialMap& map, std::span<std::vector<DecodedElement>* const> groups,
                              const RefineReads& reads);
Refined refine_type_materials(RevitFile& file, std::uint32_t release, TypeMaterialMap& map,
                              std::span<std::vector<DecodedElement>* const> groups);

// A column with only the unnamed material, joined to walls whose layers all
// name materials and agree on the set of them, takes that set (in byte
// order).
void attach_joined_wall_materials(std::vector<DecodedElement>& columns, const std::vector<DecodedElement>& walls);

// Column id -> the walls it is joined to, in the order of the file's join
// steps.
using JoinedWalls = std::map<std::uint64_t, std::vector<std::uint64_t>>;
// Wall id -> a point of its location line (x, y) and the unit plan vector
// towards the side of its first (exterior) layer; none when the read fails.
using WallSides = std::map<std::uint64_t, std::array<double, 4>>;
using WallSidesRead = std::function<std::optional<WallSides>(const std::set<std::uint64_t>& walls)>;

// A column with only the unnamed material takes the material of one layer
// of the first wall it is joined to: the layer on its side of the wall, or
// the exterior layer when it reaches past both faces. Nothing without joins.
void attach_first_join_materials(const JoinedWalls* joins, std::vector<DecodedElement>& columns,
                                 const std::vector<DecodedElement>& walls, const WallSidesRead& sides);

// Curtain panels and mullions (releases 2015 to 2027) take one material:
// the curtain-panel category's when all its styles agree on it (up to
// 2023), else the one their type's render style names.
void attach_curtain_materials(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements);

// One "Material" element per material id with a name, in id order, with
// its colour and transparency where its appearance is known.
std::vector<DecodedElement> materials_from_records(const std::set<std::uint32_t>& ids,
                                                   const partition_materials::MaterialNames& names,
                                                   const partition_materials::Appearances& appearances);
// One "Material" element per material-like name candidate, used when the
// material records cannot be read.
std::vector<DecodedElement> materials_from_names(
    const std::set<std::pair<partition_name_candidates::NameBucket, std::string>>& candidates);

// Elements of rendered-content families (releases 2023 to 2027) keep only
// the unnamed material.
void attach_rendered_content_materials(RevitFile& file, std::vector<DecodedElement>& elements,
                                       const native_graph_reads::RecordWalk& walk = native_graph_reads::extract_graphs());

// Element id -> the names of the known materials its instance parameters
// name (releases 2023 to 2027), for the elements of the given types; empty
// when anything cannot be read.
using ElementMaterialNames = std::map<std::uint32_t, std::vector<std::string>>;
ElementMaterialNames instance_parameter_material_names(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& types,
    std::span<std::vector<DecodedElement>* const> groups,
    const native_graph_reads::RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::partition_schema_mvp::materials
