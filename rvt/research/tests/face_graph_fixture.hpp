#pragma once
// Saved-graphics graphs built in the test: faces on planes and cylinders
// with their loops, edges and edge samples. Every object carries its own
// token and pointers resolve by token.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_parameters.hpp"

namespace face_graph_fixture {

using rvt::research::graph_value::Fv;
using rvt::research::native_parameters::GraphObject;
using rvt::research::native_parameters::ObjectGraph;
using Members = std::vector<std::pair<std::string_view, Fv>>;
using UV = std::array<double, 2>;
using XYZ = std::array<double, 3>;

inline Fv nums(std::initializer_list<double> vs) {
    std::vector<Fv> out;
    for (const double v : vs) out.push_back(Fv::f64(v));
    return Fv::list(std::move(out));
}
inline Fv vec(const XYZ& v) { return nums({v[0], v[1], v[2]}); }
inline Fv uv(const UV& p) { return nums({p[0], p[1]}); }
inline Fv list(std::vector<Fv> items) { return Fv::list(std::move(items)); }
inline Fv null_pointer() { return Fv::pointer_value(0, std::nullopt, 0); }

// One edge of a loop: its samples on the face's side (first, interior...,
// last) and, for an edge shared with another face, that face and its
// samples on the other side.
struct EdgeSpec {
    std::vector<UV> samples;
    std::optional<std::size_t> other_face;
    std::vector<UV> other_samples;
    // An edge already made by the other face's loop, which this face takes
    // as its side 1.
    std::optional<std::size_t> reuse;
};

struct Builder {
    ObjectGraph graph;

    std::size_t add(std::string class_name, Members members = {}) {
        GraphObject o;
        o.class_name = std::move(class_name);
        o.value = Fv::object(std::move(members));
        o.token = static_cast<std::uint32_t>(graph.objects.size() + 1);
        graph.objects.push_back(std::move(o));
        return graph.objects.size() - 1;
    }
    void set(std::size_t i, Members members) { graph.objects[i].value = Fv::object(std::move(members)); }
    Fv ptr(std::size_t i) const { return Fv::pointer_value(graph.objects[i].token, std::nullopt, 1000 + i); }
    Fv ptr(std::optional<std::size_t> i) const { return i ? ptr(*i) : null_pointer(); }

    std::size_t plane(const XYZ& origin, const XYZ& x, const XYZ& y, bool orient = false) {
        return add("Plane", {{"m_origin", vec(origin)}, {"m_xVec", vec(x)}, {"m_yVec", vec(y)},
                             {"m_orientFlag", Fv::boolean(orient)}});
    }

    std::size_t cylinder(const XYZ& center, double radius, const XYZ& x, const XYZ& y, const XYZ& z, const UV& lo,
                         const UV& hi, bool orient = false) {
        return add("CylSurf", {{"m_center", vec(center)},
                               {"m_radius", Fv::f64(radius)},
                               {"m_xVec", vec(x)},
                               {"m_yVec", vec(y)},
                               {"m_zVec", vec(z)},
                               {"m_Envelope", Fv::object({{"m_corners", list({uv(lo), uv(hi)})}})},
                               {"m_orientFlag", Fv::boolean(orient)}});
    }

    // A face with no loops yet; `loops` below fills them in.
    std::size_t face(std::size_t surface, std::uint64_t flags = 2, std::vector<Fv> regions = {}) {
        const std::size_t f = add("Face");
        face_members(f, surface, flags, std::move(regions), std::nullopt);
        return f;
    }
    void face_members(std::size_t f, std::size_t surface, std::uint64_t flags, std::vector<Fv> regions,
                      std::optional<std::size_t> first_loop) {
        set(f, {{"m_pFirstLoop", ptr(first_loop)},
                {"m_faceRegions", list(std::move(regions))},
                {"m_pSurf", ptr(surface)},
                {"m_faceFlags_v9", Fv::u64(flags)},
                {"m_GInfo", Fv::object({{"m_tag", Fv::i64(7)}})},
                {"m_renderStyleId", Fv::i64(-1)}});
    }

    static Fv sample(const UV& own, std::size_t side, const std::optional<UV>& other) {
        std::vector<Fv> both(2, other ? uv(*other) : Fv::null());
        both[side] = uv(own);
        return Fv::object({{"uv", list(std::move(both))}});
    }

    // Appends a loop of the given edges to the face (after its other loops);
    // returns the loop and the edge objects. The face is on side 0 of every
    // edge, the other face (if any) on side 1.
    std::pair<std::size_t, std::vector<std::size_t>> loop(std::size_t f, const std::vector<EdgeSpec>& edges) {
        const std::size_t l = add("EdgeLoop");
        std::vector<std::size_t> ids;
        for (const auto& e : edges) ids.push_back(e.reuse ? *e.reuse : add("Edge"));
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const auto& e = edges[i];
            const Fv next_edge = i + 1 < edges.size() ? ptr(ids[i + 1]) : ptr(l);
            if (e.reuse) {
                const Fv& n = graph.objects[*e.reuse].value["m_next"];
                replace(*e.reuse, "m_next", list({n.as_list()->front(), next_edge}));
                continue;
            }
            auto other = [&](std::size_t k) -> std::optional<UV> {
                if (e.other_samples.empty()) return std::nullopt;
                return e.other_samples[k];
            };
            std::vector<Fv> interior;
            for (std::size_t k = 1; k + 1 < e.samples.size(); ++k) interior.push_back(sample(e.samples[k], 0, other(k)));
            const std::size_t last = e.samples.size() - 1;
            const Fv next = i + 1 < edges.size() ? ptr(ids[i + 1]) : ptr(l);
            set(ids[i], {{"m_pFace", list({ptr(f), ptr(e.other_face)})},
                         {"m_next", list({next, null_pointer()})},
                         {"m_firstAndLastEdgePnts", list({sample(e.samples[0], 0, other(0)),
                                                          sample(e.samples[last], 0, other(last))})},
                         {"m_interiorEdgePnts", list(std::move(interior))}});
        }
        set(l, {{"m_open", Fv::boolean(false)},
                {"m_pFace", ptr(f)},
                {"m_next", edges.empty() ? ptr(l) : ptr(ids[0])},
                {"m_nextLoop", null_pointer()}});
        // Link it after the face's last loop.
        const Fv& fv = graph.objects[f].value;
        std::optional<std::size_t> prev;
        for (auto p = first_loop(f); p; p = next_loop(*p)) prev = p;
        if (prev)
            replace(*prev, "m_nextLoop", ptr(l));
        else
            replace(f, "m_pFirstLoop", ptr(l));
        (void)fv;
        return {l, ids};
    }

    // A loop of straight edges through the ring's points.
    std::size_t polygon_loop(std::size_t f, const std::vector<UV>& ring) {
        std::vector<EdgeSpec> edges;
        for (std::size_t i = 0; i < ring.size(); ++i) edges.push_back({{ring[i], ring[(i + 1) % ring.size()]}, {}, {}});
        return loop(f, edges).first;
    }

    // Replaces (or adds) one member of an object's value.
    void replace(std::size_t i, std::string_view name, Fv value) {
        const auto* o = graph.objects[i].value.as_obj();
        Members m;
        bool done = false;
        for (std::size_t k = 0; k < o->values.size(); ++k) {
            const std::string_view n = (*o->names)[k];
            if (n == name && !done) {
                m.emplace_back(n, value);
                done = true;
            } else {
                m.emplace_back(n, o->values[k]);
            }
        }
        if (!done) m.emplace_back(name, std::move(value));
        set(i, std::move(m));
    }
    void remove(std::size_t i, std::string_view name) {
        const auto* o = graph.objects[i].value.as_obj();
        Members m;
        for (std::size_t k = 0; k < o->values.size(); ++k)
            if ((*o->names)[k] != name) m.emplace_back((*o->names)[k], o->values[k]);
        set(i, std::move(m));
    }

    std::optional<std::size_t> target(const Fv& p) const {
        const auto* t = p.get("pointer_token");
        if (!t || !t->as_u64() || *t->as_u64() == 0) return std::nullopt;
        return static_cast<std::size_t>(*t->as_u64() - 1);
    }
    std::optional<std::size_t> first_loop(std::size_t f) const { return target(graph.objects[f].value["m_pFirstLoop"]); }
    std::optional<std::size_t> next_loop(std::size_t l) const { return target(graph.objects[l].value["m_nextLoop"]); }
};

}  // namespace face_graph_fixture
