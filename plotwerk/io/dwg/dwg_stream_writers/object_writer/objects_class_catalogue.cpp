// Class-backed objects that index, link or describe other content:
// spatial, partial-viewing and subentity indexes, layer filters, motion and
// curve paths, map images, device properties, point clouds, Navisworks
// models, data tables and links, the context data manager and the objects
// that hold only a class version.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_class_bodies.hpp"

namespace plotwerk::io::dwg::class_body {
namespace {

namespace c = object_reader::class_object;

// Its handles go to the data stream; the binary index after them is not
// kept, so it is written empty.
void body(Out& o, const c::SpatialIndex& s) {
    o.bl(s.julian_day);
    o.bl(s.milliseconds);
    for (double v : s.extents) o.bd(v);
    o.count(s.entities.size());
    for (Handle h : s.entities) o.main_handle(5, h);
    o.bl(0);
}

void body(Out& o, const c::LayerFilter& f) {
    o.count(f.layer_names.size());
    for (const std::string& n : f.layer_names) o.t(n);
}

// The flag is there only when there are entries.
void body(Out& o, const c::PartialViewingIndex& p) {
    o.count(p.entries.size());
    if (p.entries.empty()) return;
    o.b(p.flag);
    for (const c::PartialViewingIndexEntry& e : p.entries) {
        o.p3(e.first_corner);
        o.p3(e.second_corner);
        o.h(5, e.object);
    }
}

void body(Out& o, const c::PersistentSubentityManager& p) {
    for (std::int32_t v : p.header_values) o.bl(v);
    for (const auto* ids : {&p.ids_a, &p.ids_b}) {
        o.count(ids->size());
        for (std::int32_t v : *ids) o.bl(v);
    }
}

void body(Out& o, const c::GeoMapImage& g) {
    o.bl(g.class_version);
    o.rd(g.position.x);
    o.rd(g.position.y);
    o.rd(g.position.z);
    o.rd2(g.size);
    o.bs(g.display_flags);
    o.b(g.clipping_enabled);
    o.rc(g.brightness);
    o.rc(g.contrast);
    o.rc(g.fade);
}

void body(Out& o, const c::MotionPath& p) {
    o.bl(p.class_version);
    o.h(5, p.camera_path);
    o.h(5, p.target_path);
    o.h(5, p.view);
    o.bs(p.animation_steps);
    o.bs(p.animation_rate);
    o.b(p.corner_deceleration);
}

void body(Out& o, const c::CurvePath& p) {
    o.bl(p.class_version);
    o.h(5, p.curve);
}

void body(Out& o, const c::PointPath& p) {
    o.bs(p.class_version);
    o.p3(p.point);
}

void body(Out& o, const c::TvDeviceProperties& t) {
    o.bl(t.class_version);
    o.bs(t.short_value);
    o.bl(t.value_a);
    for (std::uint64_t v : t.values64) o.bll(v);
    o.bl(t.value_b);
    o.bd(t.double_a);
    o.bd(t.double_b);
}

void body(Out& o, const c::NavisworksModelDefinition& n) {
    o.bs(n.class_version);
    o.t(n.path);
    o.b(n.status);
    o.p3(n.extents_minimum);
    o.p3(n.extents_maximum);
    o.b(n.host_visibility);
}

void body(Out& o, const c::ClassVersionOnly& v) { o.bs(v.class_version); }

// Its point count as eight bytes, the lowest first.
void body(Out& o, const c::PointCloudDefinition& p) {
    o.bl(p.class_version);
    o.t(p.source_file);
    o.b(p.flag);
    o.bytes8(p.point_count);
    o.p3(p.extents_minimum);
    o.p3(p.extents_maximum);
}

void body(Out& o, const c::PointCloudDefinitionReactor& p) { o.bl(p.class_version); }

void write_point_cloud_ramps(Out& o, const std::vector<c::PointCloudColorRamp>& list) {
    o.count(list.size());
    for (const c::PointCloudColorRamp& r : list) {
        o.t(r.name);
        o.bs(r.short_value);
        o.count(r.colors.size());
        for (const c::PointCloudRampColor& col : r.colors) {
            o.bl(col.color);
            o.b(col.flag);
        }
        o.t(r.text);
    }
}

void body(Out& o, const c::PointCloudColorMap& p) {
    o.bs(p.class_version);
    o.t(p.default_intensity_scheme);
    o.t(p.default_elevation_scheme);
    o.t(p.default_classification_scheme);
    write_point_cloud_ramps(o, p.color_ramps);
    write_point_cloud_ramps(o, p.classification_ramps);
}

// The writer checked the table when it was created: every column's kind
// is 1 to 5 and it holds one cell per row.
void body(Out& o, const c::DataTable& t) {
    o.bs(t.class_version);
    o.count(t.columns.size());
    o.bl(t.row_count);
    o.t(t.name);
    for (const c::DataTableColumn& col : t.columns) {
        o.bl(col.kind);
        o.t(col.name);
        for (const c::DataTableValue& v : col.values) {
            switch (col.kind) {
            case 1: o.bl(v.integer); break;
            case 2: o.bd(v.real); break;
            case 3: o.t(v.text); break;
            case 4: o.p3(v.point); break;
            default: o.h(4, v.handle); break;
            }
        }
    }
}

void body(Out& o, const c::DataLink& l) {
    o.t(l.data_adapter);
    o.t(l.description);
    o.t(l.tooltip);
    o.t(l.connection_string);
    o.bl(l.option);
    o.bl(l.update_option);
    o.bl(l.value);
    for (std::int16_t v : l.update_time) o.bs(v);
    o.bl(l.path_option);
    o.t(l.update_status);
    o.count(l.custom_data.size());
    for (const c::DataLinkCustomData& d : l.custom_data) {
        o.h(3, d.handle);
        o.t(d.key);
    }
    o.h(3, l.owned_object);
}

void body(Out& o, const c::ContextDataManager& m) {
    o.h(5, m.handle);
    o.count(m.sub_managers.size());
    for (const c::ContextDataSubManager& s : m.sub_managers) {
        o.h(5, s.handle);
        o.count(s.entries.size());
        for (const c::ContextDataEntry& e : s.entries) {
            o.h(2, e.object);
            o.t(e.name);
        }
    }
}

}  // namespace

bool write_catalogue_body(Out& o, const object_reader::ClassObjectData& data) {
    return write_one_of<c::SpatialIndex, c::LayerFilter, c::PartialViewingIndex, c::PersistentSubentityManager,
                        c::GeoMapImage, c::MotionPath, c::CurvePath, c::PointPath, c::TvDeviceProperties,
                        c::NavisworksModelDefinition, c::ClassVersionOnly, c::PointCloudDefinition,
                        c::PointCloudDefinitionReactor, c::PointCloudColorMap, c::DataTable, c::DataLink,
                        c::ContextDataManager>(data, [&](const auto& v) { body(o, v); });
}

}  // namespace plotwerk::io::dwg::class_body
