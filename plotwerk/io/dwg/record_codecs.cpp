// Installs the DWG layer's codecs into the layers below it when a program
// starts. This file is a library of its own, linked whole into every
// program of the library, so that no program can start without them.

#include "plotwerk/io/dwg/record_codecs.hpp"

namespace plotwerk::io::dwg::record_codecs {

void install() noexcept {
    ::plotwerk::embedded_records::install(embedded_codec());
    ::plotwerk::objects::class_object_groups::install(class_object_group_maker());
    ::plotwerk::classes::arch::entity::install_record_edits(arch_record_edits());
    dxf::writer::install_opaque_entity_splitter(opaque_entity_splitter());
}

namespace {

[[maybe_unused]] const bool kInstalled = (install(), true);

}  // namespace

}  // namespace plotwerk::io::dwg::record_codecs
