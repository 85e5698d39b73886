/*
 * Decodes a leader body by handing the reader and both versions to the shared walk, which fills
 * the record.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/leader.hpp"

#include "plotwerk/io/dwg/entity_walks.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

LeaderData read_leader(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    return entity_walk::read_walked<LeaderData>(r, dwg, dxf);
}

}  // namespace plotwerk::io::dwg::object_reader::entities
