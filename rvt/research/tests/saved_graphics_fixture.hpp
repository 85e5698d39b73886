#pragma once
// Saved-graphics object graphs built in the test: objects are added first,
// then given values whose pointer fields record a matching edge, the way
// the graph decoder leaves them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_parameters.hpp"

namespace saved_graphics_fixture {

using rvt::research::graph_value::Fv;
using rvt::research::native_parameters::GraphObject;
using rvt::research::native_parameters::ObjectGraph;
using Members = std::vector<std::pair<std::string_view, Fv>>;

inline Fv u(std::uint64_t v) { return Fv::u64(v); }
inline Fv i(std::int64_t v) { return Fv::i64(v); }
inline Fv f(double v) { return Fv::f64(v); }
inline Fv flag(bool v) { return Fv::boolean(v); }
inline Fv list(std::vector<Fv> items) { return Fv::list(std::move(items)); }
inline Fv nums(std::initializer_list<double> vs) {
    std::vector<Fv> out;
    for (const double v : vs) out.push_back(Fv::f64(v));
    return Fv::list(std::move(out));
}
inline Fv obj(Members m) { return Fv::object(std::move(m)); }
inline Fv null_ptr() { return Fv::pointer_value(0, std::nullopt, 0); }
inline Fv id(std::int64_t v) { return Fv::object({{"m_id", Fv::object({{"m_id64", Fv::i64(v)}})}}); }

struct Builder {
    ObjectGraph g;
    std::uint64_t next_offset = 8;

    // Tokens are the position plus 100; class tags the position plus 20.
    std::size_t add(std::string class_name) {
        GraphObject o;
        o.class_name = std::move(class_name);
        o.value = Fv::object({});
        o.token = static_cast<std::uint32_t>(g.objects.size() + 100);
        o.class_tag = static_cast<std::uint16_t>(g.objects.size() + 20);
        g.objects.push_back(std::move(o));
        return g.objects.size() - 1;
    }
    std::size_t add(std::string class_name, Members m) {
        const auto p = add(std::move(class_name));
        set(p, std::move(m));
        return p;
    }
    void set(std::size_t position, Members m) { g.objects[position].value = Fv::object(std::move(m)); }
    // A pointer held by `source` naming `target`, with its edge.
    Fv ptr(std::size_t source, std::size_t target) {
        const auto offset = next_offset++;
        const auto& t = g.objects[target];
        g.edges.push_back({source, offset, target, t.token, t.class_tag});
        return Fv::pointer_value(t.token, t.class_tag, offset);
    }
    Fv ptrs(std::size_t source, std::vector<std::size_t> targets) {
        std::vector<Fv> out;
        for (const auto t : targets) out.push_back(ptr(source, t));
        return Fv::list(std::move(out));
    }
};

// A 3x3 and translation as an "InstanceInfo"'s "m_Trf".
inline Fv trf(std::array<double, 9> m, std::array<double, 3> t) {
    return obj({{"m_3x3", list({nums({m[0], m[1], m[2]}), nums({m[3], m[4], m[5]}), nums({m[6], m[7], m[8]})})},
                {"m_or", nums({t[0], t[1], t[2]})}});
}
inline Fv translation(double x, double y, double z) { return trf({1, 0, 0, 0, 1, 0, 0, 0, 1}, {x, y, z}); }

inline Fv ginfo(std::uint64_t flags, std::int64_t tag = -1) {
    return obj({{"m_flags", u(flags)}, {"m_tag", tag < 0 ? Fv{} : u(static_cast<std::uint64_t>(tag))}});
}

}  // namespace saved_graphics_fixture
