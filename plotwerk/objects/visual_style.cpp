// The property tables of a visual style: core, extended and legacy order.

#include <cmath>

#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/objects/visual_style_settings.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk {

namespace {

using P = VisualStyleProperty;

// The maker decides the kind a default holds: i32 stores a std::int32_t even for a narrower
// argument. converted goes by that kind when it places a legacy number.
P i32(std::int32_t v, std::int16_t op = 1) { return {v, op}; }
P real(double v, std::int16_t op = 1) { return {v, op}; }
P flag(bool v, std::int16_t op = 1) { return {v, op}; }
P color(Color c, std::int16_t op = 1) { return {c, op}; }

// The numeric value of a property that holds one.
std::optional<double> numeric(const VisualStylePropertyValue& v) {
    if (const auto* a = std::get_if<std::int16_t>(&v)) return *a;
    if (const auto* b = std::get_if<std::int32_t>(&v)) return *b;
    if (const auto* c = std::get_if<double>(&v)) return *c;
    if (const auto* d = std::get_if<bool>(&v)) return *d ? 1.0 : 0.0;
    return std::nullopt;
}

// A legacy property put in the place of a core default: a number takes the
// default's kind when that is a 32-bit integer, a real or a boolean.
P converted(const P& legacy, const P& target, bool absolute) {
    // The operation stays the legacy one. A real going to an integer loses its fraction toward
    // zero: 2.9 gives 2, -2.9 gives -2.
    std::optional<double> n = numeric(legacy.value);
    if (!n) return legacy;
    if (std::holds_alternative<std::int32_t>(target.value))
        return {support::saturating_cast<std::int32_t>(std::trunc(*n)), legacy.operation};
    if (std::holds_alternative<double>(target.value)) return {absolute ? std::fabs(*n) : *n, legacy.operation};
    if (std::holds_alternative<bool>(target.value)) return {*n != 0, legacy.operation};
    return legacy;
}

}  // namespace

// Lays the stored list over 28 defaults in a way chosen by its length, then writes the six
// settings on top, so the result has 28 entries whatever was stored.
std::vector<VisualStyleProperty> VisualStyle::core_properties() const {
    std::vector<P> out = {
        i32(face_lighting_model), i32(face_lighting_quality), i32(face_color_mode), i32(face_modifiers),
        real(0.6), real(30.0), color(Color::index(7)), i32(edge_style_model), i32(edge_style),
        color(Color::by_layer()), color(Color::by_block()), i32(1), i32(1), real(1.0), i32(0),
        color(Color::by_layer()), real(1.0), i32(1), i32(6), i32(2), color(Color::by_layer()), i32(5), i32(0),
        i32(0), flag(false), i32(1), real(0.0), i32(0),
    };
    const auto& stored = stored_properties;
    if (stored.size() >= 28) {
        std::copy(stored.begin(), stored.begin() + 28, out.begin());
    } else if (stored.size() == 24) {
        // Core 4 and 5 drop their sign, which legacy_properties uses for face modifier bits: a
        // legacy -30.0 at index 1 becomes 30.0 at core 5.
        auto put = [&](std::size_t legacy, std::size_t core) {
            out[core] = converted(stored[legacy], out[core], core == 4 || core == 5);
        };
        const std::size_t first[] = {4, 5, 6, 9, 10, 11};
        for (std::size_t i = 0; i < 6; ++i) put(i, first[i]);
        // Legacy 6 to 17 fill core 13 to 24. Legacy 18 and 23 are not read, and core 0 to 3, 7 and
        // 8 get their values from the settings below.
        for (std::size_t i = 6; i <= 17; ++i) put(i, i + 7);
        put(19, 12), put(20, 25), put(21, 26), put(22, 27);
    } else {
        // Fewer than 28 entries reach this branch, so the copy fits; places past the stored end
        // keep their defaults.
        std::copy(stored.begin(), stored.end(), out.begin());
    }
    const std::int32_t settings[] = {face_lighting_model, face_lighting_quality, face_color_mode,
                                     face_modifiers,      edge_style_model,      edge_style};
    const std::size_t at[] = {0, 1, 2, 3, 7, 8};
    // Only the value is replaced, so an operation taken from the stored list survives.
    for (std::size_t i = 0; i < 6; ++i) out[at[i]].value = settings[i];
    return out;
}

std::vector<VisualStyleProperty> VisualStyle::extended_properties() const {
    // All or nothing: 58 or more entries give 28 to 57 of the list, a shorter list gives the 30
    // defaults.
    if (stored_properties.size() > 57)
        return {stored_properties.begin() + 28, stored_properties.begin() + 58};
    return {
        flag(false), flag(true), flag(true), flag(false), flag(false), flag(false), flag(false), flag(false),
        flag(false), i32(50), real(0.0), real(1.0), i32(0), color(Color::rgb(0, 0, 0)), i32(50), i32(3),
        color(Color::rgb(0, 0, 255)), flag(false), i32(50), i32(50), i32(50), flag(false), i32(50),
        color(Color::by_layer(), 0), real(1.0, 0), i32(2), P{std::string("strokes_ogs.tif"), 1}, flag(false),
        real(1.0), real(1.0),
    };
}

std::vector<VisualStyleProperty> VisualStyle::legacy_properties() const {
    if (stored_properties.size() == 24) return stored_properties;
    const std::vector<P> core = core_properties();
    // Index 18 has no core counterpart and keeps this 16-bit zero.
    std::vector<P> out(24, P{std::int16_t{0}, 1});
    const std::size_t from[] = {4, 5, 6, 9, 10, 11};
    for (std::size_t i = 0; i < 6; ++i) out[i] = core[from[i]];
    for (std::size_t i = 6; i <= 17; ++i) out[i] = core[i + 7];
    out[19] = core[12], out[20] = core[25], out[21] = core[26], out[22] = core[27];
    out[23] = real(0.0);
    // The first two reals carry the face modifiers' bits 0 and 1 as their sign.
    for (std::size_t i = 0; i < 2; ++i)
        if (double* d = std::get_if<double>(&out[i].value)) {
            *d = std::fabs(*d);
            // A set bit leaves the real positive, a clear one makes it negative: face_modifiers 2
            // with the defaults gives -0.6 and 30.0. Without the fabs above, a stored negative
            // would flip back.
            if ((face_modifiers & (1 << i)) == 0) *d = -*d;
        }
    return out;
}

void take_visual_style_settings(VisualStyle& s) {
    auto setting = [&](std::size_t at) -> std::optional<std::int32_t> {
        if (at >= s.stored_properties.size()) return std::nullopt;
        if (const auto* v = std::get_if<std::int32_t>(&s.stored_properties[at].value)) return *v;
        return std::nullopt;
    };
    // These indices are the ones core_properties writes the same fields to, so the two must change
    // together.
    if (auto v = setting(0)) s.face_lighting_model = static_cast<std::int16_t>(*v);
    if (auto v = setting(1)) s.face_lighting_quality = static_cast<std::int16_t>(*v);
    if (auto v = setting(2)) s.face_color_mode = static_cast<std::int16_t>(*v);
    if (auto v = setting(3)) s.face_modifiers = *v;
    if (auto v = setting(7)) s.edge_style_model = *v;
    if (auto v = setting(8)) s.edge_style = *v;
}

}  // namespace plotwerk
