#pragma once
// Shared steps of the associative decoders' tests: the reader's recorded
// message, and a reader that ends exactly where the writer stopped.

#include <cstdint>
#include <string>

#include "plotwerk/io/dwg/tests/objects_section_fixture.hpp"

namespace plotwerk::io::dwg::testing {

inline std::string error_of(const DwgMergedReader& r) {
    auto e = r.check_error();
    return e ? std::string() : e.error().text();
}

// No padding bits after the body, for the decoders that look at the bits
// left.
inline DwgMergedReader exact_reader(StreamBody& b) {
    const std::int64_t bits = b.w.position_in_bits();
    DwgMergedReader r = b.reader();
    r.main().set_end_bit_limit(bits);
    return r;
}

}  // namespace plotwerk::io::dwg::testing
