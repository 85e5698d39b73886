// Reads arbitrary text as ACIS SAT, then writes the document as SAT and as
// SAB and reads both back: no input may crash, hang or exhaust memory, and
// SAT written by the writer must read again. The STEP conversion of the
// data as a solid must end as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>
#include <string_view>

#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/entities/solid_passes.hpp"

using namespace plotwerk::acis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto doc = SatParser::parse(text);
    if (!doc) return 0;
    (void)doc->placement();
    (void)doc->completed_for_restore();
    (void)doc->subtype_tokens(0);
    if (!SatParser::parse(SatWriter::write(*doc))) std::abort();
    SatDocument stripped = *doc;
    stripped.strip_for_sab();
    if (auto sab = SabWriter::write(stripped)) (void)SabReader::read_with_consumed(*sab);
    plotwerk::Solid3D solid = plotwerk::Solid3D::make();
    solid.acis_data.sat = std::string(text);
    (void)plotwerk::acis_step::solids(std::vector{std::make_shared<plotwerk::EntityType>(std::move(solid))});
    return 0;
}
