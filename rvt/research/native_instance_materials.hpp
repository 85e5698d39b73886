#pragma once
// Two material readers of family types and instances: the types whose
// family renders as content (render model type 4), and the known materials
// that an instance's own parameters name.

#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_rendered_content {

std::expected<native_graph_reads::Ids, rvt::error::Error> rendered_content_types(
    RevitFile& file, const native_graph_reads::Ids& types, const native_graph_reads::RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::native_rendered_content

namespace rvt::research::native_instance_materials {

// Instance → its known materials, distinct, in first-seen order.
std::expected<std::map<std::uint64_t, std::vector<std::uint32_t>>, rvt::error::Error> instance_parameter_materials(
    RevitFile& file, const native_graph_reads::Ids& instances, const std::set<std::uint32_t>& known,
    const native_graph_reads::RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::native_instance_materials
