// Reads arbitrary bytes as ACIS SAB data and writes what it read as SAT
// and SAB again: no input may crash, hang or exhaust memory, the consumed
// count stays within the input, and written SAB reads back. The STEP
// conversion of the data as a binary solid must end as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>
#include <span>

#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/entities/solid_passes.hpp"

using namespace plotwerk::acis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto read = SabReader::read_with_consumed(std::span<const std::uint8_t>(data, size));
    if (!read) return 0;
    if (read->consumed > size) std::abort();
    (void)SatParser::parse(SatWriter::write(read->document));
    if (auto sab = SabWriter::write(read->document))
        if (!SabReader::read_with_consumed(*sab)) std::abort();
    plotwerk::Solid3D solid = plotwerk::Solid3D::make();
    solid.acis_data.sab.assign(data, data + size);
    solid.acis_data.is_binary = true;
    (void)plotwerk::acis_step::solids(std::vector{std::make_shared<plotwerk::EntityType>(std::move(solid))});
    return 0;
}
