// The view representation objects of model documentation from their
// collected groups. The view representation reuses a few codes dozens of
// times; every read takes the next value of its code, so the reads below
// follow the order of the file.

#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;
using class_kinds::Under;
using class_kinds::walked;

namespace {

std::uint64_t id(const Under& u) { return static_cast<std::uint64_t>(u.i64(160)); }

template <typename T, typename Item>
c::ViewRepCountedList<T> counted_list(const Under& u, std::int32_t first_code, Item&& item) {
    c::ViewRepCountedList<T> l;
    const std::int64_t n = u.count(90);
    l.value_a = u.i32(90);
    l.value_b = u.i32(90);
    u.entries(n, first_code, [&] { l.items.push_back(item()); });
    return l;
}

c::ViewRepSketchGeometry sketch_geometry(const Under& u) {
    const std::int32_t kind = u.i32(90);
    switch (kind) {
    case 11: {
        c::ViewRepSketchTriangle t;
        t.point_a = u.point(10);
        t.point_b = u.point(10);
        t.point_c = u.point(10);
        for (double& v : t.values) v = u.real(40);
        return t;
    }
    case 19:
    case 23: {
        c::ViewRepSketchSegment s;
        s.kind = kind;
        s.start = u.point(10);
        s.end = u.point(10);
        return s;
    }
    case 42: {
        c::ViewRepSketchLists l;
        l.flag_a = u.flag(70);
        l.flag_b = u.flag(70);
        l.short_value = static_cast<std::int16_t>(u.i32(90));
        l.value = u.real(40);
        l.list_a = counted_list<double>(u, 40, [&] { return u.real(40); });
        l.list_b = counted_list<double>(u, 40, [&] { return u.real(40); });
        l.points = counted_list<Vector3>(u, 10, [&] { return u.point(10); });
        return l;
    }
    default: return std::monostate{};
    }
}

c::ViewRepSketch sketch(const Under& u) {
    c::ViewRepSketch s;
    s.value_a = u.i32(90);
    s.value_b = u.i32(90);
    u.entries(u.count(90), 330, [&] {
        c::ViewRepSketchReference r;
        r.handle = u.handle(330);
        r.flag = u.flag(290);
        s.references.push_back(r);
    });
    s.value_c = u.i32(90);
    s.flag_a = u.flag(290);
    s.geometry = sketch_geometry(u);
    s.flag_b = u.flag(290);
    return s;
}

DxfResult<ClassObjectData> view_rep(ClassDxfFields& f, DxfVersion version) {
    const Under u{f, "AcDbViewRep"};
    class_kinds::Reading io{f, version, u.marker};
    c::ViewRep v;
    for (std::int32_t& x : v.header_values) x = u.i32(90);
    v.name = u.text(1);
    v.value_a = u.i32(90);
    v.value_b = u.i32(90);
    v.description = u.text(1);
    v.id_a = id(u);
    v.flag_a = u.flag(290);
    v.value_c = u.i32(90);
    v.id_b = id(u);
    class_object_fields::guid(io, v.guid);
    v.byte_value = u.byte32(280);
    for (double& x : v.transform) x = u.real(40);
    v.value_d = u.i32(90);
    v.id_c = id(u);
    v.value_e = u.i32(90);
    v.value_f = u.i32(90);
    u.entries(u.count(90), 90, [&] { v.sketches.push_back(sketch(u)); });
    static constexpr std::int32_t kHandleCodes[] = {330, 330, 340, 360, 360, 330, 330};
    for (std::size_t i = 0; i < v.handles.size(); ++i) v.handles[i] = u.handle(kHandleCodes[i]);
    v.point = u.point2(10);
    v.scale = u.real(40);
    v.handle_h = u.handle(340);
    v.flag_b = u.flag(290);
    v.short_value = u.i16(70);
    v.handle_i = u.handle(330);
    v.handle_j = u.handle(330);
    u.entries(u.count(90), 1, [&] {
        c::ViewRepObjectPath p;
        p.name = u.text(1);
        // Group 70 holds the number of handles minus one.
        u.entries(u.count(70, 10000) + 1, 330, [&] { p.handles.push_back(u.handle(330)); });
        v.object_paths.push_back(std::move(p));
    });
    v.value_g = u.i32(90);
    if (v.value_g != 0) v.optional_handle = u.handle(360);
    v.flag_c = u.flag(290);
    v.handle_k = u.handle(330);
    v.value_h = u.i32(90);
    v.value_i = u.i32(90);
    v.id_d = id(u);
    v.value_j = u.i32(90);
    v.value_k = u.i32(90);
    v.id_e = id(u);
    if (u.flag(290)) {
        c::ViewRepBlockPath b;
        b.name = u.text(1);
        b.value = u.i32(90);
        u.entries(u.count(91), 281, [&] {
            c::ViewRepBlockPathEntry e;
            e.byte_a = u.byte32(281);
            e.byte_b = u.byte32(280);
            e.handle = u.handle(332);
            b.entries.push_back(e);
        });
        v.block_path = std::move(b);
    }
    v.handle_l = u.handle(340);
    return v;
}

constexpr class_kinds::NamedKind kKinds[] = {
    {"ACDBVIEWREP", view_rep},
    {"ACDBVIEWREPSOURCEMGR", walked<c::ViewRepSourceManager>},
    {"ACDBVIEWREPSTANDARD", walked<c::ViewRepStandard>},
    {"ACDBVIEWREPORIENTATION", walked<c::ViewRepOrientation>},
    {"ACDBVIEWREPORIENTATIONDEF", walked<c::ViewRepOrientationDefinition>},
    {"ACDBVIEWREPSECTIONDEFINITION", walked<c::ViewRepSectionDefinition>},
    {"ACDBVIEWREPMODELSPACESOURCE", walked<c::ViewRepModelSpaceSource>},
    {"ACDBSYMODELSPACEVIEWSELSET", walked<c::ViewRepModelSpaceViewSelectionSet>},
};

}  // namespace

std::span<const class_kinds::NamedKind> class_kinds::view_rep_kinds() noexcept { return kKinds; }

}  // namespace plotwerk::io::dxf::reader
