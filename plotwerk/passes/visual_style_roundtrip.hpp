#pragma once
// Visual styles written to AC1018 and AC1021 files keep only their 24
// legacy properties. Before such a write the extended properties and the
// operation of every property go into the style's "ACAD_XREC_ROUNDTRIP"
// xrecord as marker and value pairs; after a read they are taken back, so
// that a style survives a save in those versions whole.

#include "plotwerk/types/version.hpp"

namespace plotwerk {
class CadDocument;
}

namespace plotwerk::passes {

// For AC1018 and AC1021 drawings: the pairs of every style with its full
// property list replace the pairs an earlier store left. Other versions
// and shorter lists are left alone.
void store_visual_style_roundtrip(CadDocument& doc);
// The same for a file of version `target` written from the drawing (a DXF
// file need not have the drawing's version).
void store_visual_style_roundtrip(CadDocument& doc, DxfVersion target);
// Styles read with the legacy list get the full list back where their
// round-trip xrecord gives anything.
void restore_visual_style_roundtrip(CadDocument& doc);
// Whether the store step has anything to do.
bool needs_visual_style_roundtrip(const CadDocument& doc);
bool needs_visual_style_roundtrip(const CadDocument& doc, DxfVersion target);

}  // namespace plotwerk::passes
