#pragma once
// The DWG layer's codecs that the layers below it reach without linking
// it: each declares what it needs (the embedded entity codec, the group
// maker of class-backed objects, the record edits of architectural
// entities, the record splitter of opaque entities) and this layer
// installs its definitions there. install() runs when a program starts, from
// the record_codecs library that the whole library's target links whole.

#include "plotwerk/entities/embedded_records.hpp"
#include "plotwerk/io/dxf/writer/opaque_entity.hpp"
#include "plotwerk/objects/arch_geometry.hpp"
#include "plotwerk/objects/class_object_groups.hpp"

namespace plotwerk::io::dwg::record_codecs {

::plotwerk::embedded_records::Codec embedded_codec() noexcept;
::plotwerk::objects::class_object_groups::Maker class_object_group_maker() noexcept;
::plotwerk::classes::arch::entity::RecordEdits arch_record_edits() noexcept;
dxf::writer::OpaqueEntitySplitter opaque_entity_splitter() noexcept;

// Installs the four into the layers that declare them; safe to repeat.
void install() noexcept;

}  // namespace plotwerk::io::dwg::record_codecs
