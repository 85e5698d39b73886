// Reads arbitrary bytes as ACIS SAB data and writes what it read as SAT
// and SAB again: no input may crash, hang or exhaust memory, the consumed
// count stays within the input, and written SAB reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "plotwerk/entities/acis_codec.hpp"

using namespace plotwerk::acis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto read = SabReader::read_with_consumed(std::span<const std::uint8_t>(data, size));
    if (!read) return 0;
    if (read->consumed > size) std::abort();
    (void)SatParser::parse(SatWriter::write(read->document));
    if (auto sab = SabWriter::write(read->document))
        if (!SabReader::read_with_consumed(*sab)) std::abort();
    return 0;
}
