#pragma once
// The bodies of the small data objects known by their class name (break
// data, id buffers, indexes, layer indexes and table geometry) after their
// common object data: one walk per kind over the two directions of
// record_walk.hpp. Lists carry bit long counts; the reader stops a list at
// the first failed read of any stream.

#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/typed_fields.hpp"
#include "plotwerk/io/dwg/record_walk.hpp"

namespace plotwerk::io::dwg::data_object_walk {

using namespace record_walk;
namespace d = object_reader::data_objects;

template <typename Io>
void walk(Io& io, d::BreakData& b) {
    io.bs(b.flag_value);
    counted(io, b.points, [&](object_reader::BreakPointReference& p) {
        fields(io, p.first_short, p.flag, p.first_number, p.second_short, p.second_number, p.first_point,
                   p.second_point, p.third_short);
    });
    handles(io, 4, b.first_reference, b.second_reference);
}

template <typename Io>
void walk(Io& io, d::IdBuffer& b) {
    io.rc(b.class_version);
    counted(io, b.handles, [&](Handle& h) { io.h(h, 4); });
}

template <typename Io>
void walk(Io& io, d::Index& i) {
    fields(io, i.timestamp_day, i.timestamp_ms);
}

template <typename Io>
void walk(Io& io, d::LayerIndex& l) {
    fields(io, l.timestamp_day, l.timestamp_ms);
    counted(io, l.entries, [&](object_reader::LayerIndexEntry& e) {
        fields(io, e.count, e.layer_name);
        io.h(e.handle, 5);
    });
}

template <typename Io>
void walk(Io& io, d::TableGeometry& g) {
    fields(io, g.rows, g.columns);
    counted(io, g.cells, [&](TableGeometryCell& c) {
        fields(io, c.flags, c.width, c.height);
        io.h(c.handle, 4);
        counted(io, c.contents, [&](TableGeometryContent& t) {
            fields(io, t.first_point, t.second_point, t.first_extent, t.second_extent, t.third_extent,
                       t.fourth_extent, t.flags);
        });
    });
}

}  // namespace plotwerk::io::dwg::data_object_walk
