#pragma once
// The bodies of the class-backed objects, one writer per family, each in
// the field order our decoders read. Shared by the class-object encoder
// only.

#include <cstdint>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/objects_dynamic_block.hpp"

namespace plotwerk::io::dwg::class_body {

struct Out : RecordFields {
    void cmc(const Color& color) { w.merged.write_cm_color(color); }
    void bll(std::uint64_t v) { w.merged.main().write_bit_long_long(v); }
    void rd(double v) { w.merged.main().write_raw_double(v); }
    void p2(Vector2 v) {
        bd(v.x);
        bd(v.y);
    }
    // Eight bytes, the lowest first.
    void bytes8(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) rc(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // A handle the record keeps in its data stream.
    void main_handle(std::uint8_t code, Handle v) { w.merged.main().write_handle(code, v.value); }
};

// Calls `write` with the value when it is one of `Kinds`; says whether it
// was.
template <typename... Kinds, typename Write>
bool write_one_of(const object_reader::ClassObjectData& data, Write&& write) {
    return ((std::holds_alternative<Kinds>(data) ? (write(std::get<Kinds>(data)), true) : false) || ...);
}

// Each writes the body when the value is of its family and says whether
// it did.
bool write_scene_body(Out& o, const object_reader::ClassObjectData& data);
bool write_view_rep_body(Out& o, const object_reader::ClassObjectData& data);
bool write_catalogue_body(Out& o, const object_reader::ClassObjectData& data);

}  // namespace plotwerk::io::dwg::class_body
