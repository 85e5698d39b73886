// The value rules that every exchange record shares: numbers, points,
// flags, colours, lineweights and the text clean-ups.

#include <algorithm>
#include <cmath>

#include "skelvane_dwg/exchange_reader.hpp"
#include "support/text.hpp"

namespace skelvane_dwg::exchange {

const json* present(const json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const json* member(const json& object, std::string_view key) {
    const json* value = present(object, key);
    return value == nullptr || value->is_null() ? nullptr : value;
}

json take(json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end()) return json();
    return std::move(*it);
}

bool is_control(char32_t c) noexcept { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::optional<double> number(const json& value) {
    double d = 0;
    switch (value.type()) {
        case json::value_t::number_unsigned:
            d = static_cast<double>(value.get_ref<const json::number_unsigned_t&>());
            break;
        case json::value_t::number_integer:
            d = static_cast<double>(value.get_ref<const json::number_integer_t&>());
            break;
        case json::value_t::number_float: d = value.get_ref<const json::number_float_t&>(); break;
        default: return std::nullopt;
    }
    if (!std::isfinite(d) || std::fabs(d) > kNumberLimit) return std::nullopt;
    return d;
}

Result<std::optional<double>> optional_number(const json& object, std::string_view key, std::string_view at) {
    const json* value = member(object, key);
    if (value == nullptr) return std::optional<double>{};
    if (const auto d = number(*value)) return d;
    return fail("{}: \"{}\" must be a finite number of at most 1e15", at, key);
}

Result<double> required_number(const json& object, std::string_view key, std::string_view at) {
    auto value = optional_number(object, key, at);
    if (!value) return std::unexpected(std::move(value.error()));
    if (!*value) return fail("{}: \"{}\" is missing", at, key);
    return **value;
}

Result<double> number_or(const json& object, std::string_view key, std::string_view at, double fallback) {
    auto value = optional_number(object, key, at);
    if (!value) return std::unexpected(std::move(value.error()));
    return value->value_or(fallback);
}

std::optional<Point3> point_value(const json& value) {
    if (!value.is_array() || value.size() != 3) return std::nullopt;
    Point3 p{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto d = number(value[i]);
        if (!d) return std::nullopt;
        p[i] = *d;
    }
    return p;
}

Result<std::optional<Point3>> optional_point(const json& object, std::string_view key, std::string_view at) {
    const json* value = member(object, key);
    if (value == nullptr) return std::optional<Point3>{};
    if (const auto p = point_value(*value)) return p;
    return fail("{}: \"{}\" must be [x, y, z] with finite numbers", at, key);
}

Result<Point3> point(const json& object, std::string_view key, std::string_view at) {
    auto value = optional_point(object, key, at);
    if (!value) return std::unexpected(std::move(value.error()));
    if (!*value) return fail("{}: \"{}\" is missing", at, key);
    return **value;
}

std::optional<Point2> plan_point(const json& value) {
    if (!value.is_array() || value.size() < 2 || value.size() > 3) return std::nullopt;
    Point2 p{};
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto d = number(value[i]);
        if (!d) return std::nullopt;
        if (i < 2) p[i] = *d;
    }
    return p;
}

Result<std::vector<Point3>> points(const json* value, std::string_view key, std::size_t limit, std::string_view at) {
    if (value == nullptr || !value->is_array()) return fail("{}: \"{}\" must be an array of [x, y, z] points", at, key);
    if (value->size() > limit) return fail("{}: \"{}\" has more than {} points", at, key, limit);
    std::vector<Point3> out;
    out.reserve(value->size());
    for (const json& element : *value) {
        const auto p = point_value(element);
        if (!p) return fail("{}: \"{}\" must hold [x, y, z] points with finite numbers", at, key);
        out.push_back(*p);
    }
    return out;
}

Result<bool> flag(const json& object, std::string_view key, std::string_view at, bool fallback) {
    const json* value = member(object, key);
    if (value == nullptr) return fallback;
    if (!value->is_boolean()) return fail("{}: \"{}\" must be true or false", at, key);
    return value->get<bool>();
}

namespace {

// A colour component: a whole number from 0 to 255 in integer or float form.
std::optional<std::uint32_t> color_component(const json& value) {
    switch (value.type()) {
        case json::value_t::number_unsigned: {
            const auto v = value.get_ref<const json::number_unsigned_t&>();
            if (v <= 255) return static_cast<std::uint32_t>(v);
            return std::nullopt;
        }
        case json::value_t::number_integer: {
            const auto v = value.get_ref<const json::number_integer_t&>();
            if (v >= 0 && v <= 255) return static_cast<std::uint32_t>(v);
            return std::nullopt;
        }
        case json::value_t::number_float: {
            const double v = value.get_ref<const json::number_float_t&>();
            if (v >= 0 && v <= 255 && std::trunc(v) == v) return static_cast<std::uint32_t>(v);
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

constexpr std::int16_t kLineweights[] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                         53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

}  // namespace

Result<std::optional<std::uint32_t>> color(const json& object, std::string_view at) {
    const json* value = member(object, "color");
    if (value == nullptr) return std::optional<std::uint32_t>{};
    if (value->is_array() && (value->size() == 3 || value->size() == 4)) {
        std::uint32_t packed = 0;
        bool ok = true;
        for (std::size_t i = 0; i < value->size() && ok; ++i) {
            const auto c = color_component((*value)[i]);
            ok = c.has_value();
            if (ok) packed |= *c << (8 * i);
        }
        if (ok) return std::optional<std::uint32_t>{packed};
    }
    return fail("{}: \"color\" must be [r, g, b] or [r, g, b, index] with whole numbers from 0 to 255", at);
}

Result<std::optional<std::int16_t>> lineweight(const json& object, std::string_view at) {
    const json* value = member(object, "lineweight");
    if (value == nullptr) return std::optional<std::int16_t>{};
    std::optional<std::int64_t> v;
    if (value->is_number_unsigned()) {
        const auto u = value->get_ref<const json::number_unsigned_t&>();
        if (u <= 211) v = static_cast<std::int64_t>(u);
    } else if (value->is_number_integer()) {
        v = value->get_ref<const json::number_integer_t&>();
    }
    if (v && std::ranges::find(kLineweights, *v) != std::end(kLineweights)) {
        return std::optional<std::int16_t>{static_cast<std::int16_t>(*v)};
    }
    return fail("{}: \"lineweight\" must be one of 0, 5, 9, ... 211", at);
}

std::string controls_to_spaces(std::string_view s, bool keep_line_feed) {
    std::string out;
    out.reserve(s.size());
    for (const support::text::CodePoint cp : support::text::code_points(s)) {
        if (is_control(cp.value) && !(keep_line_feed && cp.value == U'\n')) {
            out += ' ';
        } else {
            support::text::append_utf8(out, cp.value);
        }
    }
    return out;
}

std::string without_controls(std::string_view s, std::size_t max_chars) {
    std::string out;
    std::size_t kept = 0;
    for (const support::text::CodePoint cp : support::text::code_points(s)) {
        if (kept == max_chars) break;
        if (is_control(cp.value)) continue;
        support::text::append_utf8(out, cp.value);
        ++kept;
    }
    return out;
}

Result<std::string> table_text(const json& object, std::string_view key, std::string_view at) {
    const json* value = member(object, key);
    if (value == nullptr) return std::string();
    if (!value->is_string()) return fail("{}: \"{}\" must be a string", at, key);
    return without_controls(value->get_ref<const std::string&>(), kMaxNameChars);
}

}  // namespace skelvane_dwg::exchange
