#pragma once
// The passes over a drawing's modeler and architectural entities that run
// before a DXF file is written from a DWG read: replacing regions and
// architectural entities by plain curves, and converting solids to STEP.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/types/vector.hpp"

namespace plotwerk {
class CadDocument;
struct EntityType;
struct AcisData;
namespace acis {
struct SatDocument;
}

// The model the solid passes read from an entity's ACIS data: the SAB
// bytes when flagged binary, else non-empty SAT text, else non-empty SAB
// bytes; nothing when there is none or it does not read.
std::optional<acis::SatDocument> solid_model(const AcisData& data);

namespace regions {
// The most curves one region is replaced by; a region that would need more
// is left as it is.
inline constexpr std::size_t kMaxOutline = 100000;
// Replaces every region whose modeler data yields curves by LINE, CIRCLE,
// ARC and ELLIPSE entities tracing its edges, with the region's layer and
// display properties. Returns the number of regions replaced.
std::uint64_t outline(CadDocument& doc);
// The curves of one parsed region, in edge order, without common data;
// empty when there are none or more than kMaxOutline.
std::vector<EntityType> edges(const acis::SatDocument& model);
// The parameter angle of point p on the ellipse of centre c, major axis m
// and minor axis n.
double round(Vector3 p, Vector3 c, Vector3 m, Vector3 n) noexcept;
}  // namespace regions

namespace arch {
// The most lines one architectural entity is replaced by.
inline constexpr std::size_t kMaxSegments = 100000;
// Whether a class name is that of an architectural record ("AEC...",
// "AAEC...", "ABST_...", any letter case, spaces around ignored).
bool is_architecture_class(std::string_view name);
// Removes the architectural entities and objects that have no native DXF
// class body: each entity is replaced by lines along its preview
// polylines, each object is deleted with the objects it owns. Returns the
// entities and the objects removed, each counted in full: an entity
// anchored to a removed one goes with it, and so do the objects an entity
// owns.
std::pair<std::uint64_t, std::uint64_t> strip(CadDocument& doc);
}  // namespace arch

namespace acis_step {
// The drawing's solids as STEP exchange files. Identifiers are entity
// handles in upper-case hexadecimal without prefix or padding.
struct Solids {
    std::vector<std::string> steps;      // complete exchange files of at most 16 solids each
    std::vector<std::string> converted;  // one identifier per converted solid
    std::vector<std::string> empty;      // solids whose modeler data holds no face
    std::uint64_t unreadable = 0;        // solids without readable modeler data
    std::uint64_t faces_left_out = 0;    // faces of converted solids that could not be written
};
// Converts the 3D solids, bodies and surfaces of an entity list (regions
// and block markers are passed over), in order, up to 16 solids per
// exchange file. The entities are only read.
Solids solids(std::span<const std::shared_ptr<EntityType>> entities);
}  // namespace acis_step

}  // namespace plotwerk
