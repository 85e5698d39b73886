#include "plotwerk/io/dwg/dwg_stream_readers/objects/fields.hpp"

#include <cmath>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/cell_values.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/dynamic_block_walk.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"

namespace plotwerk::io::dwg::object_reader::field {

FieldData read_field_object(DwgMergedReader& r, DwgVersion dwg) {
    FieldData f;
    const bool allow_general = dwg >= DwgVersion::AC21;
    object_walk::Reading io{r, dwg, r.main().version()};
    object_walk::walk(io, f, [&](CellValue& v) { v = entities::read_cad_value_with_schema(r, dwg, allow_general); });
    return f;
}

FieldListData read_field_list(DwgMergedReader& r) {
    FieldListData l;
    object_walk::Reading io{r, r.main().family(), r.main().version()};
    object_walk::walk(io, l);
    return l;
}

}  // namespace plotwerk::io::dwg::object_reader::field

namespace plotwerk::io::dwg::object_reader::objects {
namespace {

Vector2 read_2rd(DwgBitReader& m) {
    const auto p = m.read_2raw_double();
    return {p[0], p[1]};
}

}  // namespace

GeoDataData read_geodata(DwgMergedReader& r) {
    // At most this many mesh points and faces are kept; the rest are read
    // and dropped, so the version 1 fields after the mesh stay in place.
    constexpr std::int64_t kKept = 50000;
    DwgBitReader& m = r.main();
    GeoDataData g;
    g.object_version = m.read_bit_long();
    g.host_block = read_h(r);
    g.coordinate_type = m.read_bit_short();
    const bool first_version = g.object_version == 1;
    if (first_version) {
        g.reference_point = read_3bd(m);
        g.horizontal_units = g.vertical_units = m.read_bit_long();
        g.design_point = read_3bd(m);
        g.third_point = read_3bd(m);
        g.up_direction = read_3bd(m);
        const double north = m.read_bit_double();
        g.north_direction = {std::sin(north), std::cos(north)};
        g.scale_vector = read_3bd(m);
        g.coordinate_system_definition = read_record_text(r);
        g.geo_rss_tag = read_record_text(r);
        g.horizontal_unit_scale = g.vertical_unit_scale = m.read_bit_double();
        g.first_extra_text = read_record_text(r);
        g.second_extra_text = read_record_text(r);
    } else {
        g.design_point = read_3bd(m);
        g.reference_point = read_3bd(m);
        g.horizontal_unit_scale = m.read_bit_double();
        g.horizontal_units = m.read_bit_long();
        g.vertical_unit_scale = m.read_bit_double();
        g.vertical_units = m.read_bit_long();
        g.up_direction = read_3bd(m);
        g.north_direction = read_2rd(m);
        g.scale_estimation_method = m.read_bit_long();
        g.user_scale_factor = m.read_bit_double();
        g.sea_level_correction = m.read_bit();
        g.sea_level_elevation = m.read_bit_double();
        g.coordinate_projection_radius = m.read_bit_double();
        g.coordinate_system_definition = read_record_text(r);
        g.geo_rss_tag = read_record_text(r);
    }
    g.observation_from_tag = read_record_text(r);
    g.observation_to_tag = read_record_text(r);
    g.observation_coverage_tag = read_record_text(r);
    read_entries(r, r.read_count(), kKept, [&](bool keep) {
        GeoDataMeshPoint p;
        p.source = read_2rd(m);
        p.destination = read_2rd(m);
        if (keep) g.mesh_points.push_back(p);
    });
    read_entries(r, r.read_count(), kKept, [&](bool keep) {
        GeoDataMeshFace f;
        f.first = m.read_bit_long();
        f.second = m.read_bit_long();
        f.third = m.read_bit_long();
        if (keep) g.mesh_faces.push_back(f);
    });
    if (first_version) {
        g.trailing_flags[0] = m.read_bit();
        g.trailing_flags[1] = m.read_bit();
        g.trailing_points[0] = read_2rd(m);
        g.trailing_points[1] = read_2rd(m);
        g.trailing_longs[0] = m.read_bit_long();
        g.trailing_longs[1] = m.read_bit_long();
        g.trailing_flags[2] = m.read_bit();
        g.trailing_points[2] = read_2rd(m);
        g.trailing_points[3] = read_2rd(m);
        g.trailing_flags[3] = m.read_bit();
        g.trailing_reals[0] = m.read_bit_double();
        g.trailing_reals[1] = m.read_bit_double();
        g.scale_estimation_method = m.read_bit_long();
        g.user_scale_factor = m.read_bit_double();
        g.sea_level_correction = m.read_bit();
        g.sea_level_elevation = m.read_bit_double();
        g.coordinate_projection_radius = m.read_bit_double();
    }
    return g;
}

BlockVisibilityParameter read_block_visibility_parameter(DwgMergedReader& r) {
    BlockVisibilityParameter p;
    record_walk::Reading io{r, r.main().family(), r.main().version()};
    dynamic_block_walk::walk(io, p);
    return p;
}

}  // namespace plotwerk::io::dwg::object_reader::objects
