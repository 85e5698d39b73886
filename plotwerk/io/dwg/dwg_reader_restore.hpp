#pragma once
// Passes that run on a drawing after all its DWG sections are read: they
// turn the round-trip data that older files (and other writers) leave in
// extended data and xrecords back into model values, and fingerprint the
// binary modeler data so a writer can tell whether the kept data-storage
// section still matches. None of them can fail; data that does not fit a
// pattern is left as it is.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/passes/roundtrip_fills.hpp"

namespace plotwerk::io::dwg::dwg_reader {

// The raw extended data of FIELD objects decoded into records; entries of
// unknown applications or undecodable bytes stay raw.
void decode_field_xdata(CadDocument& doc);

// A block's insert units from its "DesignCenter Data" entry (files before
// AC1021); the entry is consumed.
void decode_block_units_xdata(CadDocument& doc);

// MTEXT backgrounds and hatch gradients from round-trip data; the DXF
// reader runs them too.
using passes::recover_mtext_bg_roundtrip;
using passes::recover_roundtrip_gradients;

// (handle, SAB length, SipHash-1-3 of the length and the bytes) of every
// modeler entity with a binary payload, sorted by handle.
std::vector<SabFingerprint> sab_fingerprints(const CadDocument& doc);
// The fingerprint of one payload.
SabFingerprint sab_fingerprint(Handle handle, std::span<const std::byte> sab);

}  // namespace plotwerk::io::dwg::dwg_reader
