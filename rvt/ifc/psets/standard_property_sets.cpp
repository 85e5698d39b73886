/*
 * Looks up rows in a static table of property sets and tells whether a row applies to an entity
 * class and how one of its properties is typed. A row keeps its lists as token texts, so the
 * detail functions cut out tokens and turn them into values for the header's walking templates.
 * The name lookups are binary searches and depend on their tables being sorted in byte order.
 * Class matching climbs the supertype table, while property typing goes through an index built on
 * first use.
 */
#include "rvt/ifc/psets/standard_property_sets.hpp"

#include <algorithm>
#include <functional>
#include <vector>

namespace rvt::ifc::standard_property_sets {

namespace detail {

// Leading separators are skipped first, so a run of them yields no empty token and an empty result
// means the text is used up, which ends the for_each loops. pos is left on the separator after the
// token.
std::string_view next_token(std::string_view s, std::size_t& pos, char separator) {
    while (pos < s.size() && s[pos] == separator) ++pos;
    const std::size_t start = pos;
    while (pos < s.size() && s[pos] != separator) ++pos;
    return s.substr(start, pos - start);
}

namespace {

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

}  // namespace

Applicable applicable_of(std::string_view token) {
    const auto slash = token.find('/');
    if (slash == std::string_view::npos) return {token, std::nullopt};
    return {token.substr(0, slash), token.substr(slash + 1)};
}

// The kind is the single character after the last colon: "FireRating:L" gives the name
// "FireRating" and Label. Any other form, or an unknown code, gives none, and for_each_property
// passes over such a token silently.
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
    // lower_bound returns the first row not below the name, so only the equality test tells a hit
    // from a neighbour.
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
            // With a predefined type, an entry matches if it names none or that same type; without
            // one, only entries that name none match.
            found = predefined_type ? (!a.predefined_type || *a.predefined_type == *predefined_type) : !a.predefined_type;
        });
        if (found) return true;
    }
    return false;
}

namespace {

// Each row's typed properties sorted by name, the first of each name only,
// made once: a file's parameter names are tried against every set, and
// walking the tokens for each try was most of the cost.
using SortedProperties = std::vector<TypedProperty>;

const std::vector<SortedProperties>& sorted_properties() {
    // Rows are indexed in table order, so a row's offset in all_sets() is also its offset here,
    // which property_kind relies on. The initialiser runs once even if threads race to it.
    static const std::vector<SortedProperties> index = [] {
        std::vector<SortedProperties> rows;
        for (const auto& row : all_sets()) {
            // By name, then in definition order, so the first of each name is kept.
            std::vector<std::pair<TypedProperty, std::size_t>> order;
            row.for_each_property([&](const TypedProperty& p) { order.emplace_back(p, order.size()); });
            std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
                return a.first.name != b.first.name ? a.first.name < b.first.name : a.second < b.second;
            });
            SortedProperties props;
            for (const auto& [p, at] : order)
                if (props.empty() || props.back().name != p.name) props.push_back(p);
            rows.push_back(std::move(props));
        }
        return rows;
    }();
    return index;
}

}  // namespace

std::optional<StandardPropertyKind> StandardPropertySet::property_kind(std::string_view property) const {
    const auto sets = all_sets();
    const std::less<const StandardPropertySet*> before;  // a row copied out of the table is walked instead
    // std::less orders pointers even when this lies outside the table, where a plain < would give
    // an unspecified result.
    if (!sets.empty() && !before(this, sets.data()) && before(this, sets.data() + sets.size())) {
        const auto& props = sorted_properties()[static_cast<std::size_t>(this - sets.data())];
        const auto it = std::lower_bound(props.begin(), props.end(), property,
                                         [](const TypedProperty& p, std::string_view n) { return p.name < n; });
        if (it != props.end() && it->name == property) return it->kind;
        return std::nullopt;
    }
    std::optional<StandardPropertyKind> out;
    for_each_property([&](const TypedProperty& p) {
        // Keeping the first match agrees with the index, which also keeps the first of a repeated
        // name.
        if (!out && p.name == property) out = p.kind;
    });
    return out;
}

}  // namespace rvt::ifc::standard_property_sets
