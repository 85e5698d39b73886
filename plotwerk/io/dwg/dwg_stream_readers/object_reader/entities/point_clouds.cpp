/*
 * Decodes both point-cloud bodies through the shared record walks, each returning a fresh record.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/point_clouds.hpp"

#include "plotwerk/io/dwg/entity_walks.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

PointCloudData read_point_cloud(DwgMergedReader& r, DxfVersion dxf) {
    // The empty braces fill the DWG version's place; only the DXF version is supplied.
    return entity_walk::read_walked<PointCloudData>(r, {}, dxf);
}

PointCloudExData read_point_cloud_ex(DwgMergedReader& r) { return entity_walk::read_walked<PointCloudExData>(r); }

}  // namespace plotwerk::io::dwg::object_reader::entities
