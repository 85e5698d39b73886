#pragma once
// The recovery steps of sketched slabs: the uncut flag and shape edit of
// floors, roofs and ceilings read from their native records, and the shaft
// openings of 2024 files cut as holes out of the slabs they pass through.

#include <cstdint>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::slabs {

using SlabLists = std::vector<std::vector<DecodedElement>*>;

// m_slab_shape_read, m_slab_uncut and, by the shape edit's state,
// m_slab_shape_unread or m_slab_top_plane and m_slab_shape_corners.
void attach_slab_uncut(RevitFile& file, const SlabLists& lists);

// Each shaft ring strictly inside a one-piece sketched slab whose height it
// spans becomes one of the slab's holes (release 2024 only).
void attach_shaft_voids(RevitFile& file, std::uint32_t release, const SlabLists& lists);

// The holes of a slab with the shaft rings added: each added ring clockwise,
// all of them by decreasing area. The void openings are rewritten with them,
// one more opening per shaft (tagged with its id), so that they keep
// describing the holes.
void add_voids_to_fields(DecodedElement& slab, const std::vector<element_record_plan_profiles::Ring>& voids,
                         const std::vector<std::uint32_t>& shafts);

}  // namespace rvt::research::partition_schema_mvp::slabs
