/*
 * Replaces the boxes of some planting and entourage elements with simple closed meshes, changing
 * the entity list in place. A first pass gathers categories by element index, and a second picks
 * the elements that qualify, reads a box from their profile and builds a shape from its three
 * sizes. Shapes are assembled from cylinders, ellipsoids and blocks that all go through one append
 * step, which fixes the winding and shifts the indices. An element that fails a test is left as it
 * was and not counted.
 */
#include "skelvane_rvt/stand_ins.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <string>

namespace skelvane_rvt {

using rvt::ifc::entities::Element;
using rvt::ifc::entities::ElementPropertySet;
using rvt::ifc::entities::IfcEntity;
using rvt::ifc::entities::PropertyValue;
using rvt::ifc::entities::SolidShape;
using Kind = rvt::ifc::entities::PropertyValue::Kind;

namespace {

Point3 sub(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 cross(const Point3& a, const Point3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The result points into the value, so it lives no longer than the value does; kinds that are not
// text give null.
const std::string* text_value(const PropertyValue& v) {
    return v.kind == Kind::Text || v.kind == Kind::Label || v.kind == Kind::Identifier ? &v.text : nullptr;
}

// With duplicate names the earliest property wins. The pointer refers into the set, so it must be
// used before the property list changes.
const PropertyValue* first(const rvt::ifc::entities::PropertySet& set, std::string_view name) {
    for (const auto& p : set.properties)
        if (p.name == name) return &p.value;
    return nullptr;
}

struct Box {
    double a = 0, b = 0, h = 0;
};

// The two rectangle forms: sizes without a profile, or a rectangle profile.
std::optional<Box> rectangle_box(const rvt::ifc::entities::Extrusion& x) {
    if (!x.profile) return Box{x.length, x.width, x.depth};
    if (const auto* r = std::get_if<rvt::ifc::entities::ProfileDef::Rectangle>(&x.profile->shape)) return Box{r->x_dim, r->y_dim, x.depth};
    return std::nullopt;
}

// Rejects NaN, infinity, zero and negative sizes, which would give broken or flat meshes.
bool usable(double v) { return !std::isnan(v) && v != INFINITY && v > 0.0; }

// Sizes are in feet. For entourage, a 2 x 1.5 x 6 box is a person (6 > 3 and 6 > 1.5 * 2) and a 15
// x 6 x 5 box is a car (15 > 8 and 5 < 15), while a 4 x 4 x 5 box matches neither and gets no
// mesh.
std::optional<Mesh> shape_for(const std::string& category, const Box& s) {
    if (category == "Planting") return tree(s.a, s.b, s.h);
    if (category == "Entourage") {
        const double m = std::max(s.a, s.b);
        if (s.h > 3.0 && s.h > 1.5 * m) return person(s.a, s.b, s.h);
        if (m > 8.0 && s.h < m) return car(s.a, s.b, s.h);
    }
    return std::nullopt;
}

}  // namespace

void Mesh::add(const std::vector<Point3>& pp, const std::vector<Triangle>& pt, const Point3& inside) {
    // Taken before the part's points are appended, so it is the index its first point will have.
    const auto k = static_cast<std::uint32_t>(points.size());
    for (const auto& t : pt) {
        const Point3& pi = pp[t[0]];
        const Point3& pj = pp[t[1]];
        const Point3& pl = pp[t[2]];
        const Point3 n = cross(sub(pj, pi), sub(pl, pi));
        const Point3 c{(pi.x + pj.x + pl.x) / 3.0, (pi.y + pj.y + pl.y) / 3.0, (pi.z + pj.z + pl.z) / 3.0};
        // The normal is compared with the direction from the inside point to the triangle's
        // centroid; swapping two corners reverses it. This holds only for parts whose faces all
        // look away from that point, as convex ones do.
        if (dot(sub(c, inside), n) >= 0.0) triangles.push_back({k + t[0], k + t[1], k + t[2]});
        else triangles.push_back({k + t[0], k + t[2], k + t[1]});
    }
    points.insert(points.end(), pp.begin(), pp.end());
}

void Mesh::cylinder(double rx, double ry, double height) {
    std::vector<Point3> p;
    for (int ring = 0; ring < 2; ++ring) {
        for (int k = 0; k < 12; ++k) {
            const double t = 2.0 * std::numbers::pi * k / 12.0;
            p.push_back({rx * std::cos(t), ry * std::sin(t), ring == 0 ? 0.0 : height});
        }
    }
    // Points 0 to 11 are the bottom ring and 12 to 23 the top one, so the cap centres are 24 and
    // 25.
    p.push_back({0, 0, 0});
    p.push_back({0, 0, height});
    std::vector<Triangle> t;
    for (std::uint32_t i = 0; i < 12; ++i) {
        const std::uint32_t j = i == 11 ? 0 : i + 1;
        t.push_back({i, j, j + 12});
        t.push_back({i, j + 12, i + 12});
        t.push_back({24, j, i});
        t.push_back({25, i + 12, j + 12});
    }
    add(p, t, {0, 0, height * 0.5});
}

void Mesh::ellipsoid(const Point3& c, const Point3& r, std::uint32_t s, std::uint32_t n) {
    // Fewer than two rings would make the unsigned n - 2 below wrap around.
    n = std::max<std::uint32_t>(n, 3);
    s = std::max<std::uint32_t>(s, 1);
    std::vector<Point3> p;
    p.push_back({c.x, c.y, c.z + r.z});
    for (std::uint32_t k = 1; k < n; ++k) {
        const double phi = k * std::numbers::pi / n;
        for (std::uint32_t j = 0; j < s; ++j) {
            const double theta = j * 2.0 * std::numbers::pi / s;
            p.push_back({c.x + r.x * std::sin(phi) * std::cos(theta), c.y + r.y * std::sin(phi) * std::sin(theta),
                         c.z + r.z * std::cos(phi)});
        }
    }
    // Point 0 is the top pole and the rings follow from 1. With s = 16 and n = 10 the bottom pole
    // is 145, and the lowest ring, starting after o = 128, is 129 to 144.
    const std::uint32_t last = 1 + s * (n - 1);
    p.push_back({c.x, c.y, c.z - r.z});
    std::vector<Triangle> t;
    const std::uint32_t o = s * (n - 2);
    for (std::uint32_t l = 1; l <= s; ++l) {
        const std::uint32_t m = l == s ? 1 : l + 1;
        t.push_back({0, l, m});
        t.push_back({last, o + m, o + l});
        // Joins neighbouring rings, n - 2 bands in all. Written as b + 3 <= n, the bound needs no
        // unsigned subtraction.
        for (std::uint32_t b = 0; b + 3 <= n; ++b) {
            t.push_back({b * s + l, (b + 1) * s + l, (b + 1) * s + m});
            t.push_back({b * s + l, (b + 1) * s + m, b * s + m});
        }
    }
    add(p, t, c);
}

void Mesh::block(double x_size, double y_size, double z0, double z1) {
    const double hx = x_size / 2.0;
    const double hy = y_size / 2.0;
    const std::vector<Point3> p = {{-hx, -hy, z0}, {hx, -hy, z0}, {hx, hy, z0}, {-hx, hy, z0},
                                   {-hx, -hy, z1}, {hx, -hy, z1}, {hx, hy, z1}, {-hx, hy, z1}};
    // The corner order here is not uniformly outward; add() turns the triangles that need it.
    const std::vector<Triangle> t = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                     {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    add(p, t, {0, 0, (z0 + z1) / 2.0});
}

// The crown takes the top 60% of the height and the trunk runs slightly into it, leaving no gap.
// For h = 20 the crown spans 8 to 20 and the trunk ends at 8.6.
Mesh tree(double a, double b, double h) {
    const double r = std::clamp(std::min(a, b) * 0.06, 0.1, 1.5);
    const double c = 0.6 * h;
    const double t = (h - c) + c * 0.05;
    Mesh m;
    m.cylinder(r, r, t);
    m.ellipsoid({0, 0, h - 0.5 * c}, {a * 0.5, b * 0.5, 0.5 * c}, 16, 10);
    return m;
}

// The head sits on the body and its top meets the box height: for h = 7 and a wide enough box, r =
// 0.5, the body ends at 6 and the head at 7.
Mesh person(double a, double b, double h) {
    const double r = std::min(h / 14.0, std::min(a, b) * 0.5);
    const double f = h - 2.0 * r;
    Mesh m;
    m.cylinder(0.4 * a, 0.4 * b, f);
    m.ellipsoid({0, 0, f + r}, {r, r, r}, 12, 8);
    return m;
}

Mesh car(double a, double b, double h) {
    const double e = h * 0.5;
    // The upper block is shortened more along the longer side: a 15 x 6 box gets a 9 x 5.4 top.
    const auto [p, q] = a < b ? std::pair{0.9, 0.6} : std::pair{0.6, 0.9};
    Mesh m;
    m.block(a, b, 0.0, e);
    m.block(a * p, b * q, e, h);
    return m;
}

std::uint64_t attach_stand_ins(std::vector<IfcEntity>& entities) {
    // Keyed by position in the entity list. It is filled in a pass of its own, so a property set
    // may stand before or after its element; a later set for the same element overwrites the
    // earlier category.
    std::map<std::size_t, std::string> categories;
    for (const auto& entity : entities) {
        const auto* ps = entity.as<ElementPropertySet>();
        if (!ps || ps->set.name != "Other") continue;
        const PropertyValue* v = first(ps->set, "Category");
        if (!v) continue;
        if (const std::string* t = text_value(*v)) categories[ps->element] = *t;
    }

    std::uint64_t count = 0;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        auto* e = std::get_if<Element>(&entities[i].value);
        // An element that already has a solid or a mapped representation keeps it, so a second
        // call adds nothing to elements served by the first.
        if (!e || e->solid || e->representation_map || !e->property_set || !e->profile) continue;
        const PropertyValue* refusal = first(*e->property_set, "SavedMeshRefusal");
        const std::string* refusal_text = refusal ? text_value(*refusal) : nullptr;
        if (!refusal_text || *refusal_text != "no_saved_mesh") continue;
        const auto category = categories.find(i);
        if (category == categories.end()) continue;
        const auto box = rectangle_box(*e->profile);
        if (!box || !usable(box->h) || !usable(box->a) || !usable(box->b)) continue;
        auto mesh = shape_for(category->second, *box);
        if (!mesh) continue;
        e->solid = SolidShape{SolidShape::TriangulatedMesh{std::move(mesh->points), std::move(mesh->triangles)}};
        // Relabels the body's source so that it no longer reads as a record box. An element
        // without this property gets none added.
        for (auto& p : e->property_set->properties)
            if (p.name == "BodySource") p.value = PropertyValue::Text("skelvane_stand_in");
        ++count;
    }
    return count;
}

}  // namespace skelvane_rvt
