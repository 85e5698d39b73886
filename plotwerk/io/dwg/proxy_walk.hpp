#pragma once
// The head of a proxy record, object or entity, in front of its data: one
// walk over the two directions of record_walk.hpp that the proxy readers
// and writers share.

#include <cstdint>
#include <string>

#include "plotwerk/io/dwg/record_walk.hpp"

namespace plotwerk::io::dwg::proxy_walk {

using namespace record_walk;

struct ProxyHead {
    std::int32_t class_id = 0;
    std::string class_name;    // from AC1018
    std::uint32_t format = 0;  // version in the low 16 bits, maintenance release in the high
    bool data_is_dxf = false;  // from R2000
};

// The class id, the class name, the format word (from AC1032 its version
// and its maintenance release, a word each) and the flag of the data form.
template <typename Io>
void walk(Io& io, ProxyHead& h) {
    io.bl(h.class_id);
    if (io.dxf >= DxfVersion::AC1018) io.t(h.class_name);
    if (io.dxf < DxfVersion::AC1032) {
        io.bl(h.format);
    } else {
        std::uint32_t version = h.format & 0xFFFF, maintenance = h.format >> 16;
        io.bl(version);
        io.bl(maintenance);
        if constexpr (Io::kReads) h.format = maintenance << 16 | (version & 0xFFFF);
    }
    if (io.version >= DwgVersion::AC15) io.b(h.data_is_dxf);
}

}  // namespace plotwerk::io::dwg::proxy_walk
