#pragma once
// The tag of a record kind in the entity and object unions, for switches
// over EntityType::tag() and ObjectType::tag() that name their kinds, and
// the test of an entity against a list of kinds.

#include <bitset>
#include <cstddef>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/objects/object.hpp"

namespace plotwerk {

template <typename R>
constexpr std::size_t entity_tag() noexcept {
    constexpr std::size_t i = detail::record_index<R, EntityVariant>();
    static_assert(i < kEntityKindCount, "not an entity kind");
    return i;
}

template <typename R>
constexpr std::size_t object_tag() noexcept {
    constexpr std::size_t i = detail::record_index<R, ObjectVariant>();
    static_assert(i < kObjectKindCount, "not an object kind");
    return i;
}

// Whether the entity is of one of the kinds.
template <typename... R>
constexpr bool is_kind(const EntityType& e) noexcept {
    return ((e.tag() == entity_tag<R>()) || ...);
}

// The kinds a drawing's entities are of, gathered in one pass over them,
// so that a pass that looks only at a few kinds can tell without a visit to
// every entity that the drawing holds none.
class EntityKindSet {
public:
    void add(const EntityType& e) noexcept { kinds_.set(e.tag()); }
    template <typename... R>
    bool any() const noexcept {
        return (kinds_.test(entity_tag<R>()) || ...);
    }

private:
    std::bitset<kEntityKindCount> kinds_;
};

}  // namespace plotwerk
