#pragma once
// Decoders of the modeler (ACIS) data of 3DSOLID, REGION, BODY and surface
// records, of modeler entities embedded in other records and of solid
// history: the SAT text blocks or SAB bytes, the wireframe section (wires
// and silhouettes), a second payload, the R2007+ handle list and the
// R2013+ revision block.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/entities/acis.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using ::plotwerk::AcisHandleEntry;

struct AcisEntityData {
    std::string sat_text;  // decoded, without its end marker
    std::vector<std::uint8_t> sab_bytes;
    std::vector<Wire> wires;
    std::vector<Silhouette> silhouettes;
    std::vector<AcisHandleEntry> handle_entries;  // R2007+
    std::optional<AcisData> extra_data;
    bool revision_present = false;  // R2013+ revision block
    std::uint32_t revision_major = 0;
    std::uint16_t revision_minor1 = 0;
    std::uint16_t revision_minor2 = 0;
    std::array<std::uint8_t, 8> revision_bytes{};
    std::uint32_t revision_end = 0;
    Vector3 wireframe_point{};
    std::uint32_t isoline_count = 0;
    // 1 SAT, 2 SAB (other values read as SAB); 0 without a payload; 2 for
    // an R2013+ payload kept outside the record.
    std::int16_t modeler_version = 0;
    bool acis_empty = false;
    bool is_binary = false;
    bool wireframe_present = false;
    bool point_present = false;
    bool isolines_present = false;
    bool trailing_empty = false;

    // The record of a payload that was not recognised.
    static AcisEntityData fallback();
};

// The model's ACIS data from a decoded block: the payload and what the
// block holds beside it (taken out of d).
AcisData acis_data_from(AcisEntityData& d);

// 3DSOLID, REGION, BODY and associative objects; has_ds_binary_data: the
// payload lives in the drawing's data store, not in the record.
AcisEntityData read_acis_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf, bool has_ds_binary_data);
AcisEntityData read_history_acis_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);
// A body an object record carries itself at every version (the modeler-body
// action parameter): its empty bit is read from R2013 on as well.
AcisEntityData read_record_acis_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf);
// A modeler entity embedded in another record with a known bit length:
// nothing unless it fills those bits up to fewer than 8 zero padding bits.
std::optional<AcisEntityData> read_inline_acis_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf,
                                                      std::int64_t bit_length);
// bounded: the data ends at end_bit (embedded entities), where payload
// sizes are checked against it and handles are read inline.
std::optional<AcisEntityData> read_acis_entity_impl(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf,
                                                    bool has_ds_binary_data, bool allow_extra,
                                                    bool force_empty_bit, bool bounded, std::int64_t end_bit);
// A speculative read of a further payload: the reader is left as it was
// when none is found.
std::optional<AcisData> read_extra_acis_data(DwgMergedReader& r, bool bounded, std::int64_t end_bit);
Wire read_wire(DwgMergedReader& r);
// SAB data at the reader's position within the next `bits` main bits: the
// bytes up to its end marker, the reader then after them; none, the reader
// unmoved, when they do not begin with a SAB signature or do not parse.
std::optional<std::vector<std::uint8_t>> read_sab_block(DwgMergedReader& r, std::int64_t bits);

// The character form of SAT text in DWG: each byte of 33 or more becomes
// 159 minus it, modulo 256.
std::string decode_dwg_sat_bytes(const std::vector<std::byte>& bytes);

}  // namespace plotwerk::io::dwg::object_reader::entities
