/*
 * Looks up instance fields by scanning the span from the front, so the earliest match wins. The
 * text, float, bool, id and list readers go through first_of_kind, which passes over a field of
 * the right name but another kind, and they turn a miss into an empty optional or a null pointer.
 * Returned pointers and string views point into the caller's fields and must not outlive them.
 */
#include "rvt/ifc/mapping/fields.hpp"

#include <bit>
#include <limits>

namespace rvt::ifc::mapping {

using K = InstanceField::Kind;

bool has_field(Fields fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (n == name) return true;
    return false;
}

const InstanceField* first_named(Fields fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (n == name) return &v;
    return nullptr;
}

const InstanceField* first_of_kind(Fields fields, std::string_view name, InstanceField::Kind kind) {
    for (const auto& [n, v] : fields)
        if (v.kind == kind && n == name) return &v;
    return nullptr;
}

std::optional<std::string_view> text_field(Fields fields, std::string_view name) {
    if (const auto* f = first_of_kind(fields, name, K::Text)) return std::string_view(f->text);
    return std::nullopt;
}

std::optional<double> float_field(Fields fields, std::string_view name) {
    if (const auto* f = first_of_kind(fields, name, K::Float)) return f->number;
    return std::nullopt;
}

std::optional<bool> bool_field(Fields fields, std::string_view name) {
    if (const auto* f = first_of_kind(fields, name, K::Bool)) return f->flag;
    return std::nullopt;
}

std::optional<std::int64_t> integer_value(const InstanceField& f) {
    if (f.kind != K::Integer) return std::nullopt;
    // A signed field keeps its bits in the unsigned value, so they are reinterpreted: all ones
    // reads as -1.
    if (f.is_signed) return std::bit_cast<std::int64_t>(f.value);
    // An unsigned value of 2^63 or more is refused rather than wrapped to a negative number.
    if (f.value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(f.value);
}

std::optional<double> float_value(const InstanceField& f) {
    if (f.kind != K::Float) return std::nullopt;
    return f.number;
}

std::optional<std::int64_t> integer_field(Fields fields, std::string_view name) {
    for (const auto& [n, v] : fields) {
        if (n != name) continue;
        // A value that does not convert leaves the search running, so a later field of the same
        // name can still supply the number.
        if (auto i = integer_value(v)) return i;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> id_field(Fields fields, std::string_view name) {
    if (const auto* f = first_of_kind(fields, name, K::Reference)) return f->reference_id();
    return std::nullopt;
}

const std::vector<InstanceField>* list_field(Fields fields, std::string_view name) {
    if (const auto* f = first_of_kind(fields, name, K::List)) return &f->list;
    return nullptr;
}

bool any_bool_true(Fields fields, std::string_view name) {
    // A false field does not end the search, unlike in bool_field, where the first boolean
    // decides.
    for (const auto& [n, v] : fields)
        if (v.kind == K::Bool && v.flag && n == name) return true;
    return false;
}

std::optional<std::vector<double>> floats_of(const InstanceField& f) {
    if (f.kind != K::List) return std::nullopt;
    std::vector<double> out;
    out.reserve(f.list.size());
    for (const auto& item : f.list) {
        // One item of another kind refuses the whole list; an empty list gives an empty vector,
        // not none.
        if (item.kind != K::Float) return std::nullopt;
        out.push_back(item.number);
    }
    return out;
}

std::optional<std::vector<double>> float_list(const InstanceField& f, std::size_t n) {
    if (f.kind != K::List || f.list.size() != n) return std::nullopt;
    return floats_of(f);
}

}  // namespace rvt::ifc::mapping
