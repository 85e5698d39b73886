#pragma once
// A pair as a file reader reads it, before it becomes a DxfCodePair: the
// code and a view of the value text that lives until the reader's next
// read. Readers that only look at a pair take it this way without copying
// its text.

#include <cstdint>
#include <string_view>

#include "plotwerk/io/dxf/reader/stream_reader.hpp"

namespace plotwerk::io::dxf::reader {

struct DxfPairView {
    std::int32_t code = 0;
    std::string_view value;
};

// DiagnosticContext::note for a pair given by its code and text.
void note_pair(DiagnosticContext& context, std::int32_t code, std::string_view value);

}  // namespace plotwerk::io::dxf::reader
