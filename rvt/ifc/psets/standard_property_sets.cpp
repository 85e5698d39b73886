#include "rvt/ifc/psets/standard_property_sets.hpp"

#include <algorithm>

namespace rvt::ifc::standard_property_sets {

namespace detail {

std::string_view next_token(std::string_view s, std::size_t& pos) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    const std::size_t start = pos;
    while (pos < s.size() && s[pos] != ' ') ++pos;
    return s.substr(start, pos - start);
}

std::optional<StandardPropertyKind> kind_of_code(char code) {
    using K = StandardPropertyKind;
    switch (code) {
        case 'B': return K::Boolean;
        case 'I': return K::Identifier;
        case 'L': return K::Label;
        case 'T': return K::Text;
        case 'C': return K::Count;
        case 'N': return K::Integer;
        case 'G': return K::Length;
        case 'P': return K::PositiveLength;
        case 'U': return K::ThermalTransmittance;
        default: return std::nullopt;
    }
}

Applicable applicable_of(std::string_view token) {
    const auto slash = token.find('/');
    if (slash == std::string_view::npos) return {token, std::nullopt};
    return {token.substr(0, slash), token.substr(slash + 1)};
}

std::optional<TypedProperty> typed_of(std::string_view token) {
    const auto colon = token.rfind(':');
    if (colon == std::string_view::npos || colon + 2 != token.size()) return std::nullopt;
    const auto kind = kind_of_code(token.back());
    if (!kind) return std::nullopt;
    return TypedProperty{token.substr(0, colon), *kind};
}

}  // namespace detail

const StandardPropertySet* standard_set(std::string_view name) {
    const auto sets = all_sets();
    const auto it = std::lower_bound(sets.begin(), sets.end(), name,
                                     [](const StandardPropertySet& s, std::string_view n) { return s.name < n; });
    return it != sets.end() && it->name == name ? &*it : nullptr;
}

std::optional<std::string_view> supertype_of(std::string_view ifc_class) {
    const auto pairs = ifc4_supertypes();
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), ifc_class,
                                     [](const auto& p, std::string_view c) { return p.first < c; });
    if (it == pairs.end() || it->first != ifc_class) return std::nullopt;
    return it->second;
}

bool StandardPropertySet::applies_to(std::string_view ifc_class, std::optional<std::string_view> predefined_type) const {
    std::optional<std::string_view> c = ifc_class;
    // The hierarchy is a tree of bounded depth; the cap guards the table.
    for (int depth = 0; c && depth < 32; ++depth, c = supertype_of(*c)) {
        bool found = false;
        for_each_applicable([&](const Applicable& a) {
            if (found || a.ifc_class != *c) return;
            found = predefined_type ? (!a.predefined_type || *a.predefined_type == *predefined_type) : !a.predefined_type;
        });
        if (found) return true;
    }
    return false;
}

std::optional<StandardPropertyKind> StandardPropertySet::property_kind(std::string_view property) const {
    std::optional<StandardPropertyKind> out;
    for_each_property([&](const TypedProperty& p) {
        if (!out && p.name == property) out = p.kind;
    });
    return out;
}

}  // namespace rvt::ifc::standard_property_sets
