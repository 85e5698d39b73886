#pragma once
// The SAT text writer: three header lines, one line per record in the
// layout of the document's own version, and the end marker.

#include <cstdint>
#include <string>

#include "plotwerk/entities/acis/types.hpp"

namespace plotwerk::acis {

struct SatWriter {
    static std::string write(const SatDocument& document);
    static void write_token(std::string& out, const SatToken& token, std::uint32_t version_major);
};

// Numbers as SAT writes them: integral values without a fraction, small
// and large magnitudes in scientific form with a three-digit exponent
// ("1e-006", "2.5e+020").
std::string format_float(double x);

}  // namespace plotwerk::acis
