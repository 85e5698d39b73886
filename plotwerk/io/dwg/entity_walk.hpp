#pragma once
// The bodies of the simple DWG entities (POINT, CIRCLE, ARC, LINE) after
// their common entity data, as one walk per kind that both directions
// share. A direction supplies one operation per value code: the reader's
// stores what it reads into the record, the writer's writes the record's
// value (the writer walks a record made from the entity). So each field,
// its code and its version gate are stated once for both directions.

#include "plotwerk/io/dwg/dwg_stream_readers/bit_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

// The reading direction: each value code reads into its field.
struct Reading {
    DwgBitReader& m;
    DwgVersion version{};
    void b(bool& v) { v = m.read_bit(); }
    void rd(double& v) { v = m.read_raw_double(); }
    void bd(double& v) { v = m.read_bit_double(); }
    // A bit double stored as its difference from a default.
    void dd(double& v, double def) { v = m.read_bit_double_with_default(def); }
    void bt(double& v) { v = m.read_bit_thickness(); }
    void bd3(DwgPoint3& v) { v = m.read_3bit_double(); }
    void be(DwgPoint3& v) { v = m.read_bit_extrusion(); }
};

// The writing direction: each value code writes its field.
struct Writing {
    DwgBitWriter& m;
    DwgVersion version{};
    void b(bool& v) { m.write_bit(v); }
    void rd(double& v) { m.write_raw_double(v); }
    void bd(double& v) { m.write_bit_double(v); }
    void dd(double& v, double def) { m.write_bit_double_with_default(v, def); }
    void bt(double& v) { m.write_bit_thickness(v); }
    void bd3(DwgPoint3& v) { m.write_3bit_double(v); }
    void be(DwgPoint3& v) { m.write_bit_extrusion(v); }
};

template <typename Io>
void walk(Io& io, ent::PointData& d) {
    io.bd3(d.position);
    io.bt(d.thickness);
    io.be(d.extrusion);
    io.bd(d.x_axis_angle);
}

// The fields a circle and an arc share.
template <typename Io, typename D>
void circle_fields(Io& io, D& d) {
    io.bd3(d.center);
    io.bd(d.radius);
    io.bt(d.thickness);
    io.be(d.extrusion);
}

template <typename Io>
void walk(Io& io, ent::CircleData& d) {
    circle_fields(io, d);
}

// An arc is a circle's fields and its two angles.
template <typename Io>
void walk(Io& io, ent::ArcData& d) {
    circle_fields(io, d);
    io.bd(d.start_angle);
    io.bd(d.end_angle);
}

// Up to AC12 two points; from then on a flag for two zero z values and
// each end coordinate stored against its start.
template <typename Io>
void walk(Io& io, ent::LineData& d) {
    if (io.version <= DwgVersion::AC12) {
        io.bd3(d.start);
        io.bd3(d.end);
    } else {
        bool flat = d.start.z == 0.0 && d.end.z == 0.0;
        io.b(flat);
        io.rd(d.start.x);
        io.dd(d.end.x, d.start.x);
        io.rd(d.start.y);
        io.dd(d.end.y, d.start.y);
        if (!flat) {
            io.rd(d.start.z);
            io.dd(d.end.z, d.start.z);
        }
    }
    io.bt(d.thickness);
    io.be(d.extrusion);
}

}  // namespace plotwerk::io::dwg::entity_walk
