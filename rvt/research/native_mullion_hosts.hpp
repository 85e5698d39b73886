#pragma once
// Which wall hosts each curtain wall mullion, which mullion type it uses, and
// whether both are plain: a straight wall without a profile extrusion and a
// mullion type with a built-in rectangular or quadrilateral profile.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_mullion_hosts {

using native_graph_reads::GraphObject;
using native_graph_reads::Ids;
using native_graph_reads::RecordWalk;

struct MullionHosts {
    std::map<std::uint64_t, std::uint64_t> host_walls;
    std::map<std::uint64_t, std::uint64_t> master_symbols;
    Ids plain_hosted;
};

std::expected<MullionHosts, rvt::error::Error> mullion_hosts(RevitFile& file, const Ids& mullions,
                                                             const RecordWalk& walk = native_graph_reads::extract_graphs());

// The id that the first object holding that member names, when it is not
// negative.
std::optional<std::uint64_t> linked(std::span<const GraphObject> objects, std::string_view name);

}  // namespace rvt::research::native_mullion_hosts
