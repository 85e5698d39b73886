// The DWG walk of the view representation with its sketches and paths
// (its DXF groups differ from it in order and presence; its companion
// objects share their descriptions with their groups).

#include "plotwerk/io/dwg/class_object_walk.hpp"
#include "plotwerk/io/dxf/class_object_fields.hpp"

namespace plotwerk::io::dwg::class_object_walk {
namespace {

template <typename Io, typename T>
void transform(Io& io, T& t) {
    for (auto& v : t) io.bd(v);
}

// The count, then the two values of the list, then its items.
template <typename Io, typename L, typename F>
void counted(Io& io, L& l, F&& item) {
    const std::int64_t n = io.count(l.items);
    io.bl(l.value_a);
    io.bl(l.value_b);
    io.items(l.items, n, item);
}

// The kind number of a sketch's geometry: a kind the reader does not know
// carries nothing after it, and only 19 and 23 are read as segments.
struct GeometryKind {
    std::int32_t operator()(std::monostate) const { return 0; }
    std::int32_t operator()(const c::ViewRepSketchTriangle&) const { return 11; }
    std::int32_t operator()(const c::ViewRepSketchSegment& s) const { return s.kind == 23 ? 23 : 19; }
    std::int32_t operator()(const c::ViewRepSketchLists&) const { return 42; }
};

template <typename Io, typename G>
void geometry(Io& io, G& geometry) {
    std::int32_t kind = std::visit(GeometryKind{}, geometry);
    io.bl(kind);
    if (kind == 11) {
        auto& t = io.template alternative<c::ViewRepSketchTriangle>(geometry);
        io.p3(t.point_a);
        io.p3(t.point_b);
        io.p3(t.point_c);
        for (auto& v : t.values) io.bd(v);
    } else if (kind == 19 || kind == 23) {
        auto& g = io.template alternative<c::ViewRepSketchSegment>(geometry);
        if constexpr (Io::reading) g.kind = kind;
        io.p3(g.start);
        io.p3(g.end);
    } else if (kind == 42) {
        auto& g = io.template alternative<c::ViewRepSketchLists>(geometry);
        io.b(g.flag_a);
        io.b(g.flag_b);
        io.bs(g.short_value);
        io.bd(g.value);
        counted(io, g.list_a, [&](auto& v) { io.bd(v); });
        counted(io, g.list_b, [&](auto& v) { io.bd(v); });
        counted(io, g.points, [&](auto& p) { io.p3(p); });
    }
}

template <typename Io, typename S>
void sketch(Io& io, S& s) {
    io.bl(s.value_a);
    io.bl(s.value_b);
    io.list(s.references, [&](auto& ref) {
        io.h(4, ref.handle);
        io.b(ref.flag);
    });
    io.bl(s.value_c);
    io.b(s.flag_a);
    geometry(io, s.geometry);
    io.b(s.flag_b);
}

// The path's handle count less one goes first, as a BS: a path always
// holds at least one handle (the writer writes a null one for none; a
// count the reader rejects still leaves it the one).
template <typename Io, typename P>
void object_path(Io& io, P& p) {
    io.t(p.name);
    if constexpr (Io::reading) {
        std::int16_t last = 0;
        io.bs(last);
        const std::int64_t n = io.r.checked_count(last);
        for (std::int64_t i = 0; i <= n && !io.r.has_error(); ++i) io.h(4, p.handles.emplace_back());
        if (p.handles.empty()) io.h(4, p.handles.emplace_back());
    } else {
        const std::size_t n = std::min<std::size_t>(p.handles.size(), 32768);
        io.bs(n == 0 ? 0 : n - 1);
        if (n == 0) io.h(4, Handle{});
        for (std::size_t i = 0; i < n; ++i) io.h(4, p.handles[i]);
    }
}

template <typename Io, Of<c::ViewRep> S>
void walk(Io& io, S& v) {
    for (auto& x : v.header_values) io.bl(x);
    io.t(v.name);
    io.bl(v.value_a);
    io.bl(v.value_b);
    io.t(v.description);
    io.bll(v.id_a);
    io.b(v.flag_a);
    io.bl(v.value_c);
    io.bll(v.id_b);
    Shared shared(io);
    class_object_fields::guid(shared, v.guid);
    io.rc(v.byte_value);
    transform(io, v.transform);
    io.bl(v.value_d);
    io.bll(v.id_c);
    io.bl(v.value_e);
    io.bl(v.value_f);
    io.list(v.sketches, [&](auto& s) { sketch(io, s); });
    static constexpr std::uint8_t kHandleCodes[7] = {4, 4, 5, 3, 3, 4, 4};
    static_assert(std::size(kHandleCodes) == std::tuple_size_v<decltype(c::ViewRep::handles)>);
    for (std::size_t i = 0; i < v.handles.size(); ++i) io.h(kHandleCodes[i], v.handles[i]);
    io.rd2(v.point);
    io.bd(v.scale);
    io.h(5, v.handle_h);
    io.b(v.flag_b);
    io.bs(v.short_value);
    io.h(4, v.handle_i);
    io.h(4, v.handle_j);
    io.list(v.object_paths, [&](auto& p) { object_path(io, p); });
    // The optional handle is there whenever the value before it is not 0.
    io.bl(v.value_g);
    if (v.value_g != 0) io.opt_h(3, v.optional_handle);
    io.b(v.flag_c);
    io.h(4, v.handle_k);
    io.bl(v.value_h);
    io.bl(v.value_i);
    io.bll(v.id_d);
    io.bl(v.value_j);
    io.bl(v.value_k);
    io.bll(v.id_e);
    io.optional(v.block_path, [&](auto& b) {
        io.t(b.name);
        io.bl(b.value);
        io.list(b.entries, [&](auto& e) {
            io.rc(e.byte_a);
            io.rc(e.byte_b);
            io.h(4, e.handle);
        });
    });
    io.h(5, v.handle_l);
}

template <typename Io, typename V>
bool walk_view_rep(Io& io, V& value) {
    return one_of<c::ViewRep>(value, [&](auto& v) { walk(io, v); });
}

}  // namespace

bool walk_view_rep_body(Reading& io, ClassObjectData& value) { return walk_view_rep(io, value); }
bool walk_view_rep_body(Writing& io, const ClassObjectData& value) { return walk_view_rep(io, value); }

}  // namespace plotwerk::io::dwg::class_object_walk
