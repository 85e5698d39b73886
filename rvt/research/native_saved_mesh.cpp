/*
 * Follows pointer values inside an object graph, reads stored points and builds unit normals,
 * turning bad input into invalid-input errors. A pointer is settled first by the edge recorded for
 * its holder and offset, and by its token alone when there is no such edge. Either route must lead
 * to exactly one object, so an ambiguous pointer is an error rather than a guess.
 */
#include "rvt/research/native_saved_mesh.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>

namespace rvt::research::native_saved_mesh {

using rvt::error::Error;

std::unexpected<Error> fail(std::string message) { return std::unexpected(Error::invalid_input(std::move(message))); }

// An error of another kind contributes its full text, but the result is an invalid-input error
// either way.
Error with_context(std::string_view context, const Error& error) {
    const std::string inner = error.kind() == rvt::error::Kind::InvalidInput ? error.message() : error.text();
    return Error::invalid_input(fmt::format("{}: {}", context, inner));
}

namespace {

// Only the unsigned kind counts for the fields of a pointer value.
std::optional<std::uint64_t> unsigned_field(const graph_value::Obj& o, std::string_view name) {
    const Fv* v = o.get(name);
    if (!v) return std::nullopt;
    if (const auto* u = v->as_u64()) return *u;
    return std::nullopt;
}

}  // namespace

Result<std::optional<std::size_t>> PointerIndex::resolve(std::size_t source, const Fv& value) const {
    const auto* o = value.as_obj();
    const auto token = o ? unsigned_field(*o, "pointer_token") : std::nullopt;
    if (!token) return fail("missing pointer token");
    if (*token == 0) return std::optional<std::size_t>{};
    const auto offset = unsigned_field(*o, "offset");
    if (!offset) return fail("pointer offset");
    const auto& objects = graph_->objects;
    // A recorded edge is decisive: once one is found, any mismatch fails the pointer and the token
    // lookup below is not tried.
    if (const auto it = lookup_->by_edge.find({source, *offset}); it != lookup_->by_edge.end() && !it->second.empty()) {
        if (it->second.size() > 1) return fail("ambiguous pointer edge");
        const auto& edge = graph_->edges[it->second.front()];
        if (edge.target >= objects.size()) return fail("pointer target out of bounds");
        const auto& target = objects[static_cast<std::size_t>(edge.target)];
        if (edge.token != *token || target.class_tag != edge.class_tag) return fail("pointer edge metadata mismatch");
        if (const auto tag = unsigned_field(*o, "class_tag"); tag && *tag != target.class_tag)
            return fail("pointer target class mismatch");
        return std::optional<std::size_t>{static_cast<std::size_t>(edge.target)};
    }
    // This token marks an anonymous pointer, which only an edge can settle, so it is refused
    // before the token lookup.
    if (*token == std::numeric_limits<std::uint32_t>::max()) return fail("unresolved anonymous pointer");
    // Larger tokens skip the lookup, because the cast would shorten them to a different token.
    if (*token <= std::numeric_limits<std::uint32_t>::max()) {
        const auto it = lookup_->by_token.find(static_cast<std::uint32_t>(*token));
        if (it != lookup_->by_token.end() && it->second.size() == 1) return std::optional<std::size_t>{it->second.front()};
    }
    return fail(fmt::format("unresolved or ambiguous token {}", *token));
}

Result<std::optional<std::size_t>> pointer(const ObjectGraph& graph, std::size_t source, const Fv& value) {
    return PointerIndex(graph).resolve(source, value);
}

template <std::size_t N>
Result<std::array<double, N>> point(const Fv& value) {
    const auto* list = value.as_list();
    if (!list) return fail("point array");
    if (list->size() != N) return fail("point dimension");
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto& e = (*list)[i];
        // Only the three number kinds get past this test, so the dereference below is not reached
        // for other values.
        if (!e.as_u64() && !e.as_i64() && !e.as_double()) return fail("point number");
        out[i] = *e.as_f64();
        if (!std::isfinite(out[i])) return fail("nonfinite point");
    }
    return out;
}

template Result<std::array<double, 2>> point<2>(const Fv& value);
template Result<std::array<double, 3>> point<3>(const Fv& value);

Result<Vec3> unit_normal(const Vec3& a, const Vec3& b) {
    const Vec3 c{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // The length also scales with both axes, so very short axes fail like parallel ones. Axes
    // (1,0,0) and (0,2,0) give length 2 and the normal (0,0,1).
    if (!std::isfinite(len) || !(len > 1e-12)) return fail("singular shared plane basis");
    return Vec3{c[0] / len, c[1] / len, c[2] / len};
}

}  // namespace rvt::research::native_saved_mesh
