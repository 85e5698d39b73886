#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"

#include "plotwerk/io/dwg/entity_walk_multileader.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

namespace {

// The context as it stands before anything is read: the text and block
// parts that a record may leave out keep these.
MultiLeaderAnnotContext empty_context() {
    MultiLeaderAnnotContext c;
    c.text_normal = {};
    c.text_direction = {};
    c.block_normal = {};
    c.word_break = false;
    c.base_direction = {};
    c.base_vertical = {};
    return c;
}

}  // namespace

MultiLeaderAnnotContext read_multileader_annotation_context(DwgMergedReader& r, DwgVersion dwg, bool object_context) {
    MultiLeaderAnnotContext c = empty_context();
    record_walk::Reading io{r, dwg};
    entity_walk::walk(io, c, object_context);
    return c;
}

MultiLeaderData read_multileader(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    MultiLeaderData d;
    d.context = empty_context();
    record_walk::Reading io{r, dwg, dxf};
    entity_walk::walk(io, d);
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
