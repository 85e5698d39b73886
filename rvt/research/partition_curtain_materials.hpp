#pragma once
// Materials of curtain mullions and panels from the object graphs: the
// render style of mullion and panel types, and the materials of a
// category's graphics styles.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}
namespace rvt::research::native_document {
struct Record;
}

namespace rvt::research::partition_curtain_materials {

using RenderStyles = std::map<std::uint32_t, std::uint32_t>;  // type id -> material id

std::expected<RenderStyles, rvt::error::Error> native_render_styles(RevitFile& file, const std::set<std::uint32_t>& named);
// One entry per graphics-style record of the category, in walk order.
std::vector<std::optional<std::uint32_t>> category_material(RevitFile& file, std::int64_t category,
                                                            const std::set<std::uint32_t>& named);

// The record rules of the two walks.
std::optional<std::pair<std::uint32_t, std::uint32_t>> render_style_of(const native_document::Record& record,
                                                                       const std::set<std::uint32_t>& named);
// None: the record adds nothing; otherwise its entry.
std::optional<std::optional<std::uint32_t>> style_entry_of(const native_document::Record& record, std::int64_t category,
                                                           const std::set<std::uint32_t>& named);

}  // namespace rvt::research::partition_curtain_materials
