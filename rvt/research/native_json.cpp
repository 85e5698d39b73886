/*
 * Reads ids and coordinate triples from decoded values, answering nullopt for a wrong shape or
 * range. The id readers differ in the paths they accept and in whether a negative id passes.
 */
#include "rvt/research/native_json.hpp"

#include <cmath>
#include <limits>

namespace rvt::research::native_json {

namespace {

// The first unsigned value that a signed 64-bit integer cannot hold.
constexpr std::uint64_t kSignedLimit = std::uint64_t{1} << 63;

std::optional<std::int64_t> signed_id(const Fv* v) noexcept {
    if (!v) return std::nullopt;
    if (const auto* i = v->as_i64()) return *i;
    if (const auto* u = v->as_u64(); u && *u < kSignedLimit) return static_cast<std::int64_t>(*u);
    return std::nullopt;
}

}  // namespace

// Unlike the signed readers, this one refuses negative ids.
std::optional<std::uint64_t> element_id(const Fv& value) noexcept {
    const Fv* v = value.pointer("/m_id/m_id64");
    if (!v) return std::nullopt;
    if (const auto* i = v->as_i64(); i && *i >= 0) return static_cast<std::uint64_t>(*i);
    if (const auto* u = v->as_u64(); u && *u < kSignedLimit) return *u;
    return std::nullopt;
}

std::optional<std::int64_t> element_id_i64(const Fv& value) noexcept { return signed_id(value.pointer("/m_id/m_id64")); }

std::optional<std::int64_t> identifier_i64(const Fv& value) noexcept {
    const auto* o = value.as_obj();
    if (!o) return std::nullopt;
    const Fv* inner = o->get("m_id");
    if (!inner || !inner->as_obj()) return std::nullopt;
    const Fv* id = inner->get("m_id64");
    // The fallback applies only when "m_id64" is absent; one that is present but unreadable still
    // gives nullopt.
    if (!id) id = inner->get("m_id");
    return signed_id(id);
}

std::optional<std::array<double, 3>> finite_triple(const Fv& value) noexcept {
    const auto* l = value.as_list();
    if (!l || l->size() != 3) return std::nullopt;
    std::array<double, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto d = (*l)[i].as_f64();
        // One NaN or infinite coordinate discards the whole triple.
        if (!d || !std::isfinite(*d)) return std::nullopt;
        out[i] = *d;
    }
    return out;
}

}  // namespace rvt::research::native_json
