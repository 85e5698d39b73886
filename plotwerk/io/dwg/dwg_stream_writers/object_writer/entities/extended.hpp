#pragma once
// The class-backed entities without a kind of their own whose record the
// model can supply: the entity kinds of dynamic blocks (grips and
// parameters, which carry their common data only), format entities and
// registered-class entities.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

bool has_extended_entity_encoder(const ExtendedEntity& entity);
// Writes one such entity, or one of the kinds whose values its groups give
// (extended_kinds.hpp); fails, writing nothing, for an entity without an
// encoder (has_extended_entity_encoder false).
DxfResult<void> write_extended_entity(DwgObjectWriter& w, const ExtendedEntity& entity);

}  // namespace plotwerk::io::dwg
