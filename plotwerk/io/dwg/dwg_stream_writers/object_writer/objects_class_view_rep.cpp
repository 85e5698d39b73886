// Class-backed objects of drawing views: the view representation with its
// sketches and paths, and its source manager, standard, orientation,
// section definition, model-space source and selection set.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_class_bodies.hpp"

#include <algorithm>

namespace plotwerk::io::dwg::class_body {
namespace {

namespace c = object_reader::class_object;

// The sixteen values go out in array order with no count, since the length is fixed by the type.
void transform(Out& o, const std::array<double, 16>& t) {
    for (double v : t) o.bd(v);
}

// The two 16-bit parts pass through a signed cast because BS takes a signed number. The bits stay
// the same: 0xFFFF goes out as -1 and is the same field when read back.
void guid(Out& o, const c::ViewRepGuid& g) {
    o.bl(static_cast<std::int32_t>(g.data1));
    o.bs(static_cast<std::int16_t>(g.data2));
    o.bs(static_cast<std::int16_t>(g.data3));
    o.bytes8(g.data4);
}

// The count, then the two values of the list, then its items.
template <typename T, typename Item>
void counted(Out& o, const c::ViewRepCountedList<T>& l, Item&& item) {
    // The count comes from the items themselves, so it cannot disagree with what follows. An empty
    // list still writes its 0 and both values.
    o.count(l.items.size());
    o.bl(l.value_a);
    o.bl(l.value_b);
    for (const T& v : l.items) item(v);
}

// The geometry's kind number comes first; a kind our reader does not
// know carries nothing after it.
struct Geometry {
    // Visitor for std::visit with one overload per geometry. A new alternative in the variant will
    // not compile until it gets an overload here, which is the place to give it a kind number.
    Out& o;
    void operator()(std::monostate) const { o.bl(0); }
    void operator()(const c::ViewRepSketchTriangle& t) const {
        o.bl(11);
        o.p3(t.point_a);
        o.p3(t.point_b);
        o.p3(t.point_c);
        for (double v : t.values) o.bd(v);
    }
    // A kind of 23 is kept and any other value goes out as 19, so a segment whose kind was left at
    // 0 still gets a number that announces two points.
    void operator()(const c::ViewRepSketchSegment& s) const {
        // Only these two numbers are read as segments.
        o.bl(s.kind == 23 ? 23 : 19);
        o.p3(s.start);
        o.p3(s.end);
    }
    void operator()(const c::ViewRepSketchLists& l) const {
        o.bl(42);
        o.b(l.flag_a);
        o.b(l.flag_b);
        o.bs(l.short_value);
        o.bd(l.value);
        counted(o, l.list_a, [&](double v) { o.bd(v); });
        counted(o, l.list_b, [&](double v) { o.bd(v); });
        counted(o, l.points, [&](const Vector3& p) { o.p3(p); });
    }
};

// The geometry sits between the two flags and its length depends on its kind number. If that
// number and the fields after it disagree, flag_b and the rest of the record are read from the
// wrong bits.
void sketch(Out& o, const c::ViewRepSketch& s) {
    o.bl(s.value_a);
    o.bl(s.value_b);
    o.count(s.references.size());
    for (const c::ViewRepSketchReference& r : s.references) {
        o.h(4, r.handle);
        o.b(r.flag);
    }
    o.bl(s.value_c);
    o.b(s.flag_a);
    std::visit(Geometry{o}, s.geometry);
    o.b(s.flag_b);
}

// The path's handle count less one goes first, as a BS; a path always
// holds at least one handle (a null one when it has none).
void object_path(Out& o, const c::ViewRepObjectPath& p) {
    o.t(p.name);
    // The count field holds n - 1 in a signed 16-bit number, whose maximum is 32767, so at most
    // 32768 handles fit. Of 40000 handles the first 32768 are written with a count of 32767, and
    // the rest are dropped.
    const std::size_t n = std::min<std::size_t>(p.handles.size(), 32768);
    // Zero is handled apart because n is unsigned and 0 - 1 would wrap. Both no handle and one
    // handle give a count of 0, and in both cases one handle follows.
    o.bs(static_cast<std::int16_t>(n == 0 ? 0 : n - 1));
    if (n == 0) o.h(4, Handle{});
    for (std::size_t i = 0; i < n; ++i) o.h(4, p.handles[i]);
}

// The record has no field tags, so this order is the format: moving, adding or leaving out one
// write shifts the fields after it.
void body(Out& o, const c::ViewRep& v) {
    for (std::int32_t x : v.header_values) o.bl(x);
    o.t(v.name);
    o.bl(v.value_a);
    o.bl(v.value_b);
    o.t(v.description);
    o.bll(v.id_a);
    o.b(v.flag_a);
    o.bl(v.value_c);
    o.bll(v.id_b);
    guid(o, v.guid);
    o.rc(v.byte_value);
    transform(o, v.transform);
    o.bl(v.value_d);
    o.bll(v.id_c);
    o.bl(v.value_e);
    o.bl(v.value_f);
    o.count(v.sketches.size());
    for (const c::ViewRepSketch& s : v.sketches) sketch(o, s);
    // Handle i takes code i, so handles[2] goes out with 5 and handles[3] and [4] with 3. The
    // table must have an entry for each handle of the array; growing one means growing the other.
    static constexpr std::uint8_t kHandleCodes[7] = {4, 4, 5, 3, 3, 4, 4};
    for (std::size_t i = 0; i < v.handles.size(); ++i) o.h(kHandleCodes[i], v.handles[i]);
    o.rd2(v.point);
    o.bd(v.scale);
    o.h(5, v.handle_h);
    o.b(v.flag_b);
    o.bs(v.short_value);
    o.h(4, v.handle_i);
    o.h(4, v.handle_j);
    o.count(v.object_paths.size());
    for (const c::ViewRepObjectPath& p : v.object_paths) object_path(o, p);
    // The optional handle is there whenever the value before it is not 0.
    o.bl(v.value_g);
    // value_g alone decides. With a nonzero value and no handle held, a null handle fills the
    // place; with 0, a handle that is held is left out.
    if (v.value_g != 0) o.h(3, v.optional_handle.value_or(Handle{}));
    o.b(v.flag_c);
    o.h(4, v.handle_k);
    o.bl(v.value_h);
    o.bl(v.value_i);
    o.bll(v.id_d);
    o.bl(v.value_j);
    o.bl(v.value_k);
    o.bll(v.id_e);
    // The bit tells the reader whether the name, value and entries follow. Without a block path
    // the last handle comes directly after it.
    o.b(v.block_path.has_value());
    if (v.block_path) {
        o.t(v.block_path->name);
        o.bl(v.block_path->value);
        o.count(v.block_path->entries.size());
        for (const c::ViewRepBlockPathEntry& e : v.block_path->entries) {
            o.rc(e.byte_a);
            o.rc(e.byte_b);
            o.h(4, e.handle);
        }
    }
    o.h(5, v.handle_l);
}

void body(Out& o, const c::ViewRepSourceManager& s) {
    o.b(s.flag);
    o.h(2, s.source);
    o.bl(s.value);
}

void body(Out& o, const c::ViewRepStandard& s) {
    for (std::int32_t v : s.values) o.bl(v);
}

// This type adds no fields of its own. The overload still has to exist, because the lambda in
// write_view_rep_body calls body for each listed type.
void body(Out&, const c::ViewRepOrientationDefinition&) {}

void body(Out& o, const c::ViewRepOrientation& v) {
    o.p3(v.first_point);
    o.p3(v.second_point);
    o.p3(v.direction);
}

void body(Out& o, const c::ViewRepSectionDefinition& s) {
    o.bl(s.value_a);
    o.bd(s.depth);
    o.bl(s.value_b);
    o.bl(s.value_c);
}

void body(Out& o, const c::ViewRepModelSpaceSource& s) {
    o.b(s.flag);
    for (std::int32_t v : s.values) o.bl(v);
    transform(o, s.transform);
    o.bl(s.value_a);
    o.bl(s.value_b);
    // This handle goes through main_handle with code 0, unlike the record's other handles, which
    // go through h.
    o.main_handle(0, s.source_handle);
    guid(o, s.guid);
    o.h(4, s.handle_a);
    o.h(4, s.handle_b);
    o.bl(s.value_c);
    o.bl(s.value_d);
    o.h(2, s.handle_c);
}

void body(Out& o, const c::ViewRepModelSpaceViewSelectionSet& s) {
    o.bl(s.value);
    o.count(s.entities.size());
    for (Handle h : s.entities) o.h(4, h);
}

}  // namespace

// Overload resolution on body picks the layout for the type that data holds. A new type needs both
// an entry in this list and a body overload above.
bool write_view_rep_body(Out& o, const object_reader::ClassObjectData& data) {
    return write_one_of<c::ViewRep, c::ViewRepSourceManager, c::ViewRepStandard, c::ViewRepOrientationDefinition,
                        c::ViewRepOrientation, c::ViewRepSectionDefinition, c::ViewRepModelSpaceSource,
                        c::ViewRepModelSpaceViewSelectionSet>(data, [&](const auto& v) { body(o, v); });
}

}  // namespace plotwerk::io::dwg::class_body
