#pragma once
// The materials of family types: the counted map of (key, material id)
// pairs that a type keeps after its value block header, named with the
// material names of the file.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_type_materials {

struct TypeMapLayout {
    std::vector<std::byte> header;       // 0xFF run and three zero bytes
    std::uint64_t id_width = 8;          // 4 or 8
    std::vector<std::byte> exclusion;    // a header directly followed by it is skipped; empty: none
    bool first_map_only = false;
};
TypeMapLayout layout_for(std::uint32_t release);

using TypeMaterials = std::map<std::uint32_t, std::vector<std::uint32_t>>;
using TypeMaterialNames = std::map<std::uint32_t, std::vector<std::string>>;

TypeMaterials scan_partition_with(std::span<const std::byte> bytes, const std::set<std::uint32_t>& types,
                                  const std::set<std::uint32_t>& materials, const TypeMapLayout& layout);
TypeMaterialNames type_material_names(RevitFile& file, std::uint32_t release);
TypeMaterialNames type_material_names_32(RevitFile& file, std::uint32_t release);
std::set<std::uint32_t> unset_material_types(RevitFile& file, std::uint32_t release);

}  // namespace rvt::research::partition_type_materials
