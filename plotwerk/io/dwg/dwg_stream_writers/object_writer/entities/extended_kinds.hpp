#pragma once
// The extended entity kinds whose record values their stored DXF groups
// give (extended_fields_from_pairs): cameras, section objects, arc-aligned
// and remote text, position markers, coordination models, point clouds,
// proxy entities, legacy OLE frames, layout print configurations and
// angular constraint parameter entities.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

// Whether the entity's groups give the values of its kind's record.
bool has_extended_kind_encoder(const ExtendedEntity& entity);
// Writes one such entity; fails, writing nothing, when they give none.
DxfResult<void> write_extended_kind(DwgObjectWriter& w, const ExtendedEntity& entity);
// The error for an extended entity whose record cannot be encoded.
DxfError unencodable_extended_entity(const ExtendedEntity& entity);

}  // namespace plotwerk::io::dwg
