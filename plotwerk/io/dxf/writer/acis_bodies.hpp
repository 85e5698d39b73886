#pragma once
// The ACIS payloads of DXF records: SAT text in groups 1 and 3, the SAB
// data queued for the ACDSDATA section, and the modeler-geometry bodies of
// 3DSOLID, REGION, BODY and the surfaces without embedded entities.

#include <optional>
#include <string_view>
#include <vector>

#include "plotwerk/entities/acis.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk {
struct EntityType;
struct SolidHistoryEntity;
}

namespace plotwerk::io::dxf::writer {

class DxfStreamWriter;
class SectionWriter;
class StickyWriter;

// Cuts one SAT line into pieces of about 240 bytes at blanks, never inside
// a counted string; the pieces joined give the line back.
std::vector<std::string_view> wrap_sat_line(std::string_view line);
DxfResult<void> write_acis_data(DxfStreamWriter& w, const AcisData& data);
// The SAB bytes of the payload for the data store, or nothing when it has
// none that can be made.
std::optional<std::vector<std::uint8_t>> sab_for_data_store(const AcisData& data);
// 3DSOLID, REGION, BODY and the surfaces; nothing for other entities.
std::optional<DxfResult<void>> write_modeler_body(SectionWriter& s, const EntityType& entity, Handle owner);

// The groups of a surface's data after its isoline counts.
DxfResult<void> write_surface_data(SectionWriter& s, const Surface& surface);
// One embedded profile, cross section, guide or path: the code with its
// DWG type number, 90 its size in bits (the exact count, or the byte count
// times 8) and the body in 310 groups. False, with nothing written, for an
// entity the embedded coding cannot carry.
bool write_surface_profile(SectionWriter& s, std::int32_t code, const EmbeddedEntity& entity, bool exact_bits);
// Rows 6 to 10 of the sweep layout that swept and extruded surfaces and
// solid-history sweeps share.
DxfResult<void> write_surface_sweep_options_dxf(StickyWriter& w, const SweepOptions& options);
// An entity kept in a history node: `count_code` with its type number
// (0 for none), then its ACIS text, or `size_code` with its size in bits
// and its DWG body.
DxfResult<void> write_history_entity_dxf(SectionWriter& s, std::int32_t count_code, std::int32_t size_code,
                                         const SolidHistoryEntity* entity);

}  // namespace plotwerk::io::dxf::writer
