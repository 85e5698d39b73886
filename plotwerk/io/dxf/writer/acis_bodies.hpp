#pragma once
// The ACIS payloads of DXF records: SAT text in groups 1 and 3, the SAB
// data queued for the ACDSDATA section, and the modeler-geometry bodies of
// 3DSOLID, REGION, BODY and the surfaces without embedded entities.

#include <optional>
#include <string_view>
#include <vector>

#include "plotwerk/entities/acis.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk {
struct EntityType;
}

namespace plotwerk::io::dxf::writer {

class DxfStreamWriter;
class SectionWriter;

// Cuts one SAT line into pieces of about 240 bytes at blanks, never inside
// a counted string; the pieces joined give the line back.
std::vector<std::string_view> wrap_sat_line(std::string_view line);
DxfResult<void> write_acis_data(DxfStreamWriter& w, const AcisData& data);
// The SAB bytes of the payload for the data store, or nothing when it has
// none that can be made.
std::optional<std::vector<std::uint8_t>> sab_for_data_store(const AcisData& data);
// 3DSOLID, REGION, BODY and the surfaces whose data carries no embedded
// entity; nothing for other entities.
std::optional<DxfResult<void>> write_modeler_body(SectionWriter& s, const EntityType& entity, Handle owner);

}  // namespace plotwerk::io::dxf::writer
