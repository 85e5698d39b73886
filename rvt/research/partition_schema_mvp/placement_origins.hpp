#pragma once
// The placement origin of doors that name no host.

#include <cstdint>
#include <optional>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/partition_schema_mvp/mep_fields.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::placement_origins {

// Releases 2024 to 2027: the three m_opening_placement_origin_ fields on the
// doors without m_hostId whose type has geometry, from upright placements.
void attach_opening_placement_origins(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& doors);
std::optional<mep::Point3> opening_placement_origin_from_fields(mep::FieldSpan fields);

}  // namespace rvt::research::partition_schema_mvp::placement_origins
