// The walks of the class-backed objects that index, link or describe other
// content: partial-viewing and subentity indexes, layer filters, motion,
// curve and point paths, map images, device properties, point clouds,
// Navisworks models, data links, the context data manager and the objects
// that hold only a class version.

#include "plotwerk/io/dwg/class_object_walk.hpp"

namespace plotwerk::io::dwg::class_object_walk {
namespace {

// One body serves both directions: the reader's calls store into the value, and the writer's make
// the same calls on a const one. The order of the calls is the order in the record, so a moved or
// dropped line shifts what is read after it.
template <typename Io, Of<c::LayerFilter> S>
void walk(Io& io, S& f) {
    io.list(f.layer_names, [&](auto& n) { io.t(n); });
}

template <typename Io, Of<c::PersistentSubentityManager> S>
void walk(Io& io, S& p) {
    // No count goes before these values: the loop covers the elements the value already has, so a
    // reader and a writer must agree on how many there are.
    for (auto& v : p.header_values) io.bl(v);
    io.list(p.ids_a, [&](auto& v) { io.bl(v); });
    io.list(p.ids_b, [&](auto& v) { io.bl(v); });
}

// The flag is there only when there are entries.
template <typename Io, Of<c::PartialViewingIndex> S>
void walk(Io& io, S& p) {
    const std::int64_t n = io.count(p.entries);
    // The count has to come first, since it decides whether the bit exists. With no entries a
    // reader leaves the flag at its default, and a writer drops a flag that was set.
    if (n > 0) io.b(p.flag);
    // A reader stops at the first sticky error but keeps the entry it was in: with three entries
    // counted and an error inside the second, the list ends with two.
    io.items(p.entries, n, [&](auto& e) {
        io.p3(e.first_corner);
        io.p3(e.second_corner);
        io.h(5, e.object);
    });
}

template <typename Io, Of<c::GeoMapImage> S>
void walk(Io& io, S& g) {
    io.bl(g.class_version);
    // Raw doubles, unlike the bit doubles behind p3, which have short forms: 1.0 takes 64 bits
    // here and two there. Folding these into one p3 would misplace the fields that follow.
    io.rd(g.position.x);
    io.rd(g.position.y);
    io.rd(g.position.z);
    io.rd2(g.size);
    io.bs(g.display_flags);
    io.b(g.clipping_enabled);
    io.rc(g.brightness);
    io.rc(g.contrast);
    io.rc(g.fade);
}

template <typename Io, Of<c::MotionPath> S>
void walk(Io& io, S& p) {
    io.bl(p.class_version);
    io.h(5, p.camera_path);
    io.h(5, p.target_path);
    io.h(5, p.view);
    io.bs(p.animation_steps);
    io.bs(p.animation_rate);
    io.b(p.corner_deceleration);
}

template <typename Io, Of<c::CurvePath> S>
void walk(Io& io, S& p) {
    io.bl(p.class_version);
    io.h(5, p.curve);
}

template <typename Io, Of<c::PointPath> S>
void walk(Io& io, S& p) {
    // A bit short, where the curve path above has a bit long. The two differ in length for larger
    // values (300 takes 16 value bits or 32), so the class versions cannot share one helper.
    io.bs(p.class_version);
    io.p3(p.point);
}

template <typename Io, Of<c::TvDeviceProperties> S>
void walk(Io& io, S& t) {
    io.bl(t.class_version);
    io.bs(t.short_value);
    io.bl(t.value_a);
    for (auto& v : t.values64) io.bll(v);
    io.bl(t.value_b);
    io.bd(t.double_a);
    io.bd(t.double_b);
}

template <typename Io, Of<c::NavisworksModelDefinition> S>
void walk(Io& io, S& n) {
    io.bs(n.class_version);
    io.t(n.path);
    io.b(n.status);
    io.p3(n.extents_minimum);
    io.p3(n.extents_maximum);
    io.b(n.host_visibility);
}

// The kind (which of the three names) is the reader's from the name.
template <typename Io, Of<c::ClassVersionOnly> S>
void walk(Io& io, S& v) {
    io.bs(v.class_version);
}

// Its point count as eight bytes, the lowest first; whether it is the
// extended kind is the reader's from the name.
template <typename Io, Of<c::PointCloudDefinition> S>
void walk(Io& io, S& p) {
    io.bl(p.class_version);
    io.t(p.source_file);
    io.b(p.flag);
    // A count of 1000 (0x3E8) is stored as E8, 03 and six zero bytes.
    io.bytes8(p.point_count);
    io.p3(p.extents_minimum);
    io.p3(p.extents_maximum);
}

template <typename Io, Of<c::PointCloudDefinitionReactor> S>
void walk(Io& io, S& p) {
    io.bl(p.class_version);
}

template <typename Io, typename L>
void ramps(Io& io, L& list) {
    io.list(list, [&](auto& ramp) {
        io.t(ramp.name);
        io.bs(ramp.short_value);
        io.list(ramp.colors, [&](auto& col) {
            io.bl(col.color);
            io.b(col.flag);
        });
        io.t(ramp.text);
    });
}

template <typename Io, Of<c::PointCloudColorMap> S>
void walk(Io& io, S& p) {
    io.bs(p.class_version);
    io.t(p.default_intensity_scheme);
    io.t(p.default_elevation_scheme);
    io.t(p.default_classification_scheme);
    ramps(io, p.color_ramps);
    ramps(io, p.classification_ramps);
}

template <typename Io, Of<c::DataLink> S>
void walk(Io& io, S& l) {
    io.t(l.data_adapter);
    io.t(l.description);
    io.t(l.tooltip);
    io.t(l.connection_string);
    io.bl(l.option);
    io.bl(l.update_option);
    io.bl(l.value);
    for (auto& v : l.update_time) io.bs(v);
    io.bl(l.path_option);
    io.t(l.update_status);
    io.list(l.custom_data, [&](auto& d) {
        // Only the writer uses the code; the reader ignores it, so a wrong one would not show when
        // the file is read back here.
        io.h(3, d.handle);
        io.t(d.key);
    });
    io.h(3, l.owned_object);
}

template <typename Io, Of<c::ContextDataManager> S>
void walk(Io& io, S& m) {
    io.h(5, m.handle);
    io.list(m.sub_managers, [&](auto& s) {
        io.h(5, s.handle);
        io.list(s.entries, [&](auto& e) {
            io.h(2, e.object);
            io.t(e.name);
        });
    });
}

template <typename Io, typename V>
bool walk_catalogue(Io& io, V& value) {
    // A kind needs both a walk above and a place in this list to be reached from the entry points
    // below.
    return one_of<c::LayerFilter, c::PersistentSubentityManager, c::PartialViewingIndex, c::GeoMapImage,
                  c::MotionPath, c::CurvePath, c::PointPath, c::TvDeviceProperties, c::NavisworksModelDefinition,
                  c::ClassVersionOnly, c::PointCloudDefinition, c::PointCloudDefinitionReactor,
                  c::PointCloudColorMap, c::DataLink, c::ContextDataManager>(value, [&](auto& v) { walk(io, v); });
}

}  // namespace

bool walk_catalogue_body(Reading& io, ClassObjectData& value) { return walk_catalogue(io, value); }
bool walk_catalogue_body(Writing& io, const ClassObjectData& value) { return walk_catalogue(io, value); }

}  // namespace plotwerk::io::dwg::class_object_walk
