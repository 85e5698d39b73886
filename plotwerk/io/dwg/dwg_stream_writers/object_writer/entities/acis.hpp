#pragma once
// Encoders of the entities whose geometry is ACIS modeler data: 3DSOLID,
// REGION, BODY and the surfaces, with the ACIS block they share and the
// SAB data queued for the data store.

#include <cstdint>
#include <optional>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/modeler_kinds.hpp"

namespace plotwerk::acis {
struct SatDocument;
}

namespace plotwerk::io::dwg {

// Writes the entity when it is one of these kinds (is_modeler_kind of
// modeler_kinds.hpp, which also gives its modeler data); nothing for any
// other entity.
std::optional<DxfResult<void>> write_acis_entity(DwgObjectWriter& w, const EntityType& entity);
// The ACIS block of one record, in the record's streams; gives the modeler
// format number written (2 SAB, 1 SAT, 0 no model).
std::int16_t write_acis_data_impl(DwgObjectWriter& w, Vector3 point, const AcisData& data, const std::vector<Wire>& wires,
                          const std::vector<Silhouette>& silhouettes, bool inline_handles);
// SAB bytes of a document; an empty header date is filled from the Julian
// date when that is positive.
std::vector<std::uint8_t> sab_from_sat(const acis::SatDocument& document, double julian_date);
// The text form of a Julian date as ACIS headers hold it
// ("Thu Jan  1 00:00:00 1970").
std::string acis_date_text(double julian_date);
// The SAB bytes the data store keeps for the data: its binary form, else
// its SAT text converted; empty when there is none or the text does not
// parse.
std::vector<std::uint8_t> sab_for_data_store(const AcisData& data, double julian_date);
void queue_sab_entry(DwgObjectWriter& w, const AcisData& data, Handle entity);

}  // namespace plotwerk::io::dwg
