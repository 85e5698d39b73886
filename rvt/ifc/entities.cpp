#include "rvt/ifc/entities.hpp"

#include <type_traits>

namespace rvt::ifc::entities {

template <typename Variant>
CompiledVariant<Variant>::CompiledVariant(const CompiledVariant&) = default;
template <typename Variant>
CompiledVariant<Variant>::CompiledVariant(CompiledVariant&&) noexcept = default;
template <typename Variant>
CompiledVariant<Variant>& CompiledVariant<Variant>::operator=(const CompiledVariant&) = default;
template <typename Variant>
CompiledVariant<Variant>& CompiledVariant<Variant>::operator=(CompiledVariant&&) noexcept = default;
template <typename Variant>
CompiledVariant<Variant>::~CompiledVariant() = default;

// Moves that may not throw, as the plain variants' are: containers of
// entities and shapes still move them when they grow.
template <typename Variant>
constexpr bool nothrow_moves = std::is_nothrow_move_constructible_v<Variant> && std::is_nothrow_move_assignable_v<Variant>;
static_assert(nothrow_moves<ProfileDef::Shapes> && nothrow_moves<SolidShape::Shapes> && nothrow_moves<IfcEntity::Kinds>);

template struct CompiledVariant<ProfileDef::Shapes>;
template struct CompiledVariant<SolidShape::Shapes>;
template struct CompiledVariant<IfcEntity::Kinds>;

}  // namespace rvt::ifc::entities
