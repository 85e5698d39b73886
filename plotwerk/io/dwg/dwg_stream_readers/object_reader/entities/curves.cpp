/*
 * Turns the body of each simple geometric entity into its record by calling read_walked with the
 * record type. Field order is defined by the entity walks, so a layout change belongs there; these
 * functions choose the record type and pass on the version.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"

namespace plotwerk::io::dwg::object_reader::entities {


using entity_walk::read_walked;

PointData read_point(DwgMergedReader& r) { return read_walked<PointData>(r); }

CircleData read_circle(DwgMergedReader& r) { return read_walked<CircleData>(r); }

ArcData read_arc(DwgMergedReader& r) { return read_walked<ArcData>(r); }

// The LINE layout changed with R2000, so the walk needs the DWG version.
LineData read_line(DwgMergedReader& r, DwgVersion dwg) { return read_walked<LineData>(r, dwg); }

EllipseData read_ellipse(DwgMergedReader& r) { return read_walked<EllipseData>(r); }

RayData read_ray(DwgMergedReader& r) { return read_walked<RayData>(r); }

SolidData read_solid(DwgMergedReader& r) { return read_walked<SolidData>(r); }

Face3dData read_face3d(DwgMergedReader& r, DwgVersion dwg) { return read_walked<Face3dData>(r, dwg); }

ShapeData read_shape(DwgMergedReader& r) { return read_walked<ShapeData>(r); }

// The empty braces fill the DWG version's place, so that dxf arrives as the third argument.
SplineData read_spline(DwgMergedReader& r, DxfVersion dxf) { return read_walked<SplineData>(r, {}, dxf); }

HelixData read_helix(DwgMergedReader& r, DxfVersion dxf) { return read_walked<HelixData>(r, {}, dxf); }

InsertData read_insert(DwgMergedReader& r, DwgVersion dwg) { return read_walked<InsertData>(r, dwg); }

MInsertData read_minsert(DwgMergedReader& r, DwgVersion dwg) { return read_walked<MInsertData>(r, dwg); }

}  // namespace plotwerk::io::dwg::object_reader::entities
