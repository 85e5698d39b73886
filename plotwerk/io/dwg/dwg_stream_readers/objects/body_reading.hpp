#pragma once
// Small reading steps the object body decoders share: a handle from the
// handle stream, a 3BD point as a model vector, a CMC colour without its
// names, a counted list read until the first sticky error, and a value
// read by its body walk.

#include <cstdint>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/record_walk.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk::io::dwg::object_reader::objects {

inline Handle read_h(DwgMergedReader& r) { return Handle(r.read_handle()); }

inline Vector3 read_3bd(DwgBitReader& m) {
    const DwgPoint3 p = m.read_3bit_double();
    return {p.x, p.y, p.z};
}

inline Color read_cmc(DwgMergedReader& r) { return r.read_cm_color_with_names().color; }

// A list whose BL count is checked against the bits left, every entry kept.
template <typename F>
void read_list(DwgMergedReader& r, F&& item) {
    const std::int64_t n = r.read_count();
    for (std::int64_t i = 0; i < n && !r.has_error(); ++i) item();
}

// A value read by `walk(io, value)` at the reader's own version.
template <typename T, typename Walk>
T read_walked(DwgMergedReader& r, Walk&& walk) {
    T value{};
    record_walk::Reading io{r, r.main().family(), r.main().version()};
    walk(io, value);
    return value;
}

}  // namespace plotwerk::io::dwg::object_reader::objects
