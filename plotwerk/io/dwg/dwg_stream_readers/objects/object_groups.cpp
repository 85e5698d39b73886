#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/group_list.hpp"
#include "plotwerk/io/dxf/writer/dgn_line_style_groups.hpp"
#include "plotwerk/io/dxf/writer/table_groups.hpp"

#include <fmt/format.h>

#include <algorithm>

#include <span>

namespace plotwerk::io::dwg::object_reader {
namespace {

namespace c = class_object;
namespace d = data_objects;
namespace ls = dgn_linestyle;

}  // namespace

namespace data_objects {

PreservedPairs data_object_groups(const DataObjectData& body, const std::vector<Handle>& reactors,
                                  const std::optional<Handle>& xdictionary) {
    Groups g = head_groups(reactors, xdictionary);
    if (const auto* map = std::get_if<d::CellStyleMap>(&body)) {
        for (auto& pair : dxf::writer::cell_style_map_groups(map->styles)) g.out.push_back(std::move(pair));
        return std::move(g.out);
    }
    // The time stamp as one value: days and the fraction of the day.
    auto stamp = [&](std::int32_t day, std::int32_t ms) { g.real(40, day + ms / 86400000.0); };
    static constexpr const char* kMarkers[] = {
        "AcDbBreakPointRef", "AcDbBreakData", "AcDbCellStyleMap",    "AcDsRecord", "AcDsSchema",
        nullptr,             "AcDbIdBuffer",  "AcDbIndex",           "AcDbIndex",  "AcDbLongTransaction",
        "CAseDLPNTableRecord", "AcDbFilter",  "AcDbTableGeometry",
    };
    static_assert(std::size(kMarkers) == std::variant_size_v<DataObjectData>);
    if (const char* marker = kMarkers[body.index()]) g.marker(marker);
    if (const auto* b = std::get_if<d::BreakData>(&body)) {
        g.integer(70, b->flag_value), g.handle(330, b->first_reference);
        g.integer(90, static_cast<std::int64_t>(b->points.size()));
        for (const BreakPointReference& p : b->points) {
            g.marker("AcDbBreakPointRef");
            g.integer(71, p.first_number), g.integer(72, p.first_short), g.integer(91, p.second_number);
            g.point(10, p.first_point), g.point(11, p.second_point);
        }
    } else if (const auto* i = std::get_if<d::IdBuffer>(&body)) {
        for (Handle h : i->handles) g.handle(330, h);
    } else if (const auto* x = std::get_if<d::Index>(&body)) {
        stamp(x->timestamp_day, x->timestamp_ms);
    } else if (const auto* l = std::get_if<d::LayerIndex>(&body)) {
        stamp(l->timestamp_day, l->timestamp_ms);
        g.marker("AcDbLayerIndex");
        g.integer(90, 0);
        for (const LayerIndexEntry& e : l->entries)
            g.text(8, e.layer_name), g.handle(360, e.handle), g.integer(90, e.count);
    }
    return std::move(g.out);
}

}  // namespace data_objects

namespace dgn_linestyle {

PreservedPairs dgn_line_style_groups(const DgnLineStyleData& body, const std::vector<Handle>& reactors,
                                     const std::optional<Handle>& xdictionary) {
    return dxf::writer::dgn_line_style_groups(body, reactors, xdictionary);
}

}  // namespace dgn_linestyle
namespace objects {

PreservedPairs geodata_groups(const GeoDataData& g, const std::vector<Handle>& reactors,
                              const std::optional<Handle>& xdictionary) {
    Groups o = head_groups(reactors, xdictionary);
    const bool first_version = g.object_version == 1;
    auto tail = [&] {
        o.integer(95, g.scale_estimation_method), o.real(141, g.user_scale_factor);
        o.flag(294, g.sea_level_correction), o.real(142, g.sea_level_elevation);
        o.real(143, g.coordinate_projection_radius);
    };
    o.marker("AcDbGeoData");
    o.integer(90, g.object_version), o.handle(330, g.host_block), o.integer(70, g.coordinate_type);
    o.point(10, g.design_point), o.point(11, g.reference_point), o.point2(12, g.north_direction);
    o.real(40, g.horizontal_unit_scale), o.real(41, g.vertical_unit_scale);
    o.integer(91, g.horizontal_units), o.integer(92, g.vertical_units), o.point(210, g.up_direction);
    tail();
    o.text(301, g.coordinate_system_definition);
    if (first_version) o.text(303, g.first_extra_text), o.text(304, g.second_extra_text);
    o.text(302, g.geo_rss_tag), o.text(305, g.observation_from_tag), o.text(306, g.observation_to_tag);
    o.text(307, g.observation_coverage_tag);
    o.integer(93, static_cast<std::int64_t>(g.mesh_points.size()));
    for (const GeoDataMeshPoint& p : g.mesh_points) o.point2(13, p.source), o.point2(14, p.destination);
    o.integer(96, static_cast<std::int64_t>(g.mesh_faces.size()));
    for (const GeoDataMeshFace& f : g.mesh_faces) o.integer(97, f.first), o.integer(98, f.second), o.integer(99, f.third);
    if (first_version) {
        o.text(3, "CIVIL3D_DATA_BEGIN");
        o.flag(292, g.trailing_flags[1]), o.point2(14, g.trailing_points[0]), o.point2(15, g.trailing_points[1]);
        o.integer(93, g.trailing_longs[0]), o.integer(94, g.trailing_longs[1]), o.flag(293, g.trailing_flags[2]);
        o.point2(16, g.trailing_points[2]), o.point2(17, g.trailing_points[3]);
        o.real(54, g.trailing_reals[0]), o.real(140, g.trailing_reals[1]);
        tail();
        o.text(4, "CIVIL3D_DATA_END");
    }
    return std::move(o.out);
}

}  // namespace objects
namespace field {

PreservedPairs field_groups(const FieldData& f, const std::vector<Handle>& reactors,
                            const std::optional<Handle>& xdictionary, DxfVersion version) {
    Groups g = head_groups(reactors, xdictionary);
    auto value = [&](const CellValue& v) {
        for (auto& pair : dxf::writer::field_value_groups(v, version)) g.out.push_back(std::move(pair));
    };
    g.marker("AcDbField");
    g.text(1, f.evaluator_id), g.text(2, f.field_code);
    g.integer(90, static_cast<std::int64_t>(f.child_fields.size()));
    for (Handle h : f.child_fields) g.handle(360, h);
    g.integer(97, static_cast<std::int64_t>(f.objects.size()));
    for (Handle h : f.objects) g.handle(331, h);
    if (version <= DxfVersion::AC1018) g.text(4, f.format.empty() ? f.value.format : f.format);
    g.integer(91, f.evaluation_option_flags), g.integer(92, f.filing_option_flags);
    g.integer(94, f.field_state_flags), g.integer(95, f.evaluation_status_flags);
    g.integer(96, f.evaluation_error_code), g.text(300, f.evaluation_error_message);
    g.integer(93, static_cast<std::int64_t>(f.child_values.size()));
    for (const FieldChildValue& c : f.child_values) {
        g.text(6, c.key);
        value(c.value);
    }
    g.text(7, "ACFD_FIELD_VALUE");
    value(f.value);
    g.text(301, f.value_string), g.integer(98, f.value_string_length);
    return std::move(g.out);
}

}  // namespace field
}  // namespace plotwerk::io::dwg::object_reader
