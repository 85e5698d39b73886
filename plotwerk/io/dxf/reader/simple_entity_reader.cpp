// XLINE, SOLID, 3DFACE and SHAPE.

#include <cmath>

#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The four corners of a SOLID or 3DFACE; a missing fourth repeats the third.
struct Corners {
    PointBuilder p[4]{PointBuilder{10}, PointBuilder{11}, PointBuilder{12}, PointBuilder{13}};
    bool take(const DxfCodePair& pair) {
        for (auto& b : p)
            if (b.take(pair)) return true;
        return false;
    }
    template <typename R>
    void apply(R& r) const {
        p[0].apply(r.first_corner);
        p[1].apply(r.second_corner);
        p[2].apply(r.third_corner);
        r.fourth_corner = p[3].get().value_or(r.third_corner);
    }
};

}  // namespace

DxfResult<XLine> read_xline(SectionReader& section) {
    PointBuilder base{10}, direction{11};
    HeldColor color;
    auto x = read_record(section, XLine{}, [&](XLine&, const DxfCodePair& p) {
        return base.take(p) || direction.take(p) || color.take(p);
    });
    if (!x) return x;
    base.apply(x->base_point);
    Vector3 d = direction.get().value_or(Vector3{1, 0, 0});
    if (const double sq = d.x * d.x + d.y * d.y + d.z * d.z; sq > 0) {
        const double len = std::sqrt(sq);
        d = Vector3{d.x / len, d.y / len, d.z / len};
    }
    x->direction = d;
    color.apply(x->common);
    return x;
}

DxfResult<Solid> read_solid(SectionReader& section) {
    Corners corners;
    PointBuilder normal{210};
    HeldColor color;
    auto s = read_record(section, Solid{}, [&](Solid& e, const DxfCodePair& p) {
        if (corners.take(p) || normal.take(p) || color.take(p)) return true;
        return p.code == 39 && set_real(p, e.thickness);
    });
    if (!s) return s;
    corners.apply(*s);
    normal.apply(s->normal);
    color.apply(s->common);
    return s;
}

DxfResult<Face3D> read_face3d(SectionReader& section) {
    Corners corners;
    HeldColor color;
    auto f = read_record(section, Face3D{}, [&](Face3D& e, const DxfCodePair& p) {
        if (corners.take(p) || color.take(p)) return true;
        if (p.code != 70) return false;
        if (auto v = p.as_i16()) e.invisible_edges = static_cast<std::uint8_t>(static_cast<std::uint16_t>(*v) & 0x0Fu);
        return true;
    });
    if (!f) return f;
    corners.apply(*f);
    color.apply(f->common);
    return f;
}

DxfResult<Shape> read_shape(SectionReader& section) {
    PointBuilder insertion{10}, normal{210};
    auto s = read_record(section, Shape{}, [&](Shape& e, const DxfCodePair& p) {
        if (insertion.take(p) || normal.take(p)) return true;
        switch (p.code) {
            case 2: e.name = p.value; return true;
            case 39: return set_real(p, e.thickness);
            case 40: return set_real(p, e.size);
            case 41: return set_real(p, e.relative_x_scale);
            case 50: return set_angle(p, e.rotation);
            case 51: return set_angle(p, e.oblique_angle);
            default: return false;
        }
    });
    if (!s) return s;
    insertion.apply(s->insertion_point);
    normal.apply(s->normal);
    return s;
}

}  // namespace plotwerk::io::dxf::reader
