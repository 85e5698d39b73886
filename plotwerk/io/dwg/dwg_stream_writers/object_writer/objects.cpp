// The non-graphical objects: which ones this writer writes, and their
// dispatch to the encoders.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

namespace {

// Kinds without an encoder are not written, so nothing may refer to them.
bool has_encoder(const ObjectType&) { return false; }

}  // namespace

bool DwgObjectWriter::is_writable_object(Handle handle) const {
    if (handle.is_null() || raw_excluded->contains(handle)) return false;
    const ObjectType* o = document->objects.find(handle);
    return o && has_encoder(*o);
}

void DwgObjectWriter::write_object(Handle handle) {
    const ObjectType* o = document->objects.find(handle);
    if (!o || !has_encoder(*o)) return;
}

}  // namespace plotwerk::io::dwg
