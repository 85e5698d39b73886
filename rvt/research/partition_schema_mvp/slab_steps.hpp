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
// all of them by decreasing area. Only the holes change: the body is cut by
// them, and no opening element is made for a shaft.
void add_voids_to_fields(DecodedElement& slab, const std::vector<element_record_plan_profiles::Ring>& voids);
// The same, with the void openings rewritten too: one more opening per
// added hole (tagged with its opening's id), so that each becomes an
// opening element of its own (the openings of 2008 to 2023 sketches).
void add_void_openings_to_fields(DecodedElement& slab, const std::vector<element_record_plan_profiles::Ring>& voids,
                                 const std::vector<std::uint32_t>& openings);

}  // namespace rvt::research::partition_schema_mvp::slabs
