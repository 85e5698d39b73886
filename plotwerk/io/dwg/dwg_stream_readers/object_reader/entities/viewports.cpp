/*
 * Decodes viewports, multi-lines and lights through the shared entity_walk walks; a light is built
 * by hand so that its photometric switch is already set when the walk starts.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/viewports.hpp"

#include "plotwerk/io/dwg/entity_walks.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

ViewportData read_viewport(DwgMergedReader& r, DwgVersion dwg) {
    return entity_walk::read_walked<ViewportData>(r, dwg);
}

MLineData read_mline(DwgMergedReader& r) { return entity_walk::read_walked<MLineData>(r); }

LightData read_light(DwgMergedReader& r, bool photometric) {
    LightData d;
    d.photometric = photometric;
    record_walk::Reading io{r};
    entity_walk::walk(io, d);
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
