#pragma once
// Family form records built in the test: sketch curves with their driver
// and curve objects linked by pointer edges, sketch planes, sketches,
// extrusions and revolutions, and a few whole family documents.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "rvt/research/native_form_geometry.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace family_form_fixture {

using namespace native_graph_fixture;
using rvt::research::native_form_geometry::FormDocument;
using rvt::research::native_form_geometry::Point3;
using rvt::research::native_parameters::Edge;
using Rows = std::array<Point3, 3>;

inline constexpr Rows kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

inline Fv triple(const Point3& p) { return nums({p[0], p[1], p[2]}); }
inline Fv flag(bool b) { return Fv::boolean(b); }
inline Fv pointer(std::uint32_t token, std::uint64_t offset) { return Fv::pointer_value(token, std::nullopt, offset); }

inline ObjectGraph graph(std::vector<GraphObject> objects, std::vector<Edge> edges = {}) {
    ObjectGraph g;
    g.objects = std::move(objects);
    g.edges = std::move(edges);
    return g;
}

// How a curve record is put together; the defaults give a plain sketch
// curve whose pointers resolve.
struct CurveRecord {
    std::int64_t sketch = 10;
    std::int64_t plane = 11;
    bool axis = false;
    bool flip = false;
    bool filled = false;
    int crv_edges = 1;  // edges recorded at the place of "m_pCrv"
};

// Objects: the curve element, its membership, its driver, the curve, and the
// revolution data.
inline ObjectGraph curve_record(GraphObject curve, const CurveRecord& r = {}) {
    curve.token = 4;
    std::vector<GraphObject> objects{
        object("CurveElem", {{"m_sketchPlaneId", id(r.plane)}, {"m_pCurveDriver", pointer(3, 8)}}, 1),
        object("SketchMembership", {{"m_groupId", id(r.sketch)}}, 2),
        object("CurveElemDriver", {{"m_pCrv", pointer(4, 16)}, {"m_flip", flag(r.flip)}}, 3),
        std::move(curve),
        object("RevolutionCurveData", {{"m_bOldAxis", flag(false)}, {"m_axis", flag(r.axis)}}, 5)};
    std::vector<Edge> edges{{0, 8, 2, 3, 0}};
    for (int k = 0; k < r.crv_edges; ++k) edges.push_back({2, 16, 3, 4, 0});
    return graph(std::move(objects), std::move(edges));
}

inline GraphObject line(const Point3& a, const Point3& b) {
    return object("GLine", {{"m_origin", triple(a)}, {"m_dirVec", triple({b[0] - a[0], b[1] - a[1], b[2] - a[2]})},
                            {"m_endParams", nums({0, 1})}});
}

inline GraphObject arc(const Point3& centre, double radius, double a0, double a1, const Point3& x = {1, 0, 0},
                       const Point3& y = {0, 1, 0}, bool filled = false) {
    return object("GArc", {{"m_center", triple(centre)},
                           {"m_xVec", triple(x)},
                           {"m_yVec", triple(y)},
                           {"m_radius", num(radius)},
                           {"m_endParams", nums({a0, a1})},
                           {"m_bFilled", flag(filled)}});
}

inline ObjectGraph sketch_plane(const Rows& rows = kIdentity, const Point3& origin = {0, 0, 0}, bool flip_z = false) {
    return graph({object("SketchPlane", {{"m_flipZ", flag(flip_z)}}),
                  object("Trf", {{"m_3x3", list({triple(rows[0]), triple(rows[1]), triple(rows[2])})}, {"m_or", triple(origin)}})});
}

inline Fv parameter(std::int64_t pid, Fv value) { return obj({{"m_paramId", id(pid)}, {"m_value", std::move(value)}}); }

struct ExtrusionRecord {
    std::int64_t sketch = 10;
    double start = 0.0;
    double end = 1.0;
    bool cutting = false;
    std::optional<std::int64_t> visibility;
    std::optional<bool> always_ref_plane_norm;
};

inline ObjectGraph extrusion_record(const ExtrusionRecord& e = {}) {
    Members root{{"m_cutting", flag(e.cutting)}};
    if (e.always_ref_plane_norm) root.emplace_back("m_alwaysRefPlaneNorm", flag(*e.always_ref_plane_norm));
    std::vector<GraphObject> objects{
        object("ExtrusionElem", std::move(root)),
        object("ExtrusionElemExtrusionHelper", {{"m_sketchId", id(e.sketch)}}),
        object("ParamValueSetDouble",
               {{"m_paramSet", list({parameter(-1001800, num(e.start)), parameter(-1001801, num(e.end))})}})};
    if (e.visibility) objects.push_back(object("ParamValueSetInt", {{"m_paramSet", list({parameter(-1006205, i(*e.visibility))})}}));
    return graph(std::move(objects));
}

// The lines of a closed polygon in the plane z, as curve records of one
// sketch.
inline void insert_polygon(FormDocument& doc, std::uint64_t first_id, const std::vector<std::array<double, 2>>& corners,
                           double z = 0.0, const CurveRecord& r = {}) {
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const auto& a = corners[k];
        const auto& b = corners[(k + 1) % corners.size()];
        doc.insert(first_id + k, curve_record(line({a[0], a[1], z}, {b[0], b[1], z}), r));
    }
}

// A family document whose one extrusion sweeps the unit square from 0 to 1:
// extrusion 100, sketch 10, sketch plane 11, curves 20 to 23.
inline FormDocument box_document(const ExtrusionRecord& e = {}) {
    FormDocument doc;
    doc.insert(100, extrusion_record(e));
    doc.insert(11, sketch_plane());
    insert_polygon(doc, 20, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    return doc;
}

// The twelve triangles of the axis-aligned box from lo to hi, wound outwards.
inline std::pair<std::vector<Point3>, std::vector<std::array<std::uint32_t, 3>>> box_mesh(const Point3& lo, const Point3& hi) {
    std::vector<Point3> p;
    for (int k = 0; k < 8; ++k) p.push_back({k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]});
    std::vector<std::array<std::uint32_t, 3>> t{{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                                {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return {p, t};
}

}  // namespace family_form_fixture
