#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/hatch.hpp"

#include "plotwerk/io/dwg/entity_walk_hatch.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

HatchBoundaryPath read_hatch_boundary_path_contents(DwgMergedReader& r, DwgVersion dwg, std::uint32_t flags,
                                                    bool with_boundary_handle_count) {
    HatchBoundaryPath path;
    path.flags = flags;
    record_walk::Reading io{r, dwg};
    entity_walk::walk(io, path, with_boundary_handle_count);
    return path;
}

HatchData read_hatch_kind(DwgMergedReader& r, DwgVersion dwg, bool is_mpolygon) {
    HatchData d;
    d.is_mpolygon = is_mpolygon;
    record_walk::Reading io{r, dwg};
    entity_walk::walk(io, d);
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
