/*
 * Fills the dimension and tolerance records by handing each record type to read_walked together
 * with the DWG version. The order of fields, including where the common part ends and the kind's
 * own points begin, is defined by the entity walks, not here.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.hpp"

#include "plotwerk/io/dwg/entity_walks.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using entity_walk::read_walked;

// Reads the shared part alone. The readers below return records that already contain it, so
// calling this before one of them would consume those bits twice.
CommonDimensionData read_common_dimension_data(DwgMergedReader& r, DwgVersion dwg) {
    return read_walked<CommonDimensionData>(r, dwg);
}

AlignedDimensionData read_dimension_aligned(DwgMergedReader& r, DwgVersion dwg) {
    return read_walked<AlignedDimensionData>(r, dwg);
}

LinearDimensionData read_dimension_linear(DwgMergedReader& r, DwgVersion dwg) {
    return read_walked<LinearDimensionData>(r, dwg);
}

OrdinateDimensionData read_dimension_ordinate(DwgMergedReader& r, DwgVersion dwg) {
    return read_walked<OrdinateDimensionData>(r, dwg);
}

RadialDimensionData read_dimension_radius(DwgMergedReader& r, DwgVersion dwg) {
    return read_walked<RadialDimensionData>(r, dwg);
}

// Diameter dimensions are stored exactly like radius ones, so both share one record and one walk;
// the caller must remember which kind it asked for.
RadialDimensionData read_dimension_diameter(DwgMergedReader& r, DwgVersion dwg) { return read_dimension_radius(r, dwg); }

Angular3PtDimensionData read_dimension_angular_3pt(DwgMergedReader& r, DwgVersion dwg) {
    return read_walked<Angular3PtDimensionData>(r, dwg);
}

Angular2LnDimensionData read_dimension_angular_2ln(DwgMergedReader& r, DwgVersion dwg) {
    return read_walked<Angular2LnDimensionData>(r, dwg);
}

LargeRadialDimensionData read_dimension_large_radial(DwgMergedReader& r, DwgVersion dwg) {
    return read_walked<LargeRadialDimensionData>(r, dwg);
}

ArcDimensionData read_dimension_arc(DwgMergedReader& r, DwgVersion dwg) { return read_walked<ArcDimensionData>(r, dwg); }

ToleranceData read_tolerance(DwgMergedReader& r, DwgVersion dwg) {
    return read_walked<ToleranceData>(r, dwg);
}

}  // namespace plotwerk::io::dwg::object_reader::entities
