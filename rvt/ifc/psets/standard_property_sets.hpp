#pragma once
// The catalogue of the IFC4 standard property sets ("Pset_" sets): which IFC
// entities (and predefined types) each set applies to, its properties whose
// value type we know, and the names of its other properties. The builders of
// standard sets ask it which sets apply to an element and how a property is
// typed, so that exported sets carry only what the standard defines.
//
// Static data; nothing here allocates. A row keeps its lists as texts of
// tokens that the accessors walk in place: applicable classes separated by
// commas, since a predefined type may hold blanks
// ("IFCSANITARYTERMINAL/BATH,IFCDISCRETEACCESSORY/Wire loop"), properties
// separated by blanks ("FireRating:L").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace rvt::ifc::standard_property_sets {

enum class StandardPropertyKind : std::uint8_t {
    Boolean,
    Identifier,
    Label,
    Text,
    Count,
    Integer,
    Length,
    PositiveLength,
    ThermalTransmittance,
};

struct Applicable {
    std::string_view ifc_class;
    std::optional<std::string_view> predefined_type;
};

struct TypedProperty {
    std::string_view name;
    StandardPropertyKind kind;
};

struct StandardPropertySet {
    std::string_view name;
    std::string_view applicable_tokens;  // "CLASS" or "CLASS/TYPE", comma-separated
    std::string_view property_tokens;    // "Name:K", blank-separated
    std::string_view other_tokens;       // names, blank-separated

    // Whether the set applies to the class (upper case) with the optional
    // predefined type, directly or through the class's IFC4 supertypes.
    bool applies_to(std::string_view ifc_class, std::optional<std::string_view> predefined_type) const;
    // The first typed property of that exact name.
    std::optional<StandardPropertyKind> property_kind(std::string_view property) const;
    // Calls f(Applicable) / f(TypedProperty) / f(name) in definition order.
    template <typename F> void for_each_applicable(F&& f) const;
    template <typename F> void for_each_property(F&& f) const;
    template <typename F> void for_each_other(F&& f) const;
};

// All rows, sorted by name in byte order.
std::span<const StandardPropertySet> all_sets();
// The row of exactly that name (case-sensitive), or none.
const StandardPropertySet* standard_set(std::string_view name);
// Every (entity, direct supertype) pair of the IFC4 schema, sorted by entity.
std::span<const std::pair<std::string_view, std::string_view>> ifc4_supertypes();
// The IFC4 supertype of an entity (upper case), or none for a root entity
// or a name the table does not hold.
std::optional<std::string_view> supertype_of(std::string_view ifc_class);

namespace detail {
// The next token of s separated by the separator, from position pos
// (advanced past it); empty at the end.
std::string_view next_token(std::string_view s, std::size_t& pos, char separator = ' ');
Applicable applicable_of(std::string_view token);
std::optional<TypedProperty> typed_of(std::string_view token);
}  // namespace detail

template <typename F> void StandardPropertySet::for_each_applicable(F&& f) const {
    std::size_t pos = 0;
    for (auto t = detail::next_token(applicable_tokens, pos, ','); !t.empty();
         t = detail::next_token(applicable_tokens, pos, ','))
        f(detail::applicable_of(t));
}
template <typename F> void StandardPropertySet::for_each_property(F&& f) const {
    std::size_t pos = 0;
    for (auto t = detail::next_token(property_tokens, pos); !t.empty(); t = detail::next_token(property_tokens, pos))
        if (const auto p = detail::typed_of(t)) f(*p);
}
template <typename F> void StandardPropertySet::for_each_other(F&& f) const {
    std::size_t pos = 0;
    for (auto t = detail::next_token(other_tokens, pos); !t.empty(); t = detail::next_token(other_tokens, pos)) f(t);
}

}  // namespace rvt::ifc::standard_property_sets
