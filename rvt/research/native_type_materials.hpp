#pragma once
// The geometry-material maps of family types ("m_geomTag2MaterialId"):
// which types carry one, each type's family and whether every entry is
// unset, and the known materials each type's geometry uses.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_type_materials {

struct GeometryMaterials {
    std::optional<std::int64_t> family;
    std::vector<std::uint32_t> materials;  // distinct, in first-seen order
    bool has_unset = false;
    bool operator==(const GeometryMaterials&) const = default;
};

struct GeometryMaps {
    native_graph_reads::Ids mapped;
    std::map<std::uint64_t, std::pair<std::optional<std::int64_t>, bool>> families;  // type → (family, all unset)
    std::map<std::uint64_t, GeometryMaterials> maps;
};

std::expected<GeometryMaps, rvt::error::Error> geometry_maps(RevitFile& file, const native_graph_reads::Ids& types,
                                                             const std::set<std::uint32_t>& known,
                                                             const native_graph_reads::RecordWalk& walk = native_graph_reads::extract_graphs());

// A signed id of at least 0 or an unsigned one below 2^63.
std::optional<std::int64_t> non_negative_id(const native_graph_reads::Fv* value);

}  // namespace rvt::research::native_type_materials
